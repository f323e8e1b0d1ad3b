#include "browser/window/WindowSession.h"

#include <fmt/printf.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTextEdit>
#include <algorithm>

#include "analysis/OBannerManager.h"
#include "analysis/OSearchProxy.h"
#include "browser/chrome/FStatusWindow.h"
#include "browser/operations/WindowPaneOperations.h"
#include "browser/panes/PaneKeys.h"
#include "browser/chrome/MenuRules.h"
#include "browser/panes/PaneMenus.h"
#include "browser/panes/PaneViewSettings.h"
#include "browser/panes/ResourceImport.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/ports/ExplorerBarPort.h"
#include "browser/ports/ExchangeWindowsPort.h"
#include "browser/ports/HistoryWindowPort.h"
#include "browser/ports/KeywordWindowPort.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/ports/ServerConsolePort.h"
#include "browser/services/ResourceJobs.h"
#include "browser/services/ResourceServices.h"
#include "browser/services/WindowSeams.h"
#include "browser/session/ConnectionAdapters.h"
#include "browser/session/ConnectionMachine.h"
#include "browser/session/flogonuser.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowPanes.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowResearchStats.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowShell.h"
#include "browser/window/WindowViewer.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/ProductIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "documents/exchange/OEditResource.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "rpc/ClientSessionWatch.h"
#include "rpc/RPCListener.h"
#include "rpc/orpc.h"
#include "server/OBrowserServer.h"
#include "snippets/SnippetBox.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"
#include "ui/forms/WindowTimers.h"
#include "web/tab/OBrowserTab.h"
#include "workspace/FHistory.h"

TWindowSession::TWindowSession(TBrowserForm& window) : fWindow(window) {}

TWindowSession::~TWindowSession() = default;

TLogonForm* TWindowSession::LogonDialog() const { return fLogonDialog.data(); }

// ---- the connection part of the window's logic ---------------------------------

void TWindowSession::MakeMachine() {
  fConnectionPort = std::make_unique<TRpcConnectionPort>(*fWindow.Connection());
  if (fWindow.Server()) {
    fConnectionPort->SetLocalServer([this](std::string& bound, int& port) {
      TBrowserServer* server = fWindow.Server();
      if (!server) return false;
      // The listener is made and freed on the server thread, under its lock.
      std::lock_guard<std::recursive_mutex> guard(server->ServerLock());
      return server->Listener && server->Listener->FirstListener(bound, port);
    });
  }
  fClientPort = std::make_unique<TBrowserClientPort>(*fWindow.Client());
  fHubPorts = std::make_unique<THubConnectionPorts>(fWindow.Hooks(), &fWindow, fWindow.fMessages->Handle());
  fStatus = std::make_unique<TStatusWindowHost>(&fWindow, *fHubPorts);
  fMachine = std::make_unique<TConnectionMachine>(
      TConnectionPorts{*fConnectionPort, *fClientPort, *this, *fHubPorts, *fHubPorts}, fWindow.Settings(), CmdLine());
  fProjects = std::make_unique<TWindowProjects>(fWindow);
  // The bookmark panes rate by the user's relevance.
  fProjects->Panes.Bookmarks().SetRatingMode(kRatingUserRelevance);
  fProjects->Panes.Scrapbook().SetRatingMode(kRatingUserRelevance);
  fPaneKeys = std::make_unique<TPaneKeys>(fProjects->Panes, *fWindow.Client(), [this] { return fWindow.CurrentProjectId(); });
  MakePaneMenus();
  fSessionWatch = std::make_unique<TClientSessionWatch>(*fWindow.Client(), &fWindow.Hooks(), [this] { SessionEnded(); });
}

