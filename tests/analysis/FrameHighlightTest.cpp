// One frame's highlighting on the scripted host: the body replaced by the
// statistics' highlighted copy, the marks read back, the status texts, and
// the emptying step only at engine level 4.0.
#include "analysis/FrameHighlight.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "../browser/FrameBodies.h"
#include "../web/host/FakeBrowserEngine.h"
#include "../web/host/RecordingListener.h"
#include "analysis/OFind.h"
#include "analysis/PageHighlight.h"
#include "testsupport/LiveClient.h"

namespace {

// Done is kept apart from Ok so that a highlighting that ended in refusal can be told from one
// whose callback has not come yet.
struct THighlightOutcome {
  bool Done = false, Ok = false;
  std::vector<std::string> Hits;
};

// Loads a frameset page with two text frames into a host on the fake engine, so each test starts
// from finished frames. Highlighting answers through callbacks, which Run turns into a plain
// return value; Body reads a frame back to see what was really changed.
class FrameHighlight : public ::testing::Test {
 protected:
  void SetUp() override {
    TFakeFrame left, right, top;
    left.Title = "Left";
    left.Text = "a laser and a diode";
    right.Title = "Right";
    right.Text = "nothing";
    top.Title = "Frames";
    top.Frameset = true;
    // The children are copies, so the addresses below are set on top.Children and not on left and
    // right, and before top itself is registered.
    top.Children = {left, right};
    fEngine.AddPage("http://fake.test/left", left);
    fEngine.AddPage("http://fake.test/right", right);
    top.Children[0].URL = "http://fake.test/left";
    top.Children[1].URL = "http://fake.test/right";
    fEngine.AddPage("http://fake.test/top", top);
    fHost = fEngine.CreateHost(&fWindow, &fListener, TDisplayMode::Tab);
    fHost->Navigate(TNavigateRequest{"http://fake.test/top", {}, {}});
    // Frame 0 is the frameset and 1 and 2 are its children. The size is tested first, so the
    // indexing never reaches past a list that is still growing.
    ASSERT_TRUE(testsupport::Pump([&] {
      const auto frames = fHost->Frames();
      return frames.size() == 3 && frames[1].Complete && frames[2].Complete;
    }));
  }

  // The leading :: is needed: without it the name would find this member and not the free helper.
  int FrameTitled(const std::string& title) { return ::FrameTitled(*fHost, title); }

  // Starts the highlighting and pumps events until its callback has filled in the outcome. With a
  // null status the progress texts are dropped.
  THighlightOutcome Run(int frameId, const TKeywordStats& stats, bool on, float version,
                        std::vector<std::string>* status = nullptr) {
    THighlightOutcome outcome;
    HighlightFrame(*fHost, frameId, stats, on, version,
                   [status](const std::string& text) { if (status) status->push_back(text); },
                   [&outcome](bool ok, const std::vector<std::string>& hits) {
                     outcome.Done = true;
                     outcome.Ok = ok;
                     outcome.Hits = hits;
                   });
    EXPECT_TRUE(testsupport::Pump([&] { return outcome.Done; }));
    return outcome;
  }

  std::string Body(int frameId) { return FrameBody(*fHost, frameId); }

  TFakeEngine fEngine;
  QWidget fWindow;
  TRecordingListener fListener;
  // Declared last and so destroyed first, while the engine, window and listener it was created
  // with still exist.
  std::unique_ptr<IBrowserHost> fHost;
};

}  // namespace

TEST_F(FrameHighlight, SwitchesOnAndOffWithTheStatusTexts) {
  const int left = FrameTitled("Left");
  ASSERT_NE(left, 0);
  TKeywordStats stats;
  stats.AddKeywordsText("laser, diode");
  stats.ScanText(Body(left), 1);
  ASSERT_EQ(stats.Found.size(), 2u);

  std::vector<std::string> status;
  THighlightOutcome on = Run(left, stats, true, 5.0f, &status);
  EXPECT_TRUE(on.Ok);
  // Each mark carries the index of its keyword in Found, as text and in document order: "laser"
  // comes first in the body and gives "0", "diode" gives "1".
  EXPECT_EQ(on.Hits, (std::vector<std::string>{"0", "1"}));
  EXPECT_NE(Body(left).find("id=\"highlight\""), std::string::npos);

  // The walk marks through the same frame: the second hit turns red.
  TPageFrames page([&](int frameId, int hit) {
    fHost->CallFrame(frameId, "markhit", std::to_string(hit), [](bool, const std::string&) {});
  });
  // The frame only borrows these statistics, so they must outlive the page.
  page.AddFrame(left, nullptr, &stats).SetHits(on.Hits);
  page.SetMode(kFindWords);
  ASSERT_TRUE(page.NextHit());
  ASSERT_TRUE(page.NextHit());
  const std::string marked = Body(left);
  // The first NextHit made "laser" red and the second moved the red to "diode". Had the first mark
  // kept it, red would be found before navy.
  EXPECT_LT(marked.find("rgb(0, 0, 128)"), marked.find("rgb(255, 0, 0)")) << marked;

  THighlightOutcome off = Run(left, stats, false, 5.0f, &status);
  EXPECT_TRUE(off.Ok);
  EXPECT_TRUE(off.Hits.empty());
  EXPECT_EQ(Body(left).find("highlight"), std::string::npos);
  EXPECT_NE(Body(left).find("a laser and a diode"), std::string::npos);
  // Both runs append to the same list, so it also proves their order.
  EXPECT_EQ(status, (std::vector<std::string>{"Highlighting document keywords...", "Keyword highlighting complete",
                                              "Removing keyword highlighting...", "Keyword highlighting removed"}));
}

