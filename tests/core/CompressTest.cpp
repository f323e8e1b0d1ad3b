/*
 * Pins the byte layout of compressed streams and of the archive built from them, along with the
 * error each failure leaves in LastErr. CompressStream writes a method byte, a 32-bit length and
 * the data, starting at the source's present position, and ExpandStream reads one such record
 * back. TCompressFiles puts an entry record with name, sizes and offset in front of each stream:
 * Open scans the entries, AddFile appends one and ExtractFile restores one below BaseFolder.
 * BaseFolder must be set before files are added or extracted, and Open starts at the stream's
 * current position. Several tests also check that a failed step leaves the archive or the folder
 * as it was.
 */
#include "core/Compress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "core/ErrorRec.h"
#include "core/VersionedRecord.h"
#include "platform/Paths.h"
#include "TestFiles.h"

namespace {

// Takes ints so that values above 127 and zero bytes can be listed without casts. A string literal
// would end at the first zero.
std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

// Copies the bytes as they lie in memory, which matches the little-endian records on a
// little-endian machine.
std::string I32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Repeats a phrase with a changing number, so the text packs well without being a single run, then
// cuts it to exactly n bytes.
std::string Text(size_t n) {
  std::string s;
  while (s.size() < n) s += "claim " + std::to_string(s.size() % 97) + " of the patent; ";
  s.resize(n);
  return s;
}

// A fresh folder under the test's data folder.
std::string NewFolder(const std::string& name) {
  // The running number gives two calls with the same name different folders.
  static std::atomic<int> counter{0};
  std::string dir = JoinPath(TempDir(), name + std::to_string(++counter));
  EXPECT_TRUE(ForceDirectories(dir));
  return dir;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  ForceDirectories(ExtractFileDir(path));
  std::ofstream(path, std::ios::binary) << bytes;
}

// A stream that claims a size it never holds, to reach the 32-bit limits
// without writing gigabytes.
class THugeStream : public TStream {
 public:
  explicit THugeStream(int64_t size) : size_(size) {}
  // Claims to have delivered the full count even past Size, so it suits just those calls that are
  // refused by size before they read.
  size_t Read(void* buffer, size_t count) override { std::memset(buffer, 0, count); pos_ += count; return count; }
  size_t Write(const void*, size_t count) override { return count; }
  int64_t Position() const override { return pos_; }
  int64_t Size() const override { return size_; }
  bool SetPosition(int64_t p) override { pos_ = p; return true; }

 private:
  int64_t size_, pos_ = 0;
};

}  // namespace

TEST(CompressStreamFormat, GoldenRecords) {
  // The length field counts the bytes that follow it, not the plain ones: 13 characters imploded
  // give 8. That lets a reader find the end of a record without expanding it.
  struct Case {
    uint8_t method;
    std::string plain, record;
  } cases[] = {
      {0, "hello", Bytes({0}) + I32(5) + "hello"},
      {0, "", Bytes({0}) + I32(0)},
      {2, "AIAIAIAIAIAIA", Bytes({2}) + I32(8) + Bytes({0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f})},
  };
  for (const Case& c : cases) {
    TMemoryStream source(c.plain), packed;
    ASSERT_TRUE(CompressStream(c.method, source, packed));
    EXPECT_EQ(packed.Data(), c.record);
    TMemoryStream back;
    // Packing leaves the stream at its end, so it has to be rewound before it can be read.
    ASSERT_TRUE(packed.SetPosition(0));
    ASSERT_TRUE(ExpandStream(packed, back));
    EXPECT_EQ(back.Data(), c.plain);
    EXPECT_EQ(packed.Position(), packed.Size());
  }
}

