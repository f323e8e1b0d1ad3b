// Saving a snapshot in the assembled main window by real input on its menus,
// against its own server: the user's state in the project is written back
// only over a state the window received; over one it never had (its stored
// copy could not be read) the save is refused and the user told.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "MainWindowWalk.h"
#include "browser/viewer/FNewSnapshot.h"
#include "browser/viewer/SnapshotCommands.h"
#include "core/records/UserProjectBlob.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/ServerCore.h"

namespace {

class SnapshotWindowLive : public mainwalk::TMenuInputLiveTest {
 protected:
  SnapshotWindowLive() : TMenuInputLiveTest("snapshot-window") {}

  // The server's stored state of the logged-on user in the project.
  std::string StoredState(int32_t project) {
    std::string blob;
    TBrowserServer& server = *Window->Server();
    const int32_t user = Window->Client()->GetUserId();
    server.RunInThread([&] { return server.RecordRows().LoadUserProjectBlob(user, project, blob) ? 1 : 0; });
    return blob;
  }
  bool StoreState(int32_t project, const std::string& blob) {
    TBrowserServer& server = *Window->Server();
    const int32_t user = Window->Client()->GetUserId();
    return server.RunInThread([&] { return server.RecordRows().SaveUserProjectBlob(user, project, blob) ? 1 : 0; }) == 1;
  }
  // "Windows" as the menu bar shows it.
  QAction* WindowsMenu() {
    for (QAction* root : Window->menuBar()->actions())
      if (root->menu() && root->menu()->objectName() == "miWindows") return root;
    return nullptr;
  }
  // The window's open box (an error the window reported), closed with a click on its OK.
  bool CloseOpenBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->button(QMessageBox::Ok)) {
        // The box may delete itself once answered.
        const QPointer<QMessageBox> shown(box);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        return RunUntil([&] { return !shown || !shown->isVisible(); });
      }
    return false;
  }
};

}  // namespace

TEST_F(SnapshotWindowLive, ASnapshotIsWrittenBackOnlyOverAStateTheWindowReceived) {
  OpenLoggedOnWindow();
  ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
  ShowWindow();

  TUserProjectBlob earlier;
  earlier.Timer1 = 2.5;
  TUrlSnapshot* kept = earlier.Snapshots.AddNew();
  kept->Title = "Earlier";
  kept->AddEntry()->Url = mainwalk::kWalkPageA;
  const std::string readable = RecordText(earlier);
  const struct {
    const char* Name;
    std::string Stored;
    bool Received;
  } cases[] = {
      {"Unreadable state", readable.substr(0, readable.size() - 3), false},
      {"Received state", readable, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const int32_t project = Other.NewProject(c.Name);
    ASSERT_GT(project, 0);
    ASSERT_TRUE(StoreState(project, c.Stored));

    const std::string boxBefore = Window->LastShownBox().Text;
    Window->AskToOpenProject(project);
    if (c.Received) {
      ASSERT_TRUE(ShowsProject(project));
    } else {
      // The window says it could not read the state, and keeps the project open.
      ASSERT_TRUE(RunUntil([&] {
        return Window->CurrentProjectId() == project && Window->LastShownBox().Text != boxBefore;
      })) << OnScreen();
      ASSERT_TRUE(CloseOpenBox());
      EXPECT_FALSE(Session().Projects()->Switch.UserProjectStateLoaded());
    }
    Baseline();

    // The title "Reading list" for the snapshot; Yes to overwriting a used
    // slot; every box's text kept.
    std::vector<std::string> boxes;
    for (int i = 0; i < 3; ++i)
      AnswerNextModal([&boxes](QDialog& form) {
        if (auto* title = qobject_cast<TNewSnapshotForm*>(&form)) {
          title->SetTitle("Reading list");
          return static_cast<int>(QDialog::Accepted);
        }
        auto* box = qobject_cast<QMessageBox*>(&form);
        if (!box) return static_cast<int>(QDialog::Rejected);
        boxes.push_back(box->text().toStdString());
        return static_cast<int>(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
      });
    // The first slot, as the menu captions it from the window's copy of the state.
    const TUrlSnapshot* first = Window->Client()->UserProject.Snapshots.GetItem(0);
    const std::string slot = SnapshotSlotCaption(0, first ? *first : TUrlSnapshot{});
    ASSERT_TRUE(Choose(WindowsMenu(), {"Spotkeeper Snapshots", "&Save Spotkeeper Snapshot"},
                       QString::fromStdString(slot)));
    ClearModalAnswers();
    ASSERT_TRUE(SyncWindow());

    const std::string stored = StoredState(project);
    if (!c.Received) {
      EXPECT_EQ(stored, c.Stored) << "what the server holds stays as it was";
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes.back(), kSnapshotNotSaved);
      continue;
    }
    EXPECT_EQ(boxes, std::vector<std::string>{"A snapshot titled \"Earlier\" already exists in this slot - overwrite it?"});
    TUserProjectBlob state;
    ASSERT_TRUE(LoadRecordText(stored, state));
    ASSERT_GE(state.Snapshots.Count(), 1);
    EXPECT_EQ(state.Snapshots.Items[0].Title, "Reading list");
    EXPECT_GT(state.Snapshots.Items[0].Count(), 0);
    EXPECT_DOUBLE_EQ(state.Timer1, 2.5) << "the rest of the state goes back as it came";
  }
}
