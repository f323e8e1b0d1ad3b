// How long the GUI thread's loop stalls while the web services run at once
// against a local HTTP server (http_peer.py --site): the start-up check
// (its status answer names a newer start page, two local files, news, a
// newer FAQ and a banner list; its questions answered Yes at once), the
// banner manager fetching the list's 20 animated banners (each one shown,
// decoded as the control bar does, as the rotation is ticked), and the link
// checker on 200 bookmarks (a quarter answer after 20 ms). The checker's
// records go to a sender that only keeps them, as the client's socket
// buffer would. The stall watch measures the longest gap of the loop until
// everything has ended.
//
// The goal is one frame of a 60 Hz screen: "ours" is the longest gap in ms,
// "peer" the 16 ms goal, and ratio = peer / ours (above 1: within the goal);
// stall= the same gap.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/OBannerManager.h"
#include "analysis/OCheckLinks.h"
#include "analysis/OStartupInfo.h"
#include "bench/BenchTiming.h"
#include "bench/BenchBanner.h"
#include "core/records/EnumBookmarks.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "testsupport/PythonPeers.h"

namespace {

constexpr double kGoalMs = benchtiming::kFrameMs;
const int kBanners = benchsmoke::Pick(20, 2);
const int kLinks = benchsmoke::Pick(200, 10);
constexpr const char* kLater = "\"05Mar2030 17:30:00\"";

void SiteFile(const QTemporaryDir& site, const std::string& path, const std::string& body) {
  const QString full = site.filePath(QString::fromStdString(path));
  QDir().mkpath(QFileInfo(full).path());
  std::ofstream(full.toStdString(), std::ios::binary) << body;
}

std::string Text(size_t bytes, const std::string& words) {
  std::string text = "<html><body>";
  while (text.size() < bytes) text += words;
  return text + "</body></html>";
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir site, data;
  testsupport::TPythonPeer peer;
  if (!site.isValid() || !data.isValid() || !peer.Start("http_peer.py", {"--site", site.path()})) {
    std::printf("BENCH services_gui_stall ours=n/a peer=%.0f ratio=n/a error=\"set-up failed\"\n", kGoalMs);
    return 1;
  }
  const std::string origin = "http://127.0.0.1:" + std::to_string(peer.Port());

  // The site: the status answer and what it names.
  SiteFile(site, "status", "");
  SiteFile(site, "status.headers",
           "kvr: LocalHomeFileDateTime=" + std::string(kLater) + " LocalHomeFileURL=" + origin + "/home.asp\n" +
               "kvr: LocalFileDateTime=" + kLater + " LocalFileURL=" + origin + "/files/one.dat\n" +
               "kvr: LocalFileDateTime=" + kLater + " LocalFileURL=" + origin + "/files/two.dat\n" +
               "kvr: BannerFileURL=" + origin + "/ads/list.txt BannerFileDateTime=" + kLater + "\n" +
               "kvr: NewsFileURL=" + origin + "/news.htm NewsFileDateTime=" + kLater + "\n" +
               "kvr: FAQFileURL=" + origin + "/faqkvr.htm FAQFileDateTime=" + kLater + "\n");
  SiteFile(site, "home.asp", Text(300 * 1024, "the start page of the research browser "));
  SiteFile(site, "files/one.dat", std::string(1 << 20, 'a'));
  SiteFile(site, "files/two.dat", std::string(1 << 20, 'b'));
  SiteFile(site, "faqkvr.htm", Text(200 * 1024, "questions asked frequently and their answers "));
  std::string list = "Banners\r\n*\r\n";
  for (int i = 0; i < kBanners; ++i) {
    const std::string name = "banner" + std::to_string(i) + ".gif";
    SiteFile(site, "ads/" + name, BannerGif(30 + i));
    list += name + "\r\n" + origin + "/sponsor" + std::to_string(i) + "\r\nBanner " + std::to_string(i) +
            "\r\n1\r\n01Jan2099\r\n1\r\n";
  }
  SiteFile(site, "ads/list.txt", list);

  // The banner manager, its pictures shown in a label as the control bar does.
  QLabel label;
  label.resize(468, 60);
  label.show();
  TBannerManager banners({});
  banners.SetCacheFile(data.filePath("banners.dat").toStdString());
  int shown = 0;
  banners.OnShowBanner = [&](const TBannerShown& banner) {
    QPixmap picture;
    if (picture.loadFromData(QByteArray::fromStdString(banner.Picture))) label.setPixmap(picture);
    ++shown;
  };
  banners.Start();

  // The start-up check: every question answered at once.
  bool answered = false, faqSaved = false;
  int saved = 0;
  TStartupInfoCheck::TEvents events;
  events.OnBannerList = [&](const std::string& url) { banners.LoadList(url); };
  events.OnInfoResult = [&](bool) { answered = true; };
  events.OnFileSaved = [&](const std::string& path) {
    ++saved;
    faqSaved = faqSaved || path.find("faqkvr.htm") != std::string::npos;
  };
  events.OnMessageBox = [](const std::string&, int flags) {
    return flags == TStartupInfoCheck::kAskYesNo ? TStartupInfoCheck::kYes : TStartupInfoCheck::kOk;
  };
  TStartupInfoCheck check("bench", data.path().toStdString(), "1.0.0.0", std::move(events));

  // The link checker on 200 bookmarks.
  std::vector<TEnumBookmark> bookmarks;
  for (int i = 0; i < kLinks; ++i) {
    TEnumBookmark b;
    b.Id = i + 1;
    b.Url = origin + "/answer?body=page" + std::to_string(i) + (i % 4 == 0 ? "&delay=20" : "");
    b.Status = kBookmarked;
    bookmarks.push_back(b);
  }
  TBrowserClient client;
  size_t sentBytes = 0;
  TCheckLinks::TOptions options;
  options.Send = [&](TCheckLinks::TSend, int32_t, int32_t, const std::string& records) { sentBytes += records.size(); };
  TCheckLinks checker(client, nullptr, options);
  bool linksDone = false;
  checker.OnDone = [&] { linksDone = !checker.IsBusy(); };

  auto bannersDone = [&] {
    const auto entries = banners.Cache().Entries();
    return entries.size() == size_t(kBanners) && banners.Pending() == 0 &&
           std::all_of(entries.begin(), entries.end(), [](const auto& e) { return e.Stored(); });
  };
  auto allDone = [&] {
    return answered && check.RunningRequests() == 0 && faqSaved && bannersDone() && linksDone;
  };

  // The rotation's seconds, run faster so that many banners show.
  QTimer rotation;
  rotation.setInterval(20);
  QObject::connect(&rotation, &QTimer::timeout, [&] { banners.Tick(); });
  benchtiming::TStallWatch watch;
  const auto began = std::chrono::steady_clock::now();
  watch.Start();
  rotation.start();
  check.RequestInfo(origin + "/status");
  if (!checker.CheckBookmarks(1, bookmarks)) {
    std::printf("BENCH services_gui_stall ours=n/a peer=%.0f ratio=n/a error=\"the checker is disabled\"\n", kGoalMs);
    return 1;
  }
  benchtiming::PumpUntil(allDone, 120);
  watch.Stop();
  rotation.stop();
  const double stall = watch.Longest;
  const double total = benchtiming::Seconds(began) * 1000;
  if (!allDone()) {
    std::fprintf(stderr, "not everything ended: answer %d, requests %d, faq %d, banners %d, links %d\n", answered,
                 check.RunningRequests(), faqSaved, bannersDone(), linksDone);
    return 3;
  }
  std::printf("# check, %d banners (%d shown) and %d links (%d checked) ended in %.0f ms; %d files saved\n", kBanners,
              shown, kLinks, checker.Checked(), total, saved);
  std::printf("BENCH services_gui_stall ours=%.1f peer=%.1f ratio=%.3f %s\n", stall, kGoalMs,
              kGoalMs / std::max(stall, 0.001), benchtiming::Stall(stall).c_str());
  return 0;
}
