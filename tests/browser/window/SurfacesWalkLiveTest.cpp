// The main window's own surfaces besides its menu bar, walked as a user
// works them (tests/browser/CommandWalk.h), with a project holding a
// bookmark, a snippet, a resource, a tour, a task and a forum topic: the
// page menu on a link, a picture, a selection and a frame; the Project
// Organizer's panes, their menus and buttons; the Explorer bar's trees;
// the toolbar's and the control bar's buttons; the status bar's panels.
// Every item is enabled and does something one can see, or is greyed by the
// rule for the state at hand, or stays greyed for good by the program's
// table. The items that are neither are printed; there must be none but
// those another change mends.
#include <QDateEdit>
#include <QTreeWidget>

#include "MainWindowWalk.h"
#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/chrome/FControlBar.h"
#include "browser/panes/PaneMenus.h"
#include "browser/panes/PaneViewSettings.h"
#include "browser/panes/ProjectPanes.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/ExplorerBar.h"
#include "browser/viewer/ViewerToolbar.h"
#include "ui/adapters/ReportView.h"
#include "ui/controls/CPanelBar.h"
#include "ui/controls/EzRgnBtn.h"

using namespace mainwalk;

namespace {

// Items another change mends, by the start of their walk path.
const std::map<std::string, std::string> kAwaitedSurfaceItems = {};

// The items that open a box (the plain walk checks the list; the hostile
// pass presses them).
const std::set<std::string> kSurfaceBoxes = {
    "Control bar > Display the Login dialog",
    "Control bar > To-Do: 2",
    "Control bar > User",
    "Control bar > Work Project",
    "Explorer bar > a bookmark menu > Add To-Do Task > Any User/Workgroup...",
    "Explorer bar > a bookmark menu > Add To-Do Task > Current Project...",
    "Explorer bar > a bookmark menu > Add to Tour > New Tour...",
    "Explorer bar > a bookmark menu > Delete old bookmarks...",
    "Explorer bar > a bookmark menu > Delete...",
    "Explorer bar > a bookmark menu > Properties...",
    "Explorer bar > a bookmark menu > Transfer to Category > New category",
    "Explorer bar > a bookmark menu > Transfer to Project...",
    "Explorer bar > a resource menu > Add to Tour > New Tour...",
    "Explorer bar > a resource menu > Delete...",
    "Explorer bar > a resource menu > Open With...",
    "Explorer bar > a resource menu > Properties...",
    "Explorer bar > a resource menu > Save Target As...",
    "Explorer bar > a resource menu > Transfer to Category > New category",
    "Explorer bar > a resource menu > Transfer to Project...",
    "Explorer bar > a snippet menu > Add Note...",
    "Explorer bar > a snippet menu > Add To-Do Task > Any User/Workgroup...",
    "Explorer bar > a snippet menu > Add To-Do Task > Current Project...",
    "Explorer bar > a snippet menu > Add to Tour > New Tour...",
    "Explorer bar > a snippet menu > Delete...",
    "Explorer bar > a snippet menu > Properties...",
    "Explorer bar > a snippet menu > Snippets Options...",
    "Explorer bar > a snippet menu > Transfer to Category > New category",
    "Explorer bar > a snippet menu > Transfer to Project...",
    "Explorer bar > a tour menu > Add Tour...",
    "Explorer bar > a tour menu > Delete...",
    "Explorer bar > a tour menu > Properties...",
    "Explorer bar > a visit menu > Add To-Do Task > Any User/Workgroup...",
    "Explorer bar > a visit menu > Add To-Do Task > Current Project...",
    "Explorer bar > a visit menu > Add bookmark to Project...",
    "Explorer bar > a visit menu > Add bookmark to Scrapbook/Other Projects...",
    "Explorer bar > a visit menu > Add to Tour > New Tour...",
    "Explorer bar > a visit menu > Block this URL...",
    "Explorer bar > a visit menu > Delete old URLs...",
    "Explorer bar > a visit menu > Save Page as Project Resource...",
    "Page menu in a frame > Add To-Do Task > Any User/Workgroup...",
    "Page menu in a frame > Add To-Do Task > Current Project...",
    "Page menu in a frame > Add bookmark to Project...",
    "Page menu in a frame > Add bookmark to Scrapbook/Other Projects...",
    "Page menu in a frame > Add to IE Favorites...",
    "Page menu in a frame > Add to Tour > New Tour...",
    "Page menu in a frame > Block this URL...",
    "Page menu in a frame > Print...",
    "Page menu in a frame > Properties...",
    "Page menu on a link > Add To-Do Task > Any User/Workgroup...",
    "Page menu on a link > Add To-Do Task > Current Project...",
    "Page menu on a link > Add bookmark to Project...",
    "Page menu on a link > Add bookmark to Scrapbook/Other Projects...",
    "Page menu on a link > Add to IE Favorites...",
    "Page menu on a link > Add to Tour > New Tour...",
    "Page menu on a link > Block this URL...",
    "Page menu on a link > Properties...",
    "Page menu on a link > Save Snippets > New Category...",
    "Page menu on a link > Save Snippets > Other Projects...",
    "Page menu on a link > Save Snippets > Walking",
    "Page menu on a link > Save Snippets > Wider walks",
    "Page menu on a link > Save Target As...",
    "Page menu on a link > Save Target as Project Resource...",
    "Page menu on a picture > Add To-Do Task > Any User/Workgroup...",
    "Page menu on a picture > Add To-Do Task > Current Project...",
    "Page menu on a picture > Add bookmark to Project...",
    "Page menu on a picture > Add bookmark to Scrapbook/Other Projects...",
    "Page menu on a picture > Add to IE Favorites...",
    "Page menu on a picture > Add to Tour > New Tour...",
    "Page menu on a picture > Block this URL...",
    "Page menu on a picture > Properties...",
    "Page menu on a picture > Save Image as Project Resource...",
    "Page menu on a picture > Save Picture As...",
    "Page menu on a picture > Save Snippets > New Category...",
    "Page menu on a picture > Save Snippets > Other Projects...",
    "Page menu on a picture > Save Snippets > Walking",
    "Page menu on a picture > Save Snippets > Wider walks",
    "Page menu on a picture > Save Target As...",
    "Page menu on a picture > Save Target as Project Resource...",
    "Page menu on a selection > Add To-Do Task > Any User/Workgroup...",
    "Page menu on a selection > Add To-Do Task > Current Project...",
    "Page menu on a selection > Add bookmark to Project...",
    "Page menu on a selection > Add bookmark to Scrapbook/Other Projects...",
    "Page menu on a selection > Add to Tour > New Tour...",
    "Page menu on a selection > Block this URL...",
    "Page menu on a selection > Bookmark Properties...",
    "Page menu on a selection > Save Snippets > New Category...",
    "Page menu on a selection > Save Snippets > Other Projects...",
    "Page menu on a selection > Save Snippets > Walking",
    "Page menu on a selection > Save Snippets > Wider walks",
    "Project Organizer > Link Summary > DataSearch",
    "Project Organizer > Link Summary > Project Properties",
    "Project Organizer > Link Summary menu > Add To-Do Task > Any User/Workgroup..",
    "Project Organizer > Link Summary menu > Add To-Do Task > Current Project..",
    "Project Organizer > Link Summary menu > Add bookmark to Scrapbook/Other Project...",
    "Project Organizer > Link Summary menu > Add to Project Bookmarks...",
    "Project Organizer > Link Summary menu > Add to Tour > New Tour...",
    "Project Organizer > Link Summary menu > Block this URL...",
    "Project Organizer > Link Summary menu > Delete old entries...",
    "Project Organizer > Link Summary menu > Display Modes > Choose Columns...",
    "Project Organizer > Link Summary menu > Send to New Window",
    "Project Organizer > Navigation History > DataSearch",
    "Project Organizer > Navigation History > Project Properties",
    "Project Organizer > Navigation History menu > Add To-Do Task > Any User/Workgroup...",
    "Project Organizer > Navigation History menu > Add To-Do Task > Current Project...",
    "Project Organizer > Navigation History menu > Add bookmark to Project...",
    "Project Organizer > Navigation History menu > Add bookmark to Scrapbook/Other Projects...",
    "Project Organizer > Navigation History menu > Add to Tour > New Tour...",
    "Project Organizer > Navigation History menu > Block this URL...",
    "Project Organizer > Navigation History menu > Delete old URLs...",
    "Project Organizer > Navigation History menu > Display Modes > Choose Columns...",
    "Project Organizer > Navigation History menu > Save Page as Project Resource...",
    "Project Organizer > New Since > DataSearch",
    "Project Organizer > New Since > Project Properties",
    "Project Organizer > New Since menu > Display Modes > Choose Columns...",
    "Project Organizer > Project Bookmarks > DataSearch",
    "Project Organizer > Project Bookmarks > Project Properties",
    "Project Organizer > Project Bookmarks menu > Add To-Do Task > Any User/Workgroup...",
    "Project Organizer > Project Bookmarks menu > Add To-Do Task > Current Project...",
    "Project Organizer > Project Bookmarks menu > Add to Tour > New Tour...",
    "Project Organizer > Project Bookmarks menu > Delete old bookmarks...",
    "Project Organizer > Project Bookmarks menu > Delete...",
    "Project Organizer > Project Bookmarks menu > Display Modes > Choose Columns...",
    "Project Organizer > Project Bookmarks menu > Properties...",
    "Project Organizer > Project Bookmarks menu > Transfer to Category > New category",
    "Project Organizer > Project Bookmarks menu > Transfer to Project...",
    "Project Organizer > Project Resources > DataSearch",
    "Project Organizer > Project Resources > Import",
    "Project Organizer > Project Resources > New",
    "Project Organizer > Project Resources > Project Properties",
    "Project Organizer > Project Resources menu > Add to Tour > New Tour...",
    "Project Organizer > Project Resources menu > Delete...",
    "Project Organizer > Project Resources menu > Display Modes > Choose Columns...",
    "Project Organizer > Project Resources menu > Open With...",
    "Project Organizer > Project Resources menu > Properties...",
    "Project Organizer > Project Resources menu > Save Target As...",
    "Project Organizer > Project Resources menu > Transfer to Category > New category",
    "Project Organizer > Project Resources menu > Transfer to Project...",
    "Project Organizer > Project Snippets > DataSearch",
    "Project Organizer > Project Snippets > Project Properties",
    "Project Organizer > Project Snippets menu > Add Note...",
    "Project Organizer > Project Snippets menu > Add To-Do Task > Any User/Workgroup...",
    "Project Organizer > Project Snippets menu > Add To-Do Task > Current Project...",
    "Project Organizer > Project Snippets menu > Add to Tour > New Tour...",
    "Project Organizer > Project Snippets menu > Delete...",
    "Project Organizer > Project Snippets menu > Display Modes > Choose Columns...",
    "Project Organizer > Project Snippets menu > Properties...",
    "Project Organizer > Project Snippets menu > Transfer to Category > New category",
    "Project Organizer > Project Snippets menu > Transfer to Project...",
    "Project Organizer > Scrapbook Bookmarks > DataSearch",
    "Project Organizer > Scrapbook Bookmarks > Properties",
    "Project Organizer > Scrapbook Bookmarks menu > Add To-Do Task > Any User/Workgroup...",
    "Project Organizer > Scrapbook Bookmarks menu > Add To-Do Task > Scrapbook Project...",
    "Project Organizer > Scrapbook Bookmarks menu > Delete...",
    "Project Organizer > Scrapbook Bookmarks menu > Display Modes > Choose Columns...",
    "Project Organizer > Scrapbook Bookmarks menu > Properties...",
    "Project Organizer > Scrapbook Bookmarks menu > Transfer to Category > New category",
    "Project Organizer > Scrapbook Bookmarks menu > Transfer to Project...",
    "Status bar > security panel",
    "Toolbar > Project search",
};

// The three addresses tie SetUp to the page-menu walk: SetUp registers a page under each with the
// fake engine, and the table of places there opens the same constants. A new address needs an
// AddPage call as well as a row in that table.
constexpr const char* kLinkPage = "http://fake.test/walk-link";
constexpr const char* kPicturePage = "http://fake.test/walk-picture";
constexpr const char* kFramesPage = "http://fake.test/walk-frames";

// The fixture holds the walks as ordinary methods instead of test bodies, so the plain tests and
// the hostile ones below run the same code. The helpers come in pairs: one puts a surface into a
// known state with something selected (ShowPane and ClickPaneRow, ShowBar and ClickTreeLine), and
// the walk then opens the menu or presses the button from there.
class SurfacesWalkLive : public TWalkedProjectTest {
 protected:
  // The two sets are matched against walk paths, which start with the surface names set in the
  // walks below. Renaming a surface therefore means renaming its entries in kSurfaceBoxes too.
  SurfacesWalkLive() : TWalkedProjectTest("surfaces-walk", kAwaitedSurfaceItems, kSurfaceBoxes) {}

