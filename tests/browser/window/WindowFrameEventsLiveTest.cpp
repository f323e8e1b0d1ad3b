// The whole main window, logged on against its own server with a project
// open: the view frame's questions (leaving a page, a blocked address) and
// reports (discarded frames) reach the window, and the remote pointer's
// position places its panel.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <string>
#include <vector>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "browser/chrome/BrowserCommands.h"
#include "browser/chrome/MainMenu.h"
#include "browser/chrome/RemotePointerPanel.h"
#include "browser/services/BookmarkServices.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowSession.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumURLs.h"
#include "core/records/EnumUser.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicasCached.h"
#include "server/RecordBlobs.h"
#include "testsupport/LiveClient.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/OURLFrame.h"
#include "web/tab/ZTWWebBrowser.h"
#include "workspace/FBookmarkProps.h"

namespace {

// Drives a logged-on main window whose pages come from a scripted engine, and checks what passes
// between the view frame, the window and the server. Tests that need a project start with
// OpenWindowWithProject, which waits until the frame's events are enabled, and then load a page
// with OpenPage to have a frame to act on. Changes made by a second session, and replies from the
// server, arrive through the message loop, so the tests poll for them instead of checking straight
// after the call. Menus and dialogs are answered by handlers installed beforehand.
class WindowFrameEventsLive : public TLoggedOnWindowTest {
 protected:
  WindowFrameEventsLive() : TLoggedOnWindowTest("window-frame-events") { Engine = &FakeEngine; }

  // The project is made by a second session, which ends with this method, and the window then
  // opens it by id like any project on the server.
  void OpenWindowWithProject() {
    OpenLoggedOnWindow();
    testsupport::TLiveClient b;
    ASSERT_TRUE(b.ConnectAndLogon(Address(), "admin", "secret"));
    Project = b.NewProject("Frames");
    ASSERT_GT(Project, 0);
    ASSERT_TRUE(OpenProject(Project));
    ASSERT_EQ(Window->CurrentProjectId(), Project);
    // With the project's record its name shows, which lets the frame's page events through.
    ASSERT_TRUE(RunUntil([&] { return Frame().EventsEnabled(); }));
  }
  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  // A browser tab showing the page, current.
  TBrowserTabSheet* OpenPage(const std::string& url) {
    Frame().GoUrl(url, kGoNewTab);
    // The tab can carry the address before its frames exist, so both are awaited: callers go
    // straight to Frames().front().
    if (!ProcessMessagesUntil([&] {
          TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
          return tab && tab->URL() == url && !tab->Frames().empty();
        }, 5000)) {
      // A timeout reports how far the load came, the tab's address and frame count or no tab, and
      // the null result stops the caller at its own assertion.
      TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
      ADD_FAILURE() << (tab ? tab->URL() + " frames " + std::to_string(tab->Frames().size()) : std::string("no tab"));
      return nullptr;
    }
    return Frame().CurrentBrowserTab();
  }

  // Members of this class are destroyed before those of the base class, so a window left to the
  // base's destructor would outlive its engine.
  TFakeEngine FakeEngine;  // TearDown frees the window before it
  int32_t Project = 0;
};

}  // namespace

TEST_F(WindowFrameEventsLive, LeavingAPageAsksThroughTheLinkMenuOnlyWithTightFocus) {
  OpenWindowWithProject();
  TBrowserTabSheet* tab = OpenPage("http://127.0.0.1:9/first.html");
  ASSERT_NE(tab, nullptr);
  TURLFrame& page = *tab->Frames().front();
  std::vector<std::string> captions;
  std::string answer;  // the handler of the item chosen; empty dismisses the menu
  // Stands in for the popup: it notes the captions, then returns the item whose data names the
  // wanted handler, as if clicked, or null, as if the menu was dismissed.
  Frame().PopupMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
    captions.clear();
    for (QAction* item : menu.actions()) captions.push_back(item->text().toStdString());
    for (QAction* item : menu.actions())
      if (!answer.empty() && item->data().toString().toStdString() == answer) return item;
    return nullptr;
  };
  // The first case would choose the cancel item yet expects no cancel, so it fails if the menu is
  // asked without the flag.
  struct TCase {
    const char* what;
    uint16_t userFlags;
    std::string choice;
    bool menuShown, cancelled;
  } cases[] = {
      {"no tight focus", 0, "miBrowserCancelClick", false, false},
      {"continue", ufTightFocus, "miBrowserContinueNavClick", true, false},
      {"cancel", ufTightFocus, "miBrowserCancelClick", true, true},
      {"dismissed", ufTightFocus, "", true, true},
  };
  const uint16_t flags = Window->Client()->User.Flags;
  for (const TCase& c : cases) {
    // Only the tight-focus bit is exchanged; the user's other flags stay as the logon set them.
    Window->Client()->User.Flags = static_cast<uint16_t>((flags & ~ufTightFocus) | c.userFlags);
    // One placeholder entry marks a menu that did not open: size 1 means not shown, and a menu
    // with its two navigation items gives 2 or more.
    captions = {"(not shown)"};
    answer = c.choice;
    bool cancel = false;
    Frame().LeavePage(*tab, page.Entry(), cancel);
    EXPECT_EQ(cancel, c.cancelled) << c.what;
    EXPECT_EQ(captions.size() > 1, c.menuShown) << c.what;
    if (c.menuShown) {
      EXPECT_NE(std::find(captions.begin(), captions.end(), "&Continue Navigation"), captions.end()) << c.what;
      EXPECT_NE(std::find(captions.begin(), captions.end(), "Ca&ncel Navigation"), captions.end()) << c.what;
    }
  }
}

