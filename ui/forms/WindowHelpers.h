// Window helpers shared by the program's forms (GUI thread only).
//
// Forms are top-level QWidgets. The main form is the one registered with
// SetMainForm (the browser window registers itself). A form that must never
// own dialogs (the status windows, the desktop notes) answers the event
// kDeclineDialogsEvent by accepting it in its event(); the event is sent
// ignored, so every other form declines nothing.
#pragma once

#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/forms/HelpContexts.h"

// The program's message 0x815: "do you decline to own dialogs?"
inline const QEvent::Type kDeclineDialogsEvent = static_cast<QEvent::Type>(QEvent::User + 0x815);

void SetMainForm(QWidget* form);
QWidget* MainForm();
// Sends kDeclineDialogsEvent: true when the form accepts it (declines to own dialogs).
bool DeclinesDialogs(QWidget* form);

// The form that is to own a new dialog: the top-most modal window (other
// than a message box open without a loop of its own); else from the active
// form (the main form when none is active) up its owners until the main
// form, a modal form or a form that does not decline; the main form when
// the owners run out.
QWidget* DialogOwner();
// Closes every visible top-level window but the main form and those kept:
// dialogs are rejected (their loops end), other windows are closed. Closing
// one may close or free others, so each is guarded and checked as it comes.
void CloseWindowsExcept(const std::vector<QWidget*>& keep);
// Frees a window (now, or with deleteLater). While any modal loop runs (a
// session that ends while a box is open) the window is hidden instead and
// freed once the last loop has ended and the code that ran it has
// returned: a form of its own may live on that code's stack and would be
// freed twice with its owner, and the loop may run under the window's own
// event (a key in its menu), which must not have its widget freed under it.
void FreeWindow(QWidget* window, bool now = true);
// Frees a part of a window (a tab) now, or, while any modal loop runs,
// hides it and frees it once the last loop has ended and the code that ran
// it has returned. A loop is run from inside a widget's own event (a key
// in its menu, a click on its button): a tab freed while a dialog of its
// command is open would free that menu under its own event handler, and
// the dialog too when the dialog belongs to it.
void FreeAfterModalLoops(QWidget* part);
// Frees at once the held windows whose loops have ended (the main window
// closing: no turn is left for them).
void FreeHeldWindowsNow();
// The modal loops running (RunModal keeps the list), innermost last.
void PushModalWindow(QWidget* form);
void PopModalWindow(QWidget* form);
// Marks a message box open without a loop of its own: it owns no dialogs.
inline constexpr const char* kOpenBoxProperty = "cvOpenBox";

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
// The windows EnterModalState disables: every visible, enabled top-level one.
std::vector<QPointer<QWidget>> ModalStateWindows();
// EnterModalState on windows taken earlier (ModalStateWindows), those of
// them still shown and enabled: for a state whose disabling is deferred.
void EnterModalState(TModalState& state, const std::vector<QPointer<QWidget>>& windows);
// Enables again the windows EnterModalState disabled (the active window and
// the cursor are the caller's to restore, from the record).
void LeaveModalState(TModalState& state);

// Beeps (always, or only when none of the program's windows is active), then
// brings the main form to the front.
void AlertUser(bool always);
// The beep AlertUser and the program's sounds without a beeper play (tests
// replace it); empty restores the system's.
void SetAlertBeep(std::function<void()> beep);
// The system's beep, or the one SetAlertBeep put in its place.
void SystemBeep();

// Asks the desktop to open "mailto:" + address in the user's mail program.
bool OpenMailto(const std::string& address);

// ---------------------------------------------------------------------------
// Paths, pictures and palettes

// The order of two paths by their canonical form (symbolic links resolved):
// -1, 0 or 1; 0 when neither resolves, -1 when only one does.
int CompareShellPaths(const std::string& a, const std::string& b);

class QIcon;
class QImage;
// The icon at its first size as a colour image (no alpha) and a one-bit
// mask of the same size whose pixel is 1 where the icon is transparent;
// false and both images null for a null icon.
bool IconToBitmaps(const QIcon& icon, QImage& colour, QImage& mask);

// The shared palette: empty, as every display here shows true colour.
const std::vector<unsigned int>& WebPalette();

// ---------------------------------------------------------------------------
// Controls, menus and message dialogs

// Enables or disables the control; edits, spin and combo boxes and item
// views also get their background: the window colour when enabled, the
// button colour when not.
void EnableControl(QWidget* control, bool enabled);

class QAction;
class QMenu;
// The program's tag, radio flag and group index of a menu item live in
// these dynamic properties of its QAction.
inline constexpr char kMenuTagProperty[] = "Tag";
inline constexpr char kRadioItemProperty[] = "RadioItem";
inline constexpr char kGroupIndexProperty[] = "GroupIndex";
// Flags of the menu cloning routines.
enum TCloneMenuFlag : int {
  cmfTag = 1,         // the tag
  cmfHandler = 2,     // triggering the clone triggers the item's handlers
  cmfEnabled = 4,     // the enabled state
  cmfChecked = 8,     // the checked state
  cmfImage = 16,      // the icon
  cmfDefault = 32,    // the menu's default item
  cmfFillTarget = 64,  // ClonePopupMenu fills the given menu instead of a new one
  cmfName = 128        // the object name (of items and submenus)
};
// A new action owned by `owner` with the item's caption, hint, shortcut,
// checkable and radio flags, visibility and group index + 1 (when not 0),
// and what the flags add.
QAction* CloneMenuItem(QObject* owner, const QAction* item, int flags);
// Clones every item of `source` into `target`, submenus recursively.
void CloneMenuItems(const QMenu* source, QMenu* target, QObject* owner, int flags);
// Unless cmfFillTarget is set, a new menu owned by the form (or by the
// source menu's parent when the form is null) becomes the target; then the
// items are cloned into it. Returns the target.
QMenu* ClonePopupMenu(QWidget* ownerForm, const QMenu* source, QMenu* target, int flags);

// Greys a menu item with a hint (status bar, tool tip) saying why, and keeps
// it greyed whatever a menu's rules enable later: for items whose window is
// not in the program yet. Null: nothing.
void HoldMenuItemGreyed(QAction* item, const QString& hint);

// The caption of the n-th button (0-based, left to right) of a message dialog.
void SetDialogButtonCaption(QMessageBox* dialog, int n, const std::string& caption);
// The first control of the class in the dialog, or null.
template <class T>
T* FindDialogControl(QWidget* dialog) {
  return dialog ? dialog->findChild<T*>() : nullptr;
}

enum class TMsgDlgType;
// A message box with a check box under the text, run through RunModal;
// `checked` goes in as the box's state and comes back as the user left it.
// Returns the button pressed.
int MessageDlgWithCheck(const std::string& message, const std::string& checkCaption, TMsgDlgType type,
                        bool& checked, THelpContext helpContext, QMessageBox::StandardButtons buttons);

// Adds the pointer to the list when it is not null.
template <class T, class List>
void AddIfAssigned(T* pointer, List& list) {
  if (pointer) list.push_back(pointer);
}
