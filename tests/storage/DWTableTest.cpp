// Operations of the table engine: field values, the cursor, indexes and
// search, changes, failures and their error codes, the exclusive lock, the
// shared block pool, and the 2 GiB limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include <map>
#include <random>
#include <thread>

#include "core/ErrorRec.h"
#include "storage/TableJournal.h"
#include "tests/storage/TableTestUtil.h"

using namespace table;
using namespace tabletest;

namespace {

// Walks the whole table from the first record, in physical order or in that of the index in use,
// and leaves the cursor at Eof. A caller that needs a certain record afterwards must move there
// again.
std::vector<std::string> NamesInOrder(TDWTable& t) {
  std::vector<std::string> names;
  for (t.First(); !t.Eof(); t.Next()) names.push_back(t.GetFieldValue("Name").AsString());
  return names;
}

// Gives each test an open, empty sample table in a file of its own, with path_ kept so that a test
// can read the raw bytes or open the table again. If CreateTable fails, the fatal assertion in
// SetUp keeps the test body from running.
class DWTableSample : public testing::Test {
 protected:
  void SetUp() override {
    path_ = TablePath();
    DefineSample(t_);
    ASSERT_TRUE(t_.CreateTable(path_, 3));
  }
  std::string path_;
  TDWTable t_;
};

}  // namespace

// Posts one record with a field of each listed type, closes the table and reads the record back
// through a second table object. That object gets no field definitions, so names, types and sizes
// have to come from the file as well as the values.
TEST(DWTableValues, EveryTypeRoundTripsThroughTheFile) {
  std::string path = TablePath();
  struct Case {
    const char* name;
    uint8_t type;
    int32_t size;
    TVariant in, out;
  };
  // The zero byte in the middle shows that a guid is handled as 16 raw bytes and does not end at a
  // NUL. The "tail" appended to it below must be cut off.
  std::string guid(16, '\x5A');
  guid[3] = 0;
  // `in` is what is set, `out` what must come back after the field's conversion. 70000 keeps its
  // low 16 bits and becomes 4464; 12.34567 is rounded to four decimals and held as 123457; "xy" in
  // 4 bytes is filled up with two zeros; longer texts are cut to the field size; 0 in the
  // auto-increment field takes the first counter value, 1.
  const Case cases[] = {
      {"Str", ftString, 8, TVariant("abcdefghijk"), TVariant("abcdefgh")},
      {"Small", ftSmallint, 0, TVariant(int64_t{70000}), TVariant(int64_t{70000 - 65536})},
      {"Int", ftInteger, 0, TVariant(int64_t{-123456}), TVariant(int64_t{-123456})},
      {"Word", ftWord, 0, TVariant(int64_t{65535}), TVariant(int64_t{65535})},
      {"Bool", ftBoolean, 0, TVariant(true), TVariant(true)},
      {"Float", ftFloat, 0, TVariant(2.5), TVariant(2.5)},
      {"Money", ftCurrency, 0, TVariant(12.34567), TVariant::Currency(123457)},
      {"When", ftDateTime, 0, TVariant(45000.25), TVariant::DateTime(45000.25)},
      {"Bytes", ftBytes, 4, TVariant("xy"), TVariant(std::string("xy\0\0", 4))},
      {"VarB", ftVarBytes, 5, TVariant("abcdefg"), TVariant("abcde")},
      {"Auto", ftAutoInc, 0, TVariant(int64_t{0}), TVariant(int64_t{1})},
      {"Blob", ftBlob, 0, TVariant(std::string(9000, 'q')), TVariant(std::string(9000, 'q'))},
      {"Memo", ftMemo, 0, TVariant(""), TVariant("")},
      {"Guid", ftGuid, 0, TVariant(guid + "tail"), TVariant(guid)},
      {"Number", ftInteger, 0, TVariant("42"), TVariant(int64_t{42})},
  };
  {
    TDWTable t;
    for (const Case& c : cases) t.FieldDefs().Add(c.name, c.type, c.size);
    ASSERT_TRUE(t.CreateTable(path, 1));
    t.Append();
    for (const Case& c : cases) t.SetFieldValue(c.name, c.in);
    t.SetFieldValue("NoSuchField", TVariant(1));  // ignored
    ASSERT_TRUE(t.Post());
    ASSERT_TRUE(t.Close());
  }
  TDWTable t;
  ASSERT_TRUE(t.Open(path));
  for (const Case& c : cases) EXPECT_EQ(t.GetFieldValue(c.name), c.out) << c.name << " " << t.GetFieldValue(c.name).AsString();
  EXPECT_TRUE(t.GetFieldValue("NoSuchField").IsEmpty());
  EXPECT_EQ(Integrity(t), "");
}

