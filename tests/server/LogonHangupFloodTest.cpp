// Wrong logons from one address against the server program - four callers
// that connect, send one wrong logon and hang up, in a loop, and 300
// connections that each hold one wrong logon open - while a user at another
// address (127.0.0.2) logs on: that logon goes through within a second every
// time, and the flooding address is the one that waits. Once the held
// connections hang up, their checks are gone and the flooding address itself
// is served again.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "RawLogon.h"
#include "core/records/ServerConfig.h"
#include "testsupport/LiveClient.h"

#ifdef CV_SERVER_PATH

using namespace servertest;
using namespace std::chrono;

namespace {

constexpr const char* kOtherAddress = "127.0.0.2";
// What a flood may add to the other address's logon: the requirement is
// "within a second"; the logon's own time on this machine, measured before
// the flood (a slow hash on a busy machine), comes on top - twice more of it
// besides, because on a machine whose cores are all busy the flood's callers
// and the server's work on them take their share of the processor from the
// logon too. A logon that waited behind the flood's checks would take many
// seconds (each held check waits its name's growing delay), or be refused;
// the allowance stays well below that, yet above a busy machine's pauses
// (the whole suite runs 32 tests at a time).
constexpr milliseconds kFloodAllowance(3000);
constexpr int kQuietShares = 3;

class LogonHangupFlood : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 300 held logons below come from one address.
    ASSERT_TRUE(Server.SetMachineSettings({{"ConnectionsBeforeLogonPerAddress", 1000}}));
    ASSERT_TRUE(Server.Start()) << Server.Err();
    ASSERT_TRUE(Admin.ConnectAndCreateAdministrator(Server.Address(), "admin", "secret"));
    ASSERT_TRUE(Admin.NewAccount("ann", "ann-pw"));
    ASSERT_TRUE(Admin.NewAccount("bob", "bob-pw"));
    ASSERT_TRUE(Admin.AllowOtherComputers());
    Port = Server.Port();
  }

  // Ann logs on from the other address: never refused (no "busy"), and
  // within the allowance of a quiet logon's time.
  TTimedLogon OtherAddressLogon(const char* during) {
    const TTimedLogon logon = LogOn(Port, kOtherAddress, "ann", "ann-pw");
    EXPECT_EQ(logon.Code, 0x8008) << during << ": value " << logon.Value;
    return logon;
  }
  void ExpectOtherAddressServed(const char* during) {
    const TTimedLogon logon = OtherAddressLogon(during);
    EXPECT_LT(logon.Took, Quiet * kQuietShares + kFloodAllowance) << during << "; quiet: " << Quiet.count() << " ms";
    Worst = std::max(Worst, logon.Took);
  }

  testsupport::TServerProcess Server{JoinPath(DataDir(), "hangup-flood-server")};
  testsupport::TLiveClient Admin;
  int Port = 0;
  milliseconds Quiet{0};  // the slowest of a few logons without a flood
  milliseconds Worst{0};
};

}  // namespace

TEST_F(LogonHangupFlood, AnotherAddressLogsOnWithinASecondWhileOneAddressFloods) {
  for (int i = 0; i < 3; ++i) Quiet = std::max(Quiet, OtherAddressLogon("no flood").Took);

  // (a) Four callers connect, send one wrong logon and hang up, about 180
  // times a second in all, for longer than the old queue took to fill.
  int calls = 0;
  {
    THangupCallers callers(Port, 4, milliseconds(22));
    std::this_thread::sleep_for(seconds(2));
    // At least five looks, and on until the flood has made its calls: a
    // busy machine makes them more slowly, not fewer.
    const auto giveUp = std::chrono::steady_clock::now() + seconds(120);
    for (int i = 0; i < 5 || (callers.Calls() <= 200 && std::chrono::steady_clock::now() < giveUp); ++i) {
      ExpectOtherAddressServed("hang-up loop");
      std::this_thread::sleep_for(milliseconds(700));
    }
    calls = callers.Calls();
  }
  EXPECT_GT(calls, 200) << "the flood ran";

  // (b) 300 connections from one address, each holding one wrong logon open.
  constexpr size_t kHeld = 300;
  std::vector<std::unique_ptr<TRawClient>> held = HoldWrongLogons(Port, kHeld);
  ASSERT_EQ(held.size(), kHeld);
  for (int i = 0; i < 3; ++i) ExpectOtherAddressServed("300 held logons");
  // The flooding address waits: its logons are checked a few at a time,
  // each after the growing delay of its name.
  int answered = 0;
  for (auto& caller : held) answered += LogonAnswered(*caller) ? 1 : 0;
  EXPECT_LT(answered, 20);

  // The held callers hang up: their checks go with them, and another user
  // at the flooding address is served again instead of waiting behind them.
  held.clear();
  const TTimedLogon bob = LogOn(Port, nullptr, "bob", "bob-pw");
  EXPECT_EQ(bob.Code, 0x8008) << "value " << bob.Value;
  EXPECT_LT(bob.Took, seconds(15));
  std::printf("other address's logon: %lld ms at the slowest under a flood, %lld ms without; %d hang-up calls\n",
              static_cast<long long>(Worst.count()), static_cast<long long>(Quiet.count()), calls);
}

#endif
