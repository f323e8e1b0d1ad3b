#include <gtest/gtest.h>

#include "HubTape.h"
#include "RecordBytes.h"
#include "core/records/DownloadStatus.h"
#include "core/records/ServerBackups.h"

namespace {

std::unique_ptr<TServerBackup> Backup(int32_t id, const std::string& file, uint32_t size = 0) {
  auto b = std::make_unique<TServerBackup>();
  b->Id = id;
  b->BackupFile = file;
  b->Size = size;
  b->Time = 46000.0 + id;
  return b;
}

TEST(Backups, BackupsFoundByFileKeepTheirIds) {
  TServerBackups backups;
  backups.Merge(Backup(4, "/b/four.bak"));
  EXPECT_EQ(backups.IdCounter, 4);
  TServerBackup* scanned = backups.Merge(Backup(0, "/b/new.bak", 10));  // read from a file without an id
  EXPECT_EQ(scanned->Id, 5);
  EXPECT_EQ(backups.IdCounter, 5);
  TServerBackup* again = backups.Merge(Backup(0, "/B/NEW.bak", 20));
  EXPECT_EQ(again, scanned);
  EXPECT_EQ(again->Id, 5);
  EXPECT_EQ(again->Size, 20u);
  EXPECT_EQ(backups.Count(), 2);
  int index;
  EXPECT_EQ(backups.FindByFileName("/b/four.BAK", &index)->Id, 4);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(backups.FindByFileName("/b/none.bak", &index), nullptr);
  EXPECT_EQ(index, -1);
}

TEST(Backups, LoadedIdsAreNeverGivenAgain) {
  TServerBackups source;
  source.HeaderValue = 0xABCD;
  source.Merge(Backup(7, ""));
  TMemoryStream s;
  ASSERT_TRUE(source.SaveToStream(s));
  EXPECT_EQ(s.Data().substr(8, 4), std::string("\xCD\xAB\x00\x00", 4));  // the header value, not MaxCount

  TServerBackups backups;
  s.SetPosition(0);
  ASSERT_TRUE(backups.LoadFromStream(s));
  EXPECT_EQ(backups.HeaderValue, 0xABCDu);
  EXPECT_EQ(backups.IdCounter, 7);
  EXPECT_EQ(backups.Merge(Backup(0, "/b/other.bak"))->Id, 8);
  backups.Clear();
  EXPECT_EQ(backups.IdCounter, 0);
  EXPECT_EQ(backups.HeaderValue, 0u);
}

TEST(Backups, DeleteAnnouncesDeleteThenAfterDelete) {
  THubTape tape({hidServerBackups});
  TServerBackups backups;
  backups.HookId = hidServerBackups;
  for (int32_t id : {1, 2, 3, 4}) backups.Merge(Backup(id, ""));
  tape.Reset();
  intptr_t two = Addr(backups.FindById(2));
  EXPECT_TRUE(backups.DeleteId(2));
  EXPECT_FALSE(backups.DeleteId(2));
  EXPECT_EQ(tape.Events, (std::vector<TAnnounced>{{ccDelete, two, ""}, {ccAfterDelete, two, ""}}));
  tape.Reset();
  const int32_t one[] = {1};
  backups.DeleteIds(one);
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccDelete, ccAfterDelete}));
  tape.Reset();
  const TIdRange ranges[] = {{3, 4}};
  backups.DeleteIdRanges(ranges);
  EXPECT_EQ(tape.Codes(),
            (std::vector<int32_t>{ccBeginUpdate, ccDelete, ccAfterDelete, ccDelete, ccAfterDelete, ccEndUpdate}));
  EXPECT_EQ(backups.Count(), 0);
}

// Every way out of the list announces both events, and at each the backup
// has already left the list, so handlers may look the list up.
TEST(Backups, ADeletedBackupIsOutOfTheListAtBothEvents) {
  THubTape tape({hidServerBackups});
  TServerBackups backups;
  backups.HookId = hidServerBackups;
  for (int32_t id : {1, 2}) backups.Merge(Backup(id, ""));
  std::vector<std::pair<int, bool>> seen;  // count, still found
  int tag = 0;
  tape.Hub().AddHook2(hidServerBackups, MakeHookFn2(&seen, &tag, [&](void*, int32_t code, intptr_t data, const std::string&) {
                        if (HookChange(code) != ccDelete && HookChange(code) != ccAfterDelete) return;
                        int32_t id = reinterpret_cast<const TServerBackup*>(data)->Id;
                        seen.push_back({backups.Count(), backups.FindById(id) != nullptr});
                      }));
  tape.Reset();
  EXPECT_TRUE(backups.DeleteId(2));
  EXPECT_TRUE(backups.Remove(backups.FindById(1)));
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccDelete, ccAfterDelete, ccDelete, ccAfterDelete}));
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{1, false}, {1, false}, {0, false}, {0, false}}));
}

