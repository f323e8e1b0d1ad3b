// The assembled main window logged on to its own server, a project open
// with two browser tabs of the fake engine's pages, driven by real input on
// its menus. Shared by the walks of the program's commands and the menu
// input tests. MakeContent fills the project with one of each kind of
// item the windows work on: a bookmark, a snippet, a resource, a tour, a
// task and a forum topic.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FakeBrowserEngine.h"
#include "CommandWalk.h"
#include "LoggedOnWindowTest.h"
#include "MailComposers.h"
#include "analysis/FEncryptFiles.h"
#include "browser/chrome/FStatusWindow.h"
#include "browser/chrome/MainMenu.h"
#include "browser/services/WindowSeams.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/EncryptFilesCommand.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowSession.h"
#include "browser/window/WindowViewer.h"
#include "collab/StickyManager.h"
#include "core/ohooks.h"
#include "core/onist.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "testsupport/LiveClient.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/controls/CCaptionPageControl.h"
#include "ui/forms/FileDialogs.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

#include "core/TimeUtils.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumTours.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectCategories.h"
#include "core/records/ForumPosts.h"
#include "core/records/ToDoListItem.h"
#include "documents/TxwFile.h"
#include "documents/exchange/EditResourceLiveFixture.h"
#include "server/PackedIds.h"
#include "server/RecordBlobs.h"
#include "workspace/HistoryLiveServer.h"

namespace mainwalk {

using walk::TMenuPath;

constexpr const char* kWalkPageA = "http://fake.test/walk-a";
constexpr const char* kWalkPageB = "http://fake.test/walk-b";

// How the hostile pass moves the world under the walk's boxes: the window's
// connection drops; another session of the user deletes for good every
// bookmark, snippet, resource, tour, task and forum topic of the open
// project and deletes its categories; or it does so and marks the project
// itself deleted (the server deletes no project for good while a session
// holds it open).
enum class THostileMode { ConnectionDrops, ItemsDeleted, ProjectDeleted };
inline const char* HostileModeName(THostileMode mode) {
  switch (mode) {
    case THostileMode::ConnectionDrops: return "ConnectionDrops";
    case THostileMode::ItemsDeleted: return "ItemsDeleted";
    case THostileMode::ProjectDeleted: return "ProjectDeleted";
  }
  return "";
}
// The delete modes of every kind of item (a folder's too).
constexpr uint8_t kUnmarkDeleted = 0, kMarkDeleted = 1, kDeleteForGood = 2;
// How long a move may take to reach the window (less than the modal
// watchdog's patience).
constexpr int kMoveWaitMs = 30000;

inline std::string WalkPointer(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }
inline QString WalkCaption(const QAction* action) { return walk::Caption(action); }

// The logged-on window with its menus driven by real input.
class TMenuInputLiveTest : public TLoggedOnWindowTest {
 protected:
  explicit TMenuInputLiveTest(const char* folder) : TLoggedOnWindowTest(folder) { Engine = &FakeEngine; }

  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    TFakeFrame a, b;
    a.Title = "Walk page A";
    a.Text = "The first page of the walk.";
    b.Title = "Walk page B";
    b.Text = "The second page of the walk.";
    b.Selected = "second page";
    FakeEngine.AddPage(kWalkPageA, a);
    FakeEngine.AddPage(kWalkPageB, b);
    seam::SetSeamRecorder([this](const std::string& name) { Seams.push_back(name); });
    SetClockSetter([](double) { return false; });  // the time check never sets the clock
  }
  void TearDown() override {
    seam::SetSeamRecorder({});
    SetClockSetter({});
    // A window that is freed while shown would be asked to close first.
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }

  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  TMainMenu& Menu() { return Window->MainMenu(); }

  void OpenProjectAndPages() {
    if (!Other.Api.SessionHandle) ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
    Project = Other.NewProject("Walked");
    ASSERT_GT(Project, 0);
    ASSERT_TRUE(OpenProject(Project));
    ASSERT_EQ(Window->CurrentProjectId(), Project);
    // Every page load (and reload) ends with the frame's "loaded" notification.
    auto notify = Frame().OnNotify;
    Frame().OnNotify = [this, notify](int code, QWidget* tab, const std::string& text) {
      if (code == kNotifyLoaded) ++Loads;
      if (notify) notify(code, tab, text);
    };
    ShowWindow();
    Baseline();
  }