TEST_F(DWTableSample, PostInBrowseStateFailsAndChangesNothing) {
  ASSERT_TRUE(AddRow(t_, "one"));
  int32_t blocks = t_.NumBlocks();
  // Without Edit or Append this reaches only the record buffer. Post must then refuse with 6000
  // and leave the record count and the block count as they were.
  t_.SetFieldValue("Name", "changed");
  EXPECT_FALSE(t_.Post());
  EXPECT_EQ(LastErr().Code, 6000);
  EXPECT_EQ(LastErr().Text, "Not in edit/insert mode");
  EXPECT_EQ(t_.RecordCount(), 1);
  EXPECT_EQ(t_.NumBlocks(), blocks);
  t_.SetRecNo(0);  // the buffer keeps what was set until the record is read again
  t_.First();
  EXPECT_EQ(t_.GetFieldValue("Name").AsString(), "one");
}

TEST_F(DWTableSample, EditMovesTheRecordAndFreesTheOldChunk) {
  ASSERT_TRUE(AddRow(t_, "a"));
  ASSERT_TRUE(t_.Flush());
  std::string before = ReadFileBytes(path_);
  // Kept for the end of the test, where this same block must turn up in the header's spare chain.
  // The header is read from the file, hence the Flush before each ReadFileBytes.
  int32_t dataBlock = HeaderField(before, hdr::Data);
  t_.First();
  t_.Edit();
  t_.SetFieldValue("Score", 9.0);
  ASSERT_TRUE(t_.Post());
  ASSERT_TRUE(t_.Flush());
  std::string after = ReadFileBytes(path_);
  // The new chunk was taken from the same block before the old one was
  // freed, so the block still holds exactly one record.
  EXPECT_EQ(HeaderField(after, hdr::Data + 8), 1);
  EXPECT_EQ(Integrity(t_), "");
  // A record alone in a block: deleting it sends the block to the spare chain.
  ASSERT_TRUE(t_.Delete());
  ASSERT_TRUE(t_.Flush());
  after = ReadFileBytes(path_);
  EXPECT_EQ(HeaderField(after, hdr::Data + 8), 0);
  EXPECT_EQ(HeaderField(after, hdr::Spare), dataBlock);
  EXPECT_EQ(Integrity(t_), "");
}

TEST_F(DWTableSample, EqualKeysFindTheFirstAndNewOnesGoFirst) {
  ASSERT_TRUE(AddRow(t_, "same", 1));
  ASSERT_TRUE(AddRow(t_, "zeta", 2));
  ASSERT_TRUE(AddRow(t_, "SAME", 3));  // case-insensitive index: equal
  ASSERT_TRUE(AddRow(t_, "alpha", 4));
  ASSERT_TRUE(AddRow(t_, "Same", 5));
  t_.SetIndexFieldNames("Name");
  std::vector<double> scores;
  for (t_.First(); !t_.Eof(); t_.Next()) scores.push_back(t_.GetFieldValue("Score").AsFloat());
  // Each equal key goes in front of the earlier ones: score 3 is placed before 1, then 5 before 3.
  // With "alpha" (4) ahead and "zeta" (2) behind, that gives 4, 5, 3, 1, 2.
  EXPECT_EQ(scores, (std::vector<double>{4, 5, 3, 1, 2}));
  EXPECT_TRUE(t_.FindKey({TVariant("sAmE")}));
  EXPECT_EQ(t_.RecNo(), 2);
  EXPECT_EQ(t_.GetFieldValue("Score").AsFloat(), 5);
  // "beta" sorts between "alpha" and the three equal names, so the cursor stops at position 2. The
  // later "zz" sorts after "zeta", the last key, and so ends at Eof.
  EXPECT_FALSE(t_.FindKey({TVariant("beta")}));
  EXPECT_EQ(t_.RecNo(), 2) << "not found: the first record after the key";
  EXPECT_EQ(t_.GetFieldValue("Name").AsString(), "Same");
  EXPECT_FALSE(t_.FindKey({TVariant("zz")}));
  EXPECT_TRUE(t_.Eof());
}

// A record "b" exists, but FindKey works through the current index and none is chosen. It returns
// false and, unlike a failed search in an index, leaves the cursor where it was.
TEST_F(DWTableSample, FindKeyWithoutIndexDoesNotMove) {
  ASSERT_TRUE(AddRow(t_, "a"));
  ASSERT_TRUE(AddRow(t_, "b"));
  t_.First();
  EXPECT_FALSE(t_.FindKey({TVariant("b")}));
  EXPECT_EQ(t_.RecNo(), 1);
  EXPECT_EQ(t_.GetFieldValue("Name").AsString(), "a");
}

