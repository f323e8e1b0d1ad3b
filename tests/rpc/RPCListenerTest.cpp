// The listener in the test process, on the test's thread as its server
// thread; clients are peer processes (misbehaving ones included) and
// in-process connections.
#include "rpc/RPCListener.h"

#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <tuple>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "PeerProcess.h"
#include "ListenerTestServer.h"
#include "TransportClient.h"
#include "core/HookIds.h"
#include "platform/Paths.h"
#include "rpc/RPCErrors.h"
#include "rpc/TlsChannel.h"

using namespace peer;

namespace {

std::unique_ptr<TPeerProcess> RawClient(const std::string& scenario, int port, const char* bind = nullptr) {
  std::vector<std::string> args = {"raw", scenario, std::to_string(port)};
  if (bind) args.insert(args.end(), {"--bind", bind});
  return std::make_unique<TPeerProcess>(args, JoinPath(DataDir(), "raw"));
}

// An echo through a fresh in-process client: the server still serves. Its
// handshake has the default bound, whatever bound a test set for its silent
// peers: on a busy machine a good handshake took longer than theirs.
// On a failure it says which step failed.
::testing::AssertionResult EchoWorks(const std::string& address) {
  const int peersBound = TlsHandshakeTimeoutMs();
  SetTlsHandshakeTimeoutMs(0);
  struct TRestore {
    int Ms;
    ~TRestore() { SetTlsHandshakeTimeoutMs(Ms); }
  } const restore{peersBound};
  TClient client;
  std::string echoed;
  client.Table[fnEcho] = [&](TRPC&, TRPCData& p, TRPCData*) { echoed = p.GetStr(); };
  if (!client.Connect(address))
    return ::testing::AssertionFailure() << "no connection to " << address << " (" << LastErr().Text << ")";
  if (!client.Send(fnHello, 0)) return ::testing::AssertionFailure() << "the hello through " << address << " failed";
  auto p = TRPCData::Create(fnEcho, 0);
  p->PutString("still serving");
  client.Rpc.Notify(p);
  ProcessMessagesUntil([&] { return !echoed.empty() || client.Closes(); }, 10000);
  if (echoed == "still serving") return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the echo through " << address << " came back as '" << echoed << "'"
                                       << (client.Closes() ? " after the server closed the connection" : "");
}

}  // namespace

TEST(RPCListener, ListensOnEveryEntryOfItsPortsText) {
  TServer server;
  const int a = FreePort(), b = FreePort();
  server.Listener->SetPorts(fmt::sprintf("%d, 127.0.0.1:%d;x:y", a, b));
  ClearLastErr();
  ASSERT_TRUE(server.Listener->Start());
  EXPECT_EQ(LastErr().Code, 0);
  ProcessMessages();
  EXPECT_EQ(server.Statuses(), (std::vector<std::string>{fmt::sprintf("Connect to the local server using *:%d", a),
                                                          fmt::sprintf("Connect to the local server using 127.0.0.1:%d", b)}));
  EXPECT_TRUE(EchoWorks(fmt::sprintf("127.0.0.1:%d", a)));
  EXPECT_TRUE(EchoWorks(fmt::sprintf("127.0.0.1:%d", b)));
  server.Listener->Stop();
  ProcessMessages();
  EXPECT_FALSE(server.Listener->Listening());
  EXPECT_TRUE(server.HasStatus("Server not accepting connections"));
}

