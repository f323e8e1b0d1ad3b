// One run of a program of ours to its end (cvserver, cvclient, the program
// with the switch "u"), on a data folder given by CORVALLUMEN_HOME, with
// what it printed and its exit code.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <string>

namespace servertest {

struct TToolRun {
  int ExitCode = -1;  // -1 when it did not end in time, -2 when it crashed
  std::string Out, Err;
};

inline TToolRun RunTool(const char* program, const QStringList& arguments, const std::string& home,
                        const std::string& workingFolder = {}, int ms = 60000) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("CORVALLUMEN_HOME", QString::fromStdString(home));
  // Nothing of ours that runs to its end needs a display.
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
  process.setProcessEnvironment(env);
  if (!workingFolder.empty()) process.setWorkingDirectory(QString::fromStdString(workingFolder));
  process.start(program, arguments);
  process.closeWriteChannel();
  TToolRun run;
  if (!process.waitForFinished(ms)) {
    process.kill();
    process.waitForFinished(5000);
    return run;
  }
  run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  run.Out = process.readAllStandardOutput().toStdString();
  run.Err = process.readAllStandardError().toStdString();
  return run;
}

}  // namespace servertest
