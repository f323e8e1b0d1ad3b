/*
 * Ties the viewer frame to its window. Init fills the frame's callbacks, so that notifications,
 * commands and questions from the frame reach the hub, the services, the client and the project
 * switch, and then starts the frame. The methods after it bring the user's settings to the frame:
 * security, start page and tab font. PagePopup prepares the context menu for the place that was
 * clicked. Done takes back what Init and LoadSecuritySettings handed out, and has to run while
 * window and frame still exist.
 */
#include "browser/window/WindowViewer.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QCursor>
#include <QKeySequence>

#include "analysis/ODecryptProtocol.h"
#include "browser/chrome/BannerArea.h"
#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/chrome/WindowsMenu.h"
#include "browser/ports/ExplorerBarPort.h"
#include "browser/services/BookmarkServices.h"
#include "browser/services/WindowSeams.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/OpenTabs.h"
#include "browser/viewer/PagePopupItems.h"
#include "browser/viewer/ResearchLogBook.h"
#include "browser/viewer/SecurityManager.h"
#include "browser/viewer/SnapshotCommands.h"
#include "browser/viewer/TabBackgroundImage.h"
#include "browser/viewer/UrlNamespaces.h"
#include "browser/window/EncryptFilesCommand.h"
#include "browser/window/FBrowser.h"
#include "browser/window/FrameCallbacks.h"
#include "browser/window/ToolbarCommands.h"
#include "browser/window/WindowChrome.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/window/WindowPanes.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowSession.h"
#include "core/BrowserVersion.h"
#include "core/OSettings.h"
#include "core/ProgramPages.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/orpc.h"
#include "ui/adapters/SessionRecords.h"
#include "snippets/SnippetBox.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/forms/WindowTimers.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/OURLFrame.h"

// The glyph knows neither toolbar nor timers: it gets one function that draws and one that starts
// or stops the blink timer. Both go through this object, so it must not be moved.
TWindowViewer::TWindowViewer(TBrowserForm& window, THtmlViewerFrame& frame)
    : fWindow(window),
      fFrame(frame),
      fSiteGlyph([this](int glyph) { fFrame.Toolbar().SetSiteItemsGlyph(glyph); },
                 [this](bool on) {
                   if (on) fWindow.Timers().Set(TBrowserForm::kTimerSiteItems, TSiteItemsGlyph::kBlinkMs);
                   else fWindow.Timers().Kill(TBrowserForm::kTimerSiteItems);
                 }) {}

TWindowViewer::~TWindowViewer() = default;

// The address serves as a number to compare tabs by. It does not keep the tab alive and must not
// be turned back into a pointer once the tab may be gone.
QVariant TWindowViewer::TabKey(const QWidget* tab) { return QVariant::fromValue(reinterpret_cast<quintptr>(tab)); }

// Null when the window's logic is not a TWindowSession, when it has no projects, or when none is
// open. Callers treat these alike.
TEnumProject* TWindowViewer::OpenProject() const {
  auto* session = dynamic_cast<TWindowSession*>(&fWindow.Logic());
  TWindowProjects* projects = session ? session->Projects() : nullptr;
  return projects ? projects->Switch.OpenProject() : nullptr;
}

