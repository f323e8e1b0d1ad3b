// The main window's menu bar and what it binds: the menu table's bar with
// its commands, the chrome's Windows menu in its place, the folder menus,
// the view frame's callbacks, the tab and user events, and the visited
// URLs waiting to be reported.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QUrl>

#include "browser/chrome/BrowserCommands.h"
#include "browser/chrome/BrowserFolderMenus.h"
#include "browser/chrome/FControlBar.h"
#include "browser/chrome/FolderItemOpen.h"
#include "browser/chrome/GreyedMenuItems.h"
#include "browser/chrome/MainMenu.h"
#include "browser/chrome/MenuRules.h"
#include "browser/chrome/WindowsMenu.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/ports/ExchangeWindowsPort.h"
#include "browser/ports/HistoryWindowPort.h"
#include "browser/ports/KeywordWindowPort.h"
#include "browser/ports/NewProjectCommand.h"
#include "browser/ports/NewProjectWizardPort.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/ports/SiteItemsWindowPort.h"
#include "browser/services/WindowSeams.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/OpenTabs.h"
#include "browser/viewer/SnapshotCommands.h"
#include "browser/window/AdministrationCommand.h"
#include "browser/window/FBrowser.h"
#include "browser/window/FrameCallbacks.h"
#include "browser/window/OptionsCommand.h"
#include "browser/window/ProjectPropertiesCommand.h"
#include "browser/window/SmallWindowCommands.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowEventPorts.h"
#include "browser/window/WindowEvents.h"
#include "browser/window/WindowMenuPorts.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowSession.h"
#include "browser/window/WindowViewer.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/ohooks.h"
#include "core/records/EnumURLs.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/FolderMenu.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/OURLFrame.h"

namespace {

// Builds the menu bar and carries commands, frame callbacks and tab events to the parts that
// handle them. CreateMenus makes the ports first, then the command runner and the callbacks that
// use them; names handed to the runner's fallback reach OtherCommand, which asks one handler after
// another. Control bar clicks run command names too, so they share the menu's path.
// BindFrameCallbacks connects the viewer and UnbindMenus lets go of it again. Visited pages gather
// in fPendingUrls until FlushPendingUrls sends them under the current project.
int32_t SubCodeOf(int32_t code) { return (code >> 8) & 0xFF; }

// Turns the tab's address into a variant that compares by value. Adding, finding and removing a
// tab must all build the key here, or the comparison could fail on a different type.
QVariant TabKey(intptr_t tab) { return QVariant::fromValue<quintptr>(static_cast<quintptr>(tab)); }

// The Roamrecorder's commands (the View menu's item, the control bar's
// three trail buttons); they do nothing while no project, and so no
// history window, is open. False for another name.
bool HistoryCommand(TBrowserForm& window, const std::string& name) {
  // Pairs each command name with the port method it runs; the loop calls it through the member
  // pointer.
  const std::pair<const char*, void (THistoryWindowPort::*)()> commands[] = {
      {"miViewHistoryClick", &THistoryWindowPort::ToggleHistoryWindow},
      {"TrailBackClick", &THistoryWindowPort::TrailBack},
      {"TrailForwardClick", &THistoryWindowPort::TrailForward}};
  TWindowProjects* projects = window.Projects();
  for (const auto& [command, run] : commands) {
    if (name != command) continue;
    if (projects) (projects->HistoryWindowNow().*run)();
    // The Roamrecorder button latches as it is clicked: it stays down only
    // while the window shows, also when there is no window.
    if (run == &THistoryWindowPort::ToggleHistoryWindow && window.Chrome())
      window.Chrome()->ControlBar().SetTrailLatched(projects && projects->History().Visible());
    // The name counts as handled even when no project is open; otherwise OtherCommand would go on
    // asking the remaining handlers.
    return true;
  }
  return false;
}

}  // namespace

