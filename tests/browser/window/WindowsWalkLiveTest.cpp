// The windows of the research workspace, the documents and the exchange,
// the analysis windows and the collaboration and administration windows,
// each opened through its real way in from the assembled main window, with
// a project holding a bookmark, a snippet, a resource, a tour, a task and a
// forum topic: every menu item and button of each is enabled and does
// something one can see, or is greyed by the rule for the state at hand, or
// stays greyed for good by the program's table (tests/browser/CommandWalk.h).
// The items that are neither are printed; there must be none but those
// another change mends.
#include <QTreeWidget>

#include "MainWindowWalk.h"
#include "browser/chrome/FControlBar.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/ports/ExchangeWindowsPort.h"
#include "browser/ports/HistoryWindowPort.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/ports/SiteItemsWindowPort.h"
#include "browser/window/WindowProjects.h"
#include "collab/CollabQuickShare.h"
#include "collab/FUserCollab.h"
#include "core/records/ResourceFields.h"
#include "ui/controls/CQuickShareSlot.h"
#include "workspace/FHistory.h"
#include "workspace/FProjects.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ReportView.h"
#include "workspace/HistoryTabBar.h"

using namespace mainwalk;

namespace {

// Items another change mends, by the start of their walk path.
const std::map<std::string, std::string> kAwaitedWindowItems = {};

// The items that open a box (the plain walk checks the list; the hostile
// pass presses them).
const std::set<std::string> kWindowBoxes = {
    "Administration > Access Rights page > Add...",
    "Administration > Access Rights page > Delete",
    "Administration > Access Times page > Reset...",
    "Administration > lvGroups menu > Add...",
    "Administration > lvGroups menu > Delete",
    "Administration > lvGroups menu > Properties...",
    "Administration > lvGroups menu > Users in workgroup...",
    "Administration > lvUsers menu > Add...",
    "Administration > lvUsers menu > Disable",
    "Administration > lvUsers menu > Properties...",
    "Briefcase > Export Project Changes...",
    "Briefcase > rvBriefcases menu > Delete...",
    "Briefcase > rvBriefcases menu > Open",
    "Collaboration > Chat page > Send",
    "Collaboration > Chat page > chklbProjectUsers menu > Assign To-Do Task...",
    "Collaboration > Forum page > Add Sub-Topic",
    "Collaboration > Forum page > tvProjectForumTopics menu > Delete...",
    "Collaboration > QuickShare page > a slot whose record has not arrived > View",
    "Configuration > Preferences page > ...",
    "Configuration > Preferences page > Reset...",
    "Configuration > Setup page > Test...",
    "Configuration > WebSearch page > Delete Tab...",
    "Configuration > WebSearch page > Delete...",
    "Domainsift > lvItems menu > Delete...",
    "Domainsift > lvItems menu > Properties...",
    "Encrypt Files > ...",
    "Encrypt Files > Add files...",
    "Encrypt Files > Encrypt",
    "Encrypt Files > Remove...",
    "Export Project > Browse...",
    "Export Project > OK",
    "Import Project > Browse...",
    "Import Project > Next >",
    "New Project > +",
    "New Project > OK",
    "New Project > Use Wizard",
    "Pathferret > Pathferret page > ☰",
    "Project Manager > Add...",
    "Project Manager > Check URL(s)",
    "Project Manager > Delete...",
    "Project Manager > Export...",
    "Project Manager > Search...",
    "Project Manager > rvOpenProject menu (a bookmark) > Choose Columns...",
    "Project Manager > rvOpenProject menu (a resource) > Choose Columns...",
    "Project Manager > rvOpenProject menu (a resource) > Save As...",
    "Project Manager > rvOpenProject menu (a snippet) > Choose Columns...",
    "Project Manager > rvProjects menu (the project's first item) > Add to Open Project...",
    "Project Manager > rvProjects menu (the project's first item) > Choose Columns...",
    "Project Manager > tvProjects menu (its folder) > Delete...",
    "Project Manager > tvProjects menu (its folder) > Move...",
    "Project Manager > tvProjects menu (its folder) > New > Folder...",
    "Project Manager > tvProjects menu (its folder) > Properties...",
    "Project Manager > tvProjects menu (the project) > Delete...",
    "Project Manager > tvProjects menu (the project) > Move...",
    "Project Manager > tvProjects menu (the project) > Properties...",
    "Project Properties > Categories...",
    "Roamrecorder > tvBookmarks menu (a bookmark) > Add to Tour... > New Tour...",
    "Roamrecorder > tvBookmarks menu (a bookmark) > Delete...",
    "Roamrecorder > tvBookmarks menu (a bookmark) > Properties...",
    "Roamrecorder > tvBookmarks menu (a bookmark) > Save URL as Project Resource...",
    "Roamrecorder > tvBookmarks menu (a bookmark) > Transfer to Project...",
    "Roamrecorder > tvBookmarks menu (a resource) > Add to Tour... > New Tour...",
    "Roamrecorder > tvBookmarks menu (a resource) > Delete...",
    "Roamrecorder > tvBookmarks menu (a resource) > Properties...",
    "Roamrecorder > tvBookmarks menu (a resource) > Transfer to Project...",
    "Roamrecorder > tvBookmarks menu (a snippet) > Add to Tour... > New Tour...",
    "Roamrecorder > tvBookmarks menu (a snippet) > Delete...",
    "Roamrecorder > tvBookmarks menu (a snippet) > Properties...",
    "Roamrecorder > tvBookmarks menu (a snippet) > Save URL as Project Resource...",
    "Roamrecorder > tvBookmarks menu (a snippet) > Transfer to Project...",
    "Roamrecorder > tvTours menu (a tour) > Add Tour...",
    "Roamrecorder > tvTours menu (a tour) > Delete...",
    "Roamrecorder > tvTours menu (a tour) > Properties...",
    "Roamrecorder > vlbNavHistory menu (a visit) > Add To-Do Item > Any User/Workgroup...",
    "Roamrecorder > vlbNavHistory menu (a visit) > Add To-Do Item > Current Project...",
    "Roamrecorder > vlbNavHistory menu (a visit) > Add bookmark to Scrapbook/Other Project...",
    "Roamrecorder > vlbNavHistory menu (a visit) > Add to Project Bookmarks...",
    "Roamrecorder > vlbNavHistory menu (a visit) > Add to Tour... > New Tour...",
    "Roamrecorder > vlbNavHistory menu (a visit) > Block this URL...",
    "Roamrecorder > vlbNavHistory menu (a visit) > Save Page as Project Resource...",
    "To-Do Tasks > rvCurrentProjectTasks menu > Add To-Do Task > Any User/Workgroup...",
    "To-Do Tasks > rvCurrentProjectTasks menu > Add To-Do Task > Current Project...",
    "To-Do Tasks > rvCurrentProjectTasks menu > Choose Columns...",
    "To-Do Tasks > rvCurrentProjectTasks menu > Delete...",
    "To-Do Tasks > rvCurrentProjectTasks menu > Edit...",
};

// Each walk follows one pattern: open the prepared project, describe a window as a surface (a
// name, a way to open it, selections, greying reasons), hand it to Walk, and end with ExpectWalked
// under a label of its own. The walks are protected methods rather than test bodies because the
// plain fixture and the hostile one derived from it both run them.
class WindowsWalkLive : public TWalkedProjectTest {
 protected:
  // The awaited map is empty at present, so no item is excused as waiting for another change. The
  // entries of the box list are full walk paths, so renaming a surface or a selection below means
  // renaming its entries there too.
  WindowsWalkLive() : TWalkedProjectTest("windows-walk", kAwaitedWindowItems, kWindowBoxes) {}