// The open project's lists are the project switch's: the log-off clean-up
// (which runs before the client leaves its connection) closes the project.
// The collaboration window and the dialogs that hold lists follow the
// client's announcement themselves.
void TWindowSession::SessionEnded() {
  ReleaseSessionWindows();
  if (fProjects) {
    fProjects->History().Release();
    fProjects->SetScrapbookProject(0);
  }
  if (TWindowViewer* viewer = fWindow.ViewerSide()) viewer->ExplorerBar().SessionEnded();
}

void TWindowSession::MakePaneMenus() {
  TBrowserClient& client = *fWindow.Client();
  TPaneMenuDeps deps;
  deps.Panes = &fProjects->Panes;
  deps.Ops = &fProjects->Operations();
  deps.Client = &client;
  deps.OpenProject = [this] { return fWindow.CurrentProjectId(); };
  deps.ScrapbookProject = [this] { return fProjects ? fProjects->ScrapbookProjectId() : 0; };
  deps.ScrapbookCategories = [this]() -> const TProjectCategories* {
    return fProjects ? fProjects->ScrapbookCategories() : nullptr;
  };
  deps.Tours = [&client]() -> const TEnumTours* { return &client.Tours; };
  deps.ProjectBookmarks = [this]() -> const TEnumBookmarks* {
    return fProjects ? fProjects->Switch.Lists().Bookmarks : nullptr;
  };
  deps.DialogOwner = [this]() -> QWidget* { return DialogOwner(); };
  deps.RatingModeChosen = [this](TPaneKind pane, uint8_t mode) {
    THistoryForm* history = fProjects ? fProjects->History().Form() : nullptr;
    if (!history) return;
    if (pane == pkBookmarks)
      history->SetContentsRatingMode(mode);
    else
      history->SetUrlRatingMode(mode);
  };
  if (fWindow.Viewer()) deps.Stats = &fWindow.Viewer()->FirstPage().StatsSummary();
  fPaneMenus = std::make_unique<TPaneMenus>(std::move(deps));
  BindResourceButtons();
  // A row click shows the comments of the line it made current, while no
  // browser tab is (a tab's comments follow its page).
  const struct {
    TPaneKind Pane;
    int Section;
  } commented[] = {{pkBookmarks, kSectionBookmarks}, {pkScrapbook, kSectionScrapbook}, {pkWhatsNew, kSectionResearch}};
  for (const auto& c : commented) {
    const int section = c.Section;
    QObject::connect(PaneAdapter(fProjects->Panes, c.Pane)->View(), &QAbstractItemView::clicked, fPaneMenus.get(),
                     [this, section] {
                       if (fWindow.Viewer() && !fWindow.Viewer()->CurrentBrowserTab())
                         RefreshPaneComments(fWindow, section);
                     });
  }
}

// The buttons below the resources: Import a file, Edit and View the current
// resource as the menu's items do, New as the window's "New Document".
void TWindowSession::BindResourceButtons() {
  if (!fWindow.Viewer()) return;
  TFirstPage& page = fWindow.Viewer()->FirstPage();
  QObject* context = fPaneMenus.get();
  QObject::connect(page.ResourceButton("Import"), &QAbstractButton::clicked, context, [this] {
    ImportResource(*fWindow.Client(), fWindow.CurrentProjectId(),
                   [this](int32_t project, const std::string& file, const std::string& typeText,
                          const TEnumResource& resource, const std::string& category, const std::string& password) {
                     return fWindow.Services().ResourceManager().UploadFile(project, file, typeText, 0, resource,
                                                                            category, password);
                   },
                   DialogOwner());
  });
  for (const char* button : {"Edit", "View"})
    QObject::connect(page.ResourceButton(button), &QAbstractButton::clicked, context, [this, button] {
      if (QAction* item = fPaneMenus->Item(std::string("miProjectResources") + button)) item->trigger();
    });
  QObject::connect(page.ResourceButton("New"), &QAbstractButton::clicked, context, [this] {
    if (TResourceServices* resources = fWindow.Services().Resources()) resources->NewDocument();
  });
}

int TWindowSession::ConnectionState() const { return fMachine ? fMachine->State() : TWindowLogic::ConnectionState(); }

