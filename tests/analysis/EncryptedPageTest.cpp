// Encrypted pages: golden files made by a generator of their own from the
// layout (the cipher's reference tables and block calls, never the writer),
// the writer against them byte for byte, and the reader fed every way.
#include "analysis/EncryptedPage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BlowFishReference.h"
#include "TestFiles.h"
#include "core/Guid.h"

namespace {

const std::string kPageFixtures = std::string(CV_TESTS_SOURCE_DIR) + "/analysis/fixtures/";
// The layout's own texts, written out here rather than taken from the code.
const std::string kPageFixedKey = "Duvedivadu Dizav Irizozedever, copr 1994";
// Fills bytes 4 to 11 of the plain check block; by it the reader knows a page as encrypted.
const std::string kPageTag = "CvXchkOK";
// Each id is paired with its text written out by hand, so the tests also pin how an id is turned
// into key text.
constexpr TGuid kPageProject{0x1A2B3C4D, 0x5E6F, 0x4071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
constexpr TGuid kPageServer{0x0F1E2D3C, 0x4B5A, 0x4968, {0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0}};
const std::string kPageProjectText = "{1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9}";
const std::string kPageServerText = "{0F1E2D3C-4B5A-4968-8796-A5B4C3D2E1F0}";
const std::string kPageProgramText = "{5C0E7A31-9B2D-4F6E-A147-3D82C6190BE5}";

// Byte 0 is 3, byte 1 is 10, and byte 37 wraps to 262 % 256 = 6. All 256 values occur, zero
// included (at 219), so a reader that took a zero byte for padding would be caught.
std::string PagePattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 256);
  return bytes;
}

// 24 bytes: the length in 0 to 3 and the mode in 12 and 13, both low byte first, the tag between
// them and zeros to the end. A length of 8193 (0x2001) gives 01 20 00 00.
std::string PlainCheckBlock(uint32_t length, uint16_t mode) {
  std::string block(24, '\0');
  for (int i = 0; i < 4; ++i) block[i] = static_cast<char>(length >> (8 * i));
  block.replace(4, 8, kPageTag);
  block[12] = static_cast<char>(mode & 0xFF);
  block[13] = static_cast<char>(mode >> 8);
  return block;
}

// The generator: the layout table, step by step.
std::string ReferencePage(const std::string& source, uint16_t mode, const std::string& modeKeyText,
                          uint32_t announced) {
  const TestBlowFish fixed(kPageFixedKey), byMode(modeKeyText);
  // The same plain block is enciphered twice, once with the fixed key and once with the mode's
  // key. The first tells whose page it is and which mode it has, the second whether the reader's
  // key fits.
  const std::string block = PlainCheckBlock(announced, mode);
  std::string padded = source;
  // Rounds up to whole 8-byte blocks filled with zeros: 300 becomes 304, 8193 becomes 8200, and 0
  // stays 0.
  padded.resize((padded.size() + 7) / 8 * 8, '\0');
  // The head is 4 + 24 + 24 + 4 = 56 bytes. The body is enciphered with the fixed key, whatever
  // the mode.
  return "<!--" + fixed.ReferenceEcb(block) + byMode.ReferenceEcb(block) + " -->" + fixed.ReferenceEcb(padded);
}
// Announces the true size; the longer form lets a test announce a length that does not match the
// body.
std::string ReferencePage(const std::string& source, uint16_t mode, const std::string& modeKeyText) {
  return ReferencePage(source, mode, modeKeyText, static_cast<uint32_t>(source.size()));
}

TPageKeys PageTestKeys() {
  TPageKeys keys;
  keys.Project = kPageProject;
  keys.Server = kPageServer;
  return keys;
}

// KeyText is the finished key, not what a user types: the password "s3cret" is shorter than 8
// characters and so appears doubled.
struct TPageVector {
  const char* File;
  size_t SourceSize;
  uint16_t Mode;
  std::string KeyText;
};

// The layout test picks entries by index and takes indexes 1 to 3 as the mode numbers, so new
// entries belong at the end. The sizes cover one byte over a block, an exact number of blocks and
// no body at all.
std::vector<TPageVector> PageVectors() {
  return {
      {"page-8193-mode4.bin", 8193, 4, "s3crets3cret"},
      {"page-8193-mode1.bin", 8193, 1, kPageProjectText},
      {"page-8193-mode2.bin", 8193, 2, kPageServerText},
      {"page-8193-mode3.bin", 8193, 3, kPageProgramText},
      {"page-empty-mode4.bin", 0, 4, "s3crets3cret"},
      {"page-8192-mode4.bin", 8192, 4, "s3crets3cret"},
  };
}

