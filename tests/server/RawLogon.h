// Logons on raw connections (RawRpcClient.h), for the tests and benchmarks
// of logon floods: a hello, a logon, a timed logon from a chosen loopback
// address, callers that connect, send one wrong logon and hang up in a
// loop, callers that open a new connection for each guess and wait for its
// answer, and connections that each hold one wrong logon open.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RawRpcClient.h"
#include "core/HookIds.h"
#include "server/RecordBlobs.h"

namespace servertest {

// Hello on a raw connection: the session handle, 0 when there is none.
inline uint32_t SayHello(TRawClient& client) {
  if (!client.Ok() || !client.Hello(HelloInfo())) return 0;
  uint32_t handle = 0;
  TRawPacket p;
  while (client.Next(p)) {
    if (p.Kind == pkKey) return handle;
    TRPCServerInfo info;
    if (p.Code == chConnect && LoadRecordText(p.Text, info)) handle = info.Session;
  }
  return 0;
}

inline bool SendLogon(TRawClient& client, uint32_t handle, const std::string& name, const std::string& password) {
  return client.Send(opLogon, handle, [&](TRPCData& p) {
    p.PutString(name);
    p.PutString(password);
    p.PutString("");
  });
}

// One logon on a new connection from `from` (null: the system's choice):
// its answer's code and value (code 0 when none came) and how long it took
// from the request to the answer.
struct TTimedLogon {
  int32_t Code = 0;
  int32_t Value = 0;
  std::chrono::milliseconds Took{0};
};
inline TTimedLogon LogOn(int port, const char* from, const std::string& name, const std::string& password) {
  TTimedLogon out;
  TRawClient client(port, from);
  const uint32_t handle = SayHello(client);
  if (handle == 0) return out;
  const auto start = std::chrono::steady_clock::now();
  if (!SendLogon(client, handle, name, password)) return out;
  TRawPacket p;
  while (client.NextMessage(p, 60000)) {
    if ((p.Code & 0xFF) != chLogon) continue;
    out.Code = p.Code;
    out.Value = p.Value;
    break;
  }
  out.Took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return out;
}

// The next message on `client` that `isAnswer` takes, waited for in short
// steps while `running`: its code, 0 when the caller stopped or the server
// closed the connection (a wait that ends early with nothing).
template <class TIsAnswer>
int32_t AwaitAnswer(TRawClient& client, const std::atomic<bool>& running, TIsAnswer isAnswer) {
  constexpr int kStepMs = 200;
  TRawPacket p;
  while (running && client.Ok()) {
    const auto start = std::chrono::steady_clock::now();
    if (client.NextMessage(p, kStepMs)) {
      if (isAnswer(p)) return p.Code;
    } else if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kStepMs / 2)) {
      return 0;  // closed
    }
  }
  return 0;
}

// Whether the server has answered the logon sent on `caller` (read without
// waiting).
inline bool LogonAnswered(TRawClient& caller) {
  TRawPacket p;
  while (caller.NextMessage(p, 0))
    if ((p.Code & 0xFF) == chLogon) return true;
  return false;
}

// `callers` threads, each connecting, sending one wrong logon of `name`
// and hanging up, once every `every`, until the object goes.
class THangupCallers {
 public:
  THangupCallers(int port, int callers, std::chrono::milliseconds every, std::string name = "admin") {
    for (int i = 0; i < callers; ++i)
      fThreads.emplace_back([this, port, every, name] {
        auto next = std::chrono::steady_clock::now();
        while (fRunning) {
          if (fPaused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            next = std::chrono::steady_clock::now();
            continue;
          }
          {
            TRawClient caller(port);
            const uint32_t handle = SayHello(caller);
            if (handle != 0 && SendLogon(caller, handle, name, "not the password")) ++fCalls;
          }  // hung up
          next += every;
          std::this_thread::sleep_until(next);
        }
      });
  }
  ~THangupCallers() {
    fRunning = false;
    for (std::thread& t : fThreads) t.join();
  }
  THangupCallers(const THangupCallers&) = delete;
  THangupCallers& operator=(const THangupCallers&) = delete;
  int Calls() const { return fCalls; }
  // While paused nobody calls.
  void Pause(bool paused) { fPaused = paused; }

 private:
  std::atomic<bool> fRunning{true}, fPaused{false};
  std::atomic<int> fCalls{0};
  std::vector<std::thread> fThreads;
};

// `callers` threads at `from` (null: the system's choice), each opening a
// new connection for every wrong logon of `name`, waiting for its answer
// and hanging up, until the object goes: a guesser who makes every guess
// a connection's first.
class TGuessesOnNewConnections {
 public:
  TGuessesOnNewConnections(int port, const char* from, int callers, std::string name) {
    for (int i = 0; i < callers; ++i)
      fThreads.emplace_back([this, port, address = std::string(from ? from : ""), name] {
        while (fRunning) {
          TRawClient caller(port, address.empty() ? nullptr : address.c_str());
          const uint32_t handle = SayHello(caller);
          if (handle == 0 || !SendLogon(caller, handle, name, "not the password")) continue;
          if (AwaitAnswer(caller, fRunning, [](const TRawPacket& p) { return (p.Code & 0xFF) == chLogon; }) != 0)
            ++fAnswers;
        }
      });
  }
  ~TGuessesOnNewConnections() {
    fRunning = false;
    for (std::thread& t : fThreads) t.join();
  }
  TGuessesOnNewConnections(const TGuessesOnNewConnections&) = delete;
  TGuessesOnNewConnections& operator=(const TGuessesOnNewConnections&) = delete;
  int Answers() const { return fAnswers; }

 private:
  std::atomic<bool> fRunning{true};
  std::atomic<int> fAnswers{0};
  std::vector<std::thread> fThreads;
};

// `count` connections, each holding one wrong logon of `name` open; fewer
// when the server refused one.
inline std::vector<std::unique_ptr<TRawClient>> HoldWrongLogons(int port, int count, const std::string& name = "admin") {
  std::vector<std::unique_ptr<TRawClient>> held;
  for (int i = 0; i < count; ++i) {
    auto caller = std::make_unique<TRawClient>(port);
    const uint32_t handle = SayHello(*caller);
    if (handle == 0 || !SendLogon(*caller, handle, name, "not the password")) break;
    held.push_back(std::move(caller));
  }
  return held;
}

}  // namespace servertest
