// The statistics summary of the assembled main window, logged on as "admin"
// to its own server: bea, on a second client, reads three pages of a small
// site (served on 127.0.0.1) in admin's project; admin opens the project and
// the "Statistics Summary" tab by real clicks and sees bea's block. A fourth
// page of hers shows only after admin asks the server to recalculate, whose
// answer refreshes the summary. The research-status graph counts the page
// hits of the project; the keywords button's hint shows the page analyzer.
#include <gtest/gtest.h>

#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

#include "StatsSummaryLive.h"
#include "analysis/StatsProxies.h"
#include "analysis/UserPerfStats.h"
#include "browser/chrome/BannerArea.h"
#include "browser/panes/PaneMenus.h"
#include "browser/viewer/ViewerToolbar.h"
#include "ui/controls/EzRgnBtn.h"
#include "browser/window/WindowResearchStats.h"
#include "browser/window/WindowSession.h"

namespace {

constexpr int kMenuWaitMs = 5000;

class StatsSummaryLive : public TStatsSummaryLive {
 protected:
  StatsSummaryLive() : TStatsSummaryLive("stats-summary") {}
  void TearDown() override {
    TStatsSummaryLive::TearDown();
    Peer.reset();
    if (!Site.empty()) QDir(QString::fromStdString(Site)).removeRecursively();
  }
  // Bea's three pages read, "Tea survey" open in the shown window.
  void OpenTeaSurvey() {
    ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
    Site = MakeSite();
    Peer = std::make_unique<testsupport::THttpPeer>(Site);
    ASSERT_NO_FATAL_FAILURE(BeaReadsThreePages(*Peer));
    ASSERT_TRUE(OpenProject(Project));
    Window->resize(1000, 700);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }

  // A right click on the summary opens its menu (the event a right click
  // makes is sent when the platform makes none).
  void OpenSummaryMenu() {
    QMenu* menu = Session().PaneMenus()->Menu(pkStats);
    const QPoint at(10, 10);
    QTest::mouseClick(Summary().viewport(), Qt::RightButton, {}, at);
    if (!menu->isVisible()) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, Summary().viewport()->mapToGlobal(at));
      QApplication::sendEvent(Summary().viewport(), &event);
    }
    ASSERT_TRUE(ProcessMessagesUntil([menu] { return menu->isVisible(); }, kMenuWaitMs));
  }

  std::string Site;
  std::unique_ptr<testsupport::THttpPeer> Peer;
};

TEST_F(StatsSummaryLive, ShowsTheOtherUsersBlockAndRefreshesOnRecalculation) {
  ASSERT_NO_FATAL_FAILURE(OpenTeaSurvey());
  // The research section of the first page, then a click on the summary's tab.
  Frame().ShowCorehallSection(kSectionResearch);
  QTabWidget& tabs = Frame().FirstPage().ResearchTabs();
  const int summaryTab = tabs.indexOf(Summary().parentWidget());
  ASSERT_GE(summaryTab, 0);
  ASSERT_TRUE(RunUntil([&] { return tabs.isVisible(); }));
  QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(summaryTab).center());
  ASSERT_EQ(tabs.currentIndex(), summaryTab);

  TProjectStatsProxy* proxy = Window->ResearchStats()->Summary();
  ASSERT_NE(proxy, nullptr);
  ASSERT_TRUE(RunUntil([&] { return BeasBlock().find("Pages visited: 3") != std::string::npos; }))
      << SummaryText() << " project " << proxy->Stats.ProjectId << " request " << proxy->Stats.RequestId << " pending "
      << int(proxy->Stats.Pending) << " users " << proxy->Stats.ProjectUserStatsList.size();
  EXPECT_NE(SummaryText().find("Project: Tea survey"), std::string::npos);
  EXPECT_NE(SummaryText().find("bea [1 session(s), 100% of project time]"), std::string::npos) << SummaryText();
  EXPECT_NE(BeasBlock().find("Research time: 0:02:00"), std::string::npos) << BeasBlock();
  EXPECT_TRUE(Summary().isReadOnly());
  EXPECT_EQ(Window->LastBoxWidget(), nullptr) << "no box, such as an error reading bea's figures: "
                                              << Window->LastShownBox().Text;

  // The project's list has loaded its first download.
  const TProjectLists& lists = Session().Projects()->Switch.Lists();
  ASSERT_TRUE(RunUntil([&] { return lists.URLs && lists.URLs->IsComplete(); }));
  // A fourth page does not show by itself...
  ASSERT_TRUE(BeaReads(Peer->URL("/sencha.htm"), VisitTime += 0.01));
  ProcessMessagesUntil([] { return false; }, 300);
  EXPECT_NE(BeasBlock().find("Pages visited: 3"), std::string::npos);
  // ...but after the server's answer to a recalculation (offscreen there is
  // no keyboard state to query: Shift is reported held).
  Session().PaneMenus()->Deps().ShiftHeld = [] { return true; };
  QMenu* menu = Session().PaneMenus()->Menu(pkStats);
  ASSERT_NO_FATAL_FAILURE(OpenSummaryMenu());
  QAction* recalc = Session().PaneMenus()->Item("miResearchStatsRecalc");
  ASSERT_TRUE(recalc && recalc->isVisible() && recalc->isEnabled());
  AnswerNextModal(QMessageBox::Yes);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(recalc).center());
  ASSERT_TRUE(RunUntil([&] { return BeasBlock().find("Pages visited: 4") != std::string::npos; })) << SummaryText();

  // The live counters took the project's record: the graph's project column
  TUserPerfStats* perf = Window->ResearchStats()->PerfStats();
  ASSERT_NE(perf, nullptr);
  // counts bea's page hits: the three in its record, the fourth as it came.
  EXPECT_TRUE(RunUntil([&] { return perf->ProjectInfo.Pages == 4; }))
      << perf->ProjectInfo.Pages << " list " << (lists.URLs ? lists.URLs->Count() : -1) << " complete "
      << (lists.URLs && lists.URLs->IsComplete());
  EXPECT_EQ(perf->SessionInfo.Pages, 0) << "admin read nothing";
}

