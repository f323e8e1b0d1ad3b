/*
 * Tests the Blowfish cipher from single blocks up to whole streams. SetKey builds the tables, and
 * the ECB, CBC and stream calls then work with them. A TBlowFish also keeps the CBC chain value
 * from one call to the next until SetKey restarts it, so two results are comparable only if both
 * objects stand at the same point of their chains. That is why the tests key fresh objects or set
 * the key again so often. Failures are read from LastErr, with a separate code for each kind of
 * call.
 */
#include "core/OBlowFish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BlowFishReference.h"
#include "core/ErrorRec.h"

namespace {

// Two digits make a byte; an odd digit at the end is ignored.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::string ToHex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Goes through unsigned char, since a negative char from 0x80 upwards would index outside the
  // digits after the shift.
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// Takes the data by value: the cipher works in place, and the copy keeps the caller's plain text
// intact. With cbc left at true, each call moves the object's chain on.
std::string Encrypt(TBlowFish& bf, std::string data, bool cbc = true) {
  EXPECT_TRUE(cbc ? bf.EncryptCBC(data.data(), data.size()) : bf.EncryptECB(data.data(), data.size()));
  return data;
}

}  // namespace

// The published results assume Blowfish's standard key set-up, so the keys go in through
// SetStandardKey. SetKey would not do, as it leaves the last key byte out.
TEST(BlowFishBlock, PublishedVectorsThroughStandardSchedule) {
  struct Case {
    const char* key;  // hex
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
  };
  for (const Case& c : cases) {
    TestBlowFish bf;
    bf.SetStandardKey(FromHex(c.key));
    std::string block = FromHex(c.plain);
    bf.EncryptBlock(reinterpret_cast<uint8_t*>(block.data()));
    EXPECT_EQ(ToHex(block), c.cipher) << c.key;
    bf.DecryptBlock(reinterpret_cast<uint8_t*>(block.data()));
    EXPECT_EQ(ToHex(block), c.plain) << c.key;
  }
  TestBlowFish text;
  text.SetStandardKey("abcdefghijklmnopqrstuvwxyz");
  std::string block = "BLOWFISH";
  text.EncryptBlock(reinterpret_cast<uint8_t*>(block.data()));
  EXPECT_EQ(ToHex(block), "324ED0FEF413A203");
}

TEST(BlowFishKey, ScheduleMatchesStepByStepForm) {
  // The keys include both length limits, 8 and 65, as well as a zero byte and bytes above 127,
  // where a schedule that stopped at zero or extended the sign would go wrong.
  for (const std::string& key : {std::string("12345678"), std::string("a longer key of some 30 bytes!"),
                                std::string(65, '\xA7'), FromHex("00FF10EF20DF30CF40BF")}) {
    TestBlowFish bf;
    ASSERT_TRUE(bf.SetKey(key));
    uint32_t p[18], s[4][256];
    TestBlowFish::ReferenceSchedule(key, p, s);
    EXPECT_TRUE(bf.SameTables(p, s)) << key.size();
  }
}

TEST(BlowFishKey, GoldenCiphertext) {
  // Fixes the program's schedule and block byte order: files and connections
  // enciphered earlier must stay readable.
  TBlowFish bf;
  ASSERT_TRUE(bf.SetKey("Corvallumen key"));
  std::string data = Encrypt(bf, "0123456789abcdef", false);
  // A second object with the same key must give the same bytes: nothing but the key and the data
  // enters the result.
  TBlowFish again;
  ASSERT_TRUE(again.SetKey("Corvallumen key"));
  EXPECT_EQ(data, Encrypt(again, "0123456789abcdef", false));
  EXPECT_EQ(ToHex(data), "C80FD0DB61F6B3DD1B1A54C4562313B5");
}

TEST(BlowFishKey, LengthLimits) {
  struct Case {
    size_t length;
    bool ok;
  } cases[] = {{0, false}, {7, false}, {8, true}, {65, true}, {66, false}};
  // Both ends of the range, 8 and 65, are allowed, and the lengths next to them are refused.
  for (const Case& c : cases) {
    TBlowFish bf;
    ClearLastErr();
    EXPECT_EQ(bf.SetKey(std::string(c.length, 'k')), c.ok) << c.length;
    if (!c.ok) {
      EXPECT_EQ(LastErr().Code, 2020);
      EXPECT_EQ(LastErr().Text, "Key length " + std::to_string(c.length) + " outside 8..65 range");
    }
  }
  // A refused key leaves the object keyed as before.
  TBlowFish bf;
  ASSERT_TRUE(bf.SetKey("eight by"));
  // ECB here, because two CBC calls in a row would differ through the chain even with an unchanged
  // key.
  std::string before = Encrypt(bf, "12345678", false);
  EXPECT_FALSE(bf.SetKey("short"));
  EXPECT_EQ(Encrypt(bf, "12345678", false), before);
}

