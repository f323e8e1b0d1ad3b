// Restructure, compaction, the rewrite of older format versions, the repair
// copy and the dump.
#include <gtest/gtest.h>

#include "core/debug.h"
#include "storage/TableIO.h"
#include "tests/storage/TableTestUtil.h"

using namespace table;
using namespace tabletest;

namespace {

// Name string(40), Keep integer, Old string(10), Memo memo; index on Name.
void MakePeople(const std::string& path, int rows) {
  TDWTable t;
  t.FieldDefs().Add("ID", ftAutoInc);
  t.FieldDefs().Add("Name", ftString, 40);
  t.FieldDefs().Add("Keep", ftInteger);
  t.FieldDefs().Add("Old", ftString, 10);
  t.FieldDefs().Add("Memo", ftMemo);
  t.IndexDefs().Add("ByName", "Name");
  ASSERT_TRUE(t.CreateTable(path, 1));
  for (int i = 0; i < rows; ++i) {
    t.Append();
    // The text is 32 to 34 characters for the row counts used here: it fits the 40 declared above,
    // but is too long for the 20 that a test below shortens it to.
    t.SetFieldValue("Name", "person number " + std::to_string(i) + " with a long name");
    t.SetFieldValue("Keep", i * 7);
    t.SetFieldValue("Old", "o" + std::to_string(i));
    // Each memo has its own length, so a memo attached to the wrong row shows up. From row 109 on
    // (100 + 109 * 37 = 4133) a memo is longer than a 4096-byte block.
    t.SetFieldValue("Memo", std::string(100 + i * 37, static_cast<char>('a' + i % 26)));
    ASSERT_TRUE(t.Post());
  }
  ASSERT_TRUE(t.Close());
}

}  // namespace

TEST(TableRestructure, NewDefinitionsKeepTheRecords) {
  std::string path = TablePath();
  MakePeople(path, 60);
  TDWTable t;
  ASSERT_TRUE(t.Open(path));
  // Record numbers start at 1, so this is the row made with i = 4, whose Keep was 28.
  t.SetRecNo(5);
  t.Edit();
  t.SetFieldValue("Keep", -1);  // not yet posted: the rebuild posts it first
  TFieldDefs fields;
  fields.Add("ID", ftAutoInc);
  fields.Add("name", ftString, 20);   // shortened, found case-insensitively
  fields.Add("Memo", ftMemo);
  fields.Add("Renamed", ftString, 10);  // no source: starts empty
  fields.Add("Keep", ftFloat);          // another type: converted
  TIndexDefs indexes;
  indexes.Add("ByKeep", "Keep");
  ASSERT_TRUE(t.Restructure(fields, indexes, 2)) << LastErr().Text;
  EXPECT_EQ(t.SchemaVersion(), 2);
  EXPECT_EQ(t.FieldDefs().Count(), 5);
  // A string field takes its length plus 2 bytes: ID 4, name 22, Memo 8, Renamed 12, Keep 8, in
  // all 54.
  EXPECT_EQ(t.RecSize(), 4 + 22 + 8 + 12 + 8);
  EXPECT_EQ(t.RecordCount(), 60);
  EXPECT_FALSE(FileExists(path + ".new"));
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(t.SetRecNo(i + 1));
    std::string name = "person number " + std::to_string(i) + " with a long name";
    EXPECT_EQ(t.GetFieldValue("ID").AsInteger(), i + 1);
    // Row 0 keeps "person number 0 with", exactly 20 characters.
    EXPECT_EQ(t.GetFieldValue("Name").AsString(), name.substr(0, 20));
    EXPECT_EQ(t.GetFieldValue("Memo").AsString(), std::string(100 + i * 37, static_cast<char>('a' + i % 26)));
    EXPECT_EQ(t.GetFieldValue("Renamed").AsString(), "");
    EXPECT_EQ(t.GetFieldValue("Keep").AsFloat(), i == 4 ? -1.0 : i * 7.0);
    EXPECT_TRUE(t.GetFieldValue("Old").IsEmpty()) << "the dropped field is gone";
  }
  // Only the new ByKeep index covers this field. The edited row comes first because -1 sorts below
  // row 0's value of 0, so the index was built from the posted, converted values.
  t.SetIndexFieldNames("Keep");
  t.First();
  EXPECT_EQ(t.GetFieldValue("Keep").AsFloat(), -1.0);
  EXPECT_EQ(Integrity(t), "");
  ASSERT_TRUE(t.Close());
  // Opening again shows that the new version number is in the file and not just in memory.
  ASSERT_TRUE(t.Open(path));
  EXPECT_EQ(t.SchemaVersion(), 2);
}

TEST(TableRestructure, EmptyTableGetsTheNewDefinitions) {
  std::string path = TablePath();
  MakePeople(path, 0);
  TDWTable t;
  ASSERT_TRUE(t.Open(path));
  TFieldDefs fields;
  fields.Add("Only", ftInteger);
  // The empty index list drops ByName as well as replacing the fields.
  ASSERT_TRUE(t.Restructure(fields, TIndexDefs(), 9));
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_EQ(t.SchemaVersion(), 9);
  EXPECT_EQ(t.IndexDefs().Count(), 0);
  EXPECT_EQ(t.NumBlocks(), 1);
}

