// Wrong logons from one address against the server program - four callers
// that connect, send one wrong logon and hang up, in a loop, and 300
// connections that each hold one wrong logon open - while a user at another
// address (127.0.0.2) logs on: that logon goes through within a second every
// time, and the flooding address is the one that waits. Once the held
// connections hang up, their checks are gone and the flooding address itself
// is served again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "RawRpcClient.h"
#include "core/records/ServerConfig.h"
#include "testsupport/LiveClient.h"

#ifdef CV_SERVER_PATH

using namespace servertest;
using namespace std::chrono;

namespace {

constexpr const char* kOtherAddress = "127.0.0.2";
// What a flood may add to the other address's logon: the requirement is
// "within a second"; the logon's own time on this machine, measured before
// the flood (a slow hash on a busy machine), comes on top.
constexpr milliseconds kFloodAllowance(1000);

// Hello on a raw connection: the session handle, 0 when there is none.
uint32_t SayHello(TRawClient& client) {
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

bool SendLogon(TRawClient& client, uint32_t handle, const std::string& name, const std::string& password) {
  return client.Send(opLogon, handle, [&](TRPCData& p) {
    p.PutString(name);
    p.PutString(password);
    p.PutString("");
  });
}

// One logon from `from`: its answer's code (0 when none came) and how long
// it took from the request to the answer.
struct TTimedLogon {
  int32_t Code = 0;
  int32_t Value = 0;
  milliseconds Took{0};
};
TTimedLogon LogOn(int port, const char* from, const std::string& name, const std::string& password) {
  TTimedLogon out;
  TRawClient client(port, from);
  const uint32_t handle = SayHello(client);
  if (handle == 0) return out;
  const auto start = steady_clock::now();
  if (!SendLogon(client, handle, name, password)) return out;
  TRawPacket p;
  while (client.NextMessage(p, 60000)) {
    if ((p.Code & 0xFF) != chLogon) continue;
    out.Code = p.Code;
    out.Value = p.Value;
    break;
  }
  out.Took = duration_cast<milliseconds>(steady_clock::now() - start);
  return out;
}

class LogonHangupFlood : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Start()) << Server.Err();
    ASSERT_TRUE(Admin.ConnectAndCreateAdministrator(Server.Address(), "admin", "secret"));
    ASSERT_TRUE(Admin.NewAccount("ann", "ann-pw"));
    ASSERT_TRUE(Admin.NewAccount("bob", "bob-pw"));
    // A new server serves only its own computer: the other address is let in.
    TServerConfig config;
    for (const testsupport::TLiveMsg& m : Admin.Api.Messages)
      if (m.Code == chServerConfig) ASSERT_TRUE(LoadRecordText(m.Text, config));
    config.Flags &= ~scfLocalOnly;
    Admin.Api.ServerConfigUpdate(RecordText(config));
    ASSERT_TRUE(Admin.Sync());
    Port = Server.Port();
  }

  // Ann logs on from the other address: never refused (no "busy"), and
  // within the allowance of a quiet logon's time.
  TTimedLogon OtherAddressLogon(const char* during) {
    const TTimedLogon logon = LogOn(Port, kOtherAddress, "ann", "ann-pw");
    EXPECT_EQ(logon.Code, 0x8008) << during << ": value " << logon.Value;
    return logon;
  }
  void ExpectOtherAddressServed(const char* during) {
    const TTimedLogon logon = OtherAddressLogon(during);
    EXPECT_LT(logon.Took, Quiet + kFloodAllowance) << during << "; quiet: " << Quiet.count() << " ms";
    Worst = std::max(Worst, logon.Took);
  }

  testsupport::TServerProcess Server{JoinPath(DataDir(), "hangup-flood-server")};
  testsupport::TLiveClient Admin;
  int Port = 0;
  milliseconds Quiet{0};  // the slowest of a few logons without a flood
  milliseconds Worst{0};
};

// Whether the server has answered the logon sent on `caller` (read without
// waiting).
bool LogonAnswered(TRawClient& caller) {
  TRawPacket p;
  while (caller.NextMessage(p, 0))
    if ((p.Code & 0xFF) == chLogon) return true;
  return false;
}

}  // namespace

TEST_F(LogonHangupFlood, AnotherAddressLogsOnWithinASecondWhileOneAddressFloods) {
  for (int i = 0; i < 3; ++i) Quiet = std::max(Quiet, OtherAddressLogon("no flood").Took);

  // (a) Four callers connect, send one wrong logon and hang up, about 180
  // times a second in all, for longer than the old queue took to fill.
  constexpr int kCallers = 4;
  constexpr auto kCallEvery = milliseconds(22);  // each caller: about 45 a second
  std::atomic<bool> flooding{true};
  std::atomic<int> calls{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i)
    callers.emplace_back([&] {
      auto next = steady_clock::now();
      while (flooding) {
        {
          TRawClient caller(Port);
          const uint32_t handle = SayHello(caller);
          if (handle != 0 && SendLogon(caller, handle, "admin", "not the password")) ++calls;
        }  // hung up
        next += kCallEvery;
        std::this_thread::sleep_until(next);
      }
    });
  std::this_thread::sleep_for(seconds(2));
  for (int i = 0; i < 5; ++i) {
    ExpectOtherAddressServed("hang-up loop");
    std::this_thread::sleep_for(milliseconds(700));
  }
  flooding = false;
  for (std::thread& t : callers) t.join();
  EXPECT_GT(calls.load(), 200) << "the flood ran";

  // (b) 300 connections from one address, each holding one wrong logon open.
  constexpr int kHeld = 300;
  std::vector<std::unique_ptr<TRawClient>> held;
  for (int i = 0; i < kHeld; ++i) {
    auto caller = std::make_unique<TRawClient>(Port);
    const uint32_t handle = SayHello(*caller);
    ASSERT_NE(handle, 0u) << "held connection " << i;
    ASSERT_TRUE(SendLogon(*caller, handle, "admin", "not the password"));
    held.push_back(std::move(caller));
  }
  for (int i = 0; i < 3; ++i) ExpectOtherAddressServed("300 held logons");
  // The flooding address waits: its logons are checked a few at a time,
  // each after the growing delay of its name.
  int answered = 0;
  for (auto& caller : held) answered += LogonAnswered(*caller) ? 1 : 0;
  EXPECT_LT(answered, 20);

  // The held callers hang up: their checks go with them, and another user
  // at the flooding address is served again instead of waiting behind them.
  held.clear();
  const TTimedLogon bob = LogOn(Port, nullptr, "bob", "bob-pw");
  EXPECT_EQ(bob.Code, 0x8008) << "value " << bob.Value;
  EXPECT_LT(bob.Took, seconds(15));
  std::printf("other address's logon: %lld ms at the slowest under a flood, %lld ms without; %d hang-up calls\n",
              static_cast<long long>(Worst.count()), static_cast<long long>(Quiet.count()), calls.load());
}

#endif
