// Encrypted resources: golden files made from the layout by a generator of
// their own (the header writer, the cipher's reference tables and block
// calls; never the writer under test), the writer against them byte for
// byte, the reader fed every way and the file steps on real files.
#include "documents/crypt/EncryptedResource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BlowFishReference.h"
#include "TestFiles.h"
#include "core/Compress.h"
#include "core/ErrorRec.h"
#include "core/ExportHead.h"
#include "core/FileHeader.h"
#include "platform/Paths.h"

namespace {

// An encrypted resource is a file header, two enciphered check blocks and the enciphered content.
// The helpers here build such a file independently from a stored compressed stream, and
// ResourceFixture holds that result against the golden file on disk. The tests then compare the
// writer with it, feed it to the reader in pieces of many sizes, and run the file-to-file steps in
// the temporary directory. Those steps are also judged by the files they leave, counted by
// KvrFiles.
const std::string kResourceFixtures = std::string(CV_TESTS_SOURCE_DIR) + "/documents/crypt/fixtures/";
// Spelled out here rather than taken from kDefaultExportKeyText, so a change to that constant
// makes the comparisons fail.
const std::string kResourceFixedKey = "Duvedivadu Dizav Irizozedever, copr 1994";
// A fixed creation time keeps the header, and so the whole golden file, the same on every run.
constexpr double kResourceCreated = 46000.25;

// Gives 3, 10, 17 and so on; all 256 byte values occur before it repeats, so lost or shifted bytes
// show up.
std::string ResourcePattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 256);
  return bytes;
}

// A stored compressed stream of exactly `n` bytes (method, length, data).
std::string StoredStream(size_t n) {
  // Method and length take 5 bytes, so 20 asks for 15 bytes of data. A size below 5 would wrap
  // around.
  TMemoryStream source(ResourcePattern(n - 5)), out;
  EXPECT_TRUE(CompressStream(kCompressStored, source, out));
  EXPECT_EQ(out.Size(), static_cast<int64_t>(n));
  return out.TakeData();
}

// The 24 bytes that open both check blocks: the content length in the first four, lowest byte
// first, a marker text in the next eight, then a 4 and zeros. A length of 40 starts 28 00 00 00 in
// hex.
std::string ResourceCheckBlock(uint32_t n) {
  std::string block(24, '\0');
  for (int i = 0; i < 4; ++i) block[i] = static_cast<char>(n >> (8 * i));
  block.replace(4, 8, "CvXchkOK");
  block[12] = 4;
  return block;
}

// The generator: the layout table, step by step.
std::string ReferenceResource(const std::string& compressed, const std::string& password, uint32_t announced) {
  TMemoryStream header;
  WriteFileHeaderAt(header, kFileTypeEncryptedResource, 120, 0, kResourceCreated);
  // The password is repeated until it has at least 8 characters, then cut to 65: "s3cret" has 6
  // and becomes "s3crets3cret". It must not be empty, or the loop would never end.
  std::string key = password;
  while (key.size() <= 7) key += password;
  key.resize(std::min<size_t>(key.size(), 65));
  const TestBlowFish fixed(kResourceFixedKey), byPassword(key);
  const std::string block = ResourceCheckBlock(announced);
  std::string content = compressed;
  // The cipher works on blocks of 8, so 20 bytes are padded with zeros to 24. The announced length
  // tells the reader where the padding starts.
  content.resize((content.size() + 7) / 8 * 8, '\0');
  return header.TakeData() + fixed.ReferenceEcb(block) + byPassword.ReferenceEcb(block) +
         byPassword.ReferenceCbcEncipher(content);
}
// The honest form, announcing the real length; the damaged cases use the other overload to
// announce a false one.
std::string ReferenceResource(const std::string& compressed, const std::string& password) {
  return ReferenceResource(compressed, password, static_cast<uint32_t>(compressed.size()));
}

struct TResourceVector {
  const char* File;
  size_t N;
};
// 20 needs padding and 16 fills its blocks exactly; 40000 is longer than any random piece, so the
// reader has to carry its state across several feeds.
const TResourceVector kResourceVectors[] = {{"resource-20.bin", 20}, {"resource-16.bin", 16}, {"resource-40000.bin", 40000}};

std::string ResourceFixture(const TResourceVector& v) {
  const std::string expected = ReferenceResource(StoredStream(v.N), "s3cret");
  const std::string path = kResourceFixtures + v.File;
  // With the variable set, the golden file is rewritten from the generator first. The temporary
  // stream closes at the end of the statement, so the read below sees the whole file.
  if (std::getenv("CV_WRITE_CRYPT_FIXTURES")) std::ofstream(path, std::ios::binary) << expected;
  const std::string stored = ReadFile(path);
  EXPECT_EQ(stored, expected) << v.File << ": the generator and the stored file differ";
  return stored;
}

struct TResourceRead {
  TResourceDecipher Result;
  std::string Out;
};

