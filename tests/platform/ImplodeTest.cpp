/*
 * Packs and unpacks byte strings with the PKWARE implode format and compares the results. Two
 * layers are used: ImplodeBytes and ExplodeBytes work on whole strings, while Implode and Explode
 * pull input through a read function and push output through a write function. The tests begin
 * with fixed streams, go on to round trips over both literal modes and three dictionary sizes, and
 * end with the errors: bad parameters, broken or cut streams, an output limit and a writer that
 * refuses.
 */
#include "platform/Implode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

using namespace pkware;

namespace {

// Takes ints, so values above 0x7F need no cast at the caller and zero bytes stay part of the
// string.
std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

// Text with the repetition of real documents: words, numbers, markup.
std::string MixedText(size_t size, uint32_t seed) {
  static const char* words[] = {"patent", "claim", "the", "of", "apparatus", "wherein", "<p>", "</p>",
                                "method", "and", "a", "device", "\r\n", "2024", "résumé", "данные"};
  // A fixed seed gives the same text on each run, so a failure can be repeated.
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < size) {
    // The list holds 16 words; the modulus must not exceed that count.
    s += words[rng() % 16];
    // About one word in seven is followed by a number and a comma, the others by a space.
    s += rng() % 7 ? " " : std::to_string(rng() % 100000) + ", ";
  }
  // Cuts to the exact size, which may split a word or a multi-byte letter. The codec works on
  // bytes, so that does no harm.
  s.resize(size);
  return s;
}

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Runs a codec that gets its input one byte per read.
int Trickle(const std::string& in, std::string& out, const std::function<int(const TReadFn&, const TWriteFn&)>& run) {
  size_t pos = 0;
  return run(
      [&](uint8_t* b, size_t) {
        // A read of 0 bytes marks the end of the input.
        if (pos == in.size()) return size_t(0);
        *b = static_cast<uint8_t>(in[pos++]);
        return size_t(1);
      },
      [&](const uint8_t* d, size_t n) {
        out.append(reinterpret_cast<const char*>(d), n);
        // True tells the codec to go on; a false result aborts it, as the last test shows.
        return true;
      });
}

}  // namespace

TEST(ImplodeFormat, PublicVectorExplodes) {
  std::string out;
  EXPECT_EQ(ExplodeBytes(Bytes({0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f}), out), kOk);
  EXPECT_EQ(out, "AIAIAIAIAIAIA");
  // Bytes after the end code are not read as data.
  EXPECT_EQ(ExplodeBytes(Bytes({0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f, 0x55, 0x66}), out), kOk);
  // The second call got the filled string again, so this also shows that its content is replaced
  // and not appended to.
  EXPECT_EQ(out, "AIAIAIAIAIAIA");
}

TEST(ImplodeFormat, ImplodeWritesTheSameStream) {
  std::string packed;
  ASSERT_EQ(ImplodeBytes("AIAIAIAIAIAIA", packed), kOk);
  EXPECT_EQ(packed, Bytes({0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f}));
  // Empty input: header and end code only.
  ASSERT_EQ(ImplodeBytes("", packed), kOk);
  EXPECT_EQ(packed, Bytes({0x00, 0x04, 0x01, 0xFF}));
  std::string out = "junk";
  EXPECT_EQ(ExplodeBytes(packed, out), kOk);
  EXPECT_EQ(out, "");
}

TEST(ImplodeRoundTrip, EveryModeAndDictionary) {
  // RandomBytes gives equal bytes for equal seeds, so the second block of 3000 repeats the first
  // at distance 3000. That lies within the 4096-byte dictionary but out of reach for 1024 and
  // 2048, which must still round-trip.
  const std::string inputs[] = {
      "",
      "x",
      "ab",
      std::string(1 << 20, '\0'),  // the longest matches, over and over
      MixedText(300000, 1),
      RandomBytes(70000, 2),
      RandomBytes(3000, 3) + RandomBytes(3000, 3) + MixedText(5000, 4),  // repeats 3000 bytes back
  };
  for (TLiteralMode mode : {TLiteralMode::Binary, TLiteralMode::Ascii}) {
    for (unsigned dict : {1024u, 2048u, 4096u}) {
      for (const std::string& in : inputs) {
        std::string packed, back;
        ASSERT_EQ(ImplodeBytes(in, packed, mode, dict), kOk);
        EXPECT_EQ(packed[0], mode == TLiteralMode::Ascii ? 1 : 0);
        // The second header byte grows with the power of two: 1024 is 2 to the 10th and gives 4,
        // 2048 gives 5 and 4096 gives 6.
        EXPECT_EQ(packed[1], dict == 1024 ? 4 : dict == 2048 ? 5 : 6);
        ASSERT_EQ(ExplodeBytes(packed, back), kOk) << in.size() << " " << dict;
        // Compared as a bool, so a failure prints the size and dictionary instead of up to a
        // megabyte of data.
        EXPECT_TRUE(back == in) << in.size() << " " << dict;
      }
    }
  }
}

