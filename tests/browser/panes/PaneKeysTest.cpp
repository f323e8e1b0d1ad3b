// The Delete key in the open project's bookmark pane sends the selected
// bookmarks' ids for the open project; Expand All and Collapse All open and
// close the pane's groups.
#include "browser/panes/PaneKeys.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <memory>

#include "browser/panes/ProjectPanes.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasProject.h"
#include "server/PackedIds.h"
#include "ui/forms/FBase.h"

namespace {

// Tests the pane keys on real project panes with a client that records the delete request instead
// of sending it. SetUp installs the hub, fills the lists, attaches them to the panes and waits for
// the fill; the tests then send key events to the bookmarks view or call ExpandAllGroups on it.
class TPaneKeyRecorder : public TBrowserClient {
 public:
  void BookmarkDeletePend(int32_t projectid, const std::string& ids, uint8_t flags) override {
    Project = projectid;
    UnpackIds(ids, Ids);
    Flags = flags;
  }
  int32_t Project = 0;
  std::vector<int32_t> Ids;
  uint8_t Flags = 0;
};

class PaneKeys : public testing::Test {
 protected:
  void SetUp() override {
    SetMainHub(&Hub);
    Bookmarks.HookId = hidBookmarks;
    Categories.HookId = hidCategories;
    Categories.AddWithId(TProjectCategories::kUnknownName, 1);  // the group the bookmarks go in
    for (int32_t id = 1; id <= 3; ++id) {
      auto b = std::make_unique<TEnumBookmark>();
      // The ids are 10, 20 and 30, so a request carrying row numbers instead of ids would be
      // noticed.
      b->Id = id * 10;
      b->Url = "http://127.0.0.1/" + std::to_string(id);
      b->CategoryId = 1;
      b->Status = kBookmarked;  // the pane shows bookmarks, not visited links
      Bookmarks.Merge(std::move(b));
    }
    Lists.ProjectId = 5;
    Lists.Bookmarks = &Bookmarks;
    Lists.Categories = &Categories;
    Panes->AttachPanes(&Lists);
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Panes->Filled(); }, 10000));
  }
  void TearDown() override {
    // Unused answers are dropped so that they can't answer a dialog in the next test.
    ClearModalAnswers();
    // The panes are destroyed while the hub and the lists attached to them still exist.
    Panes.reset();
    SetMainHub(nullptr);
  }
  void PressDelete(QWidget* view, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The event goes straight to the view, so the test does not depend on keyboard focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, modifiers);
    QCoreApplication::sendEvent(view, &press);
  }

  THooks Hub{MainHubFirst, MainHubLast};
  TEnumBookmarks2 Bookmarks{TReplicaContext{}};
  TProjectCategories2 Categories{TReplicaContext{}};
  TProjectLists Lists;
  std::unique_ptr<TProjectPanes> Panes = std::make_unique<TProjectPanes>();
  TPaneKeyRecorder Client;
};

}  // namespace

TEST_F(PaneKeys, DeleteMarksTheSelectedBookmarksOfTheOpenProject) {
  // The project id comes from a callback; it returns 5, the same as Lists.ProjectId, and the
  // request must carry it.
  TPaneKeys keys(*Panes, Client, [] { return 5; });
  TReportView& view = *Panes->Bookmarks().View();
  // The rows are placed in slices after the fill.
  ASSERT_TRUE(ProcessMessagesUntil(
      [&] {
        view.SelectRecords({Bookmarks.GetItem(0), Bookmarks.GetItem(2)});
        return view.SelectedRecords().size() == 2;
      },
      10000));
  std::string asked;
  AnswerNextModal([&](QDialog& box) {
    asked = static_cast<QMessageBox&>(box).text().toStdString();
    return int(QMessageBox::Ok);
  });
  PressDelete(&view);
  EXPECT_EQ(asked, "Mark 2 bookmark(s) for deletion ?");
  EXPECT_EQ(Client.Project, 5);
  EXPECT_EQ(Client.Ids, (std::vector<int32_t>{10, 30}));
  EXPECT_EQ(Client.Flags, 1);

  // With the old ids cleared, any further request would show. Shift+Delete is pressed while the
  // two rows are still selected, so only the modifier can stop it; the plain key follows with
  // nothing selected.
  Client.Ids.clear();
  PressDelete(&view, Qt::ShiftModifier);
  view.ClearSelection();
  PressDelete(&view);
  EXPECT_TRUE(Client.Ids.empty()) << "Shift+Delete is not the command; no selection asks nothing";
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

TEST_F(PaneKeys, ExpandAndCollapseAllFollowTheMenuItemsTag) {
  TReportView& view = *Panes->Bookmarks().View();
  // All the bookmarks are in category 1, so the first top-level row is their group.
  const QModelIndex group = view.model()->index(0, 0);
  ASSERT_TRUE(view.model()->hasChildren(group)) << "the bookmarks are grouped by category";
  // 0 closes the groups and 1 opens them. Closing first makes the second check prove a real
  // change.
  ExpandAllGroups(view, 0);
  EXPECT_FALSE(view.isExpanded(group));
  ExpandAllGroups(view, 1);
  EXPECT_TRUE(view.isExpanded(group));
}
