// The deferred start-up (message 0x0801): the server, the client, the hub
// subscriptions, the command-line files, then the connection, in stages of
// a turn each.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <exception>
#include <functional>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "browser/chrome/BrowserCommands.h"
#include "browser/chrome/FSplash.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/session/ActivityFilter.h"
#include "browser/session/WallClockWatch.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/FBrowser.h"

#include "analysis/OBannerManager.h"
#include "browser/ports/LinkCheckerPort.h"
#include "browser/ports/NewProjectWizardPort.h"
#include "browser/ports/SiteItemsWindowPort.h"
#include "browser/services/WindowLogic.h"
#include "browser/services/WindowSeams.h"
#include "browser/startup/StartupChecks.h"
#include "browser/window/SleepInhibitor.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowDropTargets.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowSession.h"
#include "browser/window/WindowTransfers.h"
#include "browser/window/WindowViewer.h"
#include "core/FileUtils.h"
#include "core/Guid.h"
#include "core/HookIds.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/ProductIds.h"
#include "core/SysReport.h"
#include "core/TimeUtils.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/EnumURLs.h"
#include "documents/exchange/OEditResource.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/orpc.h"
#include "server/OBrowserServer.h"
#include "ui/forms/FBase.h"
#include "ui/forms/HtmlHelp.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/sound/obeeper.h"
#include "workspace/BookmarkPropsRules.h"
#include "workspace/FBmComments.h"

namespace {

// Pages a web site names open only when they are web pages.
bool IsWebAddress(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url));
  return parsed.isValid() && (parsed.scheme() == "http" || parsed.scheme() == "https") && !parsed.host().isEmpty();
}

constexpr uint16_t kRemoteDriveCode = 5061;
constexpr const char* kRemoteDriveText = "Cannot start server from remote drive - starting as client only";
// What the sleep inhibitor may wait for the server's answer on the GUI thread.
constexpr int kSleepCheckWaitMs = 100;

constexpr int kServerWarningPolls = 600;  // a minute in steps of 100 ms
constexpr int kOwnServerWaitMs = 30000;

// What the server's start found for an administrator to repair (a damaged
// table replaced, the accounts lost) is told once its thread has finished
// starting, each text naming the repair; the server serves all the same.
void ReportServerWarningsOnceStarted(QPointer<TBrowserForm> form, int pollsLeft) {
  if (!form || !form->Server()) return;
  if (!form->Server()->StartupDone()) {
    if (pollsLeft > 0)
      QTimer::singleShot(100, form, [form, pollsLeft] { ReportServerWarningsOnceStarted(form, pollsLeft - 1); });
    return;
  }
  for (const TDoErrorRec& warning : form->Server()->StartupWarnings()) ReportError(warning);
}

// The program's own server opens its database on its thread, and its start
// returns once that is done: a first start creates every table, which
// takes a good part of a second. So the start runs on a starter thread
// while the window goes on building, and the server becomes the window's
// once it has started. A window freed meanwhile waits for the start and
// stops the server with its starter.
class TServerStarter : public QObject {
 public:
  TServerStarter(QObject* owner, std::unique_ptr<TBrowserServer> server)
      : QObject(owner), fServer(std::move(server)) {
    fThread = std::thread([this] {
      fOk = fServer->Start(true);
      if (!fOk) fFailure = LastErr();
      fDone = true;
    });
  }
  ~TServerStarter() override { Join(); }
  bool Done() const { return fDone; }
  // The started server; null when the start failed, with the failure.
  std::unique_ptr<TBrowserServer> Take(TDoErrorRec& failure) {
    Join();
    if (!fOk) {
      failure = fFailure;
      fServer.reset();
    }
    return std::move(fServer);
  }

 private:
  void Join() {
    if (fThread.joinable()) fThread.join();
  }
  std::unique_ptr<TBrowserServer> fServer;
  std::thread fThread;
  std::atomic<bool> fDone{false};
  bool fOk = false;
  TDoErrorRec fFailure;
};

// The window's server start under way, if any.
TServerStarter* PendingServerStart(const QObject& window) {
  for (QObject* child : window.children())
    if (auto* starter = dynamic_cast<TServerStarter*>(child)) return starter;
  return nullptr;
}

// The deferred start-up's stages, run one per turn of the GUI thread's
// queue. A stage may wait for a condition (polled, without holding the
// loop) up to a bound, after which it runs all the same.
struct TStartupStage {
  std::function<bool()> Ready;  // empty: ready
  std::function<void()> Run;
};