  // The shown top-level window of the class (null: none).
  static QWidget* ShownWindowOf(const char* className) {
    // Qt lists hidden top-level widgets as well, so a window that was closed but not destroyed has
    // to be passed over by its visibility. The class is matched by name through the meta-object,
    // which also accepts derived classes; the first match wins.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && widget->inherits(className)) return widget;
    return nullptr;
  }
  // The main window's menu item chosen by the keyboard, the window it
  // shows once shown.
  QWidget* FromMenu(const char* menu, const char* item, const char* className) {
    // A window that already shows is handed back without touching the menu, so a surface can call
    // its Open again and again.
    if (QWidget* shown = ShownWindowOf(className)) return shown;
    Baseline();
    if (!ChooseFromMenuBar(menu, item)) return nullptr;
    // The window may appear only after further messages, hence the wait of up to five seconds. The
    // lookup is then repeated, which gives null if the time ran out.
    ProcessMessagesUntil([&] { return ShownWindowOf(className) != nullptr; }, 5000);
    return ShownWindowOf(className);
  }
  // A main-menu item that opens a modal dialog.
  std::function<void()> MenuTrigger(const char* menu, const char* item) {
    // Only the two pointers are captured, not the text, so the names must outlive the trigger; the
    // literals in the dialog table do. Unlike FromMenu this neither waits for a window nor returns
    // one: WalkDialog gets the trigger and deals with the dialog.
    return [this, menu, item] {
      Baseline();
      ChooseFromMenuBar(menu, item);
    };
  }

