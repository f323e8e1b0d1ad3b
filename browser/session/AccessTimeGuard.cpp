// The main window's access-time limits (browser/session/AccessTimeGuard.h).
#include "browser/session/AccessTimeGuard.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>

#include "core/AccessWeek.h"
#include "core/debug.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicatedCollection.h"
#include "server/RecordBlobs.h"
#include "ui/forms/FBase.h"

namespace {

constexpr char kWarningText[] = "You have %d minutes remaining before access expires...";
constexpr char kExpiredText[] = "Your access time has expired - project %s will be closed...";

}  // namespace

TAccessTimeGuard::TAccessTimeGuard(IAccessTimePort& port, TBrowserClient& client) : fPort(port), fClient(client) {}

TAccessTimeGuard::~TAccessTimeGuard() { CancelNotices(); }

bool TAccessTimeGuard::IsAdministrationMember() const { return fClient.IsAdministrator(); }

// Each request replaces fRequestId, so a late answer to an earlier request no longer matches in
// AccessTimesEvent and is dropped.
void TAccessTimeGuard::RequestAccessTimes(bool async) {
  fRequestId = NextRequestId();
  fClient.UserGetAccessTimes(fClient.GetUserId(), 0, fRequestId, async ? 1 : 0);
}

// The flags must fall together with the timers: ScheduleAccess gives up early while fExpiryArmed
// is set.
void TAccessTimeGuard::KillTimers() {
  fPort.KillTimer(kExpiryTimer);
  fPort.KillTimer(kWarningTimer);
  fExpiryArmed = fWarningArmed = false;
}

void TAccessTimeGuard::Stop() {
  KillTimers();
  fAccessTimes = TUserAccessTimes();
}

void TAccessTimeGuard::AccessTimesEvent(int32_t, intptr_t data, const std::string& text) {
  // Before the first request fRequestId is 0; the second test keeps an event carrying 0 from
  // passing as an answer then.
  if (static_cast<uint32_t>(data) != fRequestId || fRequestId == 0) return;
  TUserAccessTimes times;
  if (!LoadRecordText(text, times)) {
    ReportError(LastErr());  // an unreadable answer changes nothing
    return;
  }
  if (times.UserId != fClient.GetUserId()) return;
  fAccessTimes = times;
  // Timers set from the old table go before ScheduleAccess runs, otherwise a running expiry would
  // keep the new table from being applied.
  KillTimers();
  if (IsAdministrationMember()) {
    CancelNotices();
  } else {
    ScheduleAccess();
  }
}

void TAccessTimeGuard::MembershipsEvent(int32_t code, intptr_t, const std::string&) {
  // The second byte of the code decides: 0x0F00 shifted right by 8 gives 0x0F, which is
  // kMembershipsDone.
  if (((code >> 8) & 0xFF) == kMembershipsDone) {
    RequestAccessTimes(true);
    return;
  }
  if (fAccessTimes.UserId != 0 && fAccessTimes.UserId == fClient.GetUserId()) KillTimers();
  if (!IsAdministrationMember()) RequestAccessTimes(false);
}

void TAccessTimeGuard::ScheduleAccess() {
  const TEnumProject* project = fPort.OpenProjectRecord();
  if (!project) return;
  const TAccessLeft left = AccessTimeLeft(fAccessTimes, IsPersonalProject(*project), fAccessTimes.ServerUtcTime);
  if (!left.Limited || left.Ms <= 0) {
    CancelNotices();
    return;
  }
  if (fExpiryArmed) return;
  // Less than the lead left: the warning comes at once (within a second),
  // never after access has already ended.
  const int64_t due = left.Ms > kWarningLeadMs ? left.Ms - kWarningLeadMs : std::min<int64_t>(left.Ms, kPromptWarningMs);
  if (TraceOn) DSA("TAccessTimeGuard: access ends in %d ms, warning in %d ms", static_cast<int>(left.Ms), static_cast<int>(due));
  // With 20 minutes left, Ms is 1200000 and the warning is due after 900000 ms; with 3 minutes
  // left it is due after 1000 ms, and with 400 ms left after 400. The port takes an int, hence the
  // cap at INT32_MAX.
  fPort.SetTimer(kWarningTimer, static_cast<int>(std::min<int64_t>(due, INT32_MAX)));
  fWarningArmed = true;
}

void TAccessTimeGuard::AccessWarning() {
  fPort.KillTimer(kWarningTimer);
  fWarningArmed = false;
  // A new table can arm the warning timer while the first notice is still open; the second firing
  // then ends here.
  if (fWarningNotice) return;
  const int result = ShowNotice(fWarningNotice, "Access Time Warning", fmt::sprintf(kWarningText, 5));
  if (result == QMessageBox::Cancel) return;  // the limit was lifted meanwhile
  fPort.SetTimer(kExpiryTimer, kWarningLeadMs);
  fExpiryArmed = true;
}

void TAccessTimeGuard::AccessExpired() {
  fPort.KillTimer(kExpiryTimer);
  fExpiryArmed = false;
  const TEnumProject* project = fPort.OpenProjectRecord();
  const std::string text = project ? fmt::sprintf(kExpiredText, project->Name) : std::string(kExpiredText);
  const int result = ShowNotice(fExpiredNotice, "Access Time Expired", text);
  // CancelNotices ends the box with Cancel, and the project then stays open.
  if (result == QMessageBox::Cancel) return;
  fPort.CloseProject();
  fPort.ShowNewProjectWizard();
}

// The box lives on the stack and slot points to it only until RunModal returns. Through slot,
// CancelNotices can end the box from an event handled meanwhile, and its Cancel comes back here as
// the result.
int TAccessTimeGuard::ShowNotice(QPointer<QMessageBox>& slot, const std::string& caption, const std::string& text) {
  TMessageForm box(text, TMsgDlgType::Information, QMessageBox::Ok);
  box.setWindowTitle(QString::fromStdString(caption));
  const QIcon icon = QApplication::windowIcon();
  if (!icon.isNull()) box.setIconPixmap(icon.pixmap(32, 32));
  slot = &box;
  const int result = RunModal(&box);
  slot = nullptr;
  return result;
}

void TAccessTimeGuard::CancelNotices() {
  // A slot is null outside ShowNotice and is set shortly before its box becomes visible, hence
  // both tests.
  for (QMessageBox* box : {fWarningNotice.data(), fExpiredNotice.data()})
    if (box && box->isVisible()) box->done(QMessageBox::Cancel);
}

QMessageBox* TAccessTimeGuard::ShowingNotice() const {
  return fWarningNotice ? fWarningNotice.data() : fExpiredNotice.data();
}