TEST(RPCListener, ReportsPortsItCannotUse) {
  // A port another program holds.
  const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string busy = fmt::sprintf("127.0.0.1:%d", ntohs(address.sin_port));
  const std::string free = fmt::sprintf("127.0.0.1:%d", FreePort());

  TServer server;
  server.Listener->SetPorts(busy + " " + free);
  ASSERT_TRUE(server.Listener->Start());
  EXPECT_EQ(LastErr().Code, erListenSome);
  EXPECT_EQ(LastErr().Text, "Local server unable to accept connections on these ports " + busy +
                                "\r\nConnections are still possible with these ports " + free);
  ProcessMessages();
  std::vector<TDoErrorRec> shown = server.Errors();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Code, erListenBind);
  EXPECT_EQ(shown[0].Text, fmt::sprintf("Cannot bind socket to %s (Winsock error %d)", busy, EADDRINUSE));
  EXPECT_EQ(shown[1].Code, erListenSome);
  EXPECT_TRUE(EchoWorks(free));

  TServer none;
  none.Listener->SetPorts(busy);
  EXPECT_FALSE(none.Listener->Start());
  EXPECT_EQ(LastErr().Code, erListenNone);
  EXPECT_EQ(LastErr().Text, "Local server unable to accept connections on any of the configured ports (" + busy +
                                ")\r\nPlease shutdown the programs which are using these ports and try again");
  EXPECT_FALSE(none.Listener->Listening());
  ::close(taken);
}

TEST(RPCListener, RefusesOtherComputersUnlessAcceptingAll) {
  SetTlsHandshakeTimeoutMs(300);
  TServer server;
  ASSERT_TRUE(server.Start());
  server.Listener->SetAcceptAll(false);
  EXPECT_TRUE(server.HasStatus("Accepting connections from only this computer"));

  auto outsider = RawClient("halfopen", server.Port, "127.0.0.2");
  ProcessMessagesUntil([&] { return server.HasStatus("Connection from 127.0.0.2 refused"); }, 10000);
  EXPECT_TRUE(server.HasStatus("Connection from 127.0.0.2 refused"));
  EXPECT_EQ(outsider->WaitFor("CLOSED", 5000), "CLOSED");
  EXPECT_TRUE(server.Listener->Connections().empty());
  EXPECT_TRUE(EchoWorks(server.Address()));  // 127.0.0.1 is this computer

  server.Listener->SetAcceptAll(true);
  EXPECT_TRUE(server.HasStatus("Accepting connections from all computers"));
  auto welcome = RawClient("halfopen", server.Port, "127.0.0.2");
  ProcessMessagesUntil([&] { return server.HasStatus("Connection from 127.0.0.2 accepted"); }, 10000);
  EXPECT_TRUE(server.HasStatus("Connection from 127.0.0.2 accepted"));
  SetTlsHandshakeTimeoutMs(0);
}

TEST(RPCListener, DropsMisbehavingPeersAndGoesOnServing) {
  struct TCase {
    const char* Scenario;
    uint16_t Code;
    const char* Fragment;
  };
  const TCase cases[] = {
      {"garbage", erTlsFailed, "Secure connection with 127.0.0.1 could not be set up ("},
      {"halfopen", erTlsTimeout, "Secure connection with 127.0.0.1 was not set up within 1 seconds"},
      {"oversize", erRPCReceive, "Error receiving RPC header over 1Mb from 127.0.0.1"},
      {"midpacket", erRPCClosed, "Connection with \"127.0.0.1\" closed after "},
  };
  SetTlsHandshakeTimeoutMs(500);
  TServer server;
  ASSERT_TRUE(server.Start());
  for (const TCase& c : cases) {
    // The last round's good client is gone before the next rogue comes.
    ProcessMessagesUntil([&] { return server.Listener->Connections().empty(); }, 5000);
    ProcessMessages(50);
    server.Tape.Events.clear();
    auto rogue = RawClient(c.Scenario, server.Port);
    ASSERT_TRUE(ProcessMessagesUntil([&] { return server.Tape.Count(rcAcceptedClosed) > 0; }, 15000)) << c.Scenario;
    ProcessMessages(150);  // a second close would be here by now
    ASSERT_EQ(server.Tape.Count(rcAcceptedClosed), 1u) << c.Scenario;
    const THubEvent& closed = *server.Tape.Last(rcAcceptedClosed);
    const TDoErrorRec error = closed.Error();
    EXPECT_EQ(error.Code, c.Code) << c.Scenario << ": " << error.Text;
    EXPECT_EQ(error.Text.rfind(c.Fragment, 0), 0u) << error.Text;
    // Shown to the console (a close as a status line, a fault as an error),
    // the sessions told, the connection freed.
    if (c.Code == erRPCClosed)
      EXPECT_TRUE(server.HasStatus(error.Text));
    else
      EXPECT_FALSE(server.Errors().empty());
    ASSERT_NE(server.Tape.Last(ssConnectionGone), nullptr);
    EXPECT_EQ(server.Tape.Last(ssConnectionGone)->Data, closed.Data);
    EXPECT_TRUE(server.Listener->Connections().empty()) << c.Scenario;
    EXPECT_EQ(rogue->WaitFor("CLOSED", 5000), "CLOSED") << c.Scenario;
    EXPECT_TRUE(EchoWorks(server.Address())) << c.Scenario;
  }
  SetTlsHandshakeTimeoutMs(0);
}