void TWindowSession::ConnectionStep(int32_t code, intptr_t data, const std::string& text) {
  if (!fMachine) {
    // Before start-up has made the connection only closing is possible.
    if (code != ciStep || !fWindow.Connection() || !fWindow.Client() || !fWindow.fMessages) {
      TWindowLogic::ConnectionStep(code, data, text);
      return;
    }
    MakeMachine();
  }
  const int before = fMachine->State();
  fMachine->ConnectionStep(code, data, text);
  if (TraceOn && fMachine && fMachine->State() != before) DSA("Logon state %d", fMachine->State());
}

bool TWindowSession::IsConnectedToLocalServer() const { return !fMachine || fMachine->Fields().UseLocalServer; }

std::string TWindowSession::ServerName() const { return fMachine ? fMachine->Fields().ServerName : std::string(); }

bool TWindowSession::IsAdministrator() const { return fWindow.Client() && fWindow.Client()->IsAdministrator(); }

void TWindowSession::LogoffCleanup() {
  // The window goes: nothing of the session may outlive it, whatever state
  // the machine was left in.
  CancelSessionDialogs();
  if (fMachine && fMachine->StatusShown()) fMachine->ShowConnectionStatus({});
  if (fStatus) fStatus->Hide();
  if (fMachine && fMachine->State() != csClosing) fSessionSteps.AfterLogoff();
  // The session's windows let go now, while they are all there; the
  // client's own announcement, later, finds none of them.
  if (fSessionWatch) SessionEnded();
  fSessionWatch.reset();
  // The project's lists go back while the client is still there.
  fPaneMenus.reset();
  fPaneKeys.reset();
  fProjects.reset();
}

// ---- projects, activity and access times --------------------------------------

void TWindowSession::MirrorProjectId() {
  if (fProjects) fWindow.SetCurrentProjectId(fProjects->Switch.CurrentProjectId());
}

void TWindowSession::CloseProject(int32_t) {
  // The window opens the next project itself (OpenProject).
  if (fProjects) fProjects->Switch.CloseProjectStep(0);
  MirrorProjectId();
}

void TWindowSession::OpenProject(int32_t projectId) {
  if (fProjects) fProjects->Switch.OpenProjectStep(projectId);
  MirrorProjectId();
}

void TWindowSession::ProjectOpenEvent(int32_t code, intptr_t data, const std::string& text) {
  if (fProjects) fProjects->Switch.ProjectOpenEvent(code, data, text);
  MirrorProjectId();
}

void TWindowSession::UserProjectStateEvent(int32_t code, intptr_t data, const std::string& text) {
  if (fProjects) fProjects->Switch.UserProjectStateEvent(code, data, text);
}

void TWindowSession::ProjectRecordEvent(int32_t code, intptr_t data, const std::string& text) {
  if (fProjects) fProjects->Switch.ProjectRecordEvent(code, data, text);
  MirrorProjectId();
}

void TWindowSession::ReportProjectTime() {
  if (fProjects) fProjects->Activity.SendActiveTime();
}

void TWindowSession::UserBusyEvent(int32_t code, intptr_t data, const std::string& text) {
  if (fProjects) fProjects->Activity.UserBusyEvent(code, data, text);
}

void TWindowSession::ModalStateEvent(int32_t code, intptr_t data, const std::string& text) {
  if (fProjects) fProjects->Activity.ModalStateEvent(code, data, text);
}

void TWindowSession::UpdateActivity() {
  if (fProjects) fProjects->Activity.UpdateActivity();
}

void TWindowSession::InactivityCheck() {
  if (fProjects) fProjects->Activity.CheckInactivity();
}

void TWindowSession::UserInput() {
  if (fProjects) fProjects->Activity.UserInput();
}

void TWindowSession::ArmInactivityTimer() {
  if (fProjects) fProjects->Activity.ArmInactivityTimer(fWindow.Client()->User.IdleMinutes);
}

