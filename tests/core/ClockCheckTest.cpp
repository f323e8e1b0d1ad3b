/*
 * Runs the internet clock check against small time servers on the loopback address. TTimeServer
 * answers on its own thread in the way its mode selects, while TCheck starts a TNist2, pumps
 * messages until ncFinished arrives and collects the progress lines. Around that, the tests check
 * the conversion of Time protocol seconds, the wording of results, the move to the next server
 * after failures and the server list in the registry. Setting the clock goes through a replaced
 * setter, or runs in a child process that has dropped its capabilities. The last test covers the
 * list of local addresses.
 */
#include "core/onist.h"

#include <arpa/inet.h>
#include <fmt/printf.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/ErrorRec.h"
#include "core/LocalAddresses.h"
#include "core/TimeUtils.h"
#include "platform/Messages.h"
#include "testsupport/Loopback.h"

namespace {

// Dates are doubles that count days, so a second is 1/86400.
constexpr double kSecond = 1.0 / 86400.0;

// A Time protocol server of the test's own on 127.0.0.1.
class TTimeServer {
 public:
  // tmGood sends the current time plus the offset and tmFixed the given value. tmTwoBytes sends
  // half an answer, tmCloseAtOnce nothing, and tmSilent holds the connection for 400 ms, longer
  // than the 250 that TCheck sets as its last timeout.
  enum TMode { tmGood, tmTwoBytes, tmSilent, tmCloseAtOnce, tmFixed };

  explicit TTimeServer(TMode mode, double offsetSeconds = 0, uint32_t fixed = 0)
      : fMode(mode), fOffset(offsetSeconds), fFixed(fixed) {
    // Listening starts before the thread does: Listen fills in fPort, so Entry is valid as soon as
    // the constructor returns and a client can connect before Run reaches its first poll.
    fListen = loopback::Listen(fPort);
    fThread = std::thread([this] { Run(); });
  }
  // The thread has to end before the socket is closed, since Run polls and accepts on it until it
  // sees fStop.
  ~TTimeServer() {
    fStop = true;
    fThread.join();
    ::close(fListen);
  }
  std::string Entry() const { return "127.0.0.1:" + std::to_string(fPort); }
  int Connections() const { return fConnections; }

 private:
  void Run() {
    while (!fStop) {
      pollfd p{fListen, POLLIN, 0};
      // The short poll lets the loop look at fStop about every 20 ms. A bare accept would block
      // with no client, and the destructor's join would then hang.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int s = ::accept(fListen, nullptr, nullptr);
      if (s < 0) continue;
      ++fConnections;
      uint32_t value = fFixed;
      if (fMode == tmGood) {
        // NowUTC counts from two days before 1 January 1900, where the protocol starts, hence the
        // 2.0 taken off before scaling to seconds.
        const double seconds = (NowUTC() - 2.0) * 86400.0 + fOffset;  // since 1900
        // The cast goes through 64 bits and keeps the low 32, so the value wraps in 2036 as the
        // protocol's own counter does.
        value = static_cast<uint32_t>(static_cast<uint64_t>(std::llround(seconds)) & 0xFFFFFFFFu);
      }
      // The protocol sends the high byte first.
      const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                                static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
      // The client may have hung up already. Without MSG_NOSIGNAL the send would then raise
      // SIGPIPE and end the whole test program.
      if (fMode == tmGood || fMode == tmFixed) ::send(s, bytes, 4, MSG_NOSIGNAL);
      if (fMode == tmTwoBytes) ::send(s, bytes, 2, MSG_NOSIGNAL);
      if (fMode == tmSilent) std::this_thread::sleep_for(std::chrono::milliseconds(400));
      ::close(s);
    }
  }

  TMode fMode;
  double fOffset;
  uint32_t fFixed;
  int fListen = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::atomic<int> fConnections{0};
  std::thread fThread;
};

// A finished check and what it said.
struct TCheck {
  TNist2 Nist;
  std::vector<std::string> Lines;
  int Finished = 0;

