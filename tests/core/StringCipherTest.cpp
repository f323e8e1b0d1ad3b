// The stored-value cipher, the password padding and the text hash must give
// exactly the results that values already stored depend on.
#include "core/StringCipher.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>
#include "core/StreamCrypt.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// A second, independent RC4: the key schedule runs upwards (published RC4)
// or downwards (ours), the output step is the published one.
std::string ReferenceRc4(const std::string& key, const std::string& text, bool downwards) {
  std::array<int, 256> s;
  for (int x = 0; x < 256; ++x) s[x] = x;
  const size_t used = std::min<size_t>(key.size(), 255);
  int j = 0;
  for (int step = 0; step < 256; ++step) {
    const int x = downwards ? 255 - step : step;
    j = (j + static_cast<unsigned char>(key[step % used]) + s[x]) % 256;
    std::swap(s[x], s[j]);
  }
  std::string out = text;
  int i = 0;
  j = 0;
  for (char& c : out) {
    i = (i + 1) % 256;
    j = (j + s[i]) % 256;
    std::swap(s[i], s[j]);
    c = static_cast<char>(static_cast<unsigned char>(c) ^ s[(s[i] + s[j]) % 256]);
  }
  return out;
}

}  // namespace

TEST(StringCipher, ReferenceReproducesPublishedRc4Vectors) {
  // The reference is trusted only because it gives the published results.
  EXPECT_EQ(Hex(ReferenceRc4("Key", "Plaintext", false)), "bbf316e8d940af0ad3");
  EXPECT_EQ(Hex(ReferenceRc4("Wiki", "pedia", false)), "1021bf0420");
  EXPECT_EQ(Hex(ReferenceRc4("Secret", "Attack at dawn", false)), "45a01f645fc35b383552544b9bf5");
}

TEST(StringCipher, DownwardKeyScheduleMatchesReference) {
  // The published vector's key and text with the schedule running downwards.
  EXPECT_EQ(Hex(Crypt("Key", "Plaintext")), "42a1448f8ad3f3a64f");
  const std::string longKey(300, 'k');
  for (const std::string& key : {std::string("Key"), std::string("wt2709pyzmca31hre64xsuQNAT5"),
                                 std::string("qrw73mzp2ktx9vbn41jcla"), std::string("\xFF\x00", 2), longKey}) {
    const std::string text = "The quick brown fox jumps over the lazy dog \x01\xFE";
    EXPECT_EQ(Crypt(key, text), ReferenceRc4(key, text, true)) << key.size();
    EXPECT_EQ(Crypt(key, Crypt(key, text)), text);  // the same operation both ways
  }
}

TEST(StringCipher, KeyBeyond255BytesIsCut) {
  std::string key;
  for (int i = 0; i < 300; ++i) key.push_back(static_cast<char>('a' + i % 23));
  std::string changedTail = key;
  changedTail[280] = '#';
  EXPECT_EQ(Crypt(key, "secret text"), Crypt(key.substr(0, 255), "secret text"));
  EXPECT_EQ(Crypt(changedTail, "secret text"), Crypt(key, "secret text"));
  EXPECT_NE(Crypt(key.substr(0, 254), "secret text"), Crypt(key, "secret text"));
}

TEST(StringCipher, ConsecutiveCallsContinueOneKeyStream) {
  TStreamCipher cipher;
  cipher.StreamKey("qrw73mzp2ktx9vbn41jcla");
  std::string a = "server.example", empty, b = "user";
  cipher.StreamCrypt(a);
  cipher.StreamCrypt(empty);
  cipher.StreamCrypt(b);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(a + b, Crypt("qrw73mzp2ktx9vbn41jcla", "server.exampleuser"));
}