  // ---- the Roamrecorder

  THistoryForm* History() {
    // Null while the main window has no projects object or that has no form yet. ShowHistory tests
    // for this; ClickHistoryTab and the selections use the result directly, so ShowHistory has to
    // have succeeded before them.
    TWindowProjects* projects = Window->Projects();
    return projects ? projects->History().Form() : nullptr;
  }
  QWidget* ShowHistory() {
    if (!History()) return nullptr;
    if (!History()->isVisible()) {
      Baseline();
      // The first trail button of the control bar is the way in, pressed only while the window is
      // hidden.
      QTest::mouseClick(Window->Chrome()->ControlBar().TrailButton(0), Qt::LeftButton);
      ProcessMessagesUntil([&] { return History()->isVisible(); }, 5000);
    }
    // A fixed size gives the clicks below the same layout to work in, whatever size the window had
    // before.
    History()->resize(460, 560);
    return History();
  }
  // Brings a tab to the front with a real click, or does nothing if it is the current one. The
  // history window must exist.
  void ClickHistoryTab(int tab) {
    THistoryTabBar* tabs = History()->tabHistory;
    if (History()->TabIndex() == tab) return;
    const QRect rect = tabs->tabRect(tab);
    // A tab can also carry a drop-down arrow with a rectangle of its own, which the arrow walk
    // clicks. Here the tab itself is meant, so the press lands 8 pixels inside its left edge: a
    // tab starting at x = 100 is pressed at x = 108.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(rect.left() + 8, rect.center().y()));
    ProcessMessages();
  }
  // A click on the first line of the tree that starts with the text (its folders unfolded).
  static void ClickTreeLine(QTreeWidget* tree, const QString& text) {
    // The search covers the first column at every depth and ignores case, since no case-sensitive
    // flag is given. If several lines match, the first is clicked; if none does, nothing is
    // clicked and the earlier selection stands.
    const auto found = tree->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    if (found.isEmpty()) return;
    // An item under a folded parent has no usable rectangle, so every ancestor is unfolded before
    // the scroll and the click.
    for (QTreeWidgetItem* p = found.first()->parent(); p; p = p->parent()) p->setExpanded(true);
    tree->scrollToItem(found.first());
    // visualItemRect is in the viewport's coordinates, so the click has to go to the viewport and
    // not to the tree widget.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
    ProcessMessages();
  }

  // ---- the QuickShare page

  // The Collaboration window's QuickShare page in the project's room (the
  // walk may have left the window in the room of all users), shown by
  // clicks on the room's button and the page's tab.
  TCollabQuickShare* ShowQuickShare() {
    // A dynamic_cast of null gives null, so a window that did not open and a page of the wrong
    // type both end in the single null test below.
    auto* form = dynamic_cast<TUserCollabForm*>(FromMenu("miTools", "miProjectCollab", "TUserCollabForm"));
    auto* page = form ? dynamic_cast<TCollabQuickShare*>(form->Page(TCollabPage::QuickShare)) : nullptr;
    if (!page) return nullptr;
    if (!form->rdoProjectUsers->isChecked())
      QTest::mouseClick(form->rdoProjectUsers, Qt::LeftButton, {}, QPoint(6, form->rdoProjectUsers->height() / 2));
    QTabWidget* tabs = form->pcProjectCollab;
    // The page may be the tab's widget itself or lie deeper inside it. Both are tested because
    // isAncestorOf does not count a widget as its own ancestor.
    for (int index = 0; index < tabs->count(); ++index)
      if (tabs->widget(index) == page || tabs->widget(index)->isAncestorOf(page)) {
        if (tabs->currentIndex() != index)
          QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
        break;
      }
    // Waits for the project's slot panel rather than the page. If it does not show in time the
    // result is null, which both callers check for.
    ProcessMessagesUntil([&] { return page->pnlProjectQuickShare->isVisible(); }, 5000);
    return page->pnlProjectQuickShare->isVisible() ? page : nullptr;
  }
  // Bob's paste of text into a QuickShare slot (counted from 0) of the
  // walked project, stored as his own page stores it; the id the server gave it.
  int32_t BobSharesInSlot(int slot) {
    // The slot is counted from 0 in CategoryId but from 1 in the description: slot 3 is stored
    // with category 3 and the text "QuickShare # 4".
    TEnumResource record;
    record.Description = "QuickShare # " + std::to_string(slot + 1);
    record.FileName = "Clipboard.txt";
    SetAddedFileName(record, record.FileName);
    record.Flags = kQuickShareFile | kQuickShareHidden;
    record.CategoryId = slot;
    record.CreatorId = record.ModifierId = Bob.UserId;
    return editrestest::UploadRecord(Bob, Project, record, editrestest::Compressed("Shared by bob"));
  }