void TWindowSession::SetInactivityMinutes(int32_t minutes) {
  if (fProjects) fProjects->Activity.SetInactivityMinutes(minutes);
}

void TWindowSession::SetActiveTimeInterval(int32_t reportMinutes) {
  if (!fProjects) return;
  fProjects->Activity.SetActiveTimeInterval(reportMinutes);
  // A running upload timer takes the new interval at once.
  if (fWindow.Client()->CurrentProjectId != 0) fProjects->Activity.StartUploadTimer();
}

void TWindowSession::SetSystemSuspended(bool suspended) {
  if (fProjects) fProjects->Activity.SetSystemSuspended(suspended);
}

void TWindowSession::AccessTimesEvent(int32_t code, intptr_t data, const std::string& text) {
  if (fProjects) fProjects->Access.AccessTimesEvent(code, data, text);
}

void TWindowSession::MembershipsEvent(int32_t code, intptr_t data, const std::string& text) {
  if (fProjects) fProjects->Access.MembershipsEvent(code, data, text);
}

void TWindowSession::AccessTimeWarning() {
  if (fProjects) fProjects->Access.AccessWarning();
}

void TWindowSession::AccessTimeExpiry() {
  if (fProjects) fProjects->Access.AccessExpired();
  MirrorProjectId();  // access has ended: the project was closed
}

// ---- the session port ---------------------------------------------------------

void TWindowSession::CancelSessionDialogs() {
  if (fLogonDialog) fLogonDialog->reject();
  fSessionSteps.CancelFirstUserDialog();
}

void TWindowSession::AfterConnect() {
  TBrowserClient* client = fWindow.Client();
  client->SetRPC(fWindow.Connection());
  client->Connect();
}

void TWindowSession::AfterDisconnect() {
  // Nothing can be saved back now, and the project closes without a
  // question: unsaved documents stay open to be saved once the session is
  // back, and no lock is asked about (it went with the session).
  if (THtmlViewerFrame* frame = fWindow.Viewer()) frame->DocumentsLoseSession(true);
  fInDisconnect = true;
  fSessionSteps.AfterLogoff();
  fInDisconnect = false;
  // The closed project's lists go back before the client lets its lists go.
  if (fProjects) fProjects->Switch.FlushReleases();
  fWindow.Client()->SetRPC(nullptr);
  fWindow.Connection()->Disconnect();
}

// The same questions as before a project switch: the document tabs close
// (each may ask to save), resources edited in other programs are asked
// about, the resource jobs end and running transfers are waited for. A
// refusal (Cancel) leaves the session, the project and the tabs as they were.
bool TWindowSession::CanLogoff(bool allowCancel) {
  if (!fProjects) return true;
  // Ending for the session manager offers no Cancel.
  return fProjects->Switch.CanCloseAll(allowCancel && !fWindow.Closing());
}

void TWindowSession::AfterLogoff() {
  const bool outer = !fLoggingOff;
  fLoggingOff = true;
  fSessionSteps.AfterLogoff();
  if (outer) fLoggingOff = false;
}

QWidget* TWindowSession::StatusWindow() const { return fStatus ? fStatus->Window() : nullptr; }

void TWindowSession::CloseSecondaryForms(const std::vector<QWidget*>& keep) {
  std::vector<QWidget*> kept = keep;
  kept.push_back(&fWindow);
  if (fStatus && fStatus->Window()) kept.push_back(fStatus->Window());
  CloseWindowsExcept(kept);
}

void TWindowSession::FreeEmailWindows() {
  // Unsent mail is discarded: the session it belonged to is over.
  for (const QPointer<QWidget>& composer : fWindow.fExtraWindows)
    if (composer) DSA("E-mail window discarded: %s", composer->windowTitle().toStdString());
  std::vector<QPointer<QWidget>> composers;
  composers.swap(fWindow.fExtraWindows);
  for (const QPointer<QWidget>& composer : composers) delete composer.data();
}

