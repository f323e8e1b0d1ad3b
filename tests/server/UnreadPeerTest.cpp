// Peers that send without taking what the server sends them, on the
// in-process server over real loopback connections, measured by the figures
// the server keeps of each connection: a large request before logon ends the
// connection; a logged-on client that sends echoes and reads no answer stops
// being read while little waits for it; a client whose project chat stream
// nobody reads is dropped once too much waits for it, while the poster and
// everyone else are served on; what the dropped sleepers held leaves the
// process, as its resident size shows.
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "RawFlood.h"
#include "SessionTestUtil.h"
#include "core/records/UserCommand.h"
#include "rpc/orpc.h"
#include "server/Collaboration.h"
#include "server/ServerControl.h"

using namespace servertest;

namespace {

constexpr size_t kEchoBytes = 60000;
// What the server lets wait for one client (server/ServerThread.cpp).
constexpr size_t kMostWaitingBytes = 8 * 1024 * 1024;

bool SendEcho(TRawClient& client, uint32_t handle, int32_t value, const std::string& text) {
  return client.Send(opEcho, handle, [&](TRPCData& p) {
    p.PutI32(0x0117);
    p.PutI32(value);
    p.PutString(text);
  });
}

// Whether an echo sent now comes back.
bool EchoAnswered(TRawClient& client, uint32_t handle, int32_t value) {
  if (!SendEcho(client, handle, value, "ping")) return false;
  TRawPacket p;
  while (client.NextMessage(p, 30000))
    if (p.Code == 0x0117 && p.Value == value) return true;
  return false;
}

// A project chat line: kept in the project's chat and sent to its chat streams.
bool SendProjectChatLine(TRawClient& client, uint32_t handle, int32_t projectId, const std::string& text) {
  TUserChat line;
  line.ChatText = text;
  TUserCommandBlob command;
  command.Kind = 1;
  command.SenderSession = handle;
  command.CommandFlags = 1;
  command.ProjectId = static_cast<uint32_t>(projectId);
  command.Payload = RecordText(line);
  return client.Send(opUserCommandSend, handle, [&](TRPCData& p) {
    wire::PutFields(p, TOperation<opUserCommandSend>::Fields{}, RecordText(command));
  });
}

// Sends `count` large echoes on its own thread and reads nothing; a send
// that fails (the server closed) ends it.
class TUnreadEchoes {
 public:
  TUnreadEchoes(TRawClient& client, uint32_t handle, int count)
      : fThread([this, &client, handle, count] {
          const std::string text(kEchoBytes, 'e');
          for (int n = 0; n < count && SendEcho(client, handle, n, text); ++n) ++fSent;
          fDone = true;
        }) {}
  ~TUnreadEchoes() { fThread.join(); }
  bool Done() const { return fDone; }
  int Sent() const { return fSent; }

 private:
  std::atomic<bool> fDone{false};
  std::atomic<int> fSent{0};
  std::thread fThread;
};

class UnreadPeer : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    OnServer([&] {
      Server->Settings.PostsPerSecond = 1000;  // the pace is another test's matter
      Server->Settings.PostBurst = 100000;
    });
    Port = ListenPort();
    AnnId = NewUser("ann", "pw");
  }
  // Runs `look` on the connection of the session, on the server thread;
  // false when the session is gone.
  bool WithConnection(uint32_t handle, const std::function<void(TRPC&)>& look) {
    bool found = false;
    OnServer([&] {
      TBrowserSClient* session = Server->Collaboration().SessionOfHandle(handle);
      if (!session || !session->RPC()) return;
      found = true;
      look(*session->RPC());
    });
    return found;
  }
  int Port = 0;
  int32_t AnnId = 0;
};

}  // namespace

TEST_F(UnreadPeer, ALargeRequestIsTakenOnlyAfterTheLogon) {
  const std::string large(kEchoBytes, 'x');
  {
    TRawClient caller(Port);
    const uint32_t handle = SayHello(caller);
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(EchoAnswered(caller, handle, 1)) << "a small echo before the logon is answered";
    SendEcho(caller, handle, 2, large);  // may find the connection closed part-way
    TRawPacket p;
    bool answered = false;
    while (!answered && caller.NextMessage(p, 30000)) answered = p.Code == 0x0117 && p.Value == 2;
    EXPECT_FALSE(answered) << "a large request before the logon ends the connection";
    EXPECT_TRUE(WaitFor([&] { return !WithConnection(handle, [](TRPC&) {}); }, 30000)) << "its session is gone";
  }
  TRawClient user(Port);
  const uint32_t handle = SayHello(user);
  ASSERT_TRUE(RawLogOn(user, handle, "ann", "pw"));
  ASSERT_TRUE(SendEcho(user, handle, 3, large));
  TRawPacket p;
  bool answered = false;
  while (!answered && user.NextMessage(p, 30000)) answered = p.Code == 0x0117 && p.Value == 3 && p.Text == large;
  EXPECT_TRUE(answered) << "once logged on, the same request is answered";
}

