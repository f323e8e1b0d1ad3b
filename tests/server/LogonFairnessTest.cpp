// Callers at 70 loopback addresses, five connections each, send wrong
// logons and send them again as soon as they are answered, against the
// server program: an honest user at 127.0.0.1, and another user at one of
// the flooding addresses, are logged on - never answered "busy".
#include <gtest/gtest.h>


#include "RawFlood.h"
#include "ServerTestUtil.h"
#include "core/records/ServerConfig.h"
#include "testsupport/LiveClient.h"

#ifdef CV_SERVER_PATH

using namespace servertest;

namespace {

constexpr int kManyAddresses = 70;
constexpr int kCallersPerAddress = 5;

}  // namespace

TEST(LogonFairness, ManyFloodingAddressesLeaveAnHonestLogonServed) {
  testsupport::TServerProcess server(JoinPath(DataDir(), "many-addresses-server"));
  // The flood's wrong logons of one name are checked one a second: the last
  // addresses' first answers come after longer than a connection may stay
  // without a logon by default, and each address must be answered here.
  ASSERT_TRUE(server.SetMachineSettings({{"LogonSeconds", 3600}}));
  ASSERT_TRUE(server.Start()) << server.Err();
  testsupport::TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndCreateAdministrator(server.Address(), "admin", "secret"));
  ASSERT_TRUE(admin.NewAccount("ann", "ann-pw"));
  ASSERT_TRUE(admin.NewAccount("bob", "bob-pw"));
  ASSERT_TRUE(admin.AllowOtherComputers());

  TSpinningLogons flood(server.Port(), kManyAddresses, kCallersPerAddress);
  ASSERT_TRUE(WaitFor([&] { return flood.Ready(); }, kFloodPatienceMs));
  ASSERT_EQ(flood.Connected(), kManyAddresses * kCallersPerAddress);
  // Every address has been answered and asked again: the flood runs.
  ASSERT_TRUE(WaitFor([&] { return flood.AddressesAnswered() == kManyAddresses; }, kFloodPatienceMs));

  for (int i = 0; i < 3; ++i) {
    const TTimedLogon ann = LogOn(server.Port(), "127.0.0.1", "ann", "ann-pw");
    EXPECT_EQ(ann.Code, 0x8008) << "value " << ann.Value;
    // Bob shares an address with a flooder, not its name.
    const TTimedLogon bob = LogOn(server.Port(), FloodAddress(i).c_str(), "bob", "bob-pw");
    EXPECT_EQ(bob.Code, 0x8008) << "value " << bob.Value;
  }
  std::printf("%d flood answers, %d of them busy\n", flood.Answers(), flood.Busy());
}

#endif
