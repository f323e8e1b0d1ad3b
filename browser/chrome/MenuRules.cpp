/*
 * Works out what the menus show from snapshots of the frame's and window's state, writing
 * visibility, enabling, check marks and captions straight onto items looked up by name. The
 * functions are free and keep nothing between calls, so an item holds whatever was last written to
 * it until another call touches it. Some items are written by more than one function, so the order
 * of calls decides the result. The Project and View rules also refill a submenu through a port,
 * and the Edit rule first has to find out what sort of control has the focus.
 */
#include "browser/chrome/MenuRules.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

#include "browser/chrome/MainMenu.h"
#include "ui/adapters/MenuModelFill.h"

namespace {

bool Bit(uint32_t mask, uint32_t bit) { return (mask & bit) != 0; }

// The result of Item() is used without a null test here and in the two helpers below, so each name
// must be one that the menu has.
void Show(TMainMenu& menu, const char* name, bool visible) { menu.Item(name)->setVisible(visible); }
void Enable(TMainMenu& menu, const char* name, bool enabled) { menu.Item(name)->setEnabled(enabled); }
void Caption(TMainMenu& menu, const char* name, const char* caption) { menu.Item(name)->setText(caption); }

bool ClipboardHasText() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data && data->hasText();
}

// All four start false, so a focus that no rule recognises leaves the editing items greyed.
struct TEditAbilities {
  bool Cut = false, Copy = false, Paste = false, SelectAll = false;
};

// An edit, memo or rich edit.
bool TextControlAbilities(const QWidget* focus, TEditAbilities& can) {
  bool readOnly = false, selection = false;
  // The three classes do not derive from one another, so each needs its own cast. A null focus
  // fails all three casts and ends in the false return, with `can` untouched.
  if (auto* line = qobject_cast<const QLineEdit*>(focus)) {
    readOnly = line->isReadOnly();
    selection = line->hasSelectedText();
  } else if (auto* text = qobject_cast<const QTextEdit*>(focus)) {
    readOnly = text->isReadOnly();
    selection = text->textCursor().hasSelection();
  } else if (auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) {
    readOnly = plain->isReadOnly();
    selection = plain->textCursor().hasSelection();
  } else {
    return false;
  }
  const bool enabled = focus->isEnabled();
  // Copying and selecting do not change the text, so only Cut and Paste look at readOnly. An
  // enabled read-only memo with a selection gets Copy and Select All but neither Cut nor Paste.
  can.Cut = enabled && !readOnly && selection;
  can.Copy = enabled && selection;
  can.Paste = enabled && !readOnly && ClipboardHasText();
  can.SelectAll = enabled;
  return true;
}

// A combo box (the address box is one): its edit part decides.
const QComboBox* ComboOf(const QWidget* focus) {
  if (auto* combo = qobject_cast<const QComboBox*>(focus)) return combo;
  // In an editable combo the focus can be on the inner line edit, so the parent is tried as well.
  return focus ? qobject_cast<const QComboBox*>(focus->parentWidget()) : nullptr;
}

bool ComboAbilities(const QWidget* focus, const IMenuFramePort& frame, TEditAbilities& can) {
  const QComboBox* combo = ComboOf(focus);
  // False leaves `can` unwritten, which lets the caller go on to try the plain text controls.
  if (!combo && !frame.IsAddressBox(focus)) return false;
  const QWidget* control = combo ? static_cast<const QWidget*>(combo) : focus;
  // lineEdit() is null for a combo that is not editable; `edit` then yields no selection, and Cut
  // and Copy stay off.
  const QLineEdit* edit = combo ? combo->lineEdit() : qobject_cast<const QLineEdit*>(focus);
  const bool enabled = control->isEnabled();
  const bool selection = edit && edit->hasSelectedText();
  can.Cut = can.Copy = enabled && selection;
  can.Paste = enabled && ClipboardHasText();
  can.SelectAll = enabled;
  return true;
}

}  // namespace

