/*
 * Runs the server as a QProcess child and judges it by what it prints: a start succeeds once READY
 * is in its output, and a clean end needs exit code 0 and STOPPED. StartOnce makes a new process
 * object and empties fOut and fErr; the other calls append to them and search them. Output is
 * gathered only while one of these calls reads it, so Err() can lag behind a running server.
 */
#include "testsupport/ServerProcess.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QProcessEnvironment>
#include <QStringList>

#include "core/OSettings.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "testsupport/Loopback.h"
#include "testsupport/ProcessorPinning.h"

namespace testsupport {

namespace {
// Long enough for a start on a machine busy with other builds.
constexpr int kReadyWaitMs = 60000;
constexpr int kPortAttempts = 5;
// The server's error when it cannot listen on its port.
constexpr const char* kPortTakenCode = "1040";
}  // namespace

TServerProcess::TServerProcess(std::string home) : fHome(std::move(home)) { ForceDirectories(fHome); }

TServerProcess::~TServerProcess() { Kill(); }

bool TServerProcess::Start(std::vector<std::string> args) {
  bool hasPorts = false;
  for (const std::string& a : args) hasPorts = hasPorts || a.rfind("-ports", 0) == 0;
  if (hasPorts) {
    fPort = 0;
    return StartOnce(args);
  }
  // A port found free can be taken by another process's connection before
  // the server binds it (the tests run many at once): a server that could
  // not listen gets another port.
  for (int attempt = 0;; ++attempt) {
    fPort = loopback::FreePort();
    std::vector<std::string> withPort = args;
    withPort.push_back("-ports=" + Address());
    if (StartOnce(withPort)) return true;
    // Attempts 0 to 4 make five starts at most. A failure without the port code in the error
    // output ends the loop at once, as another port would not cure it.
    if (attempt == kPortAttempts - 1 || fErr.find(kPortTakenCode) == std::string::npos) return false;
    // The refused server may still be on its way out; it gets time to end before StartOnce
    // replaces its process object.
    if (fProcess) fProcess->waitForFinished(10000);
  }
}

bool TServerProcess::StartOnce(const std::vector<std::string>& args) {
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("CORVALLUMEN_HOME", QString::fromStdString(fHome));
  // Text of an earlier run must go: an old READY would end the wait below at once, and an old
  // STOPPED would satisfy WaitStopped.
  fOut.clear();
  fErr.clear();
  fProcess = std::make_unique<QProcess>();
  fProcess->setProcessEnvironment(env);
  if (!PinToProcessorsOf(*fProcess, kServerCpusVariable, fErr)) return false;
  fProcess->start(fFaults ? CV_SERVER_FAULTS_PATH : CV_SERVER_PATH, list);
  if (!fProcess->waitForStarted(10000)) return false;
  while (fOut.find("READY") == std::string::npos) {
    // The limit starts anew with each piece of standard output, so it bounds a silence, not the
    // whole start. The wait also fails when the process ends, hence the last read and the second
    // look for READY.
    if (!fProcess->waitForReadyRead(kReadyWaitMs)) {
      fOut += fProcess->readAllStandardOutput().toStdString();
      fErr += fProcess->readAllStandardError().toStdString();
      return fOut.find("READY") != std::string::npos;
    }
    fOut += fProcess->readAllStandardOutput().toStdString();
    fErr += fProcess->readAllStandardError().toStdString();
  }
  return true;
}

int TServerProcess::RunToEnd(std::vector<std::string> args) {
  // A server that did start is left running for the caller to stop.
  if (Start(std::move(args))) return -1;
  // Start can give up while the process is still exiting; its exit code means something only after
  // the end.
  fProcess->waitForFinished(10000);
  fErr += fProcess->readAllStandardError().toStdString();
  return fProcess->exitCode();
}

bool TServerProcess::Stop() {
  if (!fProcess) return false;
  // An end before the stop counts as a failure even with exit code 0, because nobody had asked for
  // it.
  if (fProcess->state() == QProcess::NotRunning) {
    fErr += fProcess->readAllStandardError().toStdString();
    ReportStopFailure("it had ended before the stop");
    return false;
  }
  fProcess->terminate();
  return WaitStopped();
}

bool TServerProcess::WaitStopped(int timeoutMs) {
  if (!fProcess) return false;
  // waitForFinished answers false for a process that has already ended, so the state is asked
  // first.
  const bool done = fProcess->state() == QProcess::NotRunning || fProcess->waitForFinished(timeoutMs);
  fOut += fProcess->readAllStandardOutput().toStdString();
  fErr += fProcess->readAllStandardError().toStdString();
  if (!done) {
    ReportStopFailure("it was still running after " + std::to_string(timeoutMs) + " ms");
    return false;
  }
  // The exit code is valid only after a normal exit, so a crash is told apart first.
  if (fProcess->exitStatus() != QProcess::NormalExit || fProcess->exitCode() != 0) {
    ReportStopFailure(fProcess->exitStatus() == QProcess::CrashExit ? "it crashed"
                                                                    : "it exited with " + std::to_string(fProcess->exitCode()));
    return false;
  }
  if (fOut.find("STOPPED") == std::string::npos) {
    ReportStopFailure("it exited without saying STOPPED");
    return false;
  }
  return true;
}

// A server that does not stop cleanly may be a fault of the server, not of
// the test: the test's output says how it ended and what it wrote last.
void TServerProcess::ReportStopFailure(const std::string& how) const {
  constexpr size_t kTail = 4000;
  const std::string tail = fErr.size() > kTail ? fErr.substr(fErr.size() - kTail) : fErr;
  std::fprintf(stderr, "server on port %d did not stop cleanly: %s; its error output ends:\n%s\n", fPort,
               how.c_str(), tail.c_str());
}

bool TServerProcess::Tell(const std::string& line, const std::string& answer) {
  if (!fProcess || fProcess->state() != QProcess::Running) return false;
  // The search begins where the gathered output ended: with 30 characters in fOut, a FAULT ARMED
  // among them cannot answer a second command. Searching from here each time also finds an answer
  // split over two reads.
  const size_t from = fOut.size();
  fProcess->write((line + "\n").c_str());
  for (;;) {
    // What came meanwhile may already wait in the process object.
    fOut += fProcess->readAllStandardOutput().toStdString();
    if (fOut.find(answer, from) != std::string::npos) return true;
    if (!fProcess->waitForReadyRead(kReadyWaitMs)) return false;
  }
}

void TServerProcess::Kill() {
  if (!fProcess || fProcess->state() == QProcess::NotRunning) return;
  fProcess->kill();
  // Waits until the process is really gone, so that the caller does not go on beside a dying
  // server.
  fProcess->waitForFinished(10000);
}

int64_t TServerProcess::Pid() const {
  return fProcess && fProcess->state() == QProcess::Running ? static_cast<int64_t>(fProcess->processId()) : 0;
}

bool TServerProcess::SetMachineSettings(const std::map<std::string, int32_t>& values) {
  // The registry folder is a setting of the calling process, so it points at this server's data
  // only for the block below.
  RegistrySetFolder(JoinPath(fHome, "registry"));
  bool written = false;
  {
    // The block ends reg before the folder is switched back.
    TRegistry reg(HKEY_LOCAL_MACHINE);
    written = reg.OpenKey(kSettingsKey, true);
    // After one failed write the rest are skipped; values already written stay.
    for (const auto& [name, value] : values) written = written && reg.WriteInteger(name, value);
  }
  RegistrySetFolder("");
  return written;
}

int64_t TServerProcess::ResidentKbOf(int64_t pid) {
  // Pid() gives 0 for a server that is not running.
  if (pid == 0) return -1;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
  return -1;
}

double TServerProcess::ResidentMBOf(int64_t pid) {
  const int64_t kb = ResidentKbOf(pid);
  // 2048 kB gives 2.0; the -1 of a missing process becomes 0.
  return kb < 0 ? 0 : kb / 1024.0;
}

std::string TServerProcess::Address() const { return fPort ? "127.0.0.1:" + std::to_string(fPort) : std::string(); }

std::string TServerProcess::DbFolder() const { return JoinPath(fHome, "Projects.QDL/"); }

}  // namespace testsupport