// Feeds the file in the given piece sizes, taken in turn and started over when they run out. The
// list must hold at least one size and no zero, or the loop would not advance.
TResourceRead ReadResource(const std::string& file, const std::string& password, const std::vector<size_t>& pieces) {
  TEncryptedResourceReader reader(kDefaultExportKeyText, password);
  TResourceRead read;
  size_t at = 0, turn = 0;
  while (at < file.size()) {
    const size_t n = std::min(pieces[turn++ % pieces.size()], file.size() - at);
    reader.Feed(std::string_view(file).substr(at, n), read.Out);
    at += n;
  }
  // The verdict comes only from Finish, which can also still add to the output.
  read.Result = reader.Finish(read.Out, "r");
  return read;
}

// The seed fixes the sequence, so a failing split can be repeated. Sizes run from 1 to 20000.
std::vector<size_t> ResourcePieces(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<size_t> pieces;
  for (int i = 0; i < 64; ++i) pieces.push_back(1 + random() % 20000);
  return pieces;
}

// Lists the files the file steps leave behind; the tests compare counts before and after, so other
// files of that prefix do no harm while they stay put.
std::vector<std::string> KvrFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(TempDir()))
    if (entry.path().filename().string().rfind("KVR", 0) == 0) names.push_back(entry.path().string());
  return names;
}

}  // namespace

TEST(EncryptedResourceFormat, GoldenFilesFromTheLayoutAndTheWriterMatchThemByteForByte) {
  for (const TResourceVector& v : kResourceVectors) {
    const std::string fixture = ResourceFixture(v);
    // 155 is the 107-byte header plus two 24-byte check blocks. With the padded content, 20 gives
    // 179 and 16 gives 171.
    ASSERT_EQ(fixture.size(), 155 + (v.N + 7) / 8 * 8) << v.File;
    TMemoryStream header(fixture.substr(0, 107));
    TFileHeader read;
    ASSERT_TRUE(CheckFileHeader(header, kResourceSignature, kFileTypeEncryptedResource, 0, read)) << v.File;
    EXPECT_EQ(read.Version, 120);
    EXPECT_EQ(read.Flags, 0);
    // The password is given in its repeated form, as the cipher itself does no stretching.
    const TestBlowFish fixed(kResourceFixedKey), byPassword("s3crets3cret");
    EXPECT_EQ(fixed.ReferenceEcb(fixture.substr(107, 24), false), ResourceCheckBlock(static_cast<uint32_t>(v.N)));
    EXPECT_EQ(byPassword.ReferenceEcb(fixture.substr(131, 24), false), ResourceCheckBlock(static_cast<uint32_t>(v.N)));

    TMemoryStream compressed(StoredStream(v.N)), out;
    // Takes the same creation time as the generator; otherwise the headers would differ.
    ASSERT_TRUE(WriteEncryptedResource(compressed, out, kDefaultExportKeyText, "s3cret", kResourceCreated)) << LastErr().Text;
    EXPECT_EQ(out.Size(), static_cast<int64_t>(fixture.size())) << v.File;
    EXPECT_TRUE(out.TakeData() == fixture) << v.File;
  }
  // An empty password is refused before anything is written.
  TMemoryStream compressed(StoredStream(20)), out;
  EXPECT_FALSE(WriteEncryptedResource(compressed, out, kDefaultExportKeyText, "", kResourceCreated));
  EXPECT_EQ(out.Size(), 0);
}

TEST(EncryptedResourceReader, OpensTheGoldenFilesInAnySplit) {
  for (const TResourceVector& v : kResourceVectors) {
    const std::string fixture = ResourceFixture(v);
    // The file whole, byte by byte, and in two random splits; 1 << 20 is larger than any of the
    // fixtures.
    for (const auto& pieces : {std::vector<size_t>{1 << 20}, std::vector<size_t>{1}, ResourcePieces(3), ResourcePieces(77)}) {
      const TResourceRead read = ReadResource(fixture, "s3cret", pieces);
      EXPECT_EQ(read.Result, TResourceDecipher::Deciphered) << v.File;
      EXPECT_TRUE(read.Out == StoredStream(v.N)) << v.File << " pieces " << pieces[0];
    }
  }
}