struct TStartupStages {
  QPointer<QObject> Owner;  // the window; gone: nothing more runs
  std::vector<TStartupStage> Stages;
  std::function<bool()> Stopped;            // the window closes: nothing more starts
  std::function<void(std::string)> Failed;  // a stage threw
  QElapsedTimer Waited;                     // since the waiting stage first polled
};

void RunStartupStage(const std::shared_ptr<TStartupStages>& all, size_t next) {
  TStartupStages& s = *all;
  if (!s.Owner || next >= s.Stages.size()) return;
  if (next > 0 && s.Stopped()) return;
  const TStartupStage& stage = s.Stages[next];
  if (stage.Ready && !stage.Ready()) {
    if (!s.Waited.isValid()) s.Waited.start();
    if (s.Waited.elapsed() < kOwnServerWaitMs) {
      QTimer::singleShot(2, s.Owner, [all, next] { RunStartupStage(all, next); });
      return;
    }
  }
  s.Waited.invalidate();
  std::string failure;
  try {
    stage.Run();
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  if (!failure.empty()) {
    s.Failed(failure);
    return;
  }
  if (next + 1 < s.Stages.size())
    TTurnQueue::Gui().Request(s.Owner.data(), [all, next] { RunStartupStage(all, next + 1); });
}

}  // namespace

