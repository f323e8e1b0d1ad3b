// The growing wait of a repeating logon caller, per account name and peer.
#include <gtest/gtest.h>

#include "server/LogonDelays.h"

using namespace std::chrono;
using TDelayClock = TLogonDelays::TClock;

TEST(LogonDelays, TheWaitDoublesFromAQuarterSecondUpToThirtySeconds) {
  const struct {
    int Failures;
    int Ms;
  } cases[] = {{0, 0}, {1, 250}, {2, 500}, {3, 1000}, {7, 16000}, {8, 30000}, {9, 30000}, {60, 30000}, {1000, 30000}};
  for (const auto& c : cases) EXPECT_EQ(TLogonDelays::DelayAfter(c.Failures), milliseconds(c.Ms)) << c.Failures;
}

TEST(LogonDelays, EachFailureOfAPairPushesItsNextCheckFurtherAndSuccessForgetsIt) {
  TLogonDelays delays;
  const TDelayClock::time_point t0 = TDelayClock::now();
  EXPECT_LE(delays.NotBefore("ann", "127.0.0.1", t0), t0);
  delays.NoteFailure("ann", "127.0.0.1", t0);
  EXPECT_EQ(delays.NotBefore("ann", "127.0.0.1", t0), t0 + milliseconds(250));
  delays.NoteFailure("ann", "127.0.0.1", t0 + seconds(1));
  EXPECT_EQ(delays.NotBefore("ann", "127.0.0.1", t0), t0 + seconds(1) + milliseconds(500));
  // Another name from the same peer, and the same name from another peer, wait for nothing.
  EXPECT_LE(delays.NotBefore("bob", "127.0.0.1", t0), t0);
  EXPECT_LE(delays.NotBefore("ann", "::1", t0), t0);
  delays.NoteSuccess("ann", "127.0.0.1");
  EXPECT_LE(delays.NotBefore("ann", "127.0.0.1", t0 + seconds(1)), t0 + seconds(1));
  EXPECT_EQ(delays.Size(), 0u);
}

TEST(LogonDelays, AFullTableForgetsQuietPairsFirstAndNeverGrowsPastItsSize) {
  TLogonDelays delays(3);
  const TDelayClock::time_point t0 = TDelayClock::now();
  delays.NoteFailure("quiet", "a", t0);
  delays.NoteFailure("busy1", "a", t0 + seconds(40));
  delays.NoteFailure("busy2", "a", t0 + seconds(40));
  delays.NoteFailure("new", "a", t0 + seconds(41));  // "quiet" is past the longest wait
  EXPECT_EQ(delays.Size(), 3u);
  EXPECT_LE(delays.NotBefore("quiet", "a", t0 + seconds(41)), t0 + seconds(41));
  EXPECT_GT(delays.NotBefore("busy1", "a", t0 + seconds(40)), t0 + seconds(40));
  for (int i = 0; i < 10; ++i) delays.NoteFailure("name" + std::to_string(i), "a", t0 + seconds(42));
  EXPECT_EQ(delays.Size(), 3u);
}