TEST(BlowFishKey, LastKeyByteTakesNoPart) {
  TBlowFish a, b, c;
  ASSERT_TRUE(a.SetKey("secret-key-A"));
  ASSERT_TRUE(b.SetKey("secret-key-B"));
  ASSERT_TRUE(c.SetKey("secret-kez-A"));
  std::string plain(64, 'x');
  EXPECT_EQ(Encrypt(a, plain), Encrypt(b, plain));
  // Encrypt has moved a's chain on. Without a new SetKey the texts would differ for that reason
  // alone, and the check would prove nothing about the changed letter in the middle of c's key.
  ASSERT_TRUE(a.SetKey("secret-key-A"));
  EXPECT_NE(Encrypt(a, plain), Encrypt(c, plain));
}

TEST(BlowFishModes, SizeNotMultipleOfEightChangesNothing) {
  TBlowFish bf;
  ASSERT_TRUE(bf.SetKey("a fine key"));
  struct Case {
    int mode;
    uint16_t code;
  } cases[] = {{0, 2021}, {1, 2022}, {2, 2023}, {3, 2024}};
  for (const Case& c : cases) {
    // 12 bytes hold one whole block and half of another. The size is checked before any work, so
    // even the whole block stays as it was.
    std::string data(12, 'z');
    bool ok = c.mode == 0   ? bf.EncryptECB(data.data(), 12)
              : c.mode == 1 ? bf.DecryptECB(data.data(), 12)
              : c.mode == 2 ? bf.EncryptCBC(data.data(), 12)
                            : bf.DecryptCBC(data.data(), 12);
    EXPECT_FALSE(ok);
    EXPECT_EQ(LastErr().Code, c.code);
    EXPECT_EQ(LastErr().Text, "size 12 not multiple of 8");
    EXPECT_EQ(data, std::string(12, 'z'));
  }
  std::string empty;
  // Zero is a multiple of 8, so an empty buffer is accepted.
  EXPECT_TRUE(bf.EncryptECB(empty.data(), 0));
  // The failed CBC calls did not move the chain.
  TBlowFish fresh;
  ASSERT_TRUE(fresh.SetKey("a fine key"));
  // Two blocks in CBC: had one of the refused calls touched the chain, bf would already differ
  // from the fresh object in the first block.
  EXPECT_EQ(Encrypt(bf, "16 bytes of text"), Encrypt(fresh, "16 bytes of text"));
}

TEST(BlowFishModes, CbcChainsAcrossCallsUntilSetKey) {
  TBlowFish whole, parts;
  ASSERT_TRUE(whole.SetKey("chain key 1"));
  ASSERT_TRUE(parts.SetKey("chain key 1"));
  std::string text = "first8b second8b";
  std::string one = Encrypt(whole, text);
  std::string two = Encrypt(parts, text.substr(0, 8));
  // The second call starts from the cipher block that the first one left in the object, which is
  // what makes the split invisible in the result.
  two += Encrypt(parts, text.substr(8));
  EXPECT_EQ(one, two);
  // The first block is plain ECB (zero start value), the second is not.
  TBlowFish ecb;
  ASSERT_TRUE(ecb.SetKey("chain key 1"));
  // CBC combines a block with the previous cipher block by XOR. With zeros as the start value the
  // first block goes in unchanged, just as in ECB.
  EXPECT_EQ(one.substr(0, 8), Encrypt(ecb, text.substr(0, 8), false));
  EXPECT_NE(one.substr(8), Encrypt(ecb, text.substr(8), false));
  // SetKey restarts the chain.
  ASSERT_TRUE(parts.SetKey("chain key 1"));
  EXPECT_EQ(Encrypt(parts, text.substr(0, 8)), one.substr(0, 8));

  // Deciphering chains in the same way, so the blocks must be passed in their original order.
  TBlowFish dec;
  ASSERT_TRUE(dec.SetKey("chain key 1"));
  std::string back = one.substr(0, 8), rest = one.substr(8);
  ASSERT_TRUE(dec.DecryptCBC(back.data(), 8));
  ASSERT_TRUE(dec.DecryptCBC(rest.data(), 8));
  EXPECT_EQ(back + rest, text);
}

