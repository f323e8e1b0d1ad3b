// The web services of the assembled main window from one user's morning,
// against a real HTTP server on 127.0.0.1 and the window's own server:
// admin chooses Help › "&Latest Updates and FAQ" and says Yes; the status
// answer names a banner list of two banners, a news page and a newer FAQ.
// The news page opens, the FAQ lands in the data folder (and opens from
// there the next time), the control bar shows a listed banner whose click
// opens its link in a new tab. Admin then opens bob's project (bob works on
// a second client), reads three pages in it (the research graph counts 3
// page hits of this session), checks bob's two bookmarks with "Check
// &URL(s)" (bob's own replica shows the broken and the changed one) and
// reads the "Statistics Summary", which lists both of them.
//
// On a real X display (label "xvfb") the control bar's banner and the
// summary tab are captured into test-artefacts and checked for what they
// must show.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <set>

#include "AddressBoxTyping.h"
#include "ProjectsWindowLive.h"
#include "analysis/OBannerManager.h"
#include "analysis/OCheckLinks.h"
#include "analysis/UserPerfStats.h"
#include "bench/BenchBanner.h"
#include "browser/chrome/BannerArea.h"
#include "browser/chrome/FControlBar.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowResearchStats.h"
#include "core/OSettings.h"
#include "core/records/EnumURLs.h"
#include "platform/Paths.h"
#include "rpc/EnumBookmarks2.h"
#include "testsupport/PythonPeers.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "web/tab/OBrowserTab.h"
#include "workspace/ProjectsSeams.h"

namespace {

using namespace check_links;

constexpr const char* kLater = "\"05Mar2030 17:30:00\"";

class ServicesEndToEnd : public TProjectsWindowLive {
 protected:
  ServicesEndToEnd() : TProjectsWindowLive("services-end-to-end") {}

  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(Peer.Port()); }
  std::string URL(const std::string& path) const { return Origin() + path; }
  void SiteFile(const std::string& path, const std::string& body) {
    const QString full = Site.filePath(QString::fromStdString(path));
    QDir().mkpath(QFileInfo(full).path());
    std::ofstream(full.toStdString(), std::ios::binary) << body;
  }
  // A page the window's engine shows at an address of the site.
  void FakePage(const std::string& path, const std::string& title) {
    TFakeFrame page;
    page.Title = title;
    page.Text = title + " text";
    FakeEngine.AddPage(URL(path), page);
  }

  // The site: the status page whose "kvr" lines name a banner list (two
  // banners), news and a newer FAQ; the list, its pictures, the pages.
  void MakeSite() {
    ASSERT_TRUE(Site.isValid());
    ASSERT_TRUE(Peer.Start("http_peer.py", {"--site", Site.path(), "--log", Site.filePath("requests.log")}))
        << Peer.Error();
    TSettings& settings = Window->Settings();
    settings.WebStatusURL = URL("/site");
    // The client's id names the status page; nothing sets it in a test run.
    settings.ClientGuidText = [] { return std::string("client-id"); };
    const std::string status = QUrl(QString::fromStdString(settings.StatusURL())).path().mid(1).toStdString();
    ASSERT_FALSE(status.empty());
    SiteFile(status, "");
    SiteFile(status + ".headers", "kvr: BannerFileURL=" + URL("/ads/list.txt") + " BannerFileDateTime=" + kLater +
                                      "\nkvr: NewsFileURL=" + URL("/news.htm") + " NewsFileDateTime=" + kLater +
                                      "\nkvr: FAQFileURL=" + URL("/faq/faqkvr.htm") + " FAQFileDateTime=" + kLater +
                                      "\n");
    SiteFile("ads/lantern.gif", BannerGif(2));
    SiteFile("ads/prism.gif", BannerGif(3));
    SiteFile("ads/list.txt", "Banners\r\n*\r\n"
                             "lantern.gif\r\n" + URL("/sponsor/lantern.htm") + "\r\nLanterns\r\n5\r\n01Jan2099\r\n1\r\n"
                             "prism.gif\r\n" + URL("/sponsor/prism.htm") + "\r\nPrisms\r\n5\r\n01Jan2099\r\n1\r\n");
    SiteFile("faq/faqkvr.htm", "<html>the newer FAQ</html>");
    FakePage("/news.htm", "News of the day");
    FakePage("/sponsor/lantern.htm", "Lantern sponsor");
    FakePage("/sponsor/prism.htm", "Prism sponsor");
    for (const char* page : {"/beam/one.htm", "/beam/two.htm", "/beam/three.htm", "/beam/four.htm"}) FakePage(page, page);
  }

