/*
 * Asks the user to make this program the default web browser and keeps the answer. AfterLogon
 * clears the hold and runs the check; TimerTick repeats it only for enforced users while no hold
 * is set. Both end in CheckDefaultBrowser, which reads the user record through the port and sends
 * it back only when its flags changed.
 */
#include "browser/startup/DefaultBrowserCheck.h"

#include <QCheckBox>

#include "core/ErrorRec.h"
#include "core/debug.h"
#include "core/records/EnumUser.h"
#include "ui/forms/FBase.h"

bool AskMakeDefaultBrowser(bool& checked, bool fixed) {
  TMessageForm box(kDefaultBrowserQuestion, TMsgDlgType::Warning, QMessageBox::Yes | QMessageBox::No);
  auto* check = new QCheckBox(QString::fromUtf8(kDefaultBrowserCheckBox));
  check->setChecked(checked || fixed);
  check->setEnabled(!fixed);
  // The message box takes ownership of the check box, so its state must be read while the box
  // still exists.
  box.setCheckBox(check);  // Qt lays it out under the text, above the buttons
  const bool yes = RunModal(&box) == QMessageBox::Yes;
  checked = check->isChecked();
  return yes;
}

bool TDefaultBrowserCheck::IsDefaultBrowserEnforced() {
  const TEnumUser* user = fPort.User();
  return user && (user->Flags & kUserFlagDefaultBrowserEnforced) != 0;
}

void TDefaultBrowserCheck::AfterLogon() {
  fHeld = false;
  CheckDefaultBrowser();
}

void TDefaultBrowserCheck::TimerTick() {
  if (fHeld || !IsDefaultBrowserEnforced()) return;
  CheckDefaultBrowser();
}

void TDefaultBrowserCheck::CheckDefaultBrowser() {
  TEnumUser* user = fPort.User();
  if (!user || !NotDefaultBrowser(fWhere)) return;
  const bool enforced = IsDefaultBrowserEnforced();
  bool checked = (user->Flags & ufCheckDefaultBrowser) != 0;
  const bool yes = AskMakeDefaultBrowser(checked, enforced);
  if (!yes) {
    fHeld = true;
  } else if (!MakeDefaultBrowser(fWhere)) {
    fHeld = true;
    ReportError(LastErr());
  }
  // The enforced box shows the administrator's choice, not the user's.
  if (enforced) return;
  // The tick counts after a No as well as after a Yes: flags 0x21 with the box cleared become 0x01
  // and are sent.
  const uint16_t flags = checked ? (user->Flags | ufCheckDefaultBrowser) : (user->Flags & ~ufCheckDefaultBrowser);
  if (flags == user->Flags) return;
  user->Flags = flags;
  fPort.SendUserUpdate(*user);
}