  void SetUp() override {
    // The call names TMenuInputLiveTest, so a SetUp defined in a class between that one and this
    // is not run by it. The pages are added afterwards, before a test body opens the project.
    TMenuInputLiveTest::SetUp();
    TFakeFrame link, picture, frames, left, right;
    link.Title = "Walk link";
    link.Text = "A page with a link.";
    link.LinkHref = kWalkPageA;
    link.LinkText = "Walk page A";
    picture.Title = "Walk picture";
    // This page gets an area with a link of its own instead of text, so the menu over the picture
    // also has a link target. It leads to kWalkPageB, while the link page leads to kWalkPageA.
    picture.AreaHref = kWalkPageB;
    picture.AreaAlt = "Walk picture";
    left.Title = "Left frame";
    left.Text = "The left frame.";
    left.Name = "left";
    right.Title = "Right frame";
    right.Text = "The right frame.";
    right.Name = "right";
    frames.Title = "Walk frames";
    frames.Frameset = true;
    // The braces copy left and right, so both must be filled in before this line; a later change
    // to either would not reach the frameset.
    frames.Children = {left, right};
    FakeEngine.AddPage(kLinkPage, link);
    FakeEngine.AddPage(kPicturePage, picture);
    FakeEngine.AddPage(kFramesPage, frames);
  }
  // Gives null when no browser tab is current or when the tab's host is not the fake one, so
  // callers test the result before they use it. The host is looked up at each call because
  // restoring the state can leave another tab current.
  TFakeHost* Host() {
    TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
    return tab ? dynamic_cast<TFakeHost*>(&tab->Browser()->Host()) : nullptr;
  }

