// The program as a whole: real processes, each test with its own data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/Paths.h"
#include "testsupport/InProcessServer.h"

namespace {

// Generous: only a hung program reaches it, even on a machine so busy that
// the engine takes many seconds to start or end.
constexpr int kWaitMs = 60000;

class StartupProcess : public testing::Test {
 protected:
  void SetUp() override {
    home = JoinPath(DataDir(), "procXXXXXX");
    ASSERT_NE(mkdtemp(home.data()), nullptr);
  }
  void TearDown() override {
    for (auto& p : processes) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(kWaitMs);
      }
    }
  }

  // Starts the program; `gui` false leaves it no display at all.
  QProcess& Start(const QStringList& args, bool gui = true) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVALLUMEN_HOME", QString::fromStdString(home));
    env.remove("QTWEBENGINE_DISABLE_SANDBOX");
    if (gui) {
      env.insert("QT_QPA_PLATFORM", "offscreen");
      // The browser tabs' engine runs without its sandbox (tests run as
      // root) and without background traffic.
      if (!ProgramFindsItsOwnSandboxRule) env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
      env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-background-networking --disable-component-update --disable-sync --no-pings --disable-domain-reliability --no-default-browser-check --disable-gpu");
    } else {
      for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    }
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(QString::fromStdString(home));  // files a run writes stay in the test's folder
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(ErrorFile.empty() ? QProcess::nullDevice() : QString::fromStdString(ErrorFile));
    // The program's own server listens on a free loopback port only.
    QStringList all = args;
    if (gui) all << QString::fromStdString(testsupport::FreePortsSwitch());
    p->start(CV_PROGRAM_PATH, all);
    EXPECT_TRUE(p->waitForStarted(kWaitMs));
    processes.push_back(std::move(p));
    return *processes.back();
  }

  std::string Log(const char* name = "corvallumendebug.txt") const {
    std::ifstream in(JoinPath(home, name), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bool LogHas(const std::string& text, const char* name = "corvallumendebug.txt") const {
    return Log(name).find(text) != std::string::npos;
  }
  bool WaitForLog(const std::string& text, const char* name = "corvallumendebug.txt") const {
    QElapsedTimer clock;
    clock.start();
    while (!LogHas(text, name)) {
      if (clock.elapsed() > kWaitMs) return false;
      QThread::msleep(20);
    }
    return true;
  }
  // Ends the program the way a session manager would and checks it ends cleanly.
  void Terminate(QProcess& p) {
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(kWaitMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
  }

  std::string home;
  std::vector<std::unique_ptr<QProcess>> processes;
  bool ProgramFindsItsOwnSandboxRule = false;  // no switch for the engine's sandbox
  std::string ErrorFile;                       // where standard error goes (empty: nowhere)
};

}  // namespace

TEST_F(StartupProcess, StartsTracesInDetailAndEndsCleanlyOnSigterm) {
  QProcess& p = Start({"-l"});
  ASSERT_TRUE(WaitForLog("TBrowserForm.WMStartup"));
  std::string log = Log();
  EXPECT_NE(log.find(std::string("Main     Program ") + CV_PROGRAM_PATH + " started\r\n"), std::string::npos);
  size_t splash = log.find("TSplashForm.Create"), form = log.find("TBrowserForm.FormCreate");
  ASSERT_NE(splash, std::string::npos);
  ASSERT_NE(form, std::string::npos);
  EXPECT_LT(splash, form);
  EXPECT_NE(log.find("StartupInfo flags=0 showWindow=0\r\n"), std::string::npos);
  Terminate(p);
  // The session manager's request logs off and closes; the window frees
  // what it made in its fixed order.
  log = Log();
  size_t at = log.find("TBrowserForm.TerminateRequested");
  ASSERT_NE(at, std::string::npos) << log;
  at = log.find("TBrowserForm.FormDestroy()", at);
  ASSERT_NE(at, std::string::npos) << log;
  for (int n = 1; n <= 23; ++n) {
    at = log.find("TBrowserForm.FormDestroy " + std::to_string(n) + "\r\n", at);
    ASSERT_NE(at, std::string::npos) << n;
  }
  EXPECT_NE(log.find("Program closed exitCode=0 ", at), std::string::npos);
}

TEST_F(StartupProcess, TheSwitchMaximizedAsksForAMaximisedWindow) {
  QProcess& p = Start({"-l", "-maximized"});
  ASSERT_TRUE(WaitForLog("TBrowserForm.WMStartup"));
  EXPECT_TRUE(LogHas("StartupInfo flags=1 showWindow=3\r\n"));
  Terminate(p);
}

TEST_F(StartupProcess, ASecondStartHandsItsDocumentsToTheFirst) {
  QProcess& first = Start({"-l"});
  ASSERT_TRUE(WaitForLog("TestTempFolder file="));
  // Relative paths are made absolute in the second copy's own working folder.
  QProcess& second = Start({"https://a.example/x?y=1", "notes/page.html", "Export.KWZ"});
  ASSERT_TRUE(second.waitForFinished(kWaitMs));
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(WaitForLog("TBrowserForm.ShellRequest ImportFile file:" + JoinPath(home, "Export.KWZ")));
  const std::string log = Log();
  const size_t forward = log.find("TBrowserForm.ComeForward");
  const size_t url = log.find("TBrowserForm.ShellRequest OpenFile http:https://a.example/x?y=1");
  const size_t page = log.find("TBrowserForm.ShellRequest OpenFile htmlfile:" + JoinPath(home, "notes/page.html"));
  ASSERT_NE(forward, std::string::npos);
  ASSERT_NE(url, std::string::npos);
  ASSERT_NE(page, std::string::npos);
  EXPECT_LT(forward, url);
  EXPECT_LT(url, page);
  Terminate(first);
}

TEST_F(StartupProcess, SecondStartBringsTheFirstForwardAndEnds) {
  QProcess& first = Start({});
  // Traced right after the guard is taken and listening.
  ASSERT_TRUE(WaitForLog("TestTempFolder file="));
  QProcess& second = Start({});
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(second.waitForFinished(kWaitMs));
  RecordProperty("SecondStartMs", static_cast<int>(clock.elapsed()));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(WaitForLog("Another copy of the program asked this one to come forward"));
  EXPECT_TRUE(WaitForLog("TBrowserForm.ComeForward"));
  // The second copy left the running copy's log where it was.
  EXPECT_FALSE(FileExists(JoinPath(home, "corvallumendebug2.txt")));
  EXPECT_EQ(Log().find("Program " + std::string(CV_PROGRAM_PATH) + " started"),
            Log().rfind("Program " + std::string(CV_PROGRAM_PATH) + " started"));
  // Without "l" there are no detailed lines.
  EXPECT_FALSE(LogHas("TBrowserForm.FormCreate"));
  Terminate(first);
  EXPECT_TRUE(LogHas("Program closed exitCode=0 "));
}

// Stops the whole program for a moment: its event loop stands still far
// longer than a frame, as it would in a handler that blocks.
void StallProgram(QProcess& p) {
  const auto pid = static_cast<pid_t>(p.processId());
  ::kill(pid, SIGSTOP);
  QThread::msleep(100);
  ::kill(pid, SIGCONT);
}

// With "l" a stall of the event loop is traced with its length and what ran.
TEST_F(StartupProcess, WithTheSwitchLAStallOfTheLoopIsTraced) {
  QProcess& p = Start({"-l"});
  ASSERT_TRUE(WaitForLog("TBrowserForm.WMStartup"));
  StallProgram(p);
  ASSERT_TRUE(WaitForLog(" on the GUI thread while: "));
  const std::string log = Log();
  const size_t at = log.find("Stall ");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_LT(log.find(" ms (cpu ", at), log.find(" on the GUI thread while: ", at)) << log.substr(at, 200);
  Terminate(p);
}

// Without it the loop is not watched: the same stall leaves no line.
TEST_F(StartupProcess, WithoutTheSwitchLNoStallIsTraced) {
  QProcess& first = Start({});
  ASSERT_TRUE(WaitForLog("TestTempFolder file="));
  // A second start is answered from the first one's event loop: it runs.
  QProcess& second = Start({});
  ASSERT_TRUE(second.waitForFinished(kWaitMs));
  ASSERT_TRUE(WaitForLog("Another copy of the program asked this one to come forward"));
  StallProgram(first);
  Terminate(first);
  ASSERT_TRUE(LogHas("Program closed exitCode=0 "));
  EXPECT_FALSE(LogHas("on the GUI thread while:")) << Log();
}

TEST_F(StartupProcess, KilledOwnerLeavesNoStaleOwner) {
  QProcess& first = Start({"-l"});
  ASSERT_TRUE(WaitForLog("TBrowserForm.WMStartup"));
  ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
  ASSERT_TRUE(first.waitForFinished(kWaitMs));
  QProcess& next = Start({"-l"});
  // The new copy moves the killed copy's log aside (it never closed), then
  // gets as far as its own main window.
  ASSERT_TRUE(WaitForLog("TBrowserForm.WMStartup", "corvallumendebug2.txt"));
  EXPECT_FALSE(LogHas("Program closed", "corvallumendebug2.txt"));
  ASSERT_TRUE(WaitForLog("TBrowserForm.WMStartup"));
  Terminate(next);
}

TEST_F(StartupProcess, AutoSetupRunsWithoutAnyWindowOrDisplay) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    QProcess& p = Start({"-u=some.ini", "-l"}, /*gui=*/false);
    ASSERT_TRUE(p.waitForFinished(kWaitMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);  // there is no such file
    std::string log = Log();
    EXPECT_NE(log.find("RunAutoSetup file=some.ini\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Program closed exitCode=1 "), std::string::npos);
    EXPECT_EQ(log.find("TSplashForm"), std::string::npos);
    EXPECT_EQ(log.find("TBrowserForm"), std::string::npos);
  }
  // The second run moved the first run's complete log aside.
  EXPECT_TRUE(LogHas("RunAutoSetup file=some.ini", "corvallumendebug2.txt"));
  EXPECT_TRUE(LogHas("Program closed exitCode=1 ", "corvallumendebug2.txt"));
}

// As root (containers, CI machines) the engine's sandbox cannot run: the
// program starts the engine without it, says so once on standard error and
// in the trace, and runs on to an orderly end.
TEST_F(StartupProcess, AsRootTheEngineRunsWithoutItsSandboxAndSaysSoOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "runs as root only";
  ProgramFindsItsOwnSandboxRule = true;
  ErrorFile = JoinPath(home, "stderr.txt");
  QProcess& p = Start({"-l"});
  ASSERT_TRUE(WaitForLog("TBrowserForm.WMStartup"));
  const std::string said = "Running as root: the web engine runs without its sandbox";
  const std::string log = Log();
  const size_t at = log.find(said);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(said, at + 1), std::string::npos);
  EXPECT_LT(at, log.find("TBrowserForm.FormCreate"));
  Terminate(p);
  std::ifstream in(ErrorFile);
  std::stringstream error;
  error << in.rdbuf();
  // Said once among what the engine itself prints there.
  int lines = 0;
  for (std::string line; std::getline(error, line);) lines += line == said ? 1 : 0;
  EXPECT_EQ(lines, 1) << error.str();
}
