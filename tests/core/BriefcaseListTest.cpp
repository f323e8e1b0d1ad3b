// The briefcase list: its item layout across versions, the order it keeps,
// merging, the two linear lookups and the download chunk.
#include <gtest/gtest.h>

#include "core/Guid.h"
#include "core/HookIds.h"
#include "core/records/BriefcaseList.h"
#include "records/HubTape.h"

namespace {

// The tag goes into the last byte of D4, so a lookup that compared just the leading part of the
// GUID would take server 1 for server 2.
TGuid ServerGuid(uint8_t tag) {
  TGuid g;
  g.D1 = 0x11223344;
  g.D4[7] = tag;
  return g;
}

// A sourceId of 0 makes a folder entry without a project name. Size follows the id, 4096 * 12 =
// 49152 for item 12, so that fields swapped between two items show up in a comparison.
std::unique_ptr<TBriefcaseItem> Item(int32_t id, int32_t owner, int32_t sourceId, uint8_t server = 1) {
  auto item = std::make_unique<TBriefcaseItem>();
  item->Id = id;
  item->OwnerUserId = owner;
  item->SourceProjectId = sourceId;
  item->SourceProjectName = sourceId ? "Study " + std::to_string(sourceId) : "";
  item->SourceServerName = "Alpha";
  item->SourceServerGUID = ServerGuid(server);
  item->Size = 4096 * id;
  item->LastJournalExport = 46000.25;
  item->SourceExportTime = 45999.5;
  return item;
}

std::vector<int32_t> Ids(const TBriefcaseList& list) {
  std::vector<int32_t> ids;
  for (const auto& item : list.Items()) ids.push_back(item->Id);
  return ids;
}

TEST(BriefcaseList, ItemsKeepEveryFieldAcrossTheStreamAndOlderBlocksLackTheLaterOnes) {
  TBriefcaseList list;
  list.Merge(Item(12, 3, 40));
  list.Merge(Item(30, 3, 0));
  TMemoryStream s;
  ASSERT_TRUE(list.SaveToStream(s));
  s.SetPosition(0);
  TBriefcaseList back;
  ASSERT_TRUE(back.LoadFromStream(s, kRecordVersion));
  ASSERT_EQ(back.Count(), 2);
  // Comparing by index works because the loaded list has the same descending order: item 30 is at
  // 0 and item 12 at 1, although 12 was merged first.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(back.GetItem(i)->SameStoredFields(*list.GetItem(i))) << i;
  EXPECT_EQ(s.Position(), s.Size());

  // A block of version 71 has neither the owner nor the export time.
  TBriefcaseItem old;
  old.Id = 9;
  old.SourceServerName = "Alpha";
  old.SourceProjectName = "Old study";
  old.SourceProjectId = 4;
  old.Size = 100;
  // Items of version 71 are written bare: no owner, no export time.
  TBriefcaseList oldList;
  TMemoryStream bare;
  WriteU32(bare, 1);
  WriteI32(bare, old.Id);
  WriteStr(bare, old.SourceServerName);
  WriteStr(bare, old.SourceProjectName);
  WriteI32(bare, old.SourceProjectId);
  WriteGuid(bare, ServerGuid(2));
  WriteI32(bare, old.Size);
  WriteF64(bare, 0);
  bare.SetPosition(0);
  // The version argument selects the layout. Read with the current one, the loader would expect
  // fields that these bytes do not hold.
  ASSERT_TRUE(oldList.LoadFromStream(bare, 71));
  ASSERT_EQ(oldList.Count(), 1);
  const TBriefcaseItem& read = *oldList.GetItem(0);
  EXPECT_EQ(read.Id, 9);
  // Fields the old layout lacks keep their zero defaults.
  EXPECT_EQ(read.OwnerUserId, 0);
  EXPECT_EQ(read.SourceExportTime, 0);
  EXPECT_EQ(read.SourceProjectName, "Old study");
  EXPECT_EQ(read.Size, 100);
  EXPECT_EQ(bare.Position(), bare.Size());
}

TEST(BriefcaseList, ADamagedStreamKeepsWhatWasReadAndIsRefused) {
  TBriefcaseList list;
  list.Merge(Item(5, 1, 7));
  list.Merge(Item(6, 1, 8));
  TMemoryStream s;
  ASSERT_TRUE(list.SaveToStream(s));
  std::string bytes = s.Data();
  // A count far beyond what follows, and a stream cut inside the second item.
  for (const std::string& damaged : {std::string("\xFF\xFF\xFF\x7F", 4) + bytes.substr(4), bytes.substr(0, bytes.size() - 5)}) {
    // The first case replaces the four count bytes with 0x7FFFFFFF, the second drops the last five
    // bytes of the last item.
    TMemoryStream d(damaged);
    TBriefcaseList back;
    EXPECT_FALSE(back.LoadFromStream(d, kRecordVersion));
    // With the false count both items still follow intact, so a loader that simply read until the
    // bytes ran out would end with two. The count has to be refused before that.
    EXPECT_LE(back.Count(), 1);
  }
}

TEST(BriefcaseList, MergeKeepsDescendingIdsAndTheHeldObject) {
  THubTape tape({hidBriefcase});
  TBriefcaseList list;
  list.HookId = hidBriefcase;
  for (int32_t id : {20, 5, 40, 12}) list.Merge(Item(id, 1, id + 100));
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{40, 20, 12, 5}));
  TBriefcaseItem* held = list.ItemById(12);
  // Drops the events of the four insertions, so that the tape holds just those of the update.
  tape.Reset();
  auto incoming = Item(12, 1, 112);
  incoming->SourceProjectName = "Renamed";
  TBriefcaseItem* kept = list.Merge(std::move(incoming));
  // Merging an id that is already held copies the fields into the held object and returns that
  // one, so pointers taken earlier stay valid. The incoming object is not the one to keep using.
  EXPECT_EQ(kept, held);
  EXPECT_EQ(held->SourceProjectName, "Renamed");
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccPreUpdate, ccUpdate}));
  EXPECT_EQ(tape.Events[0].Data, Addr(held));

  tape.Reset();
  int index = -1;
  // On a miss the index is the place where the id would have to be inserted, not -1 as in the two
  // linear lookups.
  EXPECT_FALSE(list.FindById(13, index));
  EXPECT_EQ(index, 2);  // between 20 and 12
  ASSERT_TRUE(list.FindById(20, index));
  list.DeleteAt(index);
  list.DeleteAt(17);  // out of range: nothing
  // 5 is in the list and 99 is not. The unknown id is passed over without an event, which leaves
  // one ccDelete from DeleteAt and one from here.
  const std::vector<int32_t> gone{5, 99};
  list.DeleteIds(gone);
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{40, 12}));
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccDelete, ccDelete}));
  list.Clear();
  // The tape was not reset, so the two deletions still lead. Clear announces itself as one pair
  // and sends no ccDelete for the two items left.
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccDelete, ccDelete, ccPreClear, ccClear}));
}