TEST(CompressStreamFormat, FromPositionAndRecordsInARow) {
  const std::string a = Text(50000), b = Text(777);
  TMemoryStream sourceA("skip" + a), sourceB(b), packed;
  // Packing starts here, so "skip" must not turn up in the output.
  ASSERT_TRUE(sourceA.SetPosition(4));
  ASSERT_TRUE(CompressStream(kCompressImplode, sourceA, packed));
  EXPECT_LT(packed.Size(), 25000);
  ASSERT_TRUE(CompressStream(kCompressStored, sourceB, packed));
  ASSERT_TRUE(packed.SetPosition(0));
  TMemoryStream outA, outB;
  ASSERT_TRUE(ExpandStream(packed, outA));
  ASSERT_TRUE(ExpandStream(packed, outB));  // the first left the source after its record
  EXPECT_EQ(outA.Data(), a);
  EXPECT_EQ(outB.Data(), b);
}

TEST(CompressStreamFormat, ProgressReportsReadBytes) {
  const std::string text = Text(200000);
  TMemoryStream source(text), packed;
  std::vector<int64_t> seen;
  // Its address is all that matters: it shows that the sender is passed through unchanged.
  int marker = 0;
  ASSERT_TRUE(CompressStream(kCompressImplode, source, packed, &marker, [&](void* sender, int64_t done, int64_t limit) {
    EXPECT_EQ(sender, &marker);
    EXPECT_EQ(limit, 200000);
    seen.push_back(done);
  }));
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 200000);
}

TEST(CompressStreamErrors, UnknownMethodIsRefused) {
  for (int method : {1, 3, 253, 255}) {
    TMemoryStream source("data"), packed;
    EXPECT_FALSE(CompressStream(static_cast<uint8_t>(method), source, packed));
    EXPECT_EQ(LastErr().Code, 2002);
    EXPECT_EQ(LastErr().Text, "Invalid compression type");
    // The method is checked before the header is written, so the destination stays empty.
    EXPECT_EQ(packed.Size(), 0);
  }
}

TEST(CompressStreamErrors, MalformedRecords) {
  std::string imploded;
  {
    TMemoryStream source(std::string(5000, 'q')), packed;
    ASSERT_TRUE(CompressStream(kCompressImplode, source, packed));
    imploded = packed.Data();
  }
  struct Case {
    const char* what;
    std::string record;
    uint16_t code;
    const char* text;
    // Caps the expanded size. Rows that give none run without a cap, and the last two are set one
    // byte short: 4 for "hello" and 4999 for the 5000 bytes packed above.
    uint64_t limit = UINT64_MAX;
  } cases[] = {
      {"empty", "", 2001, "Unable to expand all of file"},
      {"no length", Bytes({0, 1, 0}), 2001, "Unable to expand all of file"},
      {"method 7", Bytes({7}) + I32(0), 2006, "Invalid file compression type"},
      {"negative length", Bytes({0}) + I32(-1), 2001, "Unable to expand all of file"},
      {"length past the end", Bytes({0}) + I32(10) + "short", 2001, "Unable to expand all of file"},
      {"imploded length past the end", Bytes({2}) + I32(1000) + "ab", 2001, "Unable to expand all of file"},
      {"not implode data", Bytes({2}) + I32(4) + Bytes({9, 9, 9, 9}), 2005, "File decompression failed (3)"},
      {"stored over the limit", Bytes({0}) + I32(5) + "hello", 2001, "Unable to expand all of file", 4},
      {"imploded over the limit", imploded, 2005, "File decompression failed (5)", 4999},
  };
  for (const Case& c : cases) {
    TMemoryStream source(c.record), out;
    EXPECT_FALSE(ExpandStream(source, out, nullptr, {}, c.limit)) << c.what;
    EXPECT_EQ(LastErr().Code, c.code) << c.what;
    EXPECT_EQ(LastErr().Text, c.text) << c.what;
  }
}

