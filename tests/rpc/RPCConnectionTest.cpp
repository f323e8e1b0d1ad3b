// Connections between real processes over loopback: the test is the client,
// tests/rpc_peer plays the server (or a misbehaving one).
#include "rpc/orpc.h"

#include <gtest/gtest.h>

#include <thread>

#include "ChopProxy.h"
#include "PeerProcess.h"
#include "TransportClient.h"
#include "core/ErrorRec.h"
#include "platform/Paths.h"
#include "rpc/RPCErrors.h"
#include "rpc/TlsChannel.h"

using namespace peer;

namespace {

std::string PeerHome(const std::string& name) { return JoinPath(DataDir(), name); }

// A misbehaving server on a free port, once it listens.
std::unique_ptr<TPeerProcess> RawServer(const std::string& scenario, int& port) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port = FreePort();
    auto p = std::make_unique<TPeerProcess>(std::vector<std::string>{"rawserve", scenario, std::to_string(port)},
                                            PeerHome("rawserve"));
    if (!p->WaitFor("LISTENING", 10000).empty()) return p;
  }
  return nullptr;
}

}  // namespace

TEST(RPCConnection, SplitsAddresses) {
  struct TCase {
    const char* Address;
    const char* Host;
    uint16_t Port;
  };
  for (const TCase& c : {TCase{"server:80x", "server", 5423}, TCase{"server:70000", "server", 5423},
                         TCase{"server:80", "server", 80}, TCase{"server", "server", 5423},
                         TCase{"server:", "server", 5423}, TCase{"10.0.0.1:0", "10.0.0.1", 0},
                         TCase{"a:1:2", "a", 5423}}) {
    std::string host;
    uint16_t port = 1;
    SplitRPCAddress(c.Address, host, port);
    EXPECT_EQ(host, c.Host) << c.Address;
    EXPECT_EQ(port, c.Port) << c.Address;
  }
}

// 5,000 notifications of 10 bytes to 64 KB and 20 of exactly 1,024,000
// bytes each way, through a proxy that cuts and joins the stream; the
// server's direction is keyed after the hello.
class RPCConnectionStream : public testing::TestWithParam<const char*> {};

TEST_P(RPCConnectionStream, ArrivesIntactAndInOrderEachWay) {
  std::unique_ptr<TPeerProcess> server;
  const int port = StartServer(server, PeerHome("server"));
  ASSERT_NE(port, 0);
  TChopProxy proxy(port, 300 * 1024);

  constexpr uint32_t kUpSeed = 11, kDownSeed = 12;
  const std::vector<uint32_t> up = PlanSizes(kUpSeed), down = PlanSizes(kDownSeed);
  ASSERT_EQ(up.size(), 5020u);

  TClient client;
  uint32_t received = 0, bad = 0;
  int64_t reportReceived = -1, reportBad = -1;
  client.Table[fnData] = [&](TRPC&, TRPCData& p, TRPCData*) {
    const uint32_t seq = received++;
    bad += !(seq < down.size() && CheckData(p, kDownSeed, seq, down[seq]));
  };
  client.Table[fnReport] = [&](TRPC&, TRPCData& p, TRPCData*) {
    reportReceived = p.GetU32();
    reportBad = p.GetU32();
  };
  ASSERT_TRUE(client.Connect(std::string(GetParam()) + ":" + std::to_string(proxy.Port())))
      << client.CloseError().Text;
  ASSERT_TRUE(client.Send(fnHello, kUpSeed));
  ASSERT_TRUE(client.Send(fnSendMe, kDownSeed));
  for (uint32_t i = 0; i < up.size(); ++i) {
    auto p = MakeData(kUpSeed, i, up[i]);
    ASSERT_TRUE(client.Rpc.Notify(p)) << i;
    if (i % 64 == 0) ProcessMessages();  // keep taking what comes back meanwhile
  }
  ASSERT_TRUE(client.Send(fnReport, 0));

  EXPECT_TRUE(ProcessMessagesUntil([&] { return (received == down.size() && reportReceived >= 0) || client.Closes(); },
                                   120000));
  EXPECT_EQ(client.Closes(), 0u) << client.CloseError().Text;
  EXPECT_EQ(received, down.size());
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(reportReceived, static_cast<int64_t>(up.size()));
  EXPECT_EQ(reportBad, 0);
  EXPECT_GT(client.Rpc.BytesSent(), 100 * 1000 * 1000 / 5);
}

INSTANTIATE_TEST_SUITE_P(RPCConnection, RPCConnectionStream, testing::Values("localhost", "127.0.0.1"));