void TWindowViewer::Init() {
  THtmlViewerFrame& frame = fFrame;
  TBrowserForm& window = fWindow;
  // Every notification goes on to the hub under its own number; the chrome
  // follows the tabs and the current page.
  frame.OnNotify = [this, &window](int code, QWidget* tab, const std::string& text) {
    // This object handles the notification before the hub's listeners do. The tab travels through
    // the hub as an integer, and a listener has to cast it back.
    FrameNotified(code, tab);
    window.Hooks().Fire(code, reinterpret_cast<intptr_t>(tab), text);
  };
  frame.StartHoverTimer = [&window](int ms) {
    // Killing the timer first makes each new hover wait its full time again.
    window.Timers().Kill(TBrowserForm::kTimerHoverTab);
    window.Timers().Set(TBrowserForm::kTimerHoverTab, ms);
  };
  window.SetPageBookmarkPort(&frame);
  BindToolbarCommands(window, frame);
  frame.OnUrlEntered = [&frame](const std::string& url) { frame.GoUrl(url, kGoCurrent); };
  frame.OpenProject = [this]() -> const TEnumProject* { return OpenProject(); };
  frame.StartupRequestAllowed = [&window] {
    return window.Client() && window.Client()->User.Id != 0 && window.Settings().AutoUpdate;
  };
  frame.RequestStartupInfo = [&window] { window.RequestStartupInfo(true); };
  frame.BuiltInMailto = [&window] { return window.Client() && (window.Client()->User.Flags & ufBuiltInMailto); };
  frame.IsSearchPageAddress = [&window](const std::string& url) {
    return window.Client() && window.Client()->SearchSettings.FindTabForUrl(url) != nullptr;
  };
  // The queued call runs from the event loop after the frame's own code has returned, so the
  // handler never runs inside it. With the window as context, Qt drops the call if the window is
  // destroyed first.
  frame.PostToMain = [&window](uint32_t message) {
    QMetaObject::invokeMethod(&window, [&window, message] { window.HandleMessage(message, 0, 0); },
                              Qt::QueuedConnection);
  };
  frame.OnKeyTaken = [this](int key, int modifiers) { KeyTaken(key, modifiers); };
  frame.OnContextMenu = [this](const TContextInfo* link) { PagePopup(link); };
  frame.OnBeep = [] { QApplication::beep(); };
  frame.ShowSecuritySettings = [this] { ::ShowSecuritySettings(*this, &fWindow); };
  frame.FavoritesFolder = JoinPath(DataDir(), "Favorites");
  // The window's services for pages (browser/window/WindowServices.h).
  frame.OnSaveAsResource = [&window](const std::string& url, const std::string& title) {
    window.Services().SaveAsResource(url, title, false);
  };
  frame.OnBookmarkProperties = [&window] { window.Services().EditCurrentPageBookmark(); };
  // What the services leave goes to the window's context handlers (copy
  // link, new tabs, bookmarking the page, the commands' table).
  frame.OnContextCommand = [&window](const std::string& item, const std::string& url, const std::string& title) {
    // The services have the first say. The callbacks are asked for only if they were made already;
    // this does not create them.
    if (window.Services().ContextCommand(item, url, title)) return;
    if (TFrameCallbacks* callbacks = window.FrameCallbacksIfMade()) callbacks->RunContextCommand(item, url, 0);
    else seam::Reached("ContextCommand " + item);
  };
  TResearchLogBook& logBook = frame.FirstPage().LogBook();
  logBook.Hub = &window.Hooks();
  logBook.Project = [this] { return OpenProject(); };
  // A lost connection closes the project before the client ends its
  // session: the connection's own state tells whether a save can arrive.
  auto reachesServer = [&window] {
    // All the conditions are read anew in each call, because the client, its session and its
    // connection can each go while the log book lives.
    TBrowserClient* client = window.Client();
    return client && client->SessionOpen() && client->Connection() &&
           client->Connection()->State() == rsConnected;
  };
  // False tells the log book that nothing was sent. True means only that the update was handed to
  // the client, not that the server has stored it.
  logBook.SendProjectUpdate = [&window, reachesServer](int32_t projectId, const std::string& record) {
    if (!reachesServer()) return false;
    window.Client()->ProjectUpdate(projectId, record);
    return true;
  };
  // A project deleted elsewhere is told once as the window closes it; a
  // connection that went is told here.
  logBook.TellNotSaved = [reachesServer] {
    // While the server can be reached nothing is said here and the result is false, which leaves
    // the telling to the window.
    if (reachesServer()) return false;
    TellConnectionLost();
    return true;
  };
  // Document tabs: the viewer or editor of a project resource's local copy.
  frame.DocumentTabFactory = [&window, &frame](QWidget* parent) -> TDocTabSheet* {
    TDocTabHost host;
    host.Hub = &window.Hooks();
    // The tab gets a function for the client, so it asks for the current one each time and does
    // not hold on to an old one.
    host.Client = [&window] { return window.Client(); };
    host.Activate = [&frame](QWidget* tab) { frame.ActivateTab(tab); };
    host.ToggleFullScreen = [&window] { window.SetHideMode(!window.HideMode()); };
    host.ShowCaption = [&frame](QWidget* tab, const std::string& caption) {
      frame.Notify(kNotifyCaption, tab, caption);
    };
    return new TDocTabSheet(parent, std::move(host));
  };
  fExplorerBar = std::make_unique<TExplorerBarPort>(window, frame);
  fExplorerBar->Bind();
  // Comes last: whatever the frame calls while it starts finds its callbacks and the explorer bar
  // already bound.
  frame.InitFrame();
}

