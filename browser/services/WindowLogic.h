// What the main window hands to the classes that own the session logic: the
// connection machine, project switching, access times and the inactivity
// watcher. The window subscribes their hub events, messages and timers and
// forwards each to one member here. The members are virtual so that the
// wiring plugs each class in and tests record what the window forwarded.
//
// The stand-ins here keep the program usable on its own: the window is never
// logged on, and the log-off-and-close input goes straight to the final
// state and closes the window again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Connection states the window itself looks at.
constexpr int kStateLoggedOn = 6;
constexpr int kStateFinal = 13;
// Inputs the window feeds the connection machine.
constexpr int32_t kStepStart = 0;
constexpr int32_t kStepLogoffAndClose = 0x80A3;

class TWindowLogic {
 public:
  virtual ~TWindowLogic() = default;

  // Called when the connection machine reaches the final state: closes the
  // window again (set by the window).
  std::function<void()> OnFinalState;

  // ---- connection (hub 159 with the sender checked, 37, 8; message 0x0803)
  virtual int ConnectionState() const { return fState; }
  virtual void ConnectionStep(int32_t code, intptr_t data, const std::string& text);
  virtual bool IsConnectedToLocalServer() const { return true; }
  virtual std::string ServerName() const { return {}; }
  // The logged-on user belongs to Administration.
  virtual bool IsAdministrator() const { return false; }
  // The log-off clean-up as the window is destroyed.
  virtual void LogoffCleanup() {}

  // ---- project switching (0x0809, 0x080A, hub 14, 27, timers 1 and 6).
  // CloseProject saves and closes; the window opens the next one itself.
  virtual void CloseProject(int32_t nextProjectId) { (void)nextProjectId; }
  virtual void OpenProject(int32_t projectId) { (void)projectId; }
  virtual void ProjectOpenEvent(int32_t code, intptr_t data, const std::string& text) {
    (void)code, (void)data, (void)text;
  }
  virtual void UserProjectStateEvent(int32_t code, intptr_t data, const std::string& text) {
    (void)code, (void)data, (void)text;
  }
  virtual void ReportProjectTime() {}
  // The project records' hook (hidProjects).
  virtual void ProjectRecordEvent(int32_t code, intptr_t data, const std::string& text) {
    (void)code, (void)data, (void)text;
  }

  // ---- inactivity and activity time (hub 189, message 0x0805, timer 7)
  virtual void UserBusyEvent(int32_t code, intptr_t data, const std::string& text) {
    (void)code, (void)data, (void)text;
  }
  virtual void UpdateActivity() {}
  virtual void InactivityCheck() {}
  // The user pressed a key or a button, moved the mouse or turned the wheel.
  virtual void UserInput() {}
  virtual void ArmInactivityTimer() {}
  // The logged-on user's own record changed its idle limit (minutes).
  virtual void SetInactivityMinutes(int32_t minutes) { (void)minutes; }
  // The modal bracket (hub 185, data +1 / -1).
  virtual void ModalStateEvent(int32_t code, intptr_t data, const std::string& text) {
    (void)code, (void)data, (void)text;
  }
  // The server configuration's report interval (minutes, as the server sent it).
  virtual void SetActiveTimeInterval(int32_t reportMinutes) { (void)reportMinutes; }
  // The system goes to sleep or wakes up.
  virtual void SetSystemSuspended(bool suspended) {
    (void)suspended;
    UpdateActivity();
  }

  // ---- access times (hub 46, memberships, timers 4 and 5)
  virtual void AccessTimesEvent(int32_t code, intptr_t data, const std::string& text) {
    (void)code, (void)data, (void)text;
  }
  virtual void MembershipsEvent(int32_t code, intptr_t data, const std::string& text) {
    (void)code, (void)data, (void)text;
  }
  virtual void AccessTimeWarning() {}
  virtual void AccessTimeExpiry() {}

 protected:
  int fState = 1;
};