TEST(CompressStreamErrors, ShortDestinationAndHugeSource) {
  for (uint8_t method : {kCompressStored, kCompressImplode}) {
    TMemoryStream source(Text(100000)), inner;
    // Stored, the text needs 100005 bytes, far more than the 3000 this destination is set up for.
    // The two methods report the same shortage with different codes.
    TFaultStream packed(inner, 3000);
    EXPECT_FALSE(CompressStream(method, source, packed));
    EXPECT_EQ(LastErr().Code, method == kCompressStored ? 2003 : 2004);
    if (method == kCompressImplode) {
      EXPECT_EQ(LastErr().Text, "File compression failed (4)");
    }
  }
  // 3 GB is 3221225472, above the signed 32-bit maximum of 2147483647. The cast has to come before
  // the shift, which would overflow an int.
  THugeStream huge(int64_t(3) << 30);
  TMemoryStream packed;
  EXPECT_FALSE(CompressStream(kCompressStored, huge, packed));
  EXPECT_EQ(LastErr().Code, 2009);
  EXPECT_EQ(packed.Size(), 0);
}

class CompressArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = NewFolder("src");
    target_ = NewFolder("dst");
  }
  std::string source_, target_;
};

TEST_F(CompressArchive, StoredEntryLayout) {
  WriteFile(JoinPath(source_, "sub/ten.txt"), "0123456789");
  TMemoryStream archive;
  TCompressFiles files;
  files.BaseFolder = source_;
  ASSERT_TRUE(files.Open(archive));
  ASSERT_TRUE(files.AddFile("sub/ten.txt", false));
  ASSERT_EQ(files.Count(), 1);
  const TCompressedFileEntry* e = files.Items(0);
  // Names are kept with backslashes in the archive, whichever separator the caller used.
  EXPECT_EQ(e->Name, "sub\\ten.txt");
  EXPECT_EQ(e->CompressedSize, 15);  // method byte, length field and the ten bytes
  EXPECT_EQ(e->Size, 10);
  EXPECT_EQ(e->Attributes & kFileAttrReadOnly, 0);
  EXPECT_GT(e->LastWriteTime, 116444736000000000ull);  // after 1970 in system file time
  EXPECT_EQ(files.Items(1), nullptr);

  // Record: version 120, length, check 0, tag 515, then the payload; the
  // compressed stream follows directly.
  const std::string& bytes = archive.Data();
  // The sum is 57, the 11 being the characters of "sub\ten.txt" after their 2-byte length. With
  // the 8 bytes of envelope the data starts at 65, and with its 15 bytes the archive is 80 long.
  const size_t payload = 4 + 4 + 2 + 11 + 4 + 24 + 8;
  ASSERT_EQ(bytes.size(), 8 + payload + 15);
  EXPECT_EQ(bytes.substr(0, 8), Bytes({120, 0, int(payload + 4), 0, 0, 0, 0x03, 0x02}));
  EXPECT_EQ(bytes.substr(8, 8), I32(15) + I32(int32_t(8 + payload)));
  EXPECT_EQ(bytes.substr(16, 13), Bytes({11, 0}) + "sub\\ten.txt");
  EXPECT_EQ(bytes.substr(8 + payload), Bytes({0}) + I32(10) + "0123456789");
}

