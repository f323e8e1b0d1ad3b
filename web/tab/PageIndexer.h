// The page indexer: one worker thread of the view frame, traced "indexer",
// that rates the texts of pages against the open project's keywords, so no
// page's HTML is ever scanned on the GUI thread.
//
// A page job carries everything the scan touches: its texts, its statistics
// (loaded with the keywords before it is queued) and its cancelled flag.
// Frame and indexer share the job; whoever lets go last frees it. The GUI
// thread queues a job (thread message 0x0810) and takes finished ones back
// (0x0811 to the indexer's window on the GUI thread); it never waits for the
// scan: cancelling sets the flag, which the statistics poll and nobody
// clears, unlists the job and returns at once. A cancelled job is never
// delivered, so a page's old results stay until a newer scan finishes.
//
// The job list (waiting), the current job (being scanned) and the done list
// (waiting to be taken back) are guarded by one mutex, held only to move a
// job, never during a scan. A job queued twice is scanned once for each
// entry still listed when its message arrives.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/OKeywordStat.h"

class TMsgTarget;
class TMsgThread;

inline constexpr uint32_t kMsgIndexPage = 0x0810;  // to the indexer thread: scan the job
inline constexpr uint32_t kMsgIndexDone = 0x0811;  // to the GUI thread: the job is scanned
// The wait for the thread when the indexer stops, in seconds, and the name
// the question "Thread %s did not end within %d secs." gives it.
inline constexpr int kIndexerStopSeconds = 20;
inline constexpr const char* kIndexerStopName = "indexing";

// Text kinds of a page's texts: the body's HTML, and property texts (URL,
// title, META description and keywords).
inline constexpr int kPageTextBody = 1;
inline constexpr int kPageTextProperty = 2;

struct TPageIndexJob {
  TPageIndexJob() { Stats.StopFlag = &Cancelled; }
  TPageIndexJob(const TPageIndexJob&) = delete;
  TPageIndexJob& operator=(const TPageIndexJob&) = delete;

  std::string URL;  // for the trace only
  std::vector<std::pair<std::string, int>> Texts;  // text and kind, in scanning order
  TKeywordStats Stats;
  std::atomic<bool> Cancelled{false};
  // Runs on the GUI thread when the job comes back scanned, unless the
  // indexer was given a handler of its own.
  std::function<void()> Deliver;
};
using TPageIndexJobPtr = std::shared_ptr<TPageIndexJob>;

class TPageIndexer {
 public:
  // Runs on the GUI thread for every job scanned and not cancelled.
  using TDone = std::function<void(const TPageIndexJobPtr& job)>;
  // The scan of one job on the indexer thread; tests put in their own.
  using TScanner = std::function<void(TPageIndexJob& job)>;

  explicit TPageIndexer(TDone onDone = {}, TScanner scanner = {});
  // Stops the thread when it still runs.
  ~TPageIndexer();
  TPageIndexer(const TPageIndexer&) = delete;
  TPageIndexer& operator=(const TPageIndexer&) = delete;

  // Starts the thread; returns when it takes messages. False when the
  // system refused a thread or it was started before.
  bool Start();
  // Cancels every job, then ends the thread with the bounded, retryable wait
  // of core/Threads (StopThread). True when the thread ended.
  bool Stop();
  bool Running() const;

  void Queue(const TPageIndexJobPtr& job);
  void Cancel(const TPageIndexJobPtr& job);

  // The lists as they are now (tests, the trace).
  size_t WaitingCount() const;
  size_t DoneCount() const;
  bool Scanning() const;

  // The scan the indexer does without a scanner of its own: every text in
  // order, until the job is cancelled.
  static void ScanJob(TPageIndexJob& job);

  struct TShared;

 private:
  void TakeBack(uintptr_t jobKey);

  std::shared_ptr<TShared> fShared;
  std::unique_ptr<TMsgTarget> fWindow;
  std::unique_ptr<TMsgThread> fThread;
  TDone fOnDone;
};
