// A user's walk through the Project Organizer in the assembled main window,
// logged on as "ann" to the window's own server: "bob" made "Lasers" with two
// bookmarks and a resource, and ann works in it through real clicks, keys
// and drops on the first page's look-out bar and panes, the address box and
// the Explorer bar. Bob's own client follows each change live in replicas of
// the project's lists; his author lock holds against ann's Delete and
// against cvclient logged on as ann.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BookmarkDropFiles.h"
#include "PaneOperationsLive.h"
#include "ServedPages.h"
#include "WindowDropSupport.h"
#include "browser/panes/PaneKinds.h"
#include "browser/panes/PaneMenus.h"
#include "browser/panes/PaneViewSettings.h"
#include "browser/panes/ProjectPanes.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/ExplorerBar.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/HtmlTabStrip.h"
#include "browser/viewer/ViewerToolbar.h"
#include "core/records/EnumTours.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasProject.h"
#include "server/ServerErrors.h"
#include "testsupport/PythonPeers.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ReportView.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/controls/EzRgnBtn.h"
#include "web/tab/OBrowserTab.h"
#include "workspace/FBookmarkProps.h"
#include "workspace/FProjects.h"
#include "workspace/FTourProps.h"

// cvclient is built beside the program.
#define CV_CLIENT_PATH (QFileInfo(QString::fromUtf8(CV_PROGRAM_PATH)).dir().filePath("cvclient"))
#include "server/ClientProcess.h"
#undef CV_CLIENT_PATH

namespace {

constexpr int kWalkMenuWaitMs = 10000;
constexpr const char* kWalkLockedText =
    "2 bookmarks are author locked - you must be the creator of these bookmarks to delete";

// Bob's client's view of the project: its lists as his window would hold them.
struct TBobsView {
  explicit TBobsView(testsupport::TLiveClient& bob, int32_t project)
      : Context{&bob.Api, &bob.Hub(), nullptr, nullptr},
        Bookmarks(Context),
        Urls(Context),
        Resources(Context),
        Categories(Context),
        Tours(Context) {
    bob.Api.OpenProject(project, 0x02);
    Bookmarks.SetProject(project, {});
    Urls.SetProject(project, {});
    Resources.SetProject(project, {});
    Categories.SetProject(project);
    Tours.Bookmarks = &Bookmarks;
    Tours.Resources = &Resources;
    Tours.SetProject(project);
  }
  ~TBobsView() {
    Tours.SetProject(0);
    Categories.SetProject(0);
    Resources.SetProject(0, {});
    Urls.SetProject(0, {});
    Bookmarks.SetProject(0, {});
  }
  bool Complete() const { return Bookmarks.IsComplete() && Urls.IsComplete() && Resources.IsComplete(); }
  const TEnumBookmark* Bookmark(const std::string& url) const {
    for (const auto& bookmark : Bookmarks.Items())
      if (bookmark->Url == url) return bookmark.get();
    return nullptr;
  }
  int32_t CategoryNamed(const std::string& name) const {
    for (int i = 0; i < Categories.Count(); ++i)
      if (Categories.GetItem(i)->Name == name) return Categories.GetItem(i)->Id;
    return 0;
  }
  bool Visited(const std::string& url) const {
    for (const auto& entry : Urls.Items())
      if (entry->Url == url) return true;
    return false;
  }

  TReplicaContext Context;
  TEnumBookmarks2 Bookmarks;
  TEnumURLS2 Urls;
  TEnumResources2 Resources;
  TProjectCategories2 Categories;
  TEnumTours2 Tours;
};

class OrganizerWalkLive : public TPaneOperationsLive {
 protected:
  void TearDown() override {
    if (Window && Session().PaneMenus())
      for (TPaneKind pane : {pkBookmarks, pkNavigation, pkResources, pkScrapbook})
        if (QMenu* menu = Session().PaneMenus()->Menu(pane)) menu->hide();
    BobsView.reset();
    TPaneOperationsLive::TearDown();
  }

  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  TFirstPage& Organizer() { return Frame().FirstPage(); }
  TPaneMenus& Menus() { return *Session().PaneMenus(); }
  TReportView& View(TPaneKind pane) { return *PaneAdapter(Session().Projects()->Panes, pane)->View(); }
  int Rows(TCountedPane pane) { return Session().Projects()->Panes.RowCount(pane); }

