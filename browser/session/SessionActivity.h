// TSessionActivity: when the user counts as working on the open project,
// the modal bracket of the main window, the upload of the project clock's
// times (timer 1) and the inactivity pause (timer 7 and its notice).
//
// The user is active exactly when: the collaboration window is not the
// active form; a project is open in the client; the application is active
// and the system is not suspended; the session is not paused for
// inactivity; no modal dialog is open. Every change of these inputs runs
// UpdateActivity, which hands the answer to the window (the view frame's
// viewing time and the control bar's clock).
//
// The modal bracket is the program's one modal-state event (hub 185, fired
// by RunModal with +1 and -1): BeginModal stops timer 1, EndModal starts it
// again while a project is open, so a series of dialogs delays the upload.
//
// The window owns one instance, implements its port and forwards hub 185
// (ModalStateEvent), hub 189 (UserBusyEvent) and timers 1 and 7. GUI thread
// only.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <cstdint>
#include <string>

#include "core/InactivityTimer.h"


class TBrowserClient;

struct ISessionActivityPort {
  virtual ~ISessionActivityPort() = default;
  virtual void SetTimer(int id, int intervalMs) = 0;
  virtual void KillTimer(int id) = 0;
  virtual bool CollaborationWindowActive() const = 0;
  virtual bool ApplicationActive() const = 0;
  virtual bool LogonDialogActive() const = 0;
  // The window's event filter's stamp of the last key, click, move or wheel,
  // and the present value of the same steady clock (ms).
  virtual int64_t LastInputStamp() const = 0;
  virtual int64_t SteadyNow() const = 0;
  // The answer of UpdateActivity, for the view frame and the control bar's clock.
  virtual void ActivityChanged(bool active) = 0;
  // The clock's second hand, as a colour value of blue, green, red (0x00BBGGRR).
  virtual void SetSecondHandColour(uint32_t bgr) = 0;
  // The control bar clock's times of the open project (days).
  virtual double ClockActiveTime() const = 0;
  virtual double ClockPausedTime() const = 0;
  // The open project's per-user state has arrived from the server.
  virtual bool UserProjectStateLoaded() const = 0;
};

class TSessionActivity {
 public:
  static constexpr int kUploadTimer = 1;
  static constexpr int kInactivityTimer = 7;
  static constexpr int kInactivityCheckMs = 20000;
  // The second hand's colours, blue, green, red (0x00BBGGRR) as the port takes them.
  static constexpr uint32_t kSilver = 0xC0C0C0;
  static constexpr uint32_t kAqua = 0xFFFF00;
  static constexpr int32_t kBusy = 0x80, kDone = 0x81;
  static constexpr int32_t kPausedFlag = 1;

  TSessionActivity(ISessionActivityPort& port, TBrowserClient& client);
  ~TSessionActivity();

  bool IsUserActive() const;
  void UpdateActivity();

  // The modal bracket, and hub 185 that drives it (data +1 / -1).
  void BeginModal();
  void EndModal();
  void ModalStateEvent(int32_t code, intptr_t data, const std::string& text);
  int ModalDepth() const { return fModalDepth; }

  // Timer 1's interval from the server's setting N: min(N x 30 s, 10 min),
  // N <= 0 read as 15.
  void SetActiveTimeInterval(int32_t n);
  int ActiveTimeInterval() const { return fActiveTimeInterval; }
  void StartUploadTimer();
  void StopUploadTimer();
  // Timer 1: the clock's times for the open project (operation 82).
  void SendActiveTime();
  // Out: the clock's active time, and active plus paused (the statistics view).
  void GetSessionTimes(double& active, double& open) const;

  // After the logon: the user's idle limit, the watcher on, timer 7 running.
  void ArmInactivityTimer(int32_t minutes);
  void DisarmInactivityTimer();
  // A change of the logged-on user's own record.
  void SetInactivityMinutes(int32_t minutes) { fWatcher.TimeoutMinutes = minutes; }
  // Timer 7: the second hand turns aqua after 20 s without input.
  void CheckInactivity();
  // A key, click, move or wheel of the user: the second hand is silver again
  // at once, not only at the next check.
  void UserInput();
  // The watcher's callback: pauses the session behind the notice.
  void InactivityTimeout();
  void PauseSession();
  void ResumeSession();
  // Hub 189: 0x80 pauses, 0x81 resumes.
  void UserBusyEvent(int32_t code, intptr_t data, const std::string& text);

  // The inputs the window sees change.
  void SetSystemSuspended(bool suspended);
  void ActivationChanged() { UpdateActivity(); }

  const TInactivityTimer& Watcher() const { return fWatcher; }
  bool PausedForInactivity() const { return fPaused; }
  QMessageBox* ShowingNotice() const { return fNotice.data(); }

 private:
  // The own connection's flags with bit 0 set or cleared.
  void SetPausedFlag(bool paused);

  ISessionActivityPort& fPort;
  TBrowserClient& fClient;
  TInactivityTimer fWatcher;
  int fModalDepth = 0;
  int fActiveTimeInterval = 15 * 30000;
  bool fPaused = false;
  bool fSuspended = false;
  QPointer<QMessageBox> fNotice;
};