void TWindowViewer::SetHomeAddresses() {
  fFrame.SetWebHomeURL(fWindow.Settings().HomeSiteBase());
  fFrame.SetLocalStartPage(StartPageFile());
}

void TWindowViewer::Done() {
  // The key function set in LoadSecuritySettings holds a plain pointer to the window, so it is
  // cleared before anything is torn down.
  SetDecryptKeys(nullptr);
  fWindow.SetPageBookmarkPort(nullptr);
  fSnapshots.reset();
  fFrame.DoneFrame();
  fExplorerBar.reset();
  // Stays set until the frame is done, so that notifications sent during DoneFrame still reach the
  // hub.
  fFrame.OnNotify = nullptr;
}

void TWindowViewer::LoadSecuritySettings() {
  TSecurityManager& security = fFrame.Security();
  // A refused record keeps what the manager held (the defaults at first).
  security.Load(UserGui().SecuritySettings());
  // The engine may not exist yet; the manager holds the settings all the same.
  if (IBrowserEngine* engine = fFrame.EngineOrNull()) ApplySecurityToEngine(security, *engine);
  if (TUrlNamespaces* namespaces = fFrame.Namespaces()) namespaces->UpdateDecryptProtocols(BrowserControlVersion());
  // Encrypted pages open with the keys of the project and server of the
  // moment of each load.
  SetDecryptKeys([window = &fWindow] { return WindowPageKeys(*window); });
  RepaintStatusBar();
}

TSnapshotCommands* TWindowViewer::Snapshots() {
  // Made on first use, but only with a client; until then the result is null and a later call
  // tries again. Once made, the object is kept until Done drops it.
  if (!fSnapshots && fWindow.Client()) {
    // The project switch holds the rule of when the state may be written back.
    auto writeState = [window = &fWindow] {
      // The switch is asked at the moment of writing. Without projects the answer is false and
      // nothing is written.
      TWindowProjects* projects = window->Projects();
      return projects && projects->Switch.WriteBackUserProjectState();
    };
    fSnapshots = std::make_unique<TSnapshotCommands>(fFrame.OpenTabs(), fFrame.OpenTabsPort(), *fWindow.Client(),
                                                     fWindow.Settings(), writeState, &fWindow);
  }
  return fSnapshots.get();
}

void TWindowViewer::OpenStartPage() {
  // Without a client the setting counts as 0, which opens the home page. A value outside 0 to 5
  // opens nothing.
  const int setting = fWindow.Client() ? fWindow.Client()->User.OpeningTab : 0;
  switch (setting) {
    case 2:
      fFrame.ShowCorehallSection(kSectionResearch);
      break;
    case 3:
      fFrame.GoIEHome(kGoNewTab);
      break;
    case 0: case 1: case 4: case 5:
      fFrame.GoHome(kGoNewTab);  // the home page is the project's own page when it has one
      break;
    default:
      break;
  }
}

void TWindowViewer::ApplyTabFont() {
  // 1 small, 3 large, 0 and 2 medium; a larger setting is none of the three
  // and leaves the tabs' font as it is.
  const int size = fWindow.Client() ? fWindow.Client()->User.TabFontSize : 0;
  fFrame.SetTabFontSize(size == 1   ? TTabFontSize::Small
                        : size == 3 ? TTabFontSize::Large
                        : size >= 4 ? TTabFontSize::Other
                                    : TTabFontSize::Medium);
}

void TWindowViewer::KeyTaken(int key, int modifiers) {
  const QKeySequence pressed{QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key))};
  // The search covers the whole tree below the window. Disabled actions are passed over, so with
  // two actions on one shortcut the enabled one still runs.
  for (QAction* action : fWindow.findChildren<QAction*>())
    if (action->isEnabled() && action->shortcuts().contains(pressed)) {
      // Returning at once lets a key run one action at most, even when several share it.
      action->trigger();
      return;
    }
}

