// What the Project, View, Tools, Favorites and Edit menus show as they
// open, as tables over a scripted frame and window state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "MenuTestFakes.h"
#include "ui/adapters/MenuModelFill.h"
#include "browser/chrome/MenuRules.h"
#include "rpc/CollectionDisplay.h"

namespace {

using namespace framecmd;

// Visible and enabled state of one menu item, used both as a table cell and as the value read
// back, so a row can write {true, false} for shown but greyed.
struct TItemLook {
  bool visible, enabled;
};

TItemLook LookOf(const TMenuBench& bench, const char* name) {
  return {bench.Item(name)->isVisible(), bench.Item(name)->isEnabled()};
}

// Compares visibility first and then the enabled state. The expected enabled flag only counts when
// the item should show, so a cell {false, true} passes for an item that is hidden and reads
// disabled. The streamed name tells which item of a table row failed.
void ExpectLook(const TMenuBench& bench, const char* name, TItemLook expected) {
  const TItemLook look = LookOf(bench, name);
  EXPECT_EQ(look.visible, expected.visible) << name << " visible";
  // A hidden action always reads as disabled.
  EXPECT_EQ(look.enabled, expected.visible && expected.enabled) << name << " enabled";
}

// Builds a browser tab with one frame from two separate command masks, one for what is enabled now
// and one for what the page supports. The frame count is 1 because a count of zero greys the
// bookmark items, as the bookmark table below shows.
TMenuFrameState BrowserPage(uint32_t enabled, uint32_t supported) {
  TMenuFrameState state;
  state.TabKind = TFrameTabKind::Browser;
  state.EnabledCommands = enabled;
  state.SupportedCommands = supported;
  state.FrameCount = 1;
  return state;
}

}  // namespace

TEST(MenuRules, ProjectMenuPrintItemsByTheTwoMasks) {
  struct TCase {
    uint32_t a, s;
    TItemLook print, preview, setup, newWindow;
  };
  // Each row reads enabled mask, supported mask, then the four looks. The supported mask decides
  // visibility and the enabled mask decides greying. In the second row the print bit is missing,
  // which hides preview and setup although both have their bits in both masks. In the third row
  // page setup is unsupported and therefore hidden, while print and preview stay visible but
  // greyed. New Window is visible in all three rows and greyed in the two whose enabled mask lacks
  // its bit.
  const TCase cases[] = {
      // Everything supported and enabled.
      {kPrint | kPrintPreview | kPageSetup | kNewWindow, kPrint | kPrintPreview | kPageSetup | kNewWindow,
       {true, true}, {true, true}, {true, true}, {true, true}},
      // No print: preview and setup are hidden even when supported.
      {kPrintPreview | kPageSetup, kPrintPreview | kPageSetup, {false, false}, {false, true}, {false, true},
       {true, false}},
      // Supported but not enabled now.
      {0, kPrint | kPrintPreview, {true, false}, {true, false}, {false, false}, {true, false}},
  };
  for (const TCase& c : cases) {
    // A new bench for each row keeps the item states of one opening from leaking into the next.
    TMenuBench bench;
    bench.Frame.State = BrowserPage(c.a, c.s);
    bench.Open("miProject");
    ExpectLook(bench, "miProjectPrint", c.print);
    ExpectLook(bench, "miProjectPrintPreview", c.preview);
    ExpectLook(bench, "miProjectPageSetup", c.setup);
    ExpectLook(bench, "miProjectNewWindow", c.newWindow);
  }
}

