// The tab page's documents over the scripted fake host: frames kept and
// replaced, the page-frame hub events, download counts, viewing time, the
// leave-page and frames-closed handlers, and META texts.
#include <gtest/gtest.h>

#include "AnalysisTestSupport.h"
#include "TabTestSupport.h"
#include "core/HookIds.h"
#include "core/UrlUtils.h"
#include "core/records/EnumURLs.h"

namespace {

// Hub 202 as (sub-code, frame) in firing order, with the tab as sender.
struct TPageFrameLog {
  THooks& Hub;
  THookEvent2 Handler;
  std::vector<std::pair<int, TURLFrame*>> Seen;
  std::function<void(int, TURLFrame*)> Also;
  TPageFrameLog(THooks& hub, TBrowserTabSheet* tab) : Hub(hub) {
    Handler = MakeHookFn2(this, nullptr, [this, tab](void* sender, int32_t code, intptr_t data, const std::string&) {
      EXPECT_EQ(sender, tab);
      auto* frame = reinterpret_cast<TURLFrame*>(data);
      Seen.emplace_back((code >> 8) & 0xFF, frame);
      if (Also) Also((code >> 8) & 0xFF, frame);
    });
    hub.AddHook2(hkPageFrame, Handler);
  }
  ~TPageFrameLog() { Hub.RemoveHook2(Handler); }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const auto& [code, frame] : Seen) codes.push_back(code);
    return codes;
  }
};

class PageFrames : public testing::Test {
 protected:
  TRecordingViewer Viewer;
  TRecordingAnalysis Analysis;
  double Now = 46000.5;  // the frames' clock, UTC days
  std::unique_ptr<TBrowserTabSheet> Tab = std::make_unique<TBrowserTabSheet>(nullptr, Viewer);

  void SetUp() override {
    Analysis.Open = false;  // these cases rate nothing
    Viewer.Analysis = &Analysis;
    Tab->SetViewClock([this] { return Now; });
    Tab->CreateBrowser();
  }
  void Advance(double seconds) { Now += seconds / 86400.0; }
  std::string Publish(TFakeFrame page, const std::string& url) { return PublishInFake(Viewer.FakeEngine, page, url); }
  bool Load(const std::string& url) { return LoadInTab(Viewer, *Tab, url); }
};

TEST_F(PageFrames, ReloadKeepsTheFrameAndCountsTheNewDocument) {
  TFakeFrame page;
  page.Title = "Stays";
  const std::string url = Publish(page, "http://fake.test/stays");
  ASSERT_TRUE(Load(url));
  ASSERT_EQ(Tab->Frames().size(), 1u);
  TURLFrame* before = Tab->Frames().front().get();
  EXPECT_EQ(before->Counters(), (std::array<int32_t, 4>{0, 0, 0, 1}));
  TPageFrameLog log(Viewer.Hooks, Tab.get());

  Tab->Browser()->Host().Reload(TReloadKind::Normal);
  ASSERT_TRUE(TabWaitUntil([&] { return !log.Seen.empty() && !Tab->Browser()->Host().Busy(); }));
  ASSERT_EQ(Tab->Frames().size(), 1u);
  EXPECT_EQ(Tab->Frames().front().get(), before);
  // Only the new document's download: no frame left or came.
  EXPECT_EQ(log.Codes(), (std::vector<int>{kPageFrameDownloaded}));
  EXPECT_EQ(before->Counters(), (std::array<int32_t, 4>{0, 0, 0, 1}));
  EXPECT_TRUE(Analysis.Closed.empty());
}