TEST_F(UnreadPeer, EchoesWhoseAnswersAreNotTakenStopBeingReadWhileLittleWaits) {
  TRawClient sender(Port);
  const uint32_t handle = SayHello(sender);
  ASSERT_TRUE(RawLogOn(sender, handle, "ann", "pw"));
  // 42 MB of requests, far more than the loopback's buffers hold: a server
  // that read them all would hold nearly all their answers.
  constexpr int kEchoes = 700;
  bool paused = false;
  size_t peak = 0;
  {
    TUnreadEchoes flood(sender, handle, kEchoes);
    ASSERT_TRUE(WaitFor(
        [&] {
          bool still = false;
          WithConnection(handle, [&](TRPC& c) {
            still = c.ReadPaused() && c.ReceiveQueueCount() == 0 && c.SendQueueBytes() > 0;
            peak = c.PeakQueueBytes();
          });
          paused = still;
          return flood.Done() || still || peak > kMostWaitingBytes;
        },
        kFloodPatienceMs));
    EXPECT_TRUE(paused) << "its socket is no longer read";
    EXPECT_FALSE(flood.Done()) << "the sender waits: " << flood.Sent() << " of " << kEchoes << " went";
    EXPECT_LE(peak, kMostWaitingBytes) << "bytes held for the connection at most";
    // Another client is served meanwhile.
    TRawClient other(Port);
    const uint32_t otherHandle = SayHello(other);
    EXPECT_TRUE(EchoAnswered(other, otherHandle, 9));
    // The server lets it go; the sender's next send fails and its thread ends.
    WithConnection(handle, [](TRPC& c) { c.Disconnect(); });
  }
  EXPECT_TRUE(WaitFor([&] { return !WithConnection(handle, [](TRPC&) {}); }, 30000));
}

TEST_F(UnreadPeer, AChatStreamNobodyReadsDropsItsConnectionPastTheBound) {
  const int32_t project = NewProjectOf(AnnId, "Chatty");
  // The sleeper opens the project's chat stream, then reads nothing.
  TRawClient sleeper(Port);
  const uint32_t sleeperHandle = SayHello(sleeper);
  ASSERT_TRUE(RawLogOn(sleeper, sleeperHandle, "ann", "pw"));
  ASSERT_TRUE(sleeper.Send(opChatEnum, sleeperHandle, [&](TRPCData& p) {
    wire::PutFields(p, TOperation<opChatEnum>::Fields{}, 77u, project, 0.0);
  }));
  ASSERT_TRUE(WaitFor([&] {
    bool streaming = false;
    OnServer([&] {
      TBrowserSClient* session = Server->Collaboration().SessionOfHandle(sleeperHandle);
      streaming = session && session->FindAsync(77) != nullptr;
    });
    return streaming;
  }));
  // 20,000 lines of 2,000 bytes: 40 MB for the sleeper's stream.
  constexpr int kLines = 20000;
  const std::string padding(2000, 'c');
  TRawPoster poster(Port, "ann", "pw", [&](TRawClient& client, uint32_t handle, int n) {
    return SendProjectChatLine(client, handle, project, std::to_string(n) + padding);
  }, kLines);
  size_t waiting = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        const bool there = WithConnection(sleeperHandle, [&](TRPC& c) { waiting = std::max(waiting, c.SendQueueBytes()); });
        return !there;
      },
      kFloodPatienceMs))
      << "the sleeper is still connected after " << poster.Sent() << " lines";
  EXPECT_LE(waiting, kMostWaitingBytes);
  poster.Stop();
  EXPECT_TRUE(poster.Answered()) << "the poster is served throughout";
}

TEST_F(UnreadPeer, WhatDroppedChatSleepersHeldGoesBackToTheSystem) {
  // Four sleepers on one chatting project, each dropped at the bound: tens
  // of megabytes of small packets, freed between the server's lasting
  // allocations, whose pages the heap keeps unless it hands them back.
  const int32_t project = NewProjectOf(AnnId, "Chatty");
  constexpr int kSleepers = 4;
  std::vector<std::unique_ptr<TRawClient>> sleepers;
  std::vector<uint32_t> handles;
  for (int i = 0; i < kSleepers; ++i) {
    sleepers.push_back(std::make_unique<TRawClient>(Port));
    handles.push_back(SayHello(*sleepers.back()));
    ASSERT_TRUE(RawLogOn(*sleepers.back(), handles.back(), "ann", "pw"));
    ASSERT_TRUE(sleepers.back()->Send(opChatEnum, handles.back(), [&](TRPCData& p) {
      wire::PutFields(p, TOperation<opChatEnum>::Fields{}, 77u, project, 0.0);
    }));
  }
  ASSERT_TRUE(WaitFor([&] {
    int streaming = 0;
    OnServer([&] {
      for (uint32_t h : handles) {
        TBrowserSClient* session = Server->Collaboration().SessionOfHandle(h);
        if (session && session->FindAsync(77) != nullptr) ++streaming;
      }
    });
    return streaming == kSleepers;
  }));
  const int64_t before = TServerControl::TakeMemorySnapshot(0).Committed;
  int64_t peak = before;
  const std::string padding(2000, 'c');
  TRawPoster poster(Port, "ann", "pw", [&](TRawClient& client, uint32_t handle, int n) {
    return SendProjectChatLine(client, handle, project, std::to_string(n) + padding);
  }, 40000);
  EXPECT_TRUE(WaitFor(
      [&] {
        peak = std::max(peak, TServerControl::TakeMemorySnapshot(0).Committed);
        return std::none_of(handles.begin(), handles.end(), [&](uint32_t h) { return WithConnection(h, [](TRPC&) {}); });
      },
      kFloodPatienceMs));
  poster.Stop();
  ASSERT_GE(peak - before, int64_t{16} << 20) << "the sleepers' backlog was resident";
  // The freed queues' pages leave the process, not merely the heap's lists.
  int64_t after = peak;
  EXPECT_TRUE(WaitFor(
      [&] {
        after = TServerControl::TakeMemorySnapshot(0).Committed;
        return after - before <= (peak - before) / 4;
      },
      30000))
      << "resident before " << before / 1024 << " KB, with the backlog " << peak / 1024 << " KB, after the drop "
      << after / 1024 << " KB";
}
