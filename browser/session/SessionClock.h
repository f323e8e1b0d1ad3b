// The control bar's analog clock: its hands show the active time of this
// session (hours, minutes and a second hand), read from the project clocks
// at each tick; a stopped clock shows the time it stopped at. The second
// hand's colour tells whether the inactivity pause is near.
//
// GUI thread only.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>

class TSessionClock : public QWidget {
  Q_OBJECT

 public:
  // sessionMs: the session's active time in milliseconds.
  explicit TSessionClock(std::function<int64_t()> sessionMs, QWidget* parent = nullptr);

  void SetSecondHandColour(const QColor& colour);
  QColor SecondHandColour() const { return fSecondHand; }
  // The angles (degrees clockwise from 12) of the hour, minute and second hands.
  struct THands {
    double Hour = 0, Minute = 0, Second = 0;
  };
  static THands HandsFor(int64_t ms);

  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<int64_t()> fSessionMs;
  QColor fSecondHand{192, 192, 192};
};
