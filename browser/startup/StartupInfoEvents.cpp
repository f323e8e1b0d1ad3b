/*
 * Translates between the start-up check's integer flags and the message box's types and buttons.
 * StartupCheckMessageBox makes the round trip: flags to type and buttons, then the pressed button
 * back to its flag.
 */
#include "browser/startup/StartupInfoEvents.h"

#include <iterator>

namespace {

struct TButtonFlag {
  int Flag;
  QMessageBox::StandardButton Button;
};
constexpr TButtonFlag kButtonFlags[] = {
    {kCheckOk, QMessageBox::Ok},         {kCheckCancel, QMessageBox::Cancel}, {kCheckYes, QMessageBox::Yes},
    {kCheckNo, QMessageBox::No},         {kCheckAbort, QMessageBox::Abort},   {kCheckRetry, QMessageBox::Retry},
    {kCheckIgnore, QMessageBox::Ignore}, {kCheckAll, QMessageBox::YesToAll},
};

}  // namespace

TMsgDlgType StartupCheckBoxType(int flags) {
  // The first bit found in this order wins: 0x5000 gives Information, not Warning.
  if (flags & 0x8000) return TMsgDlgType::Confirmation;
  if (flags & 0x4000) return TMsgDlgType::Information;
  if (flags & 0x2000) return TMsgDlgType::Error;
  if (flags & 0x1000) return TMsgDlgType::Warning;
  return TMsgDlgType::Confirmation;
}

QMessageBox::StandardButtons StartupCheckButtons(int flags) {
  QMessageBox::StandardButtons buttons;
  for (const TButtonFlag& b : kButtonFlags)
    if (flags & b.Flag) buttons |= b.Button;
  // With no button bit set the box still gets OK, so pressing it returns 1 for flags 0.
  return buttons ? buttons : QMessageBox::StandardButtons(QMessageBox::Ok);
}

int StartupCheckPressed(int button) {
  for (const TButtonFlag& b : kButtonFlags)
    if (button == b.Button) return b.Flag;
  return 0;
}

int StartupCheckMessageBox(const std::string& text, int flags) {
  return StartupCheckPressed(MessageDlg(text, StartupCheckBoxType(flags), StartupCheckButtons(flags)));
}