TEST(Backups, Version104RecordsHaveNoSize) {
  TServerBackup b;
  b.Size = 99;
  std::string rec = LegacyRecord(104, TBytes().I32(3).F64(46000.0).I32(4).U32(boConsole).Data);
  ASSERT_TRUE(LoadBlockFromStr(rec, rtServerBackup, [&](TStream& s, uint16_t v) { b.ReadFromStream(s, v); }));
  EXPECT_EQ(b.Id, 3);
  EXPECT_EQ(b.Origin, boConsole);
  EXPECT_EQ(b.Size, 99u);
}

// ---------------------------------------------------------------------------
// The transfer list

TEST(BackupsAndTransfers, AddingAnOwnerAgainUpdatesItsEntry) {
  THubTape tape({hidTransfers});
  TDownloadStatus transfers;
  transfers.HookId = hidTransfers;
  int a = 0, b = 0;
  transfers.Add(&a, 1, {}, {}, "Fish & Chips");
  transfers.Add(&b, 3, {}, {}, "second");
  const TDownloadStatusRec* first = transfers.GetItem(0);
  EXPECT_EQ(first->Text, "Fish && Chips");
  double started = first->StartTime;
  EXPECT_GT(started, 0);
  transfers.SetProgress(&a, 5, 10);
  transfers.Add(&a, 2, {}, {}, "again");
  EXPECT_EQ(transfers.Count(), 2);
  EXPECT_EQ(transfers.GetItem(0)->StartTime, started);
  EXPECT_EQ(transfers.GetItem(0)->Done, 0);
  EXPECT_EQ(transfers.GetItem(0)->Total, 10);
  EXPECT_EQ(transfers.GetItem(0)->Kind, 2u);
  EXPECT_EQ(tape.Events, (std::vector<TAnnounced>{{ccAdd, 0, ""}, {ccAdd, 1, ""}, {ccUpdate, 0, ""}, {ccUpdate, 0, ""}}));

  tape.Reset();
  transfers.SetText(&b, "a&b", 0);
  EXPECT_EQ(transfers.GetItem(1)->Text, "a&&b");
  EXPECT_EQ(transfers.GetItem(1)->Kind, 3u);
  int stranger = 0;
  transfers.SetText(&stranger, "x", 1);
  transfers.SetProgress(&stranger, 1, 1);
  transfers.Remove(&stranger);
  transfers.Cancel(&stranger);
  EXPECT_EQ(tape.Events, (std::vector<TAnnounced>{{ccUpdate, 1, ""}}));
}

TEST(BackupsAndTransfers, CancelCallsTheOwnerThenRemoves) {
  THubTape tape({hidTransfers});
  TDownloadStatus transfers;
  transfers.HookId = hidTransfers;
  int a = 0, b = 0;
  const void* cancelled = nullptr;
  transfers.Add(&a, 1, {}, [&](const void* owner) { cancelled = owner; }, "a");
  transfers.Add(&b, 1, {}, {}, "b");
  tape.Reset();
  transfers.Cancel(&a);
  EXPECT_EQ(cancelled, &a);
  EXPECT_EQ(tape.Events, (std::vector<TAnnounced>{{ccDelete, 0, ""}, {ccAfterDelete, 0, ""}}));
  EXPECT_EQ(transfers.IndexOfOwner(&b), 0);
  EXPECT_EQ(transfers.IndexOfOwner(&a), -1);
  transfers.Clear();
  EXPECT_EQ(transfers.Count(), 0);
}

TEST(BackupsAndTransfers, ActiveTransfersAreTheKindsThatMoveData) {
  for (uint32_t kind = 0; kind < 0x20; ++kind) {
    TDownloadStatus transfers;
    int owner = 0;
    transfers.Add(&owner, kind, {}, {}, "");
    uint32_t low = kind & 0x0F;
    EXPECT_EQ(transfers.HasActiveTransfers(), low == 1 || low == 2 || low == 7 || low == 8) << kind;
  }
}

}  // namespace
