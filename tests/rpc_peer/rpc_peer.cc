// The transport tests' peer process.
//
//   rpc_peer serve <ports> [--accept-all] [--no-key]
//       A listener with a harness in place of the server's connect handler
//       and stubs: the hello (function 1, u32 seed) is answered with the key
//       packet; data packets (100) are checked against the seed's plan;
//       101 sends the plan of a seed back; 102 answers with what arrived;
//       103 echoes. Prints "READY" (or "FAILED <code> <text>"); ends when
//       its standard input closes.
//   rpc_peer raw <scenario> <port> [--bind <address>]
//       A client that misbehaves: garbage, halfopen, oversize, midpacket,
//       resetwriting (resets while the server writes to it),
//       keyed (checks the server's Blowfish layer). Prints what it saw.
//   rpc_peer rawserve <scenario> <port>
//       A server that misbehaves towards a client: oversize, inject, silent,
//       plain, hold. Prints "LISTENING", then what it saw.
//   rpc_peer nothread
//       Not allowed another thread (run as root it first becomes "nobody",
//       whose thread limit holds): starts the socket thread and connects,
//       printing what each said.
//   rpc_peer tlsthreadend
//       Runs a TLS handshake and a message on the socket thread, frees the
//       thread, and prints "LATEFREES <n>": how many of OpenSSL's blocks the
//       thread freed after FreeWinSockThread had returned.
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BlockingTls.h"
#include "../rpc/PeerProtocol.h"
#include "core/ErrorRec.h"
#include "core/OBlowFish.h"
#include "core/Sockets.h"
#include "core/ohooks.h"
#include "rpc/ORPCData.h"
#include "rpc/RPCListener.h"
#include "rpc/SocketThread.h"
#include "rpc/TlsChannel.h"
#include "rpc/orpc.h"
#include "testsupport/Loopback.h"

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

bool HasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], flag) == 0) return true;
  return false;
}

const char* FlagValue(int argc, char** argv, const char* flag) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], flag) == 0) return argv[i + 1];
  return nullptr;
}

// ---------------------------------------------------------------------------
// serve

struct TConnectionState {
  uint64_t Seed = 0;
  std::vector<uint32_t> Plan;
  uint32_t Received = 0;
  uint32_t Bad = 0;
};

int Serve(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool sendKey = !HasFlag(argc, argv, "--no-key");
  THooks hub(1, 3);
  TRPCServer listener(&hub);
  std::map<uint32_t, TConnectionState> states;

  std::vector<TRPCHandler> table(peer::fnEcho + 1);
  table[peer::fnHello] = [&](TRPC& c, TRPCData& p, TRPCData*) {
    TConnectionState& state = states[c.Handle()];
    state.Seed = p.GetU32();
    if (state.Seed != 0) state.Plan = peer::PlanSizes(state.Seed);
    if (sendKey) c.SendKey(listener.KeyText());
  };
  table[peer::fnData] = [&](TRPC& c, TRPCData& p, TRPCData*) {
    TConnectionState& state = states[c.Handle()];
    const uint32_t seq = state.Received++;
    const bool ok = seq < state.Plan.size() && peer::CheckData(p, state.Seed, seq, state.Plan[seq]);
    state.Bad += !ok;
  };
  table[peer::fnSendMe] = [&](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t seed = p.GetU32();
    const std::vector<uint32_t> plan = peer::PlanSizes(seed);
    for (uint32_t i = 0; i < plan.size(); ++i) {
      auto packet = peer::MakeData(seed, i, plan[i]);
      c.Notify(packet);
    }
  };
  table[peer::fnReport] = [&](TRPC& c, TRPCData&, TRPCData*) {
    const TConnectionState& state = states[c.Handle()];
    auto answer = TRPCData::Create(peer::fnReport, 0);
    answer->PutU32(state.Received);
    answer->PutU32(state.Bad);
    c.Notify(answer);
  };
  table[peer::fnEcho] = [](TRPC& c, TRPCData& p, TRPCData*) {
    auto answer = TRPCData::Create(peer::fnEcho, 0);
    answer->PutData(p.Data() + kRPCHeaderSize, p.Length() - kRPCHeaderSize);
    c.Notify(answer);
  };
  listener.SetHandlers(0, peer::fnEcho, std::move(table));
  listener.SetPorts(argv[2]);
  listener.SetAcceptAll(HasFlag(argc, argv, "--accept-all"));
  if (!listener.Start()) {
    Say("FAILED " + std::to_string(LastErr().Code) + " " + LastErr().Text);
    return 3;
  }
  // Ends with the test that started it: its end of our input closes.
  TSocketEvents input(0, [&app](int) {
    char c;
    if (::read(0, &c, 1) <= 0) app.quit();
  });
  input.WatchRead(true);
  Say("READY");
  app.exec();
  return 0;
}