  // Clicks a row of a list by its index. A view without a model, or with too few rows, is left
  // alone: for row 0 an empty list gives 0 <= 0 and returns. The scroll comes before visualRect so
  // that the row has a place on screen to click.
  static void ClickListRow(QAbstractItemView* view, int row) {
    if (!view->model() || view->model()->rowCount() <= row) return;
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    ProcessMessages();
  }

 protected:
  // The walks, run plain and in the hostile pass.
  void TheRoamrecorderAndDomainsift();
  void TheProjectManager();
  void TheToDoListCollaborationFindPathferretAndBriefcase();
  void TheDialogsOfTheMainMenu();
};

// Three steps share one opened project: the Roamrecorder with each kind of selection, the
// drop-down menus of two of its tabs, and then the Domainsift window.
void WindowsWalkLive::TheRoamrecorderAndDomainsift() {
  // A fatal failure inside a called function ends only that function. The macro ends this one as
  // well; without it the lines below would go on to use Walk and Window without a prepared
  // project.
  ASSERT_NO_FATAL_FAILURE(OpenWalkedProject());
  // Whose items each tab shows.
  Walk->ExtraFacts = [this] {
    // These facts join those of the main window, so a change of a tab's user filter counts as
    // something seen. A filter that is on for ann and bob reads "on: ann bob"; switched off with
    // the same users it reads "off: ann bob", so the switch alone changes the fact.
    walk::TFacts facts = MainWindowFacts();
    if (THistoryForm* form = History())
      for (auto [name, view] : {std::pair{"contents", form->ContentsView()}, std::pair{"trail", form->TrailView()}}) {
        // A tab whose view does not exist adds no fact, instead of one with an empty value.
        if (!view) continue;
        std::string users = view->GetUserFilterOn() ? "on:" : "off:";
        for (const std::string& user : view->GetUserFilter()) users += " " + user;
        facts[std::string("roamrecorder users of the ") + name] = users;
      }
    return facts;
  };
  walk::TWindowSurface history;
  history.Name = "Roamrecorder";
  history.Open = [this] { return ShowHistory(); };
  // The key names the item, the value says in words which rule greys it. The map serves the whole
  // window, so an entry such as miBookmarkCopyLink covers whichever selection greys it.
  history.Greyed = {{"miBookmarkOpenNewWin", "only a bookmark opens in a window of its own"},
                    {"miBookmarkSendToWin", "only a bookmark opens in a window of its own"},
                    {"miBookmarkSaveURLAsProjectResource", "a resource from a file has no address"},
                    {"miBookmarkCopyLink", "a resource from a file has no address"}};
  // Makes a selection for the contents tree: bring its tab forward, then click the line that
  // starts with the given text. The form is fetched again at each call, so the window argument is
  // not needed.
  auto contents = [this](const char* item) {
    return [this, item](QWidget*) {
      ClickHistoryTab(THistoryForm::tabContents);
      ClickTreeLine(History()->tvBookmarks, item);
    };
  };
  // The names in these pairs become part of the walk paths: "a bookmark" appears in the box list
  // as "tvBookmarks menu (a bookmark)". The texts "Walk mark", "Walk quote" and "Walk notes" have
  // to match the items the prepared project holds. A visit has no fixed text to search for, so the
  // first row of the list is taken.
  history.Selections = {
      {"a bookmark", contents("Walk mark")},
      {"a snippet", contents("Walk quote")},
      {"a resource", contents("Walk notes")},
      {"a visit",
       [this](QWidget*) {
         ClickHistoryTab(THistoryForm::tabNavHistory);
         ClickListRow(History()->vlbNavHistory, 0);
       }},
      {"a tour", [this](QWidget*) {
         ClickHistoryTab(THistoryForm::tabTours);
         ClickTreeLine(History()->tvTours, "Tour");
       }}};
  Walk->WalkWindow(history);
  // The tabs' drop-down menus.
  for (int tab : {THistoryForm::tabContents, THistoryForm::tabNavTrail}) {
    // A tab's arrow menu belongs to no control the window walk selects, so it is walked as a
    // surface of its own, named by the tab's number.
    walk::TSurface arrow;
    arrow.Name = "Roamrecorder > tab " + std::to_string(tab) + " arrow";
    // Puts the window and the tab back in place, since pressing a menu item may have hidden the
    // one or left another tab in front.
    arrow.Restore = [this, tab] {
      ShowHistory();
      ClickHistoryTab(tab);
    };
    // The arrow's rectangle is asked for at each press, so it fits the layout the tab bar has at
    // that moment.
    arrow.Open = [this, tab] {
      THistoryTabBar* tabs = History()->tabHistory;
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->ArrowRect(tab).center());
    };
    Walk->WalkMenu(arrow);
  }