TEST_F(DWTableSample, SetIndexFieldNamesKeepsTheRecord) {
  for (const char* n : {"d", "b", "a", "c"}) ASSERT_TRUE(AddRow(t_, n));
  t_.SetRecNo(2);  // "b" in physical order
  // The field name is matched without regard to case. The current record stays "b", which is
  // second in both orders, so RecNo (the place in the index) and MasterPos (the physical place)
  // are both 2.
  t_.SetIndexFieldNames("name");
  EXPECT_EQ(t_.CurrentIndex(), 0);
  EXPECT_EQ(t_.RecNo(), 2);
  EXPECT_EQ(t_.MasterPos(), 2);
  EXPECT_EQ(NamesInOrder(t_), (std::vector<std::string>{"a", "b", "c", "d"}));
  // A field without an index is no error: the table goes back to physical order, with CurrentIndex
  // -1 and an empty field list.
  t_.SetIndexFieldNames("Nothing");
  EXPECT_EQ(t_.CurrentIndex(), -1);
  EXPECT_EQ(t_.IndexFieldNames(), "");
  EXPECT_EQ(NamesInOrder(t_), (std::vector<std::string>{"d", "b", "a", "c"}));
}

TEST(DWTableSearch, LocateNeedsOneKeyFieldOrAnArray) {
  std::string path = TablePath();
  TDWTable t;
  t.FieldDefs().Add("Last", ftString, 20);
  t.FieldDefs().Add("First", ftString, 20);
  t.FieldDefs().Add("Age", ftInteger);
  t.IndexDefs().Add("ByName", "Last;First");
  t.IndexDefs().Add("ByAge", "Age");
  ASSERT_TRUE(t.CreateTable(path, 1));
  const char* rows[][2] = {{"Smith", "Zoe"}, {"Jones", "Al"}, {"Smith", "Ann"}};
  for (int i = 0; i < 3; ++i) {
    t.Append();
    t.SetFieldValue("Last", rows[i][0]);
    t.SetFieldValue("First", rows[i][1]);
    t.SetFieldValue("Age", 30 + i);
    ASSERT_TRUE(t.Post());
  }
  t.First();
  // One plain value cannot fill a key of two fields, so Locate fails before it switches the index.
  // With an array of two values it succeeds and leaves the matching index selected.
  EXPECT_FALSE(t.Locate("Last;First", TVariant("Smith"), 0));
  EXPECT_EQ(t.CurrentIndex(), -1) << "nothing changes";
  // The last argument 1 lets the case differ, 0 demands an exact match; that is why the same array
  // fails further down. Ages are 30 + i, so "Ann", the third row, has 32 and "Al" has 31.
  EXPECT_TRUE(t.Locate("Last;First", TVariant(std::vector<TVariant>{"smith", "ann"}), 1));
  EXPECT_EQ(t.IndexFieldNames(), "Last;First");
  EXPECT_EQ(t.GetFieldValue("Age").AsInteger(), 32);
  EXPECT_FALSE(t.Locate("Last;First", TVariant(std::vector<TVariant>{"smith", "ann"}), 0)) << "case-sensitive";
  EXPECT_TRUE(t.Locate("Age", TVariant(int64_t{31}), 0));
  EXPECT_EQ(t.GetFieldValue("First").AsString(), "Al");
  // A leading part of a two-field key finds the first record starting with it.
  t.SetIndexFieldNames("Last");
  // No index is on Last alone, so ByName serves as one that starts with it. Its order is Jones Al,
  // Smith Ann, Smith Zoe, and the first entry with "Smith" is Ann, although Zoe was added earlier.
  EXPECT_TRUE(t.FindKey({TVariant("Smith")}));
  EXPECT_EQ(t.GetFieldValue("First").AsString(), "Ann");
}

TEST(DWTableSearch, CaseInsensitiveIndexOnUtf8Text) {
  std::string path = TablePath();
  TDWTable t;
  t.FieldDefs().Add("Name", ftString, 40);
  t.IndexDefs().Add("ByName", "Name", ixCaseInsensitive);
  ASSERT_TRUE(t.CreateTable(path, 1));
  for (const char* n : {"\xc3\xa9t\xc3\xa9", "Zoo", "\xd0\xb4\xd0\xbe\xd0\xbc", "abc", "ABD"}) {
    t.Append();
    t.SetFieldValue("Name", n);
    ASSERT_TRUE(t.Post());
  }
  t.SetIndexFieldNames("Name");
  // "abc" comes before "ABD" because the case is ignored and c sorts before d. The names with
  // multi-byte characters follow all the ASCII ones.
  EXPECT_EQ(NamesInOrder(t), (std::vector<std::string>{"abc", "ABD", "Zoo", "\xc3\xa9t\xc3\xa9",
                                                        "\xd0\xb4\xd0\xbe\xd0\xbc"}));
  // The bytes of this key differ from those stored, also within the multi-byte characters, so
  // folding ASCII letters alone would not find the record.
  EXPECT_TRUE(t.FindKey({TVariant("\xc3\x89T\xc3\x89")}));
  EXPECT_EQ(t.RecNo(), 4);
  EXPECT_TRUE(t.FindKey({TVariant("\xd0\x94\xd0\x9e\xd0\x9c")}));
}

