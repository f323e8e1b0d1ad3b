#include "ui/forms/WindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDesktopServices>
#include <QDrag>
#include <QUrl>
#include <algorithm>

#include "ui/forms/LiveRef.h"

namespace {

QPointer<QWidget>& MainFormRef() {
  static QPointer<QWidget> form;
  return form;
}

std::vector<QPointer<QWidget>>& ModalWindows() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}

bool IsOpenBox(const QWidget* form) { return form->property(kOpenBoxProperty).toBool(); }

// Windows whose freeing waits until no modal loop they own runs any more.
std::vector<QPointer<QWidget>>& HeldWindows() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}

// Whether a modal loop runs for a form the window owns (or is).
bool OwnsRunningModal(const QWidget* window) {
  for (const QPointer<QWidget>& modal : ModalWindows())
    for (const QWidget* w = modal.data(); w; w = w->parentWidget())
      if (w == window) return true;
  return false;
}

// Parts of windows held until no modal loop runs at all (FreeAfterModalLoops).
std::vector<QPointer<QWidget>>& HeldParts() {
  static std::vector<QPointer<QWidget>> parts;
  return parts;
}

// Whether a modal loop runs; a form freed in its loop leaves a cleared entry.
bool AnyModalLoop() {
  const auto& loops = ModalWindows();
  return std::any_of(loops.begin(), loops.end(), [](const QPointer<QWidget>& form) { return !form.isNull(); });
}

// Once no loop runs, the held parts go: now, or in the loop below.
void FreeHeldParts(bool now) {
  if (AnyModalLoop()) return;
  std::vector<QPointer<QWidget>> parts = std::move(HeldParts());
  HeldParts().clear();
  for (const QPointer<QWidget>& part : parts) {
    if (!part) continue;
    if (now)
      delete part.data();
    else
      part->deleteLater();
  }
}

// Called as a loop ends, still inside the code that ran it: the windows it
// held go once control is back in the loop below, after that code returned;
// the held parts once that was the last loop.
void FreeHeldWindows() {
  FreeHeldParts(false);
  auto& held = HeldWindows();
  std::vector<QPointer<QWidget>> waiting;
  for (const QPointer<QWidget>& window : held) {
    if (!window) continue;
    // Kept in the list until it is gone: a main window that closes first
    // frees it at once.
    if (!AnyModalLoop()) window->deleteLater();
    waiting.push_back(window);
  }
  held = std::move(waiting);
}

std::function<void()>& BeepRef() {
  static std::function<void()> beep;
  return beep;
}

}  // namespace

void SetMainForm(QWidget* form) { MainFormRef() = form; }

QWidget* MainForm() { return MainFormRef().data(); }

void CloseWindowsExcept(const std::vector<QWidget*>& keep) {
  QWidget* main = MainForm();
  std::vector<TLiveRef<QWidget>> targets;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == main || !w->isVisible() || std::find(keep.begin(), keep.end(), w) != keep.end()) continue;
    targets.emplace_back(w);
  }
  for (const TLiveRef<QWidget>& target : targets) {
    QWidget* w = target.Get();
    if (!w) continue;
    if (auto* dialog = qobject_cast<QDialog*>(w))
      dialog->done(QDialog::Rejected);
    else
      w->close();
  }
}

bool DeclinesDialogs(QWidget* form) {
  if (!form) return false;
  QEvent ask(kDeclineDialogsEvent);
  ask.ignore();  // QObject takes every user event; only an accepted one declines
  QCoreApplication::sendEvent(form, &ask);
  return ask.isAccepted();
}

