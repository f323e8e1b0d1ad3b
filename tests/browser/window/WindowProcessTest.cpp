// The program in processes of its own. One logs on to another's server
// with the credentials stored in its data folder, and its end logs off
// first. On a real X display (run under xvfb-run by the CTest entry
// labelled "xvfb") it logs on, the screen is captured for a look, and the
// session manager's end logs off and frees the window in its order.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <signal.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include "WindowTestSupport.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/records/EnumUser.h"
#include "core/records/Permissions.h"
#include "platform/Paths.h"
#include "rpc/TlsIdentity.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"

namespace {

// Generous: only a program that hangs reaches it. A program built under the
// sanitizers without optimisation, sharing two cores with other window
// tests, takes most of a minute to log on.
constexpr int kDisplayWaitMs = 120000;

bool OnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string DisplayLog(const std::string& folder) { return ReadTextFile(JoinPath(folder, "corvallumendebug.txt")); }

bool WaitForDisplayLog(const std::string& folder, const std::string& text) {
  QElapsedTimer clock;
  clock.start();
  while (DisplayLog(folder).find(text) == std::string::npos) {
    if (clock.elapsed() > kDisplayWaitMs) return false;
    QThread::msleep(20);
  }
  return true;
}

// The logon a data folder keeps for the automatic logon; no server: its own.
struct TStoredWindowLogon {
  std::string User, Password, Server;
};

// A data folder whose own server has the accounts (name, password) and
// whose settings keep `logon`; the port its server is to listen on (0 when
// the set-up failed).
int PrepareWindowFolder(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& accounts,
                        const TStoredWindowLogon& logon) {
  if (!testsupport::UseDataFolder(folder)) return 0;
  const int port = testsupport::ListenOnFreeLoopbackPort();
  {
    TBrowserServer server;
    if (!testsupport::StartServer(server)) return 0;
    // The first account administers the database, as on a server in use (a
    // database with accounts but no administrator is reported at start).
    for (const auto& account : accounts) {
      const std::string& name = account.first;
      const std::string& password = account.second;
      const bool first = &account == &accounts.front();
      const int32_t made = server.RunInThread([&] {
        TEnumUser user;
        user.UserName = name;
        user.FullName = name + " Example";
        return server.UpdateUser(user, password, first ? IdText(kAdministrationGroup) : "", false) ? 1 : 0;
      });
      if (made != 1) return 0;
    }
  }
  TSettings settings;
  settings.Load();
  settings.UseLocalServer = logon.Server.empty();
  settings.RemoteServer = logon.Server;
  settings.Username = logon.User;
  settings.Password = logon.Password;
  settings.AutoLogin = true;
  return settings.Save() ? port : 0;
}

// Starts the program on the folder, tracing, with its server on `port`.
void StartWindowProgram(QProcess& program, const std::string& folder, int port, const char* platform,
                        QStringList args = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("CORVALLUMEN_HOME", QString::fromStdString(folder));
  env.insert("QT_QPA_PLATFORM", platform);
  // The browser tabs' engine runs without its sandbox (tests run as root)
  // and without background traffic.
  env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-background-networking --disable-component-update --disable-sync --no-pings --disable-domain-reliability --no-default-browser-check --disable-gpu");
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(QString::fromStdString(folder));
  program.setStandardOutputFile(QProcess::nullDevice());
  program.setStandardErrorFile(QProcess::nullDevice());
  args << "-l" << QString::fromStdString("-ports=127.0.0.1:" + std::to_string(port));
  program.start(CV_PROGRAM_PATH, args);
}

// The SHA-256 of the certificate a server's data folder keeps; empty when
// there is none.
std::string FolderCertFingerprint(const std::string& folder) {
  FILE* file = std::fopen(JoinPath(folder, "rpcserver.pem").c_str(), "rb");
  if (!file) return {};
  X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  const std::string fingerprint = CertFingerprint(cert);
  X509_free(cert);
  return fingerprint;
}

// How many pixels of the picture the test accepts.
int CountPixels(const QImage& picture, const std::function<bool(QColor)>& accepted) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (accepted(picture.pixelColor(x, y))) ++count;
  return count;
}

// The program offers the project wizard after its logon; the user turns it
// down with Esc (typed through the X server, as a keyboard would) and the
// last project opens.
bool DeclineLogonWizardOnDisplay(const std::string& folder) {
  if (!WaitForDisplayLog(folder, "Viewing project wizard")) return false;
  QProcess key;
  key.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Project Wizard$", "windowfocus", "--sync",
                        "%1", "key", "--clearmodifiers", "Escape"});
  // What counts is that the wizard went: xdotool can end with an error once
  // the window it focused has gone under its hands.
  if (!key.waitForFinished(kDisplayWaitMs)) return false;
  return WaitForDisplayLog(folder, "Wizard freed");
}

