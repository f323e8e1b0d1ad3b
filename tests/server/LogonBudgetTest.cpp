// Wrong passwords cycled over many names from one address, or sent for one
// name from many addresses, on the in-process server over real
// connections: the passwords the server compares for them, counted in its
// status log against the times it stamped there, stay within the
// address's or the name's budget, and honest users still log on meanwhile.
#include <memory>
#include <string>
#include <vector>

#include "RawFlood.h"
#include "SessionTestUtil.h"
#include "server/CheckBudgets.h"
#include "server/ServerControl.h"

using namespace servertest;

namespace {

constexpr double kStatusSecondsPerDay = 86400.0;
// Failures the test waits for: past the budget's burst, into its rate.
constexpr int kFailuresSeen = TCheckBudgets::kBurst + 6;

class LogonBudget : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    std::string ports;
    OnServer([&] {
      ports = Server->Listener->Ports();
      Server->ServerControl().SetAcceptAll(true);  // callers at other loopback addresses
    });
    Port = std::stoi(ports.substr(ports.rfind(':') + 1));
  }

  // The server's stamps of its failed logons, oldest first (in days); read
  // on the server thread while the flood's logons are still under way.
  std::vector<double> FailureTimes() {
    std::vector<double> times;
    Server->RunInThread([&] {
      TStatusItemRec line;
      for (int i = 0; Server->StatusLines.GetItem(i, line); ++i)
        if (line.Text.find("login attempt failed") != std::string::npos) times.push_back(line.Time);
      return 1;
    });
    return times;
  }
  // Waits for the flood's failures, then checks that, over the time the
  // server stamped them, they kept within one budget: its burst and what
  // the callers' first attempts may take ahead of it, then its rate (one
  // more for the stamps' whole milliseconds).
  void ExpectFailuresWithinOneBudget() {
    ASSERT_TRUE(WaitFor([&] { return FailureTimes().size() >= static_cast<size_t>(kFailuresSeen); }, kFloodPatienceMs));
    const std::vector<double> times = FailureTimes();
    const double seconds = (times.back() - times.front()) * kStatusSecondsPerDay;
    const double allowed = TCheckBudgets::kBurst + TCheckBudgets::kAhead + TCheckBudgets::kPerSecond * seconds + 1;
    EXPECT_LE(static_cast<double>(times.size()), allowed) << times.size() << " wrong passwords compared in " << seconds << " s";
  }

  int Port = 0;
};

}  // namespace

TEST_F(LogonBudget, WrongPasswordsOverManyNamesFromOneAddressSpendItsBudget) {
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) names.push_back("user" + std::to_string(i));
  for (const std::string& name : names) NewUser(name, name + "-pw");
  NewUser("ann", "ann-pw");
  TCyclingLogons flood(Port, "127.0.0.1", 4, names);
  ExpectFailuresWithinOneBudget();
  // Another user at the flood's own computer, and one at another, log on.
  EXPECT_EQ(LogOn(Port, "127.0.0.1", "ann", "ann-pw").Code, 0x8008);
  EXPECT_EQ(LogOn(Port, "127.0.0.2", "user7", "user7-pw").Code, 0x8008);
}

TEST_F(LogonBudget, WrongPasswordsForOneNameFromManyAddressesSpendItsBudget) {
  NewUser("carol", "carol-pw");
  NewUser("ann", "ann-pw");
  // Carol's computer is one users have logged on from before.
  ASSERT_EQ(LogOn(Port, "127.0.0.1", "ann", "ann-pw").Code, 0x8008);
  TSpinningLogons flood(Port, 30, 1, "carol");
  ExpectFailuresWithinOneBudget();
  // The name under attack still logs on with its password from there, and
  // another user at a flooding address too.
  EXPECT_EQ(LogOn(Port, "127.0.0.1", "carol", "carol-pw").Code, 0x8008);
  EXPECT_EQ(LogOn(Port, FloodAddress(0).c_str(), "ann", "ann-pw").Code, 0x8008);
}
