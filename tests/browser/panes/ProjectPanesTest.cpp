// The open project's panes: attaching fills one pane per turn of the event
// loop, a later attach or a detach overtakes the steps still queued (a
// large list's fill too: nothing of the project left ever shows), and the
// panes follow their lists, during a fill and afterwards.
#include "browser/panes/ProjectPanes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <initializer_list>
#include <memory>
#include <vector>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasProject.h"

namespace {

class ProjectPanesFill : public testing::Test {
 protected:
  void SetUp() override {
    SetMainHub(&Hub);
    Bookmarks.HookId = hidBookmarks;
    Categories.HookId = hidCategories;
    for (int32_t id = 1; id <= 3; ++id) AddBookmark(id);
    Lists.ProjectId = 5;
    Lists.Bookmarks = &Bookmarks;
    Lists.Categories = &Categories;
  }
  void TearDown() override {
    Panes.reset();
    SetMainHub(nullptr);
  }
  void AddBookmark(int32_t id) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->Url = "http://127.0.0.1/" + std::to_string(id);
    b->CategoryId = 1;
    b->Status = kBookmarked;
    Bookmarks.Merge(std::move(b));
  }
  int Shown() { return Panes->Bookmarks().Model().ItemCount(); }

  THooks Hub{MainHubFirst, MainHubLast};
  TEnumBookmarks2 Bookmarks{TReplicaContext{}};
  TProjectCategories2 Categories{TReplicaContext{}};
  TProjectLists Lists;
  std::unique_ptr<TProjectPanes> Panes = std::make_unique<TProjectPanes>();
};

}  // namespace

TEST_F(ProjectPanesFill, FillsOnLaterTurnsAndThenFollowsTheList) {
  Panes->AttachPanes(&Lists);
  EXPECT_FALSE(Panes->Filled());
  EXPECT_EQ(Shown(), 0) << "nothing during the switch itself";
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Panes->Filled(); }, 10000));
  EXPECT_EQ(Shown(), 3);
  EXPECT_EQ(Panes->LinkSummary().Model().ItemCount(), 3);
  AddBookmark(4);
  EXPECT_EQ(Shown(), 4) << "a new record shows without a reload";
  Panes->AttachPanes(nullptr);
  EXPECT_EQ(Shown(), 0);
  AddBookmark(5);
  EXPECT_EQ(Shown(), 0) << "detached panes no longer follow";
}

// While a list downloads its chunks (bracketed merges) wait to be laid out
// together, however short the list; once it is complete a change shows at once.
TEST_F(ProjectPanesFill, ADownloadingListsChunksGatherAndACompleteListsChangesShowAtOnce) {
  Bookmarks.ProjectId = Lists.ProjectId;
  Bookmarks.CacheLoaded = true;
  Bookmarks.DownloadComplete = false;
  Panes->ResetPaneColumns();  // the panes' views, as the window sets them
  Panes->AttachPanes(&Lists);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Panes->Filled(); }, 10000));
  auto chunk = [&](std::initializer_list<int32_t> ids) {
    Bookmarks.BeginUpdate();
    for (int32_t id : ids) AddBookmark(id);
    Bookmarks.EndUpdate();
  };
  auto laidOut = [&] { return Panes->RowCount(TCountedPane::ProjectBookmarks); };
  ASSERT_EQ(laidOut(), 3);
  chunk({4, 5});
  EXPECT_EQ(laidOut(), 3) << "a chunk waits for the gather interval";
  ASSERT_TRUE(ProcessMessagesUntil([&] { return laidOut() == 5; }, 10000));
  Bookmarks.DownloadComplete = true;
  AnnounceChange(static_cast<const TEnumBookmarks*>(&Bookmarks), hidBookmarks, ccDownloadComplete);
  chunk({6});
  EXPECT_EQ(laidOut(), 6) << "the download is over";
}

TEST_F(ProjectPanesFill, ADetachOvertakesTheQueuedSteps) {
  Panes->AttachPanes(&Lists);
  Panes->AttachPanes(nullptr);
  EXPECT_TRUE(Panes->Filled());
  ProcessMessagesUntil([] { return false; }, 50);
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(Panes->LinkSummary().Model().ItemCount(), 0);
  // Freed with steps queued: nothing runs on the freed panes.
  Panes->AttachPanes(&Lists);
  Panes.reset();
  ProcessMessagesUntil([] { return false; }, 50);
}