TEST_F(PageFrames, FrameFollowingALinkLeavesWithItsViewingSeconds) {
  TFakeFrame next, child;
  next.Title = "Next";
  child.Title = "Before";
  const std::string url = PublishMovingFrame(Viewer.FakeEngine, child, next);
  Tab->SetTiming(true);
  TPageFrameLog log(Viewer.Hooks, Tab.get());
  // The first document of the child is viewed for 2.9 s before it moves on.
  log.Also = [this](int code, TURLFrame* frame) {
    if (code == kPageFrameRegistered && frame->Entry().Title == "Before") Advance(2.9);
  };
  ASSERT_TRUE(Load(url));
  ASSERT_TRUE(TabWaitUntil([&] { return Tab->FindFrameByUrl(NormaliseURL("http://fake.test/next")) != nullptr; }));

  const std::string oldUrl = NormaliseURL(url + "/child0");
  // From the old child's leaving on: 0x02 and 0x12 for it, then 0x00 for its successor.
  size_t leaving = 0;
  while (leaving < log.Seen.size() && log.Seen[leaving].first != kPageFrameLeaving) ++leaving;
  ASSERT_LE(leaving + 3, log.Seen.size());
  EXPECT_EQ(log.Seen[leaving].first, kPageFrameLeaving);
  EXPECT_EQ(log.Seen[leaving + 1].first, kPageFrameLeft);
  EXPECT_EQ(log.Seen[leaving + 1].second, log.Seen[leaving].second);
  EXPECT_EQ(log.Seen[leaving + 2].first, kPageFrameRegistered);
  EXPECT_EQ(log.Seen[leaving + 2].second, Tab->FindFrameByUrl(NormaliseURL("http://fake.test/next")));

  ASSERT_EQ(Analysis.Closed.size(), 1u);
  const TNavigationEntry& closed = Analysis.Closed[0];
  EXPECT_EQ(closed.URL, oldUrl);
  EXPECT_EQ(closed.Title, "Before");
  EXPECT_EQ(closed.Depth, 1);
  EXPECT_EQ(closed.ViewingSeconds, 2);
  // The frames still shown go on counting.
  EXPECT_TRUE(Tab->Frames().front()->Timing());
}

TEST_F(PageFrames, ViewingTimeCountsWholeSecondsOnlyWhileTiming) {
  TURLFrame frame(1, 0);
  frame.SetClock([this] { return Now; });
  struct TCase {
    double Seconds;
    int32_t Counted;
  } cases[] = {{2.9, 2}, {3.0, 3}, {0.4, 0}, {59.999, 59}};
  int32_t total = 0;
  for (const TCase& c : cases) {
    frame.SetTiming(true);
    frame.SetTiming(true);  // a second start changes nothing
    Advance(c.Seconds);
    frame.SetTiming(false);
    total += c.Counted;
    EXPECT_EQ(frame.Entry().ViewingSeconds, total) << c.Seconds;
    Advance(100);  // not timing: not counted
    frame.SetTiming(false);
    EXPECT_EQ(frame.Entry().ViewingSeconds, total) << c.Seconds;
  }
}

TEST_F(PageFrames, TabClosingHandsEveryEntryOverWithItsTime) {
  TFakeFrame child, page;
  child.Title = "Inner";
  page.Title = "Outer";
  page.Children = {child};
  const std::string url = Publish(page, "http://fake.test/closing");
  Tab->SetTabNumber(4);
  ASSERT_TRUE(Load(url));
  ASSERT_EQ(Tab->Frames().size(), 2u);
  Tab->SetTiming(true);
  Advance(5.5);
  TPageFrameLog log(Viewer.Hooks, Tab.get());
  Tab.reset();
  // Children before their parent; each leaves with 0x02 then 0x12.
  ASSERT_EQ(Analysis.Closed.size(), 2u);
  EXPECT_EQ(Analysis.Closed[0].Title, "Inner");
  EXPECT_EQ(Analysis.Closed[1].Title, "Outer");
  for (const TNavigationEntry& entry : Analysis.Closed) {
    EXPECT_EQ(entry.ViewingSeconds, 5);
    EXPECT_EQ(entry.TabNumber, 4);
    // The record the history keeps carries the tab number in its spare field.
    const TEnumUrl record = entry.ToRecord();
    EXPECT_EQ(record.Spare, 4);
    EXPECT_EQ(record.Seconds, 5);
    EXPECT_EQ(record.Url, entry.URL);
    EXPECT_EQ(record.FrameLevel, entry.Depth);
  }
  EXPECT_EQ(log.Codes(), (std::vector<int>{kPageFrameLeaving, kPageFrameLeft, kPageFrameLeaving, kPageFrameLeft}));
}

