// The editor frame's main menu and context menu: every item's caption,
// hint and shortcut as the user sees them, and which items its menus
// enable, check or show as they open.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "EditorHost.h"
#include "ui/forms/GreyedForGood.h"

namespace {

// Runs a real TEditForm in a window and compares its menus with tables of expected texts and with
// expected states. The caption test resolves each row of MainMenuRows through the frame's
// MenuItem, and the context menu's rows through EditMenuItem. The state tests go through
// ShownItemState and ClickMenuPath, which open the menus with mouse clicks, because items are
// brought up to date as a menu opens. Each test builds its own window; inside a test the order
// counts, since later checks rest on the text typed, the table inserted and the items toggled
// before them.
struct TMenuRow {
  // Captions from the bar title down to the item, ampersands included. A submenu can be a row of
  // its own: {"&View", "&Zoom"} checks the submenu's entry, {"&View", "&Zoom", "30%"} an item
  // inside it.
  QStringList Path;
  // Only the pointer is kept, so the text must live as long as the static table, and it must not
  // be null because it is compared with a std::string.
  const char* Hint;
  // Left out, it stays an empty sequence, and the row then demands that the item has no shortcut
  // at all.
  QKeySequence Shortcut = {};
};

// The test goes from rows to menu and not back, so a new menu item is checked only once it has a
// row here; the zoom steps 75% and 100%, for example, have none. The OLE row reads its hint
// through the result of FindGreyedForGood, so that entry must exist by the first call.
const std::vector<TMenuRow>& MainMenuRows() {
  // Built on the first call and kept for the rest of the run, which makes the returned reference
  // valid for any caller.
  static const std::vector<TMenuRow> rows = {
      {{"&File", "I&mport..."}, "Import a file into the document", QKeySequence("Ctrl+T")},
      {{"&File", "&Close"}, "Close this document window (will be prompted to save any changes)"},
      {{"&File", "&Save"}, "Save all document changes", QKeySequence("Ctrl+S")},
      {{"&File", "Save &As...", "Project &Resource..."}, "Save the document as an internal project document"},
      {{"&File", "Save &As...", "Project &Template..."}, "Save the document as an internal project template"},
      {{"&File", "Save &As...", "External &File..."},
       "Save the document as an external file (DOC, HTM, RTF or TXT), not associated with the project"},
      {{"&File", "Save &As...", "Project &Document"}, "Save the current document as the project document"},
      {{"&File", "Save &As...", "Default Project Document"},
       "Save the current document as the default project document"},
      {{"&File", "&Delete Project Page..."}, "Delete the project document"},
      {{"&File", "Page Set&up..."}, "Review or change the current page settings"},
      {{"&File", "&Print..."}, "Print the current window content", QKeySequence("Ctrl+P")},
      {{"&File", "Print Pre&view..."}, "Preview the selected window before printing"},
      {{"&Edit", "&Undo"}, "Undoes the last action", QKeySequence("Ctrl+Z")},
      {{"&Edit", "&Redo"}, "Undoes the last Undo operation"},
      {{"&Edit", "Cu&t"}, "Delete the selected text, saving a copy in the clipboard", QKeySequence("Ctrl+X")},
      {{"&Edit", "&Copy"}, "Copy the selection to the Windows clipboard", QKeySequence("Ctrl+C")},
      {{"&Edit", "&Paste"}, "Paste in the current clipboard contents", QKeySequence("Ctrl+V")},
      {{"&Edit", "De&lete"}, "Delete the current selection", QKeySequence("Del")},
      {{"&Edit", "Select &All"}, "Select all items on this page", QKeySequence("Ctrl+A")},
      {{"&Edit", "&Find..."}, "Search the current window for a specified text string", QKeySequence("Ctrl+F")},
      {{"&Edit", "R&eplace..."}, "Replace the search text with a specified text string"},
      {{"&Edit", "&Link Properties..."}, "Review or edit the selected link properties"},
      {{"&Edit", "U&nlink"}, "Remove the link from the selected text"},
      {{"&View", "&Toolbar"}, "Show or hide the toolbar"},
      {{"&View", "&Ruler"}, "Show or hide the ruler"},
      {{"&View", "&Status Bar"}, "Show or hide the status bar"},
      {{"&View", "View &Mode", "&Normal"}, "Displays the page in normal editing mode"},
      {{"&View", "View &Mode", "&Page Layout"}, "Displays the page as it will be printed"},
      {{"&View", "Formatting &Characters"},
       "Show or hide formatting symbols throughout the document (these characters are not printed)"},
      {{"&View", "&Zoom"}, "Zoom in or out to fill the window"},
      {{"&View", "&Zoom", "30%"}, ""},
      {{"&View", "&Zoom", "200%"}, ""},
      {{"&Insert", "&Image..."}, "Insert an image from file (e.g. BMP, TIF, WMF, JPG)"},
      // Greyed for good: its hint says why.
      {{"&Insert", "&OLE Object..."}, FindGreyedForGood("document editor", "miInsertOleObject")->Reason},
      {{"&Insert", "Page &Break"}, "Insert a page break at the current cursor position"},
      {{"&Insert", "&Hyperlink..."}, "Create a hyperlink from the selected text", QKeySequence("Ctrl+K")},
      {{"&Insert", "Project Link..."}, "Create a link to a project from the selected text"},
      {{"&Insert", "Window Link", "Roamrecorder &Contents..."}, "Create a link to this projects Roamrecorder Contents tab"},
      {{"&Insert", "Window Link", "Roamrecorder &Tours..."}, "Create a link to this projects Roamrecorder Tours tab"},
      {{"&Insert", "Window Link", "&Snippets Tab..."}, "Create a link to this projects Snippets tab"},
      {{"&Insert", "Window Link", "&Resources Tab..."}, "Create a link to this projects Resources tab"},
      {{"&Insert", "&Header"}, "Create a header for this document"},
      {{"&Insert", "&Footer"}, "Create a footer for this document"},
      {{"&Format", "&Character..."}, "Review and edit the appearance of selected characters"},
      {{"&Format", "&Text Color..."}, "Review and edit the font color of selected characters"},
      {{"&Format", "Text &Background Color..."}, "Review and edit the background color of selected characters"},
      {{"&Format", "&Styles..."}, "Create, modify or delete document styles"},
      {{"&Format", "Ta&bs..."}, "Change tab settings"},
      {{"&Format", "&Bullets and Numbering", "&Attributes..."}, "Change Bullet and Numbering attributes"},
      {{"&Format", "&Bullets and Numbering", "&Increase level"}, "Increase current list indentation",
       QKeySequence("Tab")},
      {{"&Format", "&Bullets and Numbering", "&Decrease level"}, "Decrease current list indentation",
       QKeySequence("Shift+Tab")},
      {{"&Format", "&Bullets and Numbering", "1, 2, 3"}, "Set the current list character to numbers"},
      {{"&Format", "&Bullets and Numbering", "A, B, C"}, "Set the current list character to capital letters"},
      {{"&Format", "&Bullets and Numbering", "a, b, c"}, "Set the current list character to small letters"},
      {{"&Format", "&Bullets and Numbering", "I, II, III, IV"},
       "Set the current list character to capital roman letters"},
      {{"&Format", "&Bullets and Numbering", "i, ii, iii, iv"}, "Set the current list character to small roman letters"},
      {{"&Format", "&Bullets and Numbering", "Bullets"}, "Set the current list character to bullets"},
      {{"&Format", "&Paragraph..."}, "Review and edit the alignment and spacing of selected characters"},
      {{"&Format", "&Frames..."}, "Review and edit paragraph frames alignment and spacing"},
      {{"&Format", "T&able..."}, "Review and edit table alignment and spacing"},
      {{"&Format", "Bold"}, "", QKeySequence("Ctrl+B")},
      {{"&Format", "Italics"}, "", QKeySequence("Ctrl+I")},
      {{"&Format", "Underline"}, "", QKeySequence("Ctrl+U")},
      {{"&Table", "&Insert", "&Table..."}, "Insert a new table"},
      {{"&Table", "&Insert", "Column to the &Left"}, "Insert a new column to the cursor left"},
      {{"&Table", "&Insert", "Column to the &Right"}, "Insert a new column to the cursor right"},
      {{"&Table", "&Insert", "Row &Above"}, "Insert a new row above the cursor"},
      {{"&Table", "&Insert", "Row &Below"}, "Insert a new row below the cursor"},
      {{"&Table", "&Delete", "&Table"}, "Delete the selected table"},
      {{"&Table", "&Delete", "&Column"}, "Delete the selected column"},
      {{"&Table", "&Delete", "&Rows"}, "Delete the selected row"},
      {{"&Table", "&Select", "&Table"}, "Highlight the entire table and its contents"},
      {{"&Table", "&Select", "&Row"}, "Highlight the selected row and its contents"},
      {{"&Table", "&Select", "&Cell"}, "Highlight the selected cell and its contents"},
      {{"&Table", "&Grid Lines"}, "Show or hide the table gridlines"},
      {{"&Table", "&Properties..."}, "Review and edit the table properties (e.g. borders)"},
      {{"Help", "Help Topics"}, "", QKeySequence("F1")},
  };
  return rows;
}

}  // namespace

