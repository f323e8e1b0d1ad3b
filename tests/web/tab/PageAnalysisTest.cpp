// Page analysis of a tab over the scripted fake host and a real indexer
// thread: texts rated against the project's keywords, the auto keywords and
// the keyword summary, and jobs that are dropped instead of delivered late.
#include <gtest/gtest.h>

#include <mutex>

#include "AnalysisTestSupport.h"
#include "TabTestSupport.h"
#include "TraceCapture.h"
#include "core/ErrorRec.h"
#include "core/UrlUtils.h"
#include "platform/Messages.h"

namespace {

// The URLs the indexer scanned, from its thread.
struct TScannedUrls {
  std::mutex Lock;
  std::vector<std::string> Urls;
  TPageIndexer::TScanner Scanner() {
    return [this](TPageIndexJob& job) {
      {
        std::lock_guard<std::mutex> hold(Lock);
        Urls.push_back(job.URL);
      }
      TPageIndexer::ScanJob(job);
    };
  }
  std::vector<std::string> Get() {
    std::lock_guard<std::mutex> hold(Lock);
    return Urls;
  }
};

class PageAnalysis : public testing::Test {
 protected:
  TScannedUrls Scanned;
  TRecordingViewer Viewer;
  TRecordingAnalysis Analysis{Scanned.Scanner()};
  std::unique_ptr<TBrowserTabSheet> Tab = std::make_unique<TBrowserTabSheet>(nullptr, Viewer);

