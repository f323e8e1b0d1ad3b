// The pane operations reached the way a user reaches them: a right click on
// the selected rows of a pane on the first page, then a click on the menu's
// item; what the user is asked and told, and what the server stored.
#include <sys/stat.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <functional>
#include <sstream>

#include "PaneOperationsLive.h"
#include "browser/panes/PaneKinds.h"
#include "browser/panes/PaneMenus.h"
#include "browser/panes/PaneViewSettings.h"
#include "browser/services/ResourceJobs.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/HtmlTabStrip.h"
#include "documents/exchange/OEditResource.h"
#include "documents/exchange/FOpenWith.h"
#include "ui/adapters/ReportView.h"
#include "ui/forms/FileDialogs.h"
#include "web/tab/OBrowserTab.h"

namespace {

constexpr int kPaneMenuWaitMs = 10000;

class PaneOperationsMenuLive : public TPaneOperationsLive {
 protected:
  TPaneMenus& Menus() { return *Session().PaneMenus(); }
  TReportView* PaneView(TPaneKind pane) { return PaneAdapter(Session().Projects()->Panes, pane)->View(); }
  // The pane's section on the first page, the rows selected, a right click
  // on the first; then a click on the item.
  void ChooseOnRows(TPaneKind pane, const std::vector<const void*>& rows, const std::string& item) {
    THtmlViewerFrame& frame = *Window->Viewer();
    frame.ActivateTab(frame.FirstPageTab());
    frame.ShowCorehallSection(pane);
    ProcessMessages();
    TReportView* view = PaneView(pane);
    ASSERT_FALSE(rows.empty());
    view->ClearSelection();
    view->ShowRecord(rows.front());
    view->SelectRecords(rows);
    const QPoint at = view->visualRect(view->ReportModel()->IndexOf(rows.front())).center();
    QMenu* menu = Menus().Menu(pane);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    if (!menu->isVisible()) {
      // What the platform sends after a right click (QTest's clicks go to the widget straight).
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
      QApplication::sendEvent(view->viewport(), &event);
    }
    ASSERT_TRUE(ProcessMessagesUntil([menu] { return menu->isVisible(); }, kPaneMenuWaitMs));
    QAction* action = Menus().Item(item);
    ASSERT_TRUE(action && action->isVisible() && action->isEnabled()) << item;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    ProcessMessages();
  }
  // The window shown; ann and bob; bob's project "Lasers", on which ann
  // holds every right.
  void OpenBobsLasers() {
    OpenLoggedOnWindow();
    Window->resize(1000, 700);
    Window->show();
    ASSERT_NO_FATAL_FAILURE(MakePeople());
    Lasers = NewProject(Bob, "Lasers", Ann, prAll);
    ASSERT_GT(Lasers, 0);
  }

  // Ann logs on (her last project opens first), then opens the project and
  // waits for its resources in the pane.
  void OpenAsAnn(int32_t project, size_t resources) {
    ASSERT_NO_FATAL_FAILURE(LogOnAs("ann", "annpw", Ann.UserId));
    ASSERT_TRUE(RunUntil([&] {
      const TProjectSwitcher& switcher = Session().Projects()->Switch;
      return Window->CurrentProjectId() != 0 && switcher.Lists().Project &&
             switcher.Lists().Project->Id == Window->CurrentProjectId() && switcher.UserProjectStateLoaded();
    }));
    ASSERT_TRUE(OpenProject(project));
    ASSERT_TRUE(RunUntil([&] { return Lists().Resources && Lists().Resources->IsComplete(); }));
    ASSERT_TRUE(RunUntil(
        [&] { return PaneAdapter(Session().Projects()->Panes, pkResources)->Model().Enumerate().size() == resources; }));
  }
  // Answers the next modal form, which must be the Open With chooser, with `act`.
  void AnswerChooser(int& offered, const std::function<void(TOpenWithForm&)>& act) {
    AnswerNextModal([&offered, act](QDialog& dialog) {
      auto* chooser = qobject_cast<TOpenWithForm*>(&dialog);
      if (!chooser) {
        ADD_FAILURE() << "the chooser was expected, not " << dialog.windowTitle().toStdString();
        return int(QDialog::Rejected);
      }
      ++offered;
      act(*chooser);
      return chooser->result();
    });
  }
  // "Open With..." on the resource's row, answered by a program picked with
  // "Other...": a script that notes the file it was given and its text in
  // Note(); true once the note is there.
  bool OpenWithPickedProgram(const std::string& resource, int& offered) {
    const std::string program = fFolder.filePath("picked.sh").toStdString();
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << Note() << ".part'\ncat \"$1\" >> '" << Note()
                           << ".part'\nmv '" << Note() << ".part' '" << Note() << "'\n";
    ::chmod(program.c_str(), 0700);
    AnswerChooser(offered, [program](TOpenWithForm& chooser) {
      AnswerNextFileDialog(program);
      QTest::mouseClick(chooser.OtherButton(), Qt::LeftButton);
    });
    ChooseOnRows(pkResources, {ResourceRecords({resource}).front()}, "miProjectResourcesOpenWith");
    return !HasFatalFailure() && RunUntil([&] { return QFileInfo::exists(QString::fromStdString(Note())); });
  }
  std::string Note() const { return fFolder.filePath("picked.note").toStdString(); }
  QTemporaryDir fFolder;

