// TAccessTimeGuard: the main window's side of the weekly access times. While
// a project is open it asks the server for the user's access times, works
// out how long access lasts from the server's moment on (core/AccessWeek.h),
// warns five minutes before access ends (timer 4) and closes the project
// when it has ended (timer 5), then offers the new project wizard so that
// the user can choose another project. Members of Administration are never
// limited.
//
// The window owns one instance, implements its port and forwards hub event
// 46 (AccessTimesEvent), the memberships' events (MembershipsEvent) and
// timers 4 and 5 to it. GUI thread only.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <cstdint>
#include <string>

#include "core/records/EnumProject.h"
#include "core/records/UserAccessTimes.h"


class TBrowserClient;

// What the guard needs of the window.
struct IAccessTimePort {
  virtual ~IAccessTimePort() = default;
  // Window timers: setting a running id restarts it.
  virtual void SetTimer(int id, int intervalMs) = 0;
  virtual void KillTimer(int id) = 0;
  // The open project's record; null while none is open.
  virtual const TEnumProject* OpenProjectRecord() const = 0;
  // Closes the open project (the project switch with id 0).
  virtual void CloseProject() = 0;
  // The new project wizard (a later window fills this seam).
  virtual void ShowNewProjectWizard() = 0;
};

class TAccessTimeGuard {
 public:
  static constexpr int kWarningTimer = 4;
  static constexpr int kExpiryTimer = 5;
  static constexpr int kWarningLeadMs = 300000;  // the warning comes five minutes ahead
  static constexpr int kPromptWarningMs = 1000;  // or at once when less is left
  static constexpr int32_t kMembershipsDone = 0x0F;

  TAccessTimeGuard(IAccessTimePort& port, TBrowserClient& client);
  ~TAccessTimeGuard();

  // Asks for the logged-on user's access times under a new request id.
  void RequestAccessTimes(bool async);
  // Hub event 46: the server's answer (data: the request id).
  void AccessTimesEvent(int32_t code, intptr_t data, const std::string& text);
  // Hub events of the memberships: a change kills both timers and asks again.
  void MembershipsEvent(int32_t code, intptr_t data, const std::string& text);
  // The session ends: both timers stopped, the week's table forgotten.
  void Stop();
  // Timers 4 and 5.
  void AccessWarning();
  void AccessExpired();

  uint32_t RequestId() const { return fRequestId; }
  const TUserAccessTimes& AccessTimes() const { return fAccessTimes; }
  bool WarningRunning() const { return fWarningArmed; }
  bool ExpiryRunning() const { return fExpiryArmed; }
  // The warning or expiry notice while it is showing.
  QMessageBox* ShowingNotice() const;

 private:
  bool IsAdministrationMember() const;
  void KillTimers();
  void ScheduleAccess();
  void CancelNotices();
  // Shows a notice modally; the result (Cancel when the limit was lifted meanwhile).
  int ShowNotice(QPointer<QMessageBox>& slot, const std::string& caption, const std::string& text);

  IAccessTimePort& fPort;
  TBrowserClient& fClient;
  TUserAccessTimes fAccessTimes;
  uint32_t fRequestId = 0;
  bool fWarningArmed = false;
  bool fExpiryArmed = false;
  QPointer<QMessageBox> fWarningNotice;
  QPointer<QMessageBox> fExpiredNotice;
};
