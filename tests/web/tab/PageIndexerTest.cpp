// The page indexer thread without any browser: queueing, cancelling during
// a large scan, and ending the thread while a scan runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <mutex>
#include <thread>

#include "core/ThreadBlock.h"
#include "core/Threads.h"
#include "platform/Messages.h"
#include "web/tab/PageIndexer.h"

namespace {

bool IndexerWaitUntil(const std::function<bool()>& condition, int ms = 10000) {
  return ProcessMessagesUntil(condition, ms);
}

TPageIndexJobPtr TextJob(const std::string& url, std::string body, const std::string& keywords) {
  auto job = std::make_shared<TPageIndexJob>();
  job->URL = url;
  job->Texts = {{url, kPageTextProperty}, {std::move(body), kPageTextBody}};
  job->Stats.MatchCase = 0;
  job->Stats.AddKeywordsText(keywords);
  return job;
}

// About 20 MB of words, none of them a keyword of the tests.
const std::string& LargePage() {
  static const std::string page = [] {
    std::string text = "<p>";
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu ";
    while (text.size() < 20u * 1024 * 1024) text += words;
    return text + "</p>";
  }();
  return page;
}

// Records the scans on the indexer thread, and can hold a scan until
// released (ignoring cancels, as a scan stuck in a long step would).
struct TScanRecorder {
  std::mutex Lock;
  std::vector<std::string> Scanned;
  std::vector<std::string> ThreadNames;
  std::atomic<bool> Hold{false};
  std::atomic<bool> Holding{false};

