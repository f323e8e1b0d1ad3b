// The pace of large requests on a connection that carries more than one
// session, on the in-process server over a real connection: each large
// request goes at the pace of the account its session is for, whichever
// session logged on last and whatever became of it; and a session whose
// pace holds already lets no large request through unpaced.
#include <chrono>
#include <string>

#include "RawFlood.h"
#include "SessionTestUtil.h"
#include "rpc/orpc.h"
#include "server/Collaboration.h"
#include "server/OBrowserSClient.h"

using namespace servertest;

namespace {

// 256 KB a second after a burst of one largest packet: a second 1 MB
// request of one account waits nearly four seconds.
constexpr uint32_t kBytesPerSecond = 256 * 1024;
constexpr size_t kLargeText = 1000000;
// Well below that wait, and never reached by a request that does not wait
// (a busy machine only makes the wait longer).
constexpr auto kPacedAtLeast = std::chrono::milliseconds(2000);

class LargeRequestGate : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    OnServer([&] {
      Server->Settings.LargeRequestBytesPerSecond = kBytesPerSecond;
      Server->Settings.LargeRequestBurstBytes = 1;  // the largest packet's worth, the least it may be
    });
    Port = ListenPort();
  }
  int Port = 0;
};

}  // namespace

// A connection with two sessions, ann's and then bob's logged on, ann's
// burst spent before bob's logon: ann's next large request goes at ann's
// pace, not at the pace of bob's account, whose session logged on last, nor
// unpaced once bob's session has logged off or closed (and ann's session
// still takes large requests then).
TEST_F(LargeRequestGate, ALargeRequestGoesAtThePaceOfTheAccountOfItsSession) {
  enum TThen { tStays, tLogsOff, tCloses };
  struct TCase {
    TThen Then;
    const char* What;
  };
  const TCase cases[] = {
      {tStays, "bob's session stays logged on"},
      {tLogsOff, "bob's session logs off"},
      {tCloses, "bob's session closes"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string ann = "ann" + std::to_string(n), bob = "bob" + std::to_string(n);
    ++n;
    ASSERT_NE(NewUser(ann, "ann-pw"), 0);
    ASSERT_NE(NewUser(bob, "bob-pw"), 0);
    TRawClient client(Port);
    const uint32_t annSession = SayHello(client), bobSession = SayHello(client);
    ASSERT_NE(annSession, 0u);
    ASSERT_NE(bobSession, 0u);
    ASSERT_TRUE(RawLogOn(client, annSession, ann, "ann-pw"));
    const std::string large(kLargeText, 'a');
    ASSERT_TRUE(SendEchoOf(client, annSession, 1, large));
    ASSERT_EQ(EchoAnswer(client, 1), long{kLargeText}) << "ann's burst";
    // Bob's account has its whole burst.
    ASSERT_TRUE(RawLogOn(client, bobSession, bob, "bob-pw"));
    if (c.Then == tLogsOff) ASSERT_TRUE(RawLogOff(client, bobSession));
    if (c.Then == tCloses) ASSERT_TRUE(client.Send(opCloseSession, bobSession));
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(SendEchoOf(client, annSession, 2, large));
    ASSERT_EQ(EchoAnswer(client, 2), long{kLargeText}) << "served in the end, not refused";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    EXPECT_GE(took, kPacedAtLeast) << "ann's second large request was answered after " << took.count() << " ms";
  }
}

// While a session's pace holds (its posts came too fast), a large request
// of its account that the pace does not allow waits as well: it is not
// served because a hold is on already.
TEST_F(LargeRequestGate, ALargeRequestWaitsWhileItsSessionsPaceHolds) {
  ASSERT_NE(NewUser("carol", "carol-pw"), 0);
  TRawClient client(Port);
  const uint32_t handle = SayHello(client);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(RawLogOn(client, handle, "carol", "carol-pw"));
  OnServer([&] {
    TBrowserSClient* session = Server->Collaboration().SessionOfHandle(handle);
    ASSERT_NE(session, nullptr);
    // Posts past the burst: the pace holds the session's requests.
    int posts = 0;
    while (session->PostAllowed()) ASSERT_LT(++posts, 100000);
    // The account's burst of large requests, then one more.
    EXPECT_TRUE(session->LargeRequestAllowed(kRPCMaxPacket));
    EXPECT_FALSE(session->LargeRequestAllowed(kRPCMaxPacket)) << "served while the pace held";
  });
}
