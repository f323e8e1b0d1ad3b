// The program on a real X display (run under xvfb-run by the CTest entry
// labelled "xvfb"): it logs on with the credentials stored in its data
// folder, the screen is captured for a look, and the session manager's end
// logs off and frees the window in its order.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <fstream>
#include <sstream>

#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/records/EnumUser.h"
#include "platform/Paths.h"
#include "server/OBrowserServer.h"
#include "testsupport/InProcessServer.h"

namespace {

constexpr int kDisplayWaitMs = 30000;

bool OnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

std::string DisplayLog(const std::string& folder) {
  std::ifstream in(JoinPath(folder, "corvallumendebug.txt"), std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

bool WaitForDisplayLog(const std::string& folder, const std::string& text) {
  QElapsedTimer clock;
  clock.start();
  while (DisplayLog(folder).find(text) == std::string::npos) {
    if (clock.elapsed() > kDisplayWaitMs) return false;
    QThread::msleep(20);
  }
  return true;
}

// A data folder with the account "ann" and its logon stored for the
// automatic logon; the port its server is to listen on.
int PrepareLoggingOnFolder(const std::string& folder) {
  if (!testsupport::UseDataFolder(folder)) return 0;
  const int port = testsupport::ListenOnFreeLoopbackPort();
  {
    TBrowserServer server;
    if (!testsupport::StartServer(server)) return 0;
    const int32_t made = server.RunInThread([&] {
      TEnumUser user;
      user.UserName = "ann";
      user.FullName = "Ann Example";
      return server.UpdateUser(user, "right", "", false) ? 1 : 0;
    });
    if (made != 1) return 0;
  }
  TSettings settings;
  settings.Load();
  settings.UseLocalServer = true;
  settings.Username = "ann";
  settings.Password = "right";
  settings.AutoLogin = true;
  return settings.Save() ? port : 0;
}

}  // namespace

TEST(WindowOnDisplay, LogsOnWithStoredCredentialsIsCapturedAndEndsLoggedOff) {
  if (!OnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
  const std::string folder = testsupport::NewTempFolder("on-display");
  const int port = PrepareLoggingOnFolder(folder);
  CmdLine().UseProcessArguments();
  ASSERT_NE(port, 0) << LastErr().Text;

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("CORVALLUMEN_HOME", QString::fromStdString(folder));
  env.insert("QT_QPA_PLATFORM", "xcb");
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(QString::fromStdString(folder));
  program.setStandardOutputFile(QProcess::nullDevice());
  program.setStandardErrorFile(QProcess::nullDevice());
  program.start(CV_PROGRAM_PATH, {"-l", QString::fromStdString("-ports=127.0.0.1:" + std::to_string(port))});
  ASSERT_TRUE(program.waitForStarted(kDisplayWaitMs));
  ASSERT_TRUE(WaitForDisplayLog(folder, "Logon state 6\r\n")) << DisplayLog(folder);
  QThread::msleep(500);  // the window paints

  // The capture runs in a process of its own on the display.
  QProcess grab;
  QProcessEnvironment grabEnv = QProcessEnvironment::systemEnvironment();
  grabEnv.insert("QT_QPA_PLATFORM", "xcb");
  grabEnv.insert("CV_GRAB_FILE", QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/main-window-logged-on.png"));
  grab.setProcessEnvironment(grabEnv);
  grab.start(QCoreApplication::applicationFilePath(),
             {"--gtest_also_run_disabled_tests", "--gtest_filter=WindowOnDisplay.DISABLED_CaptureTheScreen"});
  ASSERT_TRUE(grab.waitForFinished(kDisplayWaitMs));
  EXPECT_EQ(grab.exitCode(), 0) << grab.readAll().toStdString();

  program.terminate();
  ASSERT_TRUE(program.waitForFinished(kDisplayWaitMs));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  const std::string log = DisplayLog(folder);
  size_t at = log.find("TBrowserForm.TerminateRequested");
  ASSERT_NE(at, std::string::npos) << log;
  // Logged off before the connection went, then the window freed in order.
  for (const char* state : {"Logon state 9\r\n", "Logon state 11\r\n", "Logon state 13\r\n"}) {
    at = log.find(state, at);
    ASSERT_NE(at, std::string::npos) << state;
  }
  for (int n = 1; n <= 23; ++n) {
    at = log.find("TBrowserForm.FormDestroy " + std::to_string(n) + "\r\n", at);
    ASSERT_NE(at, std::string::npos) << n;
  }
  EXPECT_NE(log.find("Program closed exitCode=0", at), std::string::npos);
}

// Run by the test above in a process on the display.
TEST(WindowOnDisplay, DISABLED_CaptureTheScreen) {
  const char* file = std::getenv("CV_GRAB_FILE");
  ASSERT_NE(file, nullptr);
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QPixmap shot = screen->grabWindow(0);
  ASSERT_FALSE(shot.isNull());
  ForceDirectories(ExtractFileDir(file));
  EXPECT_TRUE(shot.save(QString::fromUtf8(file), "PNG"));
}