TEST_F(PageFrames, FramesetCountsCollectInTheTopFrame) {
  TFakeFrame left, right, page;
  left.Title = "Left";
  right.Title = "Right";
  page.Title = "Frames";
  page.Frameset = true;
  page.Children = {left, right};
  const std::string url = Publish(page, "http://fake.test/frameset");
  TPageFrameLog log(Viewer.Hooks, Tab.get());
  ASSERT_TRUE(Load(url));
  ASSERT_EQ(Tab->Frames().size(), 3u);

  const TURLFrame& top = *Tab->Frames().front();
  EXPECT_EQ(top.Entry().Depth, 0);
  EXPECT_EQ(top.Entry().Flags, kEntryHasSubFrames);
  EXPECT_EQ(top.Parent(), nullptr);
  for (size_t i = 1; i < 3; ++i) {
    const TURLFrame& child = *Tab->Frames()[i];
    EXPECT_EQ(child.Parent(), &top);
    EXPECT_EQ(child.Entry().Depth, 1);
    EXPECT_EQ(child.Counters(), (std::array<int32_t, 4>{}));
  }
  // Three documents begun, parsed and loaded: all of it in the top frame.
  EXPECT_EQ(top.Counters(), (std::array<int32_t, 4>{0, 0, 0, 3}));
  EXPECT_EQ(Tab->FrameCounterSums(), top.Counters());
  EXPECT_GT(Analysis.Refreshes, 0);
  int registered = 0, downloaded = 0;
  for (const auto& [code, frame] : log.Seen) {
    registered += code == kPageFrameRegistered;
    downloaded += code == kPageFrameDownloaded;
  }
  EXPECT_EQ(registered, 3);
  EXPECT_EQ(downloaded, 3);
  EXPECT_EQ(Viewer.NotesOf(kNotifyFrameRegistered).size(), 3u);
}

TEST_F(PageFrames, DownloadCountsFollowTheirRules) {
  TURLFrame top(1, 0), child(2, 1);
  child.SetParent(&top);
  int told = 0;
  top.OnCountersChanged = [&](TURLFrame&) { ++told; };
  child.OnCountersChanged = [&](TURLFrame&) { ++told; };
  child.CountDownload(kDownloadComplete);  // nothing begun: nothing changes
  EXPECT_EQ(top.Counters(), (std::array<int32_t, 4>{}));
  child.CountDownload(kDownloadBegin);
  child.CountDownload(kDownloadBegin);
  child.CountDownload(kDownloadDone);
  EXPECT_EQ(top.Counters(), (std::array<int32_t, 4>{0, 1, 1, 0}));
  child.CountDownload(kDownloadComplete);  // from the downloaded ones first
  child.CountDownload(kDownloadComplete);  // then from the begun ones
  EXPECT_EQ(top.Counters(), (std::array<int32_t, 4>{0, 0, 0, 2}));
  child.CountDownload(7);
  EXPECT_EQ(top.Counters(), (std::array<int32_t, 4>{0, 0, 0, 2}));
  // A new beginning after everything finished starts the counts afresh.
  top.CountDownload(kDownloadBegin);
  EXPECT_EQ(top.Counters(), (std::array<int32_t, 4>{0, 1, 0, 0}));
  EXPECT_EQ(child.Counters(), (std::array<int32_t, 4>{}));
  // Each call tells both the frame called and, passed on, its top frame.
  EXPECT_EQ(told, 2 * 7 + 1);
}

TEST_F(PageFrames, LeavingThePageShowsACopyAndMayKeepIt) {
  TFakeFrame one, two;
  one.Title = "One";
  two.Title = "Two";
  const std::string first = Publish(one, "http://fake.test/one");
  const std::string second = Publish(two, "http://fake.test/two");
  // The first navigation names the tab after its URL before anything loads.
  Tab->Browser()->Host().Navigate({first});
  EXPECT_EQ(Tab->URL(), NormaliseURL(first));
  EXPECT_EQ(Tab->Title(), NormaliseURL(first));
  EXPECT_EQ(Viewer.NotesOf(kNotifyCaption).back(), NormaliseURL(first));
  EXPECT_TRUE(Analysis.Left.empty());
  ASSERT_TRUE(TabWaitUntil([&] { return Tab->Title() == "One" && !Tab->Browser()->Host().Busy(); }));

  TURLFrame& top = *Tab->Frames().front();
  top.Mark(kEntrySnippetPage, true);
  Analysis.CancelLeaving = true;
  Tab->Browser()->Host().Navigate({second});
  QCoreApplication::processEvents();
  ASSERT_EQ(Analysis.Left.size(), 1u);
  EXPECT_EQ(Analysis.Left[0].URL, NormaliseURL(first));
  EXPECT_EQ(Analysis.Left[0].Flags & kEntrySnippetPage, 0);
  EXPECT_EQ(top.Entry().Flags & kEntrySnippetPage, kEntrySnippetPage);
  EXPECT_EQ(Tab->Title(), "One");

  Analysis.CancelLeaving = false;
  ASSERT_TRUE(Load(second));
  EXPECT_EQ(Tab->Title(), "Two");
  EXPECT_EQ(Analysis.Left.size(), 2u);
}

