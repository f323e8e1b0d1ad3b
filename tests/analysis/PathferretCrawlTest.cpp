// The link crawler against a real HTTP server on 127.0.0.1 serving a small
// fixture site (tests/analysis/fixtures/pathferret-site), watched through its
// hub events the way the find window watches it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "analysis/OPathferret.h"
#include "core/HookIds.h"
#include "core/ogeturl.h"
#include "core/ohooks.h"
#include "platform/Paths.h"
#include "testsupport/LiveClient.h"
#include "testsupport/PythonPeers.h"

namespace {

using testsupport::Pump;

const std::string kSiteFixture = std::string(CV_TESTS_SOURCE_DIR) + "/analysis/fixtures/pathferret-site";

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void CopyFolder(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (entry.isDir())
      CopyFolder(entry.filePath(), to + "/" + entry.fileName());
    else
      QFile::copy(entry.filePath(), to + "/" + entry.fileName());
  }
}

// One crawl: the site copied to a temporary folder (so a test can add pages),
// the peer serving it with a request log, the crawler on a hub, and what the
// hub delivered.
class PathferretCrawl : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    CopyFolder(QString::fromStdString(kSiteFixture), Site());
    LogFile = Folder.filePath("requests.log").toStdString();
    Peer = std::make_unique<testsupport::TPythonPeer>();
    ASSERT_TRUE(Peer->Start("http_peer.py", {"--site", Site(), "--log", QString::fromStdString(LogFile)})) << Peer->Error();
    Hub.AddHook(hkLinkCrawler, MakeHookFn(this, &Tag, [this](int32_t code, intptr_t data, const std::string& text) {
                  Heard(code, data, text);
                }));
    Gopher.SetKeywords({"laser", "diode"});
    Gopher.StopWaitSeconds = 60;
  }
  void TearDown() override {
    Gopher.Stop();
    Hub.RemoveHook(MakeHookFn(this, &Tag, nullptr));
  }

  QString Site() const { return Folder.filePath("site"); }
  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Peer->Port()) + path; }
  std::string LocalhostURL(const std::string& path) const {
    return "http://localhost:" + std::to_string(Peer->Port()) + path;
  }
  void AddPage(const std::string& name, const std::string& html) {
    std::ofstream(Site().toStdString() + "/" + name, std::ios::binary) << html;
  }

  void Heard(int32_t code, intptr_t data, const std::string& text) {
    const int32_t sub = code >> 8 & 0xFF;
    if (sub == kGopherCleared) {
      ListRows.clear();
      return;
    }
    if (!Gopher.CurrentEvent(data)) return;  // a crawl ended before this one
    Events.push_back(sub);
    if (sub == kGopherRow) {
      TWormFindPage row;
      if (Gopher.GetRow(data, row)) {
        ListRows.push_back(row);
        RowKeys[row.URL] = data;
      }
    } else if (sub == kGopherFinished) {
      ++Finished;
    } else if (sub == kGopherSourceFailed) {
      SourceFailures.push_back(text);
    }
  }

  bool Crawl(const std::string& path, int depth, bool siteOnly) {
    Gopher.Depth = depth;
    Gopher.SiteOnly = siteOnly;
    if (!Gopher.SearchUrl(URL(path), "Index")) return false;
    return Pump([this] { return Finished > 0; });
  }

  // The paths the peer was asked for, in order (the peer logs a request
  // before it sends the body, so a finished crawl finds every line).
  std::vector<std::string> Requested() const {
    std::vector<std::string> paths;
    std::ifstream log(LogFile);
    for (std::string line; std::getline(log, line);)
      paths.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object()["path"].toString().toStdString());
    return paths;
  }
  std::vector<std::string> ResultURLs() const {
    std::vector<std::string> urls;
    for (const TWormFindPage& row : ListRows)
      if (!row.InfoRow) urls.push_back(row.URL);
    return urls;
  }

  QTemporaryDir Folder;
  std::string LogFile;
  std::unique_ptr<testsupport::TPythonPeer> Peer;
  THooks Hub{MainHubFirst, MainHubLast};
  TGopher Gopher{Hub, 3};
  int Tag = 0;
  std::vector<int32_t> Events;
  std::vector<TWormFindPage> ListRows;
  std::map<std::string, intptr_t> RowKeys;
  std::vector<std::string> SourceFailures;
  int Finished = 0;
};