TEST(EditFormMenu, EveryItemHasItsCaptionHintAndShortcut) {
  TEditorHost host;
  QStringList bar;
  for (QAction* top : host.Frame->mainMenu->actions()) bar << top->text();
  // The whole list is compared, so an added, missing or reordered title fails here. Help being
  // last also matters to the corner button test, which measures from it.
  EXPECT_EQ(bar, QStringList({"&File", "&Edit", "&View", "&Insert", "&Format", "&Table", "Help"}));
  for (const TMenuRow& row : MainMenuRows()) {
    QAction* item = host.Frame->MenuItem(row.Path);
    // An assertion that ends the test, because the next two lines dereference the item. The path
    // is printed joined, as in "&File > &Save".
    ASSERT_TRUE(item) << row.Path.join(" > ").toStdString();
    EXPECT_EQ(item->statusTip().toStdString(), row.Hint) << row.Path.join(" > ").toStdString();
    EXPECT_EQ(item->shortcut(), row.Shortcut) << row.Path.join(" > ").toStdString();
  }
  // The hidden format items only carry their keys.
  for (const char* hidden : {"Bold", "Italics", "Underline"})
    EXPECT_FALSE(host.Frame->MenuItem({"&Format", hidden})->isVisible()) << hidden;

  // The context menu's own captions.
  struct TEditRow {
    // The context menu needs its own table because its access keys differ in places: "&Delete"
    // here against "De&lete" in the main menu, "&Select All" against "Select &All".
    const char* Caption;
    const char* Hint;
  } editRows[] = {
      {"&Undo", "Undoes the last action"},
      {"Cu&t", "Delete the selected text, saving a copy in the clipboard"},
      {"&Copy", "Copy the selection to the Windows clipboard"},
      {"&Paste", "Paste in the current clipboard contents"},
      {"&Delete", "Delete the current selection"},
      {"&Select All", "Select all items on this page"},
      {"Insert Column to the Left", "Insert a new column to the cursor left"},
      {"Insert Column to the Right", "Insert a new column to the cursor right"},
      {"Insert Row Above", "Insert a new row above the cursor"},
      {"Insert Row Below", "Insert a new row below the cursor"},
      {"&Link Properties...", "Review or edit the selected link properties"},
      {"&Unlink", "Remove the link from the selected text"},
  };
  for (const TEditRow& row : editRows) {
    QAction* item = host.Frame->EditMenuItem(row.Caption);
    ASSERT_TRUE(item) << row.Caption;
    EXPECT_EQ(item->statusTip().toStdString(), row.Hint) << row.Caption;
  }
  // EditMenuItem has to give null for a caption the context menu lacks. The two captions are
  // spelled as in the main menu, so an item added under another spelling would not be noticed.
  EXPECT_FALSE(host.Frame->EditMenuItem("&Redo")) << "redo is the main menu's only";
  EXPECT_FALSE(host.Frame->EditMenuItem("&Find...")) << "find is the main menu's only";
}