void TBrowserForm::WMStartup() {
  // Made by the first stage: the start-up has run or is under way.
  if (fStartupContinued || fBeeper) return;
  if (TraceOn) DS("TBrowserForm.WMStartup: start-up continues");
  // The steps run in stages, one per turn of the event loop, so that the
  // window answers between them; each stage keeps its steps' order, and the
  // hub events it posts are delivered before the next stage runs.
  auto stages = std::make_shared<TStartupStages>();
  stages->Owner = this;
  auto add = [&stages](std::function<void()> run, std::function<bool()> ready = {}) {
    stages->Stages.push_back({std::move(ready), std::move(run)});
  };
  add([this] {
    Step("Startup", 1);
    fJustInstalled = ReadJustInstalled();
    Step("Startup", 2);
    PostMsg(fMessages->Handle(), WM_FREE_SPLASH);
    update();
    Step("Startup", 3);
    LogSystemReport();
    Step("Startup", 4);
    fBeeper = std::make_unique<TBeeper>();
  });
  add([this] {
    Step("Startup", 5);
    StartServer();
  });
  add([this] {
    Step("Startup", 6);
    CreateBannerManager();
    Step("Startup", 7);
    CreateStartupInfoCheck();
    Step("Startup", 8);
    // The client's resource edit manager comes with it.
    TEditResourcesManager::Install();
    fClient = std::make_unique<TBrowserClient>();
    // The status address names the client's variant: there is one from now on.
    if (!fSettings->ClientGuidText)
      fSettings->ClientGuidText = [id = GuidToString(fClient->ClientInfo.VariantId)] { return id; };
    CreateSnippetManager();
    BindSnippetPages();
    Step("Startup", 9);
    SubscribeHubEvents();
    Step("Startup", 10);
    fLinkChecker = std::make_unique<TLinkCheckerPort>(*fClient, *fHooks);
  });
  add([this] {
    Step("Startup", 11);
    fChrome->CreateStickyManager();
    Step("Startup", 12);
    fPendingUrls = std::make_unique<TEnumURLs>();
    fChrome->ClientReady();  // the clip pad and the to-do reminders
    Step("Startup", 13);
    BindControlBar();
    Step("Startup", 14);
    if (TBookmarkComments* comments = fChrome->Comments())
      comments->SetLimits(kBookmarkDescriptionMax, kBookmarkCommentsMax);
    Step("Startup", 15);  // Alt+Right, Alt+Left and Esc are the menu table's, attached when the bar was built
    Step("Startup", 16);  // the panes are the session's: it binds their counts to UpdatePaneCaption when it makes them
    if (fViewer) fResearchStats->Start(*fClient, fViewer->FirstPage());
    Step("Startup", 17);
    // Medium page fonts; every browser tab applies them on event 24 (0x80).
    SetPageFontSize(2);
    Step("Startup", 18);
    fChrome->CreateAlarmSettings();
    Step("Startup", 19);
    Services().BindApplicationEvents();
    // The user's input is watched application-wide (the inactivity watcher
    // reads the stamp, the clock's second hand turns silver at once), and
    // the computer is kept awake for remote users.
    fActivity = std::make_unique<TActivityFilter>(fOptions.InputClock, [this] { fLogic->UserInput(); });
    if (!fOptions.SleepBus) fOwnSleepBus = std::make_unique<TLogindSleepBus>();
    fSleepGuard = std::make_unique<TSleepGuard>(
        fOptions.SleepBus ? *fOptions.SleepBus : *fOwnSleepBus,
        [this] { return RemoteUsers(nullptr, kSleepCheckWaitMs); },
        [this](bool sleeping) {
          fSuspended = sleeping;
          fLogic->SetSystemSuspended(sleeping);
        });
    UpdateSleepInhibitor();
    fWallClock = std::make_unique<TWallClockWatch>([this] { WallClockChanged(); });
  });
  add([this] {
    Step("Startup", 20);
    Services().DropTargets().RegisterDropTargets();
    Step("Startup", 21);  // the to-do blink timer is the reminders'
    Step("Startup", 22);  // the bookmark panes rate by user relevance from when the session makes them
    Step("Startup", 23);
    if (fViewerSide) fViewerSide->Init();
    BindFrameCallbacks();
    BindSnapshots();
    Step("Startup", 24);
    if (fViewerSide) fViewerSide->SetHomeAddresses();
    Step("Startup", 25);
    fConnection = std::make_unique<TRPC>();
    fConnection->SetHookId(hkConnection);
    Step("Startup", 26);
    if (fBanners) fBanners->Start();
    Step("Startup", 27);
    ReadCommandLineFiles(CmdLine(), fCommandLineFiles);
  });
  add([this] {
    Step("Startup", 28);
    CollabWindow().Create();
  });
  add([this] {
    Transfers().Create();
    SiteItemsWindow().Create();
  });
  // The server is the window's once its start on the starter thread ends.
  add([this] {
    TServerStarter* starter = PendingServerStart(*this);
    if (!starter) return;
    TDoErrorRec failure;
    fServer = starter->Take(failure);
    delete starter;
    if (fServer) {
      ReportServerWarningsOnceStarted(this, kServerWarningPolls);
      return;
    }
    // Another server holds the folder (or the database would not open):
    // said once, and this program goes on as a client only.
    ReportError(failure);
  }, [this] {
    const TServerStarter* starter = PendingServerStart(*this);
    return !starter || starter->Done();
  });
  // The connection to this program's own server is refused until the
  // server's thread listens; on a busy machine the start-up gets there
  // first, so this stage waits for the server's start, a bounded time.
  auto ownServerListens = [this] { return !fServer || fServer->StartupDone(); };
  add([this] {
    Step("Startup", 29);
    if (fJustInstalled) {
      fSettings->ShowTipOfDayOnStartup = true;
      fClient->ClearCache();
    }
    Step("Startup", 30);
    fHooks->Post(hkFeaturesChanged, 0);
    Step("Startup", 31);
    ConnectionStep(kStepStart, 0, {});
    // The session made the project panes with its connection: they take drops too.
    if (auto* session = dynamic_cast<TWindowSession*>(fLogic.get()); session && session->Projects())
      Services().DropTargets().AttachPanes(&session->Projects()->Panes);
  }, ownServerListens);
  add([this] {
    Step("Startup", 32);
    if (fViewer) fViewer->GoHome(kGoNewTab);
    fStartupContinued = true;
  });
  stages->Stopped = [this] { return fClosing || fLogic->ConnectionState() == kStateFinal; };
  stages->Failed = [this](const std::string& failure) {
    // A start-up that stopped half way leaves nothing running for the user:
    // the box says why, and the program ends.
    fBuildFailure = failure;
    DSA("TBrowserForm.WMStartup exception %s", fBuildFailure);
    fBuildFailure = ExceptionMessageText("Start-up failed: " + fBuildFailure);
    ShowStartupMessage(fBuildFailure);
    if (OnStartupFailed) OnStartupFailed();
  };
  RunStartupStage(stages, 0);
}

void TBrowserForm::StartServer() {
  if (RunsFromNetworkDrive()) {
    DoError(kRemoteDriveCode, 2, kRemoteDriveText);
    return;
  }
  if (!fOptions.StartServer) return;
  auto server = std::make_unique<TBrowserServer>();
  if (fJustInstalled) server->DeleteProjectItemsFile();
  if (fOptions.BeforeServerStart) fOptions.BeforeServerStart(*server);
  // Whether other computers may connect is the server configuration's.
  new TServerStarter(this, std::move(server));
}

