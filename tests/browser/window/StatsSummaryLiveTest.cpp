// The statistics summary of the assembled main window, logged on as "admin"
// to its own server: bea, on a second client, reads three pages of a small
// site (served on 127.0.0.1) in admin's project; admin opens the project and
// the "Statistics Summary" tab by real clicks and sees bea's block. A fourth
// page of hers shows only after admin asks the server to recalculate, whose
// answer refreshes the summary. The research-status graph counts the page
// hits of the project.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "HistoryWindowLive.h"
#include "analysis/StatsProxies.h"
#include "analysis/UserPerfStats.h"
#include "browser/panes/PaneMenus.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/WindowResearchStats.h"
#include "browser/window/WindowSession.h"
#include "core/records/EnumURLs.h"
#include "core/records/Permissions.h"
#include "testsupport/PythonPeers.h"

namespace {

constexpr int kMenuWaitMs = 5000;

class StatsSummaryLive : public THistoryWindowLive {
 protected:
  StatsSummaryLive() : THistoryWindowLive("stats-summary") {}

  // A folder of three pages with their titles.
  static std::string MakeSite() {
    const QString folder = QDir::temp().filePath(QStringLiteral("cv-stats-site-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(folder);
    for (const char* name : {"darjeeling", "assam", "oolong", "sencha"}) {
      QFile page(folder + "/" + name + ".htm");
      page.open(QIODevice::WriteOnly);
      page.write(QStringLiteral("<html><head><title>Tea: %1</title></head><body>%1</body></html>").arg(name).toUtf8());
    }
    return folder.toStdString();
  }

  // Bea reads a page of the site (a real fetch) and her client records the visit.
  bool BeaReads(const std::string& url, double time) {
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QString::fromStdString(url)});
    if (!curl.waitForFinished(30000) || curl.exitCode() != 0) return false;
    const QString body = QString::fromUtf8(curl.readAllStandardOutput());
    const QRegularExpressionMatch title = QRegularExpression("<title>(.*)</title>").match(body);
    if (!title.hasMatch()) return false;
    TEnumURLs visited;
    TEnumUrl* entry = visited.AddNew();
    entry->Url = url;
    entry->Title = title.captured(1).toStdString();
    entry->Time = time;
    entry->Seconds = 40;
    Bea.Api.AddUrls(Project, testsupport::ListText(visited));
    return Bea.Sync();
  }

  QTextEdit& Summary() { return Frame().FirstPage().StatsSummary(); }
  std::string SummaryText() { return Summary().toPlainText().toStdString(); }
  // Bea's block: from its heading to the blank line after it.
  std::string BeasBlock() {
    const std::string text = SummaryText();
    const size_t at = text.find("User: bea (");
    if (at == std::string::npos) return {};
    return text.substr(at, text.find("\n\n", at) - at);
  }

  testsupport::TLiveClient Bea;
};

TEST_F(StatsSummaryLive, ShowsTheOtherUsersBlockAndRefreshesOnRecalculation) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  const std::string site = MakeSite();
  testsupport::THttpPeer peer(site);
  ASSERT_TRUE(peer.Started()) << peer.Error();

  ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
  Project = Other.NewProject("Tea survey");
  ASSERT_GT(Project, 0);
  ASSERT_TRUE(Other.NewAccount("bea", "beapw"));
  ASSERT_TRUE(Bea.ConnectAndLogon(Address(), "bea", "beapw"));
  ASSERT_TRUE(Other.Grant(Bea.UserId, Project, pcProjectAccess, prView | prAdd | prModify));
  Bea.Api.OpenProject(Project, 0x02);
  double time = 46000.1;
  for (const char* page : {"/darjeeling.htm", "/assam.htm", "/oolong.htm"})
    ASSERT_TRUE(BeaReads(peer.URL(page), time += 0.01)) << page;
  ASSERT_TRUE(Bea.Errors().empty()) << Bea.Errors().front();

  ASSERT_TRUE(OpenProject(Project));
  Window->resize(1000, 700);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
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

  // A fourth page does not show by itself...
  ASSERT_TRUE(BeaReads(peer.URL("/sencha.htm"), time += 0.01));
  ProcessMessagesUntil([] { return false; }, 300);
  EXPECT_NE(BeasBlock().find("Pages visited: 3"), std::string::npos);
  // ...but after the server's answer to a recalculation (offscreen there is
  // no keyboard state to query: Shift is reported held).
  Session().PaneMenus()->Deps().ShiftHeld = [] { return true; };
  QMenu* menu = Session().PaneMenus()->Menu(pkStats);
  const QPoint at(10, 10);
  QTest::mouseClick(Summary().viewport(), Qt::RightButton, {}, at);
  if (!menu->isVisible()) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, Summary().viewport()->mapToGlobal(at));
    QApplication::sendEvent(Summary().viewport(), &event);
  }
  ASSERT_TRUE(ProcessMessagesUntil([menu] { return menu->isVisible(); }, kMenuWaitMs));
  QAction* recalc = Session().PaneMenus()->Item("miResearchStatsRecalc");
  ASSERT_TRUE(recalc && recalc->isVisible() && recalc->isEnabled());
  AnswerNextModal(QMessageBox::Yes);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(recalc).center());
  ASSERT_TRUE(RunUntil([&] { return BeasBlock().find("Pages visited: 4") != std::string::npos; })) << SummaryText();

  // The live counters took the project's record: the graph's project column
  // counts bea's page hits.
  TUserPerfStats* perf = Window->ResearchStats()->PerfStats();
  ASSERT_NE(perf, nullptr);
  EXPECT_TRUE(RunUntil([&] { return perf->ProjectInfo.Pages >= 3; })) << perf->ProjectInfo.Pages;
  QDir(QString::fromStdString(site)).removeRecursively();
}

}  // namespace
