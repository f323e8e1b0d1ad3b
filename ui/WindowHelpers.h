// Window helpers shared by the program's forms (GUI thread only).
//
// Forms are top-level QWidgets. The main form is the one registered with
// SetMainForm (the browser window registers itself). A form that must never
// own dialogs (the status windows, the desktop notes) answers the event
// kDeclineDialogsEvent by accepting it in its event(); the event is sent
// ignored, so every other form declines nothing.
#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The program's message 0x815: "do you decline to own dialogs?"
inline const QEvent::Type kDeclineDialogsEvent = static_cast<QEvent::Type>(QEvent::User + 0x815);

void SetMainForm(QWidget* form);
QWidget* MainForm();
// Sends kDeclineDialogsEvent: true when the form accepts it (declines to own dialogs).
bool DeclinesDialogs(QWidget* form);

// The form that is to own a new dialog: from the active form (the main form
// when none is active) up its owners until the main form, a modal form or a
// form that does not decline; the main form when the owners run out.
QWidget* DialogOwner();

// hide: remember whether the form is visible and hide it; show: show it
// again when it was visible, and clear the flag. Nothing without a form.
void TempHideForm(bool hide, QWidget* form, bool& wasVisible);
void TempHideFindDialog(bool hide, QWidget* dialog, bool& wasVisible);

// What EnterModalState changed, for LeaveModalState and the caller.
struct TModalState {
  std::vector<QPointer<QWidget>> Disabled;    // the windows it disabled
  QPointer<QWidget> Active;                   // the window that was active
  std::optional<Qt::CursorShape> Cursor;      // the override cursor in use, if any
};
// Ends a drag and a mouse grab, records the active window and the cursor
// (an override cursor becomes the arrow), and disables every visible,
// enabled top-level window.
void EnterModalState(TModalState& state);
// Enables again the windows EnterModalState disabled (the active window and
// the cursor are the caller's to restore, from the record).
void LeaveModalState(TModalState& state);

// Beeps (always, or only when none of the program's windows is active), then
// brings the main form to the front.
void AlertUser(bool always);
// The beep AlertUser plays (tests replace it); empty restores the system's.
void SetAlertBeep(std::function<void()> beep);

// Asks the desktop to open "mailto:" + address in the user's mail program.
bool OpenMailto(const std::string& address);
