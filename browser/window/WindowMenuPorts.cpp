/*
 * Carries the menus' and the view frame's requests to the parts of the main window: the view
 * frame, the chrome, the panes, the projects, the client and the secondary windows. FrameState and
 * WindowState gather snapshots of what those parts report, and the other methods mostly pass one
 * command on. The frame, chrome, projects, viewer side and client are looked up at each call and
 * may be null; a command then does nothing, and a query gives an empty, zero or false answer. The
 * port itself keeps little beyond the find dialog.
 */
#include "browser/window/WindowMenuPorts.h"

#include "browser/ports/KeywordWindowPort.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "browser/chrome/BrowserCommands.h"
#include "browser/chrome/MailNewsCommands.h"
#include "browser/ports/ExchangeWindowsPort.h"
#include "browser/ports/HistoryWindowPort.h"
#include "browser/ports/SiteItemsWindowPort.h"
#include "browser/services/WindowLogic.h"
#include "browser/services/WindowSeams.h"
#include "browser/viewer/ExplorerBar.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/LinkMenu.h"
#include "browser/viewer/ViewerCommands.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowPanes.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowSession.h"
#include "browser/window/WindowViewer.h"
#include "collab/StickyManager.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicasProject.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/forms/FBase.h"
#include "ui/forms/HtmlHelp.h"
#include "ui/forms/WindowHelpers.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/OURLFrame.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

// The menus' page commands use the view frame's menu numbers (kMenuProperties, ...).
constexpr int kModalWaitEnter = 1, kModalWaitLeave = -1;

// Counts the container itself as well as anything nested in it. A null on either side gives false,
// so callers may pass a missing tab or focus widget.
bool Within(const QWidget* widget, const QWidget* container) {
  return widget && container && (widget == container || container->isAncestorOf(widget));
}

// Asks the current page's host for the status of a frame command, after mapping it to the host's
// own command number. Without a current browser the status is 0.
uint32_t HostStatus(const THtmlViewerFrame& frame, int frameCommand) {
  TZTWWebBrowser* browser = frame.CurrentBrowser();
  return browser ? browser->Host().CommandStatus(HostCommandOfFrameCommand(static_cast<uint8_t>(frameCommand))) : 0;
}

}  // namespace

THtmlViewerFrame* TWindowMenuPorts::Frame() const { return fWindow.Viewer(); }

// Runs a frame method that takes no arguments, and does nothing while there is no frame. Commands
// with arguments make the same check themselves.
void TWindowMenuPorts::OnFrame(void (THtmlViewerFrame::*command)()) {
  if (Frame()) (Frame()->*command)();
}

// ---- IMenuFramePort ----------------------------------------------------------

TMenuFrameState TWindowMenuPorts::FrameState() const {
  TMenuFrameState state;
  const THtmlViewerFrame* frame = Frame();
  // Without a frame the caller gets the default state.
  if (!frame) return state;
  state.EnabledCommands = frame->GetEnabledCommands();
  state.SupportedCommands = frame->GetSupportedCommands();
  // The kind is cast, not mapped, so the frame's numbering must agree with TFrameTabKind.
  state.TabKind = static_cast<TFrameTabKind>(frame->CurrentKind());
  state.BrowserTabCount = frame->BrowserTabCount();
  const TBrowserTabSheet* browserTab = state.TabKind == TFrameTabKind::Browser ? frame->CurrentBrowserTab() : nullptr;
  // The null test matters: with no browser tab and no snippet tab, two null pointers would compare
  // equal and mark the snippets tab as current.
  state.SnippetsTabCurrent = browserTab && browserTab == frame->SnippetTab;
  state.SnippetsFramesetShown = frame->SnippetsPage();
  state.Offline = frame->IsOffline();
  state.ExplorerBarVisible = frame->ExplorerBarVisible();
  state.FontStep = frame->TextSize();
  // The pointer travels as an integer, which serves to identify the tab; 0 means that there is
  // none.
  state.CurrentTab = reinterpret_cast<intptr_t>(frame->CurrentTab());
  // These fields keep their defaults unless a browser tab is current.
  if (browserTab) {
    state.FrameCount = static_cast<int>(browserTab->Frames().size());
    state.NavFlags = browserTab->CommandState();
    state.StatusText = frame->StatusTextOf(browserTab);
    state.Url = browserTab->URL();
    state.EncodingStatus = kCommandStatusEnabled;
    // Only View Source depends on the page's host; encoding and properties count as enabled for
    // any browser tab.
    state.ViewSourceStatus = HostStatus(*frame, fcViewSource);
    state.PropertiesStatus = kCommandStatusEnabled;
  }
  state.Section = frame->FirstPage().Section();
  // A lookup that fails with a negative index is reported as 0, so TabIndex is never negative;
  // check TabCount before relying on it.
  state.TabIndex = std::max(0, frame->IndexOfTab(frame->CurrentTab()));
  state.TabCount = frame->TabCount();
  state.TabStripFocused = frame->Strip().hasFocus();
  return state;
}

