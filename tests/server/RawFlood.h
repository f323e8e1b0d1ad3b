// Floods on raw connections (RawRpcClient.h), for the tests and benchmarks
// of fair sharing: a logged-on client that sends posts back to back on a
// thread of its own, callers at many loopback addresses that send a wrong
// logon again each time the last one is answered, callers at one
// address that do so over many names, and connections that log on and off
// in a loop with the right password.
#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RawLogon.h"
#include "core/records/ForumPosts.h"
#include "core/records/UserCommand.h"
#include "rpc/WireFields.h"
#include "server/ServerErrors.h"

namespace servertest {

// How long a flood test waits for what it checks, at the most.
constexpr int kFloodPatienceMs = 120000;

// Logs the raw connection on; true when the server said so (0x8008).
inline bool RawLogOn(TRawClient& client, uint32_t handle, const std::string& name, const std::string& password) {
  if (!SendLogon(client, handle, name, password)) return false;
  TRawPacket p;
  while (client.NextMessage(p, 60000))
    if ((p.Code & 0xFF) == chLogon) return p.Code == 0x8008;
  return false;
}

// An echo of `text` on session `handle`: the server answers it with a
// message of kEchoAnswerCode and `value`, the text sent back.
constexpr int32_t kEchoAnswerCode = 0x0117;
inline bool SendEchoOf(TRawClient& client, uint32_t handle, int32_t value, const std::string& text) {
  return client.Send(opEcho, handle, [&](TRPCData& p) {
    p.PutI32(kEchoAnswerCode);
    p.PutI32(value);
    p.PutString(text);
  });
}

// Waits for the answer of echo `value`; its text's length, -1 when none came.
inline long EchoAnswer(TRawClient& client, int32_t value, int ms = 60000) {
  TRawPacket p;
  while (client.NextMessage(p, ms))
    if (p.Code == kEchoAnswerCode && p.Value == value) return static_cast<long>(p.Text.size());
  return -1;
}

// Logs the raw connection off; true when the server said so (0x8208).
inline bool RawLogOff(TRawClient& client, uint32_t handle) {
  if (!client.Send(opLogoff, handle)) return false;
  TRawPacket p;
  while (client.NextMessage(p, 60000))
    if (p.Code == 0x8208) return true;
  return false;
}

// One All Users chat line to every logged-on session, as the collaboration
// window sends it; with a project (`projectId`), a line of that project's
// room, which the server also stores in the project's chat.
inline bool SendChatLine(TRawClient& client, uint32_t handle, const std::string& text, int32_t projectId = 0) {
  TUserChat line;
  line.ChatText = text;
  line.ChatKind = projectId != 0 ? 1 : 2;  // the project's room, the All Users room
  TUserCommandBlob command;
  command.Kind = 1;
  command.ProjectId = static_cast<uint32_t>(projectId);
  command.SenderSession = handle;
  command.CommandFlags = 1;  // every session
  command.Payload = RecordText(line);
  return client.Send(opUserCommandSend, handle, [&](TRPCData& p) {
    wire::PutFields(p, TOperation<opUserCommandSend>::Fields{}, RecordText(command));
  });
}

// A new topic in the project's forum.
inline bool SendForumTopic(TRawClient& client, uint32_t handle, int32_t projectId, const std::string& title) {
  TForumPost topic;
  topic.Flags = fpTopic;
  topic.Title = title;
  return client.Send(opForumPostUpdate, handle, [&](TRPCData& p) {
    wire::PutFields(p, TOperation<opForumPostUpdate>::Fields{}, projectId, RecordText(topic), std::string("text"));
  });
}

// A client that logs on and then, on a thread of its own, sends posts
// (`post`, with a running number) back to back until Stop or until it has
// sent `most`, reading what the server sends it between two posts as a
// client does; at the end it reads everything up to an echo sent last. It
// counts the refusals of its pace (7908) among what it read.
class TRawPoster {
 public:
  using TPost = std::function<bool(TRawClient&, uint32_t handle, int number)>;

  TRawPoster(int port, const std::string& name, const std::string& password, TPost post, int most = INT_MAX)
      : fThread([this, port, name, password, post, most] {
          TRawClient client(port);
          const uint32_t handle = SayHello(client);
          if (handle == 0 || !RawLogOn(client, handle, name, password)) {
            fFailed = true;
            fStarted = true;
            return;
          }
          fStarted = true;
          TRawPacket p;
          auto count = [this](const TRawPacket& m) {
            if ((m.Code & 0xFF) == chError && m.Value == srverr::kPostsTooFast && fRefused++ == 0) fRefusal = m.Text;
          };
          while (fRunning && fSent < most) {
            while (client.Pending() && client.NextMessage(p, 10000)) count(p);
            if (fPaused) {
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
              continue;
            }
            if (!post(client, handle, fSent)) break;
            ++fSent;
          }
          while (fRunning) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          client.Send(opEcho, handle, [](TRPCData& echo) {
            echo.PutI32(0x0117);
            echo.PutI32(-1);
            echo.PutString("");
          });
          while (client.NextMessage(p, 120000)) {
            if (p.Code == 0x0117 && p.Value == -1) {
              fAnswered = true;
              break;
            }
            count(p);
          }
        }) {}
  ~TRawPoster() { Stop(); }
  TRawPoster(const TRawPoster&) = delete;
  TRawPoster& operator=(const TRawPoster&) = delete;