  // The walked project's items, made by a second client of the same user
  // (the window's lists follow them): the bookmark "Walk mark" in the
  // category "Walking" with "More walking", the snippets "Walk quote",
  // "Second walk quote" and "Third walk quote" (the second in "Wider walks"),
  // the documents "Walk notes" and "Walk table", the tour "Walk tour" of
  // the bookmark, the sticky task "Walk task" and a second task, the forum
  // topic "Walk topic", two bookmarks in the Scrapbook; and bob's bookmark
  // and visit (his bookmark in "Wider walks"), and his change of "Walk mark".
  void MakeContent() {
    ASSERT_NO_FATAL_FAILURE(MakeItems());
    // The Scrapbook holds a bookmark of its own.
    const int32_t scrapbook = Window->Client()->User.ScrapbookFolderId;
    Other.Api.OpenProject(scrapbook, 0x02);
    Other.Api.BookmarkProps(scrapbook, RecordText(testsupport::BookmarkOf(kWalkPageB, "Kept walk page")), "Keep", {});
    Other.Api.BookmarkProps(scrapbook, RecordText(testsupport::BookmarkOf(kWalkPageA, "Second kept page")), "Keep", {});
    ASSERT_TRUE(Other.Sync());
    Other.Api.OpenProject(Project, 0x02);
    // Bob's change of the administrator's bookmark (sent below): its first
    // and its last user differ.
    TEnumBookmark changed;
    {
      const TEnumBookmarks2* bookmarks = Session().Projects()->Switch.Lists().Bookmarks;
      const TEnumBookmark* mark = bookmarks ? bookmarks->FindById(MarkId) : nullptr;
      ASSERT_NE(mark, nullptr);
      changed.Id = mark->Id;
      changed.Url = mark->Url;
      changed.Description = mark->Description;
      changed.Status = mark->Status;
      changed.CategoryId = mark->CategoryId;
      changed.Measures = mark->Measures;
      changed.Keywords = "walking";
    }
    TBrowserClient& client = *Window->Client();
    const TProjectLists& lists = Session().Projects()->Switch.Lists();
    // A second user's bookmark and visit: the views' user filters have someone to tell apart.
    ASSERT_TRUE(Other.NewAccount("bob", "bobpw"));
    ASSERT_TRUE(Bob.ConnectAndLogon(Address(), "bob", "bobpw"));
    for (uint8_t category = 0; category < pcCategoryCount; ++category)
      ASSERT_TRUE(Other.Grant(Bob.UserId, Project, category, prAll));
    Bob.Api.OpenProject(Project, 0x02);
    Bob.Api.BookmarkProps(Project, RecordText(testsupport::BookmarkOf(kWalkPageB, "Bob's mark")), "Wider walks", {});
    TEnumURLs visited;
    TEnumUrl* visit = visited.AddNew();
    visit->Url = "http://fake.test/bobs-visit";
    visit->Title = "Bob's visit";
    visit->Time = NowUTC();
    visit->Seconds = 5;
    visit->Measures = {50, 40, 30, 20, 10};
    Bob.Api.AddUrls(Project, testsupport::ListText(visited));
    Bob.Api.BookmarkProps(Project, RecordText(changed), "", {});
    ASSERT_TRUE(Bob.Sync());
    ASSERT_TRUE(RunUntil([&] {
      return client.Tours.Count() >= 1 && client.Tasks.Count() >= 2 && lists.Bookmarks->Count() >= 2;
    }));
  }