TUserGUI& TWindowViewer::UserGui() {
  static TUserGUI none;
  return fWindow.Client() ? fWindow.Client()->GUIConfig : none;
}

TSecuritySettings& TWindowViewer::SecurityManager() { return fFrame.Security().Settings(); }

// The dialog edits the frame's manager's settings in place.
void TWindowViewer::ApplyEngineSettings(const TSecuritySettings&) {
  // The argument is not needed, as the manager already holds the edited values. Before the frame
  // is initialised or has an engine, nothing is applied.
  if (fFrame.Initialised() && fFrame.EngineOrNull()) ApplySecurityToEngine(fFrame.Security(), *fFrame.EngineOrNull());
}

void TWindowViewer::RepaintStatusBar() {
  if (fWindow.Chrome()) fWindow.Chrome()->RepaintStatusBar();
}

// The item must have a submenu, which is used here without a test; PagePopup looks before it
// calls.
void TWindowViewer::FillSaveSnippetsMenu(QAction& item, const TContextInfo& click) {
  QMenu& menu = *item.menu();
  menu.clear();
  TZTWSnippetBox* box = fWindow.SnippetBox();
  // Without a capture there is nothing that could save a snippet, so the item is greyed and its
  // menu stays empty.
  if (!box || !box->Capture()) {
    item.setEnabled(false);
    return;
  }
  // An item already disabled by the popup's state stays so, with the old categories cleared away.
  if (!item.isEnabled()) return;
  TBrowserForm& window = fWindow;
  // The click is copied into the closure, because a category is chosen only after this method has
  // returned and the frame's own record may have changed by then.
  TSnippetBox::BuildCategoryMenu(menu, box->MenuCategories(),
                                 [&window, click](int32_t tag) { window.SaveSnippetFromPage(tag, click); });
}

// Gathers the facts about the click, lets PagePopupState decide from them, and applies the result
// to the menu. The submenus are filled last.
void TWindowViewer::PagePopup(const TContextInfo* link) {
  const TBrowserTabSheet* tab = fFrame.CurrentBrowserTab();
  TPagePopupFacts facts;
  facts.BrowserTabCurrent = tab != nullptr;
  // When the current tab is not a browser tab, the menu is left just as it was.
  if (!tab) return;
  const TContextInfo& click = fFrame.ContextMenuClick();
  facts.ProjectCommandsEnabled = fWindow.CurrentProjectId() != 0;
  facts.SnippetsTab = tab == fFrame.SnippetTab;
  if (link) facts.ElementUrl = link->LinkHref;
  // The link counts as a snippet page only if a frame of this tab is marked as one and shows
  // exactly the link's address. An empty address never matches.
  for (const auto& frame : tab->Frames())
    if ((frame->Entry().Flags & kEntrySnippetPage) && !facts.ElementUrl.empty() && frame->Entry().URL == facts.ElementUrl)
      facts.ElementIsSnippetPage = true;
  // Any of the three will do, the same three that SaveSnippetFromPage can make a snippet of.
  facts.HasSelection = !click.Selection.empty() || !click.ImageSrc.empty() || !click.LinkHref.empty();
  facts.FrameOffersEditBookmark = true;  // the menu holds "Bookmark Properties..."
  facts.PageUrl = tab->URL();
  facts.BackgroundUrl = TabBackgroundImageUrl(*tab);
  TBookmarkServices* bookmarks = fWindow.Services().Bookmarks();
  facts.PageHasCommentedBookmark = bookmarks && bookmarks->CommentedBookmark(facts.PageUrl);
  const TPagePopupState state = PagePopupState(facts);
  if (bookmarks) bookmarks->SetPageBookmarkUrl(state.PageBookmarkUrl);
  // Has to come before the loop, which reads whether each item is enabled.
  ApplyPagePopupState(fFrame.ContextMenuWidget(), state);
  for (QAction* item : fFrame.ContextMenuWidget().actions()) {
    if (item->objectName() == QLatin1String("miAddToTour") && item->menu() && item->isEnabled())
      FillWindowToursMenu(fWindow, *item->menu());
    // Called for a disabled item too, unlike the tours above, so that its old categories are
    // cleared.
    if (item->objectName() == QLatin1String("miSaveSnippets") && item->menu()) FillSaveSnippetsMenu(*item, click);
  }
}
