// The Explorer bar's "Tours" branch and its menu, a copy of the history
// window's tours menu acting on the bar's tree; the page menu's and the
// pane menus' tour and rating items; the bar's trees following what a
// second client changes. Driven by right clicks on the trees' nodes and
// clicks on the menus that pop up; what the commands change is read back
// from the server.
#include "ExplorerBarLive.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "browser/chrome/BrowserCommands.h"
#include "browser/panes/PaneKinds.h"
#include "browser/panes/PaneMenus.h"
#include "browser/panes/PaneViewSettings.h"
#include "ui/adapters/ReportView.h"
#include "ui/forms/WindowTimers.h"
#include "web/tab/ZTWWebBrowser.h"
#include "web/tab/ZTWWebBrowser.h"
#include "workspace/FTourProps.h"
#include "workspace/HistoryProxy.h"

namespace {

constexpr uint8_t kBookmarkEntry = 1, kResourceEntry = 2;

class ExplorerToursLive : public ExplorerBarLive {
 protected:
  // "Laser survey" as the bar's tests have it, with a resource and a second
  // tour "Optics" of the second bookmark and the resource; the bar shown.
  void OpenWithTwoTours() {
    ASSERT_NO_FATAL_FAILURE(OpenResearch());
    TEnumResource resource;
    resource.Description = "Spectrum table";
    resource.CreatorId = Window->Client()->User.Id;
    resource.FileName = "spectrum.csv";
    Spectrum = historylive::StoreResourceAt(*Window->Server(), Project, resource, "nm,intensity\n", "Lasers");
    ASSERT_GT(Spectrum, 0);
    const int32_t optics = BookmarkIdOf(kSurveyUrls[2]);
    ASSERT_GT(optics, 0);
    TEnumTour tour;
    tour.Name = "Optics";
    Other.Api.ToursUpdate(Project, historylive::TourHeaderText(tour),
                          historylive::TourSitesText({{kBookmarkEntry, optics}, {kResourceEntry, Spectrum}}));
    ASSERT_TRUE(Other.Sync());
    ASSERT_TRUE(RunUntil([&] {
      const TEnumTour* made = Window->Client()->Tours.FindByName("Optics");
      return made && made->Sites.size() == 2;
    }));
    History()->Tours().SetCycleClock(&Clock);
    const TProjectLists& lists = Session().Projects()->Switch.Lists();
    ASSERT_TRUE(RunUntil([&] { return HasVisibleResources(lists.Resources); }));
    ASSERT_NO_FATAL_FAILURE(ShowBar());
    ASSERT_TRUE(RunUntil([&] {
      QTreeWidgetItem* node = TourNode("Optics");
      return node && node->childCount() == 2;
    }));
  }
  void TearDown() override {
    if (Window && History()) History()->Tours().SetCycleClock(nullptr);
    ExplorerBarLive::TearDown();
  }

  QTreeWidget& Tree() { return Bar()->ProjectTree(); }
  int32_t BookmarkIdOf(const std::string& url) {
    const TEnumBookmarks* bookmarks = Session().Projects()->Switch.Lists().Bookmarks;
    for (int i = 0; bookmarks && i < bookmarks->Count(); ++i)
      if (bookmarks->GetItem(i)->Url == url && (bookmarks->GetItem(i)->Status & kBookmarked))
        return bookmarks->GetItem(i)->Id;
    return 0;
  }
  QTreeWidgetItem* TourNode(const char* name) { return Node(&Tree(), QString("Tour : %1").arg(name)); }
  // The node of a tour's entry, by its place in the tour.
  QTreeWidgetItem* EntryNode(const char* tour, int index) {
    QTreeWidgetItem* node = TourNode(tour);
    return node && index < node->childCount() ? node->child(index) : nullptr;
  }
  // A right click on the node (shown first); the menu that popped up.
  QMenu* RightClickOn(QTreeWidgetItem* node) {
    if (!node) return nullptr;
    ClickBarTab(TExplorerBar::tabProject);
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
    Tree().scrollToItem(node);
    Settle();
    QTest::mouseClick(Tree().viewport(), Qt::RightButton, {}, At(Tree(), node));
    ProcessMessages();
    RunUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; });
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
  // The tour's entries as the server stores them: (kind, item id), in order.
  std::vector<std::pair<int, int32_t>> ServerEntries(const char* name) {
    std::vector<std::pair<int, int32_t>> entries;
    const TEnumTour* tour = Window->Client()->Tours.FindByName(name);
    TEnumTour stored;
    if (!tour || !Window->Server()->FindTour(Project, tour->Id, stored)) return entries;
    for (const auto& site : stored.Sites) entries.emplace_back(site->ItemKind, static_cast<int32_t>(site->ItemId));
    return entries;
  }
  // The tour selected in the history window's own tree (the one it cycles).
  std::string HistorysTour() {
    const TEnumTour* tour = History()->Tours().GetSelectedTour(nullptr);
    return tour ? tour->Name : std::string();
  }