// ---------------------------------------------------------------------------
// raw clients and servers

// Sends `text` outside TLS (nothing when empty) and says whether the other
// side then closes the connection.
int PlainThenWait(int s, const std::string& text) {
  if (!text.empty()) ::send(s, text.data(), text.size(), MSG_NOSIGNAL);
  Say(loopback::WaitClose(s, 15000) ? "CLOSED" : "OPEN");
  return 0;
}

std::string Header(uint32_t length, uint16_t tag) {
  std::string h(10, '\0');
  std::memcpy(h.data(), &length, 4);
  std::memcpy(h.data() + 4, &tag, 2);
  return h;
}

std::string Packet(uint16_t tag, uint32_t value) {
  auto p = TRPCData::Create(tag, 0);
  p->PutU32(value);
  p->PadLength();
  return std::string(p->Bytes());
}

int Raw(const std::string& scenario, int port, const char* bindAddress) {
  const int s = loopback::Connect(port, bindAddress);
  if (s < 0) {
    Say("NOCONNECT");
    return 2;
  }
  if (scenario == "garbage") return PlainThenWait(s, "GET / HTTP/1.0\r\n\r\n");
  if (scenario == "halfopen") return PlainThenWait(s, "");
  TBlockingTls tls(s, TTlsChannel::tsClient);
  if (!tls.Ok() || !tls.Handshake()) {
    Say("NOTLS");
    return 2;
  }
  if (scenario == "oversize") {
    tls.Send(Header(kRPCMaxPacket + 1, pkNotification | 5).substr(0, 8));
  } else if (scenario == "midpacket") {
    std::string start = Header(1000, pkNotification | 5);
    start.resize(100, 'x');
    tls.Send(start);
    ::shutdown(s, SHUT_WR);
  } else if (scenario == "resetwriting") {
    // Large echoes keep the server writing when the connection is reset
    // under it.
    tls.Send(Packet(pkNotification | peer::fnHello, 0));
    auto echo = TRPCData::Create(pkNotification | peer::fnEcho, 0);
    echo->PutString(std::string(900000, 'e'));
    echo->PadLength();
    for (int i = 0; i < 4; ++i) tls.Send(echo->Data(), echo->Length());
    char some[4096];
    (void)tls.Recv(some, sizeof some);
    linger hard{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(s);
    Say("RESET");
    return 0;
  } else if (scenario == "keyed") {
    tls.Send(Packet(pkNotification | peer::fnHello, 0));
    // The key packet arrives in clear...
    uint32_t length = 0;
    if (!tls.Recv(&length, 4) || length < 10 || length > 1000) return Say("KEYED BAD header"), 1;
    std::string rest(length - 4, '\0');
    if (!tls.Recv(rest.data(), rest.size())) return Say("KEYED BAD body"), 1;
    uint16_t tag;
    std::memcpy(&tag, rest.data(), 2);
    uint32_t count;
    std::memcpy(&count, rest.data() + 6, 4);
    if (tag != pkKey || count + 14 > length) return Say("KEYED BAD tag"), 1;
    const std::string key = rest.substr(10, count);
    // ...the client's packets stay in clear, and the answer comes enciphered.
    auto echo = TRPCData::Create(pkNotification | peer::fnEcho, 0);
    echo->PutString("ping");
    echo->PadLength();
    tls.Send(echo->Data(), echo->Length());
    TBlowFish cipher;
    cipher.SetKey(key);
    uint8_t block[8];
    if (!tls.Recv(block, 8)) return Say("KEYED BAD answer"), 1;
    const bool plainLooking = std::memcmp(block, echo->Data(), 8) == 0;
    cipher.DecryptCBC(block, 8);
    std::memcpy(&length, block, 4);
    if (length != echo->Length() || plainLooking) return Say("KEYED BAD answer header"), 1;
    std::string body(length - 8, '\0');
    if (!tls.Recv(body.data(), body.size())) return Say("KEYED BAD answer body"), 1;
    cipher.DecryptCBC(body.data(), body.size());
    const std::string answer = std::string(reinterpret_cast<char*>(block), 8) + body;
    Say(answer == std::string(echo->Bytes()) ? "KEYED OK" : "KEYED BAD answer bytes");
    return 0;
  }
  Say(tls.WaitClosed(10000) ? "CLOSED" : "OPEN");
  return 0;
}

int RawServe(const std::string& scenario, int port) {
  // "hold" gets a small receive window, so that the client's sender soon has to wait.
  const int l = loopback::Listen(port, 4, scenario == "hold" ? 4096 : 0);
  if (l < 0) {
    Say("FAILED bind");
    return 3;
  }
  Say("LISTENING");
  const int s = ::accept(l, nullptr, nullptr);
  loopback::NoDelay(s);
  if (scenario == "silent") return PlainThenWait(s, "");
  if (scenario == "plain") return PlainThenWait(s, "HELLO, this is not the program's protocol\r\n");
  TBlockingTls tls(s, TTlsChannel::tsServer);
  if (!tls.Ok() || !tls.Handshake()) {
    Say("NOTLS");
    return 2;
  }
  Say("SECURE");
  if (scenario == "oversize") {
    tls.Send(Header(kRPCMaxPacket + 1, pkNotification | 6).substr(0, 8));
  } else if (scenario == "inject") {
    tls.Send(Packet(pkNotification | 50, 1) + Packet(pkNotification | 50, 2) + Packet(pkRequest | 77, 3));
    uint8_t reply[16];
    if (!tls.Recv(reply, sizeof reply)) return Say("NOREPLY"), 1;
    uint32_t length;
    uint16_t tag;
    std::memcpy(&length, reply, 4);
    std::memcpy(&tag, reply + 4, 2);
    Say("REPLY " + std::to_string(tag) + " " + std::to_string(length));
  } else if (scenario == "hold") {
    std::this_thread::sleep_for(std::chrono::seconds(20));  // reads nothing
    return 0;
  }
  Say(tls.WaitClosed(10000) ? "CLOSED" : "OPEN");
  return 0;
}

int NoThread(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The limit on a user's threads refuses the next one: pthread_create
  // fails as when the system has no room for another thread. A limit on
  // the address space would do it too, but starves a process whose
  // allocator reserves address space as it goes (AddressSanitizer's).
  // Root is exempt from the limit, "nobody" is not.
  constexpr uid_t kNobody = 65534;
  if (::geteuid() == 0 && ::setuid(kNobody) != 0) return Say("NOLIMIT setuid"), 2;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NPROC, &limit) != 0) return Say("NOLIMIT getrlimit"), 2;
  const rlimit none{0, limit.rlim_max};
  if (::setrlimit(RLIMIT_NPROC, &none) != 0) return Say("NOLIMIT setrlimit"), 2;
  const bool started = NeedWinSockThread();
  Say(started ? "STARTED" : "NOTSTARTED " + std::to_string(LastErr().Code) + " " + LastErr().Text);
  TRPC rpc;
  const bool connecting = rpc.Connect("127.0.0.1:1");
  Say(std::string(connecting ? "CONNECTING" : "NOCONNECT ") + std::to_string(LastErr().Code) + " " + LastErr().Text);
  // What runs at the exit (the leak check's helper thread) may start threads again.
  ::setrlimit(RLIMIT_NPROC, &limit);
  return 0;
}