TEST(BriefcaseList, FolderEntriesAndCopiesAreFoundByOwnerServerAndSourceProject) {
  TBriefcaseList list;
  list.Merge(Item(50, 7, 0, 1));   // user 7's briefcase folder for server 1
  list.Merge(Item(51, 7, 33, 1));  // user 7's copy of project 33 of server 1
  list.Merge(Item(52, 8, 33, 1));  // user 8's copy of the same project
  list.Merge(Item(53, 7, 0, 2));   // user 7's folder for server 2
  struct TCase {
    int32_t Owner;
    uint8_t Server;
    int32_t Source;  // 0: the folder entry
    int32_t Expected;
  } cases[] = {{7, 1, 0, 50}, {7, 2, 0, 53}, {8, 1, 0, -1}, {7, 1, 33, 51}, {8, 1, 33, 52}, {7, 2, 33, -1}, {9, 1, 33, -1}};
  for (const TCase& c : cases) {
    // Starts at a value no lookup returns, so a miss that left the index untouched would fail the
    // check for -1.
    int index = 99;
    TBriefcaseItem* found = c.Source == 0 ? list.FindUserBriefcase(c.Owner, ServerGuid(c.Server), index)
                                          : list.FindProjectCopy(c.Owner, ServerGuid(c.Server), index, c.Source);
    SCOPED_TRACE(testing::Message() << "owner " << c.Owner << " server " << int(c.Server) << " source " << c.Source);
    if (c.Expected < 0) {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(index, -1);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->Id, c.Expected);
      EXPECT_EQ(list.GetItem(index), found);
    }
  }
  EXPECT_EQ(list.GetItem(-1), nullptr);
  EXPECT_EQ(list.GetItem(4), nullptr);
}

TEST(BriefcaseList, ChunksAreClippedToTheItemsAndMergeIntoAnotherList) {
  TBriefcaseList list;
  for (int32_t id = 1; id <= 5; ++id) list.Merge(Item(id, 1, id));
  struct TCase {
    int32_t Start, Count, Written;
  } cases[] = {{0, 2, 2}, {3, 20, 2}, {5, 3, 0}, {9, 3, 0}, {2, -4, 0}};
  for (const TCase& c : cases) {
    TMemoryStream s;
    int32_t written = -1;
    // Start is a position in the descending list, not an id: {3, 20} takes positions 3 and 4,
    // which are ids 2 and 1. A start past the end or a negative count still succeeds and writes a
    // valid block with no items.
    ASSERT_TRUE(list.SaveChunk(c.Start, c.Count, written, kRecordVersion, s));
    EXPECT_EQ(written, c.Written) << c.Start << "," << c.Count;
    s.SetPosition(0);
    TBriefcaseList copy;
    ASSERT_TRUE(LoadBlock(s, rtBriefcaseList, [&copy](TStream& p, uint16_t v) { copy.MergeFromStream(p, v); }));
    ASSERT_EQ(copy.Count(), c.Written);
    for (int i = 0; i < c.Written; ++i) EXPECT_TRUE(copy.GetItem(i)->SameStoredFields(*list.GetItem(c.Start + i)));
  }
}

}  // namespace