  walk::TWindowSurface domainsift;
  domainsift.Name = "Domainsift";
  // Opened from the View menu; while it already shows, FromMenu returns it as it is.
  domainsift.Open = [this] { return FromMenu("miView", "miViewDomainsift", "TSiteItemsForm"); };
  Walk->WalkWindow(domainsift);
  ExpectWalked("ROAMRECORDER WALK");
}

// Walks the Project Manager with seven selections spread over its project tree, the list of the
// selected node's items and the open project's list.
void WindowsWalkLive::TheProjectManager() {
  ASSERT_NO_FATAL_FAILURE(OpenWalkedProject());
  walk::TWindowSurface manager;
  manager.Name = "Project Manager";
  // The way in here is the keyboard shortcut Ctrl+O sent to the main window, not a menu. As in
  // FromMenu, a window already shown is returned first and a timeout gives null.
  manager.Open = [this]() -> QWidget* {
    if (QWidget* shown = ShownWindowOf("TProjectsForm")) return shown;
    Baseline();
    QTest::keyClick(Window.get(), Qt::Key_O, Qt::ControlModifier);
    ProcessMessagesUntil([&] { return ShownWindowOf("TProjectsForm") != nullptr; }, 5000);
    return ShownWindowOf("TProjectsForm");
  };
  // The preview folded out to full width hides the open project's list: back.
  manager.Reset = [](QWidget* window) {
    // The button is found by its object name and pressed only while visible, so a reset of a
    // window that is not folded out changes nothing.
    if (auto* collapse = window->findChild<QAbstractButton*>("btnBrowserCollapse"); collapse && collapse->isVisible())
      QTest::mouseClick(collapse, Qt::LeftButton);
  };
  // Selects a tree node by record id. The node is looked up when the selection is made, not when
  // this closure is built, so a tree filled again in between still gives the current item; an id
  // the tree lacks leaves the selection alone.
  auto node = [this](int32_t id) {
    return [this, id](QWidget* window) {
      // The cast is unchecked. It holds because Open finds the window by the class name
      // TProjectsForm.
      auto& form = static_cast<TProjectsForm&>(*window);
      QTreeWidgetItem* item = form.TreeProxy() ? form.TreeProxy()->FindNode(id) : nullptr;
      if (!item) return;
      for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
      form.tvProjects->scrollToItem(item);
      QTest::mouseClick(form.tvProjects->viewport(), Qt::LeftButton, {}, form.tvProjects->visualItemRect(item).center());
      ProcessMessages();
    };
  };
  // Selects a row of the open project's list by the exact name of its record.
  auto openRow = [this](const std::string& name) {
    return [this, name](QWidget* window) {
      auto& form = static_cast<TProjectsForm&>(*window);
      const TProjectLists* lists = Window->OpenProjectLists();
      // The three lists hold different record types, so the match is kept as a bare address, which
      // ShowRecord takes. The lists are searched in turn without stopping, so if a name occurred
      // twice the later match would win; the names used below differ.
      const void* record = nullptr;
      for (int i = 0; lists && lists->Bookmarks && i < lists->Bookmarks->Count(); ++i)
        if (lists->Bookmarks->GetItem(i)->Description == name) record = lists->Bookmarks->GetItem(i);
      // Snippets are matched by Caption, bookmarks and resources by Description.
      for (int i = 0; lists && lists->Snippets && i < lists->Snippets->Count(); ++i)
        if (lists->Snippets->GetItem(i)->Caption == name) record = lists->Snippets->GetItem(i);
      for (int i = 0; lists && lists->Resources && i < lists->Resources->Count(); ++i)
        if (lists->Resources->GetItem(i)->Description == name) record = lists->Resources->GetItem(i);
      // ShowRecord has to come before the click: it makes the record's row the current one, and
      // the click is aimed at the rectangle of currentIndex().
      if (!record || !form.rvOpenProject->ShowRecord(record)) return;
      QTest::mouseClick(form.rvOpenProject->viewport(), Qt::LeftButton, {},
                        form.rvOpenProject->visualRect(form.rvOpenProject->currentIndex()).center());
      ProcessMessages();
    };
  };
  // The parent of the project in the client's folder list, read once here and used as the folder
  // selection.
  const int32_t folder = Window->Client()->Folders.FindById(Project)->ParentId;
  // The third value names the control the selection belongs to, and so whose menu is walked with
  // it: {"its folder", ..., "tvProjects"} gives paths such as "tvProjects menu (its folder) >
  // Delete...".
  manager.Selections = {
      {"the project", node(Project), "tvProjects"},
      {"its folder", node(folder), "tvProjects"},
      {"the project's first item",
       [=](QWidget* window) {
         // The project's node has to be selected first, because NodeBookmarks and rvProjects show
         // the items of the selected node.
         node(Project)(window);
         auto& form = static_cast<TProjectsForm&>(*window);
         const TEnumBookmark* mark = nullptr;
         // The node's items may arrive later, so the search is repeated for up to five seconds
         // until the bookmark is found and its row can be shown. Here the list may still be null.
         ProcessMessagesUntil([&] {
           if (TEnumBookmarks2* list = form.NodeBookmarks())
             for (const auto& bookmark : list->Items())
               if (bookmark->Description == "Walk mark") mark = bookmark.get();
           return mark && form.rvProjects->ShowRecord(mark);
         }, 5000);
         if (mark)
           QTest::mouseClick(form.rvProjects->viewport(), Qt::LeftButton, {},
                             form.rvProjects->visualRect(form.rvProjects->currentIndex()).center());
         ProcessMessages();
       },
       "rvProjects"},
      {"a bookmark", openRow("Walk mark"), "rvOpenProject"},
      {"a snippet", openRow("Walk quote"), "rvOpenProject"},
      {"a resource", openRow("Walk notes"), "rvOpenProject"},
  };
  // Keys are component names or, as with "New", captions; the submenu for new items is therefore
  // entered under both.
  manager.Greyed = {{"miProjectOpen", "only a project opens, not a folder"},
                    {"miProjectNew", "a project holds no folders or projects"},
                    {"New", "a project holds no folders or projects"},
                    {"miProjectNewProject", "projects are made in a topic folder, not at the top of the tree"}};
  Walk->WalkWindow(manager);
  ExpectWalked("MANAGER WALK");
}

