// A logged-on client that reads nothing while another client's chat lines
// go to everybody, on the in-process server over real connections: the
// lines it cannot take are left out for it - what waits to be sent to it
// stays bounded - while a client that reads gets every one.
#include "RawFlood.h"
#include "SessionTestUtil.h"
#include "rpc/orpc.h"
#include "server/Collaboration.h"

using namespace servertest;

namespace {

class SlowRecipient : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    std::string ports;
    OnServer([&] {
      ports = Server->Listener->Ports();
      // Pace enough for a flood of lines (the pace is another test's matter).
      Server->Settings.PostsPerSecond = 1000;
      Server->Settings.PostBurst = 100000;
    });
    Port = std::stoi(ports.substr(ports.rfind(':') + 1));
    NewUser("ann", "pw");
  }
  // What waits to be sent to the session's client, in bytes.
  size_t Waiting(uint32_t handle) {
    size_t bytes = 0;
    OnServer([&] {
      TBrowserSClient* session = Server->Collaboration().SessionOfHandle(handle);
      ASSERT_TRUE(session && session->RPC());
      bytes = session->RPC()->SendQueueBytes();
    });
    return bytes;
  }
  int Port = 0;
};

}  // namespace

TEST_F(SlowRecipient, LinesALaggingClientCannotTakeAreLeftOutForIt) {
  // The sleeper logs on and then reads nothing at all.
  TRawClient sleeper(Port);
  const uint32_t sleeperHandle = SayHello(sleeper);
  ASSERT_NE(sleeperHandle, 0u);
  ASSERT_TRUE(RawLogOn(sleeper, sleeperHandle, "ann", "pw"));
  // Far more than a client's socket holds: 60,000 lines of some 400 bytes.
  constexpr int kLines = 60000;
  const std::string padding(300, 'x');
  int heard = 0;
  {
    TRawPoster poster(Port, "ann", "pw", [&padding](TRawClient& client, uint32_t handle, int n) {
      return SendChatLine(client, handle, std::to_string(n) + padding);
    }, kLines);
    ASSERT_TRUE(WaitFor([&] { return poster.Sent() == kLines; }, kFloodPatienceMs));
    poster.Stop();
    ASSERT_TRUE(poster.Answered()) << "every line was handled";
  }
  const size_t waiting = Waiting(sleeperHandle);
  EXPECT_LT(waiting, 2u * 1024 * 1024) << "what waits for the sleeper is bounded";
  EXPECT_GT(waiting, 0u) << "it did lag";
  // A client that reads gets every line (its own included).
  TRawClient reader(Port);
  const uint32_t readerHandle = SayHello(reader);
  ASSERT_TRUE(RawLogOn(reader, readerHandle, "ann", "pw"));
  {
    TRawPoster poster(Port, "ann", "pw", [](TRawClient& client, uint32_t handle, int n) {
      return SendChatLine(client, handle, "after " + std::to_string(n));
    }, 10);
    ASSERT_TRUE(WaitFor([&] { return poster.Sent() == 10; }, kFloodPatienceMs));
    poster.Stop();
  }
  TRawPacket p;
  while (heard < 10 && reader.NextMessage(p, 10000)) heard += p.Code == chUserCommand ? 1 : 0;
  EXPECT_EQ(heard, 10);
}