// The fixture as the generator makes it (written again with CV_WRITE_CRYPT_FIXTURES).
std::string PageFixture(const TPageVector& v) {
  const std::string expected = ReferencePage(PagePattern(v.SourceSize), v.Mode, v.KeyText);
  const std::string path = kPageFixtures + v.File;
  // With the variable set, the stored file is replaced before it is read, so the comparison below
  // then shows only that the write worked.
  if (std::getenv("CV_WRITE_CRYPT_FIXTURES")) std::ofstream(path, std::ios::binary) << expected;
  // The bytes from the disk are returned, not the generated ones, so the tests that follow work on
  // the stored files.
  const std::string stored = ReadFile(path);
  EXPECT_EQ(stored, expected) << v.File << ": the generator and the stored file differ";
  return stored;
}

// Feeds the file in the given piece sizes (cycled), then ends it.
std::string ReadPage(const std::string& file, const std::vector<size_t>& pieces, const std::string& password = {},
                     TPageKeys keys = PageTestKeys()) {
  // `pieces` must not be empty, because its size is the divisor of the cycle, and must hold a size
  // above 0, or the loop would not move on.
  TEncryptedPageReader reader(std::move(keys));
  std::string out;
  size_t at = 0, turn = 0;
  while (at < file.size()) {
    const size_t n = std::min(pieces[turn++ % pieces.size()], file.size() - at);
    reader.Feed(std::string_view(file).substr(at, n), out);
    at += n;
    // Offers the password as soon as the reader asks, in the middle of the feed, so the remaining
    // pieces arrive after the page is opened.
    if (reader.State() == TEncryptedPageReader::TState::NeedPassword && !password.empty())
      reader.TryPassword(password, out);
  }
  reader.Finish(out);
  // A reader still asking when the data has ended gets the password once more, or a refusal if
  // there is none or it is wrong. The second Finish then ends the output that this released.
  if (reader.State() == TEncryptedPageReader::TState::NeedPassword) {
    if (password.empty()) reader.Refuse(out);
    else if (!reader.TryPassword(password, out)) reader.Refuse(out);
    reader.Finish(out);
  }
  return out;
}

// The generator's sequence is fixed by the standard, so a seed gives the same sizes on every
// platform. Adding 1 keeps them from 1 to 3000, since a piece of 0 bytes would not advance the
// feed.
std::vector<size_t> RandomPieces(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<size_t> pieces;
  for (int i = 0; i < 64; ++i) pieces.push_back(1 + random() % 3000);
  return pieces;
}

}  // namespace

TEST(EncryptedPageFormat, GoldenFilesFromTheLayoutAndTheWriterMatchThemByteForByte) {
  EXPECT_EQ(std::string(kDefaultExportKeyText), kPageFixedKey);
  EXPECT_EQ(GuidToString(kPageProject), kPageProjectText);
  EXPECT_EQ(ProgramUsersKey(), kPageProgramText);
  for (const TPageVector& v : PageVectors()) {
    const std::string fixture = PageFixture(v);
    std::string written;
    // The writer gets the typed password and makes its own key from it, so this also checks the
    // doubling of "s3cret" against the key text in the vector.
    ASSERT_TRUE(EncryptPage(PagePattern(v.SourceSize), v.Mode, kDefaultExportKeyText,
                            PageKeyText(v.Mode, PageTestKeys(), "s3cret"), written))
        << v.File;
    EXPECT_EQ(written.size(), fixture.size()) << v.File;
    EXPECT_TRUE(written == fixture) << v.File;
  }
}