TEST_F(PathferretCrawl, DepthOneFetchesTheStartPageAndItsLinksOnce) {
  ASSERT_TRUE(Crawl("/index.htm", 1, false));
  std::vector<std::string> asked = Requested();
  std::sort(asked.begin(), asked.end());
  // "a.htm" and "a.htm#part" are one fetch; the image, mail, script and file
  // links are never asked for; a page without an extension is; nothing of
  // the second level (deep/d.htm) is.
  EXPECT_EQ(asked, (std::vector<std::string>{"/a.htm", "/b.htm", "/c.htm", "/index.htm", "/noext"}));

  ASSERT_GE(ListRows.size(), 2u);
  EXPECT_EQ(ListRows[0].Title, "<Pathferret: Search all sites, 1 levels>");
  EXPECT_EQ(ListRows[0].Note, "right-click to change mode settings");
  EXPECT_EQ(ListRows[1].Title, "<Target: " + URL("/index.htm") + ">");
  EXPECT_TRUE(ListRows[0].InfoRow && ListRows[1].InfoRow);
  // b.htm has no keyword: no row. c.htm is on another name of the host.
  EXPECT_EQ(ResultURLs(), (std::vector<std::string>{URL("/index.htm"), URL("/a.htm"), LocalhostURL("/c.htm")}));
  EXPECT_EQ(ListRows[2].Title, "Laser & optics index");
  EXPECT_EQ(ListRows[3].FoundSummary, "laser(2), diode(1)");

  const TPathferretStatus status = Gopher.Status();
  EXPECT_EQ(status.PagesScanned, 4);  // the page without a type was not scanned
  EXPECT_EQ(status.PagesMatched, 3);
  EXPECT_EQ(status.FailedLinks, 1);
  // index: image, mail, script, file; a.htm: the image again.
  EXPECT_EQ(status.NonHtmlLinks, 5);
  EXPECT_EQ(Events.front(), kGopherStarted);
  EXPECT_EQ(Finished, 1);
}

TEST_F(PathferretCrawl, SiteOnlyLeavesOtherHostsOutAndCountsThem) {
  ASSERT_TRUE(Crawl("/index.htm", 2, true));
  std::vector<std::string> asked = Requested();
  std::sort(asked.begin(), asked.end());
  // localhost is another site; deep/e.htm is linked from the last level.
  EXPECT_EQ(asked, (std::vector<std::string>{"/a.htm", "/b.htm", "/deep/d.htm", "/index.htm", "/noext"}));
  EXPECT_EQ(ListRows[0].Title, "<Pathferret: Search target site only, 2 levels>");
  EXPECT_EQ(ResultURLs(), (std::vector<std::string>{URL("/index.htm"), URL("/a.htm"), URL("/deep/d.htm")}));
  EXPECT_EQ(Gopher.Status().NonHtmlLinks, 6);  // the localhost link among them
  // A page without a title is listed under its address.
  EXPECT_EQ(ListRows.back().Title, URL("/deep/d.htm"));
}

