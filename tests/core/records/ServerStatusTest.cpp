/*
 * Drives TServerStatus through adding, day-aware logging, range writing and use from two threads,
 * and checks the stored lines and the change events they cause. A THubTape opened on
 * hidServerStatus collects the events of a log whose HookId has the same value. The fixture
 * switches the process to UTC before each test and puts the former time zone back afterwards.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <thread>

#include "HubTape.h"
#include "core/TimeUtils.h"
#include "core/records/ServerStatus.h"

namespace {

// Local time is UTC here, so that days and texts are the same everywhere.
class ServerStatusInUtc : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied into a string because setenv below may invalidate the pointer that getenv returned.
    fOldTz = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "UTC", 1);
    // The C library takes up the changed TZ here, and again in TearDown after the old value is
    // back.
    tzset();
  }
  void TearDown() override {
    if (fOldTz) setenv("TZ", fOldTz->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> fOldTz;
};

TStatusItemRec Line(const std::string& text, double time = 46000.5, uint32_t kind = 0) { return {kind, text, time}; }

TEST_F(ServerStatusInUtc, TheThousandAndFirstLineDropsTheOldest) {
  THubTape tape({hidServerStatus});
  TServerStatus log;
  log.HookId = hidServerStatus;
  for (int i = 0; i < kMaxStatusLines; ++i) log.Add(Line("line " + std::to_string(i)));
  // An add event carries the line count after the add, not the index of the new line.
  EXPECT_EQ(tape.Events.back(), (TAnnounced{ccAdd, kMaxStatusLines, ""}));
  tape.Reset();
  log.Add(Line("newest"));
  // The drop of index 0 is announced before the add, and the count in the add event is again
  // kMaxStatusLines because one line left and one came.
  EXPECT_EQ(tape.Events, (std::vector<TAnnounced>{{ccDelete, 0, ""}, {ccAdd, kMaxStatusLines, ""}}));
  TStatusItemRec first, last;
  ASSERT_TRUE(log.GetItem(0, first));
  ASSERT_TRUE(log.GetItem(kMaxStatusLines - 1, last));
  EXPECT_EQ(first.Text, "line 1");
  EXPECT_EQ(last.Text, "newest");
  EXPECT_FALSE(log.GetItem(kMaxStatusLines, last));
  EXPECT_FALSE(log.GetItem(-1, last));
}

TEST_F(ServerStatusInUtc, AFirstLineOfANewDayFollowsADateLine) {
  TServerStatus log;
  double saturday = 0;
  ASSERT_TRUE(TryEncodeDateTime({2026, 12, 12, 14, 5, 30, 0}, saturday));
  log.CurrentDay = static_cast<int32_t>(saturday) - 1;  // the log was started the day before
  log.Log(Line("Client connected", saturday, 1));
  log.Log(Line("Logon", saturday + 0.001, 2));
  // Two logged lines make three: the date line was put in front of the first, and the second falls
  // on the same day.
  ASSERT_EQ(log.Count(), 3);
  TStatusItemRec date;
  ASSERT_TRUE(log.GetItem(0, date));
  EXPECT_EQ(date, (TStatusItemRec{kStatusDateKind, "Local Server Date and Time is Saturday 12Dec2026 14:05", saturday}));
  EXPECT_EQ(log.CurrentDay, static_cast<int32_t>(saturday));
  log.Log(Line("After midnight", saturday + 1, 1));
  EXPECT_EQ(log.Count(), 5);
  log.Add(Line("Add never writes a date line", saturday + 2));
  EXPECT_EQ(log.Count(), 6);
}

TEST_F(ServerStatusInUtc, WriteRangeClipsToTheLog) {
  TServerStatus log;
  for (const char* text : {"a", "b", "c"}) log.Add(Line(text));
  struct TCase {
    int Start, Count, Written;
  };
  // {-5, 10} reaches past both ends and yields the 3 lines there are. {5, 10} starts behind the
  // end and {2, -4} has a negative count: both write 0 lines, yet the stream must still load.
  for (const TCase& c : {TCase{-5, 10, 3}, TCase{5, 10, 0}, TCase{1, 1, 1}, TCase{2, -4, 0}}) {
    TMemoryStream s;
    EXPECT_EQ(log.WriteRange(c.Start, c.Count, kRecordVersion, s), c.Written) << c.Start << "," << c.Count;
    THubTape tape({hidServerStatus});
    TServerStatus copy;
    copy.HookId = hidServerStatus;
    s.SetPosition(0);
    ASSERT_TRUE(copy.LoadFromStream(s));
    EXPECT_EQ(copy.Count(), c.Written);
    EXPECT_EQ(tape.Events.size(), static_cast<size_t>(c.Written));  // one add per line read
  }
}

TEST_F(ServerStatusInUtc, AnotherThreadLogsWhileTheConsoleReads) {
  THubTape tape({hidServerStatus});
  TServerStatus log;
  log.HookId = hidServerStatus;
  // Set to the day of the logged time 46000.5, so no date line is added and exactly kLines lines
  // arrive.
  log.CurrentDay = 46000;
  constexpr int kLines = 300;
  std::thread server([&] {
    for (int i = 0; i < kLines; ++i) log.Log(Line("line", 46000.5));
  });
  int seen = 0;
  while (seen < kLines) {
    seen = log.Count();
    TStatusItemRec line;
    if (seen > 0) {
      EXPECT_TRUE(log.GetItem(seen - 1, line));
    }
  }
  // Joined before the log and the tape are looked at again, since the thread holds references to
  // locals of this test.
  server.join();
  // The events were queued: they carry counts, never addresses.
  EXPECT_TRUE(tape.Events.empty());
  // The number of rounds is bounded, so a lost event fails the size check below instead of hanging
  // the test.
  for (int i = 0; i < 100 && tape.Events.size() < kLines; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(tape.Events.size(), static_cast<size_t>(kLines));
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(tape.Events[i], (TAnnounced{ccAdd, i + 1, ""}));
}

}  // namespace
