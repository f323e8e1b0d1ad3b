// Start-up to logged on: the whole main window with its own server on a
// data folder whose logon is stored, from building the window until the
// connection machine reaches its logged-on state. Prints
// "BENCH startup_logged_on ours=<ms> peer=n/a stall=<ms>" (the best of five
// runs; there is no peer to compare with), with the GUI thread's longest
// stall over the runs after the window is made (goal 16 ms, one frame).
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BenchTiming.h"
#include "browser/services/WindowLogic.h"
#include "browser/window/FBrowser.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/records/EnumUser.h"
#include "server/OBrowserServer.h"
#include "testsupport/InProcessServer.h"
#include "ui/forms/FBase.h"

namespace {

const int kRuns = benchsmoke::Rounds(5);
constexpr double kWaitSeconds = 60;

// The account "bench" on a fresh folder, its logon stored for the automatic logon.
bool PrepareStoredLogon() {
  if (!testsupport::PrepareServer("bench-startup")) return false;
  {
    TBrowserServer server;
    if (!testsupport::StartServer(server)) return false;
    const int32_t made = server.RunInThread([&] {
      TEnumUser user;
      user.UserName = "bench";
      user.FullName = "Bench User";
      return server.UpdateUser(user, "secret", "", false) ? 1 : 0;
    });
    if (made != 1) return false;
  }
  TSettings settings;
  settings.Load();
  settings.UseLocalServer = true;
  settings.Username = "bench";
  settings.Password = "secret";
  settings.AutoLogin = true;
  return settings.Save();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (!PrepareStoredLogon()) {
    std::fprintf(stderr, "set-up failed: %s\n", LastErr().Text.c_str());
    return 1;
  }
  double best = 1e30, stall = 0;
  benchtiming::TStallWatch watch;
  for (int run = 0; run < kRuns; ++run) {
    // The new-project wizard a user without projects is offered after the
    // logon, turned down as the user would (it is modal: unanswered, it
    // would hold the run).
    bool offered = false;
    AnswerNextModal([&offered](QDialog&) {
      offered = true;
      return int(QDialog::Rejected);
    });
    const auto start = std::chrono::steady_clock::now();
    auto window = std::make_unique<TBrowserForm>();
    // From the window's first turn: making it is one turn whatever it costs.
    watch.Start();
    if (!benchtiming::PumpUntil([&] { return window->Logic().ConnectionState() == kStateLoggedOn; }, kWaitSeconds)) {
      std::fprintf(stderr, "run %d: not logged on\n", run);
      return 1;
    }
    watch.Stop();
    stall = std::max(stall, watch.Longest);
    best = std::min(best, benchtiming::Seconds(start) * 1000);
    benchtiming::PumpUntil([&] { return offered; }, kWaitSeconds);
    ClearModalAnswers();
    window->TerminateRequested();
    benchtiming::PumpUntil([&] { return window->Logic().ConnectionState() == kStateFinal; }, kWaitSeconds);
    window.reset();
  }
  std::printf("BENCH startup_logged_on ours=%.1f peer=n/a %s\n", best, benchtiming::Stall(stall).c_str());
  return 0;
}