TEST_F(DWTableSample, SetRecNoBeyondTheEndGivesAnEmptyBuffer) {
  ASSERT_TRUE(AddRow(t_, "x", 3.5, "notes"));
  // Moving past the end succeeds; it isn't an error. With one record, position 5 gives Eof and a
  // buffer of empty texts and zeros, with nothing left of record "x"; position 0 gives Bof.
  EXPECT_TRUE(t_.SetRecNo(5));
  EXPECT_TRUE(t_.Eof());
  EXPECT_EQ(t_.GetFieldValue("Name").AsString(), "");
  EXPECT_EQ(t_.GetFieldValue("Score").AsFloat(), 0);
  EXPECT_EQ(t_.GetFieldValue("ID").AsInteger(), 0);
  EXPECT_EQ(t_.GetFieldValue("Notes").AsString(), "");
  EXPECT_TRUE(t_.SetRecNo(0));
  EXPECT_TRUE(t_.Bof());
}

// A posted 0 takes the counter plus one, any other value is stored as it is, and the counter only
// ever rises. So 10 lifts the counter from 2 to 10 and the next 0 gets 11, while 7 is stored as 7
// and leaves the counter at 500, so that the next 0 gets 501.
TEST_F(DWTableSample, AutoIncValues) {
  struct Case {
    int64_t posted, stored, counter;
  } cases[] = {{0, 1, 1}, {0, 2, 2}, {10, 10, 10}, {0, 11, 11}, {500, 500, 500}, {7, 7, 500}, {0, 501, 501}};
  for (const Case& c : cases) {
    t_.Append();
    t_.SetFieldValue("ID", TVariant(c.posted));
    ASSERT_TRUE(t_.Post());
    EXPECT_EQ(t_.GetFieldValue("ID").AsInteger(), c.stored);
    EXPECT_EQ(t_.AutoInc(), c.counter);
  }
  // The counter must live in the file: the last ID posted is 501, and a newly opened table has to
  // go on from there.
  ASSERT_TRUE(t_.Close());
  ASSERT_TRUE(t_.Open(path_));
  EXPECT_EQ(t_.AutoInc(), 501);
}

TEST_F(DWTableSample, EmptiedBlobIsFreedByPost) {
  ASSERT_TRUE(AddRow(t_, "a", 0, std::string(5000, 'n')));
  ASSERT_TRUE(t_.Flush());
  int32_t blobBlocks = HeaderField(ReadFileBytes(path_), hdr::Blob + 8);
  EXPECT_EQ(blobBlocks, 2);
  // AddRow left the cursor on the new record, so Edit needs no move first. Setting the memo to
  // empty must give back both blob blocks, which the header then counts in the spare chain and no
  // longer in the blob chain.
  t_.Edit();
  t_.SetFieldValue("Notes", "");
  ASSERT_TRUE(t_.Post());
  ASSERT_TRUE(t_.Flush());
  std::string file = ReadFileBytes(path_);
  EXPECT_EQ(HeaderField(file, hdr::Blob + 8), 0);
  EXPECT_EQ(HeaderField(file, hdr::Spare + 8), 2);
  // The record's field is {0, 0}.
  t_.First();
  EXPECT_EQ(t_.GetFieldValue("Notes").AsString(), "");
  EXPECT_EQ(Integrity(t_), "");
}

