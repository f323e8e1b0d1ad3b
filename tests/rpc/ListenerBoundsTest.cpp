// The listener's bounds where two threads or two decisions meet: a
// connection closed at once costs nothing (no turn booked, nobody sent away
// for it); the count of bytes queued over all connections is whole however
// the socket thread and the dispatch thread interleave; and a large request
// its gate holds back lets no second one be read ahead meanwhile.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ListenerTestServer.h"
#include "TransportClient.h"
#include "rpc/SocketThread.h"
#include "rpc/TlsChannel.h"
#include "testsupport/Loopback.h"

using namespace peer;

namespace {

constexpr auto kPatience = std::chrono::seconds(60);

// Waits on this thread, without running its messages, until `done` holds
// (false past the patience).
bool Await(const std::function<bool()>& done) {
  for (auto end = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Whether the server has closed the plain socket `s` (reset or ended).
bool ClosedByServer(int s) {
  char byte;
  const ssize_t n = ::recv(s, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// The published-packet hook for one test, removed when it ends.
struct THookScope {
  TRPCPublishedHook Hook;
  explicit THookScope(TRPCPublishedHook hook) : Hook(std::move(hook)) { SetRPCPublishedHookForTests(&Hook); }
  ~THookScope() { SetRPCPublishedHookForTests(nullptr); }
};

// Bare connections, closed when it goes.
struct TSockets {
  std::vector<int> Open;
  int Connect(int port, const char* from) {
    const int s = loopback::Connect(port, from);
    if (s >= 0) Open.push_back(s);
    return s;
  }
  ~TSockets() {
    for (int s : Open) ::close(s);
  }
};

}  // namespace

// Whether a newcomer is closed at once is decided before anything is done
// for it. Closed at once, it takes no turn of its address's line or of the
// line shared by all addresses (callers kept at their bound and opening
// bare connections would push those lines ahead of everyone else), and it
// sends nobody away to make room for it.
TEST(ListenerBounds, AConnectionClosedAtOnceBooksNoTurnAndSendsNobodyAway) {
  // Bare connections say nothing: their handshakes must outlast the test.
  const int handshakeMs = TlsHandshakeTimeoutMs();
  SetTlsHandshakeTimeoutMs(600000);
  struct TRestore {
    int Ms;
    ~TRestore() { SetTlsHandshakeTimeoutMs(Ms); }
  } const restore{handshakeMs};
  TServer server;
  server.Listener->SetAcceptAll(true);
  // 127.0.0.2 goes at once, 127.0.0.3 waits for its turns, 127.0.0.4's turn is too far off.
  std::map<std::string, int> waits = {{"127.0.0.2", 0}, {"127.0.0.3", 40}, {"127.0.0.4", -1}};
  std::vector<std::string> booked;
  server.Listener->SetAcceptWait([&](const std::string& address) { return waits[address]; },
                                 [&](const std::string& address) { booked.push_back(address); });
  server.Listener->SetLogonBounds({2, 3, 0});
  ASSERT_TRUE(server.Start());
  TSockets sockets;
  // Every place is taken: two at 127.0.0.2 (its bound), one at 127.0.0.3.
  const int oldest = sockets.Connect(server.Port, "127.0.0.2");
  ASSERT_GE(oldest, 0);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return server.Listener->HeldBeforeLogon("127.0.0.2") == 1; }, 60000));
  ASSERT_GE(sockets.Connect(server.Port, "127.0.0.2"), 0);
  ASSERT_GE(sockets.Connect(server.Port, "127.0.0.3"), 0);
  ASSERT_TRUE(ProcessMessagesUntil(
      [&] { return server.Listener->Connections().size() == 3 && server.Listener->WaitingAccepts() == 0; }, 60000));
  ASSERT_EQ(server.Listener->HeldBeforeLogon(), 3u);
  const std::vector<std::string> firstBooked = {"127.0.0.2", "127.0.0.2", "127.0.0.3"};
  ASSERT_EQ(booked, firstBooked);

  struct TCase {
    const char* From;
    const char* What;
  };
  const TCase cases[] = {
      {"127.0.0.3", "no room in all and a turn to wait for: not told, and no turn booked"},
      {"127.0.0.4", "its turn too far off: 127.0.0.2's oldest is not sent away for it"},
      {"127.0.0.2", "at its address's bound and told so: taken up, its turn booked"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const size_t bookedBefore = booked.size();
    const int s = sockets.Connect(server.Port, c.From);
    ASSERT_GE(s, 0);
    const bool told = waits[c.From] == 0;
    if (told) {
      ASSERT_TRUE(ProcessMessagesUntil([&] { return server.Listener->Connections().size() == 4; }, 60000));
      EXPECT_EQ(booked.size(), bookedBefore + 1);
    } else {
      ASSERT_TRUE(ProcessMessagesUntil([&] { return ClosedByServer(s); }, 60000));
      EXPECT_EQ(booked.size(), bookedBefore) << "a connection closed at once booked a turn";
    }
    EXPECT_EQ(server.Listener->HeldBeforeLogon("127.0.0.2"), 2u);
    EXPECT_EQ(server.Listener->HeldBeforeLogon(), 3u);
    EXPECT_FALSE(ClosedByServer(oldest)) << "the oldest connection was sent away";
  }
}

// A packet queued to be sent is counted before it is published: the
// socket thread, busy with the one before it, may write it and release its
// bytes before the thread that queued it goes on. Here the queuing thread
// is held at that very moment until the packet has left; the count of
// queued bytes must come back to nothing (a release that came first was
// lost, and the count crept up for good).
TEST(ListenerBounds, APacketSentBeforeItsSenderGoesOnLeavesNothingCounted) {
  TServer server;
  ASSERT_TRUE(server.Start());
  TClient client;
  size_t answers = 0;
  client.Table[fnEcho] = [&answers](TRPC&, TRPCData&, TRPCData*) { ++answers; };
  TRPC* connection = ConnectOnly(server, client);
  ASSERT_NE(connection, nullptr);
  TRPC& accepted = *connection;
  ASSERT_EQ(server.Listener->QueuedBytes(), 0u);

  // The socket thread waits while the first packet is queued (its wake-up
  // queued behind the wait) and the second is published: once let go, the
  // sender finds both and writes them in one go.
  std::atomic<bool> socketHeld{false}, socketGoes{false};
  ASSERT_TRUE(PostToWinSockThread(
      [&] {
        socketHeld = true;
        Await([&] { return socketGoes.load(); });
      },
      "ListenerBounds.hold"));
  ASSERT_TRUE(Await([&] { return socketHeld.load(); }));
  auto first = TRPCData::Create(fnEcho, 0);
  first->PutString("first");
  ASSERT_TRUE(accepted.Notify(first));
  auto second = TRPCData::Create(fnEcho, 0);
  second->PutString(std::string(5000, 's'));
  const uint32_t secondLength = second->Length();
  bool heldAtPublish = false;
  {
    THookScope hook([&](TRPC& connection, bool sendQueue, uint32_t length) {
      if (&connection != &accepted || !sendQueue || length != secondLength) return;
      heldAtPublish = true;
      socketGoes = true;
      // Held here until the socket thread has written both and released their bytes.
      EXPECT_TRUE(Await([&] { return !accepted.SendPending(); }));
    });
    ASSERT_TRUE(accepted.Notify(second));
  }
  socketGoes = true;
  ASSERT_TRUE(heldAtPublish);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return answers == 2; }, 60000));
  EXPECT_EQ(server.Listener->QueuedBytes(), 0u) << "bytes counted after everything was sent";
}

