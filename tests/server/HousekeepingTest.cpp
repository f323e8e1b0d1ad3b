// The timers of the server thread: the minute pass and its order, the next
// scheduled backup, the to-do timer, connection traffic, and the memory
// lines of the status log.
#include <locale>
#include <regex>

#include "ServerTestUtil.h"

using namespace servertest;

namespace {

// Drives the server's timed work by hand and checks what it leaves behind. The fixture replaces
// the tick counter with its own Tick and puts in fakes for journal, backup and to-do monitor; the
// first two write their steps to a shared TTape together with the state of the server lock. Tests
// set up state through OnServer, move Tick on and then call TimerEvent, Housekeeping or a single
// routine. The calendar and number cases need no running server. Local builds their local times
// and returns 0, with a recorded failure, for a date that cannot be encoded.
double Local(int y, int mo, int d, int h, int mi) {
  TDateFields f;
  f.Year = y, f.Month = mo, f.Day = d, f.Hour = h, f.Minute = mi;
  double out = 0;
  EXPECT_TRUE(TryEncodeDateTime(f, out));
  return out;
}

TEST(Housekeeping, NextBackupTimeIsTheEarliestScheduledMomentNotBeforeNow) {
  // 1 January 2024 was a Monday.
  struct Case {
    // Bit 0 is Monday and bit 6 is Sunday, so 0x05 is Monday and Wednesday, and 0x7F is every day.
    uint8_t Days;
    double Now, Expected;
  };
  const Case cases[] = {
      {0x01, Local(2024, 1, 1, 0, 30), Local(2024, 1, 1, 1, 0)},
      {0x01, Local(2024, 1, 1, 1, 0), Local(2024, 1, 1, 1, 0)},   // due at once
      {0x01, Local(2024, 1, 1, 2, 0), Local(2024, 1, 8, 1, 0)},   // next week
      {0x05, Local(2024, 1, 1, 2, 0), Local(2024, 1, 3, 1, 0)},   // Monday and Wednesday
      {0x40, Local(2024, 1, 6, 23, 0), Local(2024, 1, 7, 1, 0)},  // Sunday, seen from Saturday
      {0x40, Local(2024, 1, 7, 0, 0), Local(2024, 1, 7, 1, 0)},   // Sunday itself
      {0x7F, Local(2024, 1, 3, 9, 0), Local(2024, 1, 4, 1, 0)},
      {0x00, Local(2024, 1, 1, 0, 0), 9999999.0},                 // never
  };
  for (const Case& c : cases) {
    TServerBackupConfig schedule;
    schedule.BackupDays = c.Days;
    // Times are fractions of a day, so this is one o'clock in the morning.
    schedule.BackupTime = 1.0 / 24;
    // The tolerance of 1e-7 days is under 9 milliseconds. The cast prints the day mask as a
    // number, since a uint8_t would be streamed as a character.
    EXPECT_NEAR(TBrowserServer::ComputeNextBackupTime(schedule, c.Now), c.Expected, 1e-7) << int(c.Days) << " " << c.Now;
  }
}

// A global locale that would write 1234567 as 1.234.567. The "\3" is the character with value 3, a
// group size, not the digit.
struct DotGrouping : std::numpunct<char> {
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(Housekeeping, MemoryFiguresUseCommasWhateverTheLocale) {
  // The new locale owns the facet and frees it. global() returns the previous locale, which must
  // be put back or later tests in the process would run with dots.
  std::locale saved = std::locale::global(std::locale(std::locale::classic(), new DotGrouping));
  struct Case {
    int64_t Value;
    const char* Plain;
    const char* Difference;
  };
  // A difference has a plus sign when positive and none for zero; a negative value reads the same
  // in both texts.
  const Case cases[] = {{2048, "2,048", "+2,048"}, {0, "0", "0"},           {-512, "-512", "-512"},
                        {1, "1", "+1"},          {1234567, "1,234,567", "+1,234,567"}, {-1000, "-1,000", "-1,000"}};
  // EXPECT lets the loop run to its end, so the locale below is restored even when a case fails.
  for (const Case& c : cases) {
    EXPECT_EQ(TBrowserServer::ThousandsText(c.Value), c.Plain);
    EXPECT_EQ(TBrowserServer::DifferenceText(c.Value), c.Difference);
  }
  std::locale::global(saved);
}

// Fakes that write down when the pass reached them and whether the server
// lock was held then.
struct TTape {
  std::mutex Lock;
  std::vector<std::string> Steps;
  // Must point at the server's lock before the first step is noted, because Note uses it
  // unchecked.
  std::recursive_mutex* ServerLock = nullptr;
  std::function<std::string()> Probe;  // what else had happened at each step
  // Tries the lock from a second thread, because a recursive mutex would let its owner in again
  // and always look free. The join makes `locked` final before it is read.
  void Note(const std::string& step) {
    bool locked = false;
    std::thread([&] {
      locked = !ServerLock->try_lock();
      if (!locked) ServerLock->unlock();
    }).join();
    std::lock_guard<std::mutex> guard(Lock);
    // Probe runs while the tape's own Lock is held, so it must not call Note. A step reads, for
    // example, "journal 120000 saved 0", with "(unlocked!)" before the probe's text if the server
    // lock was free.
    Steps.push_back(step + (locked ? "" : " (unlocked!)") + (Probe ? " " + Probe() : ""));
  }
};
struct TTapeJournal : TBriefcaseJournal {
  explicit TTapeJournal(TTape* tape) : Tape(tape) {}
  void CloseIdle(uint32_t age) override { Tape->Note("journal " + std::to_string(age)); }
  TTape* Tape;
};
// Fails on purpose, leaving an error text behind, so the pass can be checked for reporting it and
// still planning the next backup.
struct TTapeBackup : TDatabaseBackup {
  explicit TTapeBackup(TTape* tape) : Tape(tape) {}
  bool BackupDatabase(const std::string& description) override {
    Tape->Note("backup " + description);
    SetLastErr(2400, 0, "backup folder is full");
    return false;
  }
  TTape* Tape;
};
// Interval is what the test wants the monitor to ask for next, and Runs counts how often the
// server ran it.
struct TFakeMonitor : TToDoMonitor {
  int Interval = 0;
  int Runs = 0;
  void Run() override { ++Runs; }
  int NextInterval() override { return Interval; }
};

class HousekeepingPass : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // The fakes are handed over in the callback of StartServer, so they are in place for the
    // server's own start-up.
    StartServer([this](TBrowserServer& s) {
      Tape.ServerLock = &s.ServerLock();
      s.MakeJournal = [this] { return std::make_unique<TTapeJournal>(&Tape); };
      s.Backup = std::make_shared<TTapeBackup>(&Tape);
      s.MakeToDoMonitor = [this](TMailQueue*) {
        auto monitor = std::make_unique<TFakeMonitor>();
        // The server owns the monitor; this bare pointer just lets tests set Interval and read
        // Runs.
        Monitor = monitor.get();
        return monitor;
      };
      s.Clock.Ticks = [this] { return Tick.load(); };
    });
  }
  TTape Tape;
  TFakeMonitor* Monitor = nullptr;
  // Atomic because the server reads it through Clock.Ticks while the test thread moves it on.
  std::atomic<uint32_t> Tick{5000};
};