TEST_F(WindowFrameEventsLive, DiscardedFramesAreReportedToTheServerForTheOpenProject) {
  OpenWindowWithProject();
  TWindowProjects& projects = *Session().Projects();
  // The list must exist and be complete before it is counted, or records still arriving would pass
  // for the new visit.
  ASSERT_TRUE(RunUntil([&] { return projects.Switch.Lists().URLs && projects.Switch.Lists().URLs->IsComplete(); }));
  const int before = projects.Switch.Lists().URLs->Count();
  TBrowserTabSheet* tab = OpenPage("http://127.0.0.1:9/visited.html");
  ASSERT_NE(tab, nullptr);
  std::vector<const TURLFrame*> frames;
  for (const auto& frame : tab->Frames()) frames.push_back(frame.get());
  Frame().FramesClosed(*tab, frames);
  ASSERT_NE(Window->PendingUrls(), nullptr);
  EXPECT_EQ(Window->PendingUrls()->Count(), 0) << "flushed at once";
  // The server keeps the visit and sends it back to the project's list.
  ASSERT_TRUE(RunUntil([&] { return projects.Switch.Lists().URLs->Count() > before; }));
  bool found = false;
  for (const auto& visit : projects.Switch.Lists().URLs->Items()) found = found || visit->Url == "http://127.0.0.1:9/visited.html";
  EXPECT_TRUE(found);
}

TEST_F(WindowFrameEventsLive, ABlockedAddressIsRefusedAndSaysWhy) {
  OpenWindowWithProject();
  // Another session blocks the address on the server; the window's list follows.
  testsupport::TLiveClient b;
  ASSERT_TRUE(b.ConnectAndLogon(Address(), "admin", "secret"));
  TBannedURL blocked;
  blocked.UrlPattern = "blocked.invalid";
  b.Api.BanUrlUpdate(1, RecordText(blocked));
  // The ban reaches the window by way of the server; navigating before it is in the client's list
  // would find no match.
  ASSERT_TRUE(RunUntil([&] { return Window->Client()->BannedURLs.FindMatch("http://blocked.invalid/") != nullptr; }));
  std::vector<std::string> said;
  AnswerNextModal([&said](QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    said.push_back(box ? box->text().toStdString() : std::string("(not a box)"));
    return static_cast<int>(QMessageBox::Ok);
  });
  TBrowserTabSheet* tab = OpenPage("http://127.0.0.1:9/allowed.html");
  ASSERT_NE(tab, nullptr);
  // The host is in capitals while the pattern is in small letters, so the match has to ignore
  // case; the message quotes the pattern, not the address.
  Frame().GoUrl("http://BLOCKED.invalid/page", kGoCurrent);
  RunUntil([&] { return !said.empty(); });
  EXPECT_EQ(said, (std::vector<std::string>{"The URLs containing \"blocked.invalid\" are blocked"}));
  // The condition is never true, so this just runs messages for 100 ms and gives a navigation that
  // slipped through time to change the tab's address.
  ProcessMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(tab->URL(), "http://127.0.0.1:9/allowed.html") << "the page stayed";
}

