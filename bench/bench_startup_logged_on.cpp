// Start-up to logged on: the whole main window with its own server on a
// data folder whose logon is stored, from building the window until the
// connection machine reaches its logged-on state. Prints
// "BENCH startup_logged_on ours=<ms> peer=n/a stall=<ms>" (the best of five
// runs; there is no peer to compare with), with the GUI thread's longest
// stall over the runs after the window is made (goal 16 ms, one frame).
//
// Then, in the same runs, opening a project in that window as a user does:
// the new-project wizard offered after the logon turned down, which opens
// the user's last project, and then another of the user's projects opened
// the way the Project Manager opens one while the collaboration window is
// on screen; each until the project's panes and the user's state for it are
// there. Prints "BENCH project_open_window ours=<ms> peer=n/a stall=<ms>"
// (the best of the runs' second opens; the stall the longest over both
// opens of every run). Goal: no stall over 16 ms.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BenchTiming.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/services/WindowLogic.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowProjects.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/records/EnumUser.h"
#include "rpc/BrowserClient.h"
#include "server/OBrowserServer.h"
#include "server/ProjectProperties.h"
#include "server/UserStore.h"
#include "testsupport/InProcessServer.h"
#include "ui/forms/FBase.h"

namespace {

const int kRuns = benchsmoke::Rounds(5);
constexpr double kWaitSeconds = 60;

// The first project every account gets, and a second one of the user's.
int32_t gFirstProject = 0, gOtherProject = 0;

// The account "bench" on a fresh folder, its logon stored for the automatic
// logon, with a second project of its own.
bool PrepareStoredLogon() {
  if (!testsupport::PrepareServer("bench-startup")) return false;
  {
    TBrowserServer server;
    if (!testsupport::StartServer(server)) return false;
    const int32_t made = server.RunInThread([&] {
      TEnumUser user;
      user.UserName = "bench";
      user.FullName = "Bench User";
      if (!server.UpdateUser(user, "secret", "", false)) return 0;
      gFirstProject = user.RecentProjects[0];
      THeldProject first(server, gFirstProject);
      if (!first) return 0;
      gOtherProject = server.CreateFolder(first->ParentId, user.Id, first->Flags, "Second Project", fkProject);
      return gOtherProject > 0 && server.UserStore().GrantOwnerRights(user.Id, gOtherProject) > 0 ? 1 : 0;
    });
    if (made != 1 || gOtherProject <= 0) return false;
  }
  TSettings settings;
  settings.Load();
  settings.UseLocalServer = true;
  settings.Username = "bench";
  settings.Password = "secret";
  settings.AutoLogin = true;
  return settings.Save();
}

// Whether `projectId` is the window's open project with the user's state for it loaded.
bool ProjectOpen(TBrowserForm& window, int32_t projectId) {
  const TWindowProjects* projects = window.Projects();
  return window.CurrentProjectId() == projectId && projects && projects->Switch.UserProjectStateLoaded();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (!PrepareStoredLogon()) {
    std::fprintf(stderr, "set-up failed: %s\n", LastErr().Text.c_str());
    return 1;
  }
  double best = 1e30, stall = 0, openBest = 1e30, openStall = 0;
  benchtiming::TStallWatch watch, openWatch;
  for (int run = 0; run < kRuns; ++run) {
    // The new-project wizard offered after the logon, turned down as the
    // user would (it is modal: unanswered, it would hold the run); the
    // window then opens the user's last project. The open is watched from
    // the answer on: making and showing the wizard is not opening a project.
    bool offered = false;
    AnswerNextModal([&offered, &openWatch](QDialog&) {
      offered = true;
      openWatch.Start();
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
    TBrowserClient* client = window->Client();
    const int32_t last = client ? client->User.RecentProjects[0] : 0;
    // The one of the two the last run did not leave open.
    const int32_t other = last == gOtherProject ? gFirstProject : gOtherProject;
    if (!benchtiming::PumpUntil([&] { return offered && ProjectOpen(*window, last); }, kWaitSeconds) || other == 0) {
      std::fprintf(stderr, "run %d: the last project (%d) did not open, or no other (%d)\n", run, last, other);
      return 1;
    }
    openWatch.Stop();
    openStall = std::max(openStall, openWatch.Longest);
    // Another project, as the Project Manager asks for it, with the
    // collaboration window shown (it follows the open project).
    window->CollabWindow().Show();
    benchtiming::PumpUntil([] { return false; }, 0.2);
    const auto openStart = std::chrono::steady_clock::now();
    openWatch.Start();
    window->AskToOpenProject(other);
    if (!benchtiming::PumpUntil([&] { return ProjectOpen(*window, other); }, kWaitSeconds)) {
      std::fprintf(stderr, "run %d: project %d did not open\n", run, other);
      return 1;
    }
    openWatch.Stop();
    openStall = std::max(openStall, openWatch.Longest);
    openBest = std::min(openBest, benchtiming::Seconds(openStart) * 1000);
    ClearModalAnswers();
    window->TerminateRequested();
    benchtiming::PumpUntil([&] { return window->Logic().ConnectionState() == kStateFinal; }, kWaitSeconds);
    window.reset();
  }
  std::printf("BENCH startup_logged_on ours=%.1f peer=n/a %s\n", best, benchtiming::Stall(stall).c_str());
  std::printf("BENCH project_open_window ours=%.1f peer=n/a %s\n", openBest, benchtiming::Stall(openStall).c_str());
  return 0;
}
