/*
 * Runs TProjectClock on a time the tests move by hand and checks how session, project and paused
 * time grow.
 */
#include "browser/session/ProjectClock.h"

#include <gtest/gtest.h>

namespace {

// The clock's times are fractions of a day.
constexpr double kSecond = 1.0 / 86400.0;

class ProjectClock : public testing::Test {
 protected:
  void Advance(int64_t seconds) { now += seconds * 1000; }
  int64_t now = 5000000;
  // The clock sees Advance at once, because it reads now through the lambda.
  TProjectClock clock{[this] { return now; }};
};

}  // namespace

TEST_F(ProjectClock, StoredTimePlusActiveTimeShowsHoursAndMinutes) {
  EXPECT_EQ(clock.TimeText(true), "0:00");
  // 1.5 hours are stored, 5400 seconds; with 90 more the total is 5490, shown as 1:31.
  clock.StartClock(0, 1.5 / 24);
  Advance(90);
  EXPECT_EQ(clock.TimeText(true), "1:31");
  EXPECT_EQ(clock.TimeText(false), "0:00") << "no project open";
  EXPECT_NEAR(clock.GetSessionTime(), 90 * kSecond, 1e-9);
  EXPECT_EQ(clock.ProjectSeconds(), 5490);
  // 5519 seconds are 1:31:59; the seconds are cut, not rounded.
  Advance(29);
  EXPECT_EQ(clock.TimeText(true), "1:31");
  Advance(1);
  EXPECT_EQ(clock.TimeText(true), "1:32");
}

TEST_F(ProjectClock, StartingARunningClockKeepsItsStart) {
  clock.StartClock(0, 0);
  const auto since = clock.ActiveSince();
  ASSERT_TRUE(since);
  Advance(10);
  clock.SetClockActive(true);
  EXPECT_EQ(clock.ActiveSince(), since);
  EXPECT_NEAR(clock.GetProjectTime(), 10 * kSecond, 1e-9);
}

TEST_F(ProjectClock, APauseAddsOnlyToThePausedTime) {
  // Paused time comes first, then active time: 100 and 1000 seconds.
  clock.StartClock(100 * kSecond, 1000 * kSecond);
  Advance(60);
  clock.SetClockActive(false);
  EXPECT_FALSE(clock.Running());
  Advance(30);
  EXPECT_NEAR(clock.GetProjectTime(), 1060 * kSecond, 1e-9);
  EXPECT_NEAR(clock.GetSessionTime(), 60 * kSecond, 1e-9);
  EXPECT_NEAR(clock.GetPausedTime(), 130 * kSecond, 1e-9);
  clock.SetClockActive(false);  // pausing again counts the pause once
  Advance(20);
  EXPECT_NEAR(clock.GetPausedTime(), 150 * kSecond, 1e-9);
  clock.SetClockActive(true);
  // Running again, the 40 seconds go to the active times: 1000 + 60 + 40 = 1100.
  Advance(40);
  EXPECT_NEAR(clock.GetPausedTime(), 150 * kSecond, 1e-9);
  EXPECT_NEAR(clock.GetProjectTime(), 1100 * kSecond, 1e-9);
  EXPECT_NEAR(clock.GetSessionTime(), 100 * kSecond, 1e-9);
}

TEST_F(ProjectClock, StartingAgainBeginsANewSession) {
  clock.StartClock(0, 0);
  Advance(50);
  // The restart passes zeros, so the first 50 seconds vanish from both times.
  clock.StartClock(0, 0);
  Advance(5);
  EXPECT_NEAR(clock.GetSessionTime(), 5 * kSecond, 1e-9);
  EXPECT_NEAR(clock.GetProjectTime(), 5 * kSecond, 1e-9);
}