// A packet received is counted before it is published: a dispatch round
// under way may take it, dispatch it and release its bytes before the
// socket thread goes on. Here the socket thread is held at that moment
// until the round has dispatched it; the count must come back to nothing.
TEST(ListenerBounds, APacketDispatchedBeforeItsReaderGoesOnLeavesNothingCounted) {
  TServer server;
  const std::string secondText(5000, 's');
  std::atomic<bool> secondPublished{false}, roundDone{false}, readerOn{false};
  std::vector<std::string> order;
  std::vector<TRPCHandler> table(fnEcho + 1);
  table[fnEcho] = [&](TRPC&, TRPCData& p, TRPCData*) {
    const std::string text = p.GetStr();
    order.push_back(text.size() > 10 ? "second" : text);
    // The round that dispatches the first goes on to the second only once
    // the socket thread has published it and is held there.
    if (text == "first") EXPECT_TRUE(Await([&] { return secondPublished.load(); }));
    // Runs once the round (the second's release of its bytes included) is over.
    if (text == secondText) QTimer::singleShot(0, [&] { roundDone = true; });
  };
  server.Listener->SetHandlers(0, fnEcho, std::move(table));
  ASSERT_TRUE(server.Start());
  TClient client;
  TRPC* connection = ConnectOnly(server, client);
  ASSERT_NE(connection, nullptr);
  TRPC& accepted = *connection;
  ASSERT_EQ(server.Listener->QueuedBytes(), 0u);
  THookScope hook([&](TRPC& connection, bool sendQueue, uint32_t length) {
    // The second by its length (as received: padded to whole blocks).
    if (&connection != &accepted || sendQueue || length < secondText.size()) return;
    secondPublished = true;
    EXPECT_TRUE(Await([&] { return roundDone.load(); }));
    readerOn = true;
  });
  ASSERT_TRUE(SendText(client, "first"));
  ASSERT_TRUE(SendText(client, secondText));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return roundDone.load(); }, 60000));
  const std::vector<std::string> expected = {"first", "second"};
  EXPECT_EQ(order, expected);
  // The socket thread has gone on from where it was held.
  ASSERT_TRUE(Await([&] { return readerOn.load(); }));
  EXPECT_EQ(server.Listener->QueuedBytes(), 0u) << "bytes counted after everything was dispatched";
}