  // ---- the Project Organizer

  TProjectPanes& Panes() { return Session().Projects()->Panes; }
  // The adapter is used without a test, so the kind must be one that has an adapter, as the seven
  // in the organizer walk are expected to.
  TReportView* PaneView(TPaneKind pane) { return PaneAdapter(Panes(), pane)->View(); }
  // Brings the window back to its baseline, goes to the first page's tab and opens the pane there.
  // Baseline has to come first, since it would undo a pane chosen before it.
  void ShowPane(TPaneKind pane) {
    Baseline();
    Frame().ActivateTab(Frame().FirstPageTab());
    // Link Summary and New Since are two tabs of one section. For pkWhatsNew the section opened is
    // thus pkResearch, and the tab picked inside it decides which of the two shows; the other
    // kinds name a section of their own.
    if (pane == pkResearch || pane == pkWhatsNew) {
      Frame().ShowCorehallSection(pkResearch);
      Frame().FirstPage().ResearchTabs().setCurrentWidget(pane == pkResearch ? &Frame().FirstPage().LinkSummaryPage()
                                                                             : &Frame().FirstPage().NewSincePage());
    } else {
      Frame().ShowCorehallSection(pane);
    }
    // Lets the section and tab change take effect before the controls on the page are looked up
    // and clicked.
    ProcessMessages();
    // New Since lists everything made since a date long gone.
    if (pane == pkWhatsNew) {
      QWidget& page = Frame().FirstPage().NewSincePage();
      // The controls are found by object name, and one that is not found is passed over without a
      // failure. The date is set before the button that selects it is clicked, so the choice is
      // made with 1 January 2000 already in place.
      if (auto* date = page.findChild<QDateEdit*>("datePickNewSince")) date->setDate(QDate(2000, 1, 1));
      // A button that is checked already gets no click. Otherwise the click lands 6 pixels from
      // the left edge at half height, on the round mark: the middle of a wide radio button can lie
      // beyond its text, where Qt does not take a click.
      if (auto* since = page.findChild<QRadioButton*>("rdoNewSinceUserDate"); since && !since->isChecked())
        QTest::mouseClick(since, Qt::LeftButton, {}, QPoint(6, since->height() / 2));
      ProcessMessages();
    }
  }
  // A click on the pane's first item (not a category's line), its groups
  // unfolded but the last (Expand All and Collapse All each have one to do).
  void ClickPaneRow(TPaneKind pane) {
    // Selects the pane's first record with a real mouse click, so that the menu and buttons walked
    // next have something to act on.
    TReportView* view = PaneView(pane);
    view->expandAll();
    QAbstractItemModel* model = view->model();
    // Counts the top-level rows that have children and remembers the last of them. With children
    // under rows 0 and 2 but not under row 1, groups ends as 2 and last as 2, so row 2 is the one
    // folded below. The comma keeps both updates under the same condition.
    int groups = 0, last = -1;
    for (int row = 0; model && row < model->rowCount(); ++row)
      if (model->hasChildren(model->index(row, 0))) ++groups, last = row;
    // A lone group stays open, because folding it would hide the records in it. With more than one
    // group, last has been set and is a valid row.
    if (groups > 1) view->collapse(model->index(last, 0));
    const std::vector<const void*> records = PaneAdapter(Panes(), pane)->Model().Enumerate();
    // A pane without records is left without a click, and the walk goes on with nothing selected
    // by this method.
    if (records.empty()) return;
    // The record is shown before its rectangle is asked for: visualRect gives an empty rectangle
    // for a row inside a folded branch, and a click at the centre of that would miss the row.
    view->ShowRecord(records.front());
    const QModelIndex index = view->ReportModel()->IndexOf(records.front());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    ProcessMessages();
  }