TEST(MenuRules, ProjectMenuBookmarkGroupBySeparatorAndPage) {
  struct TCase {
    const char* what;
    TFrameTabKind kind;
    bool projectCommands;
    int frames;
    bool snippetsTab, snippetsFrameset;
    uint32_t supported;
    TItemLook group, saveAsResource, saveAs;
  };
  // The group needs a browser tab and project commands, or it is hidden together with Save As
  // Resource and Save As. With the group showing, a frame count of 0 or a shown snippets frameset
  // greys it but leaves both save items enabled. A missing save-as bit does the opposite: the save
  // items grey and the group stays enabled. The last two rows differ only in the frameset flag, so
  // a current snippets tab alone greys nothing.
  const TCase cases[] = {
      {"browser page, project commands", TFrameTabKind::Browser, true, 2, false, false, kSaveAs,
       {true, true}, {true, true}, {true, true}},
      {"save-as unsupported", TFrameTabKind::Browser, true, 2, false, false, 0, {true, true}, {true, false},
       {true, false}},
      {"no browser tab hides the group", TFrameTabKind::FirstPage, true, 2, false, false, kSaveAs, {false, false},
       {false, false}, {false, true}},
      {"project commands off", TFrameTabKind::Browser, false, 2, false, false, kSaveAs, {false, false},
       {false, false}, {false, true}},
      {"no frame yet", TFrameTabKind::Browser, true, 0, false, false, kSaveAs, {true, false}, {true, true},
       {true, true}},
      {"snippets frameset", TFrameTabKind::Browser, true, 2, true, true, kSaveAs, {true, false}, {true, true},
       {true, true}},
      {"snippets tab on another page", TFrameTabKind::Browser, true, 2, true, false, kSaveAs, {true, true},
       {true, true}, {true, true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMenuBench bench;
    // The enabled mask is 0 in every row, so rows that expect Save As enabled prove that it
    // follows the supported mask.
    bench.Frame.State = BrowserPage(0, c.supported);
    bench.Frame.State.TabKind = c.kind;
    bench.Frame.State.FrameCount = c.frames;
    bench.Frame.State.SnippetsTabCurrent = c.snippetsTab;
    bench.Frame.State.SnippetsFramesetShown = c.snippetsFrameset;
    bench.Host.State.ProjectCommandsEnabled = c.projectCommands;
    bench.Open("miProject");
    // The separator is held to the same look as the five items, so it can't be left behind when
    // they hide.
    for (const char* name : {"miProjectSep8", "miProjectAddToProjectBookmarks", "miProjectAddToTemporaryOtherBookmarks",
                             "miProjectAddToDoItem", "miProjectBlockthisURL", "miProjectAddToTour"})
      ExpectLook(bench, name, c.group);
    ExpectLook(bench, "miProjectSaveAsResource", c.saveAsResource);
    ExpectLook(bench, "miProjectSaveAs", c.saveAs);
    // The tours are rebuilt only while the group shows.
    const bool toursFilled =
        std::count(bench.Host.Calls.begin(), bench.Host.Calls.end(), std::string("FillToursMenu")) == 1;
    // Compared with visibility and not with enabling: the rows where the group is shown but greyed
    // must still fill the tours. The count has to be exactly 1, so a double fill in one opening
    // fails too.
    EXPECT_EQ(toursFilled, c.group.visible);
    // With the group hidden no fill is expected, so the submenu's size is only checked when it
    // shows.
    if (c.group.visible) EXPECT_EQ(bench.Menu.Menu("miProjectAddToTour")->actions().size(), 1);
  }
}

// "Export Project..." needs an open project and something that runs exports.
TEST(MenuRules, ExportProjectNeedsAProjectAndTheExportJobs) {
  const struct {
    bool Project, Jobs, Enabled;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    TMenuBench bench;
    bench.Host.State.ProjectCommandsEnabled = c.Project;
    bench.Host.State.ExportJobs = c.Jobs;
    // Starts the item in the opposite state, so the check passes only if opening the menu really
    // sets it. In the first row, for example, it starts greyed and must become enabled.
    bench.Item("miProjectExport")->setEnabled(!c.Enabled);
    bench.Open("miProject");
    EXPECT_EQ(bench.Item("miProjectExport")->isEnabled(), c.Enabled) << c.Project << c.Jobs;
  }
}

TEST(MenuRules, ProjectMenuOfflineCheckAndBriefcase) {
  TMenuBench bench;
  // Hidden beforehand, so that finding it visible after the opening proves the opening showed it.
  bench.Item("miProjectViewBriefcase")->setVisible(false);
  bench.Frame.State.Offline = true;
  bench.Open("miProject");
  EXPECT_TRUE(bench.Item("miProjectWorkOffline")->isChecked());
  EXPECT_TRUE(bench.Item("miProjectViewBriefcase")->isVisible());
  bench.Item("miProjectWorkOffline")->trigger();  // goes online
  EXPECT_EQ(bench.Frame.Calls.back(), "SetWorkOffline off");
  EXPECT_FALSE(bench.Item("miProjectWorkOffline")->isChecked());
  // Opening the menu sets the check from the frame's state again. This second opening makes sure
  // the old offline check does not come back after the command has run.
  bench.Open("miProject");
  EXPECT_FALSE(bench.Item("miProjectWorkOffline")->isChecked());
}

TEST(MenuRules, ViewMenuItemsAndCaptions) {
  struct TCase {
    const char* what;
    TFrameTabKind kind;
    int fontStep;
    int32_t projectId;
    bool projectPages, explorerBar, sticky;
    TWindowPresence history, siteItems;
    int protocol;
    bool textSize;
    const char* checkedSize;
    const char* projectPage;
    const char* explorer;
    const char* historyCaption;
    const char* domainsift;
    bool clipPad;
    const char* stickyCaption;
  };
  // Font steps run from 0 for smallest to 4 for largest, with 2 as medium. A visible secondary
  // window gives a "Hide" caption and a hidden one "Show" with trailing dots, while a missing
  // window leaves the caption without either word. The text pad is hidden in the row with protocol
  // 18 and visible in those with 19 and 30.
  const TCase cases[] = {
      {"browser tab, windows visible", TFrameTabKind::Browser, 4, 7, true, true, true, TWindowPresence::Visible,
       TWindowPresence::Visible, 19, true, "miViewFontLargest", "Hide &Project Document", "Hide &Explorer Bar",
       "Hide &Roamrecorder", "Hide Domain&sift", true, "Hide Sticky Notes"},
      {"first page, windows hidden", TFrameTabKind::FirstPage, 0, 0, false, false, false, TWindowPresence::Hidden,
       TWindowPresence::Hidden, 18, false, "miViewFontSmallest", "Show &Project Document", "Show &Explorer Bar",
       "Show &Roamrecorder...", "Show Domain&sift...", false, "Show Sticky Notes"},
      {"no secondary windows yet keep the form's captions", TFrameTabKind::Document, 2, 3, false, false, false,
       TWindowPresence::Missing, TWindowPresence::Missing, 30, false, "miViewFontMedium", "Show &Project Document",
       "Show &Explorer Bar", "&Roamrecorder...", "Domain&sift...", true, "Show Sticky Notes"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMenuBench bench;
    bench.Frame.State.TabKind = c.kind;
    bench.Frame.State.FontStep = c.fontStep;
    bench.Frame.State.ExplorerBarVisible = c.explorerBar;
    bench.Host.State.CurrentProjectId = c.projectId;
    bench.Host.State.ProjectPagesOpen = c.projectPages;
    bench.Host.State.StickyNotesShown = c.sticky;
    bench.Host.State.HistoryWindow = c.history;
    bench.Host.State.SiteItemsWindow = c.siteItems;
    bench.Host.State.ProtocolVersion = c.protocol;
    bench.Open("miView");
    // The text size submenu is enabled only in the browser row, yet the size matching the font
    // step is expected to be checked in every row.
    EXPECT_EQ(bench.Item("miViewFont")->isEnabled(), c.textSize);
    // All five sizes are looked at, so a size left checked beside the right one fails.
    for (const char* size : {"miViewFontLargest", "miViewFontLarger", "miViewFontMedium", "miViewFontSmaller",
                             "miViewFontSmallest"})
      EXPECT_EQ(bench.Item(size)->isChecked(), std::string(size) == c.checkedSize) << size;
    // A current project id of 0 means no project, and the snippets item is greyed then.
    EXPECT_EQ(bench.Item("miViewSnippets")->isEnabled(), c.projectId != 0);
    EXPECT_EQ(bench.Item("miViewProjectPage")->text(), c.projectPage);
    EXPECT_EQ(bench.Item("miViewExplorerBar")->text(), c.explorer);
    EXPECT_EQ(bench.Item("miViewHistory")->text(), c.historyCaption);
    EXPECT_EQ(bench.Item("miViewDomainsift")->text(), c.domainsift);
    EXPECT_EQ(bench.Item("miViewTextPad")->isVisible(), c.clipPad);
    EXPECT_EQ(bench.Item("miViewStickyNotes")->text(), c.stickyCaption);
  }
}

TEST(MenuRules, ViewMenuRefillsEncodingsAndEnablesByTheQueries) {
  TMenuBench bench;
  bench.Frame.State.TabKind = TFrameTabKind::Browser;
  bench.Frame.State.EncodingStatus = 3;   // supported and enabled
  bench.Frame.State.ViewSourceStatus = 1; // supported only
  // The value 2 alone is enough to enable the item. Together with the two lines above it shows
  // which bit decides: 3 contains it and enables, 1 lacks it and greys.
  bench.Frame.State.PropertiesStatus = 2;
  // Opened twice on purpose, since a fill that forgot to clear would still show a single entry
  // after one opening.
  bench.Open("miView");
  bench.Open("miView");
  EXPECT_EQ(bench.Menu.Menu("miViewEncoding")->actions().size(), 1);  // cleared before each refill
  EXPECT_TRUE(bench.Item("miViewEncoding")->isEnabled());
  EXPECT_FALSE(bench.Item("miViewSource")->isEnabled());
  EXPECT_TRUE(bench.Item("miViewPageProperties")->isEnabled());
  // The status values stay at 3 and 2, so the greying expected below can only come from the change
  // of tab kind.
  bench.Frame.State.TabKind = TFrameTabKind::FirstPage;  // no top document
  bench.Open("miView");
  EXPECT_FALSE(bench.Item("miViewEncoding")->isEnabled());
  EXPECT_FALSE(bench.Item("miViewPageProperties")->isEnabled());
}

TEST(MenuRules, ToolsAndFavorites) {
  // "Internet Options" has nothing to stand for and stays greyed; the
  // administration needs an administrator with a project open.
  struct TCase {
    bool administrator, project;
    TFrameTabKind kind;
    bool administration, options, addFavorite;
  };
  // Administration is enabled where both flags are true, whatever the tab kind, as the fourth row
  // shows on a document tab. Adding a favorite depends on the browser tab alone, so it stays
  // enabled in the third row without an administrator.
  const TCase cases[] = {{true, true, TFrameTabKind::Browser, true, false, true},
                         {true, false, TFrameTabKind::Browser, false, false, true},
                         {false, true, TFrameTabKind::Browser, false, false, true},
                         {true, true, TFrameTabKind::Document, true, false, false},
                         {false, true, TFrameTabKind::FirstPage, false, false, false}};
  for (const TCase& c : cases) {
    TMenuBench bench;
    bench.Host.State.Administrator = c.administrator;
    bench.Host.State.ProjectCommandsEnabled = c.project;
    bench.Frame.State.TabKind = c.kind;
    bench.Open("miTools");
    bench.Open("miFavorites");
    EXPECT_EQ(bench.Item("miViewAdministration")->isEnabled(), c.administration);
    EXPECT_EQ(bench.Item("miViewOptions")->isEnabled(), c.options);
    EXPECT_EQ(bench.Item("miFavoritesAdd")->isEnabled(), c.addFavorite);
    // Others' clicks on the administration do nothing at all.
    bench.Commands.Run("miViewAdministrationClick");
    // The command is run by its handler's name, which doesn't go through the item's enabled state.
    // An administrator without a project, as in the second row, therefore still reaches the
    // fallback once although the item is greyed; anyone else must leave the list empty.
    EXPECT_EQ(bench.Fallbacks.size(), c.administrator ? 1u : 0u);
  }
}

TEST(MenuRules, EditMenuFollowsTheFocusedControl) {
  // One bench serves all rows, so each update has to overwrite what the previous row left. The
  // read-only row directly follows one that enabled Cut and Paste and must turn both off again.
  TMenuBench bench;
  QWidget browser, document;
  QLineEdit edit, readOnly;
  readOnly.setReadOnly(true);
  QComboBox combo;
  combo.setEditable(true);
  QListWidget list;
  // The frame is told which widgets are its browser and its word processor, so the rule can
  // recognise them by pointer when one is passed as the focus.
  bench.Frame.BrowserControl = &browser;
  bench.Frame.DocumentControl = &document;
  QApplication::clipboard()->setText("clip");
  edit.setText("hello");
  // Selects two characters, which is what makes Cut and Copy available for this edit. The combo's
  // edit further down gets text but no selection and so expects only Paste and Select All.
  edit.setSelection(0, 2);
  readOnly.setText("fixed");
  readOnly.setSelection(0, 3);
  combo.lineEdit()->setText("http://127.0.0.1/");

  struct TCase {
    const char* what;
    const QWidget* focus;
    TFrameTabKind kind;
    bool cut, copy, paste, selectAll, find;
  };
  // The mask holds Copy and Select All but neither Cut nor Paste, and the browser row's
  // expectations mirror exactly that. The edit row enables Cut and Paste under the same mask, so a
  // focused edit is judged by its own state instead.
  bench.Frame.State.EnabledCommands = kCopy | kSelectAll;
  const TCase cases[] = {
      {"browser: by the mask", &browser, TFrameTabKind::Browser, false, true, false, true, true},
      {"word processor", &document, TFrameTabKind::Document, false, true, false, true, true},
      {"edit with a selection", &edit, TFrameTabKind::Browser, true, true, true, true, true},
      {"read-only edit", &readOnly, TFrameTabKind::Browser, false, true, false, true, true},
      {"combo without a selection", combo.lineEdit(), TFrameTabKind::Browser, false, false, true, true, true},
      {"list box: nothing", &list, TFrameTabKind::Browser, false, false, false, false, true},
  };
  // Stays on for the whole table; the word processor row expects Copy with a selection present.
  bench.Frame.DocumentSelection = true;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    bench.Frame.State.TabKind = c.kind;
    // Calls the rule directly with the focus as an argument, so no widget has to be shown or hold
    // the real keyboard focus.
    UpdateEditMenu(bench.Menu, c.focus, bench.Frame, bench.Host.State);
    EXPECT_EQ(bench.Item("miEditCut")->isEnabled(), c.cut);
    EXPECT_EQ(bench.Item("miEditCopy")->isEnabled(), c.copy);
    EXPECT_EQ(bench.Item("miEditPaste")->isEnabled(), c.paste);
    EXPECT_EQ(bench.Item("miEditSelectAll")->isEnabled(), c.selectAll);
    EXPECT_EQ(bench.Item("miEditFind")->isEnabled(), c.find);
    EXPECT_FALSE(bench.Item("miEditFindNext")->isEnabled());
  }
}

TEST(MenuRules, EditMenuFindOverTheOrganizerPanes) {
  struct TCase {
    int page;
    bool linkSummary, findText, find, findNext;
  };
  // On page 1 Find needs the link summary: the first row has a search text but no summary and gets
  // neither item. Find Next needs a search text in addition, which is why the second row enables
  // Find only. Pages 2 and 6 offer Find without the summary, and page 7 offers nothing even with
  // both flags set.
  const TCase cases[] = {{1, false, true, false, false}, {1, true, false, true, false}, {1, true, true, true, true},
                         {2, false, false, true, false}, {6, false, true, true, true},  {7, true, true, false, false}};
  for (const TCase& c : cases) {
    TMenuBench bench;
    QListWidget list;
    bench.Frame.State.TabKind = TFrameTabKind::FirstPage;
    bench.Host.State.ExplorerPage = c.page;
    bench.Host.State.LinkSummaryShowing = c.linkSummary;
    bench.Host.State.FindTextPresent = c.findText;
    UpdateEditMenu(bench.Menu, &list, bench.Frame, bench.Host.State);
    EXPECT_EQ(bench.Item("miEditFind")->isEnabled(), c.find) << c.page;
    EXPECT_EQ(bench.Item("miEditFindNext")->isEnabled(), c.findNext) << c.page;
  }
}

TEST(MenuRules, ToursModelBecomesTheSubmenuAndIsReplacedOnEachOpening) {
  TMenuModelItem model;
  std::vector<intptr_t> clicked;
  // Tags are the index plus one, so "Tour 16", the last of the 17, carries tag 17.
  for (int i = 0; i < 17; ++i)
    model.Items.push_back({"Tour " + std::to_string(i), i + 1, -1, [&](const TMenuModelItem& item) {
                             clicked.push_back(item.Tag);
                           }, {}});
  // The last level as the builder makes it: 16, then "&More..." holding the rest.
  TMenuModelItem more{"&More...", 0, -1, {}, {}};
  // The last tour is copied into the sublevel before it is popped from the top level; the other
  // order would move "Tour 15" instead. The top level then holds 16 tours at 0 to 15, the sublevel
  // at 16, the separator at 17 and "New Tour..." at 18, which makes 19 actions.
  more.Items.push_back(model.Items.back());
  model.Items.pop_back();
  model.Items.push_back(more);
  model.Items.push_back({"-", 0, -1, {}, {}});
  model.Items.push_back({"New Tour...", -1, 18, [&](const TMenuModelItem& item) { clicked.push_back(item.Tag); }, {}});
  QMenu menu;
  // Clears and fills three times as repeated openings would. Each fill creates a submenu, so
  // levels that ClearMenu left alive would show up as extra child menus below.
  for (int opening = 0; opening < 3; ++opening) {
    ClearMenu(&menu);
    FillMenuFromModel(&menu, model);
  }
  ASSERT_EQ(menu.actions().size(), 19);
  EXPECT_EQ(menu.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);  // no stale levels
  EXPECT_TRUE(menu.actions()[17]->isSeparator());
  QMenu* level = menu.actions()[16]->menu();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->title(), "&More...");
  // Clicks an entry inside the sublevel and then one on the top level. The handlers record the tag
  // of the item passed to them, so 17 followed by -1 shows that both levels hand over their own
  // item.
  level->actions()[0]->trigger();
  menu.actions()[18]->trigger();
  EXPECT_EQ(clicked, (std::vector<intptr_t>{17, -1}));
}
