/*
 * Checks when window timers tick and what Set, Kill and Deliver do to them. Two tests use a manual
 * clock that moves only on Advance, so the tick times are exact; the last one lets Qt timers run
 * in the event loop.
 */
#include "ui/forms/WindowTimers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Messages.h"

TEST(WindowTimers, SettingAgainRestartsAndForeignIdsAreIgnored) {
  TManualTimerClock clock;
  std::vector<std::pair<int64_t, uintptr_t>> ticks;
  TWindowTimers timers([&](uintptr_t id) { ticks.push_back({clock.NowMs(), id}); }, &clock);
  timers.Set(1, 1000);
  timers.Set(7, 400);
  clock.Advance(900);
  timers.Set(1, 1000);  // killed first: its next tick is 1000 ms from now
  EXPECT_EQ(timers.Interval(1), 1000);
  clock.Advance(1200);
  // Timer 1 was set again at 900, so it ticks at 1900 instead of 1000. Timer 7 keeps its 400 ms
  // rhythm up to the end at 900 + 1200 = 2100.
  const std::vector<std::pair<int64_t, uintptr_t>> expected = {{400, 7}, {800, 7}, {1200, 7}, {1600, 7},
                                                               {1900, 1}, {2000, 7}};
  EXPECT_EQ(ticks, expected);

  ticks.clear();
  timers.Deliver(3);  // never set: a stale or foreign id
  EXPECT_TRUE(ticks.empty());
  EXPECT_TRUE(timers.Kill(7));
  EXPECT_FALSE(timers.Kill(7));
  timers.Deliver(7);
  EXPECT_TRUE(ticks.empty());
  EXPECT_EQ(timers.Interval(7), 0);
}

TEST(WindowTimers, ATickMayKillOrSetTimers) {
  TManualTimerClock clock;
  std::vector<uintptr_t> ticks;
  // The callback is built before the timers object exists, so it reaches it through this pointer,
  // which must be set before the first Advance.
  TWindowTimers* self = nullptr;
  TWindowTimers timers(
      [&](uintptr_t id) {
        ticks.push_back(id);
        if (id == 4) {  // a warning that arms the expiry and ends itself
          self->Kill(4);
          self->Set(5, 300);
        }
      },
      &clock);
  self = &timers;
  timers.Set(4, 100);
  clock.Advance(1000);
  // Timer 4 ticks once at 100; timer 5 then ticks at 400, 700 and 1000, the end of the Advance
  // included.
  EXPECT_EQ(ticks, (std::vector<uintptr_t>{4, 5, 5, 5}));
  EXPECT_FALSE(timers.IsSet(4));
}

TEST(WindowTimers, QtTimersTickWithoutAClock) {
  int ticks = 0;
  TWindowTimers timers([&](uintptr_t) { ++ticks; });
  timers.Set(10, 20);
  EXPECT_TRUE(ProcessMessagesUntil([&] { return ticks >= 2; }, 5000));
  timers.KillAll();
  const int after = ticks;
  ProcessMessages(100);
  EXPECT_EQ(ticks, after);
}