// What the logged-on window must show on the screen: the tab strip's green
// first tab (the Project Organizer), the toolbar's picture panels (light
// steel blue, drawn for the program) with their buttons, the first page's
// section pictures or a page, and text: not a blank or a half-drawn window.
// The parts missing from the picture, empty when it shows them all.
std::string LoggedOnWindowPictureMisses(const QImage& picture) {
  if (picture.isNull()) return "no picture";
  const struct {
    const char* What;
    int AtLeast;
    std::function<bool(QColor)> Is;
  } parts[] = {
      {"the first tab, green", 300, [](QColor c) { return c == QColor(Qt::darkGreen); }},
      {"the toolbar's panels", 2000,
       [](QColor c) {
         return c.red() >= 176 && c.red() <= 228 && c.green() > c.red() && c.blue() >= c.red() + 14 &&
                c.blue() <= c.red() + 34;
       }},
      {"green or red glyphs of the toolbar's buttons", 20,
       [](QColor c) { return c == QColor(0, 170, 0) || c == QColor(220, 0, 0); }},
      {"text and outlines", 2000, [](QColor c) { return c.lightness() < 60; }},
  };
  std::string missing;
  for (const auto& part : parts) {
    const int seen = CountPixels(picture, part.Is);
    if (seen <= part.AtLeast) missing += fmt::format("{} ({} of {} pixels); ", part.What, seen, part.AtLeast);
  }
  return missing;
}

}  // namespace

// Two data folders: A's own server has the accounts ann and bob and A logs
// on to it as ann; B logs on to A's server as bob.
class WindowProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    folderA = testsupport::NewTempFolder("process-a");
    folderB = testsupport::NewTempFolder("process-b");
    portA = PrepareWindowFolder(folderA, {{"ann", "right"}, {"bob", "pass"}}, {"ann", "right", ""});
    ASSERT_NE(portA, 0) << LastErr().Text;
    serverA = "127.0.0.1:" + std::to_string(portA);
    portB = PrepareWindowFolder(folderB, {}, {"bob", "pass", serverA});
    CmdLine().UseProcessArguments();
    ASSERT_NE(portB, 0) << LastErr().Text;
  }
  std::string folderA, folderB, serverA;
  int portA = 0, portB = 0;
};

TEST_F(WindowProcesses, SecondProgramPinsTheCertificateOfTheFirstAndRefusesANewOne) {
  const std::string pinsB = JoinPath(folderB, "rpcpins.txt");
  const QStringList toA = {QString::fromStdString("-server=" + serverA)};

  // First use: B's logon pins the certificate A's server shows, under the
  // address B was given.
  {
    QProcess a, b;
    StartWindowProgram(a, folderA, portA, "offscreen");
    ASSERT_TRUE(a.waitForStarted(kDisplayWaitMs));
    ASSERT_TRUE(WaitForDisplayLog(folderA, "Logon state 6\r\n")) << DisplayLog(folderA);
    StartWindowProgram(b, folderB, portB, "offscreen", toA);
    ASSERT_TRUE(b.waitForStarted(kDisplayWaitMs));
    ASSERT_TRUE(WaitForDisplayLog(folderB, "Logon state 6\r\n")) << DisplayLog(folderB);
    b.terminate();
    a.terminate();
    ASSERT_TRUE(b.waitForFinished(kDisplayWaitMs));
    ASSERT_TRUE(a.waitForFinished(kDisplayWaitMs));
  }
  const std::string firstCert = FolderCertFingerprint(folderA);
  ASSERT_EQ(firstCert.size(), 64u);
  const std::string pins = ReadTextFile(pinsB);
  EXPECT_NE(pins.find(serverA + " " + firstCert + "\n"), std::string::npos) << pins;

  // A set up again makes a new certificate (and drops its own pin of the
  // old one): B refuses it and keeps its pin, and A never sees B log on.
  // Each run starts its own trace log.
  std::filesystem::remove(JoinPath(folderA, "rpcserver.pem"));
  std::filesystem::remove(JoinPath(folderA, "rpcpins.txt"));
  std::filesystem::remove(JoinPath(folderA, "corvallumendebug.txt"));
  std::filesystem::remove(JoinPath(folderB, "corvallumendebug.txt"));
  QProcess a, b;
  StartWindowProgram(a, folderA, portA, "offscreen");
  ASSERT_TRUE(a.waitForStarted(kDisplayWaitMs));
  ASSERT_TRUE(WaitForDisplayLog(folderA, "Logon state 6\r\n")) << DisplayLog(folderA);
  const std::string secondCert = FolderCertFingerprint(folderA);
  ASSERT_EQ(secondCert.size(), 64u);
  ASSERT_NE(secondCert, firstCert);
  StartWindowProgram(b, folderB, portB, "offscreen", toA);
  ASSERT_TRUE(b.waitForStarted(kDisplayWaitMs));
  EXPECT_TRUE(WaitForDisplayLog(folderB, "shows a different certificate")) << DisplayLog(folderB);
  EXPECT_EQ(DisplayLog(folderB).find("Logon state 6\r\n"), std::string::npos);
  EXPECT_EQ(DisplayLog(folderA).find("User bob Example logged in"), std::string::npos);
  EXPECT_EQ(ReadTextFile(pinsB), pins);
  b.kill();  // it waits in the refusal's message
  b.waitForFinished(kDisplayWaitMs);
  a.terminate();
  ASSERT_TRUE(a.waitForFinished(kDisplayWaitMs));
}