TEST(EncryptedResourceReader, PlainWrongAndDamagedFiles) {
  const std::string compressed = StoredStream(40);
  const std::string good = ReferenceResource(compressed, "s3cret");
  std::string wrongTag = good;
  // Byte 110 lies in the fixed-key check block, which starts at 107. Altering it spoils the
  // marker, so the file counts as not encrypted and must come back unchanged.
  wrongTag[110] = static_cast<char>(wrongTag[110] ^ 0x21);
  // The fixed-key block tells whether a file is encrypted at all, the password block whether the
  // password fits, and the length whether the content is complete. The last three rows pass both
  // blocks and fail on the length: 4000 announced for 40 bytes, 9 bytes cut off, and 0xFFFFFFF0,
  // which is -16 as a signed number.
  const struct {
    const char* What;
    std::string File;
    std::string Password;
    TResourceDecipher Result;
    std::string Out;
  } cases[] = {
      {"no header", compressed, "s3cret", TResourceDecipher::NotEncrypted, compressed},
      {"a short plain stream", StoredStream(6), "", TResourceDecipher::NotEncrypted, StoredStream(6)},
      {"a header with a wrong tag", wrongTag, "s3cret", TResourceDecipher::NotEncrypted, wrongTag},
      {"the right password", good, "s3cret", TResourceDecipher::Deciphered, compressed},
      {"a wrong password", good, "s3creT", TResourceDecipher::WrongPassword, ""},
      {"an empty password", good, "", TResourceDecipher::WrongPassword, ""},
      {"n past the bytes", ReferenceResource(compressed, "s3cret", 4000), "s3cret", TResourceDecipher::Failed, ""},
      {"a cut file", good.substr(0, good.size() - 9), "s3cret", TResourceDecipher::Failed, ""},
      {"a negative n", ReferenceResource(compressed, "s3cret", 0xFFFFFFF0u), "s3cret", TResourceDecipher::Failed, ""},
  };
  for (const auto& c : cases)
    for (const auto& pieces : {std::vector<size_t>{1 << 20}, std::vector<size_t>{1}, ResourcePieces(5)}) {
      // Without this, an error code left by an earlier case could satisfy the check below.
      ClearLastErr();
      const TResourceRead read = ReadResource(c.File, c.Password, pieces);
      EXPECT_EQ(read.Result, c.Result) << c.What;
      // A refused file delivers no bytes it has made up; what came before
      // the refusal is the caller's to discard (the file step deletes it).
      if (c.Result != TResourceDecipher::Failed) EXPECT_EQ(read.Out, c.Out) << c.What;
      else {
        EXPECT_EQ(LastErr().Code, kResourcePlainUncreatable) << c.What;
        EXPECT_LE(read.Out.size(), c.File.size()) << c.What;
      }
    }
}

// Goes from a plain file to an enciphered one and back, then through the refusals, counting the
// temporary files after each group.
TEST(EncryptedResourceFiles, EncipherAndDecipherThroughNewTemporaryFiles) {
  const std::string compressed = StoredStream(40000);
  const std::string plainPath = TempDir() + "/resource-plain.bin";
  std::ofstream(plainPath, std::ios::binary) << compressed;
  std::string enciphered;
  ASSERT_TRUE(EncipherResourceFile(plainPath, "s3cret", enciphered)) << LastErr().Text;
  EXPECT_EQ(ExtractFileName(enciphered).rfind("KVR", 0), 0u) << enciphered;
  const std::string written = ReadFile(enciphered);
  // The third vector has the same 40000 bytes as the plain file, so its golden file is what the
  // step should produce.
  const std::string fixture = ResourceFixture(kResourceVectors[2]);
  ASSERT_EQ(written.size(), fixture.size());
  EXPECT_TRUE(written.substr(107) == fixture.substr(107));  // all but the header's time

  // Counted after enciphering, so from here on only deciphering can add a file: one for the
  // success, none for what follows.
  const size_t before = KvrFiles().size();
  std::string deciphered;
  EXPECT_EQ(DecipherResourceFile(enciphered, "s3cret", deciphered), TResourceDecipher::Deciphered) << LastErr().Text;
  EXPECT_TRUE(ReadFile(deciphered) == compressed);
  EXPECT_EQ(KvrFiles().size(), before + 1);
  EXPECT_EQ(DecipherResourceFile(enciphered, "wrong", deciphered), TResourceDecipher::WrongPassword);
  EXPECT_EQ(DecipherResourceFile(plainPath, "s3cret", deciphered), TResourceDecipher::NotEncrypted);
  // The variable still held the path of the earlier success, so it must have been emptied by the
  // calls that delivered no file.
  EXPECT_TRUE(deciphered.empty());
  EXPECT_EQ(KvrFiles().size(), before + 1);

  // Refusals: nothing is made up and no file is left behind.
  const std::string cut = TempDir() + "/resource-cut.bin";
  // Cuts into the content only, so both check blocks still pass and the loss is noticed at the
  // end, after output has begun.
  std::ofstream(cut, std::ios::binary) << written.substr(0, written.size() - 100);
  EXPECT_EQ(DecipherResourceFile(cut, "s3cret", deciphered), TResourceDecipher::Failed);
  EXPECT_EQ(LastErr().Code, kResourcePlainUncreatable);
  EXPECT_NE(LastErr().Text.find("incomplete"), std::string::npos) << LastErr().Text;
  EXPECT_TRUE(deciphered.empty());
  EXPECT_EQ(KvrFiles().size(), before + 1);
  // A file that cannot be read has its own error code, distinct from one whose content is
  // incomplete.
  EXPECT_EQ(DecipherResourceFile(TempDir() + "/missing.bin", "s3cret", deciphered), TResourceDecipher::Failed);
  EXPECT_EQ(LastErr().Code, kResourceDownloadUnreadable);
  std::string none;
  EXPECT_FALSE(EncipherResourceFile(TempDir() + "/missing.bin", "s3cret", none));
  EXPECT_EQ(LastErr().Code, kResourceSourceUnreadable);
  // Here the source is fine and the password is at fault, so the code names the output, not the
  // source.
  EXPECT_FALSE(EncipherResourceFile(plainPath, "", none));
  EXPECT_EQ(LastErr().Code, kResourceCipherUncreatable);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(KvrFiles().size(), before + 1);
}