  void SetUp() override {
    Viewer.Analysis = &Analysis;
    Tab->CreateBrowser();
  }
  std::string Publish(TFakeFrame page, const std::string& url) { return PublishInFake(Viewer.FakeEngine, page, url); }
  bool Load(const std::string& url) { return LoadInTab(Viewer, *Tab, url); }
  bool SummaryIs(const std::string& text, int ms = 10000) {
    return TabWaitUntil([&] { return Tab->KeywordSummary() == text; }, ms);
  }
};

TEST_F(PageAnalysis, FoundKeywordsMakeTheSummaryAndTheEntrysRating) {
  TFakeFrame page;
  page.Title = "Optics notes";
  page.Text = "A patent on a laser, a patent pending, one more patent here";
  const std::string url = Publish(page, "http://fake.test/rated");
  ASSERT_TRUE(Load(url));
  ASSERT_TRUE(SummaryIs("Auto-detected Project Keywords: 2\rlaser (1), patent (3)")) << Tab->KeywordSummary();

  const TURLFrame& top = *Tab->Frames().front();
  EXPECT_EQ(top.Entry().KeywordSummary, "patent(3), laser(1)");
  EXPECT_EQ(top.Entry().Measures[TKeywordStats::kMatches], 100);
  for (int16_t measure : top.Entry().Measures) EXPECT_GE(measure, 0);
  EXPECT_EQ(Tab->AutoKeywords(), (std::vector<std::pair<std::string, int>>{{"laser", 1}, {"patent", 3}}));
  // The analysis and the summary name the frame by its host id.
  const std::string id = std::string(1, char(top.FrameId())) + std::string(3, '\0');
  ASSERT_FALSE(Viewer.NotesOf(kNotifyAnalysisStarts).empty());
  EXPECT_EQ(Viewer.NotesOf(kNotifyAnalysisStarts).back(), id);
  EXPECT_EQ(Viewer.NotesOf(kNotifyKeywordSummary).back(), id);
  // The rated texts: URL, title and the body, here only once.
  EXPECT_EQ(Scanned.Get(), (std::vector<std::string>{NormaliseURL(url)}));

  // New project keywords rate every frame again.
  Tab->AnalyseAllFrames("laser");
  ASSERT_TRUE(SummaryIs("Auto-detected Project Keywords: 1\rlaser (1)")) << Tab->KeywordSummary();
  EXPECT_EQ(Tab->Frames().front()->Entry().KeywordSummary, "laser(1)");
}

TEST_F(PageAnalysis, SummaryCountsFoundKeywordsOverTheFramesOfAFrameset) {
  TFakeFrame left, right, page;
  left.Text = "patent and LASER";
  right.Text = "laser";
  page.Title = "Set";
  page.Frameset = true;
  page.Children = {left, right};
  ASSERT_TRUE(Load(Publish(page, "http://fake.test/set")));
  // Keywords differing in case are one; the frameset itself is no page frame.
  ASSERT_TRUE(SummaryIs("Auto-detected Project Keywords: 2 (2 page frames)\rLASER (2), patent (1)"))
      << Tab->KeywordSummary();
}

TEST_F(PageAnalysis, NothingFoundOrNoProject) {
  TFakeFrame page;
  page.Text = "nothing to see";
  ASSERT_TRUE(Load(Publish(page, "http://fake.test/plain")));
  ASSERT_TRUE(TabWaitUntil([&] { return Tab->Frames().front()->Statistics() != nullptr; }));
  EXPECT_EQ(Tab->KeywordSummary(), "Auto-detected Project Keywords: None");
  EXPECT_TRUE(Tab->AutoKeywords().empty());
  EXPECT_EQ(Tab->Frames().front()->Entry().KeywordSummary, "");

  // No project: no texts are collected and no job is queued.
  Analysis.Open = false;
  const size_t scans = Scanned.Get().size();
  const size_t started = Viewer.NotesOf(kNotifyAnalysisStarts).size();
  TFakeFrame child, framed;
  child.Text = "patent";
  framed.Children = {child};
  ASSERT_TRUE(Load(Publish(framed, "http://fake.test/closed")));
  Tab->AnalyseAllFrames("patent");
  ProcessMessages(50);
  EXPECT_EQ(Scanned.Get().size(), scans);
  EXPECT_EQ(Analysis.Indexer_.WaitingCount(), 0u);
  for (const auto& frame : Tab->Frames()) EXPECT_EQ(frame->PendingJob(), nullptr);
  // Asked directly, the analysis still says it starts.
  EXPECT_EQ(Viewer.NotesOf(kNotifyAnalysisStarts).size(), started + 2);
}

TEST_F(PageAnalysis, AFailedBodyIsLoggedAndTheOtherTextsStillRated) {
  int shown = 0;
  SetThreadErrorHandler([&](const TDoErrorRec&) { ++shown; });
  TTraceCapture trace;
  const bool tracing = TraceOn;
  TraceOn = true;
  TFakeFrame page;
  page.Title = "A laser page";
  page.Text = "patent patent";
  page.FailsCalls = true;
  ASSERT_TRUE(Load(Publish(page, "http://fake.test/failing")));
  ASSERT_TRUE(SummaryIs("Auto-detected Project Keywords: 1\rlaser (1)")) << Tab->KeywordSummary();
  TraceOn = tracing;
  SetThreadErrorHandler({});
  EXPECT_EQ(shown, 0);
  EXPECT_NE(trace.Text().find("ERROR 5051: Exception InnerHtml document unavailable"), std::string::npos);
}

TEST_F(PageAnalysis, AReplacedDocumentsTextsAreNeverRated) {
  TFakeFrame next, child;
  next.Text = "laser";
  child.Text = "patent";
  const std::string url = PublishMovingFrame(Viewer.FakeEngine, child, next);
  ASSERT_TRUE(Load(url));
  ASSERT_TRUE(SummaryIs("Auto-detected Project Keywords: 1\rlaser (1)")) << Tab->KeywordSummary();
  ProcessMessages(50);
  for (const std::string& scanned : Scanned.Get()) EXPECT_NE(scanned, NormaliseURL(url + "/child0"));
}

TEST_F(PageAnalysis, LeavingDuringALargeScanKeepsTheOldRating) {
  // Enough hits early on to end the first scan at the hit limit.
  TFakeFrame page;
  for (int i = 0; i < 60; ++i) page.Text += "patent ";
  const std::string filler = "alpha beta gamma delta epsilon zeta eta theta ";
  while (page.Text.size() < 4u * 1024 * 1024) page.Text += filler;
  const std::string url = Publish(page, "http://fake.test/large");
  Analysis.Keywords = "patent";
  ASSERT_TRUE(Load(url));
  ASSERT_TRUE(SummaryIs("Auto-detected Project Keywords: 1\rpatent (50)", 30000)) << Tab->KeywordSummary();
  const TNavigationEntry rated = Tab->Frames().front()->Entry();
  EXPECT_EQ(rated.KeywordSummary, "patent(50)");

  // Rated again against a keyword that is not there: the scan runs through
  // all of the page, and the page is left meanwhile.
  const size_t scans = Scanned.Get().size();
  Tab->AnalyseFrame(*Tab->Frames().front(), "absent");
  ASSERT_TRUE(TabWaitUntil([&] { return Scanned.Get().size() > scans && Analysis.Indexer_.Scanning(); }, 30000));
  ASSERT_TRUE(Load(Publish(TFakeFrame{}, "http://fake.test/after")));
  ASSERT_FALSE(Analysis.Closed.empty());
  const TNavigationEntry& left = Analysis.Closed.back();
  EXPECT_EQ(left.URL, NormaliseURL(url));
  EXPECT_EQ(left.KeywordSummary, "patent(50)");
  EXPECT_EQ(left.Measures, rated.Measures);
  ASSERT_TRUE(TabWaitUntil([&] { return !Analysis.Indexer_.Scanning(); }, 30000));
  ProcessMessages(50);
  EXPECT_EQ(Analysis.Indexer_.DoneCount(), 0u);
}

}  // namespace