  int32_t Lasers = 0;
};

}  // namespace

// Ann, in bob's author-locked project, deletes three bookmarks from the
// Bookmarks pane's menu and locks and unlocks her resource from the
// Resources pane's.
TEST_F(PaneOperationsMenuLive, DeleteAndLockFromThePaneMenus) {
  ASSERT_NO_FATAL_FAILURE(OpenBobsLasers());
  const int32_t lasers = Lasers;
  ASSERT_TRUE(AddBookmark(Ann, lasers, "Ann's laser", "Lasers"));
  for (const char* name : {"Bob's laser", "Bob's maser"}) ASSERT_TRUE(AddBookmark(Bob, lasers, name, "Lasers"));
  const int32_t spectrum = AddResource(lasers, Ann.UserId, "Ann's spectrum");
  ASSERT_GT(spectrum, 0);
  ASSERT_TRUE(LockProject(lasers));
  // Set up as in the test above (a project another user made and locked
  // opens for ann with its record).
  ASSERT_TRUE(LockProject(lasers));
  ASSERT_NO_FATAL_FAILURE(LogOnAs("ann", "annpw", Ann.UserId));
  ASSERT_TRUE(OpenLoaded(lasers));
  ASSERT_TRUE(RunUntil([&] { return PaneAdapter(Session().Projects()->Panes, pkBookmarks)->Model().Enumerate().size() == 3; }));

  std::vector<const void*> rows;
  for (const TEnumBookmark* bookmark : BookmarkRecords({"Ann's laser", "Bob's laser", "Bob's maser"}))
    rows.push_back(bookmark);
  AnswerBox(QMessageBox::Ok);
  AnswerBox(QMessageBox::Ok);
  ASSERT_NO_FATAL_FAILURE(ChooseOnRows(pkBookmarks, rows, "miProjectBookmarksDelete"));
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(Boxes, (std::vector<std::string>{
                       "Delete 3 bookmark(s) ?",
                       "2 bookmarks are author locked - you must be the creator of these bookmarks to delete"}));
  for (const auto& [id, row] : ServerBookmarks(lasers))
    if (row.Status & kBookmarked)
      EXPECT_EQ((row.Status & kBookmarkMarked) != 0, row.Description == "Ann's laser") << row.Description;

  ASSERT_TRUE(RunUntil([&] { return PaneAdapter(Session().Projects()->Panes, pkResources)->Model().Enumerate().size() == 1; }));
  const void* resourceRow = ResourceRecords({"Ann's spectrum"}).front();
  ASSERT_NO_FATAL_FAILURE(ChooseOnRows(pkResources, {resourceRow}, "miProjectResourcesLock"));
  ASSERT_TRUE(SyncWindow());
  EXPECT_NE(ServerResource(lasers, spectrum).Flags & rfLocked, 0);
  // The pane shows the lock once it arrives; then "&Unlock..." asks first.
  ASSERT_TRUE(RunUntil([&] { return ResourceRecords({"Ann's spectrum"}).front()->Flags & rfLocked; }));
  Boxes.clear();
  AnswerBox(QMessageBox::Yes);
  ASSERT_NO_FATAL_FAILURE(
      ChooseOnRows(pkResources, {ResourceRecords({"Ann's spectrum"}).front()}, "miProjectResourcesUnlock"));
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(Boxes, std::vector<std::string>{"Unlock 'Ann's spectrum'?"});
  EXPECT_EQ(ServerResource(lasers, spectrum).Flags & rfLocked, 0);
}

