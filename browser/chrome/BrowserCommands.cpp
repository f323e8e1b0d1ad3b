/*
 * Maps handler names to commands and carries them out through the frame and window ports. The
 * constructor fills the table and hooks the menu; from then on a chosen item goes through Run,
 * which executes the bound command or passes the name to the fallback. An opening menu goes
 * through MenuOpening, which applies the rules for that menu to the current state. Edit commands
 * act on the control that had the focus before a menu took it, and are routed by whether a page, a
 * document or a plain control owns it.
 */
#include "browser/chrome/BrowserCommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <filesystem>

#include "browser/chrome/MainMenu.h"
#include "browser/chrome/MenuRules.h"
#include "platform/Paths.h"
#include "ui/adapters/RVFindHelper.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"

namespace {

// Frame commands of the edit items.
constexpr int kCmdCut = 0, kCmdCopy = 1, kCmdPaste = 2, kCmdSelectAll = 4, kCmdFind = 14;
// Page commands.
constexpr int kCmdPrint = 5, kCmdPrintPreview = 6, kCmdPageSetup = 7, kCmdSaveAs = 9, kCmdOptions = 12;
constexpr int kCmdProperties = 28, kCmdViewSource = 2139, kCmdAddFavorite = 2261;

// The edit actions on a plain text control; false when the control has none.
template <class Edit>
bool RunOnEdit(QWidget* focus, int command) {
  // The cast yields null for a null widget as well as for another type, so callers may pass no
  // focus at all.
  auto* edit = qobject_cast<Edit*>(focus);
  if (!edit) return false;
  switch (command) {
    case kCmdCut: edit->cut(); break;
    case kCmdCopy: edit->copy(); break;
    case kCmdPaste: edit->paste(); break;
    case kCmdSelectAll: edit->selectAll(); break;
  }
  // True tells that the control matched, even when the command is none of the four above, so no
  // further type is tried.
  return true;
}

bool RunOnTextControl(QWidget* focus, int command) {
  if (RunOnEdit<QLineEdit>(focus, command) || RunOnEdit<QTextEdit>(focus, command) ||
      RunOnEdit<QPlainTextEdit>(focus, command))
    return true;
  // A combo box acts through its edit part.
  QComboBox* combo = qobject_cast<QComboBox*>(focus);
  // An editable combo's line edit was already matched above; this reaches the combo when another
  // direct child of it has the focus.
  if (!combo && focus) combo = qobject_cast<QComboBox*>(focus->parentWidget());
  // A combo that is not editable has no line edit, so the result is false and nothing runs.
  return combo && combo->lineEdit() && RunOnEdit<QLineEdit>(combo->lineEdit(), command);
}

// The path operator adds a separator only where the folder lacks one: "/data" and "/data/" both
// give "/data/Office" for "Office".
std::string InFolder(const std::string& folder, const char* name) {
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace

// The table is filled before the menu gets its handlers, so the first event already finds the
// commands. The lambdas capture this, so the menu must not call them once this object is gone.
TBrowserCommands::TBrowserCommands(TMainMenu& menu, IMenuFramePort& frame, IMenuWindowPort& window)
    : fMenu(menu), fFrame(frame), fWindow(window) {
  Bind();
  fMenu.SetHandler([this](const std::string& handler, QAction*) { Run(handler); });
  fMenu.SetOpenHandler([this](const std::string& handler) { MenuOpening(handler); });
}

bool TBrowserCommands::BrowserTabCurrent() const { return fFrame.FrameState().TabKind == TFrameTabKind::Browser; }

// Fills the table that Run searches. A later assignment to the same name replaces the earlier one,
// and the printing commands below depend on that. State such as the tab kind is read when a
// command runs, not when it is bound.
void TBrowserCommands::Bind() {
  auto& c = fCommands;
  // Capturing f or w by reference binds to the port itself and not to this local name, so the
  // commands stay valid after Bind returns.
  IMenuFramePort& f = fFrame;
  IMenuWindowPort& w = fWindow;
  // Window and session.
  c["miProjectLogonClick"] = [&w] { w.PostLogonCommand(); };
  c["miProjectExitClick"] = [&w] { w.CloseMainWindow(); };
  c["miProjectNewWindowClick"] = [&f] { f.NewWindow(); };
  // The chained assignment stores the same command under each of the three names, so they cannot
  // drift apart.
  c["miProjectCloseWindowClick"] = c["miCloseClick"] = c["miBrowserCloseWindowClick"] = [&f] { f.CloseWindow(); };
  // Navigation.
  c["miBrowserBackClick"] = [&f] { f.GoBack(); };
  c["miBrowserForwardClick"] = [&f] { f.GoForward(); };
  c["miBrowserStopClick"] = [&f] { f.Stop(); };
  c["miBrowserRefreshClick"] = [&f] { f.Refresh(); };
  c["miViewNormalRefreshClick"] = [&f] { f.NormalRefresh(); };
  c["miViewFullRefreshClick"] = [&f] { f.CompleteRefresh(); };
  c["miGoHomeClick"] = [&f] { f.GoIEHome(0); };
  c["miGoStartPageClick"] = [&f] { f.GoHome(0); };
  c["miGoSearchClick"] = [] {};
  c["miGoProductWebsiteClick"] = [&f, &w] { f.GoUrl(w.HomeSiteBase(), 0, 0); };
  c["miGo2EmptyPageClick"] = [&f] { f.GoUrl("about:blank", 0, 0); };
  c["miGo2URLClick"] = [&f, &w] { f.GoUrl(w.AddressText(), 0, 0); };
  c["miUrlGoHomePageClick"] = [&f] { f.GoIEHome(1); };
  c["miUrlGoStartPageClick"] = [&f] { f.GoHome(1); };
  c["miUrlGoBlankPageClick"] = [&f] { f.NewWindow(); };
  c["miUrlGoURLClick"] = [&f, &w] { f.GoUrl(w.AddressText(), 1, 0); };
  c["miUrlGoProductWebsiteClick"] = [&f, &w] { f.GoUrl(w.HomeSiteBase(), 1, 0); };
  c["miGoNextTabClick"] = [this] { StepTab(1); };
  c["miGoPrevTabClick"] = [this] { StepTab(-1); };
  c["miViewFullscreenClick"] = [&w] { w.SetHideMode(!w.HideMode()); };
  // Text size: Largest 4 down to Smallest 0.
  const char* sizes[] = {"miViewFontSmallestClick", "miViewFontSmallerClick", "miViewFontMediumClick",
                         "miViewFontLargerClick", "miViewFontLargestClick"};
  // The position in the array is the size sent to the window, so the order of the names matters.
  // Capturing step by value gives each command its own number: miViewFontMediumClick sends 2.
  for (int step = 0; step < 5; ++step) c[sizes[step]] = [&w, step] { w.SetPageFontSize(step); };
  // The Project Organizer's sections, and its snippets pane.
  const std::pair<const char*, int> sections[] = {{"miViewStatusResearchSummaryClick", 1},
                                                  {"miViewStatusProjectBookmarksClick", 2},
                                                  {"miViewStatusNavHistoryClick", 3},
                                                  {"miViewStatusResourcesClick", 4},
                                                  {"miViewStatusTempBookmarksClick", 6}};
  // The init-capture copies the number, as C++17 does not let a lambda capture a structured
  // binding by its plain name.
  for (const auto& [handler, section] : sections) c[handler] = [&f, section = section] { f.ShowCorehallSection(section); };
  c["miViewStatusSnippetsClick"] = [&f] { f.ShowOrganizerPane(5); };
  // Page commands on the current browser tab.
  const std::pair<const char*, int> pageCommands[] = {{"miProjectPageSetupClick", kCmdPageSetup},
                                                      {"miBrowserPrintClick", kCmdPrint},
                                                      {"miProjectPrintPreviewClick", kCmdPrintPreview},
                                                      {"miProjectSaveAsClick", kCmdSaveAs},
                                                      {"miViewSourceClick", kCmdViewSource},
                                                      {"miViewPagePropertiesClick", kCmdProperties},
                                                      {"miFavoritesAddClick", kCmdAddFavorite}};
  for (const auto& [handler, command] : pageCommands)
    c[handler] = [this, command = command] {
      // On any other kind of tab the command does nothing, yet Run still counts it as handled and
      // the fallback is not called.
      if (BrowserTabCurrent()) fFrame.ExecuteCommand(command, false);
    };
  // Printing works on a document tab's document as on a page.
  for (const auto& [handler, command] : {std::pair{"miProjectPageSetupClick", kCmdPageSetup},
                                         std::pair{"miBrowserPrintClick", kCmdPrint},
                                         std::pair{"miProjectPrintPreviewClick", kCmdPrintPreview}})
    c[handler] = [this, command = command] {
      // These entries overwrite the browser-only ones that the loop above made for the same three
      // names, so this loop has to come second.
      if (BrowserTabCurrent() || fFrame.FrameState().TabKind == TFrameTabKind::Document)
        fFrame.ExecuteCommand(command, false);
    };
  c["miViewOptionsClick"] = [&f, &w] {
    // The wait brackets the options command and has to be ended on each way out, so an early
    // return added between the two calls would leave it open.
    w.BeginModalWait();
    f.ExecuteCommand(kCmdOptions, true);
    w.EndModalWait();
  };
  c["miViewSecuritySettingsClick"] = [&w] { w.ShowSecuritySettings(); };
  c["miProjectWorkOfflineClick"] = [this] {
    const bool offline = !fFrame.FrameState().Offline;
    fFrame.SetWorkOffline(offline);
    // The check mark is read back from the frame instead of taken from the wanted value, so it
    // shows the state the frame reports after the call.
    fMenu.Item("miProjectWorkOffline")->setChecked(fFrame.FrameState().Offline);
  };
  // Bookmarking the page (the context and link menus bind the same).
  c["miProjectAddToProjectBookmarksClick"] = c["miBrowserSaveToProjectBookmarksClick"] = [this] {
    if (BrowserTabCurrent()) fWindow.AddBookmarkForPage(true);
  };
  c["miProjectAddToTemporaryOtherBookmarksClick"] = c["miBrowserSaveToTemporaryBookmarksClick"] = [this] {
    if (BrowserTabCurrent()) fWindow.AddBookmarkForPage(false);
  };
  // Domainsift shows over a browser page: one is brought forward first.
  c["miViewDomainsiftClick"] = [this] {
    // The page is brought forward only when the window is about to be shown. If it is visible
    // already, the toggle below needs no browser page and the current tab stays.
    if (fWindow.WindowState().SiteItemsWindow != TWindowPresence::Visible && !BrowserTabCurrent())
      fFrame.ShowBrowserPage();
    fWindow.ToggleSiteItemsWindow();
  };
  // Edit.
  c["miEditCutClick"] = [this] { EditCommand(kCmdCut); };
  c["miEditCopyClick"] = [this] { EditCommand(kCmdCopy); };
  c["miEditPasteClick"] = [this] { EditCommand(kCmdPaste); };
  c["miEditSelectAllClick"] = [this] { EditCommand(kCmdSelectAll); };
  c["miEditFindClick"] = [this] {
    // A page and a document each have their own search; elsewhere the window's dialog opens, and
    // its text and options are what FindNext reads later.
    switch (fFrame.FrameState().TabKind) {
      case TFrameTabKind::Browser: fFrame.ExecuteCommand(kCmdFind, false); break;
      case TFrameTabKind::Document: fFrame.ShowDocumentFind(); break;
      default: fWindow.ShowFindDialog(); break;
    }
  };
  c["miEditFindNextClick"] = [this] { FindNext(); };
  // Tools: only administrators reach the administration window, which the
  // main window runs.
  c["miViewAdministrationClick"] = [this] {
    // Calls the fallback directly, because Run would find this same entry again and call itself
    // without end. For anyone else the command silently does nothing.
    if (fWindow.WindowState().Administrator && fFallback) fFallback("miViewAdministrationClick");
  };
  // The data folder's folders, in the file manager.
  c["miFavoritesOrganizeClick"] = [&w] { w.OpenFolder(InFolder(w.DataFolder(), "Favorites")); };
  c["miLinksOrganizeClick"] = [&w] { w.OpenFolder(InFolder(w.DataFolder(), "Favorites/links")); };
  c["miOfficeOrganizeClick"] = [&w] { w.OpenFolder(InFolder(w.DataFolder(), "Office")); };
  c["miGoMailClick"] = [&w] { w.RunMailClient(false); };
  c["miGoNewsClick"] = [&w] { w.RunMailClient(true); };
  // Help.
  c["miHelpContentsClick"] = [&w] { w.ShowHelpTopics(); };
  c["miHelpContextClick"] = [&w] { w.ShowHelpContext(); };
  c["miHelpLastestUpdatesandFAQClick"] = [this] { LatestUpdatesAndFaq(); };
}

// Looks the name up in the table first. False means that the name was not bound here; without a
// fallback such a name is dropped.
bool TBrowserCommands::Run(const std::string& handler) {
  const auto found = fCommands.find(handler);
  if (found != fCommands.end()) {
    found->second();
    return true;
  }
  if (fFallback) fFallback(handler);
  return false;
}

void TBrowserCommands::MenuOpening(const std::string& handler) {
  // One snapshot of the window state is taken per opening and handed to the rules, so the items of
  // a menu are judged by the same values.
  const TMenuWindowState window = fWindow.WindowState();
  if (handler == "miProjectClick") {
    ProjectMenuOpening(fMenu, fFrame.FrameState(), window, fWindow);
  } else if (handler == "miViewClick") {
    ViewMenuOpening(fMenu, fFrame, window);
  } else if (handler == "miToolsClick") {
    ToolsMenuOpening(fMenu, fFrame.FrameState(), window);
  } else if (handler == "miFavoritesClick") {
    FavoritesMenuOpening(fMenu, fFrame.FrameState());
  } else if (handler == "miEditClick") {
    // Uses the control from before the menu opened, since by now the menu itself may hold the
    // focus.
    UpdateEditMenu(fMenu, EditTarget(), fFrame, window);
  } else if (fFallback) {
    fFallback(handler);
  }
}

void TBrowserCommands::ShowResourcesPane(bool on) {
  constexpr int kResourcesSection = 4, kBookmarksSection = 2;
  const TMenuFrameState frame = fFrame.FrameState();
  // The section on display is left before its menu item disappears, or the user would remain in a
  // section that is no longer offered. Any other tab or section stays as it is.
  if (!on && frame.TabKind == TFrameTabKind::FirstPage && frame.Section == kResourcesSection)
    fFrame.ShowCorehallSection(kBookmarksSection);
  fMenu.Item("miViewStatusResources")->setVisible(on);
  fWindow.SetExplorerBarItemVisible(3, on);
}

// Presses go through Run, so an area does exactly what its menu item does. The security handler is
// bound in this class; the collaboration and clip pad handlers are not, and reach the fallback.
void TBrowserCommands::StatusBarPress(TStatusArea area) {
  switch (area) {
    case TStatusArea::Collaboration: Run("miProjectCollabClick"); break;
    case TStatusArea::Security: Run("miViewSecuritySettingsClick"); break;
    case TStatusArea::ClipPad:
      // Servers up to protocol 18 keep no clip pad.
      if (fWindow.WindowState().ProtocolVersion > 18) Run("miViewTextPadClick");
      break;
  }
}

void TBrowserCommands::FocusChanged(QWidget* focus) {
  // Menus, menu bars and a lost focus leave the remembered control alone, so an edit command
  // picked from a menu still finds its target. The QPointer turns null by itself when that control
  // is destroyed.
  if (focus && !qobject_cast<QMenu*>(focus) && !qobject_cast<QMenuBar*>(focus)) fLastFocus = focus;
  UpdateEditMenu(fMenu, EditTarget(), fFrame, fWindow.WindowState());
}

// Prefers the live focus and falls back to the remembered control when a menu or nothing has it.
// The result may be null, and callers have to allow for that.
QWidget* TBrowserCommands::EditTarget() const {
  QWidget* focus = QApplication::focusWidget();
  return focus && !qobject_cast<QMenu*>(focus) && !qobject_cast<QMenuBar*>(focus) ? focus : fLastFocus.data();
}

void TBrowserCommands::EditCommand(int browserCommand) {
  QWidget* focus = EditTarget();
  if (focus && fFrame.IsBrowserControl(focus)) {
    fFrame.ExecuteCommand(browserCommand, false);
  } else if (focus && fFrame.IsDocumentControl(focus)) {
    // The word processor copies and selects through its commands; cut and
    // paste reach the control itself.
    if (browserCommand == kCmdCopy || browserCommand == kCmdSelectAll)
      fFrame.ExecuteCommand(browserCommand, false);
    else
      RunOnTextControl(focus, browserCommand);
  } else {
    // A null target ends up here too: each cast of it yields null, so no action runs.
    RunOnTextControl(focus, browserCommand);  // other controls: nothing
  }
}

// Repeats the search in the pane of the first page with the dialog's current text and options. On
// other tabs, or when the window offers no helper, it does nothing.
void TBrowserCommands::FindNext() {
  if (fFrame.FrameState().TabKind != TFrameTabKind::FirstPage) return;
  TRVFindHelper* helper = fWindow.PaneFindHelper();
  if (!helper) return;
  const TFindRequest find = fWindow.FindDialogOptions();
  helper->FindText = find.Text;
  // The options are a set of bits, so each one is masked out and turned into a bool.
  helper->MatchCase = (find.Options & foMatchCase) != 0;
  helper->WholeWord = (find.Options & foWholeWord) != 0;
  // The direction is one of the option bits as well: without foDown the search goes backwards.
  if (find.Options & foDown)
    helper->FindNext();
  else
    helper->FindPrevious();
}

void TBrowserCommands::LatestUpdatesAndFaq() {
  // Starts as the stored setting, so the check box opens in its present state.
  bool always = fWindow.AutoUpdate();
  const int answer = MessageDlgWithCheck("Check website for latest updates?", "Always check at power-up",
                                         TMsgDlgType::Confirmation, always, kNoHelpContext, QMessageBox::Yes | QMessageBox::No);
  // Yes only asks the start-up check for news: nothing is downloaded or run.
  if (answer == QMessageBox::Yes) fWindow.RequestLatestUpdates();
  // Stored after either answer: No declines only this check, while the choice in the box still
  // counts.
  fWindow.SetAutoUpdate(always);
  // The FAQ the start-up check saved wins over the shipped one.
  const std::string saved = JoinPath(DataDir(), "faqkvr.htm");
  fFrame.GoUrl(FileExists(saved) ? saved : InFolder(fWindow.ProgramFolder(), "faqkvr.htm"), 1, 0);
}

void TBrowserCommands::StepTab(int step) {
  const TMenuFrameState frame = fFrame.FrameState();
  // On the first page, with the focus away from the tab strip, the keys
  // step through its sections instead.
  if (frame.TabIndex == 0 && !frame.TabStripFocused) return fFrame.StepSection(step);
  // Past the last tab comes the first page again, and the other way round.
  if (frame.TabCount <= 0) return;
  // The focus moves to the strip first, so that a later step from the first page goes on through
  // the tabs and not into its sections.
  fFrame.FocusTabStrip();
  // The remainder in C++ keeps the sign of the dividend, hence the added count. With 4 tabs,
  // stepping back from 0 gives -1, then 3; stepping on from 3 gives 4 % 4 = 0.
  fFrame.ActivateTab(((frame.TabIndex + step) % frame.TabCount + frame.TabCount) % frame.TabCount);
}
