// The main window's connection and session: the one connection machine and
// the session steps of the window, with the window's ends of their ports.
// The window hands its connection inputs (hub 159 from its own connection,
// 37, 8 and message 0x0803) to ConnectionStep and asks it for the state; the
// project, activity and access-time parts of TWindowLogic go to the
// window's TWindowProjects, made with the machine and freed before the
// client goes.
//
// The machine is made by the first step, once start-up has made the
// connection and the client: before that the window is not logged on and
// the log-off-and-close input ends at once, as with the stand-in.
#pragma once

#include <QPointer>
#include <memory>

#include "browser/services/WindowLogic.h"
#include "browser/session/ConnectionPorts.h"
#include "browser/session/SessionPorts.h"
#include "browser/session/SessionSteps.h"

class TBrowserForm;
class TConnectionMachine;
class TLogonForm;
class TRpcConnectionPort;
class TBrowserClientPort;
class THubConnectionPorts;
class TStatusWindowHost;
class TPaneKeys;
class TPaneMenus;
class TWindowProjects;
class TClientSessionWatch;

class TWindowSession : public TWindowLogic, public ISessionPort, public ISessionWindow {
 public:
  explicit TWindowSession(TBrowserForm& window);
  ~TWindowSession() override;

  // ---- TWindowLogic: the connection part
  int ConnectionState() const override;
  void ConnectionStep(int32_t code, intptr_t data, const std::string& text) override;
  bool IsConnectedToLocalServer() const override;
  std::string ServerName() const override;
  bool IsAdministrator() const override;
  void LogoffCleanup() override;

  // ---- TWindowLogic: projects, activity and access times
  void CloseProject(int32_t nextProjectId) override;
  void OpenProject(int32_t projectId) override;
  void ProjectOpenEvent(int32_t code, intptr_t data, const std::string& text) override;
  void UserProjectStateEvent(int32_t code, intptr_t data, const std::string& text) override;
  void ProjectRecordEvent(int32_t code, intptr_t data, const std::string& text) override;
  void ReportProjectTime() override;
  void UserBusyEvent(int32_t code, intptr_t data, const std::string& text) override;
  void ModalStateEvent(int32_t code, intptr_t data, const std::string& text) override;
  void UpdateActivity() override;
  void InactivityCheck() override;
  void UserInput() override;
  void ArmInactivityTimer() override;
  void SetInactivityMinutes(int32_t minutes) override;
  void SetActiveTimeInterval(int32_t reportMinutes) override;
  void SetSystemSuspended(bool suspended) override;
  void AccessTimesEvent(int32_t code, intptr_t data, const std::string& text) override;
  void MembershipsEvent(int32_t code, intptr_t data, const std::string& text) override;
  void AccessTimeWarning() override;
  void AccessTimeExpiry() override;

  // Null until the first step.
  TConnectionMachine* Machine() const { return fMachine.get(); }
  TSessionSteps& Steps() { return fSessionSteps; }
  // Null until the first step, and again once the window goes.
  TWindowProjects* Projects() const { return fProjects.get(); }
  // The panes' right-click menus (null before the connection is made).
  TPaneMenus* PaneMenus() const { return fPaneMenus.get(); }
  // The logon dialog while it runs.
  TLogonForm* LogonDialog() const;

  // ---- ISessionPort (operations shared with ISessionWindow serve both)
  bool ShowLogonDialog(TLogonChoice& choice) override { return fSessionSteps.ShowLogonDialog(choice); }
  bool CreateFirstUser(int mode, TFirstUser& user) override { return fSessionSteps.CreateFirstUser(mode, user); }
  bool AfterLogon(intptr_t data, const std::string& text) override { return fSessionSteps.AfterLogon(data, text); }
  void AfterLogoff() override;
  // The log-off clean-up runs (its close of the project asks nothing).
  bool LoggingOff() const { return fLoggingOff; }
  // The connection's status window while it shows.
  QWidget* StatusWindow() const;
  void CancelSessionDialogs() override;
  void AfterConnect() override;
  void AfterDisconnect() override;
  bool CanLogoff(bool allowCancel) override;
  void CloseSecondaryForms(const std::vector<QWidget*>& keep) override;
  void FreeEmailWindows() override;
  void EndProjectJobs() override;
  void ReportError(const TDoErrorRec& rec) override;
  void TellError(const TDoErrorRec& rec) override;
  void BeginModal() override;
  void EndModal() override;
  void ShowStatusWindow() override;
  void HideStatusWindow() override;
  void SetStatusWindow(const std::string& text, bool cancelVisible, bool systemClose) override;
  void CloseWindow() override;

