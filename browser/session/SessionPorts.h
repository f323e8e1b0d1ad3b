// What the logon, logoff and first-user set-up steps (browser/session/SessionSteps.h)
// need of the main window: the connection fields the state machine keeps,
// the window's dialogs and controls, the client API's session data, and the
// windows that later parts of the program build. The main window implements
// it; tests fake it and record the calls in order.
//
// Methods of the same name and signature as the machine's session port
// (browser/session/ConnectionPorts.h) are the same operation: one window method
// serves both. Every method is one named seam: a window that does not
// exist yet answers with nothing (an empty body), never with a half-done
// imitation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/session/ConnectionPorts.h"
#include "core/ErrorRec.h"

class QWidget;
class TEnumUser;
class TServerConfig;
class TSettings;
struct TAlarmSettingsDB;
struct TSnippetConfig;

// The connection fields of the state machine that a logon remembers.
struct TSessionFields {
  bool UseLocalServer = false;
  std::string ServerName;  // as typed: host, optionally ":port"
  std::string UserName;
  std::string Password;    // the new one when it was changed at this logon
};

// The window's messages and events these steps post.
constexpr uint32_t kMsgAfterLogonOffer = 0x0804;    // new-project offer, then the last project
constexpr uint32_t kMsgOpenWaitingFiles = 0x080B;   // command-line files waiting for a session
constexpr int32_t kOpenProjectRequest = 0x820E;     // hub 14, sub-code 0x82: open the project in Data
constexpr int kInactivityTimer = 7;
constexpr int kInactivityTimerMs = 20000;

class ISessionWindow {
 public:
  virtual ~ISessionWindow() = default;

  // --- The state machine's fields and state.
  virtual TSessionFields SessionFields() = 0;
  virtual int ConnectionState() const = 0;
  // True while the machine's disconnect clean-up runs the logoff steps.
  virtual bool InDisconnectCleanup() const = 0;
  virtual void BeginModal() = 0;
  virtual void EndModal() = 0;
  virtual void HideStatusWindow() = 0;

  // --- Dialogs and messages of the window.
  // Runs the logon dialog preset with `choice` (the window remembers it as
  // the open logon dialog while it runs); on OK fills `choice` from it.
  virtual bool RunLogonDialog(TLogonChoice& choice) = 0;
  // The owner of a new dialog (a window that is neither hidden nor closing).
  virtual QWidget* DialogOwner() = 0;
  // A Yes/No question in a message box; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  virtual void PostWindowMessage(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0) = 0;
  virtual void SendWindowMessage(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0) = 0;
  // Fires a hub event from the main window, posted to run after this step.
  virtual void PostHubEvent(int32_t code, intptr_t data) = 0;
  virtual void StartTimer(int id, int intervalMs) = 0;
  virtual void StopTimer(int id) = 0;
  virtual void SetCaption(const std::string& projectName) = 0;  // "" = the product name alone
  virtual void ReportError(const TDoErrorRec& rec) = 0;

  // --- The program's settings and the client API's session data.
  virtual TSettings& Settings() = 0;
  virtual TEnumUser& CurrentUser() = 0;
  virtual const TServerConfig& ServerConfig() = 0;
  // Permission groups, permissions, permission user-groups, connections,
  // tasks, folder tree, users, in this order; the blocked-URL replica on
  // project 1 with the cache file of kind "bu".
  virtual void StartServerReplicas() = 0;
  // The client's current project := the id; its record, bookmarks,
  // snippets, resources and categories acquired; the view frame's bookmark
  // list and the bookmark pane attached to them.
  virtual void AcquireCurrentProject(int32_t projectId) = 0;
  // The search settings reset to the built-in defaults; false with `error`.
  virtual bool ResetSearchSettings(std::string& error) = 0;
  // The web-search bar takes the client's search settings; false with `error`.
  virtual bool ApplySearchSettingsToBar(std::string& error) = 0;
  // Cancels the session's user statistics request and forgets it.
  virtual void CancelUserStatistics() = 0;
  // Detaches the bookmark pane and list; the client releases its current
  // bookmarks, categories, snippets, resources and project record; the
  // current project id and the remembered "other project" are cleared.
  virtual void ReleaseCurrentProject() = 0;
  // The program runs for the first time since it was installed.
  virtual bool FirstRunSinceInstall() = 0;
  virtual bool HasWaitingCommandLineFiles() = 0;

  // --- Controls of the main window.
  virtual void ShowUserName(const std::string& fullName) = 0;
  virtual void EnableUserTitle(bool enabled) = 0;
  virtual void ApplyTabFont() = 0;
  virtual void ResetControlBar() = 0;
  virtual std::vector<std::string> AddressHistory() = 0;
  virtual void SetAddressHistory(const std::vector<std::string>& list) = 0;
  virtual std::vector<std::string> WebSearchHistory() = 0;
  virtual void SetWebSearchHistory(const std::vector<std::string>& list) = 0;
  // Clears the last-modified labels, the remembered import and export
  // folders and the flag that the user's window layout has arrived.
  virtual void ClearSessionMarks() = 0;
  virtual void SetProject(int32_t projectId) = 0;  // 0: none
  virtual void EndProjectJobs() = 0;
  virtual void FreeEmailWindows() = 0;

  // --- Seams into windows that later parts of the program build.
  virtual void CheckDefaultBrowser() = 0;
  virtual void SetInactivityLimit(int minutes) = 0;
  virtual void SetInactivityWatch(bool on) = 0;
  virtual void LoadAlarmSettings(const TAlarmSettingsDB& alarms) = 0;
  virtual void ResetAlarmSettings() = 0;
  virtual void ApplySnippetConfig(const TSnippetConfig& config) = 0;
  virtual void ResetSnippetBox() = 0;
  virtual int BrowserHistoryCount() = 0;
  virtual void SaveClipPadIfChanged() = 0;  // the chrome's clip pad
  virtual void ResetStickyNotePlacement() = 0;
  virtual void CancelTodoList() = 0;
  virtual void HideCollaboration() = 0;
  // Stops timers 4 and 5 and clears the week's access-time table.
  virtual void StopAccessTimeTimers() = 0;
  // The projects window's contents, then the keyword finder, projects,
  // server console and briefcase windows.
  virtual void ReleaseSessionWindows() = 0;
  virtual void RefreshTodoCounter() = 0;
  virtual void ClearPendingResourceClones() = 0;
  virtual void ZeroViewFrameCounters() = 0;
  virtual void SetBannersEnabled(bool enabled) = 0;  // the banner manager
};
