// The idle-time watcher: when it fires, its suspension around the handler,
// the warning after 20 s, and nesting that never goes below zero.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/InactivityTimer.h"

TEST(InactivityTimer, FiresAtTheLimitSuspendedAndWarnsAfterTwentySeconds) {
  TInactivityTimer timer;
  int fired = 0, suspendedInHandler = 0;
  timer.OnInactive = [&] {
    ++fired;
    suspendedInHandler = timer.SuspendCount();
  };
  timer.TimeoutMinutes = 2;
  EXPECT_FALSE(timer.Check(0, 500000)) << "disabled: no warning";
  timer.SetEnabled(true, 1000);
  // Input before enabling does not count: idle is measured from 1000.
  EXPECT_FALSE(timer.Check(0, 21000));
  EXPECT_TRUE(timer.Check(0, 21001));
  EXPECT_FALSE(timer.Check(30000, 45000)) << "fresh input";
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(timer.Check(30000, 30000 + 119999));
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(timer.Check(30000, 30000 + 120000));
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(suspendedInHandler, 1);
  EXPECT_EQ(timer.SuspendCount(), 0);
}

TEST(InactivityTimer, AHandlerThatThrowsStillResumesAndSuspensionNests) {
  TInactivityTimer timer;
  timer.SetEnabled(true, 0);
  timer.OnInactive = [] { throw std::runtime_error("handler failed"); };
  EXPECT_THROW(timer.Check(0, 1), std::runtime_error);  // limit 0: every check reaches it
  EXPECT_EQ(timer.SuspendCount(), 0);

  timer.Resume();
  EXPECT_EQ(timer.SuspendCount(), 0) << "Resume at 0 stays 0";
  timer.Suspend();
  timer.Suspend();
  EXPECT_FALSE(timer.IsWatching());
  EXPECT_FALSE(timer.Check(0, 999999)) << "suspended: no warning, no call";
  timer.Resume();
  timer.Resume();
  EXPECT_TRUE(timer.IsWatching());
  timer.SetEnabled(false, 5);
  EXPECT_FALSE(timer.IsWatching());
}
