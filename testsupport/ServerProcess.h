// The server program (cvserver) in a process of its own: the one way tests
// and benchmarks start it.
//
//   testsupport::TServerProcess server(home);  // its data folder, made when missing
//   if (!server.Start()) ...;                   // waits for "READY"; Err() holds its error output
//   client.Connect(server.Address());           // "127.0.0.1:<port>"
//   server.Stop();                              // SIGTERM: true when it said "STOPPED" and exited 0
//
// Without a "-ports" switch among the arguments it listens on a free
// loopback port. The process is killed (SIGKILL) when the object goes.
//
// It runs on the processors CV_BENCH_SERVER_CPUS names when that is set
// (ProcessorPinning.h); a value that names none fails the start.
//
// UseFaults(true) starts the same program with the table layer's write
// faults under the test's control instead (testsupport/cvserver_faults.cc):
//   server.Tell("fail ENOSPC 20000", "FAULT ARMED");  // writes fail after 20000 bytes
#pragma once

#include <QProcess>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class TServerProcess {
 public:
  explicit TServerProcess(std::string home);
  ~TServerProcess();
  TServerProcess(const TServerProcess&) = delete;
  TServerProcess& operator=(const TServerProcess&) = delete;

  // Starts it with the arguments and waits for "READY"; false (with its
  // output kept) when it ended or fell silent first.
  bool Start(std::vector<std::string> args = {});
  // Runs it to its end (a start that must fail); the exit code, -1 when it
  // started after all.
  int RunToEnd(std::vector<std::string> args = {});
  // An orderly stop (SIGTERM); true when it said "STOPPED" and exited 0.
  bool Stop();
  // Waits for it to end by itself (an administrator's close); the same
  // answer as Stop.
  bool WaitStopped(int timeoutMs = 20000);
  void Kill();

  // Writes integer machine settings (core/OSettings.h's key) into the
  // registry of its data folder, for its next start; the calling process's
  // own registry is read again afterwards. False when they were not written.
  bool SetMachineSettings(const std::map<std::string, int32_t>& values);

  // The next Start runs the program with write faults (or cvserver again).
  void UseFaults(bool on) { fFaults = on; }
  // Writes the line to its standard input and waits until its output says
  // `answer`; false when it did not.
  bool Tell(const std::string& line, const std::string& answer);

  // Where it listens when the port was chosen here; "" and 0 otherwise.
  std::string Address() const;
  int Port() const { return fPort; }
  // Its process id while it runs, else 0.
  int64_t Pid() const;
  // Its resident memory (VmRSS of /proc/<pid>/status) in kB; -1 when it
  // does not run.
  int64_t ResidentKb() const { return ResidentKbOf(Pid()); }
  // The same in MB; 0 when it does not run.
  double ResidentMB() const { return ResidentMBOf(Pid()); }
  // The same of the process `pid` (any thread).
  static int64_t ResidentKbOf(int64_t pid);
  static double ResidentMBOf(int64_t pid);
  // Its error output, read up to "READY" and after it stopped.
  const std::string& Err() const { return fErr; }
  const std::string& Home() const { return fHome; }
  std::string DbFolder() const;

 private:
  bool StartOnce(const std::vector<std::string>& args);
  void ReportStopFailure(const std::string& how) const;

  std::string fHome;
  bool fFaults = false;
  int fPort = 0;
  std::unique_ptr<QProcess> fProcess;
  std::string fOut, fErr;
};

}  // namespace testsupport