  // ---- ISessionWindow
  TSessionFields SessionFields() override;
  bool InDisconnectCleanup() const override { return fInDisconnect; }
  bool RunLogonDialog(TLogonChoice& choice) override;
  QWidget* DialogOwner() override;
  bool AskYesNo(const std::string& text) override;
  void PostWindowMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
  void SendWindowMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
  void PostHubEvent(int32_t code, intptr_t data) override;
  void StartTimer(int id, int intervalMs) override;
  void StopTimer(int id) override;
  void SetCaption(const std::string& projectName) override;
  TSettings& Settings() override;
  TEnumUser& CurrentUser() override;
  const TServerConfig& ServerConfig() override;
  void StartServerReplicas() override;
  void AcquireCurrentProject(int32_t projectId) override;
  bool ResetSearchSettings(std::string& error) override;
  bool ApplySearchSettingsToBar(std::string& error) override;
  void CancelUserStatistics() override;
  void ReleaseCurrentProject() override;
  bool FirstRunSinceInstall() override;
  bool HasWaitingCommandLineFiles() override;
  void ShowUserName(const std::string& fullName) override;
  void EnableUserTitle(bool enabled) override;
  void ApplyTabFont() override;
  void ResetControlBar() override;
  std::vector<std::string> AddressHistory() override;
  void SetAddressHistory(const std::vector<std::string>& list) override;
  // The web-search bar's history.
  std::vector<std::string> WebSearchHistory() override;
  void SetWebSearchHistory(const std::vector<std::string>& list) override;
  void ClearSessionMarks() override;
  void SetProject(int32_t projectId) override;
  void CheckDefaultBrowser() override;
  void SetInactivityLimit(int minutes) override;
  void SetInactivityWatch(bool on) override;
  void LoadAlarmSettings(const TAlarmSettingsDB& alarms) override;
  void ResetAlarmSettings() override;
  void ApplySnippetConfig(const TSnippetConfig& config) override;
  void ResetSnippetBox() override;
  int BrowserHistoryCount() override;
  void SaveClipPadIfChanged() override;
  void ResetStickyNotePlacement() override;
  void CancelTodoList() override;
  void HideCollaboration() override;
  void StopAccessTimeTimers() override;
  void ReleaseSessionWindows() override;
  void RefreshTodoCounter() override;
  void ClearPendingResourceClones() override;
  void ZeroViewFrameCounters() override;
  void SetBannersEnabled(bool enabled) override;

 private:
  // Makes the machine and its ports over the window's connection and client.
  void MakeMachine();
  // The client's session is over (it lets its lists go next): the windows
  // of the session that show them let go.
  void SessionEnded();
  // The window mirrors the switch's open project for its own questions.
  void MirrorProjectId();

  TBrowserForm& fWindow;
  TSessionSteps fSessionSteps{*this};
  std::unique_ptr<TRpcConnectionPort> fConnectionPort;
  std::unique_ptr<TBrowserClientPort> fClientPort;
  std::unique_ptr<THubConnectionPorts> fHubPorts;
  std::unique_ptr<TStatusWindowHost> fStatus;
  std::unique_ptr<TConnectionMachine> fMachine;
  std::unique_ptr<TWindowProjects> fProjects;
  std::unique_ptr<TClientSessionWatch> fSessionWatch;
  std::unique_ptr<TPaneKeys> fPaneKeys;  // the panes' Delete key; goes before the panes
  std::unique_ptr<TPaneMenus> fPaneMenus;  // the panes' menus and their keys; go before the panes
  void MakePaneMenus();
  void BindResourceButtons();
  QPointer<TLogonForm> fLogonDialog;
  std::vector<std::string> fAddressHistory;
  bool fInDisconnect = false;
  bool fLoggingOff = false;
};
