// A text control shown and focused, so that keys typed through QTest reach
// its text as a user's do.
#pragma once

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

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

// What `draw` puts onto an image of the paper (A4 unless given) at one pixel
// per `twipsPerPixel` twips, the painter's user space being twips.
inline QImage DrawnInTwips(const std::function<void(QPainter&)>& draw, int twipsPerPixel = 20,
                           QColor background = Qt::white, QSize paper = QSize(11906, 16837)) {
  QImage image(paper.width() / twipsPerPixel, paper.height() / twipsPerPixel, QImage::Format_RGB32);
  image.fill(background);
  QPainter painter(&image);
  painter.scale(1.0 / twipsPerPixel, 1.0 / twipsPerPixel);
  draw(painter);
  return image;
}

// The numbers of the error events a control raises.
struct TErrorEvents {
  std::vector<int> numbers;
  std::vector<QString> texts;
  explicit TErrorEvents(TTXTextControl& control) {
    QObject::connect(&control, &TTXTextControl::Error, [this](int n, const QString& text, int) {
      numbers.push_back(n);
      texts.push_back(text);
    });
  }
};