  int32_t Spectrum = 0;
  TManualTimerClock Clock;
};

}  // namespace

// A right click on each kind of node of the "Tours" branch: the copy of the
// history window's menu, the items of moving, finding and looks hidden, the
// link items only on an entry naming a bookmark.
TEST_F(ExplorerToursLive, TheToursMenuShowsWhatTheSelectedNodeAllows) {
  ASSERT_NO_FATAL_FAILURE(OpenWithTwoTours());
  const char* const alwaysHidden[] = {"Shift &Up", "Shift &Down", "&Find...", "T&ext Size", "Hide &Status",
                                      "Close on Double-Click"};
  const char* const linkItems[] = {"Open in &New Window", "&Send to New Window", "Copy &Link"};
  const struct {
    const char* what;
    QTreeWidgetItem* node;
    bool selected;  // "Open", "Delete...", "Properties..." enabled
    bool links;
  } cases[] = {
      {"a tour", TourNode("Optics"), true, false},
      {"a bookmark entry", EntryNode("Optics", 0), true, true},
      {"a resource entry", EntryNode("Optics", 1), true, false},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.node, nullptr) << c.what;
    QMenu* menu = RightClickOn(c.node);
    ASSERT_NE(menu, nullptr) << c.what;
    EXPECT_EQ(menu->objectName().toStdString(), "ExplorerTreeMenu3");
    for (const char* caption : {"Open", "Delete...", "Properties..."}) {
      QAction* item = TreeMenuEntry(*menu, caption);
      ASSERT_NE(item, nullptr) << caption;
      EXPECT_TRUE(item->isVisible()) << c.what << ": " << caption;
      EXPECT_EQ(item->isEnabled(), c.selected) << c.what << ": " << caption;
    }
    for (const char* caption : linkItems) {
      QAction* item = TreeMenuEntry(*menu, caption);
      ASSERT_NE(item, nullptr) << caption;
      EXPECT_EQ(item->isVisible(), c.links) << c.what << ": " << caption;
    }
    for (const char* caption : alwaysHidden) {
      QAction* item = TreeMenuEntry(*menu, caption);
      ASSERT_NE(item, nullptr) << caption;
      EXPECT_FALSE(item->isVisible()) << c.what << ": " << caption;
    }
    CloseMenus();
  }
}

// The commands act on the bar's selection: the link of a bookmark entry to
// the clipboard, a resource entry deleted from its tour at the server, a
// new tour made, the tour's properties shown.
TEST_F(ExplorerToursLive, TheCommandsActOnTheBarsSelection) {
  ASSERT_NO_FATAL_FAILURE(OpenWithTwoTours());

  QApplication::clipboard()->setText("kept");
  QMenu* menu = RightClickOn(EntryNode("Optics", 0));
  ASSERT_NE(menu, nullptr);
  ASSERT_NO_FATAL_FAILURE(Choose(*menu, "Copy &Link"));
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), kSurveyUrls[2]);

  std::string asked;
  AnswerNextModal([&asked](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) asked = box->text().toStdString();
    return int(QMessageBox::Yes);
  });
  menu = RightClickOn(EntryNode("Optics", 1));
  ASSERT_NE(menu, nullptr);
  ASSERT_NO_FATAL_FAILURE(Choose(*menu, "Delete..."));
  EXPECT_EQ(asked, "Delete selected entry from tour 'Optics'");
  EXPECT_TRUE(RunUntil([&] { return ServerEntries("Optics").size() == 1; }));
  EXPECT_EQ(ServerEntries("Optics").front().first, kBookmarkEntry) << "the resource entry went";
  EXPECT_EQ(ServerEntries("Patents").size(), 2u) << "the other tour keeps its entries";

  // "Add Tour..." makes a tour at the server with the name typed.
  AnswerNextModal([](QDialog& dialog) {
    auto* props = qobject_cast<TTourPropsForm*>(&dialog);
    if (!props) return int(QDialog::Rejected);
    props->editName->setText("Reading");
    props->memoDesc->setPlainText("Papers to read");
    return int(QDialog::Accepted);
  });
  menu = RightClickOn(TourNode("Patents"));
  ASSERT_NE(menu, nullptr);
  ASSERT_NO_FATAL_FAILURE(Choose(*menu, "Add Tour..."));
  EXPECT_TRUE(RunUntil([&] { return Window->Client()->Tours.FindByName("Reading") != nullptr; }));
  const TEnumTour* reading = Window->Client()->Tours.FindByName("Reading");
  ASSERT_NE(reading, nullptr);
  TEnumTour stored;
  EXPECT_TRUE(Window->Server()->FindTour(Project, reading->Id, stored));

  // "Properties..." on a tour shows that tour in the properties dialog.
  std::string shownName;
  AnswerNextModal([&shownName](QDialog& dialog) {
    if (auto* props = qobject_cast<TTourPropsForm*>(&dialog)) shownName = props->editName->text().toStdString();
    return int(QDialog::Rejected);
  });
  menu = RightClickOn(TourNode("Patents"));
  ASSERT_NE(menu, nullptr);
  ASSERT_NO_FATAL_FAILURE(Choose(*menu, "Properties..."));
  EXPECT_TRUE(RunUntil([&] { return !shownName.empty(); }));
  EXPECT_EQ(shownName, "Patents");
}