void TBrowserForm::SubscribeHubEvents() {
  Subscribe2(hkConnection, &TBrowserForm::ConnectionEvent);
  Subscribe(chServerConfig, &TBrowserForm::ServerConfigEvent);
  Subscribe(chConnect, &TBrowserForm::ServerInfoEvent);
  Subscribe(chLogon, &TBrowserForm::LogonEvent);
  Subscribe(chProjectOpen, &TBrowserForm::ProjectOpenEvent);
  Subscribe(27, &TBrowserForm::UserProjectStateEvent);
  Subscribe(chPointer, &TBrowserForm::PointerEvent);
  Subscribe(chFolioBilling, &TBrowserForm::FolioBillingEvent);
  Subscribe(chUserGUI, &TBrowserForm::UserGuiEvent);
  Subscribe(chSearchSettings, &TBrowserForm::SearchSettingsEvent);
  Subscribe(chAccessTimes, &TBrowserForm::AccessTimesEvent);
  Subscribe(chBackupConfig, &TBrowserForm::BackupConfigEvent);
  Subscribe(29, &TBrowserForm::ProjectStatsEvent);
  Subscribe(hkOpenURL, &TBrowserForm::OpenUrlEvent);
  Subscribe(hkSnippetBox, &TBrowserForm::SnippetBoxEvent);
  Subscribe(hkProjectKeywords, &TBrowserForm::ProjectKeywordsEvent);
  Subscribe(hkTaskOverdue, &TBrowserForm::TaskOverdueEvent);
  Subscribe(hidProjects, &TBrowserForm::ProjectsEvent);
  Subscribe(hkTabList, &TBrowserForm::TabListEvent);
  Subscribe(hkActiveTab, &TBrowserForm::ActiveTabEvent);
  Subscribe(hkTabCaption, &TBrowserForm::TabCaptionEvent);
  Subscribe(hidUsers, &TBrowserForm::UsersEvent);
  Subscribe(hkResourceEdit, &TBrowserForm::ResourceEditEvent);
  Subscribe(hkAppMinimize, &TBrowserForm::AppMinimizeEvent);
  Subscribe(hkFeaturesChanged, &TBrowserForm::FeaturesChangedEvent);
  Subscribe(hkDecryptPassword, &TBrowserForm::DecryptPasswordEvent);
  Subscribe2(hidResources, &TBrowserForm::ResourcesEvent);
  Subscribe(hkKeywordStatus, &TBrowserForm::KeywordStatusEvent);
  Subscribe2(hidBookmarks, &TBrowserForm::BookmarksEvent);
  Subscribe(hidTasks, &TBrowserForm::TasksEvent);
  Subscribe(hidMemberships, &TBrowserForm::MembershipsEvent);
  Subscribe2(hidFolders, &TBrowserForm::FoldersEvent);
  Subscribe(hkListEnd, &TBrowserForm::ListEndEvent);
  Subscribe(hkResearchStats, &TBrowserForm::ResearchStatsEvent);
  Subscribe(hkShowResource, &TBrowserForm::ShowResourceEvent);
  Subscribe2(hkMessageDlg, &TBrowserForm::MessageDlgEvent);
  Subscribe(hkBookmarkSelected, &TBrowserForm::BookmarkSelectedEvent);
  Subscribe(hkSnippetSelected, &TBrowserForm::SnippetSelectedEvent);
  Subscribe2(hkTipOfDay, &TBrowserForm::TipOfDayEvent);
  Subscribe2(hidConnections, &TBrowserForm::ConnectionsEvent);
  Subscribe(hkServerInfo, &TBrowserForm::ServerInfoReceivedEvent);
  Subscribe(hkSendEmail, &TBrowserForm::SendEmailEvent);
}

void TBrowserForm::WMWizardAfterLogon() {
  const bool ok = RunNewProjectWizard(*this, 0, TWizardStart::AfterLogon);
  if (!ok && fLogic->ConnectionState() == kStateLoggedOn && fCurrentProjectId == 0 && fClient)
    AskToOpenProject(fClient->User.RecentProjects[0]);  // the user's last project
  if (TraceOn) DS("Wizard freed");
  if (fLogic->ConnectionState() == kStateLoggedOn) fLogic->ArmInactivityTimer();
}

void TBrowserForm::AskToOpenProject(int32_t projectId) {
  const int32_t flags = 5;  // the open flags: with the project's record
  std::string text(reinterpret_cast<const char*>(&flags), sizeof flags);
  fHooks->PostFrom(this, chProjectOpen | 0x8200, projectId, text);
}

void TBrowserForm::CreateBannerManager() {
  TBannerManager::TOptions options;
  options.DefaultLink = fSettings->HomeSiteBase();
  fBanners = std::make_unique<TBannerManager>(std::move(options));
  fBanners->SetCacheFile(fFolders.BannerCache);
  fBanners->OnShowBanner = [this](const TBannerShown& banner) {
    if (fChrome)
      fChrome->ControlBar().ShowBanner(QString::fromStdString(banner.Name), QString::fromStdString(banner.AltText),
                                       QString::fromStdString(banner.LinkURL), QByteArray::fromStdString(banner.Picture));
  };
  fBanners->OnListLoaded = [this] { fSettings->BannerFileUpdated = NowUTC(); };
}