void TWindowSession::EndProjectJobs() {
  if (TEditResourcesManager* jobs = ResourceJobs(fWindow.Client())) jobs->EndProjectJobs();
}

void TWindowSession::ReportError(const TDoErrorRec& rec) { ::ReportError(rec); }

void TWindowSession::TellError(const TDoErrorRec& rec) {
  DSA("ERROR %d: %s", rec.Code, rec.Text);
  MessageDlg(fmt::sprintf("Error %d: %s", rec.Code, rec.Text), TMsgDlgType::Error, QMessageBox::Ok);
}

// The machine's own modal steps hold the time upload as a dialog does.
void TWindowSession::BeginModal() {
  if (fProjects) fProjects->Activity.BeginModal();
}

void TWindowSession::EndModal() {
  if (fProjects) fProjects->Activity.EndModal();
}

void TWindowSession::ShowStatusWindow() {
  if (fStatus) fStatus->Show();
}

void TWindowSession::HideStatusWindow() {
  if (fStatus) fStatus->Hide();
}

void TWindowSession::SetStatusWindow(const std::string& text, bool cancelVisible, bool systemClose) {
  if (fStatus) fStatus->Set(text, cancelVisible, systemClose);
}

void TWindowSession::CloseWindow() {
  // The final state: a session dialog still open (a logon dialog when the
  // program is ended) would hold the closing window's loop.
  CancelSessionDialogs();
  if (OnFinalState) OnFinalState();
}

// ---- the session window -------------------------------------------------------

TSessionFields TWindowSession::SessionFields() {
  TSessionFields fields;
  if (!fMachine) return fields;
  const TConnectionFields& f = fMachine->Fields();
  fields.UseLocalServer = f.UseLocalServer;
  fields.ServerName = f.ServerName;
  fields.UserName = f.UserName;
  fields.Password = f.NewPassword.empty() ? f.Password : f.NewPassword;
  return fields;
}

bool TWindowSession::RunLogonDialog(TLogonChoice& choice) {
  TLogonForm form(DialogOwner());
  form.SetLocal(choice.UseLocalServer);
  form.SetServer(choice.ServerName);
  form.SetUserName(choice.UserName);
  fLogonDialog = &form;
  const int result = RunModal(&form);
  fLogonDialog = nullptr;
  if (result != QDialog::Accepted) return false;
  choice.UseLocalServer = form.IsLocal();
  choice.ServerName = form.GetServer();
  choice.UserName = form.GetUserName();
  choice.Password = form.GetPassword();
  choice.NewPassword = form.GetNewPassword();
  return true;
}

QWidget* TWindowSession::DialogOwner() { return ::DialogOwner(); }

bool TWindowSession::AskYesNo(const std::string& text) {
  return MessageDlg(text, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TWindowSession::PostWindowMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (fWindow.fMessages) PostMsg(fWindow.fMessages->Handle(), msg, wParam, lParam);
}

void TWindowSession::SendWindowMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  fWindow.HandleMessage(msg, wParam, lParam);
}

void TWindowSession::PostHubEvent(int32_t code, intptr_t data) { fWindow.Hooks().PostFrom(&fWindow, code, data); }

void TWindowSession::StartTimer(int id, int intervalMs) { fWindow.Timers().Set(id, intervalMs); }

void TWindowSession::StopTimer(int id) { fWindow.Timers().Kill(id); }

void TWindowSession::SetCaption(const std::string& projectName) {
  const std::string caption =
      projectName.empty() ? std::string(kProductName) : fmt::format("{} - {}", kProductName, projectName);
  fWindow.setWindowTitle(QString::fromStdString(caption));
}

TSettings& TWindowSession::Settings() { return fWindow.Settings(); }

TEnumUser& TWindowSession::CurrentUser() { return fWindow.Client()->User; }

