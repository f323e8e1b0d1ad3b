/*
 * Detects a resting pointer with one restartable timer: a move beyond the slack restarts the
 * period, and the tick that ends it stops the timer and reports the last rest point.
 */
#include "ui/controls/HoverRect.h"

#include <cstdlib>

THoverRect::THoverRect(const QRect& rect, QObject* parent) : QObject(parent) {
  fTimer.setInterval(kPeriodMs);
  connect(&fTimer, &QTimer::timeout, this, &THoverRect::TimerFired);
  SetRect(rect);
}

void THoverRect::SetRect(const QRect& rect) {
  fRect = rect;
  fTimer.stop();
  fLast = QPoint(-1, -1);
}

void THoverRect::StartPeriod() {
  fTimer.stop();
  fTimer.start();
  ++fPeriods;
}

void THoverRect::StartTracking() {
  StartPeriod();
  fLast = QPoint(-1, -1);
}

void THoverRect::TrackPoint(QPoint point) {
  // A stopped timer starts a new period; a running one goes on.
  if (!fTimer.isActive()) StartPeriod();
  if (!fRect.contains(point)) return;
  // With fLast at (100, 50), a pointer at (105, 45) still rests, while (106, 50) becomes the new
  // rest point.
  if (std::abs(point.x() - fLast.x()) > kSlack || std::abs(point.y() - fLast.y()) > kSlack) {
    fLast = point;
    StartPeriod();
  }
}

void THoverRect::TimerFired() {
  fTimer.stop();
  Hover(fLast);
}

void THoverRect::Hover(QPoint point) {
  if (OnHover) OnHover(*this, point);
}
