/*
 * Feeds points to a THoverRect and fires its timer by hand, so no test waits out the interval. The
 * first point inside starts a period, a move beyond the slack starts a new one, and the timer
 * reports the rest point through OnHover and ends tracking.
 */
#include "ui/controls/HoverRect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class HoverRect : public ::testing::Test {
 protected:
  void SetUp() override {
    hover_.OnHover = [this](THoverRect& sender, QPoint point) {
      EXPECT_EQ(&sender, &hover_);
      Hovers.push_back(point);
    };
  }
  // Whether the call began a new period.
  template <typename F>
  bool NewPeriod(F call) {
    // Tracking() alone would miss the restart of a period already running.
    const int before = hover_.PeriodsStarted();
    call();
    return hover_.Tracking() && hover_.PeriodsStarted() != before;
  }
  THoverRect hover_{QRect(0, 0, 70, 40)};
  std::vector<QPoint> Hovers;
};

TEST_F(HoverRect, OnlyMovesBeyondTheSlackRestartThePeriod) {
  EXPECT_FALSE(hover_.Tracking());
  hover_.StartTracking();
  EXPECT_EQ(hover_.Timer().interval(), 500);
  EXPECT_TRUE(NewPeriod([&] { hover_.TrackPoint({20, 10}); })) << "the first point inside";
  // The slack is 5 on each axis, measured from the rest point: from (20, 10), (20, 15) stays
  // within it and (26, 10) becomes the new one. (21, 11) is 5 off (26, 16) on both axes and
  // changes nothing.
  const struct {
    QPoint to;
    bool restarts;
  } moves[] = {{{23, 10}, false}, {{20, 15}, false}, {{26, 10}, true}, {{26, 16}, true}, {{21, 11}, false}};
  for (const auto& m : moves)
    EXPECT_EQ(NewPeriod([&] { hover_.TrackPoint(m.to); }), m.restarts) << m.to.x() << "," << m.to.y();
  hover_.TimerFired();
  EXPECT_EQ(Hovers, std::vector<QPoint>{QPoint(26, 16)}) << "the last rest point";
  EXPECT_FALSE(hover_.Tracking());
  EXPECT_TRUE(NewPeriod([&] { hover_.TrackPoint({25, 16}); })) << "a resting pointer hovers again";
}

TEST_F(HoverRect, PointsOutsideNeverBecomeTheRestPoint) {
  hover_.StartTracking();
  hover_.TrackPoint({10, 10});
  EXPECT_FALSE(NewPeriod([&] { hover_.TrackPoint({100, 10}); }));
  EXPECT_EQ(hover_.LastPoint(), QPoint(10, 10));
}

TEST_F(HoverRect, StopAndSetRectEndTracking) {
  hover_.StartTracking();
  hover_.TrackPoint({10, 10});
  hover_.StopTracking();
  EXPECT_FALSE(hover_.Tracking());
  hover_.StartTracking();
  hover_.TrackPoint({10, 10});
  hover_.SetRect(QRect(0, 0, 10, 10));
  EXPECT_FALSE(hover_.Tracking());
  EXPECT_EQ(hover_.LastPoint(), QPoint(-1, -1));
  EXPECT_TRUE(Hovers.empty());
}

}  // namespace
