// A table on a disk that fills or fails: a flush that cannot be written
// whole fails with the system's error kept for the caller
// (table::LastWriteErrno), leaves the file as the last flush left it and
// keeps the changes, which the next flush writes once the disk takes them
// again; and the change gate refuses a change before it touches anything.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "storage/TableIO.h"
#include "storage/TableJournal.h"
#include "tests/storage/TableTestUtil.h"

using namespace tabletest;

namespace {

TEST(TableWriteFaults, AFailedFlushKeepsTheFileAndTheChangesUntilTheDiskTakesThem) {
  for (int error : {ENOSPC, EDQUOT, EIO}) {
    SCOPED_TRACE(error);
    const std::string path = TablePath();
    TDWTable t;
    DefineSample(t);
    ASSERT_TRUE(t.CreateTable(path, 1));
    ASSERT_TRUE(AddRow(t, "written"));
    ASSERT_TRUE(t.Flush());
    const std::string flushed = ReadFileBytes(path);
    // Enough for part of the next flush, not for all of it.
    ASSERT_TRUE(AddRow(t, "held", 1, std::string(9000, 'h')));
    table::ClearLastWriteErrno();
    TIOFaultPlan::Arm(2 * table::kBlockSize, 0, error);
    EXPECT_FALSE(t.WriteThrough());
    EXPECT_EQ(table::LastWriteErrno(), error);
    EXPECT_FALSE(t.Flush());  // and again, as long as the disk is full
    TIOFaultPlan::Disarm();
    EXPECT_EQ(ReadFileBytes(path), flushed);
    EXPECT_TRUE(t.HasUnwritten());
    EXPECT_EQ(t.RecordCount(), 2);  // served from memory meanwhile

    ASSERT_TRUE(t.Flush()) << LastErr().Text;
    ASSERT_TRUE(t.Close());
    ASSERT_TRUE(t.Open(path)) << LastErr().Text;
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(Integrity(t), "");
    EXPECT_FALSE(FileExists(table::JournalPath(path)));
    ASSERT_TRUE(t.Close());
  }
}

TEST(TableWriteFaults, TheChangeGateRefusesChangesBeforeTheyTouchTheTable) {
  const std::string path = TablePath();
  TDWTable t;
  DefineSample(t);
  ASSERT_TRUE(t.CreateTable(path, 1));
  ASSERT_TRUE(AddRow(t, "kept"));
  ASSERT_TRUE(t.Flush());
  bool refuse = true;
  t.SetChangeGate([&refuse] {
    if (refuse) SetLastErr(7020, 0, "the disk is full");
    return !refuse;
  });
  EXPECT_FALSE(AddRow(t, "refused"));
  EXPECT_EQ(LastErr().Code, 7020);
  t.Cancel();
  ASSERT_TRUE(t.First());
  t.Edit();
  t.SetFieldValue("Name", std::string("changed"));
  EXPECT_FALSE(t.Post());
  t.Cancel();
  EXPECT_FALSE(t.Delete());
  EXPECT_FALSE(t.EmptyTable());
  EXPECT_FALSE(t.HasUnwritten());
  EXPECT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(t.GetFieldValue("Name").AsString(), "kept");

  refuse = false;
  EXPECT_TRUE(AddRow(t, "taken"));
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(Integrity(t), "");
}

}  // namespace