  // Ends the flood and waits until the server has handled all of it.
  void Stop() {
    fRunning = false;
    if (fThread.joinable()) fThread.join();
  }
  // While paused nothing is posted (what the server sends is still read).
  void Pause(bool paused) { fPaused = paused; }
  bool Started() const { return fStarted; }
  bool Failed() const { return fFailed; }
  int Sent() const { return fSent; }
  // After Stop: the server answered the final echo, so every post was handled.
  bool Answered() const { return fAnswered; }
  int Refused() const { return fRefused; }
  // The first refusal's error record, as sent.
  const std::string& Refusal() const { return fRefusal; }

 private:
  std::atomic<bool> fRunning{true}, fPaused{false}, fStarted{false}, fFailed{false}, fAnswered{false};
  std::atomic<int> fSent{0}, fRefused{0};
  std::string fRefusal;
  std::thread fThread;
};

// The loopback address number `n` (0: 127.0.0.2), for floods from many
// callers: 127.0.0.2 to 127.0.0.254, then 127.0.1.1 and on.
inline std::string FloodAddress(int n) {
  const int host = n + 2;
  return "127.0." + std::to_string(host / 254) + "." + std::to_string(host % 254 == 0 ? 254 : host % 254);
}

// `addresses` callers, each at an address of its own (FloodAddress), each
// with `perAddress` connections that send a wrong logon of `name` and send
// it again as soon as it is answered, until the object goes. The server
// must accept other computers.
class TSpinningLogons {
 public:
  TSpinningLogons(int port, int addresses, int perAddress, std::string name = "admin") {
    for (int a = 0; a < addresses; ++a)
      fThreads.emplace_back([this, port, a, perAddress, name] {
        const std::string from = FloodAddress(a);
        std::vector<std::unique_ptr<TRawClient>> callers;
        std::vector<uint32_t> handles;
        for (int c = 0; c < perAddress && fRunning; ++c) {
          auto caller = std::make_unique<TRawClient>(port, from.c_str());
          const uint32_t handle = SayHello(*caller);
          if (handle == 0 || !SendLogon(*caller, handle, name, "not the password")) continue;
          callers.push_back(std::move(caller));
          handles.push_back(handle);
        }
        fConnected += static_cast<int>(callers.size());
        ++fReady;
        // The answers of one address come in the order the logons were sent.
        bool answeredOnce = false;
        // One wait over all of the address's connections: callers whose
        // logons wait for their answers (most of them, most of the time)
        // wake nobody, so that the flood's own process takes little of the
        // processors it shares with the server.
        std::vector<pollfd> waits;
        for (const auto& caller : callers) waits.push_back(pollfd{caller->Socket(), POLLIN, 0});
        while (fRunning && !callers.empty()) {
          if (::poll(waits.data(), waits.size(), 500) <= 0) continue;
          for (size_t i = 0; i < callers.size() && fRunning; ++i) {
            if (waits[i].revents == 0) continue;
            TRawPacket p;
            bool answered = false;
            while (fRunning && !answered && callers[i]->NextMessage(p, 200))
              answered = (p.Code & 0xFF) == chLogon;
            if (!answered) {
              // A connection the server closed is waited on no more.
              if (waits[i].revents & (POLLHUP | POLLERR | POLLNVAL)) waits[i].fd = -1;
              continue;
            }
            ++fAnswers;
            if (!std::exchange(answeredOnce, true)) ++fAddressesAnswered;
            if (p.Value == srverr::kLogonBusy) ++fBusy;
            while (fPaused && fRunning) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            SendLogon(*callers[i], handles[i], name, "not the password");
          }
        }
      });
  }
  ~TSpinningLogons() {
    fRunning = false;
    for (std::thread& t : fThreads) t.join();
  }
  TSpinningLogons(const TSpinningLogons&) = delete;
  TSpinningLogons& operator=(const TSpinningLogons&) = delete;

  // While paused an answered logon is not sent again.
  void Pause(bool paused) { fPaused = paused; }
  // Every address has made its connections.
  bool Ready() const { return fReady == static_cast<int>(fThreads.size()); }
  int Connected() const { return fConnected; }
  int Answers() const { return fAnswers; }
  // The addresses that have had an answer.
  int AddressesAnswered() const { return fAddressesAnswered; }
  int Busy() const { return fBusy; }