void TWindowMenuPorts::GoBack() { OnFrame(&THtmlViewerFrame::GoBack); }
void TWindowMenuPorts::GoForward() { OnFrame(&THtmlViewerFrame::GoForward); }
void TWindowMenuPorts::Stop() { OnFrame(&THtmlViewerFrame::Stop); }
void TWindowMenuPorts::Refresh() { OnFrame(&THtmlViewerFrame::Refresh); }
void TWindowMenuPorts::NormalRefresh() { OnFrame(&THtmlViewerFrame::NormalRefresh); }
void TWindowMenuPorts::CompleteRefresh() { OnFrame(&THtmlViewerFrame::CompleteRefresh); }
void TWindowMenuPorts::GoIEHome(int mode) {
  // The frame takes modes as a byte, so only 0 to 255 pass unchanged; 256 would arrive as 0. The
  // same narrowing applies in GoHome and GoUrl.
  if (Frame()) Frame()->GoIEHome(static_cast<uint8_t>(mode));
}
void TWindowMenuPorts::GoHome(int mode) {
  if (Frame()) Frame()->GoHome(static_cast<uint8_t>(mode));
}
void TWindowMenuPorts::GoUrl(const std::string& url, int mode, int siteType) {
  if (Frame()) Frame()->GoUrl(url, static_cast<uint8_t>(mode), static_cast<uint8_t>(siteType));
}
void TWindowMenuPorts::NewWindow() {
  if (Frame()) Frame()->NewWindow();
}
void TWindowMenuPorts::CloseWindow() { OnFrame(&THtmlViewerFrame::CloseWindow); }

void TWindowMenuPorts::ExecuteCommand(int command, bool onWindow) {
  THtmlViewerFrame* frame = Frame();
  if (!frame) return;
  // Adding a favorite needs the page's URL and title, so it goes by a route of its own and returns
  // even when no browser tab is current.
  if (command == kMenuAddToFavorites) {
    if (const TBrowserTabSheet* tab = frame->CurrentBrowserTab()) frame->AddToFavorites(tab->URL(), tab->Title());
    return;
  }
  // Two menu numbers are translated to frame commands; any other number is taken to be a frame
  // command already.
  const int frameCommand = command == kMenuProperties ? fcProperties : command == kMenuViewSource ? fcViewSource : command;
  frame->ExecuteCommand(nullptr, static_cast<uint8_t>(frameCommand), onWindow);
}

void TWindowMenuPorts::BuildEncodingMenu(QMenu* menu) {
  if (Frame() && menu) Frame()->BuildEncodingMenu(*menu);
}
void TWindowMenuPorts::SetWorkOffline(bool offline) {
  if (Frame()) Frame()->SetOffline(offline);
}
void TWindowMenuPorts::ShowCorehallSection(int section) {
  if (Frame()) Frame()->ShowCorehallSection(section);
}
// Panes and sections share one numbering, so the pane number is passed on unchanged.
void TWindowMenuPorts::ShowOrganizerPane(int pane) { ShowCorehallSection(pane); }
void TWindowMenuPorts::ShowBrowserPage() { OnFrame(&THtmlViewerFrame::ShowBrowserTab); }
void TWindowMenuPorts::SetNavButtons(uint8_t flags) {
  if (Frame()) Frame()->SetNavButtons(flags);
}
void TWindowMenuPorts::FrameResize() {
  // Tells the parent layout that the frame's size hint may have changed; the layout then decides
  // the new size.
  if (Frame()) Frame()->updateGeometry();
}
void TWindowMenuPorts::ShowDocumentFind() {
  if (Frame()) Frame()->ExecuteCommand(nullptr, fcFind, false);
}
void TWindowMenuPorts::ActivateTab(int index) {
  if (!Frame()) return;
  // An index that yields no tab is ignored.
  if (QWidget* tab = Frame()->TabAtIndex(index)) Frame()->ActivateTab(tab);
}
void TWindowMenuPorts::FocusTabStrip() {
  if (Frame()) Frame()->Strip().setFocus(Qt::ShortcutFocusReason);
}
void TWindowMenuPorts::StepSection(int step) {
  if (Frame()) Frame()->FirstPage().StepSection(step);
}

