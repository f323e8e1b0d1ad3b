#include "testsupport/InProcessServer.h"

#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/ErrorRec.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "testsupport/Loopback.h"

namespace testsupport {

namespace {

// The folders a test process made for its servers go when it ends, as its
// data folder does (kept with CV_KEEP_TEST_HOME). A forked child ending
// leaves them to the process that made them.
class TFoldersMade {
 public:
  void Add(const std::string& folder) { fFolders.push_back(folder); }
  ~TFoldersMade() {
    if (getpid() != fMaker || getenv("CV_KEEP_TEST_HOME")) return;
    std::error_code ignored;
    for (const std::string& folder : fFolders) std::filesystem::remove_all(folder, ignored);
  }

 private:
  const pid_t fMaker = getpid();
  std::vector<std::string> fFolders;
};

TFoldersMade& FoldersMade() {
  static TFoldersMade made;
  return made;
}

}  // namespace

std::string NewTempFolder(const std::string& name) {
  const char* tmp = getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/cv-" + name + "-XXXXXX";
  if (!mkdtemp(folder.data())) return std::string();
  FoldersMade().Add(folder);
  return folder;
}

bool UseDataFolder(const std::string& folder) {
  if (folder.empty() || !ForceDirectories(folder)) return false;
  setenv("CORVALLUMEN_HOME", folder.c_str(), 1);
  RegistrySetFolder("");
  TRegistry reg(HKEY_LOCAL_MACHINE);
  // A window of the folder opens its first project without the modal tip of
  // the day; a test of the tip switches it on.
  return reg.OpenKey(kSettingsKey, true) && reg.WriteInteger("PasswordHashPasses", 1) &&
         reg.WriteInteger("PasswordHashMemoryKB", 8) && reg.WriteBool("ShowTipOfDayOnStartup", false);
}

std::string FreePortsSwitch() { return "-ports=" + loopback::FreeAddress(); }

int ListenOnFreeLoopbackPort() {
  const int port = loopback::FreePort();
  CmdLine().SetArguments({"-ports=127.0.0.1:" + std::to_string(port)});
  return port;
}

bool PrepareServer(const std::string& name, int& port) {
  const std::string folder = NewTempFolder(name);
  if (folder.empty() || !UseDataFolder(folder)) return false;
  port = ListenOnFreeLoopbackPort();
  return true;
}

bool PrepareServer(const std::string& name) {
  int port = 0;
  return PrepareServer(name, port);
}

bool StartServer(TBrowserServer& server, int timeoutMs) {
  if (!server.Start(false)) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!server.StartupDone()) {
    if (std::chrono::steady_clock::now() > until) {
      SetLastErr(1, 0, "the server's start-up did not finish");
      return false;
    }
    // Whatever the start-up hands to this thread runs meanwhile.
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testsupport