QWidget* DialogOwner() {
  // Over a modal window a dialog belongs to it: owned by a window the modal
  // loop disabled it would be disabled too, and hidden behind it.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && !IsOpenBox(modal)) return modal;
  const auto& loops = ModalWindows();
  for (auto it = loops.rbegin(); it != loops.rend(); ++it)
    if (*it && (*it)->isVisible()) return *it;
  QWidget* const main = MainForm();
  QWidget* form = QApplication::activeWindow();
  // An open box owns nothing: the window under it does.
  while (form && IsOpenBox(form) && form->parentWidget()) form = form->parentWidget()->window();
  if (!form || IsOpenBox(form)) form = main;
  while (form) {
    // A window that has gone from the screen (a dialog that just ended,
    // still the active window until the window system says otherwise) is
    // no owner: a box given to it would stand over nothing and go with it.
    const bool shown = form->isVisible();
    if (form == main || (shown && (form->isModal() || !DeclinesDialogs(form)))) return form;
    QWidget* owner = form->parentWidget();
    if (!owner) break;
    form = owner->window();
  }
  return main;
}

void PushModalWindow(QWidget* form) { ModalWindows().emplace_back(form); }

void PopModalWindow(QWidget* form) {
  auto& loops = ModalWindows();
  for (auto it = loops.rbegin(); it != loops.rend(); ++it)
    if (*it == form) {
      loops.erase(std::next(it).base());
      break;
    }
  FreeHeldWindows();
}

void FreeHeldWindowsNow() {
  FreeHeldParts(true);
  std::vector<QPointer<QWidget>> held = std::move(HeldWindows());
  HeldWindows().clear();
  for (const QPointer<QWidget>& window : held) {
    if (!window) continue;
    if (OwnsRunningModal(window))
      HeldWindows().push_back(window);
    else
      delete window.data();
  }
}

void FreeWindow(QWidget* window, bool now) {
  if (!window) return;
  if (AnyModalLoop()) {
    window->hide();
    HeldWindows().emplace_back(window);
  } else if (now) {
    delete window;
  } else {
    window->deleteLater();
  }
}

void FreeAfterModalLoops(QWidget* part) {
  if (!part) return;
  if (!AnyModalLoop()) {
    delete part;
    return;
  }
  part->hide();
  HeldParts().emplace_back(part);
}

void TempHideForm(bool hide, QWidget* form, bool& wasVisible) {
  if (!form) return;
  if (hide) {
    wasVisible = form->isVisible();
    if (wasVisible) form->hide();
  } else {
    if (wasVisible) form->show();
    wasVisible = false;
  }
}

void TempHideFindDialog(bool hide, QWidget* dialog, bool& wasVisible) { TempHideForm(hide, dialog, wasVisible); }

std::vector<QPointer<QWidget>> ModalStateWindows() {
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isWindow() && window->isVisible() && window->isEnabled()) windows.emplace_back(window);
  return windows;
}

void EnterModalState(TModalState& state) { EnterModalState(state, ModalStateWindows()); }

void EnterModalState(TModalState& state, const std::vector<QPointer<QWidget>>& windows) {
  QDrag::cancel();
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  state.Active = QApplication::activeWindow();
  state.Cursor.reset();
  if (const QCursor* cursor = QApplication::overrideCursor()) {
    state.Cursor = cursor->shape();
    QApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
  }
  state.Disabled.clear();
  for (const QPointer<QWidget>& window : windows) {
    if (!window || !window->isVisible() || !window->isEnabled()) continue;
    window->setEnabled(false);
    state.Disabled.push_back(window);
  }
}

void LeaveModalState(TModalState& state) {
  for (const QPointer<QWidget>& window : state.Disabled)
    if (window) window->setEnabled(true);
  state.Disabled.clear();
}

void SetAlertBeep(std::function<void()> beep) { BeepRef() = std::move(beep); }

void SystemBeep() {
  if (BeepRef())
    BeepRef()();
  else
    QApplication::beep();
}

void AlertUser(bool always) {
  if (always || !QApplication::activeWindow()) SystemBeep();
  if (QWidget* main = MainForm()) {
    main->raise();
    main->activateWindow();
  }
}

bool OpenMailto(const std::string& address) {
  return QDesktopServices::openUrl(QUrl(QString::fromStdString("mailto:" + address)));
}

void HoldMenuItemGreyed(QAction* item, const QString& hint) {
  if (!item) return;
  item->setStatusTip(hint);
  item->setToolTip(hint);
  item->setEnabled(false);
  QObject::connect(item, &QAction::changed, item, [item] {
    if (item->isEnabled()) item->setEnabled(false);
  });
}