namespace {

// Two projects with lists large enough to fill over several turns.
class ProjectPanesSecondSwitch : public ProjectPanesFill {
 protected:
  void SetUp() override {
    ProjectPanesFill::SetUp();
    for (int32_t id = 4; id <= kOldRows; ++id) AddBookmark(id);
    Other.HookId = hidBookmarks;
    for (int32_t id = 1; id <= kNewRows; ++id) {
      auto b = std::make_unique<TEnumBookmark>();
      b->Id = 100000 + id;
      b->Url = "http://127.0.0.1/other/" + std::to_string(id);
      b->CategoryId = 1;
      Other.Merge(std::move(b));
    }
    OtherLists.ProjectId = 6;
    OtherLists.Bookmarks = &Other;
    OtherLists.Categories = &Categories;
    for (TReportModel* m : {&Panes->Bookmarks().Model(), &Panes->LinkSummary().Model()}) m->FillSlice = 100;
  }
  // Every record a pane holds or shows comes from the other project.
  bool OnlyTheOtherProject(TBookmarkRVProxy& pane) {
    for (const auto& b : Bookmarks.Items())
      if (pane.Model().Contains(b.get())) return false;
    for (const void* rec : pane.Model().Enumerate())
      if (static_cast<const TEnumBookmark*>(rec)->Id <= 100000) return false;
    return true;
  }
  static constexpr int32_t kOldRows = 1500, kNewRows = 700;
  TEnumBookmarks2 Other{TReplicaContext{}};
  TProjectLists OtherLists;
};

}  // namespace

TEST_F(ProjectPanesSecondSwitch, ASwitchWhileFillingShowsNothingOfTheProjectLeft) {
  Panes->AttachPanes(&Lists);
  // Into the link summary's fill: the bookmark pane is done or under way.
  for (int pass = 0; pass < 4; ++pass) QCoreApplication::processEvents();
  ASSERT_FALSE(Panes->Filled());
  Panes->AttachPanes(nullptr);
  Panes->AttachPanes(&OtherLists);
  for (int pass = 0; pass < 100000 && !Panes->Filled(); ++pass) {
    ASSERT_TRUE(OnlyTheOtherProject(Panes->LinkSummary())) << "pass " << pass;
    ASSERT_TRUE(OnlyTheOtherProject(Panes->Bookmarks())) << "pass " << pass;
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(Panes->Filled());
  EXPECT_EQ(Panes->LinkSummary().Model().ItemCount(), kNewRows);
  EXPECT_TRUE(OnlyTheOtherProject(Panes->LinkSummary()));
  // The old list's later changes reach nobody.
  AddBookmark(kOldRows + 1);
  Bookmarks.DeleteId(5);
  EXPECT_EQ(Panes->LinkSummary().Model().ItemCount(), kNewRows);
  EXPECT_TRUE(OnlyTheOtherProject(Panes->LinkSummary()));
}

TEST_F(ProjectPanesSecondSwitch, AListChangedWhileItsPaneFillsShowsEveryRecordOnce) {
  Panes->AttachPanes(&Lists);
  TReportModel& links = Panes->LinkSummary().Model();
  for (int pass = 0; pass < 100000 && !links.Filling(); ++pass) QCoreApplication::processEvents();
  ASSERT_TRUE(links.Filling());
  AddBookmark(kOldRows + 1);   // new
  Bookmarks.DeleteId(kOldRows);  // not reached yet
  Bookmarks.DeleteId(1);       // taken already
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Panes->Filled(); }, 10000));
  std::vector<int32_t> ids;
  for (const void* rec : links.Enumerate()) ids.push_back(static_cast<const TEnumBookmark*>(rec)->Id);
  std::vector<int32_t> expected;
  for (const auto& b : Bookmarks.Items()) expected.push_back(b->Id);
  EXPECT_EQ(ids, expected);
}