// The tree's keys reach the menu's shortcuts for what is selected now,
// though the menu never opened over it: Delete on an entry asks, then the
// entry leaves its tour at the server.
TEST_F(ExplorerToursLive, TheDeleteKeyInTheTreeDeletesTheSelectedEntry) {
  ASSERT_NO_FATAL_FAILURE(OpenWithTwoTours());
  // The menu last opened over the branch itself, with nothing to delete.
  QTreeWidgetItem* branch = nullptr;
  for (QTreeWidgetItem* root : Bar()->Branches(Tree()))
    if (root->text(0) == "Tours") branch = root;
  QMenu* menu = RightClickOn(branch);
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(TreeMenuEntry(*menu, "Delete...")->isEnabled());
  CloseMenus();
  QTreeWidgetItem* entry = EntryNode("Optics", 1);
  ASSERT_NE(entry, nullptr);
  TourNode("Optics")->setExpanded(true);
  Tree().scrollToItem(entry);
  Settle();
  QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, At(Tree(), entry));
  ASSERT_EQ(Tree().currentItem(), entry);
  EXPECT_EQ(PressDeleteIn(Tree(), QMessageBox::Yes),
            std::vector<std::string>{"Delete selected entry from tour 'Optics'"});
  EXPECT_TRUE(RunUntil([&] { return ServerEntries("Optics").size() == 1; }));
}

// "Auto &Cycle" is checked while the history window cycles the tour selected
// in the bar; chosen unchecked it walks the bar's tour, chosen checked it stops.
TEST_F(ExplorerToursLive, AutoCycleIsCheckedWhileTheSelectedTourCycles) {
  ASSERT_NO_FATAL_FAILURE(OpenWithTwoTours());
  auto cycleChecked = [&](const char* tour) {
    QMenu* menu = RightClickOn(TourNode(tour));
    EXPECT_NE(menu, nullptr) << tour;
    const bool checked = menu && TreeMenuEntry(*menu, "Auto &Cycle")->isChecked();
    CloseMenus();
    return checked;
  };
  auto chooseCycle = [&](const char* tour) {
    QMenu* menu = RightClickOn(TourNode(tour));
    ASSERT_NE(menu, nullptr) << tour;
    ASSERT_NO_FATAL_FAILURE(Choose(*menu, "Auto &Cycle"));
  };
  THistoryTours& tours = History()->Tours();
  EXPECT_FALSE(cycleChecked("Patents"));

  ASSERT_NO_FATAL_FAILURE(chooseCycle("Patents"));
  EXPECT_TRUE(tours.IsToursAutoCycle());
  EXPECT_EQ(HistorysTour(), "Patents");
  EXPECT_TRUE(cycleChecked("Patents"));
  EXPECT_FALSE(cycleChecked("Optics")) << "another tour than the one cycling";

  // Chosen over another tour, the cycle goes on with that tour.
  ASSERT_NO_FATAL_FAILURE(chooseCycle("Optics"));
  EXPECT_TRUE(tours.IsToursAutoCycle());
  EXPECT_EQ(HistorysTour(), "Optics");
  EXPECT_TRUE(cycleChecked("Optics"));
  EXPECT_FALSE(cycleChecked("Patents"));

  // A tick of the cycle opens the tour's next entry.
  const size_t opened = Opened.size();
  Clock.Advance(tours.CycleIntervalMs());
  ProcessMessages();
  EXPECT_GT(Opened.size(), opened);

  ASSERT_NO_FATAL_FAILURE(chooseCycle("Optics"));
  EXPECT_FALSE(tours.IsToursAutoCycle());
  EXPECT_FALSE(cycleChecked("Optics"));
}