TEST(TableRestructure, CompactingAnEmptiedTableLeavesOneBlockAndTheCounter) {
  std::string path = TablePath();
  MakePeople(path, 80);
  TDWTable t;
  ASSERT_TRUE(t.Open(path));
  // The 80 memos alone hold 124920 characters, about 30 blocks' worth.
  EXPECT_GT(t.NumBlocks(), 5);
  ASSERT_TRUE(t.EmptyTable());
  ASSERT_TRUE(t.Compact()) << LastErr().Text;
  EXPECT_EQ(t.NumBlocks(), 1);
  EXPECT_EQ(ReadFileBytes(path).size(), 4096u);
  // The counter holds the last id given out, so it must survive both the emptying and the rebuild;
  // the next row gets 81.
  EXPECT_EQ(t.AutoInc(), 80) << "ids are never handed out twice";
  t.Append();
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(t.GetFieldValue("ID").AsInteger(), 81);
}

TEST(TableRestructure, CompactReclaimsFreedSpace) {
  std::string path = TablePath();
  MakePeople(path, 120);
  TDWTable t;
  ASSERT_TRUE(t.Open(path));
  for (int i = 0; i < 100; ++i) {
    // The count shrinks with each delete, and the remainder keeps the number within 1 to
    // RecordCount: i = 59 takes record 60 of 61, i = 60 starts over at record 1 of 60. The deletes
    // are thus spread over the table, not taken from one end.
    t.SetRecNo(1 + i % t.RecordCount());
    ASSERT_TRUE(t.Delete());
  }
  int32_t before = t.NumBlocks();
  ASSERT_TRUE(t.Compact());
  EXPECT_LT(t.NumBlocks(), before);
  EXPECT_EQ(t.RecordCount(), 20);
  EXPECT_EQ(t.AutoInc(), 120);
  EXPECT_EQ(Integrity(t), "");
}

TEST(TableRestructure, OlderFormatVersionIsRewrittenOnOpen) {
  std::string path = TablePath();
  MakePeople(path, 30);
  uint16_t two = 2;
  // Only the version number changes; the rest stays as the current code wrote it. The helper
  // rewrites the whole file, so the table must be closed here.
  PatchHeader(path, hdr::Ver, &two, 2);
  TDWTable t;
  ASSERT_TRUE(t.Open(path)) << LastErr().Text;
  EXPECT_EQ(t.FormatVersion(), 3);
  EXPECT_EQ(t.RecordCount(), 30);
  t.SetRecNo(30);
  EXPECT_EQ(t.GetFieldValue("Keep").AsInteger(), 29 * 7);
  ASSERT_TRUE(t.Close());
  std::string file = ReadFileBytes(path);
  EXPECT_EQ(uint8_t(file[kHeaderOffset + hdr::Ver]), 3);
}

TEST(TableRestructure, WrongSignatureLeavesACopyAndTheDump) {
  std::string path = TablePath(), log = TablePath(".log");
  MakePeople(path, 40);
  std::string bytes = ReadFileBytes(path);
  bytes[kHeaderOffset + 5] = 'X';
  WriteFileBytes(path, bytes);
  OpenTraceLogAt(log);
  TDWTable t;
  EXPECT_FALSE(t.Open(path));
  // The log is closed before it is read back, so the whole dump is in the file.
  CloseTraceLog();
  EXPECT_EQ(LastErr().Code, 6005);
  // The copy holds the damaged bytes exactly as they were found.
  EXPECT_EQ(ReadFileBytes(path + ".bak"), bytes);
  std::string trace = ReadFileBytes(log);
  // The record size of 70 is 4 + 42 + 4 + 12 + 8 for the five fields. Entries that end in "="
  // leave their value unchecked.
  for (const std::string& line :
       {"Dumping table " + path, std::string("signature=HalvXrquint Vendimar Project DataBase\x1A ver=3"),
        std::string("numrecords=40 recsize=70 numblocks="), std::string("data.num=1 .first="), std::string("1: bn="),
        std::string("blob.num="), std::string("index.num="), std::string("spare.num=0 .first=0 .last=0")})
    EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
}

TEST(TableRestructure, AFailedRebuildLeavesTheTableAsItWas) {
  std::string path = TablePath();
  MakePeople(path, 50);
  const std::string before = ReadFileBytes(path);
  // The budgets stop the rebuild at its first byte, in its second block and in its tenth. The 50
  // memos hold 50325 characters, so even 40000 bytes cannot take the whole copy.
  for (int64_t budget : {int64_t{0}, int64_t{5000}, int64_t{40000}}) {
    SCOPED_TRACE(budget);
    TDWTable t;
    ASSERT_TRUE(t.Open(path));
    TIOFaultPlan::Arm(budget, 0);
    EXPECT_FALSE(t.Compact());
    // The plan is shared by the whole process, so it is lifted before the checks and the next
    // round.
    TIOFaultPlan::Disarm();
    // A result of 0 means the message starts with this text; the cause after the dash is left
    // open.
    EXPECT_EQ(LastErr().Text.rfind("Error compacting table " + path + " - ", 0), 0u) << LastErr().Text;
    EXPECT_TRUE(t.IsOpen());
    EXPECT_EQ(t.RecordCount(), 50);
    t.SetRecNo(50);
    EXPECT_EQ(t.GetFieldValue("Keep").AsInteger(), 49 * 7);
    EXPECT_EQ(ReadFileBytes(path), before);
  }
  TDWTable t;
  // With the faults gone the same file compacts, so the failed attempts left nothing behind that
  // blocks a later one.
  ASSERT_TRUE(t.Open(path));
  ASSERT_TRUE(t.Compact());
  EXPECT_EQ(t.RecordCount(), 50);
}
