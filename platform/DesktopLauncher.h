// Hands a file to a desktop application.
//
// The application the desktop names for the file's type runs as a process
// of our own (the caller resolves the command line: the default
// application's desktop entry), so its exit says the user is done with the
// file. An application that ends within two seconds without touching the file
// most likely handed it to an instance already running: the launch then
// counts as one without a process, and the caller watches the file instead.
// Viewing and "Open with" take the same road: a process we watch, rather
// than xdg-open, which would pick the same application and keep no process.
//
// Nothing here decides what may be started: callers refuse executable
// content before they get here. GUI thread only (the process lives there).
#pragma once

#include <QObject>
#include <QProcess>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// How long an application must run to count as the one showing the file.
constexpr int kHandOverMs = 2000;

class TDesktopProcess : public QObject {
  Q_OBJECT

 public:
  // Starts argv[0] with the other arguments. `unchanged` says, when the
  // process ends early, whether the file is still as it was at the start.
  TDesktopProcess(std::vector<std::string> argv, std::function<bool()> unchanged);
  ~TDesktopProcess() override;
  // False with the reason when the program could not be started.
  bool Start(std::string& error);
  // Called once when the application let go of the file: `handedOver` is
  // true when it ended early leaving the file alone (no process watches it).
  std::function<void(bool handedOver)> OnEnded;
  bool Running() const;
  qint64 ProcessId() const;

 private:
  void Finished();
  std::vector<std::string> fArgv;
  std::function<bool()> fUnchanged;
  QProcess* fProcess;  // outlives us while the application still runs
  QElapsedTimer fClock;
  bool fEnded = false;
};