// A double click on an entry runs the menu's first item: the entry's
// bookmark opens in the current tab, a resource entry is fetched to view.
TEST_F(ExplorerToursLive, ADoubleClickOnAnEntryOpensIt) {
  ASSERT_NO_FATAL_FAILURE(OpenWithTwoTours());
  FakeEngine.AddPage(kSurveyUrls[2], TFakeFrame{});
  // A resource entry is viewed through the resource manager, which asks
  // before it hands the copy to the desktop's application (Cancel here).
  std::vector<std::string> asked;
  const struct {
    int entry;
    std::string url;  // the page opened, or
    const char* question;  // the resource manager's question
  } cases[] = {
      {0, kSurveyUrls[2], nullptr},
      {1, "", "View 'Spectrum table' (READ ONLY) with the application"},
  };
  for (const auto& c : cases) {
    asked.clear();
    if (c.question)
      AnswerNextModal([&asked](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) asked.push_back(box->text().toStdString());
        return int(QMessageBox::Cancel);
      });
    QTreeWidgetItem* node = EntryNode("Optics", c.entry);
    ASSERT_NE(node, nullptr);
    TourNode("Optics")->setExpanded(true);
    Tree().scrollToItem(node);
    Settle();
    DoubleClick(Tree(), node);
    if (!c.url.empty()) {
      EXPECT_TRUE(RunUntil([&] { return Frame().CurrentBrowserTab()->URL() == c.url; })) << c.entry;
    }
    if (c.question) {
      RunUntil([&] { return !asked.empty(); });
      ASSERT_EQ(asked.size(), 1u) << c.entry;
      EXPECT_EQ(asked[0].rfind(c.question, 0), 0u) << asked[0];
    } else {
      EXPECT_TRUE(asked.empty()) << c.entry;
    }
  }
}

// The page menu's "Add to Tour" adds the current tab's page to the tour
// when the page is a bookmark of the project, and sends nothing otherwise.
TEST_F(ExplorerToursLive, ThePageMenuAddsTheTabsPageToATour) {
  ASSERT_NO_FATAL_FAILURE(OpenWithTwoTours());
  const int32_t laser = BookmarkIdOf(kSurveyUrls[0]), optics = BookmarkIdOf(kSurveyUrls[2]);
  const struct {
    std::string url;
    std::vector<std::pair<int, int32_t>> entries;  // the tour's afterwards
  } cases[] = {
      {kSurveyUrls[1], {{kBookmarkEntry, optics}}},  // visited, no bookmark
      {kSurveyUrls[0], {{kBookmarkEntry, optics}, {kBookmarkEntry, laser}}},
  };
  // The resource entry first leaves the tour, so the bookmark entries are what is compared.
  {
    AnswerNextModal(int(QMessageBox::Yes));
    QMenu* menu = RightClickOn(EntryNode("Optics", 1));
    ASSERT_NE(menu, nullptr);
    ASSERT_NO_FATAL_FAILURE(Choose(*menu, "Delete..."));
    ASSERT_TRUE(RunUntil([&] { return ServerEntries("Optics").size() == 1; }));
  }
  for (const auto& c : cases) {
    FakeEngine.AddPage(c.url, TFakeFrame{});
    ASSERT_NE(Frame().GoUrl(c.url, kGoNewTab), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Frame().CurrentBrowserTab()->URL() == c.url; }));
    // The menu pops up on the page; the tour is clicked in its submenu.
    Frame().PopupMenu = [this](QMenu& menu, const QPoint& at) -> QAction* {
      menu.popup(at);
      EXPECT_TRUE(RunUntil([&] { return menu.isVisible(); }));
      Choose(menu, "Optics");
      CloseMenus();
      return nullptr;
    };
    auto& host = dynamic_cast<TFakeHost&>(Frame().CurrentBrowserTab()->Browser()->Host());
    host.SimulateRightClick(host.Frames()[0].Id);
    Frame().PopupMenu = nullptr;
    ASSERT_TRUE(Other.Sync());
    EXPECT_TRUE(RunUntil([&] { return ServerEntries("Optics") == c.entries; })) << c.url;
  }
}