TEST_F(WindowProcesses, SecondProgramLogsOnToTheFirstAndLogsOffBeforeItsSocketCloses) {

  QProcess a, b;
  StartWindowProgram(a, folderA, portA, "offscreen");
  ASSERT_TRUE(a.waitForStarted(kDisplayWaitMs));
  ASSERT_TRUE(WaitForDisplayLog(folderA, "Logon state 6\r\n")) << DisplayLog(folderA);
  StartWindowProgram(b, folderB, portB, "offscreen", {QString::fromStdString("-server=" + serverA)});
  ASSERT_TRUE(b.waitForStarted(kDisplayWaitMs));
  ASSERT_TRUE(WaitForDisplayLog(folderB, "Logon state 6\r\n")) << DisplayLog(folderB);
  // A's server took B's connection and B's logon.
  ASSERT_TRUE(WaitForDisplayLog(folderA, "User bob Example logged in")) << DisplayLog(folderA);
  EXPECT_NE(DisplayLog(folderA).find("Connection from 127.0.0.1 accepted"), std::string::npos);

  b.terminate();
  ASSERT_TRUE(b.waitForFinished(kDisplayWaitMs));
  EXPECT_EQ(b.exitCode(), 0);
  // B waited for A's answer to its logoff (9 to 11) before it dropped the connection.
  FindTextsInOrder(DisplayLog(folderB), 0, {"TBrowserForm.TerminateRequested", "Logon state 9\r\n",
                                       "Logon state 11\r\n", "Logon state 13\r\n", "Program closed exitCode=0"});
  EXPECT_TRUE(WaitForDisplayLog(folderA, "User bob Example logged off")) << DisplayLog(folderA);
  FindTextsInOrder(DisplayLog(folderA), 0, {"User bob Example logged in", "User bob Example logged off"});

  a.terminate();
  ASSERT_TRUE(a.waitForFinished(kDisplayWaitMs));
  EXPECT_EQ(a.exitCode(), 0);
}


TEST(WindowOnDisplay, LogsOnWithStoredCredentialsIsCapturedAndEndsLoggedOff) {
  if (!OnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
  const std::string folder = testsupport::NewTempFolder("on-display");
  const int port = PrepareWindowFolder(folder, {{"ann", "right"}}, {"ann", "right", ""});
  CmdLine().UseProcessArguments();
  ASSERT_NE(port, 0) << LastErr().Text;

  QProcess program;
  StartWindowProgram(program, folder, port, "xcb");
  ASSERT_TRUE(program.waitForStarted(kDisplayWaitMs));
  ASSERT_TRUE(WaitForDisplayLog(folder, "Logon state 6\r\n")) << DisplayLog(folder);
  ASSERT_TRUE(DeclineLogonWizardOnDisplay(folder)) << DisplayLog(folder);

  // The capture runs in a process of its own on the display, again until
  // the window shows itself whole (a busy machine paints it late).
  const QString shot = QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/main-window-logged-on.png");
  std::string missing = "no capture yet";
  QElapsedTimer waited;
  waited.start();
  while (!missing.empty() && waited.elapsed() < kDisplayWaitMs) {
    QProcess grab;
    QProcessEnvironment grabEnv = QProcessEnvironment::systemEnvironment();
    grabEnv.insert("QT_QPA_PLATFORM", "xcb");
    grabEnv.insert("CV_GRAB_FILE", shot);
    grab.setProcessEnvironment(grabEnv);
    grab.start(QCoreApplication::applicationFilePath(),
               {"--gtest_also_run_disabled_tests", "--gtest_filter=WindowOnDisplay.DISABLED_CaptureTheScreen"});
    ASSERT_TRUE(grab.waitForFinished(kDisplayWaitMs));
    ASSERT_EQ(grab.exitCode(), 0) << grab.readAll().toStdString();
    missing = LoggedOnWindowPictureMisses(QImage(shot));
  }
  EXPECT_EQ(missing, "") << "the logged-on window as captured last";

  program.terminate();
  ASSERT_TRUE(program.waitForFinished(kDisplayWaitMs));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  const std::string log = DisplayLog(folder);
  // Logged off before the connection went, then the window freed in order.
  std::vector<std::string> order = {"TBrowserForm.TerminateRequested", "Logon state 9\r\n", "Logon state 11\r\n",
                                    "Logon state 13\r\n"};
  for (int n = 1; n <= 23; ++n) order.push_back("TBrowserForm.FormDestroy " + std::to_string(n) + "\r\n");
  const size_t at = FindTextsInOrder(log, 0, order);
  ASSERT_NE(at, std::string::npos) << log;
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