  // ---- the Explorer bar

  TExplorerBar* Bar() { return Frame().Documents() ? Frame().Documents()->Bar() : nullptr; }
  // Opens the Explorer bar by its toolbar button if it is hidden, then clicks the wanted tab. The
  // tab number is used as an index into TabRects, so the TExplorerBar constants passed in must
  // follow the order of those rectangles.
  void ShowBar(int tab) {
    Baseline();
    if (!Frame().ExplorerBarVisible()) {
      TEzRgnBtn& button = Frame().Toolbar().Button(TViewerToolbar::btnExBar);
      QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
      // Waits for both conditions, as the bar counts as shown only when the current document also
      // has a bar object to work with. The wait ends after 5000 ms either way, without failing the
      // test.
      ProcessMessagesUntil([&] { return Frame().ExplorerBarVisible() && Bar(); }, 5000);
    }
    // Reached without a bar when the wait above ran out or when there is no document. Callers
    // therefore ask Bar() again before they touch a tree.
    if (!Bar()) return;
    TPanelBar& panel = Bar()->Panel();
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.TabRects()[size_t(tab)].center());
    ProcessMessages();
  }
  // A click on the first line starting with the text; "branch/" first: the
  // first line without lines of its own under that branch.
  static void ClickTreeLine(QTreeWidget& tree, const QString& text) {
    // The plain form matches by prefix at any depth and takes the first hit, so a line such as
    // "Walk mark" may carry more text after its name. For the slash form this result is replaced
    // below.
    auto found = tree.findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    if (text.endsWith('/')) {
      // The slash is cut off and the rest must be the whole text of a top-level item, since this
      // search is not recursive: "Nav. History/" looks for "Nav. History" exactly.
      found = tree.findItems(text.chopped(1), Qt::MatchExactly);
      QTreeWidgetItem* leaf = found.isEmpty() ? nullptr : found.first();
      // Goes down through first children until an item has none. Each level is expanded and events
      // are processed before the child is taken. With a branch holding a group that holds a visit,
      // two rounds end at the visit.
      while (leaf && leaf->childCount() > 0) {
        leaf->setExpanded(true);
        ProcessMessages();
        leaf = leaf->child(0);
      }
      // If the branch has no children, leaf is still the branch itself; the list is emptied so
      // that the branch line is not clicked in place of an entry. When the branch was not found,
      // leaf is null and the test stops before first() is called on an empty list.
      found = leaf && leaf != found.first() ? QList<QTreeWidgetItem*>{leaf} : QList<QTreeWidgetItem*>{};
    }
    if (found.isEmpty()) return;
    // The order of these steps matters. The parents are expanded first, since an item in a folded
    // branch has no rectangle, then the tree is scrolled, and the rectangle is read last because
    // it is relative to what the viewport shows at that moment.
    for (QTreeWidgetItem* p = found.first()->parent(); p; p = p->parent()) p->setExpanded(true);
    tree.scrollToItem(found.first());
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(found.first()).center());
    ProcessMessages();
  }

 protected:
  // The walks, run plain and in the hostile pass.
  void ThePageMenuOnALinkAPictureASelectionAndAFrame();
  void TheProjectOrganizersPanesAndTheirButtons();
  void TheExplorerBarsTrees();
  void TheToolbarTheControlBarAndTheStatusBar();
};

