// The server's Internet clock check against a time server of the test on
// loopback: its result in the status log, the clock set through the
// replaceable setter, and one check at a time.
#include <arpa/inet.h>
#include <poll.h>

#include "ServerTestUtil.h"
#include "core/onist.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// An RFC 868 server: every connection gets the time (seconds since 1900,
// big-endian) shifted by `offsetSeconds`, once `release` is set.
class TTimeServer {
 public:
  explicit TTimeServer(int offsetSeconds) : fOffset(offsetSeconds) {
    fSocket = loopback::Listen(Port, 8);
    fThread = std::thread([this] { Serve(); });
  }
  ~TTimeServer() {
    fStop = true;
    Release = true;
    fThread.join();
    ::close(fSocket);
  }
  int Port = 0;
  std::atomic<bool> Release{true};
  std::atomic<int> Connections{0};

 private:
  void Serve() {
    while (!fStop) {
      pollfd p{fSocket, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int client = ::accept(fSocket, nullptr, nullptr);
      if (client < 0) continue;
      ++Connections;
      while (!Release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      int64_t ms = 0;
      DateTimeToUnixMs(NowUTC(), ms);
      // Rounded to the nearest second, so a clock that agrees reads within
      // half a second plus half the round trip.
      uint32_t seconds = static_cast<uint32_t>((ms + 500) / 1000 + 2208988800LL + fOffset);
      uint32_t wire = htonl(seconds);
      ::send(client, &wire, 4, MSG_NOSIGNAL);
      ::close(client);
    }
  }
  int fOffset;
  int fSocket = -1;
  std::atomic<bool> fStop{false};
  std::thread fThread;
};

class TimeCheck : public ServerTest {
 protected:
  void TearDown() override {
    SetClockSetter({});
    ServerTest::TearDown();
  }
};

std::vector<TStatusItemRec> TimeLines(TBrowserServer& server) {
  std::vector<TStatusItemRec> out;
  TStatusItemRec line;
  for (int i = 0; server.StatusLines.GetItem(i, line); ++i)
    if (line.Kind == skTime) out.push_back(line);
  return out;
}

TEST_F(TimeCheck, ADifferingClockIsSetThroughTheSetterAndReported) {
  TTimeServer time(3600);  // an hour ahead of us
  time.Release = false;
  SetMachineString(kTimeServersKey, "ts0", "127.0.0.1:" + std::to_string(time.Port));
  std::vector<double> setTo;
  std::mutex setLock;
  SetClockSetter([&](double utc) {
    std::lock_guard<std::mutex> guard(setLock);
    setTo.push_back(utc);
    return true;
  });
  StartServer();
  ASSERT_TRUE(Server->RunInThread([&] { return Server->StartTimeSync() ? 1 : 0; })) << LastErr().Text;
  // While it runs a second request is refused.
  EXPECT_EQ(Server->RunInThread([&] { return Server->StartTimeSync() ? 1 : 0; }), 0);
  EXPECT_EQ(LastErr().Code, srverr::kTimeSyncRunning);
  EXPECT_EQ(LastErr().Text, "Internet Time Sync already running");
  time.Release = true;

  ASSERT_TRUE(WaitFor([&] { return !Server->RunInThread([&] { return Server->TimeSyncRunning() ? 1 : 0; }); }));
  {
    std::lock_guard<std::mutex> guard(setLock);
    ASSERT_EQ(setTo.size(), 1u);
    EXPECT_NEAR((setTo[0] - NowUTC()) * 86400.0, 3600.0, 5.0);
  }
  std::vector<TStatusItemRec> lines = TimeLines(*Server);
  ASSERT_FALSE(lines.empty());
  bool changed = false;
  for (const TStatusItemRec& line : lines) changed = changed || line.Text == "PC Time changed to Internet Server Time";
  EXPECT_TRUE(changed);
  EXPECT_GE(time.Connections.load(), 1);
  // Done: a new check may start. It ends before the test does: its clock
  // setter and time server are the test's own.
  EXPECT_EQ(Server->RunInThread([&] { return Server->StartTimeSync() ? 1 : 0; }), 1);
  EXPECT_TRUE(WaitFor([&] { return !Server->RunInThread([&] { return Server->TimeSyncRunning() ? 1 : 0; }); }));
}

TEST_F(TimeCheck, AClockThatAgreesIsLeftAlone) {
  TTimeServer time(0);
  SetMachineString(kTimeServersKey, "ts0", "127.0.0.1:" + std::to_string(time.Port));
  std::atomic<int> sets{0};
  SetClockSetter([&](double) {
    ++sets;
    return true;
  });
  StartServer();
  ASSERT_TRUE(Server->RunInThread([&] { return Server->StartTimeSync() ? 1 : 0; }));
  ASSERT_TRUE(WaitFor([&] { return !Server->RunInThread([&] { return Server->TimeSyncRunning() ? 1 : 0; }); }));
  EXPECT_EQ(sets.load(), 0);
  EXPECT_FALSE(TimeLines(*Server).empty());
}

}  // namespace