TEST_F(WindowFrameEventsLive, ThePointersPositionPlacesItsPanel) {
  OpenLoggedOnWindow();
  auto* panel = Frame().findChild<TRemotePointerPanel*>("RemotePointer");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isVisible());
  // Narrower than the screen: the screen's right edge lies beyond the pages.
  Window->resize(700, 500);
  Window->show();
  Window->Hooks().Fire(chPointer, 16384, {});  // the right edge, the top
  EXPECT_TRUE(panel->isVisible());
  // Placed by its left edge at the screen's right the panel would lie outside, so its x is held to
  // the frame's width less its own.
  EXPECT_EQ(panel->pos(), QPoint(Frame().width() - panel->width(), 0)) << "whole inside the pages";
  // Dragging it to the screen's top left sends the move; the server's echo
  // places it there.
  const QPoint grab(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, grab, panel->mapToGlobal(grab), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(panel, &press);
  // The screen position is (5, 5) and the panel is held 5 pixels in from its corner, so that
  // corner lands on (0, 0).
  QMouseEvent move(QEvent::MouseMove, grab, grab, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(panel, &move);
  EXPECT_TRUE(RunUntil([&] { return panel->pos() == QPoint(0, 0); })) << panel->pos().x() << "," << panel->pos().y();
}

TEST_F(WindowFrameEventsLive, AddBookmarkToProjectBookmarksTheCurrentPageThroughTheDialog) {
  OpenWindowWithProject();
  TWindowProjects& projects = *Session().Projects();
  ASSERT_TRUE(RunUntil([&] { return projects.Switch.Lists().Bookmarks && projects.Switch.Lists().Bookmarks->IsComplete(); }));
  ASSERT_NE(OpenPage("http://127.0.0.1:9/worth-keeping.html"), nullptr);
  std::vector<std::string> captions;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = qobject_cast<TBookmarkPropertiesForm*>(&dialog);
    if (!form) return static_cast<int>(QDialog::Rejected);
    ProcessMessagesUntil([&] { return !form->LookupRunning(); }, 10000);
    captions.push_back(form->windowTitle().toStdString());
    form->cbCategory->setEditText("Claims");
    form->btnOk->click();
    return static_cast<int>(QDialog::Rejected);  // the click has ended it
  });
  // The dialog runs inside trigger(), so the captions can be counted on the next line, while the
  // stored bookmark has to be waited for.
  Window->MainMenu().Item("miProjectAddToProjectBookmarks")->trigger();
  EXPECT_EQ(captions.size(), 1u) << "the bookmark dialog ran";
  ASSERT_TRUE(ProcessMessagesUntil([&] {
    return projects.Switch.Lists().Bookmarks->IndexOfURL("http://127.0.0.1:9/worth-keeping.html") >= 0;
  }, 5000)) << "stored by the server and back in the project's list; " << Window->LastShownBox().Text << " / "
       << projects.Switch.Lists().Bookmarks->Count() << " " << (captions.empty() ? "" : captions[0]);
}

TEST_F(WindowFrameEventsLive, ThePageMenuOffersTheBookmarkPropertiesOnlyForTheProjectsCommentedBookmark) {
  OpenWindowWithProject();
  TWindowProjects& projects = *Session().Projects();
  ASSERT_TRUE(RunUntil([&] { return projects.Switch.Lists().Bookmarks && projects.Switch.Lists().Bookmarks->IsComplete(); }));
  const std::string url = "http://127.0.0.1:9/commented.html";
  TBrowserTabSheet* tab = OpenPage(url);
  ASSERT_NE(tab, nullptr);
  // Both start at the opposite of what the first right click must give, so a menu that does not
  // open or lacks the items fails the test.
  bool linkItemsOn = false, propertiesShown = true;
  Frame().PopupMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
    for (QAction* item : menu.actions()) {
      if (item->objectName() == "miAddScrapbook") linkItemsOn = item->isEnabled();
      if (item->objectName() == "miBookmarkProperties") propertiesShown = item->isVisible();
    }
    return nullptr;
  };
  auto& host = dynamic_cast<TFakeHost&>(tab->Browser()->Host());
  host.SimulateRightClick(host.Frames()[0].Id);
  EXPECT_TRUE(linkItemsOn) << "project commands are on with a project open";
  EXPECT_FALSE(propertiesShown) << "the page is no bookmark of the project";

  testsupport::TLiveClient b;
  ASSERT_TRUE(b.ConnectAndLogon(Address(), "admin", "secret"));
  TEnumBookmark commented;
  commented.Url = url;
  commented.Description = "commented page";
  commented.CategoryId = 1;
  commented.Status = kBookmarked;
  ASSERT_TRUE(b.AddBookmarks(Project, {commented}));
  ASSERT_TRUE(RunUntil([&] { return projects.Switch.Lists().Bookmarks->IndexOfURL(url) >= 0; }));
  // The first click left propertiesShown false, so true can come only from this second menu, with
  // the page and the project unchanged and just the bookmark added.
  host.SimulateRightClick(host.Frames()[0].Id);
  EXPECT_TRUE(propertiesShown) << "the page is the project's commented bookmark";
  EXPECT_EQ(Window->Services().Bookmarks()->PageBookmarkUrl(), url) << "noted for the properties item";
}
