// What a flush writes: only the entries of the arrays that changed (while
// an array keeps its capacity) and the journal, which stays beside an open
// table from flush to flush. The content must stay exactly what the records
// say through every kind of change, across reopening.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "storage/TableIO.h"
#include "storage/TableJournal.h"
#include "storage/TableUndo.h"
#include "tests/storage/TableTestUtil.h"

using namespace tabletest;

namespace {

// Rows by id as the table holds them, in the order of `index`.
std::vector<std::pair<int32_t, std::string>> RowsInOrder(TDWTable& t, const std::string& index) {
  std::vector<std::pair<int32_t, std::string>> rows;
  t.SetIndexFieldNames(index);
  for (bool more = t.First(); more && !t.Eof(); more = t.Next())
    rows.push_back({t.GetFieldValue("ID").AsInteger(), t.GetFieldValue("Name").AsString()});
  return rows;
}

TEST(TableFlushCost, OneAppendToALargeTableWritesAFewBlocksNotItsArrays) {
  std::string path = TablePath();
  TDWTable t;
  DefineSample(t);
  ASSERT_TRUE(t.CreateTable(path, 1));
  // 20,000 rows: each of the five arrays takes 80 KB, about 20 blocks.
  for (int i = 0; i < 20000; ++i) ASSERT_TRUE(AddRow(t, "name " + std::to_string(100000 + i)));
  ASSERT_TRUE(t.Flush());
  // The arrays' capacity has room for the next row, so they keep their pieces.
  ASSERT_TRUE(AddRow(t, "name 200000"));
  TIOFaultPlan::ResetCounts();
  ASSERT_TRUE(t.Flush());
  // Changed: the header, one data block and the last block of each array;
  // each goes to the undo log, the journal and the table once.
  EXPECT_LT(TIOFaultPlan::BytesWritten(), 3 * 12 * table::kBlockSize);
  EXPECT_EQ(Integrity(t), "");
  ASSERT_TRUE(t.Close());
  EXPECT_FALSE(FileExists(table::JournalPath(path))) << "a closed table leaves no journal behind";
}

// Appends, edits that move a row within an index, and deletes, each written
// through on its own; the arrays in the file must agree with the records
// after every flush and after reopening.
TEST(TableFlushCost, ArraysWrittenInPlaceFollowEveryKindOfChange) {
  std::string path = TablePath();
  std::mt19937 rng(1902);
  std::map<int32_t, std::string> model;
  {
    TDWTable t;
    DefineSample(t);
    ASSERT_TRUE(t.CreateTable(path, 1));
    for (int step = 0; step < 600; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      const uint32_t pick = rng() % 10;
      const std::string name = "n" + std::to_string(rng() % 5000);
      if (model.size() < 20 || pick < 5) {
        ASSERT_TRUE(AddRow(t, name));
        model[t.GetFieldValue("ID").AsInteger()] = name;
      } else {
        t.SetIndexFieldNames("");
        ASSERT_TRUE(t.SetRecNo(1 + static_cast<int32_t>(rng() % t.RecordCount())));
        const int32_t id = t.GetFieldValue("ID").AsInteger();
        if (pick < 8) {
          t.Edit();
          t.SetFieldValue("Name", name);
          ASSERT_TRUE(t.Post());
          model[id] = name;
        } else {
          ASSERT_TRUE(t.Delete());
          model.erase(id);
        }
      }
      ASSERT_TRUE(t.WriteThrough()) << LastErr().Text;
      if (step % 50 == 0) ASSERT_EQ(Integrity(t), "");
      ASSERT_TRUE(FileExists(table::JournalPath(path))) << "the journal stays open between flushes";
    }
    ASSERT_EQ(Integrity(t), "");
    ASSERT_TRUE(t.Close());
  }
  TDWTable t;
  ASSERT_TRUE(t.Open(path)) << LastErr().Text;
  EXPECT_EQ(Integrity(t), "");
  std::vector<std::pair<int32_t, std::string>> byId(model.begin(), model.end());
  EXPECT_EQ(RowsInOrder(t, "ID"), byId);
  std::vector<std::pair<int32_t, std::string>> byName = byId;
  std::stable_sort(byName.begin(), byName.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<std::pair<int32_t, std::string>> held = RowsInOrder(t, "Name");
  ASSERT_EQ(held.size(), byName.size());
  for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i].second, byName[i].second) << i;
}

// A sync starts the next period's undo log at once (emptied, not removed,
// so no fsync of the folder), with the synced images of the blocks the
// period wrote: the next flushes of a busy table find them logged and wait
// for no fsync. Nothing of one period is left in it for the next to undo.
TEST(TableFlushCost, ASyncStartsTheNextPeriodsUndoLogWithTheBusyBlocks) {
  std::string path = TablePath();
  TDWTable t;
  DefineSample(t);
  ASSERT_TRUE(t.CreateTable(path, 1));
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(AddRow(t, "row " + std::to_string(i), i, std::string(200, 'x')));
  ASSERT_TRUE(t.Flush());
  // Rows saved one after another, as a busy table takes them: each period
  // overwrites what the one before wrote (the header, the last data block,
  // the arrays' ends) or adds blocks past the synced length.
  // Now and then a flush still overwrites a block the recent periods left
  // alone (an array that outgrew its room frees its old pieces): most
  // periods wait for no fsync, where each used to wait for one.
  constexpr int kPeriods = 12;
  int saved = 300, waited = 0;
  for (int period = 0; period < kPeriods; ++period) {
    SCOPED_TRACE("period " + std::to_string(period));
    TIOFaultPlan::ResetCounts();
    for (int i = 0; i < 8; ++i, ++saved) {
      ASSERT_TRUE(AddRow(t, "row " + std::to_string(saved), saved, std::string(200, 'y')));
      ASSERT_TRUE(t.WriteThrough());
    }
    waited += TIOFaultPlan::FsyncCount();
    EXPECT_FALSE(table::UndoLogIdle(path)) << "the synced images of what the flush overwrote";
    TIOFaultPlan::ResetCounts();
    ASSERT_TRUE(t.Sync());
    EXPECT_EQ(TIOFaultPlan::FsyncCount(), 2) << "the table's and the restarted log's";
    ASSERT_TRUE(FileExists(table::UndoPath(path)));
    EXPECT_TRUE(table::UndoLogIdle(path));
  }
  EXPECT_LE(waited, kPeriods / 4) << "fsyncs the flushes waited for";
  ASSERT_TRUE(t.Close());
  EXPECT_FALSE(FileExists(table::UndoPath(path)));
}

}  // namespace
