// A text control shown and focused, so that keys typed through QTest reach
// its text as a user's do.
#pragma once

#include <QApplication>
#include <QTest>
#include <memory>

#include "documents/wp/TXTextControl.h"

inline std::unique_ptr<TTXTextControl> ShownControl() {
  auto control = std::make_unique<TTXTextControl>();
  control->resize(900, 700);
  control->show();
  QApplication::setActiveWindow(control.get());
  control->setFocus();
  (void)QTest::qWaitForWindowActive(control.get());
  return control;
}

inline QString BodyText(const TTXTextControl& control) { return control.Document().Body()->toPlainText(); }

// The widget that takes the control's keys and mouse.
inline QWidget* InputWidget(TTXTextControl& control) { return control.focusProxy(); }

inline void Type(TTXTextControl& control, const QString& text) { QTest::keyClicks(InputWidget(control), text); }
inline void Press(TTXTextControl& control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(InputWidget(control), key, modifiers);
}
