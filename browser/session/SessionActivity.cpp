// The user's activity, the modal bracket and the inactivity pause
// (browser/session/SessionActivity.h).
#include "browser/session/SessionActivity.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <cmath>

#include "core/debug.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"

namespace {

// The clock's times are fractions of a day, so one second is 1/86400.
constexpr double kOneSecond = 1.0 / 86400;
constexpr int kUploadStepMs = 30000;
constexpr int kUploadLimitMs = 600000;
constexpr char kPausedText[] = "Your project session/billing time is paused...";

// A day has 1440 minutes, and the result is rounded, not cut off: 100 seconds give 1.67 and show
// as 2.
int WholeMinutes(double days) { return static_cast<int>(std::lround(days * 1440)); }

}  // namespace

TSessionActivity::TSessionActivity(ISessionActivityPort& port, TBrowserClient& client) : fPort(port), fClient(client) {
  fWatcher.TimeoutMinutes = 10;  // until a logon sets the user's own limit
  fWatcher.OnInactive = [this] { InactivityTimeout(); };
}

TSessionActivity::~TSessionActivity() {
  if (fNotice) fNotice->done(QMessageBox::Cancel);
  fWatcher.OnInactive = nullptr;
}

bool TSessionActivity::IsUserActive() const {
  return !fPort.CollaborationWindowActive() && fClient.CurrentProjectId != 0 && fPort.ApplicationActive() &&
         !fSuspended && !fPaused && fModalDepth == 0;
}

void TSessionActivity::UpdateActivity() { fPort.ActivityChanged(IsUserActive()); }

void TSessionActivity::BeginModal() {
  fPort.KillTimer(kUploadTimer);
  ++fModalDepth;
  UpdateActivity();
}

void TSessionActivity::EndModal() {
  if (fClient.CurrentProjectId != 0) StartUploadTimer();
  // A stray end leaves the depth at 0. A negative depth would fail the == 0 test in IsUserActive,
  // and the next BeginModal would bring it back to 0 with a dialog open.
  if (fModalDepth > 0) --fModalDepth;
  UpdateActivity();
}

void TSessionActivity::ModalStateEvent(int32_t, intptr_t data, const std::string&) {
  // Only the sign counts: a larger value still moves the depth by one.
  if (data > 0) {
    BeginModal();
  } else if (data < 0) {
    EndModal();
  }
}

void TSessionActivity::SetActiveTimeInterval(int32_t n) {
  if (n <= 0) n = 15;
  // 4 gives 120000 ms, while 30 gives 900000 and is cut to 600000. The product is taken in 64 bits
  // because a large setting would overflow an int before the limit applies. A running timer keeps
  // its old interval until StartUploadTimer runs again.
  fActiveTimeInterval = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(n) * kUploadStepMs, kUploadLimitMs));
}

void TSessionActivity::StartUploadTimer() { fPort.SetTimer(kUploadTimer, fActiveTimeInterval); }

void TSessionActivity::StopUploadTimer() { fPort.KillTimer(kUploadTimer); }

// SetProject calls this before the close step, which resets the clock and clears the project id;
// afterwards the id test below would drop the report.
void TSessionActivity::SendActiveTime() {
  const double active = fPort.ClockActiveTime();
  const double paused = fPort.ClockPausedTime();
  if (TraceOn) DSA("Active time (mins): %d, Open time (mins): %d", WholeMinutes(active), WholeMinutes(active + paused));
  if (fClient.CurrentProjectId == 0 || !fPort.UserProjectStateLoaded()) return;
  // The server takes no empty visit: at least one second is reported.
  fClient.UserActiveTimeUpdate(fClient.GetUserId(), fClient.CurrentProjectId, active > 0 ? active : kOneSecond, paused);
}

void TSessionActivity::GetSessionTimes(double& active, double& open) const {
  active = fPort.ClockActiveTime();
  open = fPort.ClockPausedTime() + active;
}

void TSessionActivity::ArmInactivityTimer(int32_t minutes) {
  fWatcher.TimeoutMinutes = minutes;
  fWatcher.SetEnabled(true, fPort.SteadyNow());
  fPort.SetTimer(kInactivityTimer, kInactivityCheckMs);
}

void TSessionActivity::DisarmInactivityTimer() {
  fWatcher.SetEnabled(false, fPort.SteadyNow());
  fPort.KillTimer(kInactivityTimer);
}

void TSessionActivity::CheckInactivity() {
  const bool warn = fWatcher.Check(fPort.LastInputStamp(), fPort.SteadyNow());
  fPort.SetSecondHandColour(warn ? kAqua : kSilver);
}

void TSessionActivity::UserInput() { fPort.SetSecondHandColour(kSilver); }

void TSessionActivity::InactivityTimeout() {
  // An open dialog or a running pause already makes IsUserActive false, so a second notice is
  // never stacked on the first. An idle limit of 0 or less means no pause.
  if (fClient.GetUserId() == 0 || !IsUserActive() || fPort.LogonDialogActive() || fClient.User.IdleMinutes <= 0) return;
  PauseSession();
  fPaused = true;
  UpdateActivity();
  // Resuming in a destructor covers every way out of the notice. fPaused is cleared before
  // UpdateActivity, which would otherwise still report the user as inactive.
  struct TResumeOnExit {
    TSessionActivity& Activity;
    ~TResumeOnExit() {
      Activity.ResumeSession();
      Activity.fPaused = false;
      Activity.UpdateActivity();
    }
  } resume{*this};
  QApplication::beep();
  TMessageForm box(kPausedText, TMsgDlgType::Information, QMessageBox::Ok);
  box.setWindowTitle("Inactivity Timeout");
  const QIcon icon = QApplication::windowIcon();
  if (!icon.isNull()) box.setIconPixmap(icon.pixmap(32, 32));
  // Lets the destructor end the notice if this object goes while it is showing.
  fNotice = &box;
  RunModal(&box);
  fNotice = nullptr;
}

void TSessionActivity::SetPausedFlag(bool paused) {
  const TEnumConnection* own = fClient.Connections.FindBySession(fClient.SessionHandle);
  if (!own || fClient.SessionHandle == 0) return;
  // Only bit 0 changes: flags of 6 are sent as 7 on pause, and 7 as 6 on resume.
  const int32_t flags = paused ? (own->StatusFlags | kPausedFlag) : (own->StatusFlags & ~kPausedFlag);
  fClient.ConnectionSetFlags(own->Session, flags);
}

// Leaves fPaused alone, so a pause through UserBusyEvent does not by itself change what
// IsUserActive answers; InactivityTimeout sets the field itself.
void TSessionActivity::PauseSession() {
  SetPausedFlag(true);
  fWatcher.Suspend();
}

void TSessionActivity::ResumeSession() {
  SetPausedFlag(false);
  fWatcher.Resume();
}

void TSessionActivity::UserBusyEvent(int32_t code, intptr_t, const std::string&) {
  // The sub-code is the second byte: 0x80BD, hub 189 with sub-code 0x80, gives 0x80.
  const int32_t sub = (code >> 8) & 0xFF;
  if (sub == kBusy) {
    PauseSession();
  } else if (sub == kDone) {
    ResumeSession();
  }
}

void TSessionActivity::SetSystemSuspended(bool suspended) {
  fSuspended = suspended;
  UpdateActivity();
}
