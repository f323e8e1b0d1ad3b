// The main window's creation: everything that must exist before the first
// message is processed, the error route, and the error boxes.
#include "analysis/OBannerManager.h"
#include "browser/chrome/FControlBar.h"
#include "browser/ports/LinkCheckerPort.h"
#include "browser/viewer/PageBookmarks.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowResearchStats.h"

#include "browser/chrome/BrowserCommands.h"
#include "browser/chrome/MainMenu.h"
#include "browser/chrome/RemotePointerPanel.h"
#include "browser/ports/ExchangeWindowsPort.h"
#include "browser/ports/KeywordWindowPort.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/ports/SiteItemsWindowPort.h"
#include "browser/viewer/OpenTabs.h"
#include "browser/viewer/SnapshotCommands.h"
#include "browser/window/FrameCallbacks.h"
#include "browser/window/WindowEventPorts.h"
#include "browser/window/WindowEvents.h"
#include "browser/window/WindowMenuPorts.h"
#include "core/records/EnumURLs.h"
#include "ui/controls/FolderMenu.h"

#include <QMessageBox>
#include <exception>
#include <mutex>

#include "browser/chrome/FSplash.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/ports/ServerConsolePort.h"
#include "browser/ports/SiteItemsWindowPort.h"
#include "browser/services/WindowLogic.h"
#include "browser/services/WindowSeams.h"
#include "browser/session/ActivityFilter.h"
#include "browser/session/WallClockWatch.h"
#include "browser/startup/StartupChecks.h"
#include "browser/startup/StartupShow.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/SleepInhibitor.h"
#include "browser/window/SmallWindowCommands.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowSession.h"
#include "browser/window/WindowShell.h"
#include "browser/window/WindowViewer.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/ProductIds.h"
#include "core/Threads.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/orpc.h"
#include "server/OBrowserServer.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowTimers.h"
#include "ui/sound/obeeper.h"

// The global error handler may run on any thread, also while the window is
// being destroyed; it reaches the hub only through this record, which the
// destructor empties under the lock before the hub goes.
struct TBrowserForm::TErrorRoute {
  std::mutex Lock;
  THooks* Hub = nullptr;
};

namespace {

void TraceCreate(int n) {
  if (TraceOn) DSA("Create %d", n);
}

}  // namespace

void TBrowserForm::Subscribe(int32_t number, TPlainHandler method) {
  fHooks->AddHook(number, this, method);
  fSubscriptionOrder.push_back(number);
}

void TBrowserForm::Subscribe2(int32_t number, TSenderHandler method) {
  fHooks->AddHook2(number, this, method);
  fSubscriptionOrder.push_back(number);
}

TBrowserForm::TBrowserForm(QWidget* parent) : TBrowserForm(TOptions{}, parent) {}

TBrowserForm::TBrowserForm(TOptions options, QWidget* parent) : QMainWindow(parent), fOptions(std::move(options)) {
  if (TraceOn) DE("TBrowserForm.FormCreate()");
  setObjectName("BrowserForm");
  setCentralWidget(new QWidget(this));
  resize(1024, 720);
  fLogic = fOptions.Logic ? std::move(fOptions.Logic) : std::make_unique<TWindowSession>(*this);
  fLogic->OnFinalState = [this] {
    // The log-off has ended: the second pass through the close request
    // lets the window close.
    if (fMessages) QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
  };
  fTimers = std::make_unique<TWindowTimers>([this](uintptr_t id) { TimerTick(id); }, fOptions.Clock);
  try {
    FormCreate();
  } catch (const std::exception& e) {
    fBuildFailure = e.what();
  } catch (...) {
    fBuildFailure = "unknown exception";
  }
  if (!fBuildFailure.empty()) {
    // A window half built is never shown and runs no start-up (it may
    // have been posted already): the entry frees it and ends.
    fMessages.reset();
    DSA("TBrowserForm.FormCreate exception %s", fBuildFailure);
    fBuildFailure = ExceptionMessageText("The main window could not be built: " + fBuildFailure);
    ShowStartupMessage(fBuildFailure);
  }
  if (TraceOn) DL("TBrowserForm.FormCreate");
}

