// Closing the main window: the close request's questions (first pass) and
// the log-off through the connection machine, which closes the window again
// in its final state (second pass); then the destructor frees what start-up
// made, views and windows before the client, the client before the server,
// the server before the hub.
#include <QCloseEvent>
#include <mutex>

#include "analysis/OBannerManager.h"
#include "browser/chrome/BrowserCommands.h"
#include "browser/chrome/FSplash.h"
#include "browser/chrome/MainMenu.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/ports/ExchangeWindowsPort.h"
#include "browser/ports/KeywordWindowPort.h"
#include "browser/ports/LinkCheckerPort.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/ports/ServerConsolePort.h"
#include "browser/ports/SiteItemsWindowPort.h"
#include "browser/services/ResourceJobs.h"
#include "browser/services/WindowLogic.h"
#include "browser/services/WindowSeams.h"
#include "browser/session/ActivityFilter.h"
#include "browser/session/WallClockWatch.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/OpenTabs.h"
#include "browser/viewer/PageBookmarks.h"
#include "browser/viewer/SnapshotCommands.h"
#include "browser/window/FBrowser.h"
#include "browser/window/FrameCallbacks.h"
#include "browser/window/OptionsCommand.h"
#include "browser/window/SleepInhibitor.h"
#include "browser/window/SmallWindowCommands.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowEventPorts.h"
#include "browser/window/WindowEvents.h"
#include "browser/window/WindowMenuPorts.h"
#include "browser/window/WindowResearchStats.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowShell.h"
#include "browser/window/WindowTransfers.h"
#include "browser/window/WindowViewer.h"
#include "collab/FConfig.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/ProductIds.h"
#include "core/Threads.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/EnumURLs.h"
#include "core/records/RecordCollection.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "rpc/orpc.h"
#include "server/OBrowserServer.h"
#include "snippets/SnippetBox.h"
#include "ui/controls/FolderMenu.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"
#include "ui/forms/WindowTimers.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/sound/obeeper.h"

