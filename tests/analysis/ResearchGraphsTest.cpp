// The research-status and keyword graphs read back pixel by pixel, and the
// live counters that feed them.
#include <gtest/gtest.h>

#include <QWidget>

#include "GraphPixels.h"
#include "StatsFixture.h"
#include "analysis/ResearchGraphs.h"
#include "analysis/UserPerfStats.h"
#include "core/HookIds.h"
#include "core/records/EnumURLs.h"
#include "core/records/RecordCollection.h"
#include "rpc/RemoteOperations.h"
#include "testsupport/LiveClient.h"

using namespace statsfixture;

namespace {

constexpr int kWidth = 468, kHeight = 60;

// Pixels of one colour on row y between x0 and x1.
int CountRow(const QImage& image, int y, int x0, int x1, QRgb colour) {
  int n = 0;
  for (int x = x0; x < x1; ++x) n += image.pixel(x, y) == colour;
  return n;
}

TUserPerfStatsInfo Info(int32_t pages, int32_t bookmarked, int32_t seconds, int32_t autoRankSum) {
  TUserPerfStatsInfo info;
  info.Pages = pages;
  info.BookmarkedPages = bookmarked;
  info.ResearchSeconds = seconds;
  info.AutoRankSum = autoRankSum;
  return info;
}

TEST(ResearchGraphs, PagesPerHourRoundsHalfToEvenIn64Bits) {
  const struct {
    int32_t Pages, Seconds, Rate;
  } cases[] = {{10, 0, 0}, {1, 7200, 0}, {3, 7200, 2}, {5, 7200, 2}, {1000000, 3600, 1000000}, {7, 3600, 7}};
  for (const auto& c : cases) EXPECT_EQ(PagesPerHour(c.Pages, c.Seconds), c.Rate) << c.Pages << "/" << c.Seconds;
}

TEST(ResearchGraphs, ScaleDoublesUntilItHoldsBothRates) {
  EXPECT_EQ(GraphScale(0, 0), 50);
  EXPECT_EQ(GraphScale(0, 130), 200);
  EXPECT_EQ(GraphScale(101, 3), 200);
  EXPECT_EQ(GraphScale(1001, 0), 1600);
}

TEST(ResearchGraphs, KeywordBarsFillOnePixelPerPercent) {
  const QImage image = DrawKeywordAnalyzerGraph("Page analysis", kWidth, kHeight, {100, 37, 0, 0, 0, 0});
  ASSERT_EQ(image.format(), QImage::Format_ARGB32);
  EXPECT_EQ(image.pixel(kWidth - 1, kHeight - 1), graphcolours::kKeywordBackground);
  EXPECT_EQ(CountRow(image, 16 + 6, 0, kWidth / 2, graphcolours::kGold), 100);
  EXPECT_EQ(CountRow(image, 31 + 6, 0, kWidth / 2, graphcolours::kGold), 37);
  EXPECT_EQ(CountRow(image, 46 + 6, 0, kWidth, graphcolours::kGold), 0);
  // The title strip is 13 pixels high, the background starts below it.
  EXPECT_NE(image.pixel(kWidth - 1, graphcolours::kTitleHeight - 1), graphcolours::kKeywordBackground);
  EXPECT_EQ(image.pixel(kWidth - 1, graphcolours::kTitleHeight), graphcolours::kKeywordBackground);
}

TEST(ResearchGraphs, RateAndQualityBarsSplitAtTheScaledRates) {
  // Session: 10 pages/h, 4 of them bookmarked; project: 130 pages/h, so the scale is 200.
  const QImage image = DrawResearchStatusGraph(nullptr, "Research status", kWidth, kHeight,
                                               Info(10, 4, 3600, 10 * 75), Info(130, 0, 3600, 0));
  EXPECT_EQ(image.pixel(1, kHeight - 1), graphcolours::kResearchBackground);
  const int half = kWidth / 2, inner = 131;
  // Green to MulDiv(4, 131, 200) = 3, gold on to MulDiv(10, 131, 200) = 7.
  EXPECT_EQ(CountRow(image, 31 + 6, 0, half, graphcolours::kGreen), 3);
  EXPECT_EQ(CountRow(image, 31 + 6, 0, half, graphcolours::kGold), 7 - 3);
  EXPECT_EQ(CountRow(image, 31 + 6, half, kWidth, graphcolours::kGold), 85);  // MulDiv(130, 131, 200)
  // Quality: 75 % of 132 pixels green (99), the rest red; no pages: all red.
  EXPECT_EQ(CountRow(image, 46 + 6, 0, half, graphcolours::kGreen), 99);
  EXPECT_EQ(CountRow(image, 46 + 6, 0, half, graphcolours::kRed), inner + 1 - 99);
  EXPECT_EQ(CountRow(image, 46 + 6, half, kWidth, graphcolours::kRed), inner + 1);
  EXPECT_EQ(CountRow(image, 46 + 6, half, kWidth, graphcolours::kGreen), 0);
}

TEST(ResearchGraphs, RateAboveAThousandIsStillDrawnToScale) {
  const QImage image =
      DrawResearchStatusGraph(nullptr, "Research status", kWidth, kHeight, Info(0, 0, 0, 0), Info(1001, 0, 3600, 0));
  // Scale 1600: MulDiv(1001, 131, 1600) = 82 gold pixels.
  EXPECT_EQ(CountRow(image, 31 + 6, kWidth / 2, kWidth, graphcolours::kGold), 82);
}

TEST(ResearchGraphs, HintWidgetsAreMadeOnceAndReused) {
  QWidget panel;
  panel.resize(kWidth, kHeight);
  for (int i = 0; i < 2; ++i)
    DrawResearchStatusGraph(&panel, "Research status", kWidth, kHeight, Info(1, 1, 60, 50), Info(2, 1, 60, 50));
  int hints = 0;
  for (QObject* child : panel.children()) hints += child->objectName().startsWith("hint");
  EXPECT_EQ(hints, 4);
  QWidget* rate = FindNamedChild(&panel, "HINT531");
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(rate->toolTip().toStdString(), kRateBarHint);
  QWidget* quality = FindNamedChild(&panel, QString("hint%1%2").arg(kWidth / 2 + 5).arg(46));
  ASSERT_NE(quality, nullptr);
  EXPECT_EQ(quality->toolTip().toStdString(), kQualityBarHint);
  EXPECT_TRUE(quality->geometry().intersects(QRect(kWidth / 2, 46, kWidth / 2, 13)));
  EXPECT_EQ(panel.toolTip().toStdString(), kResearchGraphHint);

  // Drawn narrower (the window made smaller), the right column's hints move
  // with its bars: none is left where the old bars were.
  DrawResearchStatusGraph(&panel, "Research status", 300, kHeight, Info(1, 1, 60, 50), Info(2, 1, 60, 50));
  QStringList names;
  for (QObject* child : panel.children())
    if (child->objectName().startsWith("hint")) names << child->objectName();
  names.sort();
  EXPECT_EQ(names.join(' ').toStdString(), "hint15531 hint15546 hint531 hint546");
}

// In a banner area narrower than a banner the graph shrinks its font and
// bars: no text reaches the divider, a bar or the right edge, and every bar
// ends inside its column. The old fixed layout ran the left headings and
// values over the right column at these widths.
TEST(ResearchGraphs, TextsAndBarsKeepToTheirColumnsAtEveryWidth) {
  for (int width : {468, 400, 330, 290, 258, 200}) {
    for (const auto& [session, project] : {std::pair{Info(4, 1, 60, 4 * 50), Info(10, 3, 3600, 10 * 100)},
                                           std::pair{Info(99999, 0, 60, 0), Info(2000000, 1, 3600, 0)}}) {
      SCOPED_TRACE(testing::Message() << "width " << width << " session pages " << session.Pages);
      QWidget panel;
      panel.resize(width, kHeight);
      const QImage image = DrawResearchStatusGraph(&panel, "Project Research Status", width, kHeight, session, project);
      graphpixels::ExpectColumnsKeptApart(image, panel);
    }
  }
}

// The analyzer's six bars likewise: columns apart, bars inside the graph,
// and a bar shortened to fit still fills in proportion.
TEST(ResearchGraphs, KeywordBarsKeepToTheirColumnsAtEveryWidth) {
  for (int width : {468, 330, 258, 200}) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    const QImage image = DrawKeywordAnalyzerGraph("Page analysis", width, kHeight, {100, 50, 0, 100, 100, 100});
    const int half = width / 2;
    for (int y = graphcolours::kTitleHeight; y < kHeight; ++y) {
      EXPECT_FALSE(graphpixels::IsText(image, half, y)) << "left column runs into the right one at y " << y;
      EXPECT_FALSE(graphpixels::IsText(image, width - 1, y)) << "right column runs off the graph at y " << y;
    }
    const int full = CountRow(image, 16 + 6, 0, half, graphcolours::kGold);
    const int halfFull = CountRow(image, 31 + 6, 0, half, graphcolours::kGold);
    EXPECT_GE(full, 24 - 5);  // a bar is never shorter than 24 pixels
    EXPECT_NEAR(halfFull, full / 2, 1);
    EXPECT_EQ(CountRow(image, 16 + 6, half, width, graphcolours::kGold), full);  // both columns' bars alike
  }
}