// Walks three windows from one table and then a single action on a QuickShare slot. The To-Do list
// is not among them: it is walked as a dialog in TheDialogsOfTheMainMenu.
void WindowsWalkLive::TheToDoListCollaborationFindPathferretAndBriefcase() {
  ASSERT_NO_FATAL_FAILURE(OpenWalkedProject());
  // Each row holds the walk's name for the window, the menu, the item in it, and the class by
  // which the shown window is recognised.
  const std::tuple<const char*, const char*, const char*, const char*> windows[] = {
      {"Collaboration", "miTools", "miProjectCollab", "TUserCollabForm"},
      {"Pathferret", "miTools", "miToolsPathferret", "TFindWordForm"},
      {"Briefcase", "miProject", "miProjectViewBriefcase", "TBriefcaseForm"},
  };
  for (const auto& [name, menu, item, className] : windows) {
    walk::TWindowSurface window;
    window.Name = name;
    // The names are captured as copies under their own names because C++17 does not let a lambda
    // capture structured bindings directly.
    window.Open = [this, menu = menu, item = item, className = className] { return FromMenu(menu, item, className); };
    window.ForGoodWindows = {"briefcase", "pathferret"};
    window.Elsewhere = {};
    // One table serves all three windows, though the reasons differ in origin: the searched page
    // belongs to Pathferret, the topic folder and the pending rename to the forum.
    window.Greyed = {{"▲", "nothing was found yet to step to"},
                     {"▼", "nothing was found yet to step to"},
                     {"Select All", "the list holds no keywords of the page"},
                     {"Open", "no page was searched yet"},
                     {"Open in New Window", "no page was searched yet"},
                     {"Send to New Window", "no page was searched yet"},
                     {"Copy Link", "no page was searched yet"},
                     {"&Edit...", "a topic folder is selected, not a message"},
                     {"Escape", "no new topic or rename is pending"}};
    Walk->WalkWindow(window);
  }
  // A QuickShare slot that names a paste of Bob's whose record has not
  // reached the window's list yet: the slot shows his last paste and is
  // told the id the server gives his next one (the fixture stands in for
  // the announcement), View is chosen from the slot's menu, and only then
  // does Bob paste. The view waits for the record and asks its question
  // once the record is there; the hostile pass moves the world under it.
  constexpr int kSlot = 3;
  // Shared by the two steps below, which capture it by reference: the first sets it to the id the
  // slot will be told, the second uses it. Zero means the slot is not ready.
  int32_t awaited = 0;
  Walk->WalkAction(
      "Collaboration > QuickShare page > a slot whose record has not arrived > View",
      [&] {
        // Cleared first because a failed ASSERT leaves only this lambda. The second step then sees
        // 0 and reports it, instead of using an id from an earlier run.
        awaited = 0;
        TCollabQuickShare* page = ShowQuickShare();
        ASSERT_NE(page, nullptr) << "the QuickShare page shows";
        const int32_t shown = BobSharesInSlot(kSlot);
        ASSERT_GT(shown, 0) << "Bob's paste was stored";
        TQuickShareSlot* slot = page->ProjectSlots()[kSlot];
        // The slot must have taken in the first paste before it is given another id; otherwise
        // that paste's late arrival could overwrite the id set by hand.
        ASSERT_TRUE(ProcessMessagesUntil([&] { return slot->ResourceId() == shown; }, kLoggedOnWaitMs))
            << "the slot shows Bob's paste (" << slot->ResourceId() << ")";
        // Counts on the server numbering records in sequence with nothing stored in between: if
        // the first paste got 57, the slot is told 58. The last check of the second step tests
        // this.
        awaited = shown + 1;
      },
      [&] {
        // The page is looked up again rather than kept from the first step, since the world may
        // have changed between the two.
        TCollabQuickShare* page = ShowQuickShare();
        if (!page || awaited == 0) return ADD_FAILURE() << "the slot was not made ready";
        // A QPointer turns null when the slot is destroyed, so the click below can test whether
        // the slot still exists when the popup is opened.
        QPointer<TQuickShareSlot> slot(page->ProjectSlots()[kSlot]);
        if (!slot) return;
        slot->SetResourceId(awaited);
        EXPECT_TRUE(walk::ChooseFromPopup(
            [slot] {
              if (slot) QTest::mouseClick(slot, Qt::RightButton, {}, QPoint(4, 4));
            },
            "&View"))
            << "View was reached in the slot's menu";
        // The paste comes after View was chosen, so the record is missing when the view first asks
        // for it. Uploading earlier would remove the very case this action is for.
        EXPECT_EQ(BobSharesInSlot(kSlot), awaited) << "the paste took the id the slot was told";
      });
  ExpectWalked("WINDOWS WALK");
}

