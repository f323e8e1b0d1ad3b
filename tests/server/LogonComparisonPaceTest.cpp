// How often the server compares logon passwords, counted by its password
// workers (TPasswordChecks::LogonsCompared) on the in-process server over
// real loopback connections: a guesser who opens a new connection for each
// guess meets the name's growing delay all the same, and holders of a
// password logging on and off in a loop are paced whatever the outcome,
// while the owner elsewhere, and another user at the same computer, still
// log on.
#include <chrono>
#include <string>
#include <vector>

#include "RawFlood.h"
#include "SessionTestUtil.h"
#include "server/ComparisonPace.h"
#include "server/ServerControl.h"

using namespace servertest;
using namespace std::chrono;

namespace {

class LogonComparisonPace : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    OnServer([&] { Server->ServerControl().SetAcceptAll(true); });  // callers at other loopback addresses
    Port = ListenPort();
  }
  uint64_t Compared() {
    uint64_t count = 0;
    Server->RunInThread([&] {
      count = Server->PasswordChecks->LogonsCompared();
      return 1;
    });
    return count;
  }
  // Waits until the server has compared `count` more logon passwords than
  // `before`: how many it had then, and how long after `start`.
  struct TCompared {
    uint64_t Count = 0;
    duration<double> Took{};
  };
  TCompared UntilCompared(uint64_t before, uint64_t count, steady_clock::time_point start) {
    TCompared seen;
    EXPECT_TRUE(WaitFor(
        [&] {
          seen = {Compared() - before, steady_clock::now() - start};
          return seen.Count >= count;
        },
        kFloodPatienceMs))
        << seen.Count;
    return seen;
  }

  int Port = 0;
};

}  // namespace

// Every guess on a new connection of its own, four at a time: the server
// compares the name from that address no more often than its growing delay
// allows (the sixth comparison comes only after the waits the first five
// failures earned), while the owner at another address logs on.
TEST_F(LogonComparisonPace, GuessesOnNewConnectionsMeetTheNamesGrowingDelay) {
  NewUser("ann", "ann-pw");
  constexpr int kComparisons = 6;
  milliseconds earned{0};
  for (int failures = 1; failures < kComparisons; ++failures) earned += TLogonDelays::DelayAfter(failures);
  const uint64_t before = Compared();
  const auto start = steady_clock::now();
  TGuessesOnNewConnections guesses(Port, "127.0.0.1", 4, "ann");
  const TCompared seen = UntilCompared(before, kComparisons, start);
  EXPECT_GE(seen.Took, earned) << seen.Count << " guesses compared in " << seen.Took.count() << " s";
  EXPECT_EQ(LogOn(Port, "127.0.0.2", "ann", "ann-pw").Code, 0x8008);
}

// Right passwords in a loop of logons and log-offs: twenty connections of
// one account, and one connection going through twenty accounts. The
// comparisons stay within the pace of the account, or of the connection,
// over the time they took; another user at the same computer logs on.
TEST_F(LogonComparisonPace, LogonLoopsWithTheRightPasswordArePacedPerAccountAndPerConnection) {
  std::vector<std::string> many;
  for (int i = 0; i < 20; ++i) many.push_back("user" + std::to_string(i));
  for (const std::string& name : many) NewUser(name, name + "-pw");
  NewUser("ann", "ann-pw");
  NewUser("bob", "bob-pw");
  const struct {
    const char* Loop;
    int Connections;
    std::vector<std::string> Names;
    const char* Password;
    uint32_t Burst, PerSecond;
  } cases[] = {
      {"one account on 20 connections", 20, {"ann"}, "ann-pw", TComparisonPace::kAccountBurst,
       TComparisonPace::kAccountPerSecond},
      {"20 accounts on one connection", 1, many, "*", TComparisonPace::kConnectionBurst,
       TComparisonPace::kConnectionPerSecond},
  };
  for (const auto& c : cases) {
    // Past the burst, well into the rate.
    const uint64_t count = c.Burst + 10 * c.PerSecond;
    const uint64_t before = Compared();
    const auto start = steady_clock::now();
    TLogonLoops loops(Port, "127.0.0.1", c.Connections, c.Names, c.Password);
    const TCompared seen = UntilCompared(before, count, start);
    const double allowed = c.Burst + c.PerSecond * seen.Took.count() + 1;
    EXPECT_LE(static_cast<double>(seen.Count), allowed)
        << c.Loop << ": " << seen.Count << " compared in " << seen.Took.count() << " s";
    EXPECT_EQ(LogOn(Port, "127.0.0.1", "bob", "bob-pw").Code, 0x8008) << c.Loop;
    EXPECT_GT(loops.Logons(), 0) << c.Loop;
  }
}