TEST_F(HousekeepingPass, TheMinutePassRunsItsStepsInOrderUnderTheLock) {
  TRecordingSession* session = AddRecorder(77);
  session->Address = "10.0.0.9";
  // Differs from the connection record added below, so the pass has one change of traffic to
  // broadcast.
  session->Received = 100;
  OnServer([&] {
    TEnumConnection rec;
    rec.Session = 77;
    Server->Connections.AddCopy(rec);
    Server->StorePermissions({{50, 51, pcBookmarks, prView}});
    TEnumUser* user = nullptr;
    Server->GetUser(0, user);  // nothing
    Server->NextBackupTime = 0;  // due
    // With all seven days scheduled there is a next backup to find whatever day the test runs on.
    Server->BackupConfig->BackupDays = 0x7F;
  });
  Tick += 120000;
  // At each step: were the permissions saved, and how many connection changes went out.
  Tape.Probe = [&] {
    // Together the two recorded steps prove the order: permissions are saved before the journal
    // step, and the connection goes out between the journal and the backup.
    return std::string(Server->Permissions->Modified ? "unsaved" : "saved") + " " +
           std::to_string(NoticesOf(*Log, bkConnections, ccUpdate).size());
  };
  OnServer([&] { Server->TimerEvent(1); });
  // Cleared once the pass has returned, so a step noted later does not read the server's state
  // through it.
  Tape.Probe = nullptr;

  ASSERT_EQ(Tape.Steps.size(), 2u);
  EXPECT_EQ(Tape.Steps[0], "journal 120000 saved 0");
  EXPECT_EQ(Tape.Steps[1], "backup Scheduled database backup started saved 1");
  bool saved = false;
  double next = 0;
  OnServer([&] {
    saved = !Server->Permissions->Modified;
    next = Server->NextBackupTime;
  });
  EXPECT_TRUE(saved);
  EXPECT_EQ(NoticesOf(*Log, bkConnections, ccUpdate).size(), 1u);
  // The failed backup still moved the schedule on: no longer the 0 set above, and below 9999999.0,
  // the value for never.
  EXPECT_GT(next, 0);
  EXPECT_LT(next, 9999999.0);
  bool reported = false;
  TStatusItemRec line;
  // GetItem returns false past the last line, which ends the loop.
  for (int i = 0; Server->StatusLines.GetItem(i, line); ++i)
    reported = reported || (line.Kind == skError && line.Text == "Error 2400: backup folder is full");
  EXPECT_TRUE(reported);
}

