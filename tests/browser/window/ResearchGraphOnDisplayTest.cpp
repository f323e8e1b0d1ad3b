// The research-status graph over the control bar on a real X display
// (xvfb-run, label "xvfb"): bea has read three pages of admin's "Tea survey";
// admin opens it with a page showing, and the banner area shows the graph of
// the project. The picture is saved in test-artefacts and checked for what
// it must show; in a narrow window, that its texts keep to their columns.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>

#include "StatsSummaryLive.h"
#include "analysis/GraphPixels.h"
#include "analysis/ResearchGraphs.h"
#include "analysis/UserPerfStats.h"
#include "browser/chrome/BannerArea.h"
#include "browser/chrome/FControlBar.h"
#include "browser/window/WindowResearchStats.h"

namespace {

class ResearchGraphOnDisplay : public TStatsSummaryLive {
 protected:
  ResearchGraphOnDisplay() : TStatsSummaryLive("research-graph-shots") {}
  ~ResearchGraphOnDisplay() override {
    if (!Site.empty()) QDir(QString::fromStdString(Site)).removeRecursively();
  }

  // bea has read three pages of the project; admin opens it in a window
  // `width` pixels wide (the screen's width when 0) with a page showing,
  // and the graph in the banner area is captured from the screen.
  void ShowTheGraph(int width) {
    ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
    Site = MakeSite();
    testsupport::THttpPeer peer(Site);
    ASSERT_NO_FATAL_FAILURE(BeaReadsThreePages(peer));
    ASSERT_TRUE(OpenProject(Project));
    Window->move(0, 0);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    Window->resize(width > 0 ? QSize(width, std::min(screen.height(), 720)) : screen);

    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ASSERT_NE(Frame().GoUrl(kHistoryPage, kGoNewTab), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Frame().CurrentBrowserTab() != nullptr; }));
    TUserPerfStats* perf = Window->ResearchStats()->PerfStats();
    ASSERT_TRUE(RunUntil([&] { return perf->ProjectInfo.Pages >= 3; }));
    // The pages the project's list loads are in the project's record already.
    ProcessMessagesUntil([] { return false; }, 300);
    EXPECT_EQ(perf->ProjectInfo.Pages, 3);
    ASSERT_TRUE(RunUntil([&] { return Window->Chrome()->Banner().Mode() == TBannerMode::ResearchGraph; }))
        << int(Window->Chrome()->Banner().Mode());
    QLabel& panel = Window->ResearchStats()->StatusPanel();
    QStackedWidget* stack = Window->Chrome()->ControlBar().BannerArea();
    ASSERT_TRUE(RunUntil([&] { return panel.isVisible() && !panel.pixmap().isNull(); }));

    QTest::qWait(300);  // painted
    EXPECT_EQ(panel.pixmap().width(), stack->width());
    const QRect area(panel.mapToGlobal(QPoint(0, 0)), panel.size());
    ASSERT_FALSE(area.isEmpty()) << stack->width() << "x" << stack->height() << " current "
                                 << (stack->currentWidget() == &panel) << " visible " << stack->isVisible()
                                 << " pixmap " << panel.pixmap().width();
    Picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
    ASSERT_FALSE(Picture.isNull()) << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
    EXPECT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  }

  std::string Site;
  QImage Picture;
};

int Count(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

TEST_F(ResearchGraphOnDisplay, BannerAreaShowsTheProjectsGraph) {
  if (!std::getenv("CV_ON_DISPLAY") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb)";
  ASSERT_NO_FATAL_FAILURE(ShowTheGraph(0));
  const QImage& picture = Picture;
  EXPECT_TRUE(picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR) + "/services-research-graph.png", "PNG"));
  // The graph's dark red ground, the project's rate bar in gold (bea's
  // 3 pages in 2 minutes: 90 an hour), the quality bars' red remainder.
  EXPECT_GT(Count(picture, graphcolours::kResearchBackground), picture.width() * picture.height() / 3);
  EXPECT_GT(Count(picture, graphcolours::kGold), 10);
  EXPECT_GT(Count(picture, graphcolours::kRed), 10);
}

// A window as narrow as the user walk's leaves the banner area much less
// than a banner's width: the graph's headings, labels and values still keep
// to their columns, and every bar shows.
TEST_F(ResearchGraphOnDisplay, GraphFitsANarrowWindowsBannerArea) {
  if (!std::getenv("CV_ON_DISPLAY") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb)";
  ASSERT_NO_FATAL_FAILURE(ShowTheGraph(980));
  EXPECT_TRUE(Picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR) + "/research-graph-narrow.png", "PNG"));
  EXPECT_LT(Picture.width(), 468);
  graphpixels::ExpectColumnsKeptApart(Picture, Window->ResearchStats()->StatusPanel());
  EXPECT_GT(Count(Picture, graphcolours::kGold), 10);
  EXPECT_GT(Count(Picture, graphcolours::kRed), 10);
}

}  // namespace