TEST_F(CompressArchive, RoundTripThroughFiles) {
  const std::vector<std::pair<std::string, std::string>> content = {
      {"a.txt", Text(70000)}, {"empty.bin", ""}, {"deep/er/b.bin", std::string(3000, '\xFE') + "\x00\x01"},
      {"ünïcødé.txt", "UTF-8 name"}};
  for (const auto& [name, bytes] : content) WriteFile(JoinPath(source_, name), bytes);
  // Without write permission the file is stored with the read-only attribute, which is checked
  // both in the entry and on the restored file.
  ASSERT_EQ(::chmod(JoinPath(source_, "a.txt").c_str(), 0400), 0);

  const std::string archivePath = JoinPath(target_, "backup.arc");
  {
    TFileStream archive(archivePath, TFileStream::Create);
    TCompressFiles files;
    files.BaseFolder = source_;
    ASSERT_TRUE(files.Open(archive));
    // Alternates between imploded and stored, so the archive mixes both methods and each entry has
    // to be expanded by its own method byte.
    bool compress = true;
    for (const auto& item : content) {
      ASSERT_TRUE(files.AddFile(item.first, compress)) << LastErr().Text;
      compress = !compress;
    }
  }
  TFileStream archive(archivePath, TFileStream::OpenRead);
  TCompressFiles files;
  // A different base folder from the one used for adding: entries hold relative names and are
  // restored below whatever folder is set now.
  files.BaseFolder = JoinPath(target_, "restore");
  ASSERT_TRUE(files.Open(archive));
  ASSERT_EQ(files.Count(), 4);
  EXPECT_EQ(files.Items(0)->Attributes & kFileAttrReadOnly, kFileAttrReadOnly);
  for (int i = 0; i < files.Count(); ++i) ASSERT_TRUE(files.ExtractFile(i, content[i].first)) << LastErr().Text;
  for (const auto& [name, bytes] : content) EXPECT_EQ(ReadFile(JoinPath(files.BaseFolder, name)), bytes) << name;
  struct stat st {};
  ASSERT_EQ(::stat(JoinPath(files.BaseFolder, "a.txt").c_str(), &st), 0);
  // No write bit for owner, group or others: the attribute came back as file permissions.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_FALSE(files.ExtractFile(4, "none"));
  EXPECT_FALSE(files.ExtractFile(-1, "none"));
}

TEST_F(CompressArchive, OpenAtTheEndAppendsAfterIt) {
  WriteFile(JoinPath(source_, "x"), "xyz");
  TMemoryStream archive("leading bytes that are not an archive");
  // At the end there is nothing to scan, so Open succeeds with no entries and the text in front is
  // not examined.
  ASSERT_TRUE(archive.SetPosition(archive.Size()));
  TCompressFiles files;
  files.BaseFolder = source_;
  ASSERT_TRUE(files.Open(archive));
  EXPECT_EQ(files.Count(), 0);
  ASSERT_TRUE(files.AddFile("x", true));
  // The offset counts from the start of the stream, not from where the archive was opened: 37
  // bytes of text, 8 of envelope and 47 of payload give 92. The 3 is the name "x" with its length.
  EXPECT_EQ(files.Items(0)->DataOffset, int32_t(37 + 8 + 4 + 4 + 3 + 4 + 24 + 8));
  // Reopening has to start at the archive's own beginning. At 0 the scan would meet the leading
  // text.
  ASSERT_TRUE(archive.SetPosition(37));
  TCompressFiles again;
  ASSERT_TRUE(again.Open(archive));
  EXPECT_EQ(again.Count(), 1);
}

TEST_F(CompressArchive, FailedAddLeavesArchiveAsItWas) {
  WriteFile(JoinPath(source_, "one"), Text(1000));
  WriteFile(JoinPath(source_, "big"), Text(100000));
  TMemoryStream inner;
  // "one" takes 57 bytes of record and 1005 of data, 1062 in total. That fits into 5000, while the
  // 100005 bytes of "big" run out on the way.
  TFaultStream archive(inner, 5000);
  TCompressFiles files;
  files.BaseFolder = source_;
  ASSERT_TRUE(files.Open(archive));
  ASSERT_TRUE(files.AddFile("one", false));
  const std::string before = inner.Data();

  EXPECT_FALSE(files.AddFile("missing", true));
  EXPECT_EQ(LastErr().Code, 2008);
  EXPECT_NE(LastErr().Text.find("Error opening file \"" + JoinPath(source_, "missing") + "\" ("), std::string::npos);
  EXPECT_EQ(inner.Data(), before);

  EXPECT_FALSE(files.AddFile("big", false));
  EXPECT_EQ(LastErr().Code, 2003);
  EXPECT_EQ(LastErr().Text, "Error Adding file big to archive - Unable to compress all of file");
  // What had been written of "big" before the failure is removed again, its entry record included.
  EXPECT_EQ(inner.Data(), before);
  EXPECT_EQ(files.Count(), 1);

  // A name that climbs out of the base folder is refused on adding too, with the code for a file
  // that cannot be opened.
  EXPECT_FALSE(files.AddFile("../outside", false));
  EXPECT_EQ(LastErr().Code, 2008);
}

