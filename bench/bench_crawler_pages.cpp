// The link crawler over a site of 500 pages of 20 KB in three levels below
// its start page (every page also links home, so the crawl meets cycles),
// served by the HTTP peer on 127.0.0.1, against `wget --spider -r -l 3` over
// the same site. No polite delay; one run each. Prints
// "BENCH crawler_pages ours=<pages/s> peer=<pages/s> ratio=<ours/peer>";
// the floor is a ratio of 0.5.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "analysis/OPathferret.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/PythonPeers.h"

namespace {

const int kPages = benchsmoke::Pick(500, 20);
const size_t kPageBytes = benchsmoke::Pick<size_t>(20 * 1024, 2 * 1024);
constexpr int kChildren[] = {10, 7, 7};  // links per page on levels 0, 1 and 2

std::string PageName(int page) { return page == 0 ? "index.htm" : "p" + std::to_string(page) + ".htm"; }

// Pages numbered breadth first; each level's pages link to the next ones.
void WriteSite(const std::string& folder) {
  std::vector<std::vector<int>> children(kPages);
  std::vector<int> level(kPages, 0);
  int next = 1;
  for (int page = 0; page < kPages && next < kPages; ++page) {
    if (level[page] >= 3) continue;
    for (int i = 0; i < kChildren[level[page]] && next < kPages; ++i, ++next) {
      children[page].push_back(next);
      level[next] = level[page] + 1;
    }
  }
  for (int page = 0; page < kPages; ++page) {
    std::string html = "<html><head><title>Page " + std::to_string(page) + "</title></head><body>\n";
    html += "<p><a href=\"index.htm\">home</a>";
    for (int child : children[page]) html += " <a href=\"" + PageName(child) + "\">" + PageName(child) + "</a>";
    html += "</p>\n";
    const std::string line = "<p>Light from a laser diode passes the lens and the prism on its way.</p>\n";
    while (html.size() + line.size() + 16 < kPageBytes) html += line;
    html += "</body></html>\n";
    html.resize(kPageBytes, ' ');
    std::ofstream(JoinPath(folder, PageName(page)), std::ios::binary) << html;
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string site = testsupport::NewTempFolder("bench-crawler-site");
  WriteSite(site);
  testsupport::THttpPeer peer(site);
  if (!peer.Started()) {
    std::fprintf(stderr, "the HTTP peer did not start: %s\n", peer.Error().c_str());
    return 2;
  }
  const std::string start = peer.URL("/index.htm");

  THooks hub(MainHubFirst, MainHubLast);
  TGopher gopher(hub, 0);
  gopher.Depth = 3;
  gopher.SetKeywords({"laser", "prism"});
  bool finished = false;
  int tag = 0;
  hub.AddHook(hkLinkCrawler, MakeHookFn(&tag, &tag, [&](int32_t code, intptr_t data, const std::string&) {
                if ((code >> 8 & 0xFF) == kGopherFinished && gopher.CurrentEvent(data)) finished = true;
              }));
  QElapsedTimer clock;
  clock.start();
  if (!gopher.SearchUrl(start, "Bench") || !ProcessMessagesUntil([&] { return finished; }, 600000)) return 3;
  const double oursSeconds = clock.nsecsElapsed() / 1e9;
  const int scanned = gopher.Status().PagesScanned;
  gopher.Clear();
  if (scanned != kPages) {
    std::fprintf(stderr, "the crawl scanned %d pages of %d\n", scanned, kPages);
    return 4;
  }

  const std::string spiderFolder = testsupport::NewTempFolder("bench-crawler-wget");
  const std::string command = "cd '" + spiderFolder + "' && wget --spider -r -l 3 -nd -q -e robots=off '" + start + "'";
  clock.restart();
  const int status = std::system(command.c_str());
  const double peerSeconds = clock.nsecsElapsed() / 1e9;
  // wget answers 8 when a server answered an error (robots.txt off, none is
  // expected); anything but 0 and 8 means it did not run.
  if (status == -1 || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 8)) {
    std::fprintf(stderr, "wget failed (%d)\n", status);
    return 5;
  }
  const double ours = kPages / oursSeconds, theirs = kPages / peerSeconds;
  std::printf("BENCH crawler_pages ours=%.1f peer=%.1f ratio=%.2f\n", ours, theirs, ours / theirs);
  return 0;
}