TEST(EditFormMenu, FullScreenAndCloseDocStandAtTheRightEndOfTheBar) {
  TEditorHost host;
  QMenuBar* bar = host.Frame->mainMenu;
  // The two buttons are not menu actions but children of the bar's corner widget, found there by
  // object name.
  QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
  ASSERT_TRUE(corner);
  auto* fullScreen = corner->findChild<QToolButton*>("btnFullScreen");
  auto* closeDoc = corner->findChild<QToolButton*>("btnCloseDoc");
  ASSERT_TRUE(fullScreen && closeDoc);
  EXPECT_EQ(fullScreen->text(), "Full Screen");
  EXPECT_EQ(closeDoc->text(), "Close Doc");
  // The captions are read from the buttons but the hints from the frame's actions, so both halves
  // have to be kept in step.
  EXPECT_EQ(host.Frame->miFullScreen->statusTip(), "Toggle to show or hide the Project Status Block");
  EXPECT_EQ(host.Frame->miCloseDoc->statusTip(), "Click to close current document editor window");
  // Right of every menu title.
  const QAction* help = host.Frame->MenuItem({"Help"});
  // Both rectangles are in the bar's coordinates, as the corner widget is its child. Help is the
  // last title, so being right of it means being right of them all. The cast is there because
  // actionGeometry takes a non-const action.
  EXPECT_GT(corner->geometry().left(), bar->actionGeometry(const_cast<QAction*>(help)).right());
  // Leaves room for a small style margin. QRect::right() is left + width - 1, so in a bar 1000
  // wide a flush corner ends at 999 and anything from 992 on passes.
  EXPECT_GE(corner->geometry().right(), bar->width() - 8);
  // The host owns their commands.
  int closes = 0;
  // Listens on the action and clicks the button, which proves that the two are connected.
  QObject::connect(host.Frame->miCloseDoc, &QAction::triggered, [&] { ++closes; });
  QTest::mouseClick(closeDoc, Qt::LeftButton);
  // Exactly one: a button wired to the action twice would count 2.
  EXPECT_EQ(closes, 1);
}