void TBrowserForm::Step(const char* stage, int step) {
  if (fOptions.StepProbe) fOptions.StepProbe(stage, step);
}

void TBrowserForm::FormCreate() {
  Step("Create", 1);  // length limits belong to the log book and address box
  Step("Create", 2);
  fSiteItemsGlyph = -1;
  Step("Create", 3);  // the snapshot items of the Windows menu
  TraceCreate(1);
  Step("Create", 4);  // the product website items
  TraceCreate(2);

  Step("Create", 5);
  fHooks = std::make_unique<THooks>(MainHubFirst, MainHubLast);
  Subscribe(hkShowError, &TBrowserForm::ShowErrorEvent);
  Subscribe(chError, &TBrowserForm::ServerErrorEvent);
  Subscribe(hkModalState, &TBrowserForm::ModalStateEvent);
  Subscribe(hkUserBusy, &TBrowserForm::UserBusyEvent);
  TraceCreate(3);

  Step("Create", 6);
  fErrorRoute = std::make_shared<TErrorRoute>();
  fErrorRoute->Hub = fHooks.get();
  SetGlobalErrorHandler([route = fErrorRoute](const TDoErrorRec& rec) { RouteError(route, rec); });
  SetMainHub(fHooks.get());
  SetMainForm(this);
  SetStopThreadPolicy(AskRetryThreadWait);
  TraceCreate(4);

  Step("Create", 7);
  fSettings = std::make_unique<TSettings>();
  fSettings->Load();
  TraceCreate(5);

  Step("Create", 8);  // access times, page tabs, extra windows, counters
  fExtraWindows.clear();
  TraceCreate(6);

  Step("Create", 9);
  setWindowTitle(QString::fromUtf8(kProductName));
  TraceCreate(7);

  Step("Create", 10);  // the snippet box's manager needs the client: made at start-up
  TraceCreate(8);

  Step("Create", 11);  // the view frame's Explorer-bar menu
  TraceCreate(9);
  TraceCreate(10);
  Step("Create", 12);  // Explorer-bar page and pictures
  TraceCreate(11);
  Step("Create", 13);
  fChrome = std::make_unique<TWindowChrome>(*this);
  TraceCreate(12);
  TraceCreate(13);
  TraceCreate(14);
  Step("Create", 14);  // the toolbar's faces
  TraceCreate(15);
  Step("Create", 15);  // bookmark comments
  TraceCreate(16);
  Step("Create", 16);  // hotspots and View menu items
  TraceCreate(17);
  TraceCreate(18);
  TraceCreate(19);

  // The folders the menus are built from live in the data folder; they are
  // made when missing so that the menus and the banner area find them.
  Step("Create", 17);
  fFolders = StartupFolders();
  if (!CreateStartupFolders(fFolders)) DSA("Folder not created in %s", DataDir());
  if (TraceOn) DSA("Create 20 s=%s", fFolders.Favorites);
  TraceCreate(21);
  Step("Create", 18);
  TraceCreate(22);
  Step("Create", 19);
  if (TraceOn) DSA("Create 23 s=%s", fFolders.Office);
  TraceCreate(24);

  Step("Create", 20);
  fControlBarVisible = true;
  TraceCreate(25);
  Step("Create", 21);  // research-status graph and its timer
  // Its panels and the keyword-analyzer picture's go into the banner area;
  // the counters (made here in the original order) need the client, which
  // the deferred start-up makes: they are bound there.
  fResearchStats = std::make_unique<TWindowResearchStats>(*this, *fChrome->ControlBar().BannerArea());
  TraceCreate(26);
  Step("Create", 22);  // keyword-analyzer picture and its timer
  TraceCreate(27);
  Step("Create", 23);  // web-search bar
  fChrome->CreateSearchBar();
  TraceCreate(28);
  Step("Create", 24);  // default banner; the menu bar with its right-justified items
  CreateMenus();
  TraceCreate(29);
  Step("Create", 25);  // project commands off
  TraceCreate(30);
  TraceCreate(31);
  Step("Create", 26);
  fCollabIcon = 28;
  fClipPadIcon = 34;
  TraceCreate(32);
  Step("Create", 27);  // Edit menu updater, offline mark
  TraceCreate(33);
  Step("Create", 28);  // the resize handler once
  TraceCreate(34);
  Step("Create", 29);
  TraceCreate(35);
  Step("Create", 30);  // expand/collapse hints
  Step("Create", 31);
  HandleMessage(WM_STATUS_PANEL_WIDTHS, 0, 0);
  fMessages = std::make_unique<TMsgTarget>(
      [this](uint32_t msg, uintptr_t wParam, intptr_t lParam) { HandleMessage(msg, wParam, lParam); },
      "BrowserForm");
  PostMsg(fMessages->Handle(), WM_STARTUP);
  TraceCreate(36);
  Step("Create", 32);  // the view frame's layout
  fViewer = new THtmlViewerFrame(fOptions.Engine, *fHooks, "Project Organizer", this);
  setCentralWidget(fViewer);
  fViewerSide = std::make_unique<TWindowViewer>(*this, *fViewer);
  CreateSnippetBox();
  CreateSnippetPages();
  // No project is open yet (the menu items went off with the menu bar).
  fChrome->EnableProjectControls(false);
  fPointer = new TRemotePointerPanel(fViewer, [this]() -> IBrowserClient* { return fClient.get(); });
  ApplyStartupShowState(this);
}