void ProjectMenuOpening(TMainMenu& menu, const TMenuFrameState& frame, const TMenuWindowState& window,
                        IMenuWindowPort& windowPort) {
  using namespace framecmd;
  const uint32_t a = frame.EnabledCommands, s = frame.SupportedCommands;
  // Enabling follows the A mask and visibility the S mask, so a print command that is supported
  // but not available now shows greyed. Preview and Page Setup also need Print itself to be
  // supported before they show.
  Enable(menu, "miProjectPrint", Bit(a, kPrint));
  Enable(menu, "miProjectPrintPreview", Bit(a, kPrintPreview));
  Enable(menu, "miProjectPageSetup", Bit(a, kPageSetup));
  Enable(menu, "miProjectNewWindow", Bit(a, kNewWindow));
  const bool printShown = Bit(s, kPrint);
  Show(menu, "miProjectPrint", printShown);
  Show(menu, "miProjectPrintPreview", printShown && Bit(s, kPrintPreview));
  Show(menu, "miProjectPageSetup", printShown && Bit(s, kPageSetup));

  const bool browserTab = frame.TabKind == TFrameTabKind::Browser;
  // The bookmark, to-do, tour and resource items need both an open project's commands and a
  // browser tab; otherwise the whole group is hidden, its separator included.
  const bool p = window.ProjectCommandsEnabled && browserTab;
  const char* group[] = {"miProjectSep8",      "miProjectAddToProjectBookmarks", "miProjectAddToTemporaryOtherBookmarks",
                         "miProjectAddToDoItem", "miProjectBlockthisURL",        "miProjectAddToTour",
                         "miProjectSaveAsResource"};
  for (const char* name : group) Show(menu, name, p);
  if (p) {
    QMenu* tours = menu.Menu("miProjectAddToTour");
    // The submenu is refilled at each such opening, so the old entries must go first or they would
    // pile up.
    ClearMenu(tours);
    windowPort.FillToursMenu(tours);
  }
  // The page needs at least one frame entry, and the snippets tab counts only while its frameset
  // is not shown.
  const bool b = browserTab && frame.FrameCount > 0 && (!frame.SnippetsTabCurrent || !frame.SnippetsFramesetShown);
  // isVisible() reads what the Show loop above has just set, so this loop must stay after it. With
  // `p` false the whole group ends up disabled, even if `b` is true.
  for (const char* name : group) Enable(menu, name, b && menu.Item(name)->isVisible());

  Show(menu, "miProjectSaveAsResource", p);
  // Replaces the value the group loop gave this item: while it is shown, the kSaveAs bit decides
  // and `b` does not.
  if (p) Enable(menu, "miProjectSaveAsResource", Bit(s, kSaveAs));
  Show(menu, "miProjectSaveAs", p);
  if (p) Enable(menu, "miProjectSaveAs", Bit(s, kSaveAs));
  menu.Item("miProjectWorkOffline")->setChecked(frame.Offline);
  Show(menu, "miProjectViewBriefcase", true);
  // EnableProjectMenuItems writes this item too, without looking at ExportJobs; this line narrows
  // the answer as the menu opens.
  Enable(menu, "miProjectExport", window.ProjectCommandsEnabled && window.ExportJobs);
}

void ViewMenuOpening(TMainMenu& menu, IMenuFramePort& framePort, const TMenuWindowState& window) {
  const TMenuFrameState frame = framePort.FrameState();
  const bool browserTab = frame.TabKind == TFrameTabKind::Browser;
  Enable(menu, "miViewFont", browserTab);
  const char* sizes[] = {"miViewFontSmallest", "miViewFontSmaller", "miViewFontMedium", "miViewFontLarger",
                         "miViewFontLargest"};
  // One size is checked for a FontStep of 0 to 4, and none outside that range. Step 2 checks
  // miViewFontMedium.
  for (int step = 0; step < 5; ++step) menu.Item(sizes[step])->setChecked(step == frame.FontStep);
  Enable(menu, "miViewSnippets", window.CurrentProjectId != 0);
  Caption(menu, "miViewProjectPage", window.ProjectPagesOpen ? "Hide &Project Document" : "Show &Project Document");
  Caption(menu, "miViewExplorerBar", frame.ExplorerBarVisible ? "Hide &Explorer Bar" : "Show &Explorer Bar");
  // While the window is Missing the caption is left as it was; Hidden and Visible choose between
  // "Show" and "Hide". The Domainsift item below follows the same rule.
  if (window.HistoryWindow != TWindowPresence::Missing)
    Caption(menu, "miViewHistory",
            window.HistoryWindow == TWindowPresence::Visible ? "Hide &Roamrecorder" : "Show &Roamrecorder...");
  if (window.SiteItemsWindow != TWindowPresence::Missing)
    Caption(menu, "miViewDomainsift",
            window.SiteItemsWindow == TWindowPresence::Visible ? "Hide Domain&sift" : "Show Domain&sift...");
  QMenu* encodings = menu.Menu("miViewEncoding");
  ClearMenu(encodings);
  framePort.BuildEncodingMenu(encodings);
  // Only the bit with value 2 counts: a status of 3 enables the item, a status of 1 greys it.
  Enable(menu, "miViewEncoding", browserTab && Bit(frame.EncodingStatus, kCommandStatusEnabled));
  Enable(menu, "miViewSource", browserTab && Bit(frame.ViewSourceStatus, kCommandStatusEnabled));
  Enable(menu, "miViewPageProperties", browserTab && Bit(frame.PropertiesStatus, kCommandStatusEnabled));
  // Version 19 is the first to show the item; version 0, not connected, hides it.
  Show(menu, "miViewTextPad", window.ProtocolVersion > 18);
  Caption(menu, "miViewStickyNotes", window.StickyNotesShown ? "Hide Sticky Notes" : "Show Sticky Notes");
}

void ToolsMenuOpening(TMainMenu& menu, const TMenuFrameState&, const TMenuWindowState& window) {
  Enable(menu, "miViewAdministration", window.Administrator && window.ProjectCommandsEnabled);
  // The page engine has no options dialog of its own to stand in for
  // "Internet Options": the item stays greyed (its hint says so).
  Enable(menu, "miViewOptions", false);
}