  explicit TCheck(std::vector<std::string> servers) {
    Nist.Servers = std::move(servers);
    Nist.SetTimeouts(2000, 2000, 250);
    // The handler captures this, so a TCheck must stay where it was built and not be copied or
    // moved.
    Nist.OnNotify = [this](void* sender, int32_t code, intptr_t, const std::string& text) {
      EXPECT_EQ(sender, &Nist);
      if (code == ncFinished) ++Finished;
      if (code == ncProgress) Lines.push_back(text);
    };
  }
  bool Run() {
    if (!Nist.StartCheck()) return false;
    // Notifications are delivered while messages are processed. The result is false if no
    // ncFinished came before the limit.
    return ProcessMessagesUntil([this] { return Finished > 0; }, 20000);
  }
  int Count(const std::string& line) const { return static_cast<int>(std::count(Lines.begin(), Lines.end(), line)); }
};

double Expect(int year, int month, int day, int hour, int minute, int second) {
  TDateFields f;
  f.Year = year, f.Month = month, f.Day = day, f.Hour = hour, f.Minute = minute, f.Second = second;
  double d = 0;
  TryEncodeDateTime(f, d);
  return d;
}

}  // namespace

TEST(ClockCheck, ReadsTimeProtocolSecondsAcross2036) {
  struct TCase {
    uint32_t Seconds;
    double When;
  };
  // Values from 0x80000000 up count from 1900, lower ones from 2036-02-07 06:28:16, which is 2^32
  // seconds later. So 0xFFFFFFFF and 0 are one second apart, and the range runs from 1968 to 2104.
  const TCase cases[] = {
      {0x80000000u, Expect(1968, 1, 20, 3, 14, 8)},
      {0xE0000000u, Expect(2019, 2, 2, 11, 39, 44)},
      {0xFFFFFFFFu, Expect(2036, 2, 7, 6, 28, 15)},  // read unsigned, still 2036
      {0x00000000u, Expect(2036, 2, 7, 6, 28, 16)},  // the next era
      {0x7FFFFFFFu, Expect(2104, 2, 26, 9, 42, 23)},
  };
  for (const TCase& c : cases) EXPECT_NEAR(TimeProtocolToDateTime(c.Seconds), c.When, 1e-9) << std::hex << c.Seconds;
}

TEST(ClockCheck, PutsTheResultInWords) {
  struct TCase {
    bool Valid;
    double Difference, RoundTrip;
    bool Differs;
    const char* Text;
  };
  // A positive difference means that the PC is behind. The margin is half the round trip: 0.2
  // seconds give 0.1. Differences under a second count as agreement, whatever their sign.
  const TCase cases[] = {
      {false, 0, 1.0, false, "Time difference could not be calculated - try again later"},
      {true, 0.4 * kSecond, 0.1 * kSecond, false, "PC Time and Internet Server Time agree within 1 second"},
      {true, -0.9 * kSecond, 0.1 * kSecond, false, "PC Time and Internet Server Time agree within 1 second"},
      {true, 90 * kSecond, 0.2 * kSecond, true, "Your PC time is 1:30 mins slow (\xC2\xB1" "0.1 sec)"},
      {true, -3.0, 0.0, true, "Your PC time is 3 days, 0:00:00 fast (\xC2\xB1" "0.0 sec)"},
  };
  for (const TCase& c : cases) {
    // Starts as the opposite of what is expected, so the call has to write it.
    bool differs = !c.Differs;
    std::string text;
    ClockResultText(c.Valid, c.Difference, c.RoundTrip, differs, text);
    EXPECT_EQ(differs, c.Differs) << c.Text;
    EXPECT_EQ(text, c.Text);
  }
}

TEST(ClockCheck, EmptyListFinishesAtOnceWithoutAResult) {
  TCheck check({});
  ASSERT_TRUE(check.Run());
  EXPECT_FALSE(check.Nist.Valid());
  bool differs = true;
  std::string text;
  check.Nist.GetResultText(differs, text);
  EXPECT_FALSE(differs);
  EXPECT_EQ(text, "Time difference could not be calculated - try again later");
  EXPECT_FALSE(check.Nist.StartCheck());  // a new check needs a stop first
  check.Nist.StopCheck();
  // After a stop the text is empty, which sets "no check" apart from a check that failed.
  check.Nist.GetResultText(differs, text);
  EXPECT_EQ(text, "");
}

