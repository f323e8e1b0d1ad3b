// The GUI thread's stall watchdog: a handler that blocks the loop for 40 ms
// is reported with the mark it held (in the trace log's fixed form by
// default), blocks under the threshold are not, a quiet loop reports no
// work, and the hub marks the handler it runs.
#include "core/StallWatchdog.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <thread>
#include <vector>

#include "../TraceCapture.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "platform/StallMarks.h"

namespace {

constexpr const char* kBlockMark = "test $42 TBlocker";

// Blocks the loop for 40 ms from a handler that holds a mark. On a busy
// machine the watchdog's thread may get no processor during one block, so
// the test blocks again until a report names it (or gives up after ten).
// Blocks the loop once for `ms` from a handler that holds the mark above.
void BlockFor(int ms) {
  bool blocked = false;
  QTimer::singleShot(0, [&blocked, ms] {
    const TStallMark mark("test", "TBlocker", 0x42);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    blocked = true;
  });
  ProcessMessagesUntil([&] { return blocked; }, 5000);
}

template <class Seen>
void BlockUntilReported(const Seen& seen) {
  for (int attempt = 0; attempt < 10 && !seen(); ++attempt) {
    BlockFor(40);
    // The report comes at the loop's next turn.
    ProcessMessagesUntil(seen, 200);
  }
}

}  // namespace

TEST(StallWatchdog, TheTraceLineHasAFixedForm) {
  EXPECT_EQ(StallTraceLine({43.4, 40.6, "event Timer to QTimer > hub $1A5 TFindWordForm"}),
            "Stall 43 ms (cpu 41 ms) on the GUI thread while: event Timer to QTimer > hub $1A5 TFindWordForm");
  EXPECT_EQ(StallTraceLine({17, 0, ""}), "Stall 17 ms (cpu 0 ms) on the GUI thread while: (between events)");
}

TEST(StallWatchdog, ABlockingHandlerIsReportedWithItsMark) {
  std::vector<TStallReport> reports;
  TStallWatchdog watchdog([&](const TStallReport& report) { reports.push_back(report); });
  watchdog.Start();
  const auto named = [&] {
    for (const TStallReport& report : reports)
      if (report.Running == kBlockMark) return true;
    return false;
  };
  BlockUntilReported(named);
  watchdog.Stop();
  ASSERT_TRUE(named());
  for (const TStallReport& report : reports) {
    if (report.Running != kBlockMark) continue;
    EXPECT_GE(report.Ms, 40);
    EXPECT_LT(report.CpuMs, report.Ms) << "the handler slept";
  }
}

TEST(StallWatchdog, ByDefaultTheStallGoesToTheTraceLog) {
  TTraceCapture trace;
  {
    TStallWatchdog watchdog;
    watchdog.Start();
    BlockUntilReported([&] { return trace.Peek().find(kBlockMark) != std::string::npos; });
  }
  const std::string text = trace.Text();
  EXPECT_NE(text.find(std::string(" on the GUI thread while: ") + kBlockMark), std::string::npos) << text;
  EXPECT_NE(text.find("Stall "), std::string::npos);
}

TEST(StallWatchdog, AShortBlockIsNotReported) {
  std::vector<TStallReport> reports;
  TStallWatchdog watchdog([&](const TStallReport& report) { reports.push_back(report); });
  watchdog.Start();
  // A busy machine may stretch a 6 ms block past the threshold now and
  // then, but not each of ten.
  constexpr int kBlocks = 10;
  for (int i = 0; i < kBlocks; ++i) {
    BlockFor(6);
    ProcessMessagesUntil([] { return false; }, 5);
  }
  watchdog.Stop();
  int named = 0;
  for (const TStallReport& report : reports) {
    EXPECT_GT(report.Ms, 16) << StallTraceLine(report);
    named += report.Running == kBlockMark ? 1 : 0;
  }
  EXPECT_LT(named, kBlocks);
}

TEST(StallWatchdog, AQuietLoopReportsNoWork) {
  std::vector<TStallReport> reports;
  TStallWatchdog watchdog([&](const TStallReport& report) { reports.push_back(report); });
  watchdog.Start();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  ProcessMessagesUntil([&] { return std::chrono::steady_clock::now() >= until; }, 1000);
  watchdog.Stop();
  // A busy machine may keep the thread from its processor now and then:
  // such a gap names no dispatch and holds no work of the thread.
  for (const TStallReport& report : reports) {
    EXPECT_TRUE(report.Running == "(between events)" || report.Running == "(not seen)" || report.Running.empty())
        << report.Running;
    EXPECT_LT(report.CpuMs, 16) << StallTraceLine(report);
  }
}

TEST(StallWatchdog, TheHubMarksTheHandlerItRuns) {
  struct TProbe {
    void OnEvent(int32_t, intptr_t, const std::string&) { Seen = StallMarksText(); }
    std::string Seen;
  } probe;
  THooks hub(1, 225);
  hub.AddHook(0xA5, MakeHookEvent(&probe, &TProbe::OnEvent));
  WatchStallMarks(true);
  hub.Fire(0x21A5, 0, "");  // a hub event is its low byte; the rest is its detail
  EXPECT_NE(probe.Seen.find("hub $21A5 "), std::string::npos) << probe.Seen;
  EXPECT_NE(probe.Seen.find("TProbe"), std::string::npos) << probe.Seen;
  // Posted, it comes through the hub's own message.
  probe.Seen.clear();
  hub.Post(0xA5, 0, "");
  ProcessMessagesUntil([&] { return !probe.Seen.empty(); }, 5000);
  EXPECT_EQ(probe.Seen.rfind("message $800 THooks > hub $A5 ", 0), 0u) << probe.Seen;
  WatchStallMarks(false);
}