// A reset under a large write: the socket thread closes the connection from
// inside its own write while the listener frees it on the server thread, so
// the free has to wait for the socket thread (the race itself is too narrow
// to hit every time; the rounds make it likely).
TEST(RPCListener, GoesOnServingAfterResetsWhileWriting) {
  TServer server;
  ASSERT_TRUE(server.Start());
  for (int round = 0; round < 8; ++round) {
    server.Tape.Events.clear();
    auto rogue = RawClient("resetwriting", server.Port);
    ASSERT_TRUE(ProcessMessagesUntil([&] { return server.Tape.Count(rcAcceptedClosed) > 0; }, 15000)) << round;
    ProcessMessagesUntil([&] { return server.Listener->Connections().empty(); }, 5000);
    EXPECT_EQ(server.Tape.Count(rcAcceptedClosed), 1u) << round;
    EXPECT_TRUE(server.Listener->Connections().empty()) << round;
  }
  EXPECT_TRUE(EchoWorks(server.Address()));
}

TEST(RPCListener, KeyPacketEnciphersOnlyTheServersDirection) {
  TServer server;
  ASSERT_TRUE(server.Start());
  // The peer reads the key packet in clear, sends on in clear, and finds the
  // answer Blowfish-enciphered from a zero chain.
  auto client = RawClient("keyed", server.Port);
  std::string verdict;
  ProcessMessagesUntil([&] {
    verdict = client->ReadLine(5);
    return !verdict.empty();
  }, 15000);
  EXPECT_EQ(verdict, "KEYED OK");
}

TEST(RPCListener, PingsAfterTheKeyStayInTheChain) {
  TServer server;
  ASSERT_TRUE(server.Start());
  TClient client;
  std::vector<std::string> echoes;
  client.Table[fnEcho] = [&](TRPC&, TRPCData& p, TRPCData*) { echoes.push_back(p.GetStr()); };
  ASSERT_TRUE(client.Connect(server.Address()));
  ASSERT_TRUE(client.Send(fnHello, 0));
  auto echo = [&](const std::string& text) {
    auto p = TRPCData::Create(fnEcho, 0);
    p->PutString(text);
    client.Rpc.Notify(p);
  };
  echo("before pings");
  ProcessMessagesUntil([&] { return echoes.size() == 1; }, 10000);
  ASSERT_EQ(server.Listener->Connections().size(), 1u);
  const int64_t sent = server.Listener->Connections()[0]->BytesSent();
  for (int i = 0; i < 3; ++i) server.Listener->PingAll();
  echo("after pings");
  ProcessMessagesUntil([&] { return echoes.size() == 2 || client.Closes(); }, 10000);
  EXPECT_EQ(echoes, (std::vector<std::string>{"before pings", "after pings"}));
  EXPECT_EQ(client.Closes(), 0u);
  EXPECT_EQ(server.Listener->Connections()[0]->BytesSent(), sent + 3 * 16 + 32);  // three pings, then the echo
}