TEST(RPCConnection, ReportsEachStepUnderItsHookId) {
  std::unique_ptr<TPeerProcess> server;
  const int port = StartServer(server, PeerHome("server"));
  ASSERT_NE(port, 0);
  TClient client;
  const std::string address = "127.0.0.1:" + std::to_string(port);
  ASSERT_TRUE(client.Connect(address));
  // A dotted address skips the look-up but still reports the step.
  EXPECT_TRUE(client.Tape.HasText(hkConnection | rcProgress, "Resolving \"127.0.0.1\""));
  EXPECT_TRUE(client.Tape.HasText(hkConnection | rcProgress, "Connecting to \"127.0.0.1\""));
  EXPECT_TRUE(client.Tape.HasText(hkConnection | rcConnected, "Connected to \"127.0.0.1\""));
  EXPECT_EQ(client.Rpc.Host(), "127.0.0.1");
  EXPECT_EQ(client.Rpc.Port(), port);

  // Connecting again while connected is refused.
  EXPECT_FALSE(client.Rpc.Connect(address));
  EXPECT_EQ(LastErr().Code, erRPCCannotConnect);
  EXPECT_EQ(LastErr().Text, "RPC cannot start Winsock connection");

  // Closing on request: one close event, with no error.
  client.Rpc.Disconnect();
  ASSERT_TRUE(client.WaitClosed());
  ProcessMessages(100);
  EXPECT_EQ(client.Closes(), 1u);
  EXPECT_EQ(client.Tape.Last(hkConnection | rcClosed)->Text, "");
  EXPECT_EQ(client.Rpc.State(), rsClosed);

  // The same object connects again.
  client.Tape.Events.clear();
  ASSERT_TRUE(client.Connect(address));
}

TEST(RPCConnection, FailuresCloseWithTheirError) {
  struct TCase {
    const char* Scenario;  // of the peer; "" for no peer at all
    uint16_t Code;
    const char* Fragment;
    uint16_t OrCode = 0;  // where the system may report it either way
  };
  const TCase cases[] = {
      // Refused at once or by the connect event, as the system likes.
      {"", erRPCConnectEvent, "Error connecting to \"127.0.0.1\" (Winsock error 111)", erRPCConnectCall},
      {"plain", erTlsFailed, "Secure connection with 127.0.0.1 could not be set up ("},
      {"silent", erTlsTimeout, "Secure connection with 127.0.0.1 was not set up within 1 seconds"},
      {"oversize", erRPCReceive, "Error receiving RPC header over 1Mb from 127.0.0.1"},
  };
  for (const TCase& c : cases) {
    // Only the silent peer waits out the handshake's bound; the others
    // keep the default, so that a busy machine's slow handshake is not
    // taken for a silent peer.
    SetTlsHandshakeTimeoutMs(std::string(c.Scenario) == "silent" ? 400 : 0);
    int port = FreePort();
    std::unique_ptr<TPeerProcess> peerProcess;
    if (*c.Scenario) {
      peerProcess = RawServer(c.Scenario, port);
      ASSERT_TRUE(peerProcess) << c.Scenario;
    }
    TClient client;
    client.Install();
    ASSERT_TRUE(client.Rpc.Connect("127.0.0.1:" + std::to_string(port))) << c.Scenario;
    ASSERT_TRUE(client.WaitClosed()) << c.Scenario;
    ProcessMessages(150);  // a second close event would be here by now
    EXPECT_EQ(client.Closes(), 1u) << c.Scenario;
    const TDoErrorRec error = client.CloseError();
    EXPECT_TRUE(error.Code == c.Code || (c.OrCode && error.Code == c.OrCode)) << c.Scenario << ": " << error.Text;
    EXPECT_EQ(error.Text.rfind(c.Fragment, 0), 0u) << error.Text;
    EXPECT_EQ(client.Rpc.State(), rsClosed);
    if (peerProcess && std::string(c.Scenario) != "silent") {
      EXPECT_EQ(peerProcess->WaitFor("CLOSED"), "CLOSED");
    }
  }
  SetTlsHandshakeTimeoutMs(0);
}

TEST(RPCConnection, RequestsAndRepliesGoBeforeWaitingNotifications) {
  int port = 0;
  auto server = RawServer("inject", port);
  ASSERT_TRUE(server);
  TClient client;
  std::vector<uint32_t> order;
  client.Table.resize(80);
  client.Table[50] = [&](TRPC&, TRPCData& p, TRPCData* reply) {
    EXPECT_EQ(reply, nullptr);
    order.push_back(p.GetU32());
  };
  client.Install();
  ASSERT_TRUE(client.Rpc.Connect("127.0.0.1:" + std::to_string(port)));
  // The peer sends N1, N2, R at once; let them all arrive before dispatching.
  for (int i = 0; i < 1000 && client.Rpc.ReceiveQueueCount() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(client.Rpc.ReceiveQueueCount(), 3u);
  ProcessMessagesUntil([&] { return order.size() == 2; }, 5000);
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 2}));
  // R (function 77, no handler here) was dispatched first and answered with
  // an empty reply: 10 bytes padded to 16, kind 2.
  EXPECT_EQ(server->WaitFor("REPLY"), "REPLY " + std::to_string(pkReply | 77) + " 16");
}