// ShownItemState leaves every field false when it finds no item, so a mistyped path would satisfy
// an EXPECT_FALSE. The negative checks therefore lean on captions that the caption test or a
// positive check in this test has already proved.
TEST(EditFormMenu, MenusEnableAndShowTheirItemsAsTheyOpen) {
  TEditorHost host;
  TEditForm& frame = *host.Frame;

  // Nothing typed, nothing selected.
  EXPECT_FALSE(ShownItemState(frame, {"&Edit", "Cu&t"}).Enabled);
  EXPECT_FALSE(ShownItemState(frame, {"&Edit", "De&lete"}).Enabled);
  EXPECT_FALSE(ShownItemState(frame, {"&Edit", "&Undo"}).Enabled);
  EXPECT_FALSE(ShownItemState(frame, {"&Edit", "&Link Properties..."}).Visible);
  EXPECT_FALSE(ShownItemState(frame, {"&Edit", "U&nlink"}).Visible);
  // Hidden because no OnDeleteProjectPage handler is set yet; the same item is looked at again
  // once one is.
  EXPECT_FALSE(ShownItemState(frame, {"&File", "&Delete Project Page..."}).Visible);
  EXPECT_FALSE(ShownItemState(frame, {"&Insert", "&OLE Object..."}).Enabled) << "no objects here";
  EXPECT_FALSE(ShownItemState(frame, {"&Format", "T&able..."}).Enabled);
  // This and the next three lines fix the starting state that the clicks further down depend on: a
  // click on a checked toggle turns it off, so a different default would reverse those results.
  EXPECT_TRUE(ShownItemState(frame, {"&View", "View &Mode", "&Page Layout"}).Checked);
  EXPECT_TRUE(ShownItemState(frame, {"&View", "&Zoom", "100%"}).Checked);
  EXPECT_TRUE(ShownItemState(frame, {"&View", "&Ruler"}).Checked);
  EXPECT_TRUE(ShownItemState(frame, {"&View", "&Status Bar"}).Checked);

  // Typed and selected: undo names its kind, cut and delete come on.
  host.FocusText();
  host.Type("Hello world");
  // Shift+Left selects just the last letter, the "d" of "world", which is enough to enable cut and
  // delete.
  host.Press(Qt::Key_Left, Qt::ShiftModifier);
  // Taken by position and held as a pointer, because its text changes from "&Undo" to "&Undo
  // Input" and a path with the old caption would no longer match it.
  QAction* undo = frame.MenuItem({"&Edit"})->menu()->actions().front();
  // Called for its effect, with the result dropped: opening the Edit menu is what renews the undo
  // caption and state read below.
  ShownItemState(frame, {"&Edit", "Cu&t"});
  EXPECT_EQ(undo->text(), "&Undo Input");
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_TRUE(ShownItemState(frame, {"&Edit", "Cu&t"}).Enabled);
  EXPECT_TRUE(ShownItemState(frame, {"&Edit", "De&lete"}).Enabled);
  EXPECT_TRUE(ShownItemState(frame, {"&Edit", "&Copy"}).Enabled);

  // The delete-project-page item follows the host's event.
  frame.OnDeleteProjectPage = [](TEditForm*) {};
  // An empty handler will do, since the item's visibility depends on one being set and the item is
  // not clicked here.
  EXPECT_TRUE(ShownItemState(frame, {"&File", "&Delete Project Page..."}).Visible);

  // A zoom chosen from the menu is checked next time.
  ASSERT_TRUE(ClickMenuPath(frame, {"&View", "&Zoom", "75%"}));
  // Asks the text control itself, so the click must have changed the zoom and not merely moved the
  // check mark.
  EXPECT_EQ(host.TX().ZoomFactor(), 75);
  EXPECT_TRUE(ShownItemState(frame, {"&View", "&Zoom", "75%"}).Checked);
  // The zoom marks exclude each other: 75% gaining the mark must take it from 100%, which had it
  // at the start.
  EXPECT_FALSE(ShownItemState(frame, {"&View", "&Zoom", "100%"}).Checked);
  ASSERT_TRUE(ClickMenuPath(frame, {"&View", "View &Mode", "&Normal"}));
  EXPECT_EQ(host.TX().ViewMode(), 0);
  ASSERT_TRUE(ClickMenuPath(frame, {"&View", "&Status Bar"}));
  // The status bar and the toolbar panel are the host's widgets, which it hands to the frame
  // through IEditorWindow; the ruler below is the frame's own.
  EXPECT_FALSE(host.StatusBar->isVisible());
  EXPECT_FALSE(ShownItemState(frame, {"&View", "&Status Bar"}).Checked);
  ASSERT_TRUE(ClickMenuPath(frame, {"&View", "&Toolbar"}));
  EXPECT_FALSE(host.Toolbar->isVisible());
  ASSERT_TRUE(ClickMenuPath(frame, {"&View", "&Ruler"}));
  EXPECT_FALSE(frame.TXRuler->isVisible());
  EXPECT_FALSE(ShownItemState(frame, {"&View", "&Ruler"}).Checked);
  ASSERT_TRUE(ClickMenuPath(frame, {"&View", "Formatting &Characters"}));
  EXPECT_TRUE(host.TX().ControlChars());
  EXPECT_TRUE(ShownItemState(frame, {"&View", "Formatting &Characters"}).Checked);
}