TEST(RPCListener, KeepsTheSessionListSorted) {
  TServer server;
  ASSERT_TRUE(server.Start());
  for (uint32_t session : {5u, 3u, 9u, 3u}) server.Listener->AddClient(session);
  server.Listener->RemoveClient(5);
  server.Listener->RemoveClient(42);
  struct TCase {
    uint32_t Session;
    bool Valid;
  };
  TClient client;
  ASSERT_TRUE(client.Connect(server.Address()));
  ProcessMessagesUntil([&] { return server.Listener->Connections().size() == 1; }, 5000);
  ASSERT_EQ(server.Listener->Connections().size(), 1u);
  TRPC& accepted = *server.Listener->Connections()[0];
  for (const TCase& c : {TCase{3, true}, TCase{9, true}, TCase{5, false}, TCase{4, false}, TCase{0, false}}) {
    EXPECT_EQ(server.Listener->IsValidClient(c.Session), c.Valid) << c.Session;
    EXPECT_EQ(accepted.IsValidClient(c.Session), c.Valid) << c.Session;  // an accepted connection asks its listener
  }
  // A client connection asks its owner list instead.
  EXPECT_FALSE(client.Rpc.IsValidClient(3));
  client.Rpc.AddOwner(3);
  EXPECT_TRUE(client.Rpc.IsValidClient(3));

  // The client leaves: the server shows it, tells the sessions, frees it.
  const uint32_t handle = accepted.Handle();
  client.Rpc.Disconnect();
  ProcessMessagesUntil([&] { return server.Listener->Connections().empty(); }, 10000);
  EXPECT_TRUE(server.Listener->Connections().empty());
  ASSERT_NE(server.Tape.Last(ssConnectionGone), nullptr);
  EXPECT_EQ(server.Tape.Last(ssConnectionGone)->Data, static_cast<intptr_t>(handle));
  bool shown = false;
  for (const std::string& line : server.Statuses())
    shown |= line.rfind("Connection with \"127.0.0.1\" closed after ", 0) == 0;
  EXPECT_TRUE(shown);
}

// The program connects to its own server through the first entry that
// listens: its bound address ("" for every address) and port.
TEST(RPCListener, FirstListenerIsTheFirstEntryThatListens) {
  TServer server;
  std::string bound = "unchanged";
  int port = -1;
  EXPECT_FALSE(server.Listener->FirstListener(bound, port));
  EXPECT_EQ(port, 0);
  const int any = FreePort(), loopback = FreePort();
  for (const auto& [ports, address, first] :
       {std::tuple{fmt::sprintf("127.0.0.1:%d %d", loopback, any), std::string("127.0.0.1"), loopback},
        std::tuple{fmt::sprintf("%d 127.0.0.1:%d", any, loopback), std::string(), any}}) {
    SCOPED_TRACE(ports);
    server.Listener->SetPorts(ports);
    ASSERT_TRUE(server.Listener->Start());
    EXPECT_TRUE(server.Listener->FirstListener(bound, port));
    EXPECT_EQ(bound, address);
    EXPECT_EQ(port, first);
    server.Listener->Stop();
    EXPECT_FALSE(server.Listener->FirstListener(bound, port));
  }
}

