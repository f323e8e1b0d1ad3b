// A rectangle with a 500 ms rest timer: while tracking, OnHover fires with
// the last rest point once the pointer has not moved more than 5 pixels (in
// x or in y) inside the rectangle for the period, and again every period
// while tracking calls keep coming and the pointer rests. The panel bar and
// the history window use it to activate what a drag rests over.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <functional>

class THoverRect : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPeriodMs = 500;
  static constexpr int kSlack = 5;  // pixels a resting pointer may move

  explicit THoverRect(const QRect& rect = QRect(), QObject* parent = nullptr);

  // Stores the rectangle and stops tracking.
  void SetRect(const QRect& rect);
  QRect Rect() const { return fRect; }
  void StartTracking();
  void TrackPoint(QPoint point);
  void StopTracking() { fTimer.stop(); }
  bool Tracking() const { return fTimer.isActive(); }
  QPoint LastPoint() const { return fLast; }

  std::function<void(THoverRect& sender, QPoint point)> OnHover;

  // The end of a period (the timer's tick; tests call it in place of waiting).
  void TimerFired();
  const QTimer& Timer() const { return fTimer; }
  // How many periods have begun (a restart begins one).
  int PeriodsStarted() const { return fPeriods; }

 protected:
  virtual void Hover(QPoint point);

 private:
  void StartPeriod();

  QRect fRect;
  int fPeriods = 0;
  QTimer fTimer;
  QPoint fLast{-1, -1};
};