// Ann opens her resource with "Open With..." from the Resources pane's menu:
// the resource is fetched, the chooser offers the desktop's applications
// for its local copy, and a program picked with "Other..." gets that copy.
TEST_F(PaneOperationsMenuLive, OpenWithFromTheResourcesMenuHandsTheLocalCopyToTheChosenProgram) {
  ASSERT_NO_FATAL_FAILURE(OpenBobsLasers());
  const int32_t lasers = Lasers;
  ASSERT_GT(AddResource(lasers, Ann.UserId, "Ann's spectrum"), 0);
  ASSERT_NO_FATAL_FAILURE(OpenAsAnn(lasers, 1));

  int offered = 0;
  ASSERT_TRUE(OpenWithPickedProgram("Ann's spectrum", offered)) << Window->LastShownBox().Text;
  EXPECT_EQ(offered, 1);
  std::ifstream in(Note());
  std::string copy;
  std::getline(in, copy);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(QFileInfo(QString::fromStdString(copy)).fileName().toStdString(), "data.csv");
  EXPECT_EQ(text.str(), "wavelength,intensity\n");
}

// A page viewed from the Resources pane lives as long as its tab: once the
// tab is closed with its close button, "Open With..." on the resource offers
// the chooser; a second "Open With..." of the copy so opened offers it again
// (a Cancel there leaves the copy to the program showing it).
TEST_F(PaneOperationsMenuLive, OpenWithAfterAViewWhoseTabWasClosedOffersTheChooser) {
  ASSERT_NO_FATAL_FAILURE(OpenBobsLasers());
  const int32_t lasers = Lasers;
  ASSERT_GT(AddResource(lasers, Ann.UserId, "Ann's page", "page.html", "<html><body>Lasers</body></html>"), 0);
  ASSERT_NO_FATAL_FAILURE(OpenAsAnn(lasers, 1));
  TEditResourcesManager* jobs = ResourceJobs(Window->Client());
  ASSERT_TRUE(jobs);
  THtmlViewerFrame& frame = *Window->Viewer();

  // View: the page opens in a browser tab of its own.
  ASSERT_NO_FATAL_FAILURE(ChooseOnRows(pkResources, {ResourceRecords({"Ann's page"}).front()}, "miProjectResourcesView"));
  TBrowserTabSheet* page = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (int i = 0; i < frame.TabCount() && !page; ++i)
      if (auto* tab = dynamic_cast<TBrowserTabSheet*>(frame.TabAtIndex(i)); tab && tab->ResourceJobId() != 0) page = tab;
    return page != nullptr;
  })) << Window->LastShownBox().Text;
  ASSERT_EQ(jobs->Jobs().size(), 1u);

  // Its close button (and Yes to the question): the view job ends with the tab.
  // The question names the tab by its caption, the page's title once it loaded.
  THtmlTabStrip& strip = frame.Strip();
  ASSERT_TRUE(RunUntil([&] { return strip.tabText(frame.IndexOfTab(page)) == "Ann's page"; }))
      << strip.tabText(frame.IndexOfTab(page)).toStdString();
  const QRect close = strip.CloseRect(frame.IndexOfTab(page));
  ASSERT_FALSE(close.isNull());
  AnswerBox(QMessageBox::Yes);
  QTest::mouseClick(&strip, Qt::LeftButton, {}, close.center());
  ASSERT_TRUE(RunUntil([&] { return frame.IndexOfTab(page) < 0 && jobs->Jobs().empty(); }))
      << "the view ended with its tab";
  EXPECT_EQ(Boxes, std::vector<std::string>{"Close tab \"Ann's page\"?"});

  // "Open With...": the chooser, and the program picked gets the copy.
  int offered = 0;
  ASSERT_TRUE(OpenWithPickedProgram("Ann's page", offered)) << Window->LastShownBox().Text;
  EXPECT_EQ(offered, 1);

  // Again: the chooser again, for the copy already here; Cancel keeps it.
  AnswerChooser(offered, [](TOpenWithForm& chooser) {
    QTest::mouseClick(chooser.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
  });
  ASSERT_NO_FATAL_FAILURE(ChooseOnRows(pkResources, {ResourceRecords({"Ann's page"}).front()}, "miProjectResourcesOpenWith"));
  ASSERT_TRUE(RunUntil([&] { return offered == 2; })) << Window->LastShownBox().Text;
  EXPECT_EQ(jobs->Jobs().size(), 1u);
}