// Runs every row of one table through WalkDialog; all but one are opened by the plain menu
// trigger.
void WindowsWalkLive::TheDialogsOfTheMainMenu() {
  ASSERT_NO_FATAL_FAILURE(OpenWalkedProject());
  struct TDialog {
    const char* Name;
    const char* Menu;
    const char* Item;
    std::map<std::string, std::string> Greyed;
  };
  const std::string reminderOff = "the reminder is off (At is not ticked)";
  const std::string intervalOff = "the repeated sound is off (Sound every is not ticked)";
  // The name must match the start of that dialog's paths in the box list, and the map holds the
  // greying reasons for that dialog alone.
  const TDialog dialogs[] = {
      {"To-Do Tasks", "miTools", "miViewToDoList", {}},
      {"Configuration", "miTools", "miViewCorehallOptions", {}},
      {"Administration",
       "miTools",
       "miViewAdministration",
       {{"Print Report...", "no report has been made yet (its date range comes first)"},
        {"Undelete...", "nothing has been deleted"},
        {"chkbPersonalBrowsing", "an administrator's personal projects stay open to him"},
        {"chkView", "a project's access is always viewable: only a folder's is ticked"},
        {"chkDefaultBrowser", "the user's modes are set on the template project only"},
        {"chkTightFocus", "the user's modes are set on the template project only"},
        {"chkShareAccess", "the user's modes are set on the template project only"}}},
      {"Alarm Settings",
       "miTools",
       "miViewAlarmSettings",
       {{"udReminderTimeUp", reminderOff},
        {"udReminderTimeDown", reminderOff},
        {"udBeepIntervalUp", intervalOff},
        {"udBeepIntervalDown", intervalOff}}},
      {"Export Project", "miProject", "miProjectExport", {}},
      {"Add To-Do Task", "miProjectAddToDoItem", "miProjectAddTaskToProject", {}},
      {"Project Wizard", "miProject", "miProjectNewProject", {}},
      {"New Project", "miProject", "miProjectNew", {}},
      {"Project Properties", "miProject", "miProjectProperties", {{"Go", "the project has no home page address"}}},
      {"Import Project", "miProject", "miProjectImport", {}},
      {"Block this URL", "miProject", "miProjectBlockthisURL", {}},
      {"Encrypt Files", "miTools", "miProjectEncryptFiles", {}},
      {"Snippets Options", "miTools", "miViewSnippetOptions", {}},
      {"Security Settings", "miTools", "miViewSecuritySettings", {}},
  };
  for (const auto& [name, menu, item, greyed] : dialogs) {
    walk::TWindowSurface dialog;
    dialog.Name = name;
    dialog.Greyed = greyed;
    // The access rights work on the walked project and its first user or workgroup.
    if (std::string(name) == "Administration")
      dialog.Prepare = [this](QWidget* form, const std::string& page) {
        // The walk passes the name of the page it is on; other pages need no preparation.
        if (page != "Access Rights") return;
        auto* tree = form->findChild<QTreeWidget*>("tvProjects");
        // A form without the tree gives an empty list, which is handled like a project that was
        // not found: no click.
        const auto found = tree ? tree->findItems("Walked", Qt::MatchStartsWith | Qt::MatchRecursive) : QList<QTreeWidgetItem*>{};
        if (found.isEmpty()) return;
        for (QTreeWidgetItem* p = found.first()->parent(); p; p = p->parent()) p->setExpanded(true);
        tree->scrollToItem(found.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
        ProcessMessages();
      };
    std::function<void()> trigger = MenuTrigger(menu, item);
    // This row names a submenu of the Project menu, not a menu of the bar, so the plain trigger is
    // replaced by one that goes through both levels.
    if (std::string(menu) == "miProjectAddToDoItem")
      trigger = [this] {
        Baseline();
        // The first function opens the Project menu with a click on the bar, the second works in
        // the popup that results.
        walk::WithPopup([this] {
          QMenuBar* bar = Window->menuBar();
          QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(Menu().Menu("miProject")->menuAction()).center());
        }, [this](QMenu* project) {
          // Return acts on the highlighted entry of the submenu, so it is pressed only if the
          // submenu was reached and the item could be highlighted. Otherwise no key is sent.
          if (QMenu* todo = walk::FollowPath(project, {"miProjectAddToDoItem"}))
            if (QAction* current = Menu().Item("miProjectAddTaskToProject"); walk::Highlight(todo, current))
              QTest::keyClick(todo, Qt::Key_Return);
        });
      };
    Walk->WalkDialog(dialog, trigger);
  }
  ExpectWalked("DIALOGS WALK");
}