// Searches all browser tabs, not just the current one, so a control on a background page also
// counts. Document tabs fail the cast and are skipped.
bool TWindowMenuPorts::IsBrowserControl(const QWidget* widget) const {
  const THtmlViewerFrame* frame = Frame();
  if (!frame) return false;
  for (int i = 0; i < frame->TabCount(); ++i)
    if (const auto* tab = dynamic_cast<const TBrowserTabSheet*>(frame->TabAtIndex(i)); tab && Within(widget, tab))
      return true;
  return false;
}

bool TWindowMenuPorts::IsDocumentControl(const QWidget* widget) const {
  // Unlike the browser test, this looks at the current document tab only; when there is none,
  // Within gets null and answers false.
  return Frame() && Within(widget, Frame()->CurrentDocTab());
}

bool TWindowMenuPorts::DocumentHasSelection() const {
  return Frame() && Frame()->CurrentDocTab() && Frame()->CurrentDocTab()->HasSelection();
}

bool TWindowMenuPorts::IsAddressBox(const QWidget* widget) const {
  // Containment is tested because the focus may lie in a child of the address box, such as its
  // edit field.
  return Frame() && Within(widget, &Frame()->UrlBox());
}

// ---- IMenuWindowPort ---------------------------------------------------------

TMenuWindowState TWindowMenuPorts::WindowState() const {
  TMenuWindowState state;
  const TBrowserClient* client = fWindow.Client();
  // Having a client object is not enough: the connection must also have reached the logged-on
  // state. The version, administrator, client and export fields all depend on this.
  const bool loggedOn = client && fWindow.Logic().ConnectionState() == kStateLoggedOn;
  state.CurrentProjectId = fWindow.CurrentProjectId();
  state.ProjectCommandsEnabled = state.CurrentProjectId != 0;
  state.ProjectPagesOpen = !fWindow.Services().ProjectDocuments().ProjectDocumentTabs().empty();
  // 0 stands for "not logged on", so a minimum-version test on this field also fails without a
  // connection.
  state.ProtocolVersion = loggedOn ? static_cast<int>(client->ServerInfo.Build) : 0;
  state.Administrator = loggedOn && fWindow.Logic().IsAdministrator();
  state.ClientApi = loggedOn;
  state.MainWindowActive = fWindow.isActiveWindow();
  // The presence keeps its default until the history form exists; after that it is either visible
  // or hidden.
  if (const TWindowProjects* projects = fWindow.Projects(); projects && projects->History().Form())
    state.HistoryWindow = projects->History().Visible() ? TWindowPresence::Visible : TWindowPresence::Hidden;
  state.SiteItemsWindow = fWindow.SiteItemsWindow().Presence();
  state.ExportJobs = loggedOn && fWindow.ExchangeWindows().ExportRuns();
  const TStickyManager* notes = fWindow.Chrome() ? fWindow.Chrome()->StickyNotes() : nullptr;
  state.StickyNotesShown = notes && notes->Enabled();
  return state;
}

void TWindowMenuPorts::PostLogonCommand() {
  TBrowserForm& window = fWindow;
  // Queued, so the step runs from the event loop once the menu command has returned. The window is
  // the context object, so Qt drops the call if the window is destroyed first. The lambda captures
  // the window and not this port.
  QMetaObject::invokeMethod(&window, [&window] { window.ConnectionStep(crChangeLogon, 0, {}); }, Qt::QueuedConnection);
}

void TWindowMenuPorts::CloseMainWindow() { fWindow.close(); }
// Begin and end fire the same hook with 1 and -1, so a listener that adds them up returns to 0
// when the calls are paired.
void TWindowMenuPorts::BeginModalWait() { fWindow.Hooks().Fire(hkModalState, kModalWaitEnter, {}); }
void TWindowMenuPorts::EndModalWait() { fWindow.Hooks().Fire(hkModalState, kModalWaitLeave, {}); }