  // The administrator's items of the walked project (MakeContent), made
  // again when the hostile pass has deleted them: once the window's lists
  // hold them, MarkId is "Walk mark"'s id and ResourceId "Walk notes"'s.
  void MakeItems() {
    TBrowserClient& client = *Window->Client();
    Other.Api.OpenProject(Project, 0x02);
    TEnumBookmark bookmark = testsupport::BookmarkOf(kWalkPageA, "Walk mark");
    // Ratings that differ by rating mode.
    bookmark.Measures = {10, 20, 30, 40, 50};
    Other.Api.BookmarkProps(Project, RecordText(bookmark), "Walking", {});
    TEnumSnippet snippet;
    snippet.Caption = "Walk quote";
    snippet.SourceUrl = kWalkPageB;
    snippet.Content = "The second page of the walk.";
    Other.Api.SnippetUpdate(Project, RecordText(snippet), "Walking");
    ASSERT_TRUE(Other.Sync());
    const QByteArray document = TxwHeaderBytes(TPageValues{}) + QByteArray("{\\rtf1\\ansi Walk notes\\par}");
    ResourceId = editrestest::UploadResource(Other, Project, "Walk notes", "walk-notes.txw",
                                             editrestest::Compressed(document.toStdString()));
    ASSERT_GT(ResourceId, 0);
    // Second ones: selecting all selects more than one.
    ASSERT_GT(editrestest::UploadResource(Other, Project, "Walk table", "walk-table.txw",
                                          editrestest::Compressed(document.toStdString())),
              0);
    snippet.Caption = "Second walk quote";
    Other.Api.SnippetUpdate(Project, RecordText(snippet), "Wider walks");
    // Each category keeps an item when the walk moves the first one away.
    snippet.Caption = "Third walk quote";
    Other.Api.SnippetUpdate(Project, RecordText(snippet), "Walking");
    const TEnumBookmark more = testsupport::BookmarkOf("http://fake.test/walk-more", "More walking");
    Other.Api.BookmarkProps(Project, RecordText(more), "Walking", {});
    ASSERT_TRUE(Other.Sync());
    const TProjectLists& lists = Session().Projects()->Switch.Lists();
    const TEnumBookmark* mark = nullptr;
    ASSERT_TRUE(RunUntil([&] {
      for (int i = 0; lists.Bookmarks && !mark && i < lists.Bookmarks->Count(); ++i)
        if (lists.Bookmarks->GetItem(i)->Description == "Walk mark") mark = lists.Bookmarks->GetItem(i);
      return mark && lists.Snippets && lists.Snippets->Count() >= 2 && lists.Resources &&
             lists.Resources->Count() >= 2;
    }));
    MarkId = mark->Id;
    TEnumTour tour;
    tour.Name = "Walk tour";
    Other.Api.ToursUpdate(Project, historylive::TourHeaderText(tour), historylive::TourSitesText({MarkId}));
    TToDoListItem task;
    task.Assignor = Other.UserId;
    task.Assignee = client.GetUserId();
    task.Description = "Walk task";
    task.Priority = 1;
    task.Status = tsPending;
    task.Flags = tfSticky | tfCreated;
    task.Created = NowUTC();
    task.LinkedUrl = kWalkPageA;
    task.Linked = 1;
    Other.Api.TodoUpdate(Project, RecordText(task));
    // A second task: selecting all selects more than one.
    task.Description = "Second walk task";
    task.Flags = tfCreated;
    Other.Api.TodoUpdate(Project, RecordText(task));
    TForumPost topic;
    topic.Flags = fpTopic;
    topic.Title = "Walk topic";
    Other.Api.ForumPostUpdate(Project, RecordText(topic), "");
    ASSERT_TRUE(Other.Sync());
    ASSERT_TRUE(RunUntil([&] { return client.Tours.Count() >= 1 && client.Tasks.Count() >= 2; }));
  }