void TBrowserForm::CreateMenus() {
  // The ports come first because the commands, the frame callbacks and the event ports are all
  // given references to them. The one object fills two parameters of the commands and three of the
  // callbacks.
  fMenuPorts = std::make_unique<TWindowMenuPorts>(*this);
  fMainMenu = std::make_unique<TMainMenu>(menuBar());
  fMainMenu->AttachShortcutsTo(this);
  fCommands = std::make_unique<TBrowserCommands>(*fMainMenu, *fMenuPorts, *fMenuPorts);
  fCommands->SetFallback([this](const std::string& name) { OtherCommand(name); });
  fFrameCallbacks = std::make_unique<TFrameCallbacks>(*fMainMenu, *fCommands, *fMenuPorts, *fMenuPorts, *fMenuPorts);
  fEventPorts = std::make_unique<TWindowEventPorts>(*this, *fMenuPorts);
  fEvents = std::make_unique<TWindowEvents>(*fEventPorts);
  // Nothing needs a project or a logon before there is one; items whose
  // windows are still to come stay greyed.
  EnableProjectMenuItems(*fMainMenu, false);
  EnableLogonMenuItems(*fMainMenu, false);
  HoldGreyedMenuItems(*fMainMenu);
  // The Edit menu follows the focused control.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // The signal comes from the application, not from this window, so it can arrive whenever focus
    // moves; hence the test. UnbindMenus disconnects it.
    if (fCommands) fCommands->FocusChanged(now);
  });
  // Uses fMainMenu, made above, and fChrome without a test, so the chrome must exist before
  // CreateMenus runs.
  BindMenuChrome();
}

void TBrowserForm::BindMenuChrome() {
  // The chrome's Windows menu takes the table's place in the bar and its
  // snapshot items; the tabs follow below them.
  QAction* tableWindows = fMainMenu->Item("miWindows");
  QMenu& windows = fChrome->WindowsMenuWidget();
  windows.setObjectName("miWindows");
  // Insert before removing: the table's action marks the position, and once it has left the bar
  // there is nothing to insert in front of.
  menuBar()->insertAction(tableWindows, windows.menuAction());
  menuBar()->removeAction(tableWindows);
  // Qt lets an action sit in several menus, and adding one does not change its owner, so these
  // remain the table's items.
  if (QMenu* table = fMainMenu->Menu("miWindows"))
    for (QAction* item : table->actions()) windows.addAction(item);
  fChrome->WindowsMenu().SetSnapshotItems(fMainMenu->Item("miWindowsSnapshots"), nullptr);
  fChrome->WindowsMenu().SetProjectOpen(false);
  // The folder menus list the data folder's folders below their own items.
  const std::pair<const char*, TBrowserFolder> folders[] = {
      {"miFavorites", TBrowserFolder::Favorites}, {"miLinks", TBrowserFolder::Links}, {"miOffice", TBrowserFolder::Office}};
  for (const auto& [name, folder] : folders) {
    QMenu* menu = fMainMenu->Menu(name);
    // A name without a menu in the table is passed over and the other folders are still filled.
    if (!menu) continue;
    fFolderMenus.push_back(MakeBrowserFolderMenu(folder, menu, false));
    // The folder is copied into the lambda because the local array is gone by the time a file is
    // clicked.
    fFolderMenus.back()->OnFileClick = [this, folder = folder](const QString& path) {
      OpenFolderItem(folder, path.toStdString(), FolderItemPorts());
    };
  }
}