// Walks the page menu once for each of four places. Each place pairs a page with the number of the
// frame to right-click, and what lies under that click decides which items the menu offers.
void SurfacesWalkLive::ThePageMenuOnALinkAPictureASelectionAndAFrame() {
  ASSERT_NO_FATAL_FAILURE(OpenWalkedProject());
  // The desktop's folder, where shortcuts go, is one the walk looks at.
  Frame().DesktopFolder = DataDir() + "/Desktop";
  struct TPlace {
    const char* Name;
    const char* Url;
    int Frame;  // the frame right-clicked (0: the top one)
  };
  // The frame number is an index into the host's list of frames. The first three places use the
  // top frame, 0; the frameset page uses 1, the next in the list after the top one.
  const TPlace places[] = {{"on a link", kLinkPage, 0},
                           {"on a picture", kPicturePage, 0},
                           {"on a selection", kWalkPageB, 0},
                           {"in a frame", kFramesPage, 1}};
  for (const TPlace& place : places) {
    walk::TSurface menu;
    // The name begins the walk path of the items: "Page menu " and "in a frame" give "Page menu in
    // a frame > Print...", which is how that item is listed in kSurfaceBoxes.
    menu.Name = std::string("Page menu ") + place.Name;
    menu.ForGoodWindows = {"encoding menu"};
    // One list serves the four places, so it also holds reasons that concern just some of them,
    // such as the one for items that need a link or a selection. Keys are either captions, like
    // "Forward", or item names, like "miOpenNewWindow".
    menu.Greyed = {{"Forward", "the tab has no page to go forward to"},
                   {"Copy Background", "the frame under the click has no background picture"},
                   {"miOpenNewWindow", "only a link opens in a new window"},
                   {"miSaveSnippets", "snippets are saved from text selected in the page"},
                   {"Walk tour", "only a project bookmark joins a tour, and the page is none"}};
    // Baseline comes before ShowPage, so that the page is loaded into a reset window. The address
    // is captured as a copy of the pointer to a constant string, and the lambda does not depend on
    // the loop's variable.
    menu.Restore = [this, url = place.Url] {
      Baseline();
      ShowPage(url);
    };
    // With no fake host, or with too few frames, no click is made and no menu opens. Frame 1 needs
    // a list of at least two frames, so the test also covers a frameset that has not loaded its
    // children yet.
    menu.Open = [this, frame = place.Frame] {
      if (TFakeHost* host = Host(); host && int(host->Frames().size()) > frame)
        host->SimulateRightClick(host->Frames()[size_t(frame)].Id);
    };
    Walk->WalkMenu(menu);
  }
  // Called once after the loop, so the four places have been walked before the results are
  // checked.
  ExpectWalked("PAGE MENU WALK");
}