TEST_F(HousekeepingPass, IdleRecordsGoAfterTwoMinutes) {
  int32_t id = Server->RunInThread([&] { return Server->CreateFolder(1, 0, 0, "cached", fkFolder); });
  OnServer([&] {
    TEnumFolder* f = nullptr;
    ASSERT_TRUE(Server->GetFolder(id, f));
    Server->ReleaseFolder(f);
  });
  auto folders = [&] {
    size_t n = 0;
    OnServer([&] { n = Server->CacheSizes()[1]; });
    return n;
  };
  size_t before = folders();
  ASSERT_GT(before, 0u);
  // The folder was last used at tick 5000. At 65000 it has been idle for one minute and stays; at
  // 125000 it reaches exactly two minutes and goes.
  Tick += 60000;
  OnServer([&] { Server->Housekeeping(); });
  EXPECT_EQ(folders(), before);
  Tick += 60000;
  OnServer([&] { Server->Housekeeping(); });
  EXPECT_EQ(folders(), 0u);
}

TEST_F(HousekeepingPass, TheToDoTimerFollowsTheMonitor) {
  int interval = -1;
  OnServer([&] { interval = Server->TimerInterval(2); });
  EXPECT_EQ(interval, 0);  // nothing pending after the start-up
  // Ends with 0 after two running intervals, so switching off an armed timer is covered as well.
  for (int wanted : {5000, 60000, 0}) {
    OnServer([&] {
      Monitor->Interval = wanted;
      Server->ArmToDoTimer();
      interval = Server->TimerInterval(2);
    });
    EXPECT_EQ(interval, wanted);
  }
  OnServer([&] {
    Monitor->Interval = 10;
    Server->TimerEvent(2);
    interval = Server->TimerInterval(2);
  });
  // Exactly one run, from TimerEvent: arming the timer asks for the interval without running the
  // monitor. The new interval of 10 shows that the event arms the timer again.
  EXPECT_EQ(Monitor->Runs, 1);
  EXPECT_EQ(interval, 10);
  EXPECT_EQ(Server->RunInThread([&] { return Server->TimerInterval(1); }), 60000);
}

