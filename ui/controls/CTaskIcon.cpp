/*
 * Wraps a system tray icon and translates its activations into mouse message numbers for one
 * callback. Activations without a number are dropped before the callback. The full hint is kept,
 * while the tray gets a shortened copy.
 */
#include "ui/controls/CTaskIcon.h"

int TaskIconMessage(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return kTrayLeftUp;
    case QSystemTrayIcon::DoubleClick:
      return kTrayDoubleClick;
    case QSystemTrayIcon::Context:
      return kTrayRightUp;
    case QSystemTrayIcon::MiddleClick:
      return kTrayMiddleUp;
    default:
      return 0;
  }
}

QString TaskIconTip(const QString& hint) {
  if (hint.size() <= kTipLength) return hint;
  // If the unit at index 62 opens a surrogate pair, the tip is 62 units long instead of 63.
  int length = kTipLength;
  // Never end on the first half of a surrogate pair.
  if (hint.at(length - 1).isHighSurrogate()) --length;
  return hint.left(length);
}

TTaskIcon::TTaskIcon(QObject* owner) : QObject(owner) {
  connect(&fTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    const int message = TaskIconMessage(reason);
    if (message && OnMessage) OnMessage(*this, message);
  });
}

TTaskIcon::~TTaskIcon() { SetEnabled(false); }

void TTaskIcon::SetEnabled(bool enabled) {
  if (enabled == fEnabled) return;
  if (enabled) {
    // Without a tray fEnabled stays false, so a later SetEnabled(true) is not taken as unchanged
    // and tries again.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    fTray.show();
    fEnabled = fTray.isVisible();
  } else {
    fTray.hide();
    fEnabled = false;
  }
}

void TTaskIcon::SetIcon(const QIcon& icon) { fTray.setIcon(icon); }

void TTaskIcon::SetHint(const QString& hint) {
  fHint = hint;
  fTray.setToolTip(TaskIconTip(hint));
}