  // A browser tab shows the address (the start of it, for file paths).
  bool TabShows(const std::function<bool(const std::string&)>& matches) {
    THtmlViewerFrame& frame = *Window->Viewer();
    for (int i = 0; i < frame.TabCount(); ++i)
      if (auto* tab = dynamic_cast<TBrowserTabSheet*>(frame.TabAtIndex(i)); tab && matches(tab->URL())) return true;
    return false;
  }

  // Help › "&Latest Updates and FAQ" by a click on the menu bar and keys;
  // `answers` answer the boxes that come up, in order.
  void ChooseLatestUpdates(const std::vector<int>& answers) {
    for (int answer : answers)
      AnswerNextModal([this, answer](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) Asked.push_back(box->text().toStdString());
        return answer;
      });
    ASSERT_TRUE(ChooseFromMenuBar("miHelp", "miHelpLastestUpdatesandFAQ"));
  }

  // View › "Project Organizer" › "R&esearch Summary" by keys from a click
  // on the menu bar: the first page's research section.
  void ChooseResearchSummary() {
    QMenuBar* bar = Window->menuBar();
    QMenu* view = Window->MainMenu().Menu("miView");
    QMenu* organizer = Window->MainMenu().Menu("miViewStatus");
    ASSERT_TRUE(view && organizer);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(view->menuAction()).center());
    ASSERT_TRUE(RunUntil([&] { return QApplication::activePopupWidget() == view; }));
    for (int i = 0; i < 60 && view->activeAction() != organizer->menuAction(); ++i) QTest::keyClick(view, Qt::Key_Down);
    ASSERT_EQ(view->activeAction(), organizer->menuAction());
    QTest::keyClick(view, Qt::Key_Right);
    ASSERT_TRUE(RunUntil([&] { return QApplication::activePopupWidget() == organizer; }));
    QAction* item = Window->MainMenu().Item("miViewStatusResearchSummary");
    for (int i = 0; i < 20 && organizer->activeAction() != item; ++i) QTest::keyClick(organizer, Qt::Key_Down);
    ASSERT_EQ(organizer->activeAction(), item);
    QTest::keyClick(organizer, Qt::Key_Return);
  }

  const TEnumBookmark* Held(const TEnumBookmarks2& list, const std::string& url) {
    for (const auto& bm : list.Items())
      if (bm->Url == url) return bm.get();
    return nullptr;
  }

  // Bob reads a page of his project on his own client.
  void BobReads(const std::string& url) {
    TEnumURLs visited;
    TEnumUrl* entry = visited.AddNew();
    entry->Url = url;
    entry->Title = "Bob's reading";
    entry->Time = 46000.5;
    entry->Seconds = 90;
    Bob.Api.AddUrls(Project, testsupport::ListText(visited));
    ASSERT_TRUE(Bob.Sync());
  }

  std::string SummaryText() { return Window->Viewer()->FirstPage().StatsSummary().toPlainText().toStdString(); }

  QTemporaryDir Site;
  testsupport::TPythonPeer Peer;
  std::vector<std::string> Asked;
};

int CountColour(const QImage& image, const std::function<bool(QRgb)>& matches) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += matches(image.pixel(x, y));
  return n;
}