TEST(StringCipher, EmptyKeyOnlyRestartsTheIndexes) {
  // A fresh table is all zero, so the stream is zero too.
  EXPECT_EQ(Crypt("", "abc"), "abc");
  // After a keying, an empty key restarts from the table as the last
  // enciphering left it.
  TStreamCipher cipher;
  cipher.StreamKey("Key");
  std::string first = "Plaintext";
  cipher.StreamCrypt(first);
  cipher.StreamKey("");
  std::string second = "Plaintext";
  cipher.StreamCrypt(second);
  EXPECT_NE(second, first);
  EXPECT_NE(second, "Plaintext");
}

TEST(StringCipher, PaddingLayoutAndRoundTrip) {
  const std::array<int, 4> prefix = {0, 3, 1, 5}, suffix = {2, 0, 4, 1};
  std::set<char> variants;
  for (int round = 0; round < 200; ++round) {
    std::string text = round % 5 == 0 ? "" : "pass\xC3\xA9 word";
    std::string padded = text;
    AddRandomPadding(padded, prefix, suffix);
    const int k = padded[0] - 'A';
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 4);
    variants.insert(padded[0]);
    ASSERT_EQ(padded.size(), 1 + prefix[k] + text.size() + suffix[k]);
    EXPECT_EQ(padded.substr(1 + prefix[k], text.size()), text);
    for (size_t i = 1; i < padded.size(); ++i) {
      if (i >= static_cast<size_t>(1 + prefix[k]) && i < 1 + prefix[k] + text.size()) continue;
      EXPECT_TRUE(padded[i] >= 'A' && padded[i] <= 'Z') << padded;
    }
    RemoveRandomPadding(padded, prefix, suffix);
    EXPECT_EQ(padded, text);
  }
  EXPECT_EQ(variants.size(), 4u);  // every variant turns up
}

TEST(StringCipher, RemovePaddingCases) {
  const std::array<int, 2> prefix = {0, 2}, suffix = {0, 1};
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"Ahello", "hello"},          // variant 0: no padding
      {"BXYhelloZ", "hello"},       // variant 1: two before, one after
      {"1BXYhelloZ", "1BXYhelloZ"}, // a digit names no variant
      {"@abc", "@abc"},             // below "A"
      {"Cabc", "Cabc"},             // beyond the tables
      {"BXY", ""},                  // shorter than its padding
      {"BX", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    RemoveRandomPadding(text, prefix, suffix);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// Vectors computed apart from this code, from the scramble's definition. A
// one-byte text with a one-byte key starts from state 0 and is XORed with
// 0x7F and the key byte.
TEST(StringCipher, XorScrambleVectorsAndRoundTrip) {
  struct Case {
    std::string text, key, scrambled;
  } cases[] = {
      {"A", "K", "75"},
      {std::string(1, '\0'), std::string(1, '\0'), "7f"},
      {"password", "abc", "6dc30d6052d280b1"},
      {"Login details", "0123456789ABCDEFG", "7ced3f5ceafe94fbe0ff74338d"},
      {std::string(10, '\0'), "k", "142b343b3cbf7e9eeed6"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    XorScramble(text, c.key);
    EXPECT_EQ(Hex(text), c.scrambled) << c.text;
    XorScramble(text, c.key);
    EXPECT_EQ(text, c.text) << "the same call unscrambles";
  }
  std::string empty;
  XorScramble(empty, "key");
  EXPECT_EQ(empty, "");
  std::string unkeyed = "text";
  XorScramble(unkeyed, "");
  EXPECT_EQ(unkeyed, "text");
}

TEST(StringCipher, TextHash) {
  struct Case {
    const char* text;
    uint32_t hash;
  } cases[] = {
      {"", 0},
      {"a", 0x61},
      {"ab", 0x672},
      {"Corvallumen Browser", 0x1d05d5},
      {"http://www.example.invalid/index.htm", 0xf62e7b},
  };
  for (const auto& c : cases) EXPECT_EQ(TextHash(c.text), c.hash) << c.text;
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(0xFF - i % 7));
  EXPECT_LT(TextHash(bytes), 1u << 24);
}
