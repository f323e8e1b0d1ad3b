// The transport between two processes over loopback, TLS on:
//   rpc_roundtrip[_4|_16]  smallest notification answered by the server, with
//                          1, 4 or 16 connections; peer: a blocking TCP
//                          ping-pong of the same size with TCP_NODELAY
//   rpc_bulk_up            1,000,000-byte notifications client to server
//                          (TLS only), MB/s; peer: the same bytes over plain
//                          blocking TCP
//   rpc_bulk_down          the same server to client (TLS and Blowfish),
//                          MB/s; peer: our TBlowFish CBC speed
// The program is its own server: "bench_rpc serve <port>" and
// "bench_rpc rawserve <port>".
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSmoke.h"
#include "core/OBlowFish.h"
#include "core/Sockets.h"
#include "core/ohooks.h"
#include "rpc/RPCListener.h"
#include "rpc/orpc.h"
#include "tests/rpc/PeerProcess.h"
#include "testsupport/Loopback.h"

namespace {

// One code can serve both directions: fnSink carries bulk packets either way and also the server's
// acknowledgement of an upload. fnSendDown must stay the highest, since it sizes the server's
// handler table.
constexpr uint16_t fnHello = 1, fnEcho = 103, fnSink = 104, fnSendDown = 105;
constexpr uint32_t kBulk = 1000000;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Blocks until something happens (a 50 ms tick keeps the loops' clocks going).
void WaitForEvents() {
  // Made on the first call and kept for the life of the process, so the QCoreApplication must
  // exist by then. Without the tick, WaitForMoreEvents could sleep past the deadlines that the
  // calling loops check between calls.
  static QTimer* tick = [] {
    auto* t = new QTimer();
    t->start(50);
    return t;
  }();
  (void)tick;
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// ---------------------------------------------------------------------------
// The servers

int Serve(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  THooks hub(1, 3);
  TRPCServer listener(&hub);
  // Indexed by function code, hence 106 entries for codes 0 to 105; codes without a handler here
  // stay empty.
  std::vector<TRPCHandler> table(fnSendDown + 1);
  uint64_t sunk = 0;
  table[fnHello] = [&](TRPC& c, TRPCData&, TRPCData*) { c.SendKey(listener.KeyText()); };
  // The client's own fnEcho handler answers this with another echo, so one first packet keeps a
  // connection ping-ponging until it closes.
  table[fnEcho] = [](TRPC& c, TRPCData&, TRPCData*) {
    auto answer = TRPCData::Create(fnEcho, 0);
    c.Notify(answer);
  };
  table[fnSink] = [&](TRPC& c, TRPCData& p, TRPCData*) {
    // One sum for the whole process, not per connection, so two uploads at once would mix their
    // counts.
    sunk += p.Length();
    // The client numbers its packets downwards: of 400, the first carries 400 and the last 1, so
    // no separate end message is needed.
    if (p.GetU32() == 1) {  // the last one
      auto answer = TRPCData::Create(fnSink, 0);
      // The client waits for a value other than zero. 400 packets of about 1,000,000 bytes sum to
      // some 400,000,000, which fits in 32 bits.
      answer->PutU32(static_cast<uint32_t>(sunk));
      sunk = 0;
      c.Notify(answer);
    }
  };
  table[fnSendDown] = [](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t count = p.GetU32();
    std::string bytes(kBulk - 14, 'd');
    // Every packet is handed to Notify within this one handler call; unlike OurBulkUp, the loop
    // does not look at the send queue.
    for (uint32_t i = count; i > 0; --i) {
      auto packet = TRPCData::Create(fnSink, 0);
      packet->PutU32(i);
      packet->PutData(bytes.data(), static_cast<int64_t>(bytes.size()));
      c.Notify(packet);
    }
  };
  listener.SetHandlers(0, fnSendDown, std::move(table));
  listener.SetPorts(std::string("127.0.0.1:") + argv[2]);
  if (!listener.Start()) return 3;
  // End of file or an error on stdin ends the event loop; bytes that do arrive are read and
  // dropped.
  TSocketEvents input(0, [&app](int) {
    char c;
    if (::read(0, &c, 1) <= 0) app.quit();
  });
  input.WatchRead(true);
  // Printed only after Start succeeded, because the parent connects as soon as it sees this line.
  // The flush is needed since stdout into a pipe is buffered.
  std::printf("READY\n");
  std::fflush(stdout);
  app.exec();
  return 0;
}

// recv may return part of what was asked: 16 bytes arriving as 10 and 6 take two turns. False
// means the peer closed or an error came first, and the buffer may then be partly filled.
bool ReadAll(int s, char* p, size_t n) {
  while (n > 0) {
    const ssize_t got = ::recv(s, p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// MSG_NOSIGNAL turns a write to a closed connection into a false result; otherwise SIGPIPE would
// end the process.
bool WriteAll(int s, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t sent = ::send(s, p, n, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    p += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

// Plain blocking TCP: a connection's first byte says what it wants, 'p'
// ping-pong of 16 bytes or 'b' a bulk sink.
int RawServe(const char* port) {
  int number = std::atoi(port);
  const int l = loopback::Listen(number, 64);
  if (l < 0) return 3;
  std::printf("READY\n");
  std::fflush(stdout);
  // The main thread stays in accept, so a thread of its own watches stdin. _exit ends the process
  // at once, whatever the connection threads are doing.
  std::thread([] {
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    ::_exit(0);
  }).detach();
  for (;;) {
    const int s = ::accept(l, nullptr, nullptr);
    if (s < 0) continue;
    loopback::NoDelay(s);
    // The socket is captured by value, as the accept loop goes on to the next connection while
    // this thread runs.
    std::thread([s] {
      char kind;
      if (!ReadAll(s, &kind, 1)) return;
      std::vector<char> buffer(kind == 'p' ? 16 : 1 << 20);
      if (kind == 'p') {
        while (ReadAll(s, buffer.data(), 16) && WriteAll(s, buffer.data(), 16)) {
        }
      } else {
        uint64_t total = 0;
        // recv gives 0 once the client has shut down its sending side; the close that follows is
        // what RawBulkUp waits for.
        ssize_t got;
        while ((got = ::recv(s, buffer.data(), buffer.size(), 0)) > 0) total += static_cast<uint64_t>(got);
      }
      ::close(s);
    }).detach();
  }
}

// ---------------------------------------------------------------------------
// The client side

struct TClient {
  // Declared before Rpc, so it is destroyed after the Rpc that was given its address.
  THooks Hub{1, 225};
  TRPC Rpc;
  bool Connected = false;
  TClient() {
    Rpc.SetHub(&Hub);
    Rpc.SetHookId(159);
    // The hook captures this, so a TClient must stay at one address; OurRoundTrips therefore keeps
    // its clients behind unique_ptr.
    Hub.AddHook(159, MakeHookFn(this, this, [this](int32_t code, intptr_t, const std::string&) {
                  // Only the second byte is compared, so 0x8400 and 0x84FF both count as
                  // connected. Nothing sets the flag back.
                  if ((code & 0xFF00) == 0x8400) Connected = true;
                }));
  }
  // Runs the event loop until the hook reports the connection, for about 10 s at most, then sends
  // the hello that the server answers with its key. As it returns after the hello, whatever the
  // caller sends comes later.
  bool Connect(const std::string& address, std::vector<TRPCHandler> table) {
    // Taken before the move, which leaves the vector's size unreliable. A table of 104 entries
    // gives 103.
    const int last = static_cast<int>(table.size()) - 1;
    Rpc.SetHandlers(0, last, std::move(table));
    if (!Rpc.Connect(address)) return false;
    const auto start = Clock::now();
    while (!Connected && Seconds(start) < 10) WaitForEvents();
    auto hello = TRPCData::Create(fnHello, 0);
    return Connected && Rpc.Notify(hello);
  }
};

// Each connection has one echo under way at a time, so the rate measures latency, not queued
// throughput. All handlers run in this thread's event loop, so a plain counter is enough. Returns
// 0 if a client cannot connect.
double OurRoundTrips(const std::string& address, int connections, double seconds) {
  std::vector<std::unique_ptr<TClient>> clients;
  uint64_t done = 0;
  for (int i = 0; i < connections; ++i) {
    auto client = std::make_unique<TClient>();
    std::vector<TRPCHandler> table(fnEcho + 1);
    TClient* self = client.get();
    table[fnEcho] = [&done, self](TRPC&, TRPCData&, TRPCData*) {
      ++done;
      auto again = TRPCData::Create(fnEcho, 0);
      self->Rpc.Notify(again);
    };
    if (!client->Connect(address, std::move(table))) return 0;
    clients.push_back(std::move(client));
  }
  // Started only when all are connected, so no connection is already busy while others are still
  // being set up.
  for (auto& client : clients) {
    auto first = TRPCData::Create(fnEcho, 0);
    client->Rpc.Notify(first);
  }
  // Warm up, then count.
  auto start = Clock::now();
  while (Seconds(start) < benchsmoke::Pick(0.3, 0.05)) WaitForEvents();
  const uint64_t before = done;
  start = Clock::now();
  while (Seconds(start) < seconds) WaitForEvents();
  // Divides by the time really passed, as the last wait may overrun. With 3,000 before and 43,000
  // now after 2 s, the rate is 20,000 a second.
  const double rate = static_cast<double>(done - before) / Seconds(start);
  // Closes the connections while the counter their handlers write to still exists; clients was
  // declared first and would otherwise be destroyed after it.
  clients.clear();
  return rate;
}

int RawConnect(int port, char kind) {
  const int s = loopback::Connect(port);
  if (s >= 0) WriteAll(s, &kind, 1);
  return s;
}

// The blocking peer needs a thread per connection, so the counter and the stop flag are atomic.
// The warm-up is as long as in OurRoundTrips.
double RawRoundTrips(int port, int connections, double seconds) {
  std::atomic<uint64_t> done{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < connections; ++i) {
    threads.emplace_back([&] {
      const int s = RawConnect(port, 'p');
      char buffer[16] = {};
      while (!stop && WriteAll(s, buffer, 16) && ReadAll(s, buffer, 16)) ++done;
      ::close(s);
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(benchsmoke::Pick(300, 50)));
  const uint64_t before = done;
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double rate = static_cast<double>(done - before) / Seconds(start);
  // Set after the rate is taken, so the shutdown is not measured. A thread sees it between round
  // trips, and the join must come before return because the threads use these locals.
  stop = true;
  for (auto& t : threads) t.join();
  return rate;
}

double OurBulkUp(const std::string& address, int count) {
  TClient client;
  std::vector<TRPCHandler> table(fnSink + 1);
  // Zero means no acknowledgement yet.
  uint32_t acknowledged = 0;
  table[fnSink] = [&](TRPC&, TRPCData& p, TRPCData*) { acknowledged = p.GetU32(); };
  if (!client.Connect(address, std::move(table))) return 0;
  std::string bytes(kBulk - 14, 'u');
  const auto start = Clock::now();
  // Counts down to 1, the value at which the server acknowledges; count must therefore be at least
  // 1. The clock runs until that answer, so the time covers delivery, not just queueing.
  for (int i = count; i > 0; --i) {
    auto packet = TRPCData::Create(fnSink, 0);
    packet->PutU32(static_cast<uint32_t>(i));
    packet->PutData(bytes.data(), static_cast<int64_t>(bytes.size()));
    client.Rpc.Notify(packet);
    // Keep a few packets queued, not all of them.
    while (client.Rpc.SendQueueCount() > 8) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  while (acknowledged == 0 && Seconds(start) < 60) WaitForEvents();
  return static_cast<double>(count) * kBulk / 1e6 / Seconds(start);
}

double RawBulkUp(int port, int count) {
  const int s = RawConnect(port, 'b');
  std::string bytes(kBulk, 'u');
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) WriteAll(s, bytes.data(), bytes.size());
  ::shutdown(s, SHUT_WR);
  // The server sends nothing on a bulk connection, so this recv returns when it closes. That puts
  // the delivery inside the measured time, as the acknowledgement does in OurBulkUp.
  char c;
  ::recv(s, &c, 1, 0);  // the server closes when it has read everything
  const double rate = static_cast<double>(count) * kBulk / 1e6 / Seconds(start);
  ::close(s);
  return rate;
}

double OurBulkDown(const std::string& address, int count) {
  TClient client;
  std::vector<TRPCHandler> table(fnSink + 1);
  int received = 0;
  table[fnSink] = [&](TRPC&, TRPCData&, TRPCData*) { ++received; };
  if (!client.Connect(address, std::move(table))) return 0;
  // The key packet goes first, so every bulk packet is enciphered.
  auto ask = TRPCData::Create(fnSendDown, 0);
  ask->PutU32(static_cast<uint32_t>(count));
  // Started after Connect, so the connection setup and the hello are not timed.
  const auto start = Clock::now();
  client.Rpc.Notify(ask);
  while (received < count && Seconds(start) < 60) WaitForEvents();
  return static_cast<double>(count) * kBulk / 1e6 / Seconds(start);
}

double BlowfishMBs() {
  TBlowFish cipher;
  cipher.SetKey(kDefaultRPCKeyText);
  // 1,000,000 bytes are 125,000 whole Blowfish blocks of 8 bytes, so no padding is needed. Each
  // round enciphers the previous round's output in place.
  std::vector<uint8_t> block(kBulk);
  const auto start = Clock::now();
  int rounds = 0;
  while (Seconds(start) < benchsmoke::Pick(1.0, 0.1)) {
    cipher.EncryptCBC(block.data(), block.size());
    ++rounds;
  }
  return rounds * static_cast<double>(kBulk) / 1e6 / Seconds(start);
}

void Print(const char* name, double ours, double peer) {
  // A peer that measured 0 gives a ratio of 0.00 instead of a division by zero.
  std::printf("BENCH %s ours=%.0f peer=%.0f ratio=%.2f\n", name, ours, peer, peer > 0 ? ours / peer : 0.0);
  std::fflush(stdout);
}

int RunBenchmarks(int argc, char** argv) {
  char home[] = "/tmp/bench_rpc-XXXXXX";
  if (!::mkdtemp(home)) return 2;
  ::setenv("CORVALLUMEN_HOME", home, 1);
  QCoreApplication app(argc, argv);
  const int port = loopback::FreePort(), rawPort = loopback::FreePort();
  // Both servers are this same executable, started again with arguments that main sends to Serve
  // or RawServe.
  peer::TPeerProcess server({"serve", std::to_string(port)}, std::string(home) + "/server", "/proc/self/exe");
  peer::TPeerProcess raw({"rawserve", std::to_string(rawPort)}, std::string(home) + "/raw", "/proc/self/exe");
  if (server.WaitFor("READY").empty() || raw.WaitFor("READY").empty()) {
    std::fprintf(stderr, "cannot start the servers\n");
    return 2;
  }
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const double seconds = benchsmoke::Pick(2.0, 0.2);
  const int bulk = benchsmoke::Pick(400, 4);
  for (int connections : {1, 4, 16}) {
    // Ours and the peer run one after the other, so they do not compete for the processor.
    const double ours = OurRoundTrips(address, connections, seconds);
    const double peer = RawRoundTrips(rawPort, connections, seconds);
    const std::string name = connections == 1 ? "rpc_roundtrip" : "rpc_roundtrip_" + std::to_string(connections);
    Print(name.c_str(), ours, peer);
  }
  // C++ leaves open which argument is evaluated first, so either side may run first, but the two
  // never overlap.
  Print("rpc_bulk_up", OurBulkUp(address, bulk), RawBulkUp(rawPort, bulk));
  Print("rpc_bulk_down", OurBulkDown(address, bulk), BlowfishMBs());
  std::system((std::string("rm -rf '") + home + "'").c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The check for three arguments guarantees the port in argv[2]; "serve" without a port falls
  // through to the benchmarks.
  if (argc >= 3 && std::strcmp(argv[1], "serve") == 0) return Serve(argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "rawserve") == 0) return RawServe(argv[2]);
  return RunBenchmarks(argc, argv);
}