const TServerConfig& TWindowSession::ServerConfig() { return fWindow.Client()->ServerConfig; }

bool TWindowSession::FirstRunSinceInstall() { return fWindow.JustInstalled(); }

bool TWindowSession::HasWaitingCommandLineFiles() { return !fWindow.CommandLineFiles().Import.empty(); }

void TWindowSession::SetProject(int32_t projectId) {
  if (fProjects) fProjects->Switch.SetProject(projectId);
  MirrorProjectId();
}

void TWindowSession::StopAccessTimeTimers() {
  if (fProjects) {
    fProjects->Access.Stop();
    return;
  }
  fWindow.Timers().Kill(TBrowserForm::kTimerAccessWarning);
  fWindow.Timers().Kill(TBrowserForm::kTimerAccessExpiry);
}

void TWindowSession::SetInactivityLimit(int minutes) { SetInactivityMinutes(minutes); }

void TWindowSession::SetInactivityWatch(bool on) {
  if (!fProjects) return;
  if (on)
    fProjects->Activity.ArmInactivityTimer(fWindow.Client()->User.IdleMinutes);
  else
    fProjects->Activity.DisarmInactivityTimer();
}

// The project's lists and the panes on them are the project switch's: it
// acquires and attaches them when the project opens (the logon opens the
// last project next) and releases them when it closes, so logon only names
// the project to the client.
void TWindowSession::AcquireCurrentProject(int32_t projectId) { fWindow.Client()->CurrentProjectId = projectId; }

// SetProject(0) has released the lists and detached the panes already; the
// scrapbook command's project goes with the session marks.
void TWindowSession::ReleaseCurrentProject() {
  if (TBrowserClient* client = fWindow.Client()) client->CurrentProjectId = 0;
  if (fProjects) fProjects->SetScrapbookProject(0);
}

bool TWindowSession::ResetSearchSettings(std::string& error) {
  TBrowserClient* client = fWindow.Client();
  if (!client) {
    error = "no client";
    return false;
  }
  client->SearchSettings.LoadDefaults();
  return true;
}

bool TWindowSession::ApplySearchSettingsToBar(std::string& error) {
  TSearchProxy* bar = fWindow.Chrome() ? fWindow.Chrome()->SearchBar() : nullptr;
  if (!bar || !fWindow.Client()) {
    error = "no web-search bar";
    return false;
  }
  bar->SetSettings(&fWindow.Client()->SearchSettings);
  return true;
}

std::vector<std::string> TWindowSession::WebSearchHistory() {
  TSearchProxy* bar = fWindow.Chrome() ? fWindow.Chrome()->SearchBar() : nullptr;
  return bar ? bar->GetSearchHistory() : std::vector<std::string>();
}

void TWindowSession::SetWebSearchHistory(const std::vector<std::string>& list) {
  if (TSearchProxy* bar = fWindow.Chrome() ? fWindow.Chrome()->SearchBar() : nullptr) bar->SetSearchHistory(list);
}

// ---- placeholders of later windows ----------------------------------------------