// The rating items of the Bookmarks and Navigation pane menus set the
// history window's Contents and navigation rating modes; the Research
// pane's rate its own list only.
TEST_F(ExplorerToursLive, PaneRatingItemsReachTheHistoryWindow) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  TPaneMenus& menus = *Session().PaneMenus();
  THistoryForm& history = *History();
  ASSERT_NE(history.ContentsView(), nullptr);
  ASSERT_NE(history.TrailView(), nullptr);
  const struct {
    TPaneKind pane;
    const char* item;
    const char* caption;
    int32_t contents, trail;  // the history window's modes afterwards
  } cases[] = {
      {pkResearch, "miResearchRatingMode", "Proximity", history.ContentsView()->GetRatingMode(),
       history.TrailView()->GetRatingMode()},
      {pkBookmarks, "miProjectBookmarksRatingMode", "Matches", 2, history.TrailView()->GetRatingMode()},
      {pkNavigation, "miNavHistRatingMode", "Density", 2, 3},
  };
  for (const auto& c : cases) {
    Frame().ActivateTab(Frame().FirstPageTab());
    Frame().ShowCorehallSection(c.pane);
    ProcessMessages();
    TReportView* view = PaneAdapter(Session().Projects()->Panes, c.pane)->View();
    ASSERT_NE(view, nullptr);
    QMenu* menu = menus.Menu(c.pane);
    const QPoint at = view->viewport()->rect().center();
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    if (!menu->isVisible()) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
      QApplication::sendEvent(view->viewport(), &event);
    }
    ASSERT_TRUE(RunUntil([menu] { return menu->isVisible(); })) << c.item;
    // "Display Modes" > "Rating Mode" > the mode.
    QAction* modes = menus.Item(c.item);
    ASSERT_NE(modes, nullptr);
    QMenu* displayModes = nullptr;
    for (QAction* top : menu->actions())
      if (top->menu() && top->menu()->actions().contains(modes)) displayModes = top->menu();
    ASSERT_NE(displayModes, nullptr) << c.item;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(displayModes->menuAction()).center());
    ASSERT_TRUE(RunUntil([&] { return displayModes->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(Choose(*displayModes, c.caption));
    CloseMenus();
    EXPECT_EQ(history.ContentsView()->GetRatingMode(), c.contents) << c.item;
    EXPECT_EQ(history.TrailView()->GetRatingMode(), c.trail) << c.item;
  }
}

// The window's Explorer-bar item 3 is the bar's resources part: hidden,
// the "Resource Files" branches go and every other branch stays.
TEST_F(ExplorerToursLive, HidingExplorerBarItemThreeHidesTheResourceBranchesOnly) {
  ASSERT_NO_FATAL_FAILURE(OpenWithTwoTours());
  const struct {
    bool shown;
    std::vector<std::string> project, scrapbook;
  } steps[] = {
      {false, {"Bookmarks", "Nav. History", "Snippets", "Tours"}, {"Bookmarks", "Snippets"}},
      {true,
       {"Bookmarks", "Nav. History", "Resource Files", "Snippets", "Tours"},
       {"Bookmarks", "Snippets", "Resource Files"}},
  };
  for (const auto& step : steps) {
    Window->Commands().ShowResourcesPane(step.shown);
    ProcessMessages();
    EXPECT_EQ(BranchNames(Tree()), step.project) << step.shown;
    EXPECT_EQ(BranchNames(Bar()->ScrapbookTree()), step.scrapbook) << step.shown;
  }
}

// A bookmark another client puts into the scrapbook arrives in the "My
// Scrapbook" tree; its menu (kind 5) deletes it, and it leaves the tree.
TEST_F(ExplorerToursLive, TheScrapbookTreeFollowsASecondClientAndItsMenuActsOnWhatArrived) {
  ASSERT_NO_FATAL_FAILURE(OpenResearch());
  ASSERT_NO_FATAL_FAILURE(ShowBar());
  QTreeWidget& scrapbook = Bar()->ScrapbookTree();
  ClickBarTab(TExplorerBar::tabScrapbook);
  Other.Api.OpenProject(Scrapbook, 0x02);
  ASSERT_TRUE(OtherBookmarks(Scrapbook, "http://127.0.0.1/kept-later", "Kept later", "Later"));
  ASSERT_TRUE(RunUntil([&] { return Node(&scrapbook, "Kept later") != nullptr; }));
  EXPECT_EQ(Node(&scrapbook, "Kept later")->parent()->text(0).toStdString(), "Later");

  std::vector<std::string> asked;
  AnswerNextModal([&asked](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) asked.push_back(box->text().toStdString());
    return int(QMessageBox::Ok);
  });
  QMenu* menu = RightClickMenu(scrapbook, "Kept later");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName().toStdString(), "ExplorerTreeMenu5");
  ASSERT_NO_FATAL_FAILURE(Choose(*menu, "&Delete..."));
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(RunUntil([&] { return Node(&scrapbook, "Kept later") == nullptr; }));
}