void TBrowserForm::RouteError(const std::shared_ptr<TErrorRoute>& route, const TDoErrorRec& rec) {
  const std::string bytes = ErrorRecToStr(rec);
  std::unique_lock<std::mutex> guard(route->Lock);
  THooks* hub = route->Hub;
  if (!hub) return;
  if (hub->IsOwnerThread()) {
    // The hub lives and dies on this thread, so it outlasts the call; the
    // handler runs at once and may itself report errors, hence no lock.
    guard.unlock();
    hub->Fire(hkShowError, 0, bytes);
  } else {
    hub->Fire(hkShowError, 0, bytes);  // only queues
  }
}

void TBrowserForm::CloseErrorRoute() {
  if (fErrorRoute) {
    std::lock_guard<std::mutex> guard(fErrorRoute->Lock);
    fErrorRoute->Hub = nullptr;
  }
  SetGlobalErrorHandler(nullptr);
}

void TBrowserForm::ShowBox(TBoxKind kind, const std::string& text) {
  QMessageBox::Icon icon = kind == TBoxKind::Information ? QMessageBox::Information
                           : kind == TBoxKind::Question  ? QMessageBox::Question
                                                         : QMessageBox::Critical;
  QMessageBox::StandardButtons buttons =
      kind == TBoxKind::Question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
  auto* box = new QMessageBox(icon, QString::fromUtf8(kProductName), QString::fromStdString(text), buttons,
                              DialogOwner());
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  fLastBox = {kind, kProductName, text};
  fLastBoxWidget = box;
  OpenMessageBox(box);
}

void TBrowserForm::TakeSplash(TSplashForm* splash) { fSplash = splash; }

void TBrowserForm::ShellRequest(const TShellMacro& macro) { Shell().Requests.Execute(macro); }

TWindowShell& TBrowserForm::Shell() {
  if (!fShell) fShell = std::make_unique<TWindowShell>(*this);
  return *fShell;
}

void TBrowserForm::ComeForward() {
  DS("TBrowserForm.ComeForward");
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}