// ---------------------------------------------------------------------------
// tlsthreadend
//
// A thread's own exit handlers (its thread-specific data's destructors) run
// after QThread::wait() has returned to the thread that waited: Qt's
// threads are detached. OpenSSL frees a thread's state in such a handler;
// left to it, that free runs beside whatever the waiter does next, which at
// a program's end is OpenSSL's own clean-up of the same state. The socket
// thread must therefore have freed it before it says it has ended.
//
// To make the moment certain, the thread's exit handlers are held: a key
// made before OpenSSL's holds them until FreeWinSockThread has returned, a
// key made after OpenSSL's says they are done (glibc runs them in the order
// of their keys). Every block OpenSSL frees goes through a counter that
// knows the socket thread.

std::atomic<bool> gWaitReturned{false};
std::atomic<int> gLateFrees{0};
thread_local bool tOnSocketThread = false;
std::mutex gEndLock;
std::condition_variable gEndChanged;
bool gExitHandlersDone = false;

void* CountingMalloc(size_t n, const char*, int) { return std::malloc(n); }
void* CountingRealloc(void* p, size_t n, const char*, int) { return std::realloc(p, n); }
void CountingFree(void* p, const char*, int) {
  if (p && tOnSocketThread && gWaitReturned.load()) ++gLateFrees;
  std::free(p);
}

