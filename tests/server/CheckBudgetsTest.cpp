// The budgets of wrong passwords per peer address and per account name,
// and the turns of new connections from an address that keeps leaving
// without having logged on.
#include "server/AcceptPace.h"
#include "server/CheckBudgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono;

namespace {

constexpr int kBurst = static_cast<int>(TCheckBudgets::kBurst);
const milliseconds kRefill{1000 / TCheckBudgets::kPerSecond};

}  // namespace

// Cycling names from one address spends the address's budget; one name
// from many addresses spends the name's; either stops the comparisons of
// both until it refills, and other addresses and names go on.
TEST(CheckBudgets, AnAddressOverManyNamesAndANameOverManyAddressesEachGetTheirBurstThenTheRate) {
  struct TCase {
    const char* what;
    std::string (*address)(int);
    std::string (*name)(int);
  };
  const TCase cases[] = {
      {"one address, many names", [](int) { return std::string("10.0.0.1"); },
       [](int i) { return "name" + std::to_string(i); }},
      {"many addresses, one name", [](int i) { return "10.0.1." + std::to_string(i); },
       [](int i) { return std::string(i % 2 ? "Carol" : "CAROL"); }},  // names compare as account names do
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TCheckBudgets budgets;
    const auto t0 = TCheckBudgets::TClock::now();
    int i = 0;
    for (; i < kBurst; ++i) ASSERT_TRUE(budgets.Take(c.address(i), c.name(i), t0)) << i;
    EXPECT_FALSE(budgets.Take(c.address(i), c.name(i), t0));
    EXPECT_EQ(budgets.ReadyAt(c.address(i), c.name(i), t0), t0 + kRefill);
    EXPECT_TRUE(budgets.Take("10.9.9.9", "dave", t0)) << "another address and name are not held";
    EXPECT_FALSE(budgets.Take(c.address(i), c.name(i), t0 + kRefill - milliseconds(1)));
    EXPECT_TRUE(budgets.Take(c.address(i), c.name(i), t0 + kRefill));
    EXPECT_FALSE(budgets.Take(c.address(i), c.name(i), t0 + kRefill));
    // A minute later the whole burst is back, and never more.
    const auto later = t0 + minutes(1);
    for (i = 0; i < kBurst; ++i) ASSERT_TRUE(budgets.Take(c.address(i), c.name(i), later)) << i;
    EXPECT_FALSE(budgets.Take(c.address(i), c.name(i), later));
  }
}

TEST(CheckBudgets, AMatchGivesBackWhatItsComparisonTook) {
  TCheckBudgets budgets;
  const auto t0 = TCheckBudgets::TClock::now();
  for (int i = 0; i < 10 * kBurst; ++i) {
    ASSERT_TRUE(budgets.Take("10.0.0.1", "ann", t0)) << i;
    budgets.GiveBack("10.0.0.1", "ann");
  }
  EXPECT_EQ(budgets.ReadyAt("10.0.0.1", "ann", t0), t0);
}