namespace {

// An archive entry written by hand, as a foreign or damaged archive may hold.
void AppendEntry(TMemoryStream& archive, TCompressedFileEntry entry, const std::string& data,
                 bool fixOffsets = true) {
  TMemoryStream record;
  ASSERT_TRUE(SaveBlock(record, kRecordVersion, 515, [&](TStream& s, uint16_t) { entry.SaveToStream(s); }));
  if (fixOffsets) {
    entry.DataOffset = static_cast<int32_t>(archive.Size() + record.Size());
    // Method byte and length field take 5 bytes in front of the data.
    entry.CompressedSize = static_cast<int32_t>(5 + data.size());
    record.Clear();
    ASSERT_TRUE(SaveBlock(record, kRecordVersion, 515, [&](TStream& s, uint16_t) { entry.SaveToStream(s); }));
  }
  ASSERT_TRUE(archive.SetPosition(archive.Size()));
  archive.Write(record.Data().data(), record.Data().size());
  archive.Write(Bytes({0}).data(), 1);
  archive.Write(I32(int32_t(data.size())).data(), 4);
  archive.Write(data.data(), data.size());
}

}  // namespace

TEST_F(CompressArchive, NamesLeavingTheFolderAreRefused) {
  for (const std::string name : {"..\\evil.txt", "a\\..\\..\\evil.txt", "\\abs.txt", "/abs.txt", "C:\\evil.txt",
                                 "..", "", "dir\\"}) {
    TMemoryStream archive;
    TCompressedFileEntry entry;
    entry.Name = name;
    entry.Size = 4;
    AppendEntry(archive, entry, "evil");
    ASSERT_TRUE(archive.SetPosition(0));
    TCompressFiles files;
    // One level below target_, so that "..\evil.txt" would land in target_, where the check after
    // the loop looks for it.
    files.BaseFolder = JoinPath(target_, "inner");
    // Such an entry does not stop the archive from opening. It is listed, and the name is judged
    // when it is extracted.
    ASSERT_TRUE(files.Open(archive));
    ASSERT_EQ(files.Count(), 1);
    EXPECT_FALSE(files.ExtractFile(0, "shown")) << name;
    EXPECT_EQ(LastErr().Code, 2010) << name;
  }
  EXPECT_FALSE(FileExists(JoinPath(target_, "evil.txt")));
  EXPECT_FALSE(FileExists("/abs.txt"));

  // Backslashes become folders inside the target, "." and odd names stay inside.
  TMemoryStream archive;
  TCompressedFileEntry entry;
  // Two dots inside a name are harmless: "y..z" is an ordinary folder, and just a component that
  // is exactly ".." leads upwards.
  entry.Name = "x\\.\\y..z\\f.txt";
  entry.Size = 4;
  AppendEntry(archive, entry, "good");
  ASSERT_TRUE(archive.SetPosition(0));
  TCompressFiles files;
  files.BaseFolder = target_;
  ASSERT_TRUE(files.Open(archive));
  ASSERT_TRUE(files.ExtractFile(0, "good"));
  EXPECT_EQ(ReadFile(JoinPath(target_, "x/y..z/f.txt")), "good");
}