TEST_F(PathferretCrawl, AnswersByTypeAndStatus) {
  // Each link a scripted answer: which are scanned, which count as failed.
  AddPage("types.htm",
          "<title>Types</title><p>laser</p>"
          "<a href=\"/answer?header=Content-Type:text/plain&amp;body=plain+laser\">plain</a>"
          "<a href=\"/answer?body=untyped+laser\">no type</a>"
          "<a href=\"/answer?header=Content-Type:text/html;+charset=utf-8&amp;body=html+laser\">html</a>"
          "<a href=\"/answer?header=Content-Type:image/png&amp;body=laser\">image</a>"
          "<a href=\"/answer?status=500&amp;header=Content-Type:text/html&amp;body=laser\">error</a>"
          "<a href=\"/redirect?to=/a.htm\">moved</a>"
          "<a href=\"/answer?status=404\">gone</a>");
  ASSERT_TRUE(Crawl("/types.htm", 1, false));
  const TPathferretStatus status = Gopher.Status();
  EXPECT_EQ(status.PagesScanned, 4);  // the page, plain text, untyped, html
  EXPECT_EQ(status.PagesMatched, 4);
  EXPECT_EQ(status.FailedLinks, 4);  // image abandoned, 500, 302, 404
  EXPECT_TRUE(SourceFailures.empty());
}

TEST_F(PathferretCrawl, StartPageThatCannotBeDownloaded) {
  ASSERT_TRUE(Crawl("/missing.htm", 3, false));
  EXPECT_EQ(SourceFailures, (std::vector<std::string>{"Unable to download source page from server (404)"}));
  EXPECT_TRUE(ResultURLs().empty());
  const std::string report = Gopher.ReportText(ListRows);
  EXPECT_NE(report.find("Pages scanned:\t0\r\nPages matched:\t0 (0%)\r\nData scanned:\t0KB\r\nFailed links:\t1\r\n"),
            std::string::npos)
      << report;
}

TEST_F(PathferretCrawl, TheTestServerRefusesAFixturePageLinkingOutsideLoopback) {
  AddPage("outside.htm", "<p>laser</p><a href=\"https://example.com/x.htm\">away</a>");
  ASSERT_TRUE(Crawl("/outside.htm", 1, false));
  EXPECT_EQ(SourceFailures, (std::vector<std::string>{"Unable to download source page from server (500)"}));
  EXPECT_EQ(Requested(), std::vector<std::string>{"/outside.htm"});
}

TEST_F(PathferretCrawl, PoliteDelayComesBetweenFetchesInOneSecondSteps) {
  std::mutex lock;
  std::vector<int> steps;
  std::vector<size_t> askedAtStep;
  Gopher.Polite = true;
  Gopher.SleepStep = [&](int ms, const std::atomic<bool>&) {
    std::lock_guard hold(lock);
    steps.push_back(ms);
    askedAtStep.push_back(Requested().size());
  };
  ASSERT_TRUE(Crawl("/index.htm", 1, false));
  const size_t fetches = Requested().size();
  ASSERT_EQ(fetches, 5u);
  // Three one-second steps before every fetch but the first.
  EXPECT_EQ(steps, std::vector<int>(3 * (fetches - 1), 1000));
  EXPECT_EQ(askedAtStep.front(), 1u);
  for (size_t i = 0; i < askedAtStep.size(); ++i) EXPECT_EQ(askedAtStep[i], 1 + i / 3) << "step " << i;
}