TEST(ClockCheck, MeasuresASlowClockAndSetsIt) {
  TTimeServer server(TTimeServer::tmGood, 100.0);
  TTimeServer second(TTimeServer::tmGood, 100.0);
  TCheck check({server.Entry(), second.Entry()});
  ASSERT_TRUE(check.Run());
  ASSERT_TRUE(check.Nist.Valid());
  EXPECT_EQ(server.Connections(), 3);  // three passes for the server that answered...
  EXPECT_EQ(second.Connections(), 0);  // ...and the next one is never asked
  EXPECT_EQ(check.Nist.ResultServer(), server.Entry());
  // The protocol carries whole seconds, so rounding alone can shift the result by half a second.
  EXPECT_NEAR(check.Nist.Difference(), 100 * kSecond, 1.5 * kSecond);
  bool differs = false;
  std::string text;
  check.Nist.GetResultText(differs, text);
  EXPECT_TRUE(differs);
  // 100 seconds read as about 1:40. The seconds are left open because of that rounding.
  EXPECT_EQ(text.rfind("Your PC time is 1:", 0), 0u) << text;
  EXPECT_NE(text.find(" mins slow (\xC2\xB1"), std::string::npos) << text;

  std::vector<double> set;
  SetClockSetter([&](double utc) {
    set.push_back(utc);
    return true;
  });
  const double before = NowUTC();
  ASSERT_TRUE(check.Nist.SetPCTime());
  ASSERT_EQ(set.size(), 1u);
  // Difference is already 0 at this point, so the sum is just 100 seconds: the setter received the
  // current time plus the difference measured before.
  EXPECT_NEAR(set[0] - before, check.Nist.Difference() + 100 * kSecond, 2 * kSecond);
  EXPECT_EQ(check.Nist.Difference(), 0.0);
  EXPECT_EQ(check.Lines.back(), "PC Time changed to Internet Server Time");
  EXPECT_FALSE(check.Nist.SetPCTime());  // nothing left to change
  EXPECT_EQ(set.size(), 1u);

  // A setter that fails leaves the difference in place, and the error it recorded is what the
  // caller finds in LastErr.
  SetClockSetter([](double) {
    SetLastErr(5077, 0, "Time check cannot change the system time (1)");
    return false;
  });
  // The first check has no difference left, so SetPCTime would give up there before reaching this
  // setter.
  TCheck again({server.Entry()});
  ASSERT_TRUE(again.Run());
  EXPECT_FALSE(again.Nist.SetPCTime());
  EXPECT_EQ(LastErr().Code, 5077);
  EXPECT_NE(again.Nist.Difference(), 0.0);
  // Takes the test's setter out again, since it is shared by the whole process.
  SetClockSetter({});
}

TEST(ClockCheck, ReadsValuesOfTheNextEra) {
  TTimeServer server(TTimeServer::tmFixed, 0, 0x00000010u);
  TCheck check({server.Entry()});
  ASSERT_TRUE(check.Run());
  ASSERT_TRUE(check.Nist.Valid());
  // 16 seconds after 2036-02-07 06:28:16, not a date in 1900.
  const double now = NowUTC();
  EXPECT_NEAR(check.Nist.Difference(), Expect(2036, 2, 7, 6, 28, 32) - now, 2 * kSecond);
}