namespace {

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  // The i / 251 term keeps the pattern from repeating every 256 bytes. Otherwise the part from
  // 16384 on would equal the start, and a chunk mixed up with another would go unnoticed.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return s;
}

}  // namespace

TEST(BlowFishStream, WrittenLengthsAndRoundTrip) {
  struct Case {
    size_t plain;
    // Data goes through in chunks of 16384 bytes, and only the last one is padded to a multiple of
    // 8: 20001 leaves 3617 bytes, which become 3624.
    size_t written;
  } cases[] = {{0, 0}, {5, 8}, {16384, 16384}, {20000, 20000}, {20001, 16384 + 3624}};
  for (const Case& c : cases) {
    const std::string plain = Pattern(c.plain);
    TBlowFish enc;
    ASSERT_TRUE(enc.SetKey("stream key"));
    TMemoryStream source(plain), sealed;
    ASSERT_TRUE(enc.EncryptStream(source, &sealed, static_cast<int64_t>(c.plain)));
    EXPECT_EQ(sealed.Size(), static_cast<int64_t>(c.written)) << c.plain;

    // The chunks form one chain: the same as one CBC call over the zero-padded text.
    TBlowFish cbc;
    ASSERT_TRUE(cbc.SetKey("stream key"));
    std::string padded = plain;
    if (c.plain > 16384) padded.resize(16384 + ((c.plain - 16384 + 7) & ~size_t(7)), '\0');
    else padded.resize((c.plain + 7) & ~size_t(7), '\0');
    EXPECT_EQ(sealed.Data(), Encrypt(cbc, padded)) << c.plain;

    TBlowFish dec;
    ASSERT_TRUE(dec.SetKey("stream key"));
    TMemoryStream opened;
    // Writing has left the position at the end, so it must go back before the stream can be read.
    ASSERT_TRUE(sealed.SetPosition(0));
    // The count is the plain length, not the stored one: for 20001 the stream holds 20008 bytes,
    // and the 7 bytes of padding are dropped.
    ASSERT_TRUE(dec.DecryptStream(sealed, &opened, static_cast<int64_t>(c.plain)));
    EXPECT_EQ(opened.Data(), plain) << c.plain;
  }
}

TEST(BlowFishStream, InPlaceFromPositionToEnd) {
  const std::string head = "HEAD", body = Pattern(40000);
  TMemoryStream s(head + body);
  // Work begins at the current position, so the four bytes before it must stay untouched. The body
  // of 40000 bytes needs three chunks, which the one stream has to both supply and take back.
  ASSERT_TRUE(s.SetPosition(4));
  TBlowFish bf;
  ASSERT_TRUE(bf.SetKey("in place key"));
  ASSERT_TRUE(bf.EncryptStream(s));  // count 0: to the end, destination: itself
  EXPECT_EQ(s.Size(), 4 + 40000 + 0);  // 40000 is a multiple of 8
  EXPECT_EQ(s.Data().substr(0, 4), head);
  EXPECT_NE(s.Data().substr(4), body);
  // Deciphering needs the chain at its start again, and the position back at 4, since the run
  // before moved both.
  ASSERT_TRUE(bf.SetKey("in place key"));
  ASSERT_TRUE(s.SetPosition(4));
  ASSERT_TRUE(bf.DecryptStream(s));
  EXPECT_EQ(s.Data(), head + body);
}

TEST(BlowFishStream, ShortDestinationFails) {
  TBlowFish bf;
  ASSERT_TRUE(bf.SetKey("fault key!"));
  TMemoryStream source(Pattern(30000)), inner;
  // The limit of 20000 lies inside the second chunk: the first 16384 bytes fit, the rest does not.
  // The failure carries the same code as a wrong size in EncryptCBC.
  TFaultStream dest(inner, 20000);
  EXPECT_FALSE(bf.EncryptStream(source, &dest, 0));
  EXPECT_EQ(LastErr().Code, 2023);
}