TEST_F(PageFrames, PagesUnderTheSnippetPagesBaseAreSnippetPages) {
  const struct {
    const char* url;
    bool snippetPage;
  } cases[] = {
      {"corvallumen://snippets/snippets.htm", true},
      {"CORVALLUMEN://Snippets/sniplist.htm", true},
      {"corvallumen://display/1.htm", false},
      {"http://fake.test/corvallumen://snippets/x.htm", false},
      {"corvallumen://snippets/snipinfo.htm", true},  // after a page that was not one
  };
  // The program's pages, answered as the program answers them.
  Viewer.FakeEngine.SetSchemeHandler("corvallumen", [](const std::string&, std::string& mime, std::string& body) {
    mime = "text/html; charset=utf-8";
    body = "<HTML><BODY>snippets</BODY></HTML>";
    return true;
  });
  for (const auto& c : cases) {
    ASSERT_TRUE(Load(Publish(TFakeFrame{}, c.url))) << c.url;
    ASSERT_FALSE(Tab->Frames().empty()) << c.url;
    const TURLFrame& top = *Tab->Frames().front();
    EXPECT_EQ((top.Entry().Flags & kEntrySnippetPage) != 0, c.snippetPage) << c.url;
  }
}

TEST_F(PageFrames, MetaContentsFromTheHostsCache) {
  TFakeFrame page;
  page.Meta = {{"Keywords", "laser,\r\npatent"},
               {"KEYWORDS", "optics\tlens"},
               {"description", "A page\r\nabout\nthe\r\r\nthings"},
               {"keywords-extra", "not this"},
               {"Content-Type", "text/html"}};
  const std::string url = Publish(page, "http://fake.test/meta");
  ASSERT_TRUE(Load(url));
  const TURLFrame& frame = *Tab->Frames().front();
  EXPECT_EQ(frame.GetMetaText("keywords"), "laser, patent, optics lens");
  EXPECT_EQ(frame.GetMetaText("Description"), "A page about the  things");
  EXPECT_EQ(frame.GetMetaText("content-type"), "text/html");
  EXPECT_EQ(frame.GetMetaText("author"), "");
  std::vector<std::pair<std::string, int>> list{{"kept", 9}};
  frame.GetMetaContents("keywords", list, 2);
  EXPECT_EQ(list, (std::vector<std::pair<std::string, int>>{{"kept", 9}, {"laser, patent", 2}, {"optics lens", 2}}));
}

TEST_F(PageFrames, FileUrlsAreMarkedAndAResourcePageKeepsItsJob) {
  const std::string file = "file:///tmp/cv-resource/notes.html";
  Publish(TFakeFrame{}, file);
  THubRecorder ended(Viewer.Hooks, hkResourceJob);
  Tab->SetResourceJob({41, "Notes", "/tmp/cv-resource/./notes.html"});
  ASSERT_TRUE(Load(file));
  const TURLFrame& top = *Tab->Frames().front();
  EXPECT_EQ(top.Entry().Flags & (kEntryLocalFile | kEntryResourcePage), kEntryLocalFile | kEntryResourcePage);
  EXPECT_TRUE(ended.Seen.empty());
  EXPECT_EQ(Tab->GetCaption(), "Notes");

  // Another page in the tab: the job is handed back by its id (once, not
  // again when the tab goes) and the tab goes by the page.
  ASSERT_TRUE(Load(Publish(TFakeFrame{}, "http://fake.test/elsewhere")));
  ASSERT_EQ(ended.Seen.size(), 1u);
  EXPECT_EQ(ended.Seen[0].second, 41);
  EXPECT_EQ(Tab->ResourceJobId(), 0u);
  EXPECT_EQ(Tab->Frames().front()->Entry().Flags & (kEntryLocalFile | kEntryResourcePage), 0);
  EXPECT_EQ(Tab->GetCaption(), NormaliseURL("http://fake.test/elsewhere"));
}

}  // namespace