void HoldUntilTheWaitReturned(void*) {
  std::unique_lock<std::mutex> lock(gEndLock);
  gEndChanged.wait_for(lock, std::chrono::seconds(20), [] { return gWaitReturned.load(); });
}

void SayExitHandlersDone(void*) {
  std::lock_guard<std::mutex> lock(gEndLock);
  gExitHandlersDone = true;
  gEndChanged.notify_all();
}

// A client and a server channel talking to each other through memory, as
// the socket thread's connections do through their sockets.
bool TlsRoundTrip() {
  auto client = TTlsChannel::Create(TTlsChannel::tsClient, "client");
  auto server = TTlsChannel::Create(TTlsChannel::tsServer, "server");
  if (!client || !server) return false;
  char bytes[16384];
  auto pump = [&](TTlsChannel& from, TTlsChannel& to) {
    while (from.OutputPending() > 0) {
      const size_t n = from.TakeOutput(bytes, sizeof bytes);
      to.PutInput(bytes, n);
    }
  };
  for (int round = 0; round < 20 && !(client->HandshakeDone() && server->HandshakeDone()); ++round) {
    if (client->Handshake() < 0 || server->Handshake() < 0) return false;
    pump(*client, *server);
    pump(*server, *client);
  }
  const std::string hello = "hello across the channel";
  if (!client->Write(hello.data(), hello.size())) return false;
  pump(*client, *server);
  std::string got(hello.size(), '\0');
  return server->Read(got.data(), got.size()) == static_cast<int>(hello.size()) && got == hello;
}

int TlsThreadEnd(int argc, char** argv) {
  // Before OpenSSL allocates anything, or it refuses the counter.
  if (!CRYPTO_set_mem_functions(CountingMalloc, CountingRealloc, CountingFree)) return Say("NOMEMHOOK"), 2;
  pthread_key_t before, after;
  if (pthread_key_create(&before, HoldUntilTheWaitReturned) != 0) return Say("NOKEY"), 2;
  OPENSSL_init_ssl(0, nullptr);
  if (pthread_key_create(&after, SayExitHandlersDone) != 0) return Say("NOKEY"), 2;
  if (after <= before + 1) return Say("NOORDER"), 2;  // OpenSSL made no key of its own in between
  QCoreApplication app(argc, argv);
  if (!PrepareServerTls()) return Say("NOTLS " + LastErr().Text), 2;
  const int32_t done = CallOnWinSockThread(
      [&] {
        tOnSocketThread = true;
        pthread_setspecific(before, &gWaitReturned);
        pthread_setspecific(after, &gWaitReturned);
        return TlsRoundTrip() ? 1 : 0;
      },
      "tls round trip");
  if (done != 1) return Say("NOROUNDTRIP " + LastErr().Text), 2;
  FreeWinSockThread();
  {
    std::unique_lock<std::mutex> lock(gEndLock);
    gWaitReturned = true;
    gEndChanged.notify_all();
    if (!gEndChanged.wait_for(lock, std::chrono::seconds(20), [] { return gExitHandlersDone; }))
      return Say("NOTENDED"), 2;
  }
  Say("LATEFREES " + std::to_string(gLateFrees.load()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "nothread") == 0) return NoThread(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "tlsthreadend") == 0) return TlsThreadEnd(argc, argv);
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  if (mode == "serve") return Serve(argc, argv);
  if (argc < 4) return 2;
  if (mode == "raw") return Raw(argv[2], std::atoi(argv[3]), FlagValue(argc, argv, "--bind"));
  if (mode == "rawserve") return RawServe(argv[2], std::atoi(argv[3]));
  return 2;
}
