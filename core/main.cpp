// The program's entry: start-up checks, then the main window and its event
// loop, then an orderly end. Every path after the single-instance guard ends
// through the same release steps, and the process always exits with 0.
#include <QApplication>
#include <QCoreApplication>
#include <exception>
#include <memory>

#include "browser/FBrowser.h"
#include "browser/FSplash.h"
#include "browser/StartupChecks.h"
#include "core/BookmarkPage.h"
#include "core/BrowserVersion.h"
#include "core/LastChance.h"
#include "core/OCmdLine.h"
#include "core/ProductIds.h"
#include "core/SingleInstance.h"
#include "core/TermSignal.h"
#include "core/Threads.h"
#include "core/debug.h"
#include "server/OAutoSetup.h"

namespace {

// Runs the steps between the guard and the end; false paths have already
// told the user (or, for a second copy, asked the first to come forward).
void MainBlock(TSingleInstanceGuard& guard, const std::string& guardName, TBrowserForm*& form) {
  if (!OpenSingleInstance(guardName, guard)) return;
  if (!CanAccessRegistry()) return;
  if (!TestTempFolder()) return;
  TraceOn = CmdLine().HasSwitch("l");
  if (CmdLine().HasSwitch("u")) {
    RunAutoSetup();
    return;
  }
  auto* splash = new TSplashForm;
  splash->ShowNow();
  if (BrowserControlVersion() < 4.0f) {
    delete splash;
    ShowStartupMessage("This application requires Internet Explorer 4.01 or later to be installed");
    return;
  }
  form = new TBrowserForm;
  form->TakeSplash(splash);
  guard.OnComeForward = [form] { form->ComeForward(); };
  InstallTermHandler([form](int) { form->close(); });
  form->show();
  QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  // A second copy must leave the running copy's trace log alone (opening the
  // log moves the previous one aside), so the instance lock is tried first.
  TSingleInstanceGuard guard;
  const std::string guardName = SingleInstanceName(GuidToString(kSingleInstanceGuid));
  const bool anotherCopy = !TryLockSingleInstance(guardName, guard) && guard.LockFd >= 0;
  if (!anotherCopy) OpenTraceLog();
  InstallLastChanceFilter(anotherCopy ? std::string() : TraceLogPath());
  InstallBookmarkPage();

  // The automatic setup runs without any window, so it needs no display.
  std::unique_ptr<QCoreApplication> app;
  if (CmdLine().HasSwitch("u"))
    app = std::make_unique<QCoreApplication>(argc, argv);
  else
    app = std::make_unique<QApplication>(argc, argv);

  TBrowserForm* form = nullptr;
  try {
    MainBlock(guard, guardName, form);
  } catch (const std::exception& e) {
    DSA("Exception in the main block: %s", e.what());
  } catch (...) {
    DS("Exception in the main block");
  }
  RemoveTermHandler();
  guard.OnComeForward = nullptr;
  FreeAndNilTraced(form, "BrowserForm");
  CloseSingleInstance(guard);
  app.reset();
  SetTraceExitCode(0);
  CloseTraceLog();
  return 0;
}