// At most one large request is read ahead, also while the one at the head
// of the queue is asked about by its gate and held back: the next stays in
// the network until it has gone to its dispatch.
TEST(ListenerBounds, ALargeRequestItsGateHoldsBackLetsNoOtherBeReadAhead) {
  TNotingServer server;
  ASSERT_TRUE(server.Start());
  TClient client;
  TRPC* connection = ConnectOnly(server, client);
  ASSERT_NE(connection, nullptr);
  TRPC& accepted = *connection;
  int asked = 0;
  accepted.SetLargeGate([&](const TRPCData&) {
    if (++asked > 1) return true;
    // Whatever the socket thread was asked to do meanwhile is done before
    // the answer: a read the taking of this one let go on, say.
    CallOnWinSockThread([] { return 1; }, "ListenerBounds.sync");
    accepted.HoldDispatch();
    return false;
  });
  constexpr int kLarge = 3;
  for (int i = 0; i < kLarge; ++i) ASSERT_TRUE(SendText(client, std::string(50000, 'L')));
  // Nothing is dispatched while this thread waits: one is read, the next waits unread.
  ASSERT_TRUE(server.WaitQueues([](const auto& c) { return c[0]->ReceiveQueueCount() == 1 && c[0]->ReadPaused(); }));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return asked == 1; }, 60000));
  // Held back and put back: once reading has stopped again, still one is read.
  ASSERT_TRUE(Await([&] { return accepted.ReadPaused(); }));
  EXPECT_EQ(accepted.ReceiveQueueCount(), 1u) << "large requests read ahead while one was held back";
  accepted.ResumeDispatch();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return server.Order.size() == kLarge; }, 60000)) << server.Order.size();
}