TEST(ClockCheck, ServersThatFailMoveTheCheckOn) {
  struct TCase {
    TTimeServer::TMode Mode;
    const char* Line;  // after the entry's name
  };
  const TCase cases[] = {
      {TTimeServer::tmTwoBytes, "Error reading enough data from server %s"},
      {TTimeServer::tmCloseAtOnce, "Connection to server %s closed (0)"},
      {TTimeServer::tmSilent, "Timed out waiting for data from server %s"},
  };
  for (const TCase& c : cases) {
    TTimeServer bad(c.Mode);
    TTimeServer good(TTimeServer::tmGood);
    TCheck check({bad.Entry(), good.Entry()});
    ASSERT_TRUE(check.Run()) << c.Line;
    EXPECT_EQ(check.Count(fmt::sprintf(c.Line, bad.Entry())), 3) << c.Line;  // every pass
    // The silent server takes a connection every 400 ms, while the check gives up after 250. It
    // can be done after about 3 * 250 = 750 ms, but the third accept comes at about 2 * 400 = 800.
    for (int i = 0; i < 200 && bad.Connections() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(bad.Connections(), 3);  // the silent one takes the last from its queue late
    EXPECT_TRUE(check.Nist.Valid());
    EXPECT_EQ(check.Nist.ResultServer(), good.Entry());
    EXPECT_EQ(check.Finished, 1);
  }

  // Nobody listening: refused on every pass.
  int port;
  {
    TTimeServer gone(TTimeServer::tmGood);
    port = std::stoi(gone.Entry().substr(10));
  }
  TCheck check({"127.0.0.1:" + std::to_string(port)});
  ASSERT_TRUE(check.Run());
  EXPECT_FALSE(check.Nist.Valid());
  // A refusal may show when the connection is started or later while waiting for it, so either
  // line counts. 111 is ECONNREFUSED on Linux.
  int refused = 0;
  for (const std::string& line : check.Lines)
    refused += line == fmt::sprintf("Connection to server 127.0.0.1:%d failed (111)", port) ||
               line == fmt::sprintf("Unable to start connection to server 127.0.0.1:%d (111)", port);
  EXPECT_GE(refused, 1);
}

TEST(ClockCheck, LooksNamesUp) {
  TTimeServer server(TTimeServer::tmGood, -30.0);
  const std::string port = server.Entry().substr(10);
  TCheck check({"localhost:" + port});
  ASSERT_TRUE(check.Run());
  // One lookup serves the three passes.
  EXPECT_EQ(check.Count("Resolving server localhost:" + port), 1);
  ASSERT_TRUE(check.Nist.Valid());
  bool differs = false;
  std::string text;
  check.Nist.GetResultText(differs, text);
  EXPECT_NE(text.find(" fast ("), std::string::npos) << text;
}

TEST(ClockCheck, TimeServersComeFromTheRegistry) {
  std::vector<std::string> list;
  ASSERT_TRUE(LoadTimeServerList(HKEY_LOCAL_MACHINE, kTimeServersKey, list));
  ASSERT_EQ(list.size(), 7u);  // the built-in list, written back
  TRegistry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(kTimeServersKey, false));
  std::string value;
  ASSERT_TRUE(reg.ReadString("ts6", value));
  EXPECT_EQ(value, list[6]);

  ASSERT_TRUE(reg.WriteString("ts0", " 127.0.0.1:3737 "));
  ASSERT_TRUE(reg.WriteString("ts1", "localhost"));
  // ts3 to ts6 still hold the built-in entries written above, and the list must not pick them up
  // after the gap.
  ASSERT_TRUE(reg.WriteString("ts2", "   "));  // the list ends at a blank entry
  ASSERT_TRUE(LoadTimeServerList(HKEY_LOCAL_MACHINE, kTimeServersKey, list));
  EXPECT_EQ(list, (std::vector<std::string>{"127.0.0.1:3737", "localhost"}));
}

TEST(ClockCheck, RealSetterNeedsTheRight) {
  // In a child that has given up the right to set the clock, so that the
  // machine's clock cannot change whatever happens.
  const pid_t child = ::fork();
  if (child == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Zeroed sets mean no capabilities. Version 3 of the call takes two elements, as the 64 bits
    // are split into halves.
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capset, &header, data) != 0) ::_exit(77);
    // Reads the sets back, so the clock call below is not reached unless the right is really gone.
    if (::syscall(SYS_capget, &header, data) != 0 || data[0].effective || data[1].effective) ::_exit(77);
    // The exit code carries the outcome to the parent: 0 refused with the right error, 1 the clock
    // was set, 2 another error, 77 skip. _exit keeps the child from running the test program's
    // exit handlers.
    if (SetSystemClock(NowUTC())) ::_exit(1);
    ::_exit(LastErr().Code == 5077 && LastErr().Text == "Time check cannot change the system time (1)" ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot give up capabilities here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LocalAddresses, NameFirstThenEachAddressOnce) {
  std::vector<std::string> list;
  GetLocalAddresses(list);
  ASSERT_FALSE(list.empty());
  // One byte more than gethostname is given, so a name cut at 64 characters is still terminated.
  char name[65] = {};
  ::gethostname(name, 64);
  EXPECT_EQ(list[0], name);
  EXPECT_NE(std::find(list.begin(), list.end(), "127.0.0.1"), list.end());
  for (size_t i = 1; i < list.size(); ++i) {
    in_addr a;
    EXPECT_EQ(inet_pton(AF_INET, list[i].c_str(), &a), 1) << list[i];
    EXPECT_EQ(std::count(list.begin(), list.end(), list[i]), 1) << list[i];
  }
  // The whole 127 block reaches this machine on Linux, but just the configured address belongs in
  // the list.
  EXPECT_EQ(std::find(list.begin(), list.end(), "127.0.0.2"), list.end());
}