// Counts the research-status announcements of the main hub.
struct TAnnouncements {
  int Count = 0;
  void Event(int32_t, intptr_t, const std::string&) { ++Count; }
};

TEST(UserPerfStats, ProjectRecordAndABurstOfEntriesMakeOneAnnouncementEach) {
  TStatsWorld world;
  THooks* previous = MainHub();
  SetMainHub(&world.Hub);
  {
    TAnnouncements heard;
    world.Hub.AddHook(hkResearchStats, &heard, &TAnnouncements::Event);
    TUserPerfStats perf(world.Client, [&] { return &world.Hub; });
    int navigationList = 0;
    perf.IsNavigationList = [&](const void* sender) { return sender == &navigationList; };
    perf.OwnSessionNo = [] { return uint16_t{4}; };
    perf.LoggedOnUser = [] { return kAnn; };

    world.Hub.Fire(hkProjectChanged, kProject);
    EXPECT_EQ(heard.Count, 1);
    ASSERT_EQ(world.Client.Sent.size(), 1u);
    EXPECT_EQ(world.Client.Sent[0]->Function(), opProjectStatsGet);
    world.Send(kStatsRecord, chProjectStats, perf.RequestId + 1, Text(ProjectRecord({kAnn})));  // not ours
    EXPECT_EQ(perf.ProjectInfo.Pages, 0);
    world.Send(kStatsRecord, chProjectStats, perf.RequestId, Text(ProjectRecord({kAnn})));
    EXPECT_EQ(perf.ProjectInfo.Pages, 16);
    EXPECT_EQ(heard.Count, 2);

    // Entries the list loads before its first download completes are in
    // the project's record already.
    TEnumUrl loaded;
    world.Hub.FireFrom(&navigationList, hidURLs | ccAdd, reinterpret_cast<intptr_t>(&loaded));
    EXPECT_EQ(perf.ProjectInfo.Pages, 16);
    world.Hub.FireFrom(&navigationList, hidURLs | ccDownloadComplete);
    // 50 entries at once: own session and user, own session other user, other session.
    for (int i = 0; i < 50; ++i) {
      TEnumUrl entry;
      entry.SessionNo = i < 40 ? 4 : 5;
      entry.UserId = i < 30 ? kAnn : kBob;
      entry.Seconds = 10;
      entry.Flags = i % 2 ? 0x40 : 0;
      entry.Measures[4] = 80;
      world.Hub.FireFrom(&navigationList, hidURLs | ccAdd, reinterpret_cast<intptr_t>(&entry));
    }
    TEnumUrl stranger;
    world.Hub.FireFrom(&heard, hidURLs | ccAdd, reinterpret_cast<intptr_t>(&stranger));  // another list
    EXPECT_EQ(heard.Count, 2);
    EXPECT_TRUE(testsupport::Pump([&] { return heard.Count == 3; }));
    testsupport::Pump([] { return false; }, 50);
    EXPECT_EQ(heard.Count, 3);
    EXPECT_EQ(perf.SessionInfo.Pages, 30);
    EXPECT_EQ(perf.SessionInfo.ResearchSeconds, 300);
    EXPECT_EQ(perf.SessionInfo.BookmarkedPages, 15);
    EXPECT_EQ(perf.SessionInfo.AverageAutoRank(), 80);
    EXPECT_EQ(perf.ProjectInfo.Pages, 16 + 50);

    // Log-off forgets the request: a late project record is ignored.
    world.Hub.Fire(hkProjectChanged, kProject);
    perf.Forget();
    world.Send(kStatsRecord, chProjectStats, static_cast<uint32_t>(perf.RequestId), Text(ProjectRecord({kAnn})));
    EXPECT_EQ(perf.ProjectInfo.Pages, 0);
    world.Hub.RemoveHook(&heard, &TAnnouncements::Event);
  }
  SetMainHub(previous);
}

TEST(UserPerfStats, AverageAutoRankWithoutPagesIsZero) {
  EXPECT_EQ(Info(0, 0, 0, 500).AverageAutoRank(), 0);
  EXPECT_EQ(Info(4, 0, 0, 250).AverageAutoRank(), 62);  // 62.5 to even
}

}  // namespace