TEST(EditFormMenu, TableItemsOfTheContextMenuShowOnlyInsideATable) {
  TEditorHost host;
  TEditForm& frame = *host.Frame;
  host.Type("Before");
  const auto contextItemsShown = [&] {
    // Emitting the signal by hand runs the menu's refresh without opening a popup, so there is no
    // window to wait for or to close.
    Q_EMIT frame.menuEdit->aboutToShow();
    // This is the action's own flag, not a widget's, so it can be read while the menu is closed.
    return frame.EditMenuItem("Insert Row Above")->isVisible();
  };
  EXPECT_FALSE(contextItemsShown());
  // Outside a table the main menu greys its table items, while the context menu hides them.
  EXPECT_FALSE(ShownItemState(frame, {"&Table", "&Select", "&Table"}).Enabled);
  ASSERT_TRUE(host.TX().TableInsert(2, 2, -1, 0));
  host.FocusText();
  // Confirms the premise of the checks below: the caret must stand inside the new table, or they
  // would fail for the wrong reason.
  ASSERT_NE(host.TX().TableAtInputPos(), 0);
  EXPECT_TRUE(contextItemsShown());
  EXPECT_TRUE(frame.EditMenuItem("Insert Column to the Left")->isVisible());
  EXPECT_TRUE(ShownItemState(frame, {"&Table", "&Select", "&Table"}).Enabled);
  EXPECT_TRUE(ShownItemState(frame, {"&Format", "T&able..."}).Enabled);
}

