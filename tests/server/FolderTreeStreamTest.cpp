// The folder tree as an id-range stream over Folders.dat: what a client
// with a cached window receives, the deleted ranges, rows added or deleted
// while the download runs, and the changes a finished stream carries.
#include <algorithm>
#include <set>

#include "StreamTestUtil.h"

using namespace servertest;

namespace {

constexpr double kLongAgo = 0;
constexpr double kOneDay = 1.0;

// Folders.dat with ids from the first-run folders up to at least 105, rows
// 40 to 50 deleted.
class FolderTreeStream : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    Session = LoggedOn(Messages);  // first: a new account brings folders of its own
    OnServer([&] {
      for (int32_t id = 0, n = 0; id < 105; ++n) {
        id = Server->CreateFolder(0, 0, 0, "folder " + std::to_string(n), fkFolder);
        ASSERT_GT(id, 0) << LastErr().Text;
      }
      for (int32_t id = 40; id <= 50; ++id) ASSERT_TRUE(Server->DeleteFolder(id));
    });
    Ids = TableIds(TServerTable::Folders, "FolderId");
    ASSERT_TRUE(std::find(Ids.begin(), Ids.end(), 39) != Ids.end());
    ASSERT_TRUE(std::find(Ids.begin(), Ids.end(), 51) != Ids.end());
    OnServer([&] { Future = Server->Clock.Utc() + kOneDay; });
    Messages->Clear();
  }

  // What one whole download brought.
  struct TDownload {
    std::pair<int32_t, int32_t> Header;
    TRanges Gaps;
    std::vector<int32_t> Ids;
    std::vector<TMessage> Messages;
  };
  TDownload Download(uint32_t handle, double since, int32_t low, int32_t high) {
    OnServer([&] { Session->FolderEnum(handle, since, low, high); });
    TDownload out;
    out.Messages = Drive(Session, *Messages, handle, chFolders);
    EXPECT_FALSE(out.Messages.empty());
    if (out.Messages.empty()) return out;
    EXPECT_EQ(out.Messages[0].Code, 0x8200 | chFolders) << "the header comes first";
    out.Header = HeaderOf(out.Messages[0].Text);
    for (const TMessage& m : out.Messages) {
      if (m.Code == (scDeletedRanges | chFolders)) {
        TRanges ranges = RangesOf(m.Text);
        out.Gaps.insert(out.Gaps.end(), ranges.begin(), ranges.end());
      } else if (IsChunk(m, chFolders)) {
        auto folders = ListOf<TEnumFolders>(m.Text);
        for (const auto& folder : folders->Items()) out.Ids.push_back(folder->Id);
      }
    }
    return out;
  }
  std::vector<int32_t> IdsWhere(const std::function<bool(int32_t)>& keep) const {
    std::vector<int32_t> out;
    std::copy_if(Ids.begin(), Ids.end(), std::back_inserter(out), keep);
    return out;
  }

  std::vector<int32_t> Ids;  // the table's ids when the test starts
  double Future = 0;         // later than every row's LastModified
  std::shared_ptr<TMessageLog> Messages;
  TRecordedSession* Session = nullptr;
};

TEST_F(FolderTreeStream, AClientGetsWhatItLacksAndTheRangesThatWentAway) {
  const int32_t last = Ids.back();
  struct {
    const char* Name;
    bool Newer;  // the client's copy is newer than every row
    int32_t Low, High;
    std::function<bool(int32_t)> Sent;
    TRanges Gaps;
  } cases[] = {
      {"holds 1..100, current", true, 1, 100, [](int32_t id) { return id > 100; }, {{40, 50}}},
      {"holds nothing", false, 0, 0, [](int32_t) { return true; }, {{40, 50}}},
      {"holds 1..100, outdated", false, 1, 100, [](int32_t) { return true; }, {{40, 50}}},
      {"holds 60..80, current", true, 60, 80, [](int32_t id) { return id < 60 || id > 80; }, {{40, 50}}},
      {"holds beyond the table", true, 1, last + 95, [](int32_t) { return false; }, {{40, 50}, {last + 1, last + 95}}},
  };
  uint32_t handle = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDownload d = Download(++handle, c.Newer ? Future : kLongAgo, c.Low, c.High);
    EXPECT_EQ(d.Header, std::make_pair(Ids.front(), last));
    EXPECT_EQ(d.Ids, IdsWhere(c.Sent));
    EXPECT_EQ(d.Gaps, c.Gaps);
  }
}