TEST_F(DWTableSample, DeleteAndDeleteRange) {
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(AddRow(t_, "r" + std::to_string(i), i, std::string(i * 300, 'b')));
  // Ten records exist, so position 11 is just past the end, and Delete must report that without
  // removing anything.
  t_.SetRecNo(11);
  EXPECT_FALSE(t_.Delete());
  EXPECT_EQ(LastErr().Code, 6001);
  EXPECT_EQ(LastErr().Text, "Record to delete outside range");
  t_.SetRecNo(3);
  ASSERT_TRUE(t_.Delete());
  EXPECT_EQ(t_.GetFieldValue("Name").AsString(), "r3") << "the next record takes the position";
  // Positions start at 1 and a range is clipped to the records there are. After "r2" is gone, 0 to
  // 2 covers "r0" and "r1"; of the seven left, "r3" to "r9", the range 6 to 100 covers "r8" and
  // "r9".
  ASSERT_TRUE(t_.DeleteRange(0, 2));  // "r0", "r1"
  EXPECT_EQ(t_.RecNo(), 1);
  EXPECT_EQ(t_.GetFieldValue("Name").AsString(), "r3");
  ASSERT_TRUE(t_.DeleteRange(6, 100));
  EXPECT_EQ(t_.RecordCount(), 5);
  EXPECT_EQ(NamesInOrder(t_), (std::vector<std::string>{"r3", "r4", "r5", "r6", "r7"}));
  // Position 5 holds "r7", the last record. No next one can take its place, so the cursor ends at
  // Eof.
  t_.SetRecNo(5);
  ASSERT_TRUE(t_.Delete());
  EXPECT_TRUE(t_.Eof());
  ASSERT_TRUE(t_.Flush());
  EXPECT_EQ(Integrity(t_), "");
  ASSERT_TRUE(t_.Close());
  ASSERT_TRUE(t_.Open(path_));
  // Reading through the ID index after the reopen checks that the deletions reached the index in
  // the file as well as the records.
  t_.SetIndexFieldNames("ID");
  EXPECT_EQ(NamesInOrder(t_), (std::vector<std::string>{"r3", "r4", "r5", "r6"}));
}

TEST_F(DWTableSample, EmptyTableKeepsAutoIncAndReusesBlocks) {
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(AddRow(t_, "e" + std::to_string(i), i, std::string(700, 'x')));
  ASSERT_TRUE(t_.Flush());
  int32_t blocks = t_.NumBlocks();
  // Emptying drops the records but not the counter: the first 50 rows used the IDs 1 to 50, so the
  // second 50 must end at 100.
  ASSERT_TRUE(t_.EmptyTable());
  EXPECT_EQ(t_.RecordCount(), 0);
  EXPECT_EQ(t_.AutoInc(), 50);
  ASSERT_TRUE(t_.Flush());
  EXPECT_EQ(Integrity(t_, false), "");
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(AddRow(t_, "f" + std::to_string(i), i, std::string(700, 'y')));
  EXPECT_EQ(t_.GetFieldValue("ID").AsInteger(), 100);
  // Blocks still holding the old chunks are passed over, not failed on.
  EXPECT_LE(t_.NumBlocks(), 2 * blocks + 2);
  ASSERT_TRUE(t_.Flush());
  EXPECT_EQ(Integrity(t_, false), "");
}

