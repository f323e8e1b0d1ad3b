// An in-process project server for a benchmark: a fresh data folder, the
// cheapest password hashing (accounts are made once; hashing is not what is
// measured) and any free loopback port.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "server/OBrowserSClient.h"
#include "server/OBrowserServer.h"

namespace benchserver {

// A new data folder named after `name` and the settings; call before the
// server object is made (it takes its folders when constructed).
inline bool Prepare(const std::string& name) {
  std::string folder = "/tmp/cv-bench-" + name + "-XXXXXX";
  if (!mkdtemp(folder.data())) return false;
  setenv("CORVALLUMEN_HOME", folder.c_str(), 1);
  RegistrySetFolder("");
  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    reg.OpenKey(kSettingsKey, true);
    reg.WriteInteger("PasswordHashPasses", 1);
    reg.WriteInteger("PasswordHashMemoryKB", 8);
  }
  CmdLine().SetArguments({"-ports=127.0.0.1:0"});
  return true;
}

// Starts the server and waits until its start-up has run. False (the
// thread's last error set) when it did not start.
inline bool Start(TBrowserServer& server) {
  if (!server.Start(false)) return false;
  while (!server.StartupDone()) QCoreApplication::processEvents();
  return true;
}

// A new session of type S (made from the server) on the server's list, set
// to the user as a logon would; call on the server thread. Null when the
// user is not there.
template <class S>
S* AddUserSession(TBrowserServer& server, int32_t userId) {
  auto owned = std::make_unique<S>(server);
  S* session = owned.get();
  server.AddSession(std::move(owned));
  TEnumUser* cached = nullptr;
  if (!server.GetUser(userId, cached)) return nullptr;
  session->SetUser(cached);
  return session;
}

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs this thread's messages until done() or the time is up; done()'s value.
inline bool PumpUntil(const std::function<bool()>& done, double seconds) {
  static QTimer* tick = [] {
    auto* t = new QTimer();  // keeps the wait below from sleeping past the deadline
    t->start(20);
    return t;
  }();
  (void)tick;
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (Seconds(start) > seconds) return done();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

inline double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

// A loopback port nobody listens on right now.
inline int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

#ifdef CV_SERVER_PATH
// The server program (cvserver) on a data folder and a free loopback port;
// stopped (SIGTERM, then SIGKILL after 30 s) when the object goes.
class TServerProgram {
 public:
  ~TServerProgram() {
    if (fProcess.state() == QProcess::NotRunning) return;
    fProcess.terminate();
    if (!fProcess.waitForFinished(30000)) fProcess.kill();
  }
  // Starts it and waits for its "READY"; false when it did not come.
  bool Start(const std::string& home) {
    ForceDirectories(home);
    fPort = FreeLoopbackPort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVALLUMEN_HOME", QString::fromStdString(home));
    fProcess.setProcessEnvironment(env);
    fProcess.start(CV_SERVER_PATH, {QString::fromStdString("-ports=" + Address())});
    std::string out;
    while (out.find("READY") == std::string::npos) {
      if (!fProcess.waitForReadyRead(60000)) return false;
      out += fProcess.readAllStandardOutput().toStdString();
    }
    return true;
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(fPort); }

 private:
  QProcess fProcess;
  int fPort = 0;
};
#endif

}  // namespace benchserver
