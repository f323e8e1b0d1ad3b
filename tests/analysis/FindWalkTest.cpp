// The walk over a page's keyword marks, frame by frame, on statistics of
// real scans; the frames' red marks are kept as the mark calls leave them.
#include "analysis/OFind.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

std::unique_ptr<TKeywordStats> Scanned(const std::string& keywords, const std::string& html) {
  auto stats = std::make_unique<TKeywordStats>();
  stats->AddKeywordsText(keywords);
  stats->ScanText(html, 1);
  return stats;
}

// What the frames show: the red mark of each frame, as "frame:hit".
struct TShownMarks {
  std::map<int, int> Red;
  TMarkSink Sink() {
    return [this](int frameId, int hit) { Red[frameId] = hit; };
  }
  std::set<std::string> Current() const {
    std::set<std::string> shown;
    for (const auto& [frame, hit] : Red)
      if (hit >= 0) shown.insert(std::to_string(frame) + ":" + std::to_string(hit));
    return shown;
  }
};

// The end question, answered from a script; counts how often it was asked.
struct TEndQuestion {
  std::vector<bool> Answers;
  int Asked = 0;
  bool operator()() {
    const bool yes = Asked < static_cast<int>(Answers.size()) && Answers[static_cast<size_t>(Asked)];
    ++Asked;
    return yes;
  }
};

}  // namespace

TEST(FindWalk, WalksTheFramesInOrderAndStartsOverOnlyOnYes) {
  TShownMarks marks;
  TPageFrames page(marks.Sink());
  auto question = std::make_shared<TEndQuestion>();
  question->Answers = {false, true};
  page.OnEndReached = [question] { return (*question)(); };
  // Three frames: two hits, a frame where nothing was found, one hit.
  page.AddFrame(11, Scanned("laser, diode", "<p>laser diode</p>"), nullptr).SetHits({"0", "1"});
  page.AddFrame(12, Scanned("laser, diode", "<p>nothing here</p>"), nullptr);
  page.AddFrame(13, Scanned("laser, diode", "<p>diode</p>"), nullptr).SetHits({"0"});
  page.SetMode(kFindWords);

  struct TStep {
    const char* What;
    bool Forward;
    std::set<std::string> Red;
    int Asked;
  };
  const TStep steps[] = {
      {"first hit", true, {"11:0"}, 0},
      {"second hit of the first frame", true, {"11:1"}, 0},
      {"the empty frame passed over", true, {"13:0"}, 0},
      {"past the last: No keeps it red", true, {"13:0"}, 1},
      {"asked again: Yes starts over", true, {}, 2},
      {"the first hit again", true, {"11:0"}, 2},
      {"back within the frame: stays at the first", false, {"11:0"}, 3},
  };
  for (const TStep& step : steps) {
    EXPECT_TRUE(GuardedWalk([&] { return step.Forward ? page.NextHit() : page.PrevHit(); })) << step.What;
    EXPECT_EQ(marks.Current(), step.Red) << step.What;
    EXPECT_EQ(question->Asked, step.Asked) << step.What;
  }
}

TEST(FindWalk, PreviousStepsBackwardsAndOneMarkIsRedPerPage) {
  TShownMarks marks;
  TPageFrames page(marks.Sink());
  page.OnEndReached = [] { return false; };
  page.AddFrame(1, Scanned("laser", "<p>laser laser laser</p>"), nullptr).SetHits({"0", "0", "0"});
  page.SetMode(kFindWords);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(page.NextHit());
  EXPECT_EQ(marks.Current(), (std::set<std::string>{"1:2"}));
  ASSERT_TRUE(page.PrevHit());
  EXPECT_EQ(marks.Current(), (std::set<std::string>{"1:1"}));
  ASSERT_TRUE(page.PrevHit());
  ASSERT_TRUE(page.PrevHit());  // past the first: the end question, which says No
  EXPECT_EQ(marks.Current(), (std::set<std::string>{"1:0"}));

  // A frame added before the first takes the red mark when it shows a hit.
  page.AddFrame(0, Scanned("laser", "<p>laser</p>"), nullptr, 0).SetHits({"0"});
  ASSERT_TRUE(page.FirstHit());
  EXPECT_EQ(marks.Current(), (std::set<std::string>{"0:0"}));
  EXPECT_EQ(page.FrameIndex(), 0);
}