TEST(EncryptedPageFormat, LayoutOfThePasswordFile) {
  const std::string file = PageFixture(PageVectors()[0]);
  // 8193 bytes need 1025 blocks, hence 8200 after the head.
  ASSERT_EQ(file.size(), 56u + 8200u);
  EXPECT_EQ(file.substr(0, 4), "<!--");
  EXPECT_EQ(file.substr(52, 4), " -->");
  const TestBlowFish fixed(kPageFixedKey), byPassword("s3crets3cret");
  const std::string plain = PlainCheckBlock(8193, 4);
  // The length is given because the text holds zero bytes; made from the bare literal, the string
  // would end at the first of them.
  EXPECT_EQ(plain.substr(0, 4), std::string("\x01\x20\x00\x00", 4));
  // The false asks the reference cipher to decipher.
  EXPECT_EQ(fixed.ReferenceEcb(file.substr(4, 24), false), plain);
  EXPECT_EQ(byPassword.ReferenceEcb(file.substr(28, 24), false), plain);
  std::string padded = PagePattern(8193) + std::string(7, '\0');
  EXPECT_EQ(fixed.ReferenceEcb(file.substr(56), false), padded);
  // The other modes: the same body; both blocks differ, since the plain
  // block they share carries the mode.
  for (size_t i = 1; i <= 3; ++i) {
    const std::string other = PageFixture(PageVectors()[i]);
    ASSERT_EQ(other.size(), file.size());
    EXPECT_EQ(other.substr(56), file.substr(56)) << i;
    EXPECT_NE(other.substr(28, 24), file.substr(28, 24)) << i;
    EXPECT_EQ(other.substr(0, 4), "<!--");
    EXPECT_EQ(other.substr(52, 4), " -->");
    // The index doubles as the mode, which holds because of the order of the vectors.
    EXPECT_EQ(fixed.ReferenceEcb(other.substr(4, 24), false), PlainCheckBlock(8193, static_cast<uint16_t>(i)));
  }
  EXPECT_EQ(PageFixture(PageVectors()[4]).size(), 56u);
  EXPECT_EQ(PageFixture(PageVectors()[5]).size(), 56u + 8192u);
}

TEST(EncryptedPageKeys, PasswordToKeyAndTheCircles) {
  // A short password is repeated whole until it has at least 8 characters, so "abc" stops at 9 and
  // "1234567" at 14. One of 8 is kept as it is, a long one is cut to 65, and an empty one stays
  // empty.
  const struct {
    std::string Password, Key;
  } cases[] = {
      {"a", "aaaaaaaa"},
      {"abc", "abcabcabc"},
      {"1234567", "12345671234567"},
      {"12345678", "12345678"},
      {std::string(80, 'q') + "", std::string(65, 'q')},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PasswordToKey(c.Password), c.Key) << c.Password;
  // A run of equal letters can show only how many characters are kept; this pattern shows that
  // they are the first 65.
  const std::string eighty = PagePattern(80);
  EXPECT_EQ(PasswordToKey(eighty), eighty.substr(0, 65));
  TPageKeys none;
  EXPECT_EQ(PageKeyText(1, none, "x"), "");
  EXPECT_EQ(PageKeyText(2, none, "x"), "");
  EXPECT_EQ(PageKeyText(1, PageTestKeys(), ""), kPageProjectText);
  EXPECT_EQ(PageKeyText(2, PageTestKeys(), ""), kPageServerText);
  EXPECT_EQ(PageKeyText(4, none, ""), "");
  EXPECT_EQ(PageKeyText(0, PageTestKeys(), "abcd"), "");
  // No key, no file: nothing is written for a circle this client lacks.
  std::string file = "stale";
  // The missing project key gives an empty key text, which makes the writer return false and also
  // clear what the caller's string held.
  EXPECT_FALSE(EncryptPage("x", 1, kDefaultExportKeyText, ProjectUsersKey(none), file));
  EXPECT_TRUE(file.empty());
}

TEST(EncryptedPageReader, OpensEveryGoldenFileInAnySplit) {
  // The whole file at once, then byte by byte, then a split that stops one byte short of the
  // 56-byte head, completes it and goes on with one block. Its later pieces of 55 bytes end inside
  // a block, so a remainder must be carried over.
  const std::vector<std::vector<size_t>> splits = {{1 << 20}, {1}, {55, 1, 8}, RandomPieces(7), RandomPieces(1234)};
  for (const TPageVector& v : PageVectors()) {
    const std::string file = PageFixture(v);
    const std::string source = PagePattern(v.SourceSize);
    for (const auto& pieces : splits) {
      const std::string out = ReadPage(file, pieces, "s3cret");
      EXPECT_EQ(out.size(), source.size()) << v.File << " pieces " << pieces[0];
      EXPECT_TRUE(out == source) << v.File << " pieces " << pieces[0];
    }
  }
}