namespace {

void Mark(int n) {
  if (TraceOn) DSA("TBrowserForm.FormDestroy %d", n);
}

bool Confirmed(const std::string& question, TMsgDlgType type) {
  return MessageDlg(question, type, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

bool AskRetryThreadWait(const std::string& name, int seconds) {
  TMessageForm box(StopThreadQuestion(name, seconds), TMsgDlgType::Warning, QMessageBox::Retry | QMessageBox::Cancel);
  box.setWindowTitle(QString::fromUtf8(StopThreadCaption));
  return RunModal(&box) == QMessageBox::Retry;
}

// ---- the close request --------------------------------------------------------

void TBrowserForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  event->accept();
  if (OnClosed) OnClosed();
}

int TBrowserForm::RemoteUsers(std::vector<std::string>* lines, int timeoutMs) {
  if (!fServer) return 0;
  return fServer->GetRemoteUsers(lines, timeoutMs);
}

bool TBrowserForm::FormCloseQuery() {
  int state = fLogic->ConnectionState();
  // Closing for the session manager asks nothing: the log-off runs.
  const bool ask = !fClosing;
  if (ask && state == kStateLoggedOn && fSettings->SMTPServer.empty() && fLogic->IsAdministrator()) {
    if (Confirmed("Outgoing (SMTP) Mail Server not configured - edit settings?", TMsgDlgType::Confirmation))
      ShowOptionsDialog(*this, cpSetup);
  }
  // Each e-mail composer may refuse (unsent or changed mail); those that
  // agreed are gone, the rest stay. Ending for the session manager asks
  // none of them: their mail is discarded.
  while (!fExtraWindows.empty()) {
    QPointer<QWidget> composer = fExtraWindows.front();
    if (composer && !ask) DSA("E-mail window discarded: %s", composer->windowTitle().toStdString());
    if (composer && ask && !composer->close()) return false;
    fExtraWindows.erase(fExtraWindows.begin());
    delete composer.data();
  }
  state = fLogic->ConnectionState();
  if (ask && state == kStateLoggedOn && ResourceDownloadsRunning(Client()) &&
      !Confirmed("Resource download in progress - exit anyway?", TMsgDlgType::Warning))
    return false;
  if (ask && state != kStateFinal && fServer) {
    std::vector<std::string> lines;
    const int users = RemoteUsers(&lines, fOptions.RemoteUsersWaitMs);
    // A server that did not answer may still have users: its reason is shown.
    if (users < 0) lines = {LastErr().Text};
    if (users != 0) {
      std::string question = "Exit while remote clients are connected:\r";
      for (const std::string& line : lines) question += line + "\r";
      if (!Confirmed(question, TMsgDlgType::Confirmation)) return false;
    }
  }
  if (ask && state == kStateLoggedOn &&
      !Confirmed(fmt::sprintf("Close %s ?", kProductName), TMsgDlgType::Confirmation))
    return false;
  if (fLogic->ConnectionState() == kStateFinal) return true;
  ConnectionStep(kStepLogoffAndClose, 0, {});
  return false;
}

// ---- destroying ---------------------------------------------------------------

TBrowserForm::~TBrowserForm() { FormDestroy(); }

void TBrowserForm::UnsubscribeHubEvents(std::initializer_list<int32_t> numbers) {
  if (!fHooks) return;
  // Each handler is one member: removing it takes it off its number.
  for (int32_t number : numbers) {
    switch (number) {
#define CV_PLAIN(n, m) \
  case n:              \
    fHooks->RemoveHook(this, &TBrowserForm::m); \
    break;
#define CV_SENDER(n, m) \
  case n:               \
    fHooks->RemoveHook2(this, &TBrowserForm::m); \
    break;
      CV_PLAIN(hkShowError, ShowErrorEvent)
      CV_PLAIN(chError, ServerErrorEvent)
      CV_PLAIN(hkModalState, ModalStateEvent)
      CV_PLAIN(hkUserBusy, UserBusyEvent)
      CV_SENDER(hkConnection, ConnectionEvent)
      CV_PLAIN(chServerConfig, ServerConfigEvent)
      CV_PLAIN(chConnect, ServerInfoEvent)
      CV_PLAIN(chLogon, LogonEvent)
      CV_PLAIN(chProjectOpen, ProjectOpenEvent)
      CV_PLAIN(27, UserProjectStateEvent)
      CV_PLAIN(chPointer, PointerEvent)
      CV_PLAIN(chFolioBilling, FolioBillingEvent)
      CV_PLAIN(chUserGUI, UserGuiEvent)
      CV_PLAIN(chSearchSettings, SearchSettingsEvent)
      CV_PLAIN(chAccessTimes, AccessTimesEvent)
      CV_PLAIN(chBackupConfig, BackupConfigEvent)
      CV_PLAIN(29, ProjectStatsEvent)
      CV_PLAIN(hkOpenURL, OpenUrlEvent)
      CV_PLAIN(hkSnippetBox, SnippetBoxEvent)
      CV_PLAIN(hkProjectKeywords, ProjectKeywordsEvent)
      CV_PLAIN(hkTaskOverdue, TaskOverdueEvent)
      CV_PLAIN(hidProjects, ProjectsEvent)
      CV_PLAIN(hkTabList, TabListEvent)
      CV_PLAIN(hkActiveTab, ActiveTabEvent)
      CV_PLAIN(hkTabCaption, TabCaptionEvent)
      CV_PLAIN(hidUsers, UsersEvent)
      CV_PLAIN(hkResourceEdit, ResourceEditEvent)
      CV_PLAIN(hkAppMinimize, AppMinimizeEvent)
      CV_PLAIN(hkFeaturesChanged, FeaturesChangedEvent)
      CV_PLAIN(hkDecryptPassword, DecryptPasswordEvent)
      CV_SENDER(hidResources, ResourcesEvent)
      CV_PLAIN(hkKeywordStatus, KeywordStatusEvent)
      CV_SENDER(hidBookmarks, BookmarksEvent)
      CV_PLAIN(hidTasks, TasksEvent)
      CV_PLAIN(hidMemberships, MembershipsEvent)
      CV_SENDER(hidFolders, FoldersEvent)
      CV_PLAIN(hkListEnd, ListEndEvent)
      CV_PLAIN(hkResearchStats, ResearchStatsEvent)
      CV_PLAIN(hkShowResource, ShowResourceEvent)
      CV_SENDER(hkMessageDlg, MessageDlgEvent)
      CV_PLAIN(hkBookmarkSelected, BookmarkSelectedEvent)
      CV_PLAIN(hkSnippetSelected, SnippetSelectedEvent)
      CV_SENDER(hkTipOfDay, TipOfDayEvent)
      CV_SENDER(hidConnections, ConnectionsEvent)
      CV_PLAIN(hkServerInfo, ServerInfoReceivedEvent)
      CV_PLAIN(hkSendEmail, SendEmailEvent)
#undef CV_PLAIN
#undef CV_SENDER
      default:
        break;
    }
  }
}

void TBrowserForm::FormDestroy() {
  if (TraceOn) DE("TBrowserForm.FormDestroy()");
  UnsubscribeHubEvents({hkActiveTab, hkTabCaption, hkResourceEdit, hkOpenURL, hkSnippetBox, hkListEnd,
                        hkResearchStats, hkShowResource, hkBookmarkSelected, hkSnippetSelected, hkTaskOverdue,
                        hkKeywordStatus, hkProjectKeywords});
  // No more messages, start-up stages, input stamps or sleep signals; from
  // here on errors are only logged: no box may open on a dying window.
  fMessages.reset();
  // Windows a session's end held for a question they owned go while the
  // hub and the client they unsubscribe from are still here.
  FreeHeldWindowsNow();
  TTurnQueue::Gui().Cancel(static_cast<QObject*>(this));
  fSleepGuard.reset();
  fOwnSleepBus.reset();
  fActivity.reset();
  fWallClock.reset();
  fTimers->Kill(kTimerSiteItems);
  CloseErrorRoute();
  SetMainForm(nullptr);

  Mark(1);
  fLogic->LogoffCleanup();
  Mark(2);
  if (fSettings && !fSettings->Save()) ReportError(LastErr());
  Mark(3);
  if (fViewerSide) fViewerSide->Done();  // the tabs go while the hub still exists
  // The box (when the view frame did not take it along) leaves the hub and
  // the drop targets, and its manager its pages, while the hub and the
  // client are still there.
  delete fSnippetBox.data();
  // The snippet tab's driver goes before the view frame that calls it.
  if (fViewer) fViewer->SnippetPages = nullptr;
  fSnippetPages.reset();
  fSnippetCommands.reset();
  UnbindMenus();
  // The console's status and connection views leave the client's lists
  // while both exist.
  if (fServerConsole) fServerConsole->Release();
  Mark(4);
  Mark(5);
  fTimers->Kill(kTimerInactivity);
  Mark(6);
  Mark(7);
  // Also when the start-up's stages stopped half way: the windows it made go.
  if (fStartupContinued || fClient) {
    if (fProjectsWindow) fProjectsWindow->Release();
    if (fKeywordWindow) fKeywordWindow->Release();
    if (fSiteItemsWindow) fSiteItemsWindow->Release();
    if (fCollabWindow) fCollabWindow->Release();
    if (fExchangeWindows) fExchangeWindows->Release();
  }
  // The clip pad leaves the hub (and saves a change) while both are there.
  if (fChrome) fChrome->FreeChromeWindows();
  // The transfer window leaves the client's list; running downloads stop.
  fTransfers.reset();
  Mark(8);
  Mark(9);
  // The client lets go of the connection before it goes (it would close its
  // session through it when freed later).
  if (fClient) fClient->SetRPC(nullptr);
  FreeAndNilTraced(fConnection, "RPC");
  Mark(10);
  fLinkChecker.reset();  // its thread ends; nothing more reaches the client
  fBanners.reset();      // its downloads end with its thread
  Mark(11);
  UnsubscribeHubEvents({hkConnection, chServerConfig, chConnect, chAccessTimes, chError, chBackupConfig, chUserGUI,
                        chProjectOpen, 27, chLogon, chPointer, chFolioBilling, chSearchSettings, 29});
  Mark(12);
  UnsubscribeHubEvents({hidBookmarks, hidProjects, hkAppMinimize, hkFeaturesChanged, hkDecryptPassword, hidResources,
                        hkUserBusy, hkShowError, hkTabList, hidTasks, hkModalState, hidMemberships, hidFolders,
                        hkMessageDlg, hkTipOfDay, hidConnections, hkServerInfo, hkSendEmail, hidUsers});
  Mark(13);
  fExtraWindows.clear();
  Mark(14);
  delete fSplash.data();
  fServices.reset();  // before the hub and the client it uses
  fResearchStats.reset();  // the counters and the report leave the hub and the client
  Mark(15);
  Mark(16);
  Mark(17);
  Mark(18);
  FreeAndNilTraced(fSettings, "Settings");
  Mark(19);
  FreeAndNilTraced(fClient, "Browser Client");
  Mark(20);
  FreeAndNilTraced(fServer, "Browser Server");
  Mark(21);
  fTimers->KillAll();
  SetMainHub(nullptr);
  FreeAndNilTraced(fHooks, "Hooks");
  Mark(22);
  FreeAndNilTraced(fBeeper, "Beeper");
  Mark(23);
  SetStopThreadPolicy(nullptr);
  ClearLastErr();
  if (TraceOn) DL("TBrowserForm.FormDestroy");
}
