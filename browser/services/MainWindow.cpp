/*
 * Posts window messages through Qt's event queue, so HandleMessage runs later, with wParam 0.
 */
#include "browser/services/MainWindow.h"

#include <QMainWindow>
#include <QMetaObject>

void IMainWindow::PostToWindow(uint32_t message, intptr_t lParam) {
  QMetaObject::invokeMethod(
      &Widget(), [this, message, lParam] { HandleMessage(message, 0, lParam); }, Qt::QueuedConnection);
}
