// The program's entry: start-up checks, then the main window and its event
// loop, then an orderly end. Every path after the single-instance guard ends
// through the same release steps. The entry sits above every folder of the
// program (it starts the window and, for the switch "u", the server's
// automatic set-up), so that no folder below has to reach upwards.
//
// Exit status: 0 for the windowed program (1 when its window could not be
// built); for the automatic set-up 0 only
// when it succeeded (app/CommandLineUse.h); 2 for a refused command line.
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/CommandLineUse.h"
#include "browser/chrome/FSplash.h"
#include "browser/startup/ShellRequests.h"
#include "browser/startup/StartupChecks.h"
#include "browser/window/ApplicationEvents.h"
#include "browser/window/FBrowser.h"
#include "core/BookmarkPage.h"
#include "core/BrowserVersion.h"
#include "core/LastChance.h"
#include "core/OCmdLine.h"
#include "core/ProductIds.h"
#include "core/SingleInstance.h"
#include "core/StallWatchdog.h"
#include "core/TermSignal.h"
#include "core/Threads.h"
#include "core/debug.h"
#include "documents/exchange/OExportProject.h"
#include "server/OAutoSetup.h"
#include "web/engine/WebEngine.h"
#include "web/host/BrowserHost.h"

namespace {

// The main window could not be built or its start-up failed.
constexpr int kExitStartupFailed = 1;

// Runs the steps between the guard and the end; false paths have already
// told the user (or, for a second copy, asked the first to come forward).
// The process's exit status.
int MainBlock(TSingleInstanceGuard& guard, const std::string& guardName, TBrowserForm*& form,
              std::unique_ptr<IBrowserEngine>& engine) {
  const bool autoSetup = CmdLine().HasSwitch("u");
  // Until the set-up has run, a set-up run that ends has failed.
  const int notDone = autoSetup ? kExitFailed : 0;
  if (!OpenSingleInstance(guardName, guard)) {
    if (autoSetup) std::fputs("AutoSetup not run: another copy of the program is running\n", stderr);
    return notDone;
  }
  if (!CanAccessRegistry()) return notDone;
  if (!TestTempFolder()) return notDone;
  TraceOn = CmdLine().HasSwitch("l");
  if (autoSetup) return ReportAutoSetup(RunAutoSetup());
  auto* splash = new TSplashForm;
  splash->ShowNow();
  if (BrowserControlVersion() < 4.0f) {
    delete splash;
    ShowStartupMessage("This application requires Internet Explorer 4.01 or later to be installed");
    return 0;
  }
  engine = CreateWebEngine();
  TBrowserForm::TOptions options;
  options.Engine = engine.get();
  form = new TBrowserForm(std::move(options));
  // A window that could not be built has told the user why; it never shows.
  if (!form->BuildFailure().empty()) {
    delete splash;
    return kExitStartupFailed;
  }
  form->TakeSplash(splash);
  form->OnStartupFailed = [] { QCoreApplication::exit(kExitStartupFailed); };
  // The main window's end is the program's: a window that keeps itself up
  // (the transfer window while it lists a download) must not hold it.
  form->OnClosed = [] { QCoreApplication::exit(0); };
  guard.OnComeForward = [form] { form->ComeForward(); };
  guard.OnShellMacro = [form](const TShellMacro& macro) { form->ShellRequest(macro); };
  // The session manager's request to end logs off first, asking nothing.
  InstallTermHandler([form](int) { form->TerminateRequested(); });
  form->show();
  // With the detailed trace, every stall of the event loop a user would feel
  // is traced with what was running.
  TStallWatchdog watchdog;
  if (TraceOn) watchdog.Start();
  return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  // A command line the program cannot use ends here, before the data folder
  // is touched.
  if (CmdLine().HelpAsked() || !AutoSetupFileGiven()) {
    PrintUsage(CmdLine().HelpAsked() ? stdout : stderr);
    return kExitBadUsage;
  }
  // A second copy must leave the running copy's trace log alone (opening the
  // log moves the previous one aside), so the instance lock is tried first.
  TSingleInstanceGuard guard;
  // Handed to the running copy when there is one.
  guard.Forward = ShellMacrosFromArguments(CmdLine());
  const std::string guardName = SingleInstanceName(GuidToString(kSingleInstanceGuid));
  const bool anotherCopy = !TryLockSingleInstance(guardName, guard) && guard.LockFd >= 0;
  if (!anotherCopy) OpenTraceLog();
  InstallLastChanceFilter(anotherCopy ? std::string() : TraceLogPath());
  InstallBookmarkPage();
  // Every client runs its project exports and imports through these jobs.
  InstallExportProjectJobs();

  IBrowserEngine::RegisterSchemes();  // the web engine wants them before the application object
  // The automatic setup runs without any window, so it needs no display.
  std::unique_ptr<QCoreApplication> app;
  if (CmdLine().HasSwitch("u")) {
    app = std::make_unique<QCoreApplication>(argc, argv);
    // No window shows the start-up checks' messages: the caller reads them.
    SetStartupMessageSink([](const std::string&, const std::string& text) {
      std::fprintf(stderr, "%s\n", text.c_str());
    });
  } else {
    app = std::make_unique<TGuardedApplication>(argc, argv);  // reports what escapes a handler (5020)
  }

  TBrowserForm* form = nullptr;
  // The web engine outlives the window, whose tabs are its pages.
  std::unique_ptr<IBrowserEngine> engine;
  int exitCode = CmdLine().HasSwitch("u") ? kExitFailed : 0;
  try {
    exitCode = MainBlock(guard, guardName, form, engine);
  } catch (const std::exception& e) {
    DSA("Exception in the main block: %s", e.what());
  } catch (...) {
    DS("Exception in the main block");
  }
  RemoveTermHandler();
  guard.OnComeForward = nullptr;
  guard.OnShellMacro = nullptr;
  FreeAndNilTraced(form, "BrowserForm");
  engine.reset();
  CloseSingleInstance(guard);
  app.reset();
  SetTraceExitCode(exitCode);
  CloseTraceLog();
  return exitCode;
}