// A first attempt may be compared up to kAhead ahead of a spent budget, of
// an address or of a name, and no further; what it took ahead refills
// before any other comparison there may start, and a match gives it back.
TEST(CheckBudgets, AFirstAttemptGoesALittleAheadOfASpentBudgetWhichRefillsThatFirst) {
  constexpr int kAhead = static_cast<int>(TCheckBudgets::kAhead);
  struct TCase {
    const char* what;
    std::string spent, ownAddress, ownName;  // the first attempt shares `spent` as its address or name
    bool byAddress;
  };
  const TCase cases[] = {
      {"an address's budget", "10.0.0.1", "10.0.0.1", "ann", true},
      {"a name's budget", "ann", "10.0.0.9", "ANN", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TCheckBudgets budgets;
    const auto t0 = TCheckBudgets::TClock::now();
    auto address = [&](int i) { return c.byAddress ? c.spent : "10.0.1." + std::to_string(i); };
    auto name = [&](int i) { return c.byAddress ? "name" + std::to_string(i) : c.spent; };
    for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(budgets.Take(address(i), name(i), t0)) << i;
    ASSERT_FALSE(budgets.Take(address(kBurst), name(kBurst), t0));
    EXPECT_EQ(budgets.ReadyAt(c.ownAddress, c.ownName, t0, true), t0) << "a first attempt goes at once";
    // A match gives back what it took ahead.
    ASSERT_TRUE(budgets.Take(c.ownAddress, c.ownName, t0, true));
    budgets.GiveBack(c.ownAddress, c.ownName);
    for (int i = 0; i < kAhead; ++i) ASSERT_TRUE(budgets.Take(c.ownAddress, c.ownName, t0, true)) << i;
    EXPECT_FALSE(budgets.Take(c.ownAddress, c.ownName, t0, true)) << "no further ahead";
    EXPECT_EQ(budgets.ReadyAt(c.ownAddress, c.ownName, t0, true), t0 + kRefill);
    // Everything else waits until what was taken ahead has refilled, and one more.
    const auto repaid = t0 + (kAhead + 1) * kRefill;
    EXPECT_EQ(budgets.ReadyAt(address(0), name(0), t0), repaid);
    EXPECT_FALSE(budgets.Take(address(0), name(0), repaid - milliseconds(1)));
    EXPECT_TRUE(budgets.Take(address(0), name(0), repaid));
    EXPECT_TRUE(budgets.Take("10.9.9.9", "dave", t0)) << "another address and name are not held";
  }
}

// A caller who opens a new connection for every wrong password is a first
// attempt every time: over a minute of trying every 10 ms, first or not,
// it is compared no more often than the burst, the overdraft and the rate
// allow.
TEST(CheckBudgets, FirstAttemptsOverAMinuteGetNoMoreThanTheBudgetAndItsOverdraft) {
  TCheckBudgets budgets;
  const auto t0 = TCheckBudgets::TClock::now();
  int taken = 0;
  for (int ms = 0; ms <= 60000; ms += 10)
    if (budgets.Take("10.0.0.1", "name" + std::to_string(ms % 7), t0 + milliseconds(ms), ms % 20 == 0)) ++taken;
  EXPECT_LE(taken, kBurst + static_cast<int>(TCheckBudgets::kAhead) + 60 * static_cast<int>(TCheckBudgets::kPerSecond));
  EXPECT_GE(taken, kBurst + 60 * static_cast<int>(TCheckBudgets::kPerSecond));
}

// A caller trying new addresses and names does not grow the tables past
// their capacity: refilled buckets go first, then any.
TEST(CheckBudgets, TheTablesStayWithinTheirCapacity) {
  TCheckBudgets budgets(8);
  const auto t0 = TCheckBudgets::TClock::now();
  for (int i = 0; i < 100; ++i) {
    const std::string address = "10.0.2." + std::to_string(i), name = "name" + std::to_string(i);
    for (int n = 0; n < kBurst; ++n) budgets.Take(address, name, t0 + seconds(i / 2));
    ASSERT_LE(budgets.Size(), 16u) << i;
  }
}

namespace {

// A connection arriving `now` asks for its turn and, unless refused, takes it.
int TakeTurn(TAcceptPace& pace, const std::string& address, TAcceptPace::TClock::time_point now) {
  const int wait = pace.WaitMs(address, now);
  if (wait >= 0) pace.Book(address, now);
  return wait;
}

}  // namespace

// Departures within the burst change nothing; past it the address's
// connections get turns a refill apart, in arrival order, while other
// addresses go at once; once its bucket has refilled the address goes at
// once again, and a turn further off than the longest wait is refused.
TEST(AcceptPace, AnAddressThatKeepsLeavingWaitsForTurnsAndOthersDoNot) {
  constexpr int kPaceBurst = static_cast<int>(TAcceptPace::kBurst);
  constexpr int kTurnMs = 1000 / static_cast<int>(TAcceptPace::kPerSecond);
  TAcceptPace pace;
  const auto t0 = TAcceptPace::TClock::now();
  const std::string flooding = "10.0.0.1", other = "10.0.0.2";
  for (int i = 0; i < kPaceBurst; ++i) {
    EXPECT_EQ(TakeTurn(pace, flooding, t0), 0) << i;
    pace.NoteAbandoned(flooding, t0);
  }
  // Spent: each connection arriving now gets the next turn.
  struct TArrival {
    const std::string* address;
    int expectedMs;
  };
  const TArrival arrivals[] = {
      {&flooding, 0}, {&flooding, kTurnMs}, {&other, 0}, {&flooding, 2 * kTurnMs}, {&flooding, 3 * kTurnMs},
  };
  for (const TArrival& a : arrivals) EXPECT_EQ(TakeTurn(pace, *a.address, t0), a.expectedMs) << *a.address;

  // Turns past the longest wait are refused, and refusing takes no turn.
  const int turnsInWait = static_cast<int>(TAcceptPace::kLongestWait.count()) / kTurnMs;
  int refused = 0, last = 0;
  for (int i = 0; i < turnsInWait + 5; ++i) {
    const int wait = TakeTurn(pace, flooding, t0);
    if (wait < 0)
      ++refused;
    else
      last = wait;
  }
  EXPECT_GT(refused, 0);
  EXPECT_LE(last, static_cast<int>(TAcceptPace::kLongestWait.count()));
  // A refill later the bucket holds one again, but the line still waits:
  // a newcomer takes a turn behind it.
  EXPECT_GT(TakeTurn(pace, flooding, t0 + milliseconds(kTurnMs)), 0);

  // Once the line's turns have passed, the refilled address goes at once.
  const auto later = t0 + milliseconds(last + 2 * kTurnMs);
  EXPECT_EQ(TakeTurn(pace, flooding, later), 0);
}

// Many addresses that each stay well within their own pace share one
// budget: once their departures together pass it, a connection from any of
// them waits for a shared turn (turns a shared refill apart, in arrival
// order), while an address nobody has left from still goes at once.
TEST(AcceptPace, ManyAddressesLeavingShareOneBudget) {
  constexpr int kAddresses = 70;
  constexpr int kSharedTurnMs = 1000 / static_cast<int>(TAcceptPace::kAllPerSecond);
  const int eachLeaves = static_cast<int>(TAcceptPace::kAllBurst) / kAddresses + 1;
  ASSERT_LT(eachLeaves, static_cast<int>(TAcceptPace::kBurst)) << "each address keeps within its own pace";
  TAcceptPace pace;
  const auto t0 = TAcceptPace::TClock::now();
  auto address = [](int i) { return "10.1.0." + std::to_string(i + 1); };
  // Within the shared budget, each comes at once.
  for (int i = 0; i < kAddresses; ++i) {
    EXPECT_EQ(TakeTurn(pace, address(i), t0), 0) << address(i);
    pace.NoteAbandoned(address(i), t0);
  }
  for (int round = 1; round < eachLeaves; ++round)
    for (int i = 0; i < kAddresses; ++i) pace.NoteAbandoned(address(i), t0);
  // The shared budget is spent: the next arrivals from those addresses wait
  // their turns one after another, whichever address they come from.
  struct TArrival {
    std::string Address;
    int ExpectedMs;
  };
  const TArrival arrivals[] = {
      {address(0), 0}, {address(1), kSharedTurnMs}, {"10.9.9.9", 0}, {address(2), 2 * kSharedTurnMs},
      {address(0), 3 * kSharedTurnMs},
  };
  for (const TArrival& a : arrivals) EXPECT_EQ(TakeTurn(pace, a.Address, t0), a.ExpectedMs) << a.Address;
  // Past the longest wait they are refused.
  int refused = 0;
  for (int i = 0; i < static_cast<int>(TAcceptPace::kLongestWait.count()) / kSharedTurnMs + 5; ++i)
    refused += TakeTurn(pace, address(i % kAddresses), t0) < 0 ? 1 : 0;
  EXPECT_GT(refused, 0);
  // Once the turns have passed and the budget has refilled, they go at once again.
  const auto later = t0 + TAcceptPace::kLongestWait + std::chrono::seconds(10);
  EXPECT_EQ(TakeTurn(pace, address(5), later), 0);
}

// Only leaving spends: an address whose connections log on (NoteAbandoned
// never called) never waits, however many it makes.
TEST(AcceptPace, AnAddressWhoseCallersLogOnNeverWaits) {
  TAcceptPace pace;
  const auto t0 = TAcceptPace::TClock::now();
  for (int i = 0; i < 10 * static_cast<int>(TAcceptPace::kBurst); ++i) ASSERT_EQ(TakeTurn(pace, "10.0.0.3", t0), 0) << i;
  EXPECT_EQ(pace.Size(), 0u);
}

// Asking books nothing: connections closed at once (past a bound) ask and
// leave, and the line behind them does not move. And an address whose
// departures lie back far enough that its entry has come to rest is no
// different from one nobody has left from: it goes at once even while the
// shared line is busy (a user who once cancelled a logon is not turned
// away because strangers elsewhere keep the server's line full).
TEST(AcceptPace, OnlyBookedConnectionsTakeTurnsAndAnAddressAtRestGoesAtOnce) {
  constexpr int kAddresses = 70;
  constexpr int kSharedTurnMs = 1000 / static_cast<int>(TAcceptPace::kAllPerSecond);
  TAcceptPace pace;
  const auto t0 = TAcceptPace::TClock::now();
  const std::string leftOnce = "10.2.0.200";
  pace.NoteAbandoned(leftOnce, t0 - seconds(1));
  // Many addresses leave, each within its own pace: the shared budget is spent.
  auto address = [](int i) { return "10.2.0." + std::to_string(i + 1); };
  const int eachLeaves = static_cast<int>(TAcceptPace::kAllBurst) / kAddresses + 1;
  for (int round = 0; round < eachLeaves; ++round)
    for (int i = 0; i < kAddresses; ++i) pace.NoteAbandoned(address(i), t0);
  const auto t1 = t0;
  // Asked a thousand times, booked never: the next one still gets the first turn.
  for (int i = 0; i < 1000; ++i) ASSERT_GE(pace.WaitMs(address(i % kAddresses), t1), 0) << i;
  EXPECT_EQ(TakeTurn(pace, address(0), t1), 0);
  EXPECT_EQ(TakeTurn(pace, address(1), t1), kSharedTurnMs);
  // The shared line is pushed to its longest wait by connections that do wait.
  int booked = 0;
  while (TakeTurn(pace, address(booked % kAddresses), t1) >= 0) ASSERT_LT(++booked, 10000);
  EXPECT_LT(pace.WaitMs(address(2), t1), 0) << "the shared line is full";
  // An address that keeps leaving just slowly enough to refill its bucket
  // between departures stays in the shared line all the same.
  const std::string steady = "10.3.0.1";
  for (int i = 0; i <= static_cast<int>(TAcceptPace::kRestDepartures); ++i)
    pace.NoteAbandoned(steady, t1 - milliseconds(200 * (10 - i)));
  EXPECT_LT(pace.WaitMs(steady, t1), 0) << "left four times in two seconds: not at rest";
  // The address that left once, its bucket long refilled, goes at once.
  EXPECT_EQ(pace.WaitMs(leftOnce, t1), 0);
  EXPECT_EQ(TakeTurn(pace, leftOnce, t1), 0);
  EXPECT_EQ(pace.WaitMs("10.9.9.9", t1), 0) << "an address nobody has left from";
}

namespace {

// Departures from an address of its own, booked to the longest wait: the
// shared line is full at `now`, so an address not at rest waits or is refused.
void FillSharedLine(TAcceptPace& pace, TAcceptPace::TClock::time_point now) {
  const std::string flooding = "10.8.0.1";
  for (int i = 0; i <= static_cast<int>(TAcceptPace::kAllBurst); ++i) pace.NoteAbandoned(flooding, now);
  for (int booked = 0; TakeTurn(pace, flooding, now) >= 0;) ASSERT_LT(++booked, 10000);
}

}  // namespace

// "Lately" is the last kRestWindow up to the moment asked, wherever the
// departures fall: four within a fraction of a second are many, even across
// the end of a window that the first departure long ago opened.
TEST(AcceptPace, DeparturesAreCountedOverTheWindowBeforeNow) {
  struct TCase {
    const char* what;
    std::vector<milliseconds> departures;  // after the first, which is at 0
    bool atRest;                           // 200 ms after the last
  };
  const TCase cases[] = {
      {"four in 0.4 s at the end of a window opened 30 s before", {milliseconds(29800), milliseconds(29900), milliseconds(30100), milliseconds(30200)}, false},
      {"three in 0.3 s at the end of that window", {milliseconds(29900), milliseconds(30100), milliseconds(30200)}, true},
      {"four in two seconds", {milliseconds(500), milliseconds(1000), milliseconds(2000)}, false},
      {"four over 31 seconds", {milliseconds(10000), milliseconds(20000), milliseconds(31000)}, true},
      {"three in 0.3 s long after the first", {milliseconds(40000), milliseconds(40100), milliseconds(40200)}, true},
  };
  for (const TCase& c : cases) {
    TAcceptPace pace;
    const auto t0 = TAcceptPace::TClock::now();
    const std::string address = "10.4.0.1";
    pace.NoteAbandoned(address, t0);
    for (milliseconds at : c.departures) pace.NoteAbandoned(address, t0 + at);
    const auto asked = t0 + c.departures.back() + milliseconds(200);
    FillSharedLine(pace, asked);
    EXPECT_EQ(pace.WaitMs(address, asked) == 0, c.atRest) << c.what;
  }
}

// A full table forgets first what keeps nothing, then what only counts,
// then the least recently seen: never an address that keeps leaving and
// is still being paced, only because it sorts first.
TEST(AcceptPace, AFullTableForgetsTheLeastOfWhatItHolds) {
  const auto t0 = TAcceptPace::TClock::now();
  const std::string leftLongAgo = "10.5.0.4", countedThree = "10.5.0.3", pacedFirst = "10.5.0.1",
                    newcomer = "10.5.0.9";
  TAcceptPace pace(3);
  pace.NoteAbandoned(leftLongAgo, t0 - seconds(40));
  for (int i = 3; i > 0; --i) pace.NoteAbandoned(countedThree, t0 - seconds(i));
  FillSharedLine(pace, t0);  // a third entry, busy
  pace.NoteAbandoned(newcomer, t0);
  // The one counted at three leaves once more: four within the window.
  pace.NoteAbandoned(countedThree, t0);
  EXPECT_NE(pace.WaitMs(countedThree, t0 + milliseconds(100)), 0) << "its first three departures were forgotten";

  // Every entry busy: the least recently seen starts afresh, not the first.
  TAcceptPace busy(3);
  for (int i = 0; i < static_cast<int>(TAcceptPace::kBurst) + 2; ++i) busy.NoteAbandoned(pacedFirst, t0);
  for (const char* other : {"10.5.0.2", "10.5.0.3"})
    for (int i = 0; i < static_cast<int>(TAcceptPace::kBurst) + 2; ++i) busy.NoteAbandoned(other, t0);
  EXPECT_EQ(TakeTurn(busy, pacedFirst, t0), 0);
  EXPECT_GT(TakeTurn(busy, pacedFirst, t0), 0);
  busy.NoteAbandoned(newcomer, t0);
  EXPECT_GT(busy.WaitMs(pacedFirst, t0), 0) << "the address still leaving was forgotten";
  EXPECT_EQ(busy.Size(), 3u);
}