TFolderItemPorts TBrowserForm::FolderItemPorts() {
  TFolderItemPorts ports;
  // The viewer is looked up when the item is opened, not when the ports are made; without one the
  // URL is dropped.
  ports.OpenUrl = [this](const std::string& url) {
    if (fViewer) fViewer->GoUrl(url, kGoCurrent);
  };
  ports.OpenDocument = [](const std::string& path) {
    // fromLocalFile treats the whole string as a path, so a # in a file name is not read as the
    // start of a fragment. The result tells the caller whether the desktop took the document.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  return ports;
}

void TBrowserForm::OtherCommand(const std::string& name) {
  // Made before any name is tested because the chain below calls it without a check.
  if (!fSmallWindows) fSmallWindows = std::make_unique<TSmallWindowCommands>(*this);
  if (name == "miViewAlarmSettingsClick") return fChrome->EditAlarmSettings();
  if (name == "miViewSnippetsClick") return ShowSnippetsPage();
  if (name == "miViewToDoListClick") return fChrome->ViewToDoList();
  if (name == "miViewStickyNotesClick") return fChrome->ToggleStickyNotes();
  if (name == "miViewSnippetOptionsClick") return EditSnippetOptions();
  if (name == "miToolsPathferretClick") return KeywordWindow().ShowPathferret();
  if (name == "miProjectCollabClick") return CollabWindow().Show();
  // The chain stops at the first handler that answers true, so order decides if two would accept
  // the same name. If AdministrationCommand passes on miViewHistoryClick, HistoryCommand takes it
  // and ProjectsWindow() is not called. A name that gets further creates the projects port, and
  // later the exchange port, just by asking them.
  if (AdministrationCommand(*this, name) || HistoryCommand(*this, name) || ProjectsWindow().Command(name) ||
      NewProjectCommand(*this, name) || OptionsCommand(*this, name) ||
      NewProjectWizardCommand(*this, name) ||
      ProjectPropertiesCommand(*this, name) || ExchangeWindows().Command(name) || PageCommand(name) ||
      fSmallWindows->Command(name) ||
      Services().OtherCommand(name))
    return;
  // Reached when every handler above has declined the name.
  seam::Reached("Command " + name);
}


void TBrowserForm::SetPageFontSize(int step) {
  if (!fClient) return;
  // The cast keeps the low 8 bits, so a step has to lie between 0 and 255 to arrive unchanged.
  fClient->GUIConfig.SetFontSize(static_cast<uint8_t>(step));
  // Fired after the new size is stored, so a handler that reads GUIConfig finds it there.
  fHooks->Fire(chUserGUI | 0x8000, 0);
}

TKeywordWindowPort& TBrowserForm::KeywordWindow() {
  // Made on the first call and then kept, as in the port getters below. FormDestroy tests the
  // members directly, so closing the window does not create a port merely to release it.
  if (!fKeywordWindow) fKeywordWindow = std::make_unique<TKeywordWindowPort>(*this);
  return *fKeywordWindow;
}

TSiteItemsWindowPort& TBrowserForm::SiteItemsWindow() {
  if (!fSiteItemsWindow) fSiteItemsWindow = std::make_unique<TSiteItemsWindowPort>(*this);
  return *fSiteItemsWindow;
}

TCollabWindowPort& TBrowserForm::CollabWindow() {
  if (!fCollabWindow) fCollabWindow = std::make_unique<TCollabWindowPort>(*this);
  return *fCollabWindow;
}

TExchangeWindowsPort& TBrowserForm::ExchangeWindows() {
  if (!fExchangeWindows) fExchangeWindows = std::make_unique<TExchangeWindowsPort>(*this);
  return *fExchangeWindows;
}

TProjectsWindowPort& TBrowserForm::ProjectsWindow() {
  if (!fProjectsWindow) fProjectsWindow = std::make_unique<TProjectsWindowPort>(*this);
  return *fProjectsWindow;
}

TServerConsolePort& TBrowserForm::ServerConsole() {
  if (!fServerConsole) fServerConsole = std::make_unique<TServerConsolePort>(*this);
  return *fServerConsole;
}

TWindowProjects* TBrowserForm::Projects() const {
  // Null while fLogic is empty or not a TWindowSession, and also when the session has no projects;
  // callers test the result.
  auto* session = dynamic_cast<TWindowSession*>(fLogic.get());
  return session ? session->Projects() : nullptr;
}

// The link summary's count labels its page, the others their look-out items.
void TBrowserForm::UpdatePaneCaption(TCountedPane pane, int rows) {
  if (!fViewer) return;
  TFirstPage& page = fViewer->FirstPage();
  const QString caption = QString::fromStdString(PaneCaption(pane, rows));
  // There is no default branch: a new counted pane needs its own case here or its caption is not
  // updated.
  switch (pane) {
    case TCountedPane::LinkSummary: page.SetLinkSummaryCaption(caption); break;
    case TCountedPane::ProjectBookmarks: page.SetSectionCaption(kSectionBookmarks, caption); break;
    case TCountedPane::NavigationHistory: page.SetSectionCaption(kSectionHistory, caption); break;
    case TCountedPane::Resources: page.SetSectionCaption(kSectionResources, caption); break;
    case TCountedPane::Snippets: page.SetSectionCaption(kSectionSnippets, caption); break;
    case TCountedPane::Scrapbook: page.SetSectionCaption(kSectionScrapbook, caption); break;
  }
}

// ---- visited URLs --------------------------------------------------------------

void TBrowserForm::AddPendingUrl(const TNavigationEntry& entry) {
  // Without a list the visit is dropped.
  if (!fPendingUrls) return;
  fPendingUrls->AddNew()->Assign(entry.ToRecord());
}

void TBrowserForm::FlushPendingUrls() {
  if (fPendingUrls && fPendingUrls->Count() > 0) {
    TMemoryStream stream;
    const bool written = fPendingUrls->SaveToStream(stream);
    // Cleared before the send and whatever the write gave, so a later flush cannot send the same
    // entries twice. Entries flushed with no client or no open project are not kept.
    fPendingUrls->Clear();
    // The whole batch goes under the project that is current now, so a flush for the old project
    // has to come before fCurrentProjectId changes.
    if (written && fClient && fCurrentProjectId != 0) fClient->AddUrls(fCurrentProjectId, stream.TakeData());
  }
  // Runs even when no URLs were waiting.
  if (fChrome) fChrome->SavePendingComment();
}

// ---- start-up bindings ---------------------------------------------------------

void TBrowserForm::BindControlBar() {
  TControlBarFrame& bar = fChrome->ControlBar();
  // The project title edits the open project's properties; the user title logs on anew.
  connect(bar.ProjectTitle(), &QToolButton::clicked, this,
          [this] { fCommands->Run("frmHtmlViewerbtnProjectPropertiesClick"); });
  connect(bar.UserTitle(), &QToolButton::clicked, this, [this] { fCommands->Run("miProjectLogonClick"); });
  // The pictures before the titles open the Project Manager and log on; the
  // names start the project wizard and the configuration.
  bar.OnProjectHotspotClick = [this] { fCommands->Run("miProjectSelectProjectClick"); };
  bar.OnUserHotspotClick = [this] { fCommands->Run("miProjectLogonClick"); };
  bar.OnProjectNameClick = [this] { fCommands->Run("miProjectNewProjectClick"); };
  bar.OnUserNameClick = [this] { fCommands->Run("miViewCorehallOptionsClick"); };
  // Ends in HistoryCommand when it gets through the fallback, which then sets the button's latch
  // to match the window.
  bar.OnRoamrecorderClick = [this] { fCommands->Run("miViewHistoryClick"); };
  bar.OnUpTrailClick = [this] { fCommands->Run("TrailBackClick"); };
  bar.OnDownTrailClick = [this] { fCommands->Run("TrailForwardClick"); };
  bar.OnClockClick = [this] { fCommands->Run("miViewAlarmSettingsClick"); };
}

void TBrowserForm::BindFrameCallbacks() {
  if (!fViewer) return;
  THtmlViewerFrame& frame = *fViewer;
  frame.OnNotify = [this](int code, QWidget* tab, const std::string& text) {
    // Goes before the callback below, so the viewer side has handled the change when the callback
    // runs.
    if (fViewerSide) fViewerSide->FrameNotified(code, tab);  // the chrome follows the current page
    fFrameCallbacks->ViewFrameNotify(code, reinterpret_cast<intptr_t>(tab), text);
  };
  frame.OnLeavePage = [this](TBrowserTabSheet&, const TNavigationEntry& page, bool& cancel) {
    // The prompt's answer replaces whatever cancel held before.
    cancel = fFrameCallbacks->LinkNavigationPrompt(page);
  };
  frame.OnFramesClosed = [this](TBrowserTabSheet&, const std::vector<const TURLFrame*>& frames) {
    fFrameCallbacks->AddVisitedUrls(frames);
  };
  // The captured frame is the viewer itself, not a local copy, so the reference stays good after
  // this method returns, for as long as the viewer lives.
  frame.OnBeforeNavigate = [this, &frame](TBrowserTabSheet* tab, const std::string& url, uint8_t& allow) {
    // Testing tab first keeps a null tab from matching a SnippetTab that is null as well. Allow is
    // only ever lowered here; for a URL that passes, its earlier value stands.
    if (!fFrameCallbacks->CheckBlockedUrl(tab && tab == frame.SnippetTab, url)) allow = 0;
  };
  // Tabs the frame made before its notifications came here are listed too;
  // the first page never announces itself, so it is not.
  for (int i = 0; i < frame.TabCount(); ++i)
    if (frame.TabAtIndex(i) != frame.FirstPageTab())
      TabListChanged(hkTabList, reinterpret_cast<intptr_t>(frame.TabAtIndex(i)));
}

void TBrowserForm::BindSnapshots() {
  TSnapshotCommands* snapshots = SnapshotCommands();
  if (!snapshots) return;
  // Its "Spotkeeper Snapshots" takes the place of the table's in the
  // Windows menu; the bar's snapshot icon pops up its copy.
  QMenu& windows = fChrome->WindowsMenuWidget();
  // Expected to be in the chrome's menu already, where BindMenuChrome put it. It marks the place
  // for the new submenu, so it is removed after the insertion.
  QAction* table = fMainMenu->Item("miWindowsSnapshots");
  windows.insertAction(table, snapshots->SnapshotsMenu()->menuAction());
  windows.removeAction(table);
  // Replaces the item BindMenuChrome registered, which has just left the menu.
  fChrome->WindowsMenu().SetSnapshotItems(snapshots->SnapshotsMenu()->menuAction(), nullptr);
  if (auto* icon = fMainMenu->CornerBar()->findChild<QToolButton*>("miSnapshotButton")) {
    icon->setDefaultAction(snapshots->IconMenu()->menuAction());
    // A click opens the menu at once instead of triggering the default action.
    icon->setPopupMode(QToolButton::InstantPopup);
  }
  // Brings the new items in line at once, since a project may already be open when they are bound.
  SnapshotsFollowProject(fCurrentProjectId != 0);
}

TSnapshotCommands* TBrowserForm::SnapshotCommands() const {
  // Needs the client as well as the viewer side, so callers must expect null even when the viewer
  // exists.
  return fViewerSide && fClient ? fViewerSide->Snapshots() : nullptr;
}

void TBrowserForm::SnapshotsFollowProject(bool open) {
  if (TSnapshotCommands* snapshots = SnapshotCommands()) snapshots->SetProjectOpen(open);
  if (fChrome) fChrome->WindowsMenu().SetProjectOpen(open);
}

void TBrowserForm::UnbindMenus() {
  // The null slot removes all focusChanged connections to this window, not just the one
  // CreateMenus made.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  if (!fViewer) return;
  // Cleared so the frame no longer calls into this window while it is being taken apart.
  // FormDestroy does this after the viewer side's Done(), so reports sent during Done() still
  // arrive.
  fViewer->OnNotify = nullptr;
  fViewer->OnLeavePage = nullptr;
  fViewer->OnFramesClosed = nullptr;
  fViewer->OnBeforeNavigate = nullptr;
}

// ---- tab and user events ---------------------------------------------------------

void TBrowserForm::TabListChanged(int32_t code, intptr_t tab) {
  if (!tab || !fChrome) return;
  TWindowsMenu& menu = fChrome->WindowsMenu();
  const QVariant key = TabKey(tab);
  // The sub code is bits 8 to 15 of the event code: 0x0005 gives 0 and adds the tab, 0x0205 gives
  // 2 and removes it. Other sub codes change nothing.
  if (SubCodeOf(code) == 0) {
    for (QAction* item : fChrome->WindowsMenuWidget().actions())
      if (item->data() == key) return;  // listed already
    menu.AddTab(key);
  } else if (SubCodeOf(code) == 2) {
    menu.RemoveTab(key);
  }
}

void TBrowserForm::TabListEvent(int32_t code, intptr_t data, const std::string&) { TabListChanged(code, data); }

void TBrowserForm::ActiveTabEvent(int32_t, intptr_t data, const std::string&) {
  // The event carries the tab's widget pointer as an integer; ActiveTabOf turns it into the
  // description the event object works with.
  fEvents->ActiveTabEvent(ActiveTabOf(*this, reinterpret_cast<QWidget*>(data)));
}

void TBrowserForm::TabCaptionEvent(int32_t, intptr_t data, const std::string&) {
  const TActiveTab tab = ActiveTabOf(*this, reinterpret_cast<QWidget*>(data));
  // A widget that ActiveTabOf gives no kind has no caption to pass on.
  if (tab.Kind == TFrameTabKind::None) return;
  // The second argument tells whether the renamed tab is the current one; with no viewer it is
  // false.
  fEvents->TabCaptionEvent(tab, fViewer && fViewer->CurrentTab() == reinterpret_cast<QWidget*>(data), false);
}

void TBrowserForm::ResourceEditEvent(int32_t code, intptr_t data, const std::string&) {
  // Hands on the sub code instead of the full event code: 0x0105 arrives as 1.
  fEvents->ResourceEditEvent(SubCodeOf(code), data, 0);
}
