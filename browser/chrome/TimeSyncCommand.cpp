/*
 * Runs one time check behind a modal status window, then reports the result and offers to set the
 * PC's clock. Run starts the check and waits in the dialog, while the check's notifications come
 * through TimeSyncEvent, which updates or closes the window. The result is read only after the
 * dialog has ended.
 */
#include "browser/chrome/TimeSyncCommand.h"

#include <QMessageBox>

#include "browser/chrome/FStatusWindow.h"
#include "core/ErrorRec.h"
#include "core/debug.h"
#include "core/onist.h"
#include "ui/forms/FBase.h"

namespace {

// Takes bits 8 to 15, so 0x8234 gives 0x82.
int32_t SubCode(int32_t code) { return (code >> 8) & 0xFF; }

// Ends the flag however the command ends.
struct TRunningFlag {
  explicit TRunningFlag(bool& flag) : fFlag(flag) { fFlag = true; }
  ~TRunningFlag() { fFlag = false; }
  bool& fFlag;
};

}  // namespace

void TTimeSyncCommand::SetTimeouts(int resolveMs, int connectMs, int readMs) {
  fResolveMs = resolveMs;
  fConnectMs = connectMs;
  fReadMs = readMs;
}

void TTimeSyncCommand::TimeSyncEvent(TStatusWindow& status, int32_t code, const std::string& text) {
  switch (SubCode(code)) {
    case 0x80:
      if (status.isVisible()) status.done(QDialog::Accepted);
      break;
    case 0x81:
      status.SetText(text);
      break;
    case 0x82: {
      TDoErrorRec error;
      // Text that does not parse as an error record is dropped without a message.
      if (StrToErrorRec(text, error)) ReportError(error);
      break;
    }
    default:
      break;
  }
}

bool TTimeSyncCommand::Run(QWidget* owner) {
  // The modal loop below keeps handling events, so the command can be called again while it runs;
  // that second call returns false.
  if (fRunning) return false;
  TRunningFlag running(fRunning);
  TStatusWindow status(owner);
  status.setWindowTitle(QString::fromUtf8(kTimeSyncCaption));
  status.SetSystemClose(true);
  status.OnCancel = [&status] { status.done(QDialog::Rejected); };
  status.OnClosed = [&status] { status.done(QDialog::Rejected); };

  // Declared after `status`, so it is destroyed first; its callback holds a reference to the
  // window.
  TNist2 check;
  check.SetTimeouts(fResolveMs, fConnectMs, fReadMs);
  LoadTimeServerList(HKEY_LOCAL_MACHINE, kTimeServersKey, check.Servers);
  // Events of this check only.
  check.OnNotify = [&check, &status](void* sender, int32_t code, intptr_t, const std::string& text) {
    if (sender == &check) TimeSyncEvent(status, code, text);
  };
  if (!check.StartCheck()) {
    ReportError(LastErr());
    return false;
  }
  // Any ending but Accepted, which event 0x80 sets, stops the check.
  if (RunModal(&status) != QDialog::Accepted) check.StopCheck();

  bool differs = false;
  std::string text;
  check.GetResultText(differs, text);
  if (differs) {
    if (MessageDlg(fmt::sprintf(kTimeSyncQuestion, text), TMsgDlgType::Confirmation,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
        !check.SetPCTime())
      ReportError(LastErr());
  } else if (!text.empty()) {
    MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok);
  }
  return true;
}