TEST_F(PathferretCrawl, StopDuringThePoliteDelayEndsTheCrawlThere) {
  std::atomic<bool> waiting{false};
  std::atomic<bool> sawStop{false};
  Gopher.Polite = true;
  Gopher.Depth = 1;
  Gopher.SleepStep = [&](int, const std::atomic<bool>& stopped) {
    waiting = true;
    for (int i = 0; i < 3000 && !stopped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sawStop = stopped.load();
  };
  ASSERT_TRUE(Gopher.SearchUrl(URL("/index.htm"), "Index"));
  ASSERT_TRUE(Pump([&] { return waiting.load(); }));
  Gopher.Stop();
  EXPECT_TRUE(sawStop);
  EXPECT_FALSE(Gopher.Running());
  EXPECT_EQ(Requested(), std::vector<std::string>{"/index.htm"});
  ASSERT_TRUE(Pump([&] { return Finished > 0; }));
  Pump([] { return false; }, 100);
  EXPECT_EQ(Finished, 1);  // one end, whatever ended the crawl
}

TEST_F(PathferretCrawl, StopWhileScanningALargePageFreesItsRow) {
  // 20 MB of text with both keywords all through it.
  std::string big = "<html><title>Big</title><body>";
  while (big.size() < 20 * 1024 * 1024) big += "<p>laser light from a diode, over and over again</p>\n";
  AddPage("big.htm", big + "<a href=\"a.htm\">a</a></body></html>");
  // The first keyword is nowhere, so its pass ends soon and the scan waits
  // for the stop before the second.
  Gopher.SetKeywords({"absent", "laser"});
  std::atomic<bool> scanning{false};
  Gopher.ScanProgress = [&](int, const std::atomic<bool>& stopped) {
    scanning = true;
    for (int i = 0; i < 3000 && !stopped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  Gopher.Depth = 1;
  ASSERT_TRUE(Gopher.SearchUrl(URL("/big.htm"), "Big"));
  ASSERT_TRUE(Pump([&] { return scanning.load(); })) << Gopher.StatusText();
  Gopher.Stop();
  EXPECT_FALSE(Gopher.Running());
  Pump([&] { return Finished > 0; });
  EXPECT_TRUE(ResultURLs().empty());
  EXPECT_EQ(Gopher.Status().PagesMatched, 0);
  EXPECT_EQ(Requested(), std::vector<std::string>{"/big.htm"});  // its links were not followed
}

TEST_F(PathferretCrawl, StopDuringADownloadThatNeverEndsAbortsIt) {
  // The peer announces 10 MB and sends a little at a time.
  ASSERT_TRUE(Gopher.SearchUrl(URL("/slow"), "Slow"));
  ASSERT_TRUE(Pump([&] { return Gopher.Status().DownloadState == gsDownloadingData; }));
  Gopher.Stop();
  EXPECT_FALSE(Gopher.Running());
  ASSERT_TRUE(Pump([&] { return Finished > 0; }));
  EXPECT_EQ(Gopher.Status().PagesScanned, 0);
  EXPECT_TRUE(SourceFailures.empty());  // a stop is no failure of the start page
}

TEST_F(PathferretCrawl, BookmarkChangesRefreshTheRowOnTheCrawlerThread) {
  std::mutex lock;
  std::map<std::string, TGopherBookmark> bookmarks;
  std::vector<QThread*> askedOn;
  Gopher.BookmarkLookup = [&](const std::string& url, TGopherBookmark& data) {
    std::lock_guard hold(lock);
    askedOn.push_back(QThread::currentThread());
    const auto found = bookmarks.find(url);
    if (found == bookmarks.end()) return false;
    data = found->second;
    return true;
  };
  ASSERT_TRUE(Crawl("/index.htm", 1, false));
  const std::string page = URL("/a.htm");
  TWormFindPage row;
  ASSERT_TRUE(Gopher.GetRow(RowKeys.at(page), row));
  EXPECT_FALSE(row.Bookmark.Bookmarked);
  {
    std::lock_guard hold(lock);
    bookmarks[page] = TGopherBookmark{true, 7, {42, 1, 2, 3, 4}};
    askedOn.clear();
  }
  Gopher.BookmarkChanged(page);
  ASSERT_TRUE(Pump([&] { return Gopher.GetRow(RowKeys.at(page), row) && row.Bookmark.Bookmarked; }));
  EXPECT_EQ(row.Bookmark.Visits, 7);
  EXPECT_EQ(row.Bookmark.Ratings[0], 42);
  EXPECT_NE(row.Describe().find("\n\rStatus: Bookmarked (7 visits)  Rating: 42"), std::string::npos) << row.Describe();
  std::lock_guard hold(lock);
  ASSERT_FALSE(askedOn.empty());
  for (QThread* thread : askedOn) EXPECT_NE(thread, QCoreApplication::instance()->thread());
}

TEST_F(PathferretCrawl, CrawlFromGivenTextAndRestartForgetsTheOldRows) {
  Gopher.Depth = 1;
  ASSERT_TRUE(Gopher.SearchText("<p>a diode</p><a href=\"/a.htm\">a</a>", URL("/given.htm"), "Given"));
  ASSERT_TRUE(Pump([&] { return Finished > 0; }));
  EXPECT_EQ(ResultURLs(), (std::vector<std::string>{URL("/given.htm"), URL("/a.htm")}));
  EXPECT_EQ(Requested(), std::vector<std::string>{"/a.htm"});
  const intptr_t oldKey = RowKeys.at(URL("/a.htm"));

  Finished = 0;
  ASSERT_TRUE(Crawl("/b.htm", 1, false));
  TWormFindPage row;
  EXPECT_FALSE(Gopher.GetRow(oldKey, row));  // a key of the earlier crawl
  EXPECT_TRUE(ResultURLs().empty());
  EXPECT_FALSE(Gopher.SearchUrl("   ", "blank"));
  EXPECT_FALSE(Gopher.SearchText(" \r\n", URL("/x.htm"), "blank"));
}

TEST_F(PathferretCrawl, ReportMatchesTheGoldenFile) {
  Gopher.Clock = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 7, 41)); };
  ASSERT_TRUE(Crawl("/index.htm", 2, true));
  ASSERT_TRUE(Gopher.WriteReport(ListRows));
  std::string golden = ReadAll(std::string(CV_TESTS_SOURCE_DIR) + "/analysis/fixtures/pathferret-report.txt");
  for (size_t at; (at = golden.find("{{PORT}}")) != std::string::npos;) golden.replace(at, 8, std::to_string(Peer->Port()));
  EXPECT_EQ(ReadAll(TGopher::ReportPath()), golden);
}