TEST_F(CompressArchive, DataOutsideTheArchiveIsRefused) {
  struct Case {
    const char* what;
    int32_t offset, size;  // offset -1: the record's own end
  } cases[] = {{"zero offset", 0, 9}, {"backwards", 10, 9}, {"past the end", -1, 1000},
               {"negative size", -1, -5}, {"offset past the end", 1 << 30, 0}};
  for (const Case& c : cases) {
    TMemoryStream archive;
    TCompressedFileEntry good;
    good.Name = "good.txt";
    good.Size = 3;
    AppendEntry(archive, good, "abc");
    // The second record starts here. The probe measures its length, so that an offset of -1 can be
    // turned into the place right behind it, where the data really begins.
    const int64_t second = archive.Size();
    TCompressedFileEntry bad;
    bad.Name = "bad.txt";
    TMemoryStream probe;
    ASSERT_TRUE(SaveBlock(probe, kRecordVersion, 515, [&](TStream& s, uint16_t) { bad.SaveToStream(s); }));
    bad.DataOffset = c.offset == -1 ? static_cast<int32_t>(second + probe.Size()) : c.offset;
    // "defgh" takes 10 bytes with its header, so a size of 1000 reaches past the end of the
    // archive.
    bad.CompressedSize = c.size;
    AppendEntry(archive, bad, "defgh", false);
    ASSERT_TRUE(archive.SetPosition(0));
    TCompressFiles files;
    EXPECT_FALSE(files.Open(archive)) << c.what;
    EXPECT_EQ(LastErr().Code, 2007) << c.what;
    // Open fails, but the entry read before the damaged one stays listed.
    EXPECT_EQ(files.Count(), 1) << c.what;
  }
}

TEST_F(CompressArchive, DamagedDataFailsAndLeavesNoFile) {
  TMemoryStream archive;
  TCompressedFileEntry entry;
  entry.Name = "broken.bin";
  entry.Size = 100;
  AppendEntry(archive, entry, "not imploded");
  std::string bytes = archive.Data();
  // "not imploded" has 12 characters; with 4 for the length and 1 for the method, that byte is 17
  // from the end.
  bytes[bytes.size() - 17] = 2;  // the method byte: implode
  TMemoryStream damaged(bytes);
  TCompressFiles files;
  files.BaseFolder = target_;
  ASSERT_TRUE(files.Open(damaged));
  ASSERT_EQ(files.Count(), 1);
  // The error text uses the name given here, not the one stored in the entry.
  EXPECT_FALSE(files.ExtractFile(0, "Broken"));
  EXPECT_EQ(LastErr().Code, 2005);
  EXPECT_EQ(LastErr().Text, "Error Adding extracting file Broken from archive - File decompression failed (3)");
  // The output file that was begun for the entry is removed when expanding fails.
  EXPECT_FALSE(FileExists(JoinPath(target_, "broken.bin")));
}

TEST_F(CompressArchive, SizesPastThirtyTwoBitsFail) {
  // A sparse file of 3 GB: refused before a byte is copied.
  const std::string hugeFile = JoinPath(source_, "huge.bin");
  {
    TFileStream f(hugeFile, TFileStream::Create);
    ASSERT_TRUE(f.SetSize(int64_t(3) << 30));
  }
  TMemoryStream archive;
  TCompressFiles files;
  files.BaseFolder = source_;
  ASSERT_TRUE(files.Open(archive));
  EXPECT_FALSE(files.AddFile("huge.bin", false));
  EXPECT_EQ(LastErr().Code, 2009);
  EXPECT_EQ(archive.Size(), 0);

  // An archive already past 2 GB cannot take a data offset.
  WriteFile(JoinPath(source_, "small"), "small");
  const std::string bigArchive = JoinPath(target_, "big.arc");
  TFileStream big(bigArchive, TFileStream::Create);
  // 2^31 + 100 is past the largest offset that a signed 32-bit field can hold.
  ASSERT_TRUE(big.SetSize((int64_t(1) << 31) + 100));
  ASSERT_TRUE(big.SetPosition(big.Size()));
  TCompressFiles onBig;
  onBig.BaseFolder = source_;
  ASSERT_TRUE(onBig.Open(big));
  EXPECT_FALSE(onBig.AddFile("small", false));
  EXPECT_EQ(LastErr().Code, 2009);
  // The refusal adds nothing to the archive, not even an entry record.
  EXPECT_EQ(big.Size(), (int64_t(1) << 31) + 100);
}