void TWindowMenuPorts::SetPageFontSize(int step) { fWindow.SetPageFontSize(step); }
void TWindowMenuPorts::SetHideMode(bool hide) { fWindow.SetHideMode(hide); }
bool TWindowMenuPorts::HideMode() const { return fWindow.HideMode(); }
void TWindowMenuPorts::AddBookmarkForPage(bool project) { fWindow.AddBookmarkForPage(project); }
void TWindowMenuPorts::ToggleSiteItemsWindow() { fWindow.SiteItemsWindow().Toggle(); }
void TWindowMenuPorts::ShowSecuritySettings() {
  // The "::" is needed: inside the class, the member of the same name would hide the free
  // function. PaneFindHelper below does the same.
  if (fWindow.ViewerSide()) ::ShowSecuritySettings(*fWindow.ViewerSide(), DialogOwner());
}
// Item 3 is the Explorer bar's resources part.
void TWindowMenuPorts::SetExplorerBarItemVisible(int item, bool visible) {
  constexpr int kResourcesItem = 3;
  const THtmlViewerFrame* frame = Frame();
  TExplorerBar* bar = frame && frame->Documents() ? frame->Documents()->Bar() : nullptr;
  // Any item but 3 is ignored, and so is item 3 while the frame has no documents part or no bar.
  if (item == kResourcesItem && bar) bar->SetResourcesVisible(visible);
}
void TWindowMenuPorts::FillToursMenu(QMenu* menu) {
  if (menu) FillWindowToursMenu(fWindow, *menu);
}
// The dialog stays the window's; each find runs "Find Next" over the pane showing.
void TWindowMenuPorts::ShowFindDialog() {
  if (!fFindDialog) {
    fFindDialog = new TFindDialog(&fWindow);
    // The text and options handed to the callback are unused here; FindDialogOptions reads them
    // from the dialog.
    fFindDialog->OnFind = [this](const QString&, TFindOptions) { fWindow.Commands().Run("miEditFindNextClick"); };
  }
  fFindDialog->Execute();
  // Done after Execute, so that the main window is asked to become the active one.
  fWindow.activateWindow();
}
TFindRequest TWindowMenuPorts::FindDialogOptions() const {
  // Until the dialog has been created once, the request is empty.
  if (!fFindDialog) return {};
  return {fFindDialog->FindText().toStdString(), fFindDialog->Options()};
}
void TWindowMenuPorts::CloseFindDialog() {
  if (fFindDialog) fFindDialog->Close();
}
TRVFindHelper* TWindowMenuPorts::PaneFindHelper() { return ::PaneFindHelper(fWindow); }

std::string TWindowMenuPorts::AddressText() const {
  // Blanks around the typed address are dropped; without a frame the text is empty.
  return Frame() ? Frame()->UrlBox().currentText().trimmed().toStdString() : std::string();
}
std::string TWindowMenuPorts::HomeSiteBase() const { return fWindow.Settings().HomeSiteBase(); }
std::string TWindowMenuPorts::ProgramFolder() const { return ProgramDir(); }
std::string TWindowMenuPorts::DataFolder() const { return DataDir(); }