// A client that sends without pause gets its share of the server's thread
// and no more: a request another client sends once dozens of a flood of
// 2,000 wait to be dispatched goes before nearly all of them, each
// connection being dispatched a few packets at a time, in turns (and a
// connection's socket not being read while dozens of its packets wait).
TEST(RPCListener, AFloodingConnectionIsDispatchedInTurnsWithTheOthers) {
  TServer server;
  std::vector<std::string> order;
  std::vector<TRPCHandler> table(fnEcho + 1);
  table[fnHello] = [&server](TRPC& c, TRPCData&, TRPCData*) { c.SendKey(server.Listener->KeyText()); };
  table[fnEcho] = [&order](TRPC&, TRPCData& p, TRPCData*) { order.push_back(p.GetStr()); };
  server.Listener->SetHandlers(0, fnEcho, std::move(table));
  ASSERT_TRUE(server.Start());
  TClient flooder, other;
  ASSERT_TRUE(flooder.Connect(server.Address()));
  ASSERT_TRUE(other.Connect(server.Address()));
  constexpr int kFlood = 2000;
  for (int i = 0; i < kFlood; ++i) {
    auto p = TRPCData::Create(fnEcho, 0);
    p->PutString("flood");
    ASSERT_TRUE(flooder.Rpc.Notify(p));
  }
  // Nothing is dispatched while this thread waits: the flood piles up in
  // the server's receive queue first, then the other request arrives.
  ASSERT_EQ(server.Listener->Connections().size(), 2u);
  auto queued = [&](size_t connection, size_t count) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30); std::chrono::steady_clock::now() < end;) {
      if (server.Listener->Connections()[connection]->ReceiveQueueCount() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  ASSERT_TRUE(queued(0, 64));
  auto p = TRPCData::Create(fnEcho, 0);
  p->PutString("other");
  ASSERT_TRUE(other.Rpc.Notify(p));
  ASSERT_TRUE(queued(1, 1));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return order.size() == kFlood + 1; }, 60000)) << order.size();
  const auto at = std::find(order.begin(), order.end(), "other") - order.begin();
  EXPECT_LT(at, 40) << "dispatched after " << at << " of the flood's packets";
}


// A connection's turn is counted in bytes as well as packets: a client
// whose requests are large gets no more of the server's thread than one
// whose requests are small. Its next large request is not even read while
// one waits for its turn.
TEST(RPCListener, ALargeRequestWaitsForTurnsWorthItsBytes) {
  TNotingServer server;
  ASSERT_TRUE(server.Start());
  TClient large, small;
  ASSERT_TRUE(large.Connect(server.Address()));
  ASSERT_TRUE(small.Connect(server.Address()));
  constexpr int kLarge = 3;
  for (int i = 0; i < kLarge; ++i) ASSERT_TRUE(SendText(large, std::string(500000, 'L')));
  constexpr int kSmall = 300;
  for (int i = 0; i < kSmall; ++i) ASSERT_TRUE(SendText(small, "small"));
  ASSERT_EQ(server.Listener->Connections().size(), 2u);
  // Nothing is dispatched while this thread waits: the small requests fill
  // their queue up to where reading stops; of the large ones the socket
  // side reads one and leaves the next in the network.
  ASSERT_TRUE(server.WaitQueues([](const auto& c) {
    return c[0]->ReceiveQueueCount() >= kLarge || (c[0]->ReadPaused() && c[1]->ReadPaused());
  }));
  EXPECT_EQ(server.Listener->Connections()[0]->ReceiveQueueCount(), 1u) << "large requests read ahead";
  ASSERT_TRUE(ProcessMessagesUntil([&] { return server.Order.size() == kLarge + kSmall; }, 60000)) << server.Order.size();
  // 500,000 bytes take the turns in which the other connection dispatches
  // seven rounds of eight small requests.
  std::vector<long> smallBefore;
  long smalls = 0;
  for (const std::string& what : server.Order) {
    if (what == "large")
      smallBefore.push_back(smalls);
    else
      ++smalls;
  }
  ASSERT_EQ(smallBefore.size(), size_t{kLarge});
  EXPECT_GE(smallBefore[0], 48) << "small requests dispatched before the first large one";
  EXPECT_GE(smallBefore[1] - smallBefore[0], 48) << "small requests dispatched between the first two large ones";
}