// Writes one valid file, damages a copy of its bytes in a different way per case, and expects Open
// to report the matching code, to stay closed, to save the bytes as ".bak" and to leave the file
// itself unchanged.
TEST(DWTableOpen, FailuresHaveTheirCodesAndLeaveARepairCopy) {
  std::string good = TablePath(".good");
  {
    TDWTable t;
    DefineSample(t);
    ASSERT_TRUE(t.CreateTable(good, 1));
    ASSERT_TRUE(AddRow(t, "x"));
    ASSERT_TRUE(t.Close());
  }
  const std::string base = ReadFileBytes(good);
  // Returns a copy of the valid file with one 32-bit header field replaced, so that each case has
  // a single fault and `base` stays intact for the next.
  auto with32 = [&](int offset, int32_t v) {
    std::string f = base;
    std::memcpy(f.data() + kHeaderOffset + offset, &v, 4);
    return f;
  };
  std::string badVersion = base;
  badVersion[kHeaderOffset + hdr::Ver] = 4;
  const int32_t size = static_cast<int32_t>(base.size());
  // The sizes in these texts depend on the file just made. Both strings must outlive `cases`,
  // which holds only pointers into them.
  const std::string fileSizeText = fmt::format("Header file size {} > file size {}", size + 4096, size);
  const std::string blockCountText = fmt::format("Header block count 1 <> header file size {}", size);
  std::string badLength = base;
  badLength[kHeaderOffset] = 37;
  struct Case {
    const char* name;
    std::string bytes;
    uint16_t code;
    // Null where only the code is checked: the two 6016 cases pass the header's size checks and
    // fail on its record count or its chain.
    const char* text;
  } cases[] = {
      {"short", base.substr(0, 4095), 6004, "Invalid file size 4095"},
      {"empty", "", 6004, "Invalid file size 0"},
      {"signature", badLength, 6005, "Invalid file signature"},
      {"version", badVersion, 6006, "Invalid file version 4"},
      {"filesize", with32(hdr::FileSize, size + 4096), 6007, fileSizeText.c_str()},
      {"numblocks", with32(hdr::NumBlocks, 1), 6008, blockCountText.c_str()},
      {"records", with32(hdr::NumRecords, 5), 6016, nullptr},
      {"chain", with32(hdr::Data, 7), 6016, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = TablePath(std::string(".") + c.name);
    WriteFileBytes(path, c.bytes);
    TDWTable t;
    EXPECT_FALSE(t.Open(path));
    EXPECT_EQ(LastErr().Code, c.code) << LastErr().Text;
    if (c.text) {
      EXPECT_EQ(LastErr().Text, c.text);
    }
    EXPECT_FALSE(t.IsOpen());
    EXPECT_EQ(ReadFileBytes(path + ".bak"), c.bytes) << "the repair copy is the file as it was";
    EXPECT_EQ(ReadFileBytes(path), c.bytes) << "the damaged file is left alone";
  }
  TDWTable t;
  std::string missing = TablePath(".missing");
  EXPECT_FALSE(t.Open(missing));
  EXPECT_EQ(LastErr().Code, 6003);
  // With no file there is nothing to copy, so a failed Open must not create a repair copy either.
  EXPECT_FALSE(FileExists(missing + ".bak"));
}

TEST(DWTableOpen, TheFileIsLockedWhileOpen) {
  std::string path = TablePath();
  TDWTable a;
  DefineSample(a);
  ASSERT_TRUE(a.CreateTable(path, 1));
  ASSERT_TRUE(AddRow(a, "x"));
  ASSERT_TRUE(a.Flush());
  TDWTable b;
  // A table in use gives 6003, the same code as a missing file.
  EXPECT_FALSE(b.Open(path));
  EXPECT_EQ(LastErr().Code, 6003);
  TDWTable c;
  DefineSample(c);
  EXPECT_FALSE(c.CreateTable(path, 1)) << "a table in use is never overwritten";
  EXPECT_EQ(a.RecordCount(), 1);
  // The lock stays through the engine's own replacement of the file.
  ASSERT_TRUE(a.Compact());
  // Compact puts a new file in place of the old one. A lock held on the old file alone would let
  // this Open succeed.
  EXPECT_FALSE(b.Open(path));
  ASSERT_TRUE(a.Close());
  EXPECT_TRUE(b.Open(path));
  EXPECT_EQ(b.RecordCount(), 1);
}

TEST(DWTablePool, TablesOnTwoThreadsShareThePool) {
  // Each thread has its own table and file, so the two meet only in the block pool. Failures
  // travel through `result`: an early return leaves "not run" there, a good run ends with an empty
  // string.
  auto work = [](std::string path, int rows, std::string* result) {
    TDWTable t;
    t.SetEagerRelease(true);  // clean blocks go back to the pool at once
    DefineSample(t);
    if (!t.CreateTable(path, 1)) return;
    for (int i = 0; i < rows; ++i)
      if (!AddRow(t, "n" + std::to_string(i % 97), i, std::string(i % 3000, 'p'))) return;
    t.SetIndexFieldNames("Name");
    int seen = 0;
    for (t.First(); !t.Eof(); t.Next()) ++seen;
    *result = Integrity(t) + (seen == rows ? "" : "count");
    t.Close();
  };
  std::string r1 = "not run", r2 = "not run";
  // Each thread writes only its own string, and the test reads them after both joins, so they need
  // no lock.
  std::thread a(work, TablePath(".a"), 800, &r1), b(work, TablePath(".b"), 800, &r2);
  a.join();
  b.join();
  EXPECT_EQ(r1, "");
  EXPECT_EQ(r2, "");
  EXPECT_GT(block_pool::Count(), 0u);
}

namespace {

// Reads a block's free space field straight from the file, so the table must be flushed first. The
// offset is computed in 64 bits for blocks near the 2 GiB end; a failed or short read gives
// 0xFFFF.
int FreeSpaceOf(const std::string& path, int32_t block) {
  int fd = open(path.c_str(), O_RDONLY);
  uint16_t v = 0;
  if (pread(fd, &v, 2, int64_t{block} * kBlockSize + blk::FreeSpace) != 2) v = 0xFFFF;
  close(fd);
  return v;
}

}  // namespace

TEST(DWTableLimit, TableFullPast2GiBAndPostChangesNothing) {
  std::string path = TablePath();
  {
    TDWTable t;
    t.FieldDefs().Add("Text", ftString, 2000);
    t.FieldDefs().Add("Memo", ftMemo);
    ASSERT_TRUE(t.CreateTable(path, 1));
    t.Append();
    t.SetFieldValue("Text", "first");
    t.SetFieldValue("Memo", "m1");
    ASSERT_TRUE(t.Post());
    ASSERT_TRUE(t.Close());
  }
  // Grow the file (sparse) to the largest block count an int32 address
  // allows; the blocks added belong to no chain and are never read.
  int32_t blocks = kMaxBlocks;
  // Both header fields and the real file length have to change together, or Open would refuse the
  // file with 6007 or 6008.
  PatchHeader(path, hdr::NumBlocks, &blocks, 4);
  int32_t size = blocks * kBlockSize;
  PatchHeader(path, hdr::FileSize, &size, 4);
  ASSERT_EQ(truncate(path.c_str(), int64_t{blocks} * kBlockSize), 0);

  TDWTable t;
  ASSERT_TRUE(t.Open(path)) << LastErr().Text;
  t.Append();
  // The existing data block has room for a second record of this size but not for a third, and the
  // file can't take another block.
  t.SetFieldValue("Text", "second fits");
  t.SetFieldValue("Memo", "m2");
  ASSERT_TRUE(t.Post());
  ASSERT_TRUE(t.Flush());
  // The state after the last good post, taken from the file. Any chunk the failed post left behind
  // would show as less free space in one of these blocks.
  std::vector<int> freeBefore;
  for (int32_t b = 0; b < 4; ++b) freeBefore.push_back(FreeSpaceOf(path, b));

  // The blob of the third record fits, the record does not: the blob
  // written first is taken back with everything else.
  t.Append();
  t.SetFieldValue("Text", "third");
  t.SetFieldValue("Memo", "m3");
  EXPECT_FALSE(t.Post());
  EXPECT_EQ(LastErr().Code, 6015);
  EXPECT_EQ(LastErr().Text, "Table file full");
  // The failed Post keeps the table in insert state. The Flush below must write nothing of the
  // pending record, and the Close after it drops it.
  EXPECT_EQ(t.State(), TDWTable::dsInsert);
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(t.NumBlocks(), kMaxBlocks);
  EXPECT_EQ(t.AutoInc(), 0);
  ASSERT_TRUE(t.Flush());
  for (int32_t b = 0; b < 4; ++b) EXPECT_EQ(FreeSpaceOf(path, b), freeBefore[b]) << "block " << b;
  ASSERT_TRUE(t.Close());
  ASSERT_TRUE(t.Open(path));
  EXPECT_EQ(t.RecordCount(), 2);
  t.SetRecNo(2);
  EXPECT_EQ(t.GetFieldValue("Text").AsString(), "second fits");
  EXPECT_EQ(t.GetFieldValue("Memo").AsString(), "m2");
}

TEST(DWTableJournal, AnOpenRollsBackAnInterruptedFlush) {
  std::string path = TablePath(), probe = TablePath(".probe");
  {
    TDWTable t;
    DefineSample(t);
    ASSERT_TRUE(t.CreateTable(path, 1));
    ASSERT_TRUE(AddRow(t, "kept"));
    ASSERT_TRUE(t.Close());
  }
  const std::string committed = ReadFileBytes(path);
  auto change = [](TDWTable& t) {
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(AddRow(t, "lost" + std::to_string(i), i, std::string(900, 'z')));
  };
  // What reaches the disk before the journal: failing the undo log's last
  // fsync (the log's, then its new folder entry's) stops the flush right
  // after the log was written.
  int64_t logBytes = 0;
  {
    // The probe starts from the same bytes and gets the same rows as the real file, so the size of
    // its undo log tells where the budgets below should start.
    WriteFileBytes(probe, committed);
    TDWTable t;
    ASSERT_TRUE(t.Open(probe));
    change(t);
    // Counting starts after the rows were added, so that BytesWritten covers the flush alone.
    TIOFaultPlan::ResetCounts();
    TIOFaultPlan::Arm(-1, 2);
    EXPECT_FALSE(t.Flush());
    logBytes = TIOFaultPlan::BytesWritten();
    TIOFaultPlan::Disarm();
  }
  ASSERT_GT(logBytes, 88);
  // A write budget a little further on each time, until the journal is
  // complete and blocks of the table are overwritten when nothing can be
  // written any more: not even the rollback.
  bool interrupted = false;
  for (int64_t budget = logBytes + 100; !interrupted && budget < logBytes + 64 * kBlockSize; budget += kBlockSize) {
    // Each try begins again from the committed file, so only the budget differs between them.
    WriteFileBytes(path, committed);
    {
      TDWTable t;
      ASSERT_TRUE(t.Open(path));
      change(t);
      TIOFaultPlan::Arm(budget, 0);
      EXPECT_FALSE(t.Flush());
      EXPECT_EQ(LastErr().Code, 6014);
      // Close fails too, as the budget is used up and the rollback can't be written. That leaves
      // the journal for the next Open to find.
      EXPECT_FALSE(t.Close());
      TIOFaultPlan::Disarm();
    }
    // Both conditions matter: a journal beside an unchanged table would give the rollback nothing
    // to undo, and a changed table without a journal could not be rolled back.
    interrupted = FileExists(JournalPath(path)) && ReadFileBytes(path) != committed;
  }
  ASSERT_TRUE(interrupted);
  TDWTable t;
  // This Open does the rollback. Afterwards the journal is gone, the file equals the committed one
  // byte for byte, and only "kept" remains.
  ASSERT_TRUE(t.Open(path)) << LastErr().Text;
  EXPECT_FALSE(FileExists(JournalPath(path)));
  EXPECT_EQ(ReadFileBytes(path), committed);
  EXPECT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(Integrity(t), "");
}

// Near the limit many posts fail at different steps (a blob written, a
// record not; a new block for a piece refused...): each failure must leave
// every structure as it was, with no chunk left behind.
TEST(DWTableLimit, FailedPostsLeaveNothingBehind) {
  std::string path = TablePath();
  TDWTable t;
  t.FieldDefs().Add("ID", ftAutoInc);
  t.FieldDefs().Add("Name", ftString, 20);
  t.FieldDefs().Add("Memo", ftMemo);
  t.IndexDefs().Add("ByName", "Name", ixCaseInsensitive);
  ASSERT_TRUE(t.CreateTable(path, 1));
  // What the table should hold, by ID: the name and memo of each record whose Post succeeded.
  std::map<int64_t, std::pair<std::string, std::string>> model;
  std::mt19937 rng(99);
  // About one memo in three may reach 8999 bytes and the rest stay below 300, so posts need very
  // different numbers of blocks.
  auto memo = [&] { return std::string(rng() % 3 == 0 ? rng() % 9000 : rng() % 300, static_cast<char>('a' + rng() % 26)); };
  for (int i = 0; i < 30; ++i) {
    std::string name = "n" + std::to_string(rng() % 50), text = memo();
    t.Append();
    t.SetFieldValue("Name", name);
    t.SetFieldValue("Memo", text);
    ASSERT_TRUE(t.Post());
    model[t.GetFieldValue("ID").AsInteger()] = {name, text};
  }
  ASSERT_TRUE(t.Flush());
  // Leaves room for three more blocks. Deletes free space again, so posts go on both failing and
  // succeeding through the run.
  TIOFaultPlan::SetBlockLimit(t.NumBlocks() + 3);
  int failures = 0;
  for (int op = 0; op < 300; ++op) {
    // Of ten values, 0 and 1 delete, 2 to 5 append and 6 to 9 edit; an empty table gets an append
    // whatever the value.
    uint32_t pick = rng() % 10;
    std::string name = "n" + std::to_string(rng() % 50), text = memo();
    if (pick < 2 && t.RecordCount() > 0) {
      ASSERT_TRUE(t.SetRecNo(1 + static_cast<int32_t>(rng() % t.RecordCount())));
      // The ID has to be read before Delete, which puts the next record in the buffer.
      model.erase(t.GetFieldValue("ID").AsInteger());
      ASSERT_TRUE(t.Delete());
      continue;
    }
    if (pick < 6 || t.RecordCount() == 0) {
      t.Append();
    } else {
      ASSERT_TRUE(t.SetRecNo(1 + static_cast<int32_t>(rng() % t.RecordCount())));
      t.Edit();
    }
    t.SetFieldValue("Name", name);
    t.SetFieldValue("Memo", text);
    if (t.Post()) {
      // Read after Post, when a new record has its ID. An edited record keeps its own, so its
      // entry is replaced.
      model[t.GetFieldValue("ID").AsInteger()] = {name, text};
      continue;
    }
    ++failures;
    ASSERT_EQ(LastErr().Code, 6015) << LastErr().Text;
    ASSERT_EQ(Integrity(t), "") << "after failure " << failures;
    // The refused change is dropped with the open table.
    ASSERT_TRUE(t.Close()) << LastErr().Text;
    ASSERT_TRUE(t.Open(path));
  }
  // The limit is shared by the whole process, so it must not stay on for later tests.
  TIOFaultPlan::SetBlockLimit(0);
  // Without a fair number of refused posts the test would pass without trying what it is for.
  EXPECT_GT(failures, 10);
  ASSERT_TRUE(t.Close());
  ASSERT_TRUE(t.Open(path));
  EXPECT_EQ(Integrity(t), "");
  // Equal counts, together with every ID being found in the model below, rule out both lost and
  // surplus records.
  ASSERT_EQ(t.RecordCount(), static_cast<int32_t>(model.size()));
  for (t.First(); !t.Eof(); t.Next()) {
    auto it = model.find(t.GetFieldValue("ID").AsInteger());
    ASSERT_NE(it, model.end());
    EXPECT_EQ(t.GetFieldValue("Name").AsString(), it->second.first);
    EXPECT_EQ(t.GetFieldValue("Memo").AsString(), it->second.second);
  }
}