TEST(ImplodeRoundTrip, CompressesTextAndChunkingDoesNotMatter) {
  const std::string text = MixedText(200000, 9);
  std::string whole;
  ASSERT_EQ(ImplodeBytes(text, whole), kOk);
  EXPECT_LT(whole.size(), text.size() / 2);

  // One byte per read on both sides gives the same bytes.
  std::string trickled, back;
  ASSERT_EQ(Trickle(text, trickled, [](const TReadFn& r, const TWriteFn& w) { return Implode(r, w); }), kOk);
  // Equal bytes mean that the packer's choice of matches doesn't depend on how much input one read
  // returns.
  EXPECT_EQ(trickled, whole);
  ASSERT_EQ(Trickle(whole, back, [](const TReadFn& r, const TWriteFn& w) { return Explode(r, w); }), kOk);
  EXPECT_EQ(back, text);
}

TEST(ImplodeErrors, BadParameters) {
  std::string out;
  // 512 and 8192 are the powers of two next to the accepted sizes 1024 to 4096.
  EXPECT_EQ(ImplodeBytes("abc", out, TLiteralMode::Binary, 512), kInvalidDictSize);
  EXPECT_EQ(ImplodeBytes("abc", out, TLiteralMode::Binary, 8192), kInvalidDictSize);
  EXPECT_EQ(ImplodeBytes("abc", out, static_cast<TLiteralMode>(2), 1024), kInvalidMode);
}

TEST(ImplodeErrors, MalformedStreams) {
  // The cases with a wrong header byte keep the rest of the valid stream from the first test, so
  // the header alone can be the cause of the refusal.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", Bytes({0x00, 0x04})},
      {"literal mode 2", Bytes({0x02, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f})},
      {"dictionary bits 3", Bytes({0x00, 0x03, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f})},
      {"dictionary bits 7", Bytes({0x00, 0x07, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f})},
      // A length-3 match at distance 1 as the very first token.
      {"distance before start", Bytes({0x00, 0x04, 0x1F, 0x00, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(ExplodeBytes(c.bytes, out), kBadData) << c.what;
  }
  // Every cut of a valid stream is refused, none is taken as complete.
  std::string packed;
  ASSERT_EQ(ImplodeBytes(MixedText(5000, 5), packed, TLiteralMode::Ascii, 2048), kOk);
  // Stops one short of the full size, as the complete stream would be accepted. Cut 0 is the empty
  // input.
  for (size_t cut = 0; cut < packed.size(); ++cut) {
    std::string out;
    EXPECT_EQ(ExplodeBytes(packed.substr(0, cut), out), kBadData) << cut;
  }
}

TEST(ImplodeErrors, OutputLimitAndRefusedWrites) {
  std::string packed, out;
  ASSERT_EQ(ImplodeBytes(std::string(100000, 'z'), packed), kOk);
  EXPECT_LT(packed.size(), 1000u);
  // The limit is inclusive: the data has 100000 bytes, so 99999 is one too few and 100000 just
  // fits.
  EXPECT_EQ(ExplodeBytes(packed, out, 99999), kOutputLimit);
  EXPECT_EQ(ExplodeBytes(packed, out, 100000), kOk);
  EXPECT_EQ(out.size(), 100000u);

  size_t pos = 0;
  auto reader = [&](uint8_t* b, size_t n) {
    // At the end of the data n becomes 0, which Explode takes as the end of input.
    n = std::min(n, packed.size() - pos);
    std::memcpy(b, packed.data() + pos, n);
    pos += n;
    return n;
  };
  EXPECT_EQ(Explode(reader, [](const uint8_t*, size_t) { return false; }), kAbort);
  // This reader never runs dry, so Implode can return only because the refused write stops it.
  EXPECT_EQ(Implode([](uint8_t* b, size_t n) { std::memset(b, 'q', n); return n; },
                    [](const uint8_t*, size_t) { return false; }),
            kAbort);
}
