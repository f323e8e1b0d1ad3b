/*
 * Draws a small fixed-size analog clock from a millisecond count that it fetches through a
 * callback at each paint. paintEvent turns the count into angles with HandsFor and keeps no time
 * of its own, so the hands move only when the widget is repainted; a changed second-hand colour
 * requests a repaint itself.
 */
#include "browser/session/SessionClock.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

TSessionClock::TSessionClock(std::function<int64_t()> sessionMs, QWidget* parent)
    : QWidget(parent), fSessionMs(std::move(sessionMs)) {
  setFixedSize(24, 24);
  setCursor(Qt::PointingHandCursor);
}

void TSessionClock::SetSecondHandColour(const QColor& colour) {
  if (colour == fSecondHand) return;
  fSecondHand = colour;
  update();
}

TSessionClock::THands TSessionClock::HandsFor(int64_t ms) {
  // Negative time counts as 0. Whole seconds make the second hand jump by 6 degrees, while the
  // other two glide: 3,725,500 ms gives 30 for the second hand, about 12.55 for the minute hand
  // and 31.05 for the hour hand.
  const double seconds = static_cast<double>(ms < 0 ? 0 : ms) / 1000.0;
  THands hands;
  hands.Second = std::fmod(std::floor(seconds), 60.0) * 6.0;
  hands.Minute = std::fmod(seconds / 60.0, 60.0) * 6.0;
  hands.Hour = std::fmod(seconds / 3600.0, 12.0) * 30.0;
  return hands;
}

void TSessionClock::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(width(), height()) - 2;
  painter.translate(width() / 2.0, height() / 2.0);
  painter.setPen(QPen(palette().color(QPalette::Dark), 1));
  painter.setBrush(palette().color(QPalette::Base));
  painter.drawEllipse(QPointF(0, 0), side / 2, side / 2);
  const THands hands = HandsFor(fSessionMs ? fSessionMs() : 0);
  auto hand = [&](double degrees, double length, const QColor& colour, qreal width) {
    const double radians = qDegreesToRadians(degrees);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    // Zero degrees must point up, and y grows downwards in Qt, hence the minus.
    painter.drawLine(QPointF(0, 0), QPointF(std::sin(radians) * length, -std::cos(radians) * length));
  };
  const QColor text = palette().color(QPalette::WindowText);
  hand(hands.Hour, side * 0.25, text, 2);
  hand(hands.Minute, side * 0.4, text, 1.5);
  hand(hands.Second, side * 0.45, fSecondHand, 1);
}

void TSessionClock::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnClick) OnClick();
  QWidget::mousePressEvent(event);
}