// Visits each pane twice, first for its context menu and then for the buttons on the page, with
// the same steps restoring the state for both.
void SurfacesWalkLive::TheProjectOrganizersPanesAndTheirButtons() {
  ASSERT_NO_FATAL_FAILURE(OpenWalkedProject());
  struct TPane {
    const char* Name;
    TPaneKind Kind;
  };
  const TPane panes[] = {{"Project Bookmarks", pkBookmarks},   {"Navigation History", pkNavigation},
                         {"Project Resources", pkResources},   {"Project Snippets", pkSnippets},
                         {"Scrapbook Bookmarks", pkScrapbook}, {"Link Summary", pkResearch},
                         {"New Since", pkWhatsNew}};
  for (const TPane& pane : panes) {
    walk::TSurface menu;
    menu.Name = std::string("Project Organizer > ") + pane.Name + " menu";
    // The pane is captured by value. ShowPane must run before ClickPaneRow, because it resets the
    // window and would lose a selection made earlier.
    menu.Restore = [this, pane] {
      ShowPane(pane.Kind);
      ClickPaneRow(pane.Kind);
    };
    // The view is asked for when the menu is opened, after the state has been restored, instead of
    // being kept from an earlier round.
    menu.Open = [this, kind = pane.Kind] { walk::RightClickView(PaneView(kind)); };
    menu.ForGoodWindows = {"project organizer"};
    // The list is shared by the seven panes. The three category names carry the same reason,
    // because which category the selected record is in differs from pane to pane.
    menu.Greyed = {{"miWhatsNewOpenInNewWin", "only a bookmark opens in a window of its own"},
                   {"miWhatsNewSendtoNewWindow", "only a bookmark opens in a window of its own"},
                   {"Copy Link", "a resource from a file has no address"},
                   {"Unlock...", "the resource is not locked"},
                   {"Walking", "the selection is in this category already"},
                   {"Wider walks", "the selection is in this category already"},
                   {"Keep", "the selection is in this category already"}};
    Walk->WalkMenu(menu);
    walk::TSurface buttons;
    // Without the " menu" ending of the other surface, a button's path stays apart from a menu
    // item's: "Project Organizer > Project Resources > Import" is a button, "Project Organizer >
    // Project Resources menu > Delete..." a menu item.
    buttons.Name = std::string("Project Organizer > ") + pane.Name;
    buttons.Restore = menu.Restore;
    // The walk gets a function instead of a list, so it can collect the buttons anew once the
    // state has been restored and need not hold pointers from before.
    Walk->WalkButtons(buttons, [this] {
      std::vector<QAbstractButton*> shown;
      // The search covers the whole first page, other panes included. isVisible is true only if
      // the parents are shown as well, so buttons on panes that are not showing drop out.
      for (QAbstractButton* button : Frame().FirstPage().findChildren<QAbstractButton*>())
        if (button->isVisible()) shown.push_back(button);
      return shown;
    });
  }
  ExpectWalked("ORGANIZER WALK");
}