  // A click on the tab of the strip.
  void ClickTab(QWidget* tab) {
    THtmlTabStrip& strip = Frame().Strip();
    const int index = Frame().IndexOfTab(tab);
    ASSERT_GE(index, 0);
    QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.tabRect(index).center());
    ASSERT_TRUE(RunUntil([&] { return Frame().CurrentTab() == tab; }));
  }
  // Ctrl+O on the window, a click on the project's node in the Project
  // Manager and on its Open button.
  void OpenInProjectManager(int32_t project) {
    Window->activateWindow();
    QApplication::setActiveWindow(Window.get());
    QTest::keyClick(Window.get(), Qt::Key_O, Qt::ControlModifier);
    TProjectsForm* manager = nullptr;
    ASSERT_TRUE(RunUntil([&] {
      manager = Window->ProjectsWindow().Form();
      return manager && manager->isVisible() && manager->TreeProxy()->FindNode(project);
    }));
    QTreeWidgetItem* node = manager->TreeProxy()->FindNode(project);
    manager->tvProjects->scrollToItem(node);
    QTest::mouseClick(manager->tvProjects->viewport(), Qt::LeftButton, {},
                      manager->tvProjects->visualItemRect(node).center());
    ASSERT_EQ(manager->SelectedId(), project);
    ASSERT_TRUE(RunUntil([&] { return manager->btnOpen->isEnabled(); }));
    QTest::mouseClick(manager->btnOpen, Qt::LeftButton);
    ASSERT_TRUE(ShowsProject(project));
    ASSERT_TRUE(Loaded(project));
    manager->hide();
  }
  // The organizer's tab, then the look-out bar's item of the section.
  void PickSection(int section) {
    ASSERT_NO_FATAL_FAILURE(ClickTab(Frame().FirstPageTab()));
    auto* bar = Organizer().findChild<QAbstractItemView*>(QStringLiteral("obExtras"));
    ASSERT_NE(bar, nullptr);
    const QModelIndex item = bar->model()->index(section - 1, 0);
    QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, bar->visualRect(item).center());
    ASSERT_TRUE(RunUntil([&] { return Organizer().Section() == section; })) << "section " << section;
  }
  // Clicks on the rows (Ctrl held from the second on). A row out of sight
  // is brought into view first, which makes it current: so before the clicks.
  void ClickRows(TPaneKind pane, const std::vector<const void*>& rows) {
    TReportView& view = View(pane);
    for (const void* row : rows) {
      ASSERT_NE(row, nullptr);
      if (!view.viewport()->rect().contains(view.visualRect(view.ReportModel()->IndexOf(row)))) {
        ASSERT_TRUE(view.ShowRecord(row));
      }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      const QRect line = view.visualRect(view.ReportModel()->IndexOf(rows[i]));
      ASSERT_TRUE(view.viewport()->rect().contains(line)) << "row " << i << " in sight";
      QTest::mouseClick(view.viewport(), Qt::LeftButton, i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                        line.center());
    }
    ProcessMessages();
    ASSERT_EQ(view.SelectedRecords().size(), rows.size());
  }
  // A right click (with the modifiers held) on the row; the pane's menu once it shows.
  QMenu* RightClickRow(TPaneKind pane, const void* row, Qt::KeyboardModifiers modifiers = {}) {
    TReportView& view = View(pane);
    const QPoint at = view.visualRect(view.ReportModel()->IndexOf(row)).center();
    QMenu* menu = Menus().Menu(pane);
    QTest::mouseClick(view.viewport(), Qt::RightButton, modifiers, at);
    if (!menu->isVisible()) {
      // What the platform sends after a right click (QTest's clicks go to the widget straight).
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at), modifiers);
      QApplication::sendEvent(view.viewport(), &event);
    }
    ProcessMessagesUntil([menu] { return menu->isVisible(); }, kWalkMenuWaitMs);
    return menu->isVisible() ? menu : nullptr;
  }
  // A click on the menu's item (by name); a submenu is returned once it shows.
  QMenu* ClickItem(QMenu* menu, const std::string& name) {
    QAction* item = Menus().Item(name);
    const bool usable = menu && item && item->isVisible() && item->isEnabled();
    EXPECT_TRUE(usable) << name;
    if (!usable) {
      if (menu) menu->hide();
      return nullptr;
    }
    const QPoint at = menu->actionGeometry(item).center();
    QTest::mouseMove(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    QMenu* sub = item->menu();
    if (!sub) {
      ProcessMessages();
      return nullptr;
    }
    if (!ProcessMessagesUntil([sub] { return sub->isVisible(); }, 2000)) {
      // Where the platform opens submenus only on hover.
      menu->setActiveAction(item);
      QTest::keyClick(menu, Qt::Key_Right);
    }
    ProcessMessagesUntil([sub] { return sub->isVisible(); }, kWalkMenuWaitMs);
    return sub->isVisible() ? sub : nullptr;
  }
  // A click on the submenu's item with the caption.
  void ClickCaption(QMenu* sub, const QString& caption) {
    ASSERT_NE(sub, nullptr) << caption.toStdString();
    for (QAction* item : sub->actions())
      if (item->text() == caption) {
        QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(item).center());
        ProcessMessages();
        return;
      }
    FAIL() << "no item " << caption.toStdString();
  }
  // Types the address into the address box and presses Return.
  void TypeAddress(const std::string& url) {
    QLineEdit& box = *Frame().UrlBox().lineEdit();
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&box, QString::fromStdString(url));
    QTest::keyClick(&box, Qt::Key_Return);
    ASSERT_TRUE(RunUntil([&] { return Frame().CurrentBrowserTab() && Frame().CurrentBrowserTab()->URL() == url; }))
        << url;
  }
  // Answers the bookmark dialog: its title kept, the category typed, OK.
  void AnswerBookmarkDialog(const std::string& category, std::string* title, int32_t* project) {
    AnswerNextModal([category, title, project](QDialog& dialog) {
      auto* form = qobject_cast<TBookmarkPropertiesForm*>(&dialog);
      if (!form) return int(QDialog::Rejected);
      *title = form->windowTitle().toStdString();
      *project = form->DestProject();
      ProcessMessagesUntil([form] { return !form->LookupRunning(); }, kLoggedOnWaitMs);
      QLineEdit* edit = form->cbCategory->lineEdit();
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(edit, QString::fromStdString(category));
      QTest::mouseClick(form->btnOk, Qt::LeftButton);
      return int(QDialog::Rejected);  // only when a check kept it open
    });
  }

  const TEnumBookmark* WindowBookmark(const std::string& url) {
    for (const auto& bookmark : Lists().Bookmarks->Items())
      if (bookmark->Url == url && (bookmark->Status & kBookmarked)) return bookmark.get();
    return nullptr;
  }
  const TEnumUrl* WindowVisit(const std::string& url) {
    for (const auto& entry : Lists().URLs->Items())
      if (entry->Url == url) return entry.get();
    return nullptr;
  }
  TExplorerBar* Bar() { return Frame().Documents() ? Frame().Documents()->Bar() : nullptr; }
  // The texts of the nodes under the project tree's top branch.
  std::vector<std::string> BranchTexts(const QString& branch) {
    std::vector<std::string> texts;
    QTreeWidget& tree = Bar()->ProjectTree();
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* node) {
      for (int i = 0; i < node->childCount(); ++i) {
        texts.push_back(node->child(i)->text(0).toStdString());
        walk(node->child(i));
      }
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
      if (tree.topLevelItem(i)->text(0).startsWith(branch)) walk(tree.topLevelItem(i));
    return texts;
  }
  static bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts)
      if (text.find(part) != std::string::npos) return true;
    return false;
  }

  testsupport::THttpPeer Pages;
  std::unique_ptr<TBobsView> BobsView;
};

}  // namespace