void TWindowMenuPorts::OpenFolder(const std::string& path) {
  // fromLocalFile makes a proper file URL of the plain path, so characters such as "#" in a folder
  // name stay part of the path.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void TWindowMenuPorts::RunMailClient(bool news) { RunMailOrNewsCommand(news ? "News" : "Mail"); }
void TWindowMenuPorts::ShowHelpTopics() { ShowHelp(kHelpDisplayTopic); }
void TWindowMenuPorts::ShowHelpContext() {
  // The focused control's help, found up its parents; else the contents.
  const THelpContext context = FindHelpContext(QApplication::focusWidget());
  // A zero context means that no help was found, and the contents open instead.
  ShowHelp(context ? kHelpContext : kHelpDisplayTopic, context);
}
void TWindowMenuPorts::RequestLatestUpdates() { fWindow.RequestStartupInfo(false); }
bool TWindowMenuPorts::AutoUpdate() const { return fWindow.Settings().AutoUpdate; }
// Changes the window's settings object, the same one AutoUpdate reads.
void TWindowMenuPorts::SetAutoUpdate(bool on) { fWindow.Settings().AutoUpdate = on; }

void TWindowMenuPorts::SetStatusSecondaryText(const std::string& text) {
  if (fWindow.Chrome()) fWindow.Chrome()->SetStatusSecondaryText(text);
}
void TWindowMenuPorts::RepaintStatusBar() {
  if (fWindow.Chrome()) fWindow.Chrome()->RepaintStatusBar();
}

void TWindowMenuPorts::ShowCommentsFor(const std::string& url, bool project) {
  // The banner gets the open project's id for project comments and 0 otherwise.
  if (fWindow.Chrome()) fWindow.Chrome()->Banner().ShowCommentsFor(url, project ? fWindow.CurrentProjectId() : 0);
}

void TWindowMenuPorts::RefreshPane() {
  // The pane is chosen by the first page's section, whichever tab is current.
  if (Frame()) RefreshPaneComments(fWindow, Frame()->FirstPage().Section());
}

void TWindowMenuPorts::ArbitrateBannerArea(bool clearSearchBar) {
  if (!fWindow.Chrome()) return;
  TBannerArea& banner = fWindow.Chrome()->Banner();
  // The search bar is hidden before Arbitrate runs, so the choice is made with it already out of
  // the way. With false it keeps its state and takes part as it stands.
  if (clearSearchBar) banner.SetSearchBarShown(false);
  banner.Arbitrate();
}

void TWindowMenuPorts::KeywordWindowNotify(int code) { fWindow.KeywordWindow().Notify(code); }
void TWindowMenuPorts::TempHideSecondaryWindows(bool hide) {
  // The three secondary windows are hidden and brought back together; the history window is
  // skipped while there are no projects. Call it with true and later with false.
  fWindow.KeywordWindow().TempHide(hide);
  if (TWindowProjects* projects = fWindow.Projects()) projects->History().TempHide(hide);
  fWindow.SiteItemsWindow().TempHide(hide);
}
// The tab value goes through the hub as a plain integer, with the text beside it.
void TWindowMenuPorts::FireHub(int code, intptr_t tab, const std::string& text) { fWindow.Hooks().Fire(code, tab, text); }

// ---- IFrameCallbackPort ------------------------------------------------------

uint32_t TWindowMenuPorts::UserOptionFlags() const { return fWindow.Client() ? fWindow.Client()->User.Flags : 0; }

bool TWindowMenuPorts::IsProjectBookmark(const std::string& url) const {
  const TWindowProjects* projects = fWindow.Projects();
  const TEnumBookmarks2* bookmarks = projects ? projects->Switch.Lists().Bookmarks : nullptr;
  // Both the projects part and its bookmark list may be missing; the URL then counts as not
  // bookmarked. Index 0 is a valid find, hence ">= 0".
  return bookmarks && bookmarks->IndexOfURL(url) >= 0;
}

std::string TWindowMenuPorts::ShowLinkMenu() {
  // An empty popup description stands in when there is no frame, so the menu code is still called.
  return RunLinkMenu(&fWindow, Frame() ? Frame()->PopupMenu : TLinkMenuPopup{});
}

void TWindowMenuPorts::AddPendingUrl(const TNavigationEntry& entry) { fWindow.AddPendingUrl(entry); }
void TWindowMenuPorts::FlushPendingUrls() { fWindow.FlushPendingUrls(); }

// The client's blocked-URL list, once logged on (the session starts its replica).
const TBannedURL* TWindowMenuPorts::FindBlockedUrl(const std::string& url) const {
  const TBrowserClient* client = fWindow.Client();
  // Returns null both when logged off and when nothing matches, so a caller cannot tell the two
  // apart. The result points to an entry and is not a copy, so do not keep it longer than needed.
  if (!client || fWindow.Logic().ConnectionState() != kStateLoggedOn) return nullptr;
  return client->BannedURLs.FindMatch(url);
}

bool TWindowMenuPorts::ShowsBlockedMessages() const {
  if (!fWindow.ViewerSide()) return false;
  const TSecuritySettings& security = fWindow.ViewerSide()->SecurityManager();
  // Either setting alone is enough; with UseIESettings on, the value of ShowBlockedMessages makes
  // no difference.
  return security.UseIESettings || security.ShowBlockedMessages;
}