// Walks the context menu of five kinds of line in the bar's project tree. The line is selected by
// a left click in Restore, and Open then right-clicks the same tree.
void SurfacesWalkLive::TheExplorerBarsTrees() {
  ASSERT_NO_FATAL_FAILURE(OpenWalkedProject());
  struct TNode {
    const char* Name;
    int Tab;
    const char* Line;
  };
  // Line is the text given to ClickTreeLine. Four rows name their line by how it starts; the
  // visit's row ends in a slash, so it takes the first entry found under "Nav. History" without
  // having to know its text.
  const TNode nodes[] = {{"a bookmark", TExplorerBar::tabProject, "Walk mark"},
                         {"a visit", TExplorerBar::tabProject, "Nav. History/"},
                         {"a resource", TExplorerBar::tabProject, "Walk notes"},
                         {"a snippet", TExplorerBar::tabProject, "Walk quote"},
                         {"a tour", TExplorerBar::tabProject, "Tour : Walk tour"}};
  for (const TNode& node : nodes) {
    walk::TSurface menu;
    menu.Name = std::string("Explorer bar > ") + node.Name + " menu";
    menu.Restore = [this, node] {
      ShowBar(node.Tab);
      // The bar is tested again because ShowBar can return without one. The tree is chosen by the
      // tab just clicked, and Open below must make the same choice, or the menu would belong to a
      // tree in which nothing was selected.
      if (Bar()) ClickTreeLine(node.Tab == TExplorerBar::tabScrapbook ? Bar()->ScrapbookTree() : Bar()->ProjectTree(),
                               node.Line);
    };
    menu.ForGoodWindows = {"project organizer"};
    menu.Greyed = {{"Unlock...", "the resource is not locked"},
                   {"Copy Link", "a resource from a file has no address"},
                   {"Walking", "the selection is in this category already"},
                   {"Wider walks", "the selection is in this category already"}};
    menu.Open = [this, tab = node.Tab] {
      if (!Bar()) return;
      QTreeWidget& tree = tab == TExplorerBar::tabScrapbook ? Bar()->ScrapbookTree() : Bar()->ProjectTree();
      walk::RightClickView(&tree);
    };
    Walk->WalkMenu(menu);
  }
  ExpectWalked("EXPLORER BAR WALK");
}