  // What the main window shows beside its widgets: the page of the current
  // tab, its selection, encoding and text size, the first page's section,
  // the modes of the window, its caption, the checked items of its menus,
  // the pages loaded.
  walk::TFacts MainWindowFacts() {
    walk::TFacts facts;
    if (!Window) return facts;
    THtmlViewerFrame& frame = Frame();
    facts["tabs"] = std::to_string(frame.TabCount());
    facts["current tab"] = WalkPointer(frame.CurrentTab());
    if (TBrowserTabSheet* tab = frame.CurrentBrowserTab()) {
      facts["page"] = tab->URL() + " | " + tab->Title();
      if (auto* host = dynamic_cast<TFakeHost*>(&tab->Browser()->Host())) {
        facts["page selection"] = host->SelectedText();
        facts["encoding"] = host->Encoding();
        facts["zoom"] = std::to_string(host->ZoomLevel());
      }
    }
    facts["section"] = std::to_string(frame.FirstPage().Section());
    facts["text size"] = std::to_string(frame.TextSize());
    facts["offline"] = frame.IsOffline() ? "on" : "off";
    facts["explorer bar"] = frame.ExplorerBarVisible() ? "shown" : "hidden";
    facts["hide"] = Window->HideMode() ? "on" : "off";
    facts["full screen"] = Window->isFullScreen() ? "on" : "off";
    facts["caption"] = Window->windowTitle().toStdString();
    facts["state"] = std::to_string(State());
    facts["project"] = std::to_string(Window->CurrentProjectId());
    if (const TStickyManager* notes = Window->Chrome()->StickyNotes())
      facts["sticky notes"] = notes->Enabled() ? "on" : "off";
    std::set<QAction*> checkable;
    for (QAction* action : Window->findChildren<QAction*>())
      if (action->isCheckable()) checkable.insert(action);
    // (The encodings' menu is made anew as View opens; the page's encoding is a fact of its own.)
    for (QWidget* widget : QApplication::allWidgets())
      if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu != Menu().Menu("miViewEncoding"))
        for (QAction* action : menu->actions())
          if (action->isCheckable()) checkable.insert(action);
    std::string checks;
    for (QAction* action : checkable)
      if (action->isChecked()) checks += (KeyOf(action) + "; ").toStdString();
    facts["checked items"] = checks;
    facts["pages loaded"] = std::to_string(Loads);
    // The page commands the engine carried out (copy, select all, ...).
    std::string commands;
    for (const QString& call : QString::fromStdString(FakeEngine.CallsText()).split("; "))
      if (call.startsWith("exec ")) commands += call.toStdString() + "; ";
    facts["page commands"] = commands;
    // The server's records as the client holds them.
    if (const TProjectLists* lists = Window->OpenProjectLists()) {
      facts["records"] = "bookmarks " + std::to_string(lists->Bookmarks ? lists->Bookmarks->Count() : 0) +
                         ", snippets " + std::to_string(lists->Snippets ? lists->Snippets->Count() : 0) +
                         ", resources " + std::to_string(lists->Resources ? lists->Resources->Count() : 0) +
                         ", visits " + std::to_string(lists->URLs ? lists->URLs->Count() : 0);
      int locked = 0;
      for (int i = 0; lists->Resources && i < lists->Resources->Count(); ++i)
        if (lists->Resources->GetItem(i)->Flags & rfLocked) ++locked;
      facts["locked resources"] = std::to_string(locked);
    }
    TBrowserClient& client = *Window->Client();
    std::string tours;
    for (int i = 0; i < client.Tours.Count(); ++i)
      tours += client.Tours.GetItem(i)->Name + " " + std::to_string(client.Tours.GetItem(i)->Sites.size()) + "; ";
    facts["tours"] = tours;
    facts["tasks"] = std::to_string(client.Tasks.Count());
    return facts;
  }

  void ShowWindow() {
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }

  // ---- the state an item starts from ---------------------------------------------

  bool PageSettled() {
    TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
    return tab && tab->Browser() && !tab->Browser()->Host().Busy();
  }
  // The page in the current tab; asked again when another page (a project's
  // start page opening late) took the tab meanwhile.
  void ShowPage(const char* url) {
    Frame().GoUrl(url, kGoCurrent);
    ProcessMessagesUntil(
        [&] {
          if (!PageSettled()) return false;
          if (Frame().CurrentBrowserTab()->URL() == url) return true;
          Frame().GoUrl(url, kGoCurrent);
          return false;
        },
        kLoggedOnWaitMs);
  }
  // Two browser tabs, the first one current showing page B after page A (so
  // "Back" has somewhere to go), its address in the focused address box; no
  // document tab.
  void Baseline() {
    CloseMenus();
    for (int i = Frame().TabCount() - 1; i >= 0; --i)
      if (auto* document = dynamic_cast<TDocTabSheet*>(Frame().TabAtIndex(i))) Frame().CloseWindow2(document, false);
    if (Window->HideMode()) Window->SetHideMode(false);
    if (Window->isFullScreen()) Window->showNormal();
    if (Frame().IsOffline()) Frame().SetOffline(false);
    Menu().Item("miProjectWorkOffline")->setChecked(false);
    while (Frame().BrowserTabCount() < 2 && Frame().GoUrl(kWalkPageA, kGoNewTab)) {
    }
    for (int i = 0; i < Frame().TabCount(); ++i)
      if (Frame().TabAtIndex(i) != Frame().FirstPageTab() && dynamic_cast<TBrowserTabSheet*>(Frame().TabAtIndex(i))) {
        Frame().ActivateTab(Frame().TabAtIndex(i));
        break;
      }
    TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
    if (tab && tab->URL() != kWalkPageB) {
      ShowPage(kWalkPageA);
      ShowPage(kWalkPageB);
    }
    ProcessMessagesUntil([&] { return PageSettled(); }, kLoggedOnWaitMs);
    QLineEdit* edit = Frame().UrlBox().lineEdit();
    if (edit) {
      edit->setText(kWalkPageB);
      edit->deselect();
      Window->activateWindow();
      QApplication::setActiveWindow(Window.get());
      QTest::qWaitForWindowActive(Window.get(), 2000);
      edit->setFocus();
    }
    ProcessMessages();
  }

  // ---- real input on the menus --------------------------------------------------------

  static QMenu* ActiveMenu() { return walk::ActiveMenu(); }
  static void CloseMenus() { walk::CloseMenus(); }
  static bool Highlight(QMenu* menu, QAction* item) { return walk::Highlight(menu, item); }
  static QString KeyOf(const QAction* action) { return walk::KeyOf(action); }
  static QAction* Find(QMenu* menu, const QString& key) { return walk::Find(menu, key); }
  static QMenu* FollowPath(QMenu* menu, const TMenuPath& path) { return walk::FollowPath(menu, path); }

  // Opens the root the way a user does: the bar's title by a click (the menu
  // pops up), a corner button by a click (its menu runs its own loop, so
  // `inside` runs within it).
  void OpenRoot(QAction* root, const std::function<void()>& inside) {
    QMenuBar* bar = Window->menuBar();
    if (bar->actions().contains(root)) {
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(root).center());
      ProcessMessagesUntil([&] { return ActiveMenu() == root->menu(); }, 5000);
      inside();
      return;
    }
    auto* button = Menu().CornerBar()->findChild<QToolButton*>(root->objectName() + "Button");
    if (!button) button = CornerButtonOf(root);
    ASSERT_NE(button, nullptr) << root->objectName().toStdString();
    bool ran = false;
    QTimer::singleShot(0, Window.get(), [&] {
      ran = true;
      inside();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ProcessMessagesUntil([&] { return ran; }, 5000);
  }
  QToolButton* CornerButtonOf(QAction* root) {
    for (QToolButton* button : Menu().CornerBar()->findChildren<QToolButton*>())
      if ((root->menu() && button->menu() == root->menu()) || button->defaultAction() == root) return button;
    return nullptr;
  }

  // The items of the menu at `path`, as it shows them once open.
  struct TShownItem {
    QString Key, Caption;
    bool Enabled = false, Submenu = false, Checked = false, Grouped = false;
  };
  std::vector<TShownItem> ShownItems(QAction* root, const TMenuPath& path) {
    std::vector<TShownItem> items;
    OpenRoot(root, [&] {
      if (QMenu* menu = FollowPath(ActiveMenu(), path))
        for (QAction* action : menu->actions())
          if (action->isVisible() && !action->isSeparator())
            items.push_back({KeyOf(action), WalkCaption(action), action->isEnabled(), action->menu() != nullptr,
                             action->isChecked(), action->actionGroup() != nullptr});
      CloseMenus();
    });
    CloseMenus();
    return items;
  }
  // Runs `inside` with the item while the menu at `path` is open.
  void WithItem(QAction* root, const TMenuPath& path, const QString& key,
                const std::function<void(QMenu*, QAction*)>& inside) {
    OpenRoot(root, [&] {
      QMenu* menu = FollowPath(ActiveMenu(), path);
      QAction* item = menu ? Find(menu, key) : nullptr;
      if (item) inside(menu, item);
      CloseMenus();
    });
    CloseMenus();
  }

  // Chooses the item as a user does (arrow keys, Return); false when it could not be reached.
  bool Choose(QAction* root, const TMenuPath& path, const QString& key) {
    bool chosen = false;
    WithItem(root, path, key, [&](QMenu* menu, QAction* item) {
      if (item->isEnabled() && Highlight(menu, item)) {
        chosen = true;
        QTest::keyClick(menu, Qt::Key_Return);
      }
    });
    return chosen;
  }

  // ---- the world moving under the walk's boxes (walk::THostile)

  walk::THostile HostileWorld(THostileMode mode, std::set<std::string> boxed) {
    walk::THostile hostile;
    hostile.Mode = HostileModeName(mode);
    hostile.Boxed = std::move(boxed);
    hostile.Tells = [](QDialog& form) { return TellsWhatWent(form); };
    hostile.Answer = [](QDialog& form) { return AnswerLogon(form); };
    hostile.Follows = [mode](const std::string& item, QDialog& form) { return FollowsTheMove(mode, item, form); };
    switch (mode) {
      case THostileMode::ConnectionDrops:
        hostile.Move = [this] { return DropConnection(); };
        hostile.Mend = [this] { LogOnAgain(); };
        break;
      case THostileMode::ItemsDeleted:
        hostile.Move = [this] { return DeleteItemsElsewhere(); };
        hostile.Mend = [this] { MakeItems(); };
        break;
      case THostileMode::ProjectDeleted:
        hostile.Move = [this] { return DeleteProjectElsewhere(); };
        hostile.Mend = [this] { MendWalkedProject(); };
        break;
    }
    return hostile;
  }
  // The boxed items the hostile pass presses: not those that end the
  // session, the program or the server (their own tests move the world
  // under them), nor the blocking of an address, which answered Yes
  // blocks the walk's own pages, nor the export dialog's OK, whose export
  // ends later with a box of its own that takes the answer the dialog walk
  // queued for the dialog's next opening.
  static std::set<std::string> HostileItems(const std::set<std::string>& boxed) {
    static const char* const kSpared[] = {"Project > Login...", "Project > Exit", "Control bar > User",
                                          "Control bar > Display the Login dialog",
                                          "Server console", "Block this URL...", "Export Project > OK"};
    std::set<std::string> items;
    for (const std::string& path : boxed) {
      bool spared = false;
      for (const char* part : kSpared) spared = spared || path.find(part) != std::string::npos;
      if (!spared) items.insert(path);
    }
    return items;
  }
  // The hostile pass's outcome: the world moved under boxes and reached the
  // window each time; after the move each command told what went or showed
  // nothing more, but for the boxes FollowsTheMove lets follow (the rest of
  // the check is that the program lives and the sanitizers say nothing).
  void ExpectHostileWalk(const walk::TCommandWalk& walk, const char* prefix) {
    for (const std::string& box : walk.Followed) std::printf("HOSTILE followed the move: %s\n", box.c_str());
    for (const std::string& box : walk.AfterMove) std::printf("HOSTILE after the move: %s\n", box.c_str());
    std::printf("HOSTILE %s %s boxes=%d told=%d other=%zu (of which let follow %zu)\n", prefix,
                walk.HostileModeName().c_str(), walk.MovedBoxes, walk.ToldBoxes,
                walk.Followed.size() + walk.AfterMove.size(), walk.Followed.size());
    std::fflush(stdout);
    EXPECT_GT(walk.MovedBoxes, 0) << "the world moved under no box";
    std::string faults;
    for (const std::string& fault : walk.HostileFaults) faults += "\n  " + fault;
    EXPECT_TRUE(walk.HostileFaults.empty()) << faults;
    std::string other;
    for (const std::string& box : walk.AfterMove) other += "\n  " + box;
    EXPECT_TRUE(walk.AfterMove.empty()) << "boxes after the move that neither tell what went nor may follow it:"
                                        << other;
  }
  // The boxes that may follow a move without telling what went: each asks
  // or tells about something the move left standing (any mode, when the
  // mode is unset).
  struct TFollowingBox {
    std::optional<THostileMode> Mode;
    std::vector<const char*> Items;  // the ends of the items' paths
    std::vector<const char*> Boxes;  // the starts of the boxes' texts, else their captions
    const char* Why;
  };
  static std::string FollowsTheMove(THostileMode mode, const std::string& item, QDialog& form) {
    static const TFollowingBox kFollowing[] = {
        {std::nullopt, {"Configuration > Setup page > Test..."}, {"Failed to successfully communicate with mail server"},
         "the test talks to the mail server, which no move touches"},
        {std::nullopt, {"Project Manager > Export..."}, {"Project 'Users\\The Administrator\\My Scrapbook' exported"},
         "the manager's selection is the Scrapbook, which no move touches"},
        {std::nullopt, {"Document editor > File > Save As... > External File..."}, {"File '"},
         "the overwrite question is about a file on disk, which no move touches"},
        {std::nullopt, {"Project > Print...", "Page menu in a frame > Print..."}, {"The page \""},
         "the page goes to the printer the dialog chose, which no move touches: one that cannot print is told"},
        {std::nullopt, {"Document editor > File > Close"}, {"Save Document"},
         "the unsaved text has nowhere left on the server: the user keeps it in a file of his choice"},
        {THostileMode::ItemsDeleted, {"Project > Export Project..."}, {"Project 'Work\\Walked' exported"},
         "the walked project stands in this mode"},
        {THostileMode::ItemsDeleted, {"Edit > Document Editor"}, {"New Document or Template"},
         "a new document needs nothing the move took, in a project that stands"},
        {THostileMode::ItemsDeleted, {"New Category...", "Other Projects...", "Add Note..."},
         {"Snippet exceeds your copyright warning level", "Snippet Description"},
         "the snippet's category is chosen after the move (a new one by its name), in a project that stands"},
    };
    auto* box = qobject_cast<QMessageBox*>(&form);
    const QString text = box ? box->text() : form.windowTitle();
    auto endsWith = [&item](const char* end) {
      const std::string tail(end);
      return item.size() >= tail.size() && item.compare(item.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const TFollowingBox& following : kFollowing)
      if (!following.Mode || *following.Mode == mode)
        for (const char* end : following.Items)
          for (const char* start : following.Boxes)
            if (endsWith(end) && text.startsWith(QString::fromUtf8(start))) return following.Why;
    return {};
  }
  // What a command may show once the world moved: the message that says
  // what went, or the logon a lost connection asks for.
  static bool TellsWhatWent(QDialog& form) {
    // (The logon comes with the offer of a new project.)
    if (form.inherits("TLogonForm") || form.inherits("TNewProjectWizForm")) return true;
    auto* box = qobject_cast<QMessageBox*>(&form);
    if (!box) return false;
    const QString text = box->text();
    return text.contains("was deleted by another user") || text.contains("connection was lost", Qt::CaseInsensitive) ||
           text.contains("no longer exists") ||
           // The time check asks no record of the session (and finds no time server here).
           text.startsWith("Time difference could not be calculated");
  }
  // The window's connection closes; true once its session has ended (the
  // client let its lists go).
  bool DropConnection() {
    const TBrowserClient& client = *Window->Client();
    const uint32_t serial = client.SessionSerial();
    if (TRPC* connection = Window->Connection()) connection->Disconnect();
    // (The logon it asks for may be answered meanwhile: a new session.)
    return ProcessMessagesUntil([&] { return !client.SessionOpen() || client.SessionSerial() != serial; },
                                kMoveWaitMs);
  }
  // The logon a lost connection asks for (turned down, it would end the
  // program) is filled in as the user does; the offer after it turned down.
  static std::optional<int> AnswerLogon(QDialog& dialog) {
    if (auto* form = qobject_cast<TLogonForm*>(&dialog)) {
      form->SetLocal(true);
      form->SetUserName("admin");
      form->editPassword->setText("secret");
      return static_cast<int>(QDialog::Accepted);
    }
    if (qobject_cast<TNewProjectWizForm*>(&dialog)) return static_cast<int>(QDialog::Rejected);
    return std::nullopt;
  }
  // The user logs on again (when the logon was not asked for yet, it is
  // now); the walked project opens again.
  void LogOnAgain() {
    ClearModalAnswers();
    for (int i = 0; i < 3; ++i)
      AnswerNextModal([](QDialog& dialog) { return AnswerLogon(dialog).value_or(QDialog::Rejected); });
    EXPECT_TRUE(RunUntil([&] { return State() == csLoggedOn && Window->CurrentProjectId() != 0; }))
        << "logged on again";
    ClearModalAnswers();
    if (Window->CurrentProjectId() != Project) EXPECT_TRUE(OpenProject(Project));
    EXPECT_TRUE(ShowsProject(Project));
  }
  // The ids of a list's records.
  template <class TList>
  static std::vector<int32_t> IdsOf(const TList* list) {
    std::vector<int32_t> ids;
    for (int i = 0; list && i < list->Count(); ++i) ids.push_back(list->GetItem(i)->Id);
    return ids;
  }
  // The rows of a bookmark list that are bookmarks (a bookmark deleted for
  // good stays a row of the project's visits).
  static int Bookmarked(const TEnumBookmarks2* list) {
    int bookmarked = 0;
    for (int i = 0; list && i < list->Count(); ++i) bookmarked += (list->GetItem(i)->Status & kBookmarked) != 0;
    return bookmarked;
  }
  // The categories a user made (the two every project has left out).
  static std::vector<int32_t> CustomCategoryIds(const TProjectCategories* list) {
    std::vector<int32_t> ids;
    for (int i = 0; list && i < list->Count(); ++i)
      if (list->GetItem(i)->Id > 1) ids.push_back(list->GetItem(i)->Id);
    return ids;
  }
  // The user's other session deletes the open project's items for good;
  // true once the window's lists have let them go. (Records that reach the
  // window meanwhile are deleted as they come.)
  bool DeleteItemsElsewhere() {
    if (!Window->OpenProjectLists()) return false;
    TBrowserClient& client = *Window->Client();
    Other.Api.OpenProject(Project, 0x02);
    // The ids sent, by kind (each kind counts its own ids).
    std::map<int, std::set<int32_t>> sent;
    bool sending = false;
    auto fresh = [&sent, &sending](int kind, std::vector<int32_t> ids) {
      std::erase_if(ids, [&](int32_t id) { return !sent[kind].insert(id).second; });
      sending = sending || !ids.empty();
      return ids;
    };
    auto count = [](const auto* list) { return list ? list->Count() : 0; };
    // What is left, sending the deletes of what was not sent yet.
    auto left = [&] {
      const TProjectLists* now = Window->OpenProjectLists();
      if (!now) return std::string();
      if (auto ids = fresh(0, IdsOf(now->Bookmarks)); !ids.empty())
        Other.Api.BookmarkDeletePend(Project, PackIds(ids), kDeleteForGood);
      if (auto ids = fresh(1, IdsOf(now->Snippets)); !ids.empty())
        Other.Api.SnippetDelete(Project, PackIds(ids), kDeleteForGood);
      if (auto ids = fresh(2, IdsOf(now->Resources)); !ids.empty())
        Other.Api.ResourceDeletePend(Project, PackIds(ids), kDeleteForGood);
      if (auto ids = fresh(3, IdsOf(now->ForumPosts)); !ids.empty())
        Other.Api.ForumPostDelete(Project, PackIds(ids), kDeleteForGood);
      if (auto ids = fresh(4, IdsOf(&client.Tours)); !ids.empty())
        Other.Api.ToursDelete(Project, PackIds(ids), kDeleteForGood);
      if (auto ids = fresh(5, IdsOf(&client.Tasks)); !ids.empty()) Other.Api.TodoDelete(PackIds(ids), kDeleteForGood);
      // A category goes as the categories dialog's Delete sends it: its id
      // with no name. ("Unknown" and the unbookmarked list stay for good.)
      for (int32_t id : fresh(6, CustomCategoryIds(now->Categories))) {
        TProjectCategoryRec gone;
        gone.Id = static_cast<uint16_t>(id);
        Other.Api.CategoryUpdate(Project, CategoryToStr(gone));
        sending = true;
      }
      if (sending) {
        sending = false;
        Other.Sync();
      }
      const int counts[] = {Bookmarked(now->Bookmarks),        count(now->Snippets), count(now->Resources),
                            count(now->ForumPosts),            client.Tours.Count(), client.Tasks.Count(),
                            int(CustomCategoryIds(now->Categories).size())};
      std::string text;
      for (int n : counts) text += std::to_string(n) + " ";
      return text == "0 0 0 0 0 0 0 " ? std::string() : text;
    };
    const bool gone = ProcessMessagesUntil([&] { return left().empty(); }, kMoveWaitMs);
    EXPECT_TRUE(gone) << "left (bookmarks, snippets, resources, forum posts, tours, tasks, categories): " << left();
    return gone;
  }
  // The user's other session deletes the open project's items and marks
  // the project deleted; true once the window has heard of both.
  bool DeleteProjectElsewhere() {
    if (!DeleteItemsElsewhere()) return false;
    Other.Api.FolderDelete(Project, kMarkDeleted);
    const TEnumFolders2& folders = Window->Client()->Folders;
    const bool marked = Other.Sync() && ProcessMessagesUntil([&] {
      const TEnumFolder* folder = folders.FindById(Project);
      return !folder || folder->IsDeleted();
    }, kMoveWaitMs);
    EXPECT_TRUE(marked) << "the project's mark reached the window";
    return marked;
  }
  // The walked project unmarked and, as the window closed it on hearing of
  // the mark, opened again as the user opens it; its items made again.
  void MendWalkedProject() {
    Other.Api.FolderDelete(Project, kUnmarkDeleted);
    EXPECT_TRUE(Other.Sync());
    const TEnumFolders2& folders = Window->Client()->Folders;
    EXPECT_TRUE(RunUntil([&] {
      const TEnumFolder* folder = folders.FindById(Project);
      return folder && !folder->IsDeleted();
    })) << "the project's unmark reached the window";
    if (Window->CurrentProjectId() != Project) EXPECT_TRUE(OpenProject(Project));
    MakeItems();
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
  TWalkDesktop Desktop;
  testsupport::TLiveClient Other;  // the same user elsewhere: makes the walked project and its items
  testsupport::TLiveClient Bob;    // another user of the walked project
  int32_t Project = 0, ResourceId = 0, MarkId = 0;
  int Loads = 0;
  std::vector<std::string> Seams, Dialogs;
};

// The walked project with its items in the shown window, and the walk that
// goes over it; `awaited` names the items another change mends, `boxed`
// the items that open a box (the hostile pass presses those). With a
// hostile mode set the same walk is the hostile pass (walk::THostile).
class TWalkedProjectTest : public TMenuInputLiveTest {
 protected:
  TWalkedProjectTest(const char* folder, const std::map<std::string, std::string>& awaited,
                     const std::set<std::string>& boxed)
      : TMenuInputLiveTest(folder), fAwaited(awaited), fBoxed(boxed) {}

  void OpenWalkedProject() {
    OpenLoggedOnWindow();
    ASSERT_NO_FATAL_FAILURE(OpenProjectAndPages());
    ASSERT_NO_FATAL_FAILURE(MakeContent());
    MailThroughOwnComposer(*Window);
    Walk = std::make_unique<walk::TCommandWalk>(Desktop);
    Walk->ExtraFacts = [this] { return MainWindowFacts(); };
    if (HostileMode) Walk->MakeHostile(HostileWorld(*HostileMode, HostileItems(fBoxed)));
  }
  void TearDown() override {
    Walk.reset();
    if (Window) FreeComposers(*Window);
    TMenuInputLiveTest::TearDown();
  }
  void ExpectWalked(const char* prefix) {
    if (HostileMode) {
      ExpectHostileWalk(*Walk, prefix);
      return;
    }
    walk::ExpectOnlyAwaitedProblems(*Walk, prefix, fAwaited);
    walk::ExpectBoxedItemsListed(*Walk, fBoxed);
  }

  std::unique_ptr<walk::TCommandWalk> Walk;
  std::optional<THostileMode> HostileMode;

 private:
  const std::map<std::string, std::string>& fAwaited;
  const std::set<std::string>& fBoxed;
};

// The hostile pass of a walked project's walk, once per way the world moves.
template <class TWalkTest>
class THostileWalkTest : public TWalkTest, public testing::WithParamInterface<THostileMode> {
 protected:
  void SetUp() override {
    this->HostileMode = this->GetParam();
    TWalkTest::SetUp();
  }
};

inline std::string HostileTestName(const testing::TestParamInfo<THostileMode>& info) {
  return HostileModeName(info.param);
}
inline constexpr THostileMode kHostileModes[] = {THostileMode::ConnectionDrops, THostileMode::ItemsDeleted,
                                                 THostileMode::ProjectDeleted};

}  // namespace mainwalk