TEST(EncryptedPageReader, WhatIsNotOursOrNotForThisUser) {
  // 300 is not a multiple of 8, so a page that opens must also lose its 4 bytes of padding.
  const std::string source = PagePattern(300);
  const std::string good = ReferencePage(source, 4, "s3crets3cret");
  std::string noTag = good;
  noTag[10] = static_cast<char>(noTag[10] ^ 0x55);  // the first block no longer deciphers to the tag
  std::string shortBody = good.substr(0, 56 + 101);  // twelve whole blocks and five bytes
  TPageKeys otherProject = PageTestKeys();
  otherProject.Project = kPageServer;
  TPageKeys noProject = PageTestKeys();
  noProject.Project.reset();
  const std::string refused = kEncryptedPageRefused;
  // Input not recognised as an encrypted page must come out unchanged, even if it is shorter than
  // a head. A recognised page with an unknown mode, an impossible length or a key that does not
  // fit gives the refusal text and nothing of its contents.
  const struct {
    const char* What;
    std::string File;
    std::string Password;
    TPageKeys Keys;
    std::string Expected;
  } cases[] = {
      {"empty input", "", "", PageTestKeys(), ""},
      {"55 bytes of a head", good.substr(0, 55), "s3cret", PageTestKeys(), good.substr(0, 55)},
      {"a plain page", "<html><body>hello</body></html>", "", PageTestKeys(), "<html><body>hello</body></html>"},
      {"a comment of 56 bytes and more", "<!--" + std::string(48, 'x') + " -->" + "rest", "", PageTestKeys(),
       "<!--" + std::string(48, 'x') + " -->rest"},
      {"markers without the tag", noTag, "s3cret", PageTestKeys(), noTag},
      {"mode 0", ReferencePage(source, 0, "s3crets3cret"), "s3cret", PageTestKeys(), refused},
      {"mode 5", ReferencePage(source, 5, "s3crets3cret"), "s3cret", PageTestKeys(), refused},
      {"mode 6", ReferencePage(source, 6, kPageProjectText), "", PageTestKeys(), refused},
      {"mode 7", ReferencePage(source, 7, kPageProgramText), "", PageTestKeys(), refused},
      {"a negative length", ReferencePage(source, 3, kPageProgramText, 0x80000000u), "", PageTestKeys(), refused},
      {"a short body ends where the data ends", shortBody, "s3cret", PageTestKeys(), source.substr(0, 96)},
      {"a wrong password", good, "S3cret", PageTestKeys(), refused},
      {"no password given", good, "", PageTestKeys(), refused},
      {"mode 1 of another project", ReferencePage(source, 1, kPageProjectText), "", otherProject, refused},
      {"mode 1 without an open project", ReferencePage(source, 1, kPageProjectText), "", noProject, refused},
      {"mode 2 of this server", ReferencePage(source, 2, kPageServerText), "", PageTestKeys(), source},
      {"a body longer than announced", ReferencePage(source + "trailing", 3, kPageProgramText, 300), "", PageTestKeys(),
       source},
  };
  for (const auto& c : cases)
    for (const auto& pieces : {std::vector<size_t>{1 << 20}, std::vector<size_t>{1}, RandomPieces(99)})
      EXPECT_EQ(ReadPage(c.File, pieces, c.Password, c.Keys), c.Expected) << c.What << " pieces " << pieces[0];
}

TEST(EncryptedPageReader, RememberedPasswordsAreTriedInOrderAndWiped) {
  TDecryptPasswords list;
  list.Add("first");
  list.Add("");
  list.Add("s3cret");
  list.Add("first");
  // The empty password and the repeated one are not stored, and the others keep the order in which
  // they were added.
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"first", "s3cret"}));
  const std::string source = PagePattern(5000);
  const std::string file = ReferencePage(source, 4, "s3crets3cret");
  TEncryptedPageReader reader(PageTestKeys());
  std::string out;
  // The first 3000 bytes include 2944 of the body. They arrive before any password, so the reader
  // has to keep them and put out nothing yet.
  reader.Feed(file.substr(0, 3000), out);
  ASSERT_EQ(reader.State(), TEncryptedPageReader::TState::NeedPassword);
  EXPECT_TRUE(out.empty());
  // "first" does not fit and "s3cret" does, so one failed try must not spoil the next.
  EXPECT_TRUE(reader.TryPasswords(list, out));
  reader.Feed(file.substr(3000), out);
  reader.Finish(out);
  EXPECT_TRUE(out == source);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  TEncryptedPageReader second(PageTestKeys());
  std::string none;
  second.Feed(file, none);
  // With an empty list nothing is tried, and the reader goes on waiting for a password instead of
  // refusing the page.
  EXPECT_FALSE(second.TryPasswords(list, none));
  EXPECT_EQ(second.State(), TEncryptedPageReader::TState::NeedPassword);
  // The process-wide list is one object.
  EXPECT_EQ(&DecryptPasswords(), &DecryptPasswords());
}