using WindowsWalkHostileLive = THostileWalkTest<WindowsWalkLive>;

}  // namespace

TEST_F(WindowsWalkLive, TheRoamrecorderAndDomainsift) { TheRoamrecorderAndDomainsift(); }
TEST_F(WindowsWalkLive, TheProjectManager) { TheProjectManager(); }
TEST_F(WindowsWalkLive, TheToDoListCollaborationFindPathferretAndBriefcase) {
  TheToDoListCollaborationFindPathferretAndBriefcase();
}
TEST_F(WindowsWalkLive, TheDialogsOfTheMainMenu) { TheDialogsOfTheMainMenu(); }

// The same walks as above, each run once for every mode in kHostileModes.
TEST_P(WindowsWalkHostileLive, TheRoamrecorderAndDomainsift) { TheRoamrecorderAndDomainsift(); }
TEST_P(WindowsWalkHostileLive, TheProjectManager) { TheProjectManager(); }
TEST_P(WindowsWalkHostileLive, TheToDoListCollaborationFindPathferretAndBriefcase) {
  TheToDoListCollaborationFindPathferretAndBriefcase();
}
TEST_P(WindowsWalkHostileLive, TheDialogsOfTheMainMenu) { TheDialogsOfTheMainMenu(); }

// Supplies the modes to the parameterised tests, which would have no values to run with otherwise;
// HostileTestName makes the suffix that tells the runs apart.
INSTANTIATE_TEST_SUITE_P(Hostile, WindowsWalkHostileLive, testing::ValuesIn(kHostileModes), HostileTestName);