TEST_F(OrganizerWalkLive, AnnOrganizesBobsProjectAndBobSeesEachChangeWhileHisLockHolds) {
  ASSERT_TRUE(Pages.Started()) << Pages.Error();
  const std::string coherence = Pages.URL("/docs/coherence.html"), optics = Pages.URL("/docs/optics.html");
  ASSERT_NO_FATAL_FAILURE(servedpages::ServeThroughFakeEngine(FakeEngine, coherence));
  ASSERT_NO_FATAL_FAILURE(servedpages::ServeThroughFakeEngine(FakeEngine, optics));
  const std::string folder = testsupport::NewTempFolder("organizer-walk-files");

  // Bob makes "Lasers" with two bookmarks and a resource; his client follows it.
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakePeople());
  const int32_t lasers = NewProject(Bob, "Lasers", Ann, prAll);
  ASSERT_GT(lasers, 0);
  // Deleting visited pages takes the project's own delete right.
  ASSERT_TRUE(Admin.Grant(Ann.UserId, lasers, pcProjectAccess, prView | prModify | prDelete));
  for (const char* name : {"Ruby laser", "Diode laser"}) ASSERT_TRUE(AddBookmark(Bob, lasers, name, "Lasers"));
  const int32_t profile = AddResource(lasers, Bob.UserId, "Beam profile");
  ASSERT_GT(profile, 0);
  BobsView = std::make_unique<TBobsView>(Bob, lasers);
  ASSERT_TRUE(RunUntil([&] { return BobsView->Complete() && BobsView->Bookmarks.Count() == 2; }));
  const std::string rubyUrl = BobsView->Bookmarks.GetItem(0)->Url, diodeUrl = BobsView->Bookmarks.GetItem(1)->Url;

  // Ann opens it and picks "Project Bookmarks" in the look-out bar.
  ASSERT_NO_FATAL_FAILURE(LogOnAs("ann", "annpw", Ann.UserId));
  Window->resize(1400, 900);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  ASSERT_NO_FATAL_FAILURE(OpenInProjectManager(lasers));
  ASSERT_NO_FATAL_FAILURE(PickSection(kSectionBookmarks));
  ASSERT_TRUE(RunUntil([&] { return Rows(TCountedPane::ProjectBookmarks) == 2; }));

  // A bookmark file of three entries dropped below the last row: the
  // category dialog first, then the entries in the new "Imported".
  const std::string three = dropfiles::WriteBookmarkFile(folder, "bookmarks.htm", 3);
  int asked = 0;
  windowdrops::AnswerCategoryDialog("Imported", &asked);
  QAbstractItemView& bookmarkRows = View(pkBookmarks);
  EXPECT_TRUE(windowdrops::Drag(*bookmarkRows.viewport(), windowdrops::BelowTheRows(bookmarkRows),
                                *windowdrops::FileData({three}))
                  .Dropped);
  ASSERT_TRUE(RunUntil([&] {
    const int32_t imported = BobsView->CategoryNamed("Imported");
    if (imported <= 0) return false;
    for (int i = 0; i < 3; ++i) {
      const TEnumBookmark* entry = BobsView->Bookmark(dropfiles::EntryUrl(i));
      if (!entry || entry->CategoryId != imported || entry->CreatorId != Ann.UserId) return false;
    }
    return true;
  })) << "bob sees the three entries in \"Imported\"";
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(RunUntil([&] { return Rows(TCountedPane::ProjectBookmarks) == 5; }));

  // A shortcut dropped on the Scrapbook goes to her Scrapbook through the bookmark dialog.
  ASSERT_NO_FATAL_FAILURE(PickSection(kSectionScrapbook));
  const int32_t scrapbook = Window->Client()->User.ScrapbookFolderId;
  ASSERT_GT(scrapbook, 0);
  const std::string shortcut = dropfiles::WriteShortcut(folder, "Laser Safety.url", "http://127.0.0.1:9/safety");
  std::string title;
  int32_t destination = 0;
  AnswerBookmarkDialog("Safety", &title, &destination);
  QAbstractItemView& scrapRows = View(pkScrapbook);
  EXPECT_TRUE(windowdrops::Drag(*scrapRows.viewport(), windowdrops::BelowTheRows(scrapRows),
                                *windowdrops::FileData({shortcut}))
                  .Dropped);
  ASSERT_TRUE(RunUntil([&] { return Rows(TCountedPane::Scrapbook) == 1; })) << "the Scrapbook pane shows it";
  EXPECT_EQ(title, "Add bookmark to Scrapbook/Other Project");
  EXPECT_EQ(destination, scrapbook);
  bool inScrapbook = false;
  for (const auto& [id, row] : ServerBookmarks(scrapbook))
    inScrapbook |= row.Url == "http://127.0.0.1:9/safety" && (row.Status & kBookmarked);
  EXPECT_TRUE(inScrapbook) << "stored in her Scrapbook";
  EXPECT_EQ(BobsView->Bookmark("http://127.0.0.1:9/safety"), nullptr) << "not in the project";

  // Bob's two bookmarks go to the new category "Patents".
  ASSERT_NO_FATAL_FAILURE(PickSection(kSectionBookmarks));
  const std::vector<const void*> bobs = {WindowBookmark(rubyUrl), WindowBookmark(diodeUrl)};
  ASSERT_NO_FATAL_FAILURE(ClickRows(pkBookmarks, bobs));
  windowdrops::AnswerCategoryDialog("Patents", &asked);
  QMenu* transfer = ClickItem(RightClickRow(pkBookmarks, bobs[0]), "miProjectBookmarksTransfer");
  ASSERT_NO_FATAL_FAILURE(ClickCaption(transfer, "New category"));
  ASSERT_TRUE(RunUntil([&] {
    const int32_t patents = BobsView->CategoryNamed("Patents");
    const TEnumBookmark* ruby = BobsView->Bookmark(rubyUrl);
    const TEnumBookmark* diode = BobsView->Bookmark(diodeUrl);
    return patents > 0 && ruby && diode && ruby->CategoryId == patents && diode->CategoryId == patents;
  })) << "bob sees both in \"Patents\"";
  EXPECT_EQ(asked, 2);

  // "New Tour..." over both, the second clicked first, makes "Reading" with
  // them in the order she chose them.
  const std::vector<const void*> moved = {WindowBookmark(diodeUrl), WindowBookmark(rubyUrl)};
  ASSERT_NO_FATAL_FAILURE(ClickRows(pkBookmarks, moved));
  AnswerNextModal([](QDialog& dialog) {
    auto* props = qobject_cast<TTourPropsForm*>(&dialog);
    if (!props) return int(QDialog::Rejected);
    QTest::keyClicks(props->editName, "Reading");
    QTest::keyClicks(props->memoDesc, "Laser papers to read");
    QTest::mouseClick(props->btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);  // only when a check kept it open
  });
  QMenu* tours = ClickItem(RightClickRow(pkBookmarks, moved[0]), "miProjectBookmarksAddToTour");
  ASSERT_NO_FATAL_FAILURE(ClickCaption(tours, "New Tour..."));
  std::vector<uint32_t> readingSites;
  for (const void* row : moved)
    readingSites.push_back(static_cast<uint32_t>(static_cast<const TEnumBookmark*>(row)->Id));
  ASSERT_TRUE(RunUntil([&] {
    const TEnumTour* reading = BobsView->Tours.FindByName("Reading");
    if (!reading) return false;
    std::vector<uint32_t> sites;
    for (const auto& site : reading->Sites) sites.push_back(site->ItemId);
    return sites == readingSites;
  })) << "bob sees the tour with both";

  // A page of the HTTP peer opened from the address box, then another: the
  // first is a visit of the project, which she bookmarks from Navigation History.
  ASSERT_NO_FATAL_FAILURE(TypeAddress(coherence));
  ASSERT_NO_FATAL_FAILURE(TypeAddress(optics));
  QWidget* pageTab = Frame().CurrentBrowserTab();
  ASSERT_TRUE(RunUntil([&] { return BobsView->Visited(coherence) && WindowVisit(coherence); }))
      << "the visit reaches the server and both clients";
  ASSERT_NO_FATAL_FAILURE(PickSection(kSectionHistory));
  const void* visit = WindowVisit(coherence);
  ASSERT_NO_FATAL_FAILURE(ClickRows(pkNavigation, {visit}));
  AnswerBookmarkDialog("Coherence", &title, &destination);
  ClickItem(RightClickRow(pkNavigation, visit), "miNavHistAddToProjectBookmarks");
  EXPECT_EQ(destination, lasers);
  ASSERT_TRUE(RunUntil([&] {
    const TEnumBookmark* bookmark = BobsView->Bookmark(coherence);
    return bookmark && (bookmark->Status & kBookmarked) && bookmark->CategoryId == BobsView->CategoryNamed("Coherence");
  })) << "bob sees the bookmark of the visited page";

  // The Explorer bar beside the page shows the new categories and the visit.
  ASSERT_NO_FATAL_FAILURE(ClickTab(pageTab));
  TEzRgnBtn& barButton = Frame().Toolbar().Button(TViewerToolbar::btnExBar);
  QTest::mouseClick(&barButton, Qt::LeftButton, {}, barButton.rect().center());
  ASSERT_TRUE(RunUntil([&] { return Frame().ExplorerBarVisible() && Bar(); }));
  ASSERT_TRUE(RunUntil([&] {
    const std::vector<std::string> marks = BranchTexts("Bookmarks");
    return AnyContains(marks, "Imported") && AnyContains(marks, "Patents") &&
           AnyContains(BranchTexts("Nav. History"), "coherence");
  })) << "the bar's project tree";

  // Shift + "Delete Selected URLs..." on the visit: gone from the pane, the tree and bob's list.
  ASSERT_NO_FATAL_FAILURE(PickSection(kSectionHistory));
  visit = WindowVisit(coherence);
  const int visits = Rows(TCountedPane::NavigationHistory), visitsAtServer = ServerVisits(lasers);
  ASSERT_NO_FATAL_FAILURE(ClickRows(pkNavigation, {visit}));
  QMenu* navMenu = RightClickRow(pkNavigation, visit, Qt::ShiftModifier);
  ASSERT_NE(navMenu, nullptr);
  EXPECT_FALSE(Menus().Item("miNavHistDeleteUrls")->isVisible()) << "Shift shows the other item instead";
  AnswerBox(QMessageBox::Yes);
  ClickItem(navMenu, "miNavHistDeleteSelectedUrls");
  EXPECT_EQ(Boxes, std::vector<std::string>{"Delete selected URLs?"});
  ASSERT_TRUE(RunUntil([&] { return !WindowVisit(coherence) && Rows(TCountedPane::NavigationHistory) == visits - 1; }));
  ASSERT_TRUE(RunUntil([&] { return !BobsView->Visited(coherence); })) << "bob's list loses it";
  EXPECT_EQ(ServerVisits(lasers), visitsAtServer - 1);
  ASSERT_NO_FATAL_FAILURE(ClickTab(pageTab));
  ASSERT_TRUE(RunUntil([&] { return Bar() && !AnyContains(BranchTexts("Nav. History"), "coherence"); }))
      << "gone from the tree";
  ASSERT_NE(BobsView->Bookmark(coherence), nullptr) << "the bookmark stays";

  // Bob's resource locked and unlocked: he sees flag 0x20 come and go.
  ASSERT_NO_FATAL_FAILURE(PickSection(kSectionResources));
  ASSERT_TRUE(RunUntil([&] { return Rows(TCountedPane::Resources) == 1; }));
  const auto bobsResourceFlags = [&]() -> int {
    for (const auto& resource : BobsView->Resources.Items())
      if (resource->Id == profile) return resource->Flags;
    return -1;
  };
  ASSERT_EQ(bobsResourceFlags() & rfLocked, 0);
  const void* resourceRow = ResourceRecords({"Beam profile"}).front();
  ASSERT_NO_FATAL_FAILURE(ClickRows(pkResources, {resourceRow}));
  ClickItem(RightClickRow(pkResources, resourceRow), "miProjectResourcesLock");
  ASSERT_TRUE(RunUntil([&] { return bobsResourceFlags() > 0 && (bobsResourceFlags() & rfLocked); }))
      << "bob sees the lock";
  ASSERT_TRUE(RunUntil([&] { return ResourceRecords({"Beam profile"}).front()->Flags & rfLocked; }));
  Boxes.clear();
  AnswerBox(QMessageBox::Yes);
  resourceRow = ResourceRecords({"Beam profile"}).front();
  ASSERT_NO_FATAL_FAILURE(ClickRows(pkResources, {resourceRow}));
  ClickItem(RightClickRow(pkResources, resourceRow), "miProjectResourcesUnlock");
  EXPECT_EQ(Boxes, std::vector<std::string>{"Unlock 'Beam profile'?"});
  ASSERT_TRUE(RunUntil([&] { return bobsResourceFlags() >= 0 && !(bobsResourceFlags() & rfLocked); }))
      << "bob sees it unlocked";

  // Bob sets the author lock on his project; ann's window learns it.
  TEnumProject locked;
  ASSERT_EQ(Server().RunInThread([&]() -> int32_t {
    THeldProject held(Server(), lasers);
    if (held) locked.Assign(*held);
    return held ? 1 : 0;
  }),
            1);
  locked.Flags |= pfAuthorLock;
  Bob.Api.ProjectUpdate(lasers, RecordText(locked));
  ASSERT_TRUE(Bob.Sync());
  ASSERT_TRUE(RunUntil([&] { return (Lists().Project->Flags & pfAuthorLock) != 0; }));

  // Ann's Delete on one of her entries and bob's two: one goes, two are reported.
  ASSERT_NO_FATAL_FAILURE(PickSection(kSectionBookmarks));
  const std::vector<const void*> chosen = {WindowBookmark(dropfiles::EntryUrl(0)), WindowBookmark(rubyUrl),
                                           WindowBookmark(diodeUrl)};
  ASSERT_NO_FATAL_FAILURE(ClickRows(pkBookmarks, chosen));
  Boxes.clear();
  AnswerBox(QMessageBox::Ok);
  AnswerBox(QMessageBox::Ok);
  QApplication::setActiveWindow(Window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  View(pkBookmarks).setFocus();
  QTest::keyClick(&View(pkBookmarks), Qt::Key_Delete);
  ASSERT_TRUE(RunUntil([&] { return Boxes.size() == 2; }));
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Delete 3 bookmark(s) ?", kWalkLockedText}));
  ASSERT_TRUE(SyncWindow());
  ASSERT_TRUE(RunUntil([&] {
    const TEnumBookmark* own = BobsView->Bookmark(dropfiles::EntryUrl(0));
    return !own || (own->Status & kBookmarkMarked);
  })) << "bob sees her entry go";
  for (const std::string& url : {rubyUrl, diodeUrl}) {
    const TEnumBookmark* kept = BobsView->Bookmark(url);
    ASSERT_NE(kept, nullptr) << url;
    EXPECT_EQ(kept->Status & kBookmarkMarked, 0) << url;
  }
  for (const auto& [id, row] : ServerBookmarks(lasers))
    if (row.Url == dropfiles::EntryUrl(0)) EXPECT_NE(row.Status & kBookmarkMarked, 0) << "her own is marked";

  // cvclient logged on as ann asks the server straight: it refuses and keeps them.
  servertest::TClientProcess client(testsupport::NewTempFolder("organizer-walk-cvclient"));
  ASSERT_TRUE(client.Start(Address()));
  client.Send("Logon ann annpw \"\"");
  ASSERT_TRUE(client.WaitCode(0x8008, kLoggedOnWaitMs)) << client.Transcript();
  const std::string bobsIds = std::to_string(static_cast<const TEnumBookmark*>(chosen[1])->Id) + "," +
                              std::to_string(static_cast<const TEnumBookmark*>(chosen[2])->Id);
  client.Send("OpenProject " + std::to_string(lasers) + " 2");
  client.Send("BookmarkDeletePend " + std::to_string(lasers) + " " + bobsIds + " 1");
  const std::optional<std::string> refusal = client.WaitLine("ERROR ", kLoggedOnWaitMs);
  ASSERT_TRUE(refusal) << client.Transcript();
  EXPECT_EQ(refusal->rfind("ERROR " + std::to_string(srverr::kBookmarksDeleteAuthorLocked) + ": ", 0), 0u) << *refusal;
  EXPECT_TRUE(client.Quit());
  ASSERT_TRUE(Bob.Sync());
  for (const auto& [id, row] : ServerBookmarks(lasers))
    if (row.Url == rubyUrl || row.Url == diodeUrl) EXPECT_EQ(row.Status & kBookmarkMarked, 0) << row.Description;
  for (const std::string& url : {rubyUrl, diodeUrl}) {
    const TEnumBookmark* kept = BobsView->Bookmark(url);
    ASSERT_NE(kept, nullptr) << url;
    EXPECT_EQ(kept->Status & kBookmarkMarked, 0) << url;
  }
}