TEST_F(FrameHighlight, LeavesFramesetsAndEmptyCopiesAlone) {
  TKeywordStats stats;
  stats.AddKeywordsText("laser");
  stats.ScanText("<p>laser</p>", 1);
  TKeywordStats blank;
  blank.AddKeywordsText("laser");
  // Only white space was scanned, so the highlighted copy is blank although the target frame
  // exists and has text.
  blank.ScanText(" \r\n", 1);
  struct TCase {
    const char* What;
    int FrameId;
    const TKeywordStats* Stats;
  };
  const TCase cases[] = {
      {"the FRAMESET document", FrameTitled("Frames"), &stats},
      {"a frame that is gone", 9999, &stats},
      {"a blank highlighted copy", FrameTitled("Right"), &blank},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> status;
    THighlightOutcome outcome = Run(c.FrameId, *c.Stats, true, 5.0f, &status);
    EXPECT_FALSE(outcome.Ok) << c.What;
    // A refusal comes before the first progress text, so nothing is announced that will not
    // happen.
    EXPECT_TRUE(status.empty()) << c.What;
  }
  EXPECT_NE(Body(FrameTitled("Right")).find("nothing"), std::string::npos);
}

TEST_F(FrameHighlight, EmptiesTheBodyFirstOnlyAtLevelFour) {
  const int right = FrameTitled("Right");
  TKeywordStats stats;
  stats.AddKeywordsText("laser");
  // The scanned text differs from the frame's own "nothing", so the one hit shows that the body
  // came from the statistics' copy.
  stats.ScanText("<p>laser</p>", 1);
  for (float version : {4.0f, 5.0f}) {
    // The engine's count runs on through both rounds, so each compares the difference: at 4.0 one
    // call empties the body and one fills it, at 5.0 one call does both.
    const int before = fEngine.CallsSeen("setbody");
    THighlightOutcome outcome = Run(right, stats, true, version);
    EXPECT_TRUE(outcome.Ok) << version;
    EXPECT_EQ(outcome.Hits, (std::vector<std::string>{"0"})) << version;
    EXPECT_EQ(fEngine.CallsSeen("setbody") - before, version == 4.0f ? 2 : 1) << version;
  }
}

TEST_F(FrameHighlight, APageIsHighlightedFrameByFrameInOnePass) {
  const int top = FrameTitled("Frames"), left = FrameTitled("Left"), right = FrameTitled("Right");
  TKeywordStats leftStats, rightStats;
  for (TKeywordStats* stats : {&leftStats, &rightStats}) stats->AddKeywordsText("laser, diode");
  leftStats.ScanText(Body(left), 1);
  rightStats.ScanText(Body(right), 1);
  auto page = std::make_unique<TPageFrames>([&](int frameId, int hit) {
    fHost->CallFrame(frameId, "markhit", std::to_string(hit), [](bool, const std::string&) {});
  });
  // It is given statistics that do have hits, so it stays unhighlighted because it is a frameset
  // and not for want of keywords.
  page->AddFrame(top, nullptr, &leftStats);  // the FRAMESET document, as keywords mode keeps it
  page->AddFrame(left, nullptr, &leftStats);
  page->AddFrame(right, nullptr, &rightStats);
  page->SetMode(kFindWords);

  int passes = 0;
  std::vector<std::string> status;
  HighlightPage(*fHost, *page, true, 5.0f, [&](const std::string& text) { status.push_back(text); }, [&] { ++passes; });
  EXPECT_TRUE(page->Busy);
  // The callbacks add 1, 10 and 100, so the total tells which of them ran.
  HighlightPage(*fHost, *page, false, 5.0f, nullptr, [&] { passes += 10; });  // refused while busy
  ASSERT_TRUE(testsupport::Pump([&] { return passes > 0; }));
  EXPECT_EQ(passes, 1);
  EXPECT_FALSE(page->Busy);
  EXPECT_FALSE(page->GetFrame(0)->Highlighted);
  EXPECT_EQ(page->GetFrame(1)->HitCount(), 2);
  EXPECT_EQ(page->GetFrame(2)->HitCount(), 0);
  EXPECT_EQ(status.size(), 4u);  // two frames, before and after each
  EXPECT_NE(Body(top).find("frameset"), std::string::npos);
  ASSERT_TRUE(page->FirstHit());
  EXPECT_NE(Body(left).find("rgb(255, 0, 0)"), std::string::npos);

  // Off, with the page freed before the frames answer: nothing runs late.
  HighlightPage(*fHost, *page, false, 5.0f, nullptr, [&] { passes += 100; });
  page.reset();
  Body(left);  // every earlier answer is in once this one is
  EXPECT_EQ(passes, 1);
  // Freeing the page silences the pass's callback, yet this frame still loses its marks.
  EXPECT_EQ(Body(left).find("highlight"), std::string::npos);
}