TEST_F(ServicesEndToEnd, LatestUpdatesBannerLinkCheckAndSummary) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  ASSERT_NO_FATAL_FAILURE(MakeSite());
  ASSERT_NO_FATAL_FAILURE(MakeBeam());
  const std::string missing = URL("/beam/missing.htm");
  const std::string changed = URL("/answer?header=" +
                                  QUrl::toPercentEncoding("Last-Modified: Wed, 21 Oct 2015 07:28:00 GMT").toStdString() +
                                  "&body=fresh%20text");
  ASSERT_NO_FATAL_FAILURE(BobBookmarks("Gone", missing));
  ASSERT_NO_FATAL_FAILURE(BobBookmarks("Fresh", changed));
  ASSERT_NO_FATAL_FAILURE(BobReads(URL("/beam/bobs.htm")));
  // Bob's own replica of the project.
  TEnumBookmarks2 bobs(Bob.Api.ReplicaContext());
  bobs.SetProject(Project, {});
  ASSERT_TRUE(RunUntil([&] { return bobs.IsComplete() && Held(bobs, missing) && Held(bobs, changed); })) << [&] {
    std::string held;
    for (const auto& bm : bobs.Items()) held += " " + bm->Url;
    return held;
  }();
  if (std::getenv("CV_ON_DISPLAY")) {
    Window->move(0, 0);
    Window->resize(QGuiApplication::primaryScreen()->availableGeometry().size());
  }
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());

  // "Check website for latest updates?" Yes; the newer FAQ: Yes.
  ASSERT_NO_FATAL_FAILURE(ChooseLatestUpdates({QMessageBox::Yes, QMessageBox::Yes}));
  const std::string faq = JoinPath(DataDir(), "faqkvr.htm");
  auto faqSaved = [&] {
    std::ifstream in(faq);
    return std::string(std::istreambuf_iterator<char>(in), {}) == "<html>the newer FAQ</html>";
  };
  ASSERT_TRUE(RunUntil(faqSaved)) << "asked " << Asked.size();
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Asked[1], "An updated FAQ is available on the website - download now?");
  EXPECT_FALSE(QFileInfo(QString::fromStdString(faq)).isExecutable());
  EXPECT_TRUE(RunUntil([&] { return TabShows([&](const std::string& url) { return url == URL("/news.htm"); }); }))
      << "the news page opens";

  // The list and both pictures arrive. The first page shows the banner (a
  // browser tab would show the research graph in its place); the rotation
  // comes to a listed banner.
  ASSERT_NO_FATAL_FAILURE(ChooseResearchSummary());
  ASSERT_TRUE(RunUntil([&] { return Window->Chrome()->Banner().Mode() == TBannerMode::Banner; }))
      << int(Window->Chrome()->Banner().Mode());
  TBannerManager& banners = *Window->Banners();
  ASSERT_TRUE(RunUntil([&] {
    const auto entries = banners.Cache().Entries();
    return entries.size() == 2 && entries[0].Stored() && entries[1].Stored();
  }));
  QLabel* picture = Window->Chrome()->ControlBar().BannerImage();
  const std::set<QString> listed = {QString::fromStdString(URL("/ads/lantern.gif")),
                                    QString::fromStdString(URL("/ads/prism.gif"))};
  for (int i = 0; i < 40 && !listed.count(picture->property("pictureName").toString()); ++i) banners.Tick();
  ASSERT_TRUE(listed.count(picture->property("pictureName").toString()));
  const std::string link = picture->property("pictureName").toString().contains("lantern")
                               ? URL("/sponsor/lantern.htm")
                               : URL("/sponsor/prism.htm");
  ASSERT_TRUE(RunUntil([&] { return picture->isVisible(); }));
  Window->activateWindow();
  QTest::mouseClick(picture, Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return TabShows([&](const std::string& url) { return url == link; }); }))
      << "the banner's link opens in a tab";

  // The next time the command opens the FAQ from the data folder (No: no check).
  ASSERT_NO_FATAL_FAILURE(ChooseLatestUpdates({QMessageBox::No}));
  EXPECT_TRUE(RunUntil([&] {
    return TabShows([&](const std::string& url) { return url.find(faq) != std::string::npos; });
  })) << "the saved FAQ opens";

  // Admin opens bob's project in the Project Manager.
  Window->Viewer()->SetWebHomeURL(URL("/beam/one.htm"));
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  TProjectsForm& f = *Manager();
  ASSERT_NO_FATAL_FAILURE(ClickNode(Project));
  QTest::mouseClick(f.btnOpen, Qt::LeftButton);
  ASSERT_TRUE(ShowsProject(Project));
  const TProjectLists& lists = Session().Projects()->Switch.Lists();
  ASSERT_TRUE(RunUntil([&] { return lists.URLs && lists.URLs->IsComplete(); }));

  // The project opens with the home page in a tab (here the site's first
  // page); two more read, each left for the next: the graph counts three.
  ASSERT_TRUE(RunUntil([&] {
    TBrowserTabSheet* tab = Window->Viewer()->CurrentBrowserTab();
    return tab && tab->URL() == URL("/beam/one.htm");
  })) << (Window->Viewer()->CurrentBrowserTab() ? Window->Viewer()->CurrentBrowserTab()->URL() : "no browser tab");
  for (const char* page : {"/beam/two.htm", "/beam/three.htm", "/beam/four.htm"}) {
    ASSERT_NO_FATAL_FAILURE(TypeIntoAddressBox(*Window, URL(page), [&](const auto& done) { return RunUntil(done); }));
    ASSERT_TRUE(RunUntil([&] {
      TBrowserTabSheet* tab = Window->Viewer()->CurrentBrowserTab();
      return tab && tab->URL() == URL(page);
    })) << page;
  }
  TUserPerfStats* perf = Window->ResearchStats()->PerfStats();
  ASSERT_NE(perf, nullptr);
  EXPECT_TRUE(RunUntil([&] { return perf->SessionInfo.Pages == 3; })) << perf->SessionInfo.Pages << [&] {
    std::string seen;
    for (const auto& visit : lists.URLs->Items()) seen += " " + visit->Url;
    return seen;
  }();

  // Both of bob's bookmarks selected (a click, a Ctrl+click) and checked.
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  auto bobsTwo = [&] {
    std::vector<const TEnumBookmark*> two;
    if (TEnumBookmarks2* list = Window->Client()->Bookmarks.Peek(Project))
      for (const auto& bm : list->Items())
        if (bm->Url == missing || bm->Url == changed) two.push_back(bm.get());
    return two;
  };
  ASSERT_TRUE(RunUntil([&] {
    const auto two = bobsTwo();
    return f.rvOpenProject->isEnabled() && two.size() == 2 && f.rvOpenProject->ShowRecord(two[0]) &&
           f.rvOpenProject->ShowRecord(two[1]);
  }));
  std::vector<QRect> lines;
  for (const TEnumBookmark* bm : bobsTwo()) {
    ASSERT_TRUE(f.rvOpenProject->ShowRecord(bm));
    lines.push_back(f.rvOpenProject->visualRect(f.rvOpenProject->currentIndex()));
  }
  QTest::mouseClick(f.rvOpenProject->viewport(), Qt::LeftButton, Qt::NoModifier, lines[0].center());
  QTest::mouseClick(f.rvOpenProject->viewport(), Qt::LeftButton, Qt::ControlModifier, lines[1].center());
  QTest::mouseClick(f.btnVerify, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return f.btnVerify->text().toStdString() == "Check &URL(s)"; }));
  ASSERT_TRUE(RunUntil([&] {
    const TEnumBookmark* gone = Held(bobs, missing);
    const TEnumBookmark* fresh = Held(bobs, changed);
    return gone && fresh && (gone->Status & kLinkBroken) && (fresh->Status & kLinkChanged);
  }));
  EXPECT_EQ(Held(bobs, missing)->Status & (kLinkBroken | kLinkChanged | kLinkPending), kLinkBroken);
  EXPECT_EQ(Held(bobs, changed)->Status & (kLinkBroken | kLinkChanged | kLinkPending), kLinkChanged);
  f.close();
  ASSERT_TRUE(RunUntil([&] { return !f.isVisible(); }));
  if (std::getenv("CV_ON_DISPLAY")) Window->resize(QGuiApplication::primaryScreen()->availableGeometry().size());

  // The summary tab of the research section lists admin and bob.
  Window->activateWindow();
  QApplication::setActiveWindow(Window.get());
  ASSERT_NO_FATAL_FAILURE(ChooseResearchSummary());
  TFirstPage& first = Window->Viewer()->FirstPage();
  QTabWidget& tabs = first.ResearchTabs();
  QTextEdit& summary = first.StatsSummary();
  const int summaryTab = tabs.indexOf(summary.parentWidget());
  ASSERT_GE(summaryTab, 0);
  ASSERT_TRUE(RunUntil([&] { return tabs.isVisible(); }));
  QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(summaryTab).center());
  ASSERT_TRUE(RunUntil([&] {
    const std::string text = SummaryText();
    return text.find("User: The Administrator (") != std::string::npos && text.find("User: bob (") != std::string::npos;
  })) << SummaryText();
  EXPECT_NE(SummaryText().find("Project: Beam"), std::string::npos);
  // The users' figures come on the channel of the project's state, which
  // takes them for nothing else (no "Error reading data").
  EXPECT_EQ(Window->LastBoxWidget(), nullptr) << Window->LastShownBox().Text;

  if (!std::getenv("CV_ON_DISPLAY") || !std::getenv("DISPLAY")) return;
  // The first page shows the banner: the rotation comes to a listed one.
  ASSERT_TRUE(RunUntil([&] { return Window->Chrome()->Banner().Mode() == TBannerMode::Banner; }));
  for (int i = 0; i < 40 && !listed.count(picture->property("pictureName").toString()); ++i) banners.Tick();
  ASSERT_TRUE(RunUntil([&] { return picture->isVisible() && summary.isVisible(); }));
  QTest::qWait(300);  // painted
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  const QRect windowArea(Window->mapToGlobal(QPoint(0, 0)), Window->size());
  const QImage shot = screen.copy(windowArea);
  EXPECT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  EXPECT_TRUE(shot.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR) + "/services-banner-summary.png", "PNG"));

  // The banner's place holds the banner's own colours (its palette: red
  // 4i, green 255 - 4i, blue 2i)...
  const QImage banner = screen.copy(QRect(picture->mapToGlobal(QPoint(0, 0)), picture->size()));
  ASSERT_FALSE(banner.isNull());
  const int bannerColours = CountColour(banner, [](QRgb c) {
    const int i = qRed(c) / 4;
    return qRed(c) % 4 == 0 && qGreen(c) == 255 - 4 * i && qBlue(c) == 2 * i;
  });
  EXPECT_GT(bannerColours, banner.width() * banner.height() / 2) << banner.width() << "x" << banner.height();
  // ...and the summary shows text: a light page with dark letters on it.
  const QImage report = screen.copy(QRect(summary.viewport()->mapToGlobal(QPoint(0, 0)), summary.viewport()->size()));
  const int light = CountColour(report, [](QRgb c) { return qGray(c) > 200; });
  const int dark = CountColour(report, [](QRgb c) { return qGray(c) < 100; });
  EXPECT_GT(light, report.width() * report.height() / 2);
  EXPECT_GT(dark, 200) << "the report's letters";
}

}  // namespace
