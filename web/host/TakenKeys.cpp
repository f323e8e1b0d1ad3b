/*
 * Decides from the key and its exact set of modifiers whether the program takes it, so Ctrl+N is
 * taken but Ctrl+Shift+N is not.
 */
#include "web/host/TakenKeys.h"

#include <Qt>

bool IsTakenKey(int key, int modifiers) {
  // Drops other bits such as the keypad's, so Ctrl+5 there counts like Ctrl+5 in the digit row.
  const int mods = modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
  // F1 is help whatever else is held.
  if (key == Qt::Key_F1) return true;
  if (mods == 0) return key == Qt::Key_F11;
  if (mods == Qt::ControlModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return true;
    switch (key) {
      case Qt::Key_Tab: case Qt::Key_Escape: case Qt::Key_N: case Qt::Key_O: case Qt::Key_P:
      case Qt::Key_S: case Qt::Key_T: case Qt::Key_F4: case Qt::Key_F5:
        return true;
      default:
        return false;
    }
  }
  // Qt reports Shift+Tab as Backtab.
  if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) return key == Qt::Key_Tab || key == Qt::Key_Backtab;
  // Alt+U without Shift.
  if (mods == Qt::AltModifier) return key == Qt::Key_U;
  return false;
}