TEST(EditFormMenu, ARightClickIntoTheTextOpensTheContextMenu) {
  TEditorHost host;
  host.Type("text");
  QWidget* viewport = host.TextInput();
  // A scroll area receives its mouse and context menu events on its viewport, so the event has to
  // go there; any other widget gets it directly.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(viewport)) viewport = area->viewport();
  const QPoint at = viewport->rect().center();
  // Carries the same point twice, in the viewport's and in screen coordinates, as a real right
  // click does.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  // sendEvent delivers before it returns, which is why an event on the stack is enough.
  QApplication::sendEvent(viewport, &event);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(host.Frame->menuEdit));
  EXPECT_FALSE(host.Frame->EditMenuItem("&Unlink")->isVisible()) << "no link at the caret";
  // Undo comes first in this menu too, and again is taken by position because the typed text has
  // changed its caption.
  QAction* undo = host.Frame->menuEdit->actions().front();
  EXPECT_EQ(undo->text(), "&Undo Input");
  EXPECT_TRUE(undo->isEnabled());
  // An open popup holds the mouse and keyboard, so it is closed before the host is torn down.
  host.Frame->menuEdit->close();
}

// Uses a bare window instead of TEditorHost, so that the frame can be deleted while the window
// that took over its menu bar lives on.
TEST(EditFormMenu, TheMenuBarGoesWithTheFrameWhereverTheHostPutIt) {
  QWidget window;
  auto* frame = new TEditForm(nullptr, &window);
  // Must be taken before the delete, when the frame's member can still be read. QPointer turns
  // null by itself once the bar is destroyed.
  QPointer<QMenuBar> bar = frame->mainMenu;
  auto* layout = new QVBoxLayout(&window);
  layout->setMenuBar(bar);
  // setMenuBar has moved the bar from the frame to the window. Qt's deletion of child objects
  // therefore no longer removes it together with the frame, and the frame's own cleanup has to.
  ASSERT_EQ(bar->parentWidget(), &window);
  // Deleting a child takes it off its parent's list, so the window will not delete the frame a
  // second time.
  delete frame;
  EXPECT_TRUE(bar.isNull()) << "no menu left behind whose items run a frame that is gone";
}
