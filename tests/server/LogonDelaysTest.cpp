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

// Names compare as account names do: another case is the same pair.
TEST(LogonDelays, ANameInAnotherCaseIsTheSamePair) {
  TLogonDelays delays;
  const TDelayClock::time_point t0 = TDelayClock::now();
  delays.NoteFailure("Ann", "127.0.0.1", t0);
  EXPECT_EQ(delays.NotBefore("ANN", "127.0.0.1", t0), t0 + milliseconds(250));
  delays.NoteSuccess("ann", "127.0.0.1");
  EXPECT_EQ(delays.Size(), 0u);
}

// The standing orders checks that are due at once: an address some user
// logs on from and that failed nothing lately stands first, a new one
// next; another name from a failing address stands behind them but before
// the failing pair itself; failures far apart start the address's count
// again.
TEST(LogonDelays, TheStandingCountsThePairsAndTheAddresssRecentFailures) {
  TLogonDelays delays;
  const TDelayClock::time_point t0 = TDelayClock::now();
  delays.NoteSuccess("ann", "127.0.0.1");
  delays.NoteSuccess("ann", "10.0.0.9");
  for (int i = 0; i < 3; ++i) delays.NoteFailure("admin", "10.0.0.9", t0 + seconds(i));
  const TDelayClock::time_point t1 = t0 + seconds(3);
  EXPECT_EQ(delays.Standing("ann", "127.0.0.1", t1), 0u);
  EXPECT_EQ(delays.Standing("ann", "10.0.0.7", t1), 1u) << "no logon has succeeded from it";
  EXPECT_EQ(delays.Standing("ann", "10.0.0.9", t1), 3u);
  EXPECT_EQ(delays.Standing("admin", "10.0.0.9", t1), 6u);
  // Long quiet: the address's count has lapsed, the pair's own stays until a success.
  const TDelayClock::time_point later = t1 + seconds(60);
  EXPECT_EQ(delays.Standing("ann", "10.0.0.9", later), 0u);
  EXPECT_EQ(delays.Standing("admin", "10.0.0.9", later), 3u);
  delays.NoteFailure("bob", "10.0.0.9", later);
  EXPECT_EQ(delays.Standing("ann", "10.0.0.9", later), 1u);
}

// The addresses that logons succeeded from are kept up to the table's
// size, the one whose last success is oldest going first.
TEST(LogonDelays, TheAddressesOfSuccessesAreBounded) {
  TLogonDelays delays(2);
  const TDelayClock::time_point t0 = TDelayClock::now();
  delays.NoteSuccess("ann", "a");
  delays.NoteSuccess("ann", "b");
  delays.NoteSuccess("ann", "a");  // "b" is now the oldest
  delays.NoteSuccess("ann", "c");
  EXPECT_EQ(delays.Standing("x", "a", t0), 0u);
  EXPECT_EQ(delays.Standing("x", "b", t0), 1u);
  EXPECT_EQ(delays.Standing("x", "c", t0), 0u);
}