TEST(RPCConnection, SenderRefusesPacketsOverTheLimit) {
  std::unique_ptr<TPeerProcess> server;
  const int port = StartServer(server, PeerHome("server"));
  ASSERT_NE(port, 0);
  TClient client;
  uint32_t echoed = 0;
  client.Table[fnEcho] = [&](TRPC&, TRPCData& p, TRPCData*) { echoed = p.Length(); };
  ASSERT_TRUE(client.Connect("127.0.0.1:" + std::to_string(port)));

  auto make = [](uint32_t length) {
    auto p = TRPCData::Create(fnEcho, 0);
    std::string bytes(length - 10, 'q');
    p->PutData(bytes.data(), static_cast<int64_t>(bytes.size()));
    return p;
  };
  for (uint32_t length : {kRPCMaxPacket + 1, kRPCMaxPacket + 7, 2 * kRPCMaxPacket}) {
    auto p = make(length);
    ClearLastErr();
    EXPECT_FALSE(client.Rpc.Notify(p)) << length;
    ASSERT_TRUE(p) << "the caller keeps a refused packet";
    EXPECT_EQ(LastErr().Code, erRPCPacketTooLarge);
  }
  auto fits = make(kRPCMaxPacket - 1);  // padded to exactly 1,024,000
  ASSERT_TRUE(client.Rpc.Notify(fits));
  EXPECT_FALSE(fits);
  EXPECT_TRUE(ProcessMessagesUntil([&] { return echoed != 0 || client.Closes(); }, 20000));
  EXPECT_EQ(echoed, kRPCMaxPacket);
  EXPECT_EQ(client.Closes(), 0u);
}

TEST(RPCConnection, ClosingFreesQueuedPacketsAndAnnouncesOnce) {
  int port = 0;
  auto server = RawServer("hold", port);
  ASSERT_TRUE(server);
  TClient client;
  ASSERT_TRUE(client.Connect("127.0.0.1:" + std::to_string(port)));
  // The peer reads nothing: after the socket buffers fill, packets wait.
  for (int i = 0; i < 20; ++i) {
    auto p = TRPCData::Create(fnEcho, 0);
    std::string bytes(kRPCMaxPacket - 16, 'w');
    p->PutData(bytes.data(), static_cast<int64_t>(bytes.size()));
    ASSERT_TRUE(client.Rpc.Notify(p));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_GE(client.Rpc.SendQueueCount(), 5u);
  EXPECT_TRUE(client.Rpc.SendPending());
  client.Rpc.Disconnect();
  EXPECT_EQ(client.Rpc.SendQueueCount(), 0u);
  EXPECT_FALSE(client.Rpc.SendPending());
  ASSERT_TRUE(client.WaitClosed());
  ProcessMessages(150);
  EXPECT_EQ(client.Closes(), 1u);
  // Not connected: nothing more is taken.
  auto late = TRPCData::Create(fnEcho, 0);
  EXPECT_FALSE(client.Rpc.Notify(late));
  EXPECT_TRUE(late);
}

TEST(RPCConnection, NotifyWaitsForTheSecureChannel) {
  int port = 0;
  auto server = RawServer("silent", port);
  ASSERT_TRUE(server);
  TClient client;
  client.Install();
  ASSERT_TRUE(client.Rpc.Connect("127.0.0.1:" + std::to_string(port)));
  ProcessMessagesUntil([&] { return client.Rpc.State() == rsConnecting; }, 5000);
  ASSERT_EQ(client.Rpc.State(), rsConnecting);  // TCP is up, the handshake is not
  auto p = TRPCData::Create(fnEcho, 0);
  EXPECT_FALSE(client.Rpc.Notify(p));
  EXPECT_TRUE(p);
  EXPECT_FALSE(client.Rpc.Ping());
  EXPECT_EQ(client.Rpc.SendQueueCount(), 0u);
}

TEST(RPCConnection, DispatchNowRunsNotificationHandlers) {
  TClient client;
  int ran = 0;
  client.Table[5] = [&](TRPC& c, TRPCData& p, TRPCData* reply) {
    EXPECT_EQ(c.CurrentPacket(), &p);
    EXPECT_EQ(reply, nullptr);
    if (p.GetU32() == 666) throw std::runtime_error("handler failed");
    ++ran;
  };
  client.Install();
  struct TCase {
    uint16_t Tag;
    uint32_t Value;
    bool Result;
    uint16_t Code;
    const char* Text;
  };
  for (const TCase& c : {TCase{pkNotification | 5, 1, true, 0, ""},
                         TCase{pkNotification | 5, 666, false, 1003,
                               "Exception on RPC notification 5 (Winsock error handler failed)"},
                         TCase{pkNotification | 9, 1, false, 1034, "Unknown RPC tag 12297 (Winsock error )"},
                         TCase{pkRequest | 5, 1, false, 0, ""}}) {
    auto p = TRPCData::Create(c.Tag, 0);
    p->PutU32(c.Value);
    ClearLastErr();
    EXPECT_EQ(client.Rpc.DispatchNow(*p), c.Result) << c.Tag;
    EXPECT_EQ(LastErr().Code, c.Code) << c.Tag;
    EXPECT_EQ(LastErr().Text, c.Text);
    EXPECT_EQ(client.Rpc.CurrentPacket(), nullptr);
  }
  EXPECT_EQ(ran, 1);
}
