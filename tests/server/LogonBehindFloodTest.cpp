// A user logging on while others keep sending wrong passwords, against the
// server program: eight connections at the user's very address - an office
// behind one router - cycling wrong passwords over twenty accounts, which
// keep the address's budget of wrong passwords spent and its places taken,
// or a stranger at another address repeating wrong passwords for the
// user's own name, whose growing delay (seconds by then) belongs to that
// name and that address. The user's right password goes through about as
// fast as without the flood, every time; behind the flood it would wait its
// turn for seconds. (A user at the very address of a stranger guessing the
// user's own name meets that name's growing delay: that address has earned
// it, whoever sends from there.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "RawFlood.h"
#include "ServerTestUtil.h"
#include "testsupport/LiveClient.h"

#ifdef CV_SERVER_PATH

// In the helpers' namespace, so that nothing leaks into the tests compiled
// in one unit with these.
namespace servertest {
namespace {

using std::chrono::milliseconds;

// What a flood at the user's own address may add to the user's logon: the
// requirement is "within a second"; a quiet logon's time on this machine,
// measured before the flood (a slow hash on a busy machine), comes on top,
// three times over, because on a machine whose cores are all busy the
// flood's callers and the server's work on them take their share of the
// processor from the logon too. Behind the flood the logon waits several
// seconds: for the flood's checks ahead of it in the address's line, each
// at the budget's rate of one a second, or for the name's growing delay.
constexpr milliseconds kFloodAllowance(1500);
constexpr int kQuietShares = 3;
constexpr int kFloodNames = 20;

struct TFloodCase {
  const char* what;
  const char* address;  // the flood's
  const char* userAddress;
  const char* user;
  int connections;
  bool ownName;  // the flood guesses the user's own name, else kFloodNames others
  // Answers the flood has had before the user logs on: past the address's
  // burst of wrong passwords, or past the name's growing delay of 8 s.
  int answersFirst;
};

const TFloodCase kFloodCases[] = {
    {"eight connections cycling wrong passwords over many names", "127.0.0.2", "127.0.0.2", "ann", 8, false, 16},
    {"a stranger elsewhere repeating wrong passwords for the user's own name", "127.0.0.3", "127.0.0.4", "carol", 1,
     true, 6},
};

class LogonBehindFlood : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Start()) << Server.Err();
    ASSERT_TRUE(Admin.ConnectAndCreateAdministrator(Server.Address(), "admin", "secret"));
    for (const char* user : {"ann", "carol"}) ASSERT_TRUE(Admin.NewAccount(user, std::string(user) + "-pw"));
    for (int i = 0; i < kFloodNames; ++i) ASSERT_TRUE(Admin.NewAccount(FloodName(i), "not guessed"));
    ASSERT_TRUE(Admin.AllowOtherComputers());
    Port = Server.Port();
  }
  static std::string FloodName(int i) { return "name" + std::to_string(i); }

  TTimedLogon UserLogon(const TFloodCase& c) {
    const TTimedLogon logon = LogOn(Port, c.userAddress, c.user, std::string(c.user) + "-pw");
    EXPECT_EQ(logon.Code, 0x8008) << "value " << logon.Value;
    return logon;
  }

  testsupport::TServerProcess Server{JoinPath(DataDir(), "logon-behind-flood-server")};
  testsupport::TLiveClient Admin;
  int Port = 0;
};

}  // namespace

TEST_F(LogonBehindFlood, TheRightPasswordFromTheFloodingAddressGoesThroughAboutAsFastAsWithoutIt) {
  for (const TFloodCase& c : kFloodCases) {
    SCOPED_TRACE(c.what);
    milliseconds quiet{0};
    for (int i = 0; i < 3; ++i) quiet = std::max(quiet, UserLogon(c).Took);

    std::vector<std::string> names;
    if (c.ownName)
      names.push_back(c.user);
    else
      for (int i = 0; i < kFloodNames; ++i) names.push_back(FloodName(i));
    TCyclingLogons flood(Port, c.address, c.connections, names);
    ASSERT_TRUE(WaitFor([&] { return flood.Answers() >= c.answersFirst; }, kFloodPatienceMs)) << flood.Answers();
    ASSERT_EQ(flood.Connected(), c.connections);

    milliseconds worst{0};
    for (int i = 0; i < 3; ++i) worst = std::max(worst, UserLogon(c).Took);
    EXPECT_LT(worst, quiet * kQuietShares + kFloodAllowance) << "quiet: " << quiet.count() << " ms";
    std::printf("%s: %lld ms at the slowest, %lld ms without the flood; %d flood answers\n", c.what,
                static_cast<long long>(worst.count()), static_cast<long long>(quiet.count()), flood.Answers());
  }
}

}  // namespace servertest

#endif