TEST_F(FolderTreeStream, AnUnchangedCacheReceivesNoRecordsOnlyTheGap) {
  // Rows up to 100 only, as the client holds them.
  OnServer([&] {
    for (int32_t id : Ids)
      if (id > 100) ASSERT_TRUE(Server->DeleteFolder(id));
  });
  TDownload d = Download(3, Future, 1, 100);
  EXPECT_TRUE(d.Ids.empty());
  EXPECT_EQ(d.Gaps, (TRanges{{40, 50}}));
  auto chunks = Chunks(d.Messages, chFolders);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].Code, scChunk | mcFirstChunk | chFolders);
}

TEST_F(FolderTreeStream, AnEmptyTableEndsAtOnceAndDropsWhatTheClientHeld) {
  OnServer([&] { ASSERT_TRUE(Server->Table(TServerTable::Folders)->EmptyTable()); });
  TDownload d = Download(4, Future, 1, 30);
  EXPECT_EQ(d.Header, std::make_pair(1, 0));
  EXPECT_EQ(d.Gaps, (TRanges{{1, 30}}));
  EXPECT_TRUE(d.Ids.empty());
  EXPECT_EQ(Chunks(d.Messages, chFolders).size(), 1u);
}

TEST_F(FolderTreeStream, ChangesDuringTheDownloadComeAsBroadcastsAndLaterOnesUnderTheHandle) {
  constexpr uint32_t kHandle = 21;
  OnServer([&] { Session->FolderEnum(kHandle, kLongAgo, 0, 0); });
  auto first = Chunks(WithValue(*Messages, kHandle), chFolders);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(HasMore(first[0]));
  auto firstIds = ListOf<TEnumFolders>(first[0].Text);
  ASSERT_EQ(firstIds->Count(), 20);
  const int32_t walked = firstIds->GetItem(4)->Id;

  // A folder added and one already sent deleted, between two chunks.
  TEnumFolder late;
  late.Name = "late";
  late.Kind = fkFolder;
  OnServer([&] {
    ASSERT_TRUE(Server->SaveFolder(late, true));
    ASSERT_TRUE(Server->DeleteFolder(walked));
  });
  auto added = Messages->WithCode(ccAdd | chFolders);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].Value, static_cast<int32_t>(kHandle));
  TEnumFolder announced;
  ASSERT_TRUE(LoadRecordText(added[0].Text, announced));
  EXPECT_EQ(announced.Id, late.Id);
  auto deleted = Messages->WithCode(ccDelete | chFolders);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].Text, IdText(walked));

  // The download brings every row it started with, the new one not, and no
  // range it reports as deleted holds a row that exists.
  std::vector<TMessage> all = Drive(Session, *Messages, kHandle, chFolders);
  std::vector<int32_t> received;
  TRanges gaps;
  for (const TMessage& m : all) {
    if (IsChunk(m, chFolders)) {
      auto folders = ListOf<TEnumFolders>(m.Text);
      for (const auto& folder : folders->Items()) received.push_back(folder->Id);
    }
    if (m.Code == (scDeletedRanges | chFolders)) {
      TRanges r = RangesOf(m.Text);
      gaps.insert(gaps.end(), r.begin(), r.end());
    }
  }
  EXPECT_EQ(received, Ids);
  for (int32_t id : TableIds(TServerTable::Folders, "FolderId"))
    for (const auto& [low, high] : gaps) EXPECT_FALSE(id >= low && id <= high) << id << " reported deleted";

  // The finished stream carries later changes under its handle until cancelled.
  Messages->Clear();
  OnServer([&] {
    late.Name = "renamed";
    ASSERT_TRUE(Server->SaveFolder(late, true));
  });
  auto changed = Messages->WithCode(ccUpdate | chFolders);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].Value, static_cast<int32_t>(kHandle));
  Messages->Clear();
  OnServer([&] {
    Session->AsyncCancel(kHandle);
    ASSERT_TRUE(Server->DeleteFolder(late.Id));
  });
  EXPECT_TRUE(WithValue(*Messages, kHandle).empty());
}

}  // namespace