// Switches a fixed list of items together. miProjectExport, miEditFind, miEditFindNext and
// miViewAdministration are also written by the menu rules in this file, so the last call wins for
// them.
void EnableProjectMenuItems(TMainMenu& menu, bool on) {
  static const char* const kItems[] = {
      "miProjectImport",     "miProjectExport",      "miEditFind",        "miEditFindNext",
      "miViewStatus",        "miViewHistory",        "miViewExplorerBar", "miViewToDoList",
      "miViewAlarmSettings", "miViewAdministration", "miViewCorehallOptions", "miEditDocumentEditor",
      "miWebSearch",         "miFavorites",          "miLinks",           "miOffice"};
  for (const char* name : kItems) {
    // The button is found by object name, the item's name plus "Button", such as
    // "miFavoritesButton". An item without such a button, or whose button has no menu, gets only
    // its action set.
    Enable(menu, name, on);
    // A corner button that pops a menu up does not follow its action.
    if (auto* button = menu.CornerBar()->findChild<QToolButton*>(QString::fromUtf8(name) + "Button");
        button && button->menu())
      button->setEnabled(on);
  }
}

void EnableLogonMenuItems(TMainMenu& menu, bool on) {
  for (const char* name : {"miProjectSelectProject", "miProjectNew"}) Enable(menu, name, on);
}

void FavoritesMenuOpening(TMainMenu& menu, const TMenuFrameState& frame) {
  Enable(menu, "miFavoritesAdd", frame.TabKind == TFrameTabKind::Browser);
}

void UpdateEditMenu(TMainMenu& menu, const QWidget* focus, const IMenuFramePort& framePort,
                    const TMenuWindowState& window) {
  bool find = false, findNext = false;
  TEditAbilities can;
  const TMenuFrameState frame = framePort.FrameState();
  // The order of the tests matters. The hosted controls come first, and combos come before text
  // controls because a combo's inner line edit would also match as a plain QLineEdit.
  if (focus && framePort.IsBrowserControl(focus)) {
    using namespace framecmd;
    can = {Bit(frame.EnabledCommands, kCut), Bit(frame.EnabledCommands, kCopy), Bit(frame.EnabledCommands, kPaste),
           Bit(frame.EnabledCommands, kSelectAll)};
    find = true;
  } else if (focus && framePort.IsDocumentControl(focus)) {
    // Cut and Paste are not set here, so they stay greyed for a document control.
    can.Copy = framePort.DocumentHasSelection();
    can.SelectAll = frame.TabKind == TFrameTabKind::Document;
    find = true;
  } else if (ComboAbilities(focus, framePort, can) || TextControlAbilities(focus, can)) {
    find = true;
  } else if (frame.TabKind != TFrameTabKind::Browser && frame.TabKind != TFrameTabKind::Document &&
             window.MainWindowActive) {
    // Page 1 can search only while it shows "Link Summary"; pages 2 to 6 can always search. Find
    // Next also needs text in the find dialog, and any other page number leaves both items off.
    if (window.ExplorerPage == 1) {
      find = window.LinkSummaryShowing;
      findNext = find && window.FindTextPresent;
    } else if (window.ExplorerPage >= 2 && window.ExplorerPage <= 6) {
      find = true;
      findNext = window.FindTextPresent;
    }
  } else {
    // Reached with a browser or document tab current, or with the main window inactive: Find is
    // offered, Find Next is not.
    find = true;
  }
  Enable(menu, "miEditCut", can.Cut);
  Enable(menu, "miEditCopy", can.Copy);
  Enable(menu, "miEditPaste", can.Paste);
  Enable(menu, "miEditSelectAll", can.SelectAll);
  Enable(menu, "miEditFind", find);
  Enable(menu, "miEditFindNext", findNext);
}

void EnableCloseItems(TMainMenu& menu, const TMenuFrameState& frame) {
  bool enabled = false;
  switch (frame.TabKind) {
    case TFrameTabKind::None: return;
    // The last browser tab cannot be closed from the menu: a count of 1 greys both items, 2
    // enables them.
    case TFrameTabKind::Browser: enabled = frame.BrowserTabCount > 1; break;
    case TFrameTabKind::FirstPage: enabled = false; break;
    case TFrameTabKind::Document: enabled = true; break;
  }
  Enable(menu, "miClose", enabled);
  Enable(menu, "miProjectCloseWindow", enabled);
}

// Each item follows one bit, and the four home items share kHome. Flags of 10 (kBack plus kHome)
// enable Back and the home items and grey Forward, Stop and Refresh.
void EnableNavigationItems(TMainMenu& menu, uint8_t navFlags) {
  Enable(menu, "miGoForward", navFlags & navflag::kForward);
  Enable(menu, "miGoBack", navFlags & navflag::kBack);
  Enable(menu, "miViewStop", navFlags & navflag::kStop);
  Enable(menu, "miViewRefresh", navFlags & navflag::kRefresh);
  Enable(menu, "miGoHome", navFlags & navflag::kHome);
  Enable(menu, "miGoStartPage", navFlags & navflag::kHome);
  Enable(menu, "miGo2Home", navFlags & navflag::kHome);
  Enable(menu, "miGo2StartPage", navFlags & navflag::kHome);
}