// "&Refresh" of the summary's menu, chosen by a click or by F5 in the
// summary, shows the server's latest figures: bea's next page, which the
// open summary does not show by itself.
TEST_F(StatsSummaryLive, RefreshCommandShowsTheLatestFigures) {
  ASSERT_NO_FATAL_FAILURE(OpenTeaSurvey());
  Frame().ShowCorehallSection(kSectionResearch);
  QTabWidget& tabs = Frame().FirstPage().ResearchTabs();
  const int summaryTab = tabs.indexOf(Summary().parentWidget());
  ASSERT_TRUE(RunUntil([&] { return tabs.isVisible(); }));
  QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(summaryTab).center());
  ASSERT_TRUE(RunUntil([&] { return BeasBlock().find("Pages visited: 3") != std::string::npos; })) << SummaryText();

  QMenu* menu = Session().PaneMenus()->Menu(pkStats);
  QAction* refresh = Session().PaneMenus()->Item("miResearchStatsRefresh");
  ASSERT_TRUE(refresh && refresh->isEnabled());
  EXPECT_EQ(refresh->text().toStdString(), "&Refresh");
  const struct {
    const char* page;
    const char* how;
    std::function<void()> choose;
  } cases[] = {
      {"/sencha.htm", "the menu's item clicked",
       [&] {
         ASSERT_NO_FATAL_FAILURE(OpenSummaryMenu());
         QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(refresh).center());
       }},
      {"/darjeeling.htm", "F5 in the summary",
       [&] {
         Window->activateWindow();
         QApplication::setActiveWindow(Window.get());
         Summary().setFocus();
         ASSERT_TRUE(RunUntil([&] { return Summary().hasFocus(); }));
         QTest::keyClick(&Summary(), Qt::Key_F5);
       }},
  };
  int pages = 3;
  for (const auto& c : cases) {
    ASSERT_TRUE(BeaReads(Peer->URL(c.page), VisitTime += 0.01)) << c.how;
    ProcessMessagesUntil([] { return false; }, 300);
    EXPECT_NE(BeasBlock().find("Pages visited: " + std::to_string(pages)), std::string::npos) << c.how;
    ASSERT_NO_FATAL_FAILURE(c.choose()) << c.how;
    ++pages;
    EXPECT_TRUE(RunUntil([&] { return BeasBlock().find("Pages visited: " + std::to_string(pages)) != std::string::npos; }))
        << c.how << "\n" << SummaryText();
  }
}

}  // namespace

namespace {

// The pointer resting on the keywords button shows the page analyzer in the
// banner area for 700 ms; then the research-status graph is back.
TEST_F(StatsSummaryLive, KeywordsButtonHintShowsTheAnalyzerForAWhile) {
  ASSERT_NO_FATAL_FAILURE(OpenTeaSurvey());
  ASSERT_NE(Frame().GoUrl(kHistoryPage, kGoNewTab), nullptr);
  ASSERT_TRUE(RunUntil([&] { return Frame().CurrentBrowserTab() != nullptr; }));
  TBannerArea& banner = Window->Chrome()->Banner();
  ASSERT_TRUE(RunUntil([&] { return banner.Mode() == TBannerMode::ResearchGraph; }));

  QWidget& button = Frame().Toolbar().Button(TViewerToolbar::btnKeyWords);
  const QPoint middle = button.rect().center();
  QTest::mouseMove(&button, middle);
  // What the platform sends once the pointer has rested there.
  QHelpEvent rest(QEvent::ToolTip, middle, button.mapToGlobal(middle));
  QApplication::sendEvent(&button, &rest);
  EXPECT_EQ(banner.Mode(), TBannerMode::Analyzer);
  QLabel& hint = Window->ResearchStats()->HintPanel();
  EXPECT_TRUE(hint.isVisible());
  EXPECT_FALSE(hint.pixmap().isNull());
  EXPECT_FALSE(Window->ResearchStats()->StatusPanel().isVisible());
  ASSERT_TRUE(RunUntil([&] { return banner.Mode() == TBannerMode::ResearchGraph; }));
  EXPECT_FALSE(hint.isVisible());
  EXPECT_TRUE(Window->ResearchStats()->StatusPanel().isVisible());
}

}  // namespace