  TPageIndexer::TScanner Scanner() {
    return [this](TPageIndexJob& job) {
      {
        std::lock_guard<std::mutex> hold(Lock);
        Scanned.push_back(job.URL);
        ThreadNames.push_back(ThreadBlock().TraceName);
      }
      Holding = true;
      while (Hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Holding = false;
      TPageIndexer::ScanJob(job);
    };
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(Lock);
    return Scanned.size();
  }
};

TEST(PageIndexer, JobsAreScannedOnTheIndexerThreadOncePerListedEntry) {
  TScanRecorder scans;
  std::vector<TPageIndexJob*> delivered;
  TPageIndexer indexer([&](const TPageIndexJobPtr& job) { delivered.push_back(job.get()); }, scans.Scanner());
  ASSERT_TRUE(indexer.Start());
  EXPECT_FALSE(indexer.Start());

  // A first job holds the thread while the others are queued.
  scans.Hold = true;
  auto first = TextJob("http://a.test/first", "<p>patent</p>", "patent");
  indexer.Queue(first);
  ASSERT_TRUE(IndexerWaitUntil([&] { return scans.Holding.load(); }));
  auto twice = TextJob("http://a.test/twice", "<p>patent patent</p>", "patent");
  auto withdrawn = TextJob("http://a.test/withdrawn", "<p>patent</p>", "patent");
  indexer.Queue(twice);
  indexer.Queue(withdrawn);
  indexer.Queue(twice);
  EXPECT_EQ(indexer.WaitingCount(), 3u);
  indexer.Cancel(withdrawn);
  EXPECT_EQ(indexer.WaitingCount(), 2u);
  scans.Hold = false;

  ASSERT_TRUE(IndexerWaitUntil([&] { return delivered.size() == 3; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(scans.Scanned,
            (std::vector<std::string>{"http://a.test/first", "http://a.test/twice", "http://a.test/twice"}));
  for (const std::string& name : scans.ThreadNames) EXPECT_EQ(name, "indexer");
  EXPECT_EQ(delivered, (std::vector<TPageIndexJob*>{first.get(), twice.get(), twice.get()}));
  // Scanned twice: the statistics hold both passes.
  EXPECT_EQ(twice->Stats.GetFoundSummary(true), "patent(4)");
  EXPECT_EQ(first->Stats.GetFoundSummary(true), "patent(1)");
  EXPECT_EQ(indexer.WaitingCount() + indexer.DoneCount(), 0u);
  EXPECT_TRUE(indexer.Stop());
  EXPECT_FALSE(indexer.Running());
}

TEST(PageIndexer, CancelDuringALargeScanReturnsAtOnceAndDeliversNothing) {
  int delivered = 0;
  std::vector<TPageIndexJob*> deliveredJobs;
  TPageIndexer indexer([&](const TPageIndexJobPtr& job) {
    ++delivered;
    deliveredJobs.push_back(job.get());
  });
  ASSERT_TRUE(indexer.Start());
  auto large = TextJob("http://a.test/large", LargePage(), "absent, missing, nowhere");
  std::weak_ptr<TPageIndexJob> watch = large;
  indexer.Queue(large);
  ASSERT_TRUE(IndexerWaitUntil([&] { return indexer.Scanning(); }));
  indexer.Cancel(large);
  EXPECT_TRUE(large->Cancelled);
  // The GUI side let go at once; the indexer drops its hold when it stops.
  EXPECT_EQ(indexer.WaitingCount() + indexer.DoneCount(), 0u);
  large.reset();
  ASSERT_TRUE(IndexerWaitUntil([&] { return !indexer.Scanning(); }));
  ASSERT_TRUE(IndexerWaitUntil([&] { return watch.expired(); }));

  // The thread goes on with later jobs; only they come back.
  auto small = TextJob("http://a.test/small", "<p>laser</p>", "laser");
  indexer.Queue(small);
  ASSERT_TRUE(IndexerWaitUntil([&] { return delivered == 1; }));
  EXPECT_EQ(deliveredJobs, (std::vector<TPageIndexJob*>{small.get()}));
  EXPECT_EQ(small->Stats.GetStatistic(TKeywordStats::kMatches), 100);
}

TEST(PageIndexer, JobsComeBackThroughTheirOwnDeliveryAndNeverAfterACancel) {
  TPageIndexer indexer;
  ASSERT_TRUE(indexer.Start());
  int kept = 0, dropped = 0;
  auto job = TextJob("http://a.test/kept", "<p>patent</p>", "patent");
  job->Deliver = [&] { ++kept; };
  auto late = TextJob("http://a.test/late", "<p>patent</p>", "patent");
  late->Deliver = [&] { ++dropped; };
  indexer.Queue(job);
  indexer.Queue(late);
  // Both scanned and waiting in the done list (the GUI thread takes
  // nothing back meanwhile): a cancel now still keeps one back.
  QElapsedTimer clock;
  clock.start();
  while (indexer.DoneCount() < 2 && clock.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(indexer.DoneCount(), 2u);
  indexer.Cancel(late);
  EXPECT_EQ(indexer.DoneCount(), 1u);
  ASSERT_TRUE(IndexerWaitUntil([&] { return kept == 1; }));
  ProcessMessages(50);
  EXPECT_EQ(dropped, 0);
}

class IndexerStop : public testing::Test {
 protected:
  void SetUp() override { SetStopThreadStepMs(5); }
  void TearDown() override {
    SetStopThreadStepMs(0);
    SetStopThreadPolicy({});
  }
};

TEST_F(IndexerStop, ClosingDuringAScanCancelsItAndEndsWithoutAQuestion) {
  int asked = 0;
  SetStopThreadPolicy([&](const std::string&, int) { return ++asked, false; });
  int delivered = 0;
  auto indexer = std::make_unique<TPageIndexer>([&](const TPageIndexJobPtr&) { ++delivered; });
  ASSERT_TRUE(indexer->Start());
  auto large = TextJob("http://a.test/large", LargePage(), "absent");
  indexer->Queue(large);
  indexer->Queue(TextJob("http://a.test/waiting", "<p>absent</p>", "absent"));
  ASSERT_TRUE(IndexerWaitUntil([&] { return indexer->Scanning(); }));
  SetStopThreadStepMs(0);  // the real 20 s wait
  EXPECT_TRUE(indexer->Stop());
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(large->Cancelled);
  indexer.reset();
  ProcessMessages(20);
  EXPECT_EQ(delivered, 0);
}

TEST_F(IndexerStop, AScanThatDoesNotEndRaisesTheQuestion) {
  struct TCase {
    const char* Name;
    bool Retry;  // the answer to the first question
  } cases[] = {{"retry, and the scan ends meanwhile", true}, {"give up", false}};
  for (const TCase& c : cases) {
    // The recorder outlives a thread that was given up on.
    static std::vector<std::unique_ptr<TScanRecorder>> recorders;
    recorders.push_back(std::make_unique<TScanRecorder>());
    TScanRecorder& scans = *recorders.back();
    std::vector<std::pair<std::string, int>> questions;
    SetStopThreadPolicy([&](const std::string& name, int seconds) {
      questions.emplace_back(name, seconds);
      if (c.Retry) scans.Hold = false;
      return c.Retry;
    });
    TPageIndexer indexer({}, scans.Scanner());
    ASSERT_TRUE(indexer.Start());
    scans.Hold = true;
    indexer.Queue(TextJob("http://a.test/stuck", "<p>x</p>", "x"));
    ASSERT_TRUE(IndexerWaitUntil([&] { return scans.Holding.load(); })) << c.Name;
    EXPECT_EQ(indexer.Stop(), c.Retry) << c.Name;
    ASSERT_EQ(questions.size(), 1u) << c.Name;
    EXPECT_EQ(questions[0], (std::pair<std::string, int>{"indexing", 20})) << c.Name;
    EXPECT_EQ(StopThreadQuestion(questions[0].first, questions[0].second),
              "Thread indexing did not end within 20 secs.  Retry the wait ?");
    scans.Hold = false;  // the abandoned thread ends on its own
  }
}

}  // namespace