 private:
  std::atomic<bool> fRunning{true}, fPaused{false};
  std::atomic<int> fReady{0}, fConnected{0}, fAnswers{0}, fBusy{0}, fAddressesAnswered{0};
  std::vector<std::thread> fThreads;
};

// `connections` callers at one address (null: the system's choice), each
// sending a wrong logon of the next of `names` in turn, and again as soon
// as it is answered, until the object goes.
class TCyclingLogons {
 public:
  TCyclingLogons(int port, const char* from, int connections, std::vector<std::string> names)
      : fThread([this, port, address = std::string(from ? from : ""), connections, names = std::move(names)] {
          std::vector<std::unique_ptr<TRawClient>> callers;
          std::vector<uint32_t> handles;
          size_t next = 0;
          auto send = [&](size_t i) { return SendLogon(*callers[i], handles[i], names[next++ % names.size()], "not the password"); };
          for (int c = 0; c < connections && fRunning; ++c) {
            auto caller = std::make_unique<TRawClient>(port, address.empty() ? nullptr : address.c_str());
            const uint32_t handle = SayHello(*caller);
            if (handle == 0) continue;
            callers.push_back(std::move(caller));
            handles.push_back(handle);
            send(callers.size() - 1);
          }
          fConnected = static_cast<int>(callers.size());
          while (fRunning && !callers.empty())
            for (size_t i = 0; i < callers.size() && fRunning; ++i) {
              TRawPacket p;
              bool answered = false;
              while (fRunning && !answered && callers[i]->NextMessage(p, 200)) answered = (p.Code & 0xFF) == chLogon;
              if (!answered) continue;
              ++fAnswers;
              if (p.Value == srverr::kLogonBusy) ++fBusy;
              send(i);
            }
        }) {}
  ~TCyclingLogons() {
    fRunning = false;
    fThread.join();
  }
  TCyclingLogons(const TCyclingLogons&) = delete;
  TCyclingLogons& operator=(const TCyclingLogons&) = delete;

  int Connected() const { return fConnected; }
  int Answers() const { return fAnswers; }
  int Busy() const { return fBusy; }

 private:
  std::atomic<bool> fRunning{true};
  std::atomic<int> fConnected{0}, fAnswers{0}, fBusy{0};
  std::thread fThread;
};

// `connections` connections at `from` (null: the system's choice), each
// on a thread of its own, logging on and off in a loop with the right
// password, until the object goes: connection i logs on as
// names[(i + cycle) % names.size()], so one name on every connection is
// one account's loop, and many names on one connection that connection's.
class TLogonLoops {
 public:
  TLogonLoops(int port, const char* from, int connections, std::vector<std::string> names, std::string password)
      : fNames(std::move(names)), fPassword(std::move(password)) {
    for (int i = 0; i < connections; ++i)
      fThreads.emplace_back([this, port, i, address = std::string(from ? from : "")] {
        TRawClient client(port, address.empty() ? nullptr : address.c_str());
        const uint32_t handle = SayHello(client);
        if (handle == 0) return;
        auto isLogonAnswer = [](const TRawPacket& p) { return (p.Code & 0xFF) == chLogon; };
        auto isLoggedOff = [](const TRawPacket& p) { return p.Code == 0x8208; };
        for (size_t cycle = 0; fRunning; ++cycle) {
          while (fPaused && fRunning) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          const std::string& name = fNames[(i + cycle) % fNames.size()];
          if (!SendLogon(client, handle, name, fPassword == "*" ? name + "-pw" : fPassword)) return;
          const int32_t code = AwaitAnswer(client, fRunning, isLogonAnswer);
          if (code == 0) return;
          if (code != 0x8008) {
            ++fRefused;
            continue;
          }
          ++fLogons;
          if (!client.Send(opLogoff, handle) || AwaitAnswer(client, fRunning, isLoggedOff) == 0) return;
        }
      });
  }
  ~TLogonLoops() {
    fRunning = false;
    for (std::thread& t : fThreads) t.join();
  }
  TLogonLoops(const TLogonLoops&) = delete;
  TLogonLoops& operator=(const TLogonLoops&) = delete;
  // While paused nobody logs on again (the connections stay logged off).
  void Pause(bool paused) { fPaused = paused; }
  int Logons() const { return fLogons; }
  int Refused() const { return fRefused; }

 private:
  std::vector<std::string> fNames;
  std::string fPassword;  // "*": each name's own, name + "-pw"
  std::atomic<bool> fRunning{true}, fPaused{false};
  std::atomic<int> fLogons{0}, fRefused{0};
  std::vector<std::thread> fThreads;
};

}  // namespace servertest