// What a connection holds stays counted until it has gone: a packet sent
// to the client under the key (its header enciphered on the way) releases
// its own bytes from the count and nothing else, here not those of a large
// request that waits to be dispatched.
TEST(RPCListener, APacketSentUnderTheKeyReleasesOnlyItsOwnBytes) {
  TNotingServer server;
  ASSERT_TRUE(server.Start());
  TClient client;
  size_t answers = 0;
  client.Table[fnEcho] = [&answers](TRPC&, TRPCData&, TRPCData*) { ++answers; };
  TRPC* connection = ConnectOnly(server, client);
  ASSERT_NE(connection, nullptr);
  TRPC& accepted = *connection;
  // The hello's key packet has left: what the server sends is keyed from then on.
  ASSERT_TRUE(client.Send(fnHello, 0));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return accepted.BytesSent() > 0 && !accepted.SendPending(); }, 15000));
  ASSERT_EQ(server.Listener->QueuedBytes(), 0u);
  const std::string large(500000, 'L');
  ASSERT_TRUE(SendText(client, large));
  ASSERT_TRUE(server.WaitQueues([](const auto& c) { return c.front()->ReceiveQueueCount() == 1; }));
  const size_t request = server.Listener->QueuedBytes();
  ASSERT_GT(request, large.size());
  // Nothing is dispatched while this thread waits: the request stays queued
  // while answers of several sizes (one not a whole number of blocks) leave.
  for (size_t size : {100u, 20000u, 300000u}) {
    auto p = TRPCData::Create(fnEcho, 0);
    p->PutString(std::string(size, 'a'));
    ASSERT_TRUE(accepted.Notify(p));
  }
  ASSERT_TRUE(server.WaitQueues([&](const auto&) { return !accepted.SendPending(); }));
  EXPECT_EQ(server.Listener->QueuedBytes(), request) << "bytes counted with the request still queued";
  ASSERT_TRUE(ProcessMessagesUntil([&] { return server.Order.size() == 1 && answers == 3; }, 30000));
  EXPECT_EQ(server.Listener->QueuedBytes(), 0u);
}

// The bytes queued over all connections stay within the listener's bound:
// a large request is read only while there is room for it, and a
// connection that waited for room reads on once others' queues have gone.
TEST(RPCListener, LargeRequestsAreReadOnlyWithinTheBoundOverAllConnections) {
  TNotingServer server;
  constexpr size_t kLimit = 2500000;
  server.Listener->SetQueueLimit(kLimit);
  ASSERT_TRUE(server.Start());
  constexpr int kClients = 4, kEach = 3;
  std::vector<std::unique_ptr<TClient>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<TClient>());
    ASSERT_TRUE(clients.back()->Connect(server.Address()));
  }
  for (auto& client : clients)
    for (int n = 0; n < kEach; ++n) ASSERT_TRUE(SendText(*client, std::string(1000000, 'L')));
  ASSERT_EQ(server.Listener->Connections().size(), size_t{kClients});
  // Two of them fit: each of those reads one, the other two wait unread.
  size_t queued = 0;
  ASSERT_TRUE(server.WaitQueues([&](const auto& c) {
    size_t reading = 0, waiting = 0;
    queued = 0;
    for (const auto& connection : c) {
      queued += connection->ReceiveQueueCount();
      if (connection->ReceiveQueueCount() == 1) ++reading;
      if (connection->ReceiveQueueCount() == 0 && connection->ReadPaused()) ++waiting;
    }
    return queued > 2 || (reading == 2 && waiting == 2);
  }));
  EXPECT_EQ(queued, 2u) << "large requests queued over all connections";
  EXPECT_LE(server.Listener->QueuedBytes(), kLimit);
  // Each is dispatched in the end, the waiting ones' included.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return server.Order.size() == kClients * kEach; }, 60000)) << server.Order.size();
  EXPECT_TRUE(ProcessMessagesUntil([&] { return server.Listener->QueuedBytes() == 0; }, 30000))
      << server.Listener->QueuedBytes() << " bytes counted once everything was dispatched";
}