// Covers three bars in turn: the toolbar's buttons one by one, with the Go button's menu walked
// item by item; the visible buttons of the control bar; and three clickable panels of the status
// bar.
void SurfacesWalkLive::TheToolbarTheControlBarAndTheStatusBar() {
  ASSERT_NO_FATAL_FAILURE(OpenWalkedProject());
  // The toolbar's picture buttons (the Go button pops its menu up).
  const std::pair<TViewerToolbar::TButton, const char*> buttons[] = {
      {TViewerToolbar::btnExBar, "Explorer bar"}, {TViewerToolbar::btnBack, "Back"},
      {TViewerToolbar::btnForward, "Forward"},    {TViewerToolbar::btnStop, "Stop"},
      {TViewerToolbar::btnRefresh, "Refresh"},    {TViewerToolbar::btnKeyWords, "Keywords"},
      {TViewerToolbar::btnProjectSearch, "Project search"}};
  for (const auto& [which, name] : buttons) {
    const std::string path = std::string("Toolbar > ") + name;
    TEzRgnBtn& button = Frame().Toolbar().Button(which);
    // The reset comes before Enabled() is read, since whether a button is enabled depends on the
    // state an earlier action left behind.
    Baseline();
    if (!button.Enabled()) {
      walk::TSurface toolbar;
      toolbar.Greyed = {{"Stop", "no page is loading"}, {"Forward", "the tab has no page to go forward to"}};
      // A disabled button is not pressed; its outcome is entered by hand instead. For Forward the
      // path is "Toolbar > Forward" and the name "Forward" has its reason in the list above. Stop
      // and Forward are the two with a reason there, so another button found disabled comes
      // without one.
      Walk->Outcomes.push_back(walk::TCommandWalk::Greyed(toolbar, path, name, {}));
      continue;
    }
    // button is itself a reference, so capturing it by reference reaches the toolbar's own button
    // and not a local copy.
    Walk->WalkAction(path, [this] { Baseline(); }, [&button] {
      QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    });
  }
  walk::TSurface go;
  go.Name = "Toolbar > Go";
  go.Restore = [this] { Baseline(); };
  // Go is not in the table of buttons above because its click brings up a menu. Here the click
  // serves as the way to open that menu, whose items are then walked.
  go.Open = [this] {
    TEzRgnBtn& button = Frame().Toolbar().Button(TViewerToolbar::btnGo);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
  };
  Walk->WalkMenu(go);
  // The control bar's buttons.
  walk::TSurface bar;
  bar.Name = "Control bar";
  bar.Restore = [this] { Baseline(); };
  bar.Greyed = {{"Go back to previous item in list", "the list's first item is current"}};
  Walk->WalkButtons(bar, [this] {
    std::vector<QAbstractButton*> shown;
    for (QAbstractButton* button : Window->Chrome()->ControlBar().findChildren<QAbstractButton*>())
      if (button->isVisible()) shown.push_back(button);
    return shown;
  });
  // The status bar's panels that take a click.
  TWindowChrome& chrome = *Window->Chrome();
  // Each entry holds a function, not a rectangle, so the position is read afresh whenever it is
  // needed. The functions refer to chrome, which outlives their use in this method.
  const std::pair<const char*, std::function<QRect()>> panels[] = {
      {"collaboration", [&] { return chrome.Panels().CollabPanelRect(); }},
      {"security", [&] { return chrome.Panels().SecurityPanelRect(); }},
      {"clip pad", [&] { return chrome.Panels().ClipPadPanelRect(); }}};
  for (const auto& panel : panels) {
    // These are plain variables because a lambda below captures rect, and C++17 does not allow a
    // structured binding to be captured.
    const char* name = panel.first;
    const std::function<QRect()>& rect = panel.second;
    // Repaints on each try until the panel has an area, since a click at the centre of an empty
    // rectangle would hit no panel. If the wait fails, the method ends here and ExpectWalked is
    // not reached.
    ASSERT_TRUE(RunUntil([&] {
      chrome.StatusBar().repaint();
      return !rect().isEmpty();
    })) << name;
    // Each panel's window starts hidden.
    Walk->WalkAction(std::string("Status bar > ") + name + " panel", [this] {
      Baseline();
      // The windows are matched by class name, so their headers are not needed here. Renaming
      // either class without changing the string would leave its window open, and the click's
      // effect could then not be told from the state before it.
      for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && (window->inherits("TUserCollabForm") || window->inherits("TTextPadForm")))
          window->hide();
    }, [&] {
      // The rectangle is read again at the click, as resetting the window may have moved the panel
      // since the wait above.
      QTest::mouseClick(&chrome.StatusBar(), Qt::LeftButton, {}, rect().center());
    });
  }
  ExpectWalked("BARS WALK");
}

using SurfacesWalkHostileLive = THostileWalkTest<SurfacesWalkLive>;

}  // namespace

// The body calls the fixture's method of the same name. The two do not clash, because GoogleTest
// uses the test's name only as a part of the name of the class it generates.
TEST_F(SurfacesWalkLive, ThePageMenuOnALinkAPictureASelectionAndAFrame) {
  ThePageMenuOnALinkAPictureASelectionAndAFrame();
}
TEST_F(SurfacesWalkLive, TheProjectOrganizersPanesAndTheirButtons) { TheProjectOrganizersPanesAndTheirButtons(); }
TEST_F(SurfacesWalkLive, TheExplorerBarsTrees) { TheExplorerBarsTrees(); }
TEST_F(SurfacesWalkLive, TheToolbarTheControlBarAndTheStatusBar) { TheToolbarTheControlBarAndTheStatusBar(); }

// The same four walks again, on the fixture wrapped by THostileWalkTest. A walk added to the
// fixture needs a TEST_F and a TEST_P of its own, or it runs in just one of the passes.
TEST_P(SurfacesWalkHostileLive, ThePageMenuOnALinkAPictureASelectionAndAFrame) {
  ThePageMenuOnALinkAPictureASelectionAndAFrame();
}
TEST_P(SurfacesWalkHostileLive, TheProjectOrganizersPanesAndTheirButtons) {
  TheProjectOrganizersPanesAndTheirButtons();
}
TEST_P(SurfacesWalkHostileLive, TheExplorerBarsTrees) { TheExplorerBarsTrees(); }
TEST_P(SurfacesWalkHostileLive, TheToolbarTheControlBarAndTheStatusBar) { TheToolbarTheControlBarAndTheStatusBar(); }

// Runs each TEST_P above once for each value in kHostileModes: three values, for example, would
// make twelve runs of the four walks. HostileTestName supplies the ending of each run's name,
// which GoogleTest requires to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Hostile, SurfacesWalkHostileLive, testing::ValuesIn(kHostileModes), HostileTestName);