TEST(PathferretReport, FiguresAndCuts) {
  using namespace pathferret;
  const std::pair<int64_t, const char*> sizes[] = {
      {0, "0KB"}, {1, "<1KB"}, {1023, "<1KB"}, {1024, "1KB"}, {1048575, "1023KB"}, {1572864, "1.5MB"}, {1048576, "1.0MB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(SizeText(bytes), text) << bytes;
  // matched, scanned, percent: halves go to the even neighbour.
  const int percents[][3] = {{0, 0, 0}, {1, 8, 12}, {3, 8, 38}, {1, 200, 0}, {3, 200, 2}, {2, 3, 67}, {7, 7, 100}};
  for (const auto& p : percents) EXPECT_EQ(MatchedPercent(p[0], p[1]), p[2]) << p[0] << "/" << p[1];
  EXPECT_EQ(ReportDate(QDateTime(QDate(2026, 12, 1), QTime(23, 59))), "01Dec2026 23:59");

  const std::string exact(200, 'k');
  EXPECT_EQ(CutSummary(exact), exact);
  EXPECT_EQ(CutSummary(exact + "z"), exact + "...");
  // Letters, not bytes: a two-byte letter is never split.
  std::string wide;
  for (int i = 0; i < 201; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(CutSummary(wide), wide.substr(0, 400) + "...");
}

TEST(PathferretReport, WithoutRowsEndsAfterTheHeading) {
  THooks hub(MainHubFirst, MainHubLast);
  TGopher gopher(hub, 0);
  TWormFindPage info;
  info.Title = "<Target: x>";
  info.InfoRow = true;
  const std::string text = gopher.ReportText({info});
  EXPECT_TRUE(text.ends_with("Non-HTML links:\t0\r\n\r\n\r\nTitle\tURL\tKeywords\r\n\r\n")) << text;
  TWormFindPage one, two;
  one.Title = "T1";
  one.URL = "u1";
  one.FoundSummary = "laser (1)";
  two.Title = "T2";
  two.URL = "u2";
  EXPECT_TRUE(gopher.ReportText({info, one, two}).ends_with("Keywords\r\n\r\nT1\tu1\tlaser (1)\r\nT2\tu2\t"));
}

}  // namespace