void TWindowSession::StartServerReplicas() {
  TBrowserClient& client = *fWindow.Client();
  // The rights every command checks before it asks the server.
  client.Groups.SetActive(true);
  client.Permissions.SetActive(true);
  client.Memberships.SetActive(true);
  // Who is connected: the collaboration icon, the sleep inhibitor and the
  // inactivity pause (the own connection's flag) read it all session long.
  client.Connections.SetActive(true);
  // The user's tasks feed the to-do counter and the reminders (with the
  // folder tree and the users).
  fWindow.Chrome()->SessionStarted();
  // The blocked addresses are the server's, kept on project 1.
  client.BannedURLs.SetProject(1, client.GetCacheFileName(1, "bu"));
  // The Scrapbook pane shows the user's Scrapbook until the logoff.
  if (fProjects) fProjects->SetScrapbookProject(client.User.ScrapbookFolderId);
}
void TWindowSession::CancelUserStatistics() {
  if (TWindowResearchStats* stats = fWindow.ResearchStats()) stats->Cancel();
}
void TWindowSession::ShowUserName(const std::string& fullName) { fWindow.Chrome()->SetUserName(fullName); }
void TWindowSession::EnableUserTitle(bool enabled) {
  fWindow.Chrome()->EnableUserTitle(enabled);
  EnableLogonMenuItems(fWindow.MainMenu(), enabled);
}
void TWindowSession::ApplyTabFont() {
  if (fWindow.ViewerSide()) fWindow.ViewerSide()->ApplyTabFont();
}
void TWindowSession::ResetControlBar() { fWindow.Chrome()->ResetControlBar(); }
void TWindowSession::ClearSessionMarks() {
  fWindow.ForgetOtherProject();
  fWindow.Chrome()->ClearSessionMarks();
}
void TWindowSession::CheckDefaultBrowser() { fWindow.Shell().DefaultBrowser.AfterLogon(); }
void TWindowSession::LoadAlarmSettings(const TAlarmSettingsDB& alarms) { fWindow.Chrome()->LoadAlarmSettings(alarms); }
void TWindowSession::ResetAlarmSettings() { fWindow.Chrome()->ResetAlarmSettings(); }
void TWindowSession::ApplySnippetConfig(const TSnippetConfig& config) {
  if (TZTWSnippetBox* box = fWindow.SnippetBox()) box->ApplyConfig(config);
}
void TWindowSession::ResetSnippetBox() {
  if (TZTWSnippetBox* box = fWindow.SnippetBox()) box->Reset();
}
// The engine keeps no history across tabs: the tabs' travel logs together.
int TWindowSession::BrowserHistoryCount() {
  THtmlViewerFrame* frame = fWindow.Viewer();
  int count = 0;
  for (int i = 0; frame && i < frame->TabCount(); ++i)
    if (auto* tab = dynamic_cast<TBrowserTabSheet*>(frame->TabAtIndex(i))) {
      std::vector<std::string> urls, titles;
      int current = -1;
      if (tab->History().GetEntries(urls, titles, current)) count += static_cast<int>(urls.size());
    }
  return count;
}

// The address box's list while the frame exists; kept here before that.
std::vector<std::string> TWindowSession::AddressHistory() {
  return fWindow.Viewer() ? fWindow.Viewer()->UrlHistory() : fAddressHistory;
}

void TWindowSession::SetAddressHistory(const std::vector<std::string>& list) {
  fAddressHistory = list;
  if (fWindow.Viewer()) fWindow.Viewer()->SetUrlHistory(list);
}
void TWindowSession::SaveClipPadIfChanged() { fWindow.Chrome()->SaveClipPadIfChanged(); }
void TWindowSession::ResetStickyNotePlacement() { fWindow.Chrome()->ResetStickyNotePlacement(); }
void TWindowSession::CancelTodoList() { fWindow.Chrome()->CancelToDoList(); }
void TWindowSession::HideCollaboration() { fWindow.CollabWindow().Hide(); }
void TWindowSession::ReleaseSessionWindows() {
  fWindow.ProjectsWindow().Release();
  fWindow.ExchangeWindows().Release();
  fWindow.KeywordWindow().Release();
  fWindow.ServerConsole().Release();
}
void TWindowSession::RefreshTodoCounter() { fWindow.Chrome()->RefreshTodoCounter(); }
void TWindowSession::ClearPendingResourceClones() {
  if (TResourceServices* resources = fWindow.Services().Resources()) resources->ClearPendingClones();
}
void TWindowSession::ZeroViewFrameCounters() {
  if (fWindow.Viewer()) fWindow.Viewer()->ResetStartupRequestTime();
}
void TWindowSession::SetBannersEnabled(bool enabled) {
  if (TBannerManager* banners = fWindow.Banners()) banners->EnableRotation(enabled);
}