TStartupInfoEvents TBrowserForm::StartupInfoHandlers() {
  TStartupInfoEvents events;
  auto openNews = [this](const std::string& url, double newsLastRead) {
    fSettings->NewsLastRead = newsLastRead;
    if (fViewer && IsWebAddress(url)) fViewer->GoUrl(url, kGoNewTab);
  };
  events.OpenNewsPage = openNews;
  events.NewsPage = openNews;
  events.BannerList = [this](const std::string& url) {
    if (fBanners) fBanners->LoadList(url);
  };
  // The maker's site may move its home and status pages: web addresses are
  // kept (the status address is the next start's check); anything else
  // could send the program to a local file or another scheme, and is not.
  auto takeAddress = [this](const char* what, std::string& setting, const std::string& url) {
    if (!IsWebAddress(url)) {
      DSA("%s address refused (not a web address): %s", what, url);
      return false;
    }
    setting = url;
    fSettings->Save();
    return true;
  };
  events.HomePageChanged = [this, takeAddress](const std::string& url) {
    if (takeAddress("Home page", fSettings->WebHomeUrl, url) && fViewerSide) fViewerSide->SetHomeAddresses();
  };
  events.StatusAddress = [this, takeAddress](const std::string& url) {
    takeAddress("Status", fSettings->WebStatusURL, url);
  };
  events.NewerVersion = [this](const std::string& latest, const std::string& current, const std::string& url) {
    const std::string question = fmt::sprintf(
        "Latest website version is %s (your current version is %s).  Download now?", latest, current);
    if (MessageDlg(question, TMsgDlgType::Information, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
      if (fViewer && IsWebAddress(url)) fViewer->GoUrl(url, kGoCurrent);
  };
  events.MessageBox = [](const std::string& text, int flags) { return StartupCheckMessageBox(text, flags); };
  events.BannerFeed = [this](const std::string& text) { fBannerFeed = text; };
  events.BannerEnable = [this](int value) {
    if (fBanners) fBanners->EnableRotation(value != 0);
  };
  return events;
}

void TBrowserForm::CreateStartupInfoCheck() {
  const TStartupInfoEvents window = StartupInfoHandlers();
  TStartupInfoCheck::TEvents events;
  // The news and readme pages remember when news was last read.
  events.OnShowPage = [this, window](const std::string& url) { window.OpenNewsPage(url, fStartupCheck->LastNews); };
  events.OnNews = [this, window](const std::string& url) { window.NewsPage(url, fStartupCheck->LastNews); };
  events.OnNewerVersion = window.NewerVersion;
  events.OnBannerList = window.BannerList;
  events.OnWebHome = window.HomePageChanged;
  events.OnWebStatusUrl = window.StatusAddress;
  events.OnBannerFeed = window.BannerFeed;
  events.OnMessageBox = window.MessageBox;
  events.OnLocalHomeSaved = [](const std::string& path) { DSA("Start page saved: %s", path); };
  // The help tabs close before a new help file takes the old one's place.
  events.OnHelpReplaced = [] { HtmlHelpCloseAll(); };
  fStartupCheck =
      std::make_unique<TStartupInfoCheck>(fSettings->UserAgent, DataDir(), ProgramVersionText(), std::move(events));
  fStartupCheck->LastNews = fSettings->NewsLastRead;
  fStartupCheck->BannerFileUpdated = fSettings->BannerFileUpdated;
}

void TBrowserForm::RequestStartupInfo(bool quiet) {
  if (!fStartupCheck) return;
  fStartupCheck->Quiet = quiet;
  // A banner list read since the last check is not read again: the check
  // compares the site's list time with the time of the latest list read.
  fStartupCheck->BannerFileUpdated = fSettings->BannerFileUpdated;
  fStartupCheck->RequestInfo(fSettings->StatusURL());
}

void TBrowserForm::CountInstallation() {
  if (!fStartupCheck) return;
  TStartupInfoCheck::TCount count;
  count.Url = fSettings->CountURL();
  count.Day = static_cast<int32_t>(std::floor(UTCToLocal(NowUTC())));
  count.InstallGuid = GuidToString(fSettings->InstallGUID);
  count.ProductGuid = GuidToString(kProductGuid);
  count.Version = ProgramVersionText();
  count.Flags = fSettings->Flags;
  count.OnCounted = [this] {
    fSettings->Flags |= 1;
    fSettings->Save();
  };
  fStartupCheck->CountInstallation(count);
}
