// The open project's panes: attaching fills one pane per turn of the event
// loop, a later attach or a detach overtakes the steps still queued, and
// the panes follow their lists afterwards.
#include "browser/ProjectPanes.h"

#include <gtest/gtest.h>

#include <memory>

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