TEST(FindWalk, WhichMarksQualify) {
  struct TCase {
    const char* What;
    uint8_t Mode;
    std::vector<std::string> Names;
    std::vector<std::string> Selected;
    std::set<std::string> Red;  // after FirstHit
    bool Asked;                 // the end question at once
  };
  const TCase cases[] = {
      {"every hit counts", kFindWords, {"1", "0"}, {}, {"5:0"}, false},
      {"a mark naming no found keyword is skipped", kFindWords, {"7", "-1", "1"}, {}, {"5:2"}, false},
      {"keywords: nothing selected, nothing qualifies", kFindProjectKeywords, {"0", "1"}, {}, {}, true},
      {"keywords: only the selected one", kFindProjectKeywords, {"0", "1", "0"}, {"diode"}, {"5:1"}, false},
      {"a selected text the frame did not find", kFindProjectKeywords, {"0"}, {"photon"}, {}, true},
      {"no marks at all", kFindWords, {}, {}, {}, true},
  };
  for (const TCase& c : cases) {
    TShownMarks marks;
    TPageFrames page(marks.Sink());
    bool asked = false;
    page.OnEndReached = [&asked] { return asked = true, false; };
    page.AddFrame(5, Scanned("laser, diode", "<p>laser diode</p>"), nullptr).SetHits(c.Names);
    page.SetMode(c.Mode);
    page.SelectKeywords(c.Selected);
    EXPECT_TRUE(GuardedWalk([&] { return page.FirstHit(); })) << c.What;
    EXPECT_EQ(marks.Current(), c.Red) << c.What;
    EXPECT_EQ(asked, c.Asked) << c.What;
  }
}

TEST(FindWalk, AMarkThatIsNoNumberEndsTheStep) {
  TShownMarks marks;
  TPageFrames page(marks.Sink());
  bool asked = false;
  page.OnEndReached = [&asked] { return asked = true, true; };
  page.AddFrame(5, Scanned("laser", "<p>laser laser</p>"), nullptr).SetHits({"0", "x1", "0"});
  page.SetMode(kFindWords);
  ASSERT_TRUE(page.NextHit());
  EXPECT_THROW(page.NextHit(), TFindWalkError);
  EXPECT_TRUE(GuardedWalk([&] { return page.NextHit(); }));  // the step after it goes on
  EXPECT_EQ(marks.Current(), (std::set<std::string>{"5:2"}));
  EXPECT_FALSE(asked);
  TPageFrames none(marks.Sink());
  EXPECT_FALSE(none.NextHit());  // no end question to ask
}

// The end question runs a loop of its own, in which the page may go (its
// tab closed, the project changed): Yes then starts nothing over on it.
TEST(FindWalk, YesAfterThePageWentWhileTheEndQuestionWasOpenTouchesNothing) {
  TShownMarks marks;
  auto page = std::make_unique<TPageFrames>(marks.Sink());
  page->AddFrame(5, Scanned("laser", "<p>laser</p>"), nullptr).SetHits({"0"});
  page->SetMode(kFindWords);
  ASSERT_TRUE(page->NextHit());
  bool asked = false;
  page->OnEndReached = [&] {
    asked = true;
    page.reset();
    return true;
  };
  TPageFrames* walked = page.get();
  EXPECT_TRUE(walked->NextHit());
  EXPECT_TRUE(asked);
  EXPECT_EQ(page, nullptr);
}

TEST(FindWalk, StatisticsOfThePage) {
  TShownMarks marks;
  TPageFrames page(marks.Sink());
  TKeywordStats frameOwn;
  frameOwn.AddKeywordsText("diode, Laser");
  frameOwn.ScanText("<p>Laser diode</p>", 1);
  page.AddFrame(1, Scanned("laser, photon", "<p>photon laser</p>"), nullptr);
  page.AddFrame(2, nullptr, &frameOwn);
  page.AddFrame(3, nullptr, nullptr);  // statistics not ready yet
  EXPECT_EQ(page.TotalFound(), 4);
  EXPECT_EQ(page.GetFoundTexts(), (std::vector<std::string>{"Laser", "diode", "laser", "photon"}));
  EXPECT_FALSE(page.GetFrame(1)->OwnsStats());
  EXPECT_TRUE(page.GetFrame(0)->OwnsStats());
  EXPECT_EQ(page.GetFrame(3), nullptr);
  page.RemoveFrame(2);
  EXPECT_EQ(page.FrameCount(), 2);
  EXPECT_EQ(page.TotalFound(), 2);
}

TEST(FindWalk, KeywordRowsTellHiddenHits) {
  struct TCase {
    TKeyword Row;
    const char* Text;
  };
  const TCase cases[] = {
      {{"laser", 3, 0, 0}, "laser (3)"},
      {{"laser diode", 12, 1, 2}, "laser diode (12, h)"},
      {{"", 0, 0, 0}, " (0)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Row.DisplayText(), c.Text);
}