TEST_F(HousekeepingPass, ConnectionsAreRebroadcastOnlyWhenTheirTrafficChanged) {
  TRecordingSession* session = AddRecorder(9);
  session->Address = "10.1.1.1";
  OnServer([&] {
    TEnumConnection rec;
    rec.Session = 9;
    Server->Connections.AddCopy(rec);
  });
  struct Step {
    uint64_t Received, Sent;
    // The total in the log so far, which is not emptied between steps; an unchanged number means
    // that nothing was sent.
    size_t Broadcasts;
  };
  const Step steps[] = {
      {10, 20, 1}, {10, 20, 1},                            // unchanged: nothing
      {10 + (1ull << 32), 20, 1},                          // same low 32 bits: nothing
      {11 + (1ull << 32), 20, 2},
  };
  for (const Step& s : steps) {
    session->Received = s.Received;
    session->Sent = s.Sent;
    OnServer([&] { Server->RebroadcastConnections(); });
    EXPECT_EQ(NoticesOf(*Log, bkConnections, ccUpdate).size(), s.Broadcasts) << s.Received;
  }
  TEnumConnection sent;
  ASSERT_TRUE(LoadRecordText(NoticesOf(*Log, bkConnections, ccUpdate).back().Data, sent));
  // 11 + 2^32 arrives as 11: the record carries the low 32 bits of the received count, and
  // Traffic2 the sent count.
  EXPECT_EQ(sent.Traffic1, 11u);
  EXPECT_EQ(sent.Traffic2, 20u);
}

TEST_F(HousekeepingPass, MemoryLinesCompareWithTheStartUpBaseline) {
  std::vector<TStatusItemRec> memory;
  TStatusItemRec line;
  for (int i = 0; Server->StatusLines.GetItem(i, line); ++i)
    if (line.Text.rfind("Memory:", 0) == 0 || line.Text.rfind("Process:", 0) == 0 || line.Text.rfind("Program:", 0) == 0)
      memory.push_back(line);
  // One line of each kind, in this order, which the indexes below rely on.
  ASSERT_EQ(memory.size(), 3u);
  const std::string n = "-?[0-9]{1,3}(,[0-9]{3})*";
  // Allows a plus sign before the number, so "+2,048", "0" and "-512" all match.
  const std::string d = "(\\+?" + n + ")";
  EXPECT_EQ(memory[0].Kind, skInfo);
  EXPECT_TRUE(std::regex_match(memory[0].Text, std::regex("Memory: AllocMemSize=" + n + " " + "\\(" + d + "\\) AllocMemCount=" + n + " \\(" + d + "\\)")))
      << memory[0].Text;
  EXPECT_EQ(memory[1].Kind, skProcess);
  EXPECT_TRUE(std::regex_match(memory[1].Text, std::regex("Process: AddrSpace=" + n + " \\(" + d + "\\), Uncommitted=" + n +
                                                           " \\(" + d + "\\), Committed=" + n + " \\(" + d + "\\)")))
      << memory[1].Text;
  EXPECT_TRUE(std::regex_match(memory[2].Text, std::regex("Program: TotalAllocated=" + n + " \\(" + d + "\\), TotalFree=" + n +
                                                           " \\(" + d + "\\)")))
      << memory[2].Text;
  // Against the baseline taken at start-up, so the first lines show the values themselves.
  std::smatch m;
  // The pattern demands a plus sign, so the size must be above zero. The matches point into
  // memory[1].Text, which has to stay alive while they are compared.
  ASSERT_TRUE(std::regex_search(memory[1].Text, m, std::regex("AddrSpace=([0-9,]+) \\(\\+([0-9,]+)\\)")));
  EXPECT_EQ(m[1], m[2]);
}

}  // namespace
