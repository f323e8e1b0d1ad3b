// The main window's project switch with its real panes, against the
// project server in this process over loopback: the time from SetProject to
// panes that show a project of 20,000 bookmarks the client already holds
// (another window keeps the list, as the scrapbook or a second pane does),
// and the longest the GUI thread held still on the way there and on the way
// back to a small project, which empties the full panes (the stall watch).
// The two full panes are on screen, so the views lay their rows out as the
// window's do. Best of five switches; no peer. Goal: no stall over 16 ms.
// The first visit, which loads the list from the server and the cache file
// at the replica's own pace, is reported beside it, with the longest stall
// meanwhile. Goal: at most 500 ms, no stall over 16 ms.
//
// "BENCH project_switch ours=<ms> peer=n/a ratio=n/a stall=<ms> first_visit_ms=<ms> bookmarks=20000",
// then "BENCH project_first_visit ours=<ms> peer=n/a ratio=n/a stall=<ms> bookmarks=20000".
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchServer.h"
#include "BenchTiming.h"
#include "core/OCmdLine.h"
#include "core/ohooks.h"
#include "server/OBrowserServer.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "testsupport/ProjectWindowStandIn.h"

namespace {

const int kBookmarks = benchsmoke::Pick(20000, 300);
const int kRounds = benchsmoke::Rounds(5);

// The stand-in with the shown panes kept open across a switch, as the
// window's own panes are.
class TShownPanesWindow : public testsupport::TProjectWindowStandIn {
 public:
  using TProjectWindowStandIn::TProjectWindowStandIn;
  std::vector<QWidget*> KeepOpenWindows() override { return Shown; }
  std::vector<QWidget*> Shown;
};

int Fail(const char* why) {
  std::printf("BENCH project_switch ours=n/a peer=n/a ratio=n/a error=\"%s\"\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TBenchServer server;
  if (!server.Start("bench-switch")) return Fail(server.Why.c_str());
  const std::string& address = server.Address();

  testsupport::TLiveClient admin;
  if (!admin.ConnectAndCreateAdministrator(address, "admin", "secret")) return Fail("no administrator");
  const int32_t big = admin.NewProject("Big");
  const int32_t small = admin.NewProject("Small");
  std::vector<TEnumBookmark> bookmarks(kBookmarks);
  for (int i = 0; i < kBookmarks; ++i) {
    bookmarks[i].Url = "http://127.0.0.1/page/" + std::to_string(i);
    bookmarks[i].Description = "Page " + std::to_string(i);
    bookmarks[i].CategoryId = 1;
  }
  if (big <= 0 || small <= 0 || !admin.AddBookmarks(big, bookmarks)) return Fail("setup failed");
  admin.Disconnect();

  testsupport::TLiveClient client;
  if (!client.ConnectAndLogon(address, "admin", "secret")) return Fail("no logon");
  client.Api.User.Id = client.UserId;
  SetMainHub(&client.Hub());
  double best = 1e9, worstStall = 0, firstVisit = 0, firstVisitStall = 0;
  {
    TShownPanesWindow window(client.Api, client.Hub());
    for (QWidget* view : {static_cast<QWidget*>(window.Panes.Bookmarks().View()),
                          static_cast<QWidget*>(window.Panes.LinkSummary().View())}) {
      view->resize(640, 480);
      view->show();
      window.Shown.push_back(view);
    }
    // The panes are on screen before the user picks a project, as the main
    // window is long before: their first exposure and paint (the window's
    // backing store, the fonts' first glyphs) is the window's start, not
    // part of a visit.
    for (QWidget* view : window.Shown)
      if (!testsupport::Pump([view] { return view->windowHandle() && view->windowHandle()->isExposed(); }))
        return Fail("the panes were not shown");
    testsupport::Pump([] { return false; }, 200);
    auto shown = [&] {
      const auto* list = window.Switch.Lists().Bookmarks;
      return window.Panes.Filled() && list && list->IsComplete() &&
             window.Panes.Bookmarks().Model().ItemCount() == kBookmarks;
    };
    // The first visit fills the client's cache.
    QElapsedTimer first;
    benchtiming::TStallWatch watch;
    watch.Start();
    first.start();
    window.Switch.SetProject(big);
    if (!testsupport::Pump(shown, 300000)) return Fail("the first visit did not fill the panes");
    firstVisit = static_cast<double>(first.nsecsElapsed()) / 1e6;
    watch.Stop();
    firstVisitStall = watch.Longest;
    TEnumBookmarks2* held = nullptr;
    client.Api.Bookmarks.Acquire(big, held);
    for (int round = 0; round < kRounds; ++round) {
      QElapsedTimer clock;
      watch.Start();
      auto switchTo = [&](int32_t project) { window.Switch.SetProject(project); };
      switchTo(small);
      if (!testsupport::Pump([&] { return window.Panes.Filled(); })) return Fail("the small project did not show");
      // The old project's lists go a turn at a time after the switch.
      testsupport::Pump([] { return false; }, 200);
      clock.start();
      switchTo(big);
      if (!testsupport::Pump(shown, 300000)) return Fail("the panes were not filled");
      best = std::min(best, static_cast<double>(clock.nsecsElapsed()) / 1e6);
      watch.Stop();
      worstStall = std::max(worstStall, watch.Longest);
    }
    window.Switch.SetProject(0);
    client.Api.Bookmarks.Release(held);
  }
  SetMainHub(nullptr);
  client.Disconnect();
  std::printf("BENCH project_switch ours=%.1f peer=n/a ratio=n/a %s first_visit_ms=%.0f bookmarks=%d\n", best,
              benchtiming::Stall(worstStall).c_str(), firstVisit, kBookmarks);
  // The first visit on its own line: the list downloads while the panes show it.
  std::printf("BENCH project_first_visit ours=%.0f peer=n/a ratio=n/a %s bookmarks=%d\n", firstVisit,
              benchtiming::Stall(firstVisitStall).c_str(), kBookmarks);
  return 0;
}
