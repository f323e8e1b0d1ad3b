/*
 * Runs one application as a child process and reports its end through OnEnded. Start launches it;
 * the finished signal then leads to Finished, which tells a hand-over from a normal end. A program
 * that fails to start emits no finished signal, so only Start reports it.
 */
#include "platform/DesktopLauncher.h"

#include <QStringList>

TDesktopProcess::TDesktopProcess(std::vector<std::string> argv, std::function<bool()> unchanged)
    : fArgv(std::move(argv)), fUnchanged(std::move(unchanged)), fProcess(new QProcess) {
  fProcess->setStandardInputFile(QProcess::nullDevice());
  fProcess->setStandardOutputFile(QProcess::nullDevice());
  fProcess->setStandardErrorFile(QProcess::nullDevice());
  connect(fProcess, &QProcess::finished, this, [this](int, QProcess::ExitStatus) { Finished(); });
}

TDesktopProcess::~TDesktopProcess() {
  // The application belongs to the user: ending the watch must not end it
  // (and lose what it holds), so its process object goes when it exits.
  fProcess->disconnect(this);
  if (fProcess->state() == QProcess::NotRunning) {
    delete fProcess;
    return;
  }
  QObject::connect(fProcess, &QProcess::finished, fProcess, &QObject::deleteLater);
}

bool TDesktopProcess::Start(std::string& error) {
  if (fArgv.empty()) {
    error = "no application";
    return false;
  }
  QStringList args;
  for (size_t i = 1; i < fArgv.size(); ++i) args << QString::fromStdString(fArgv[i]);
  // Started before the launch, so elapsed() is valid however soon the process ends.
  fClock.start();
  fProcess->start(QString::fromStdString(fArgv[0]), args, QIODevice::ReadOnly);
  if (!fProcess->waitForStarted(10000)) {
    error = fProcess->errorString().toStdString();
    return false;
  }
  return true;
}

bool TDesktopProcess::Running() const { return fProcess->state() != QProcess::NotRunning && !fEnded; }

qint64 TDesktopProcess::ProcessId() const { return fProcess->processId(); }

void TDesktopProcess::Finished() {
  if (fEnded) return;
  fEnded = true;
  // An exit after 500 ms with the file unchanged gives true; from 2000 ms on the check is not even
  // called, and an empty check gives false.
  const bool handedOver = fClock.elapsed() < kHandOverMs && fUnchanged && fUnchanged();
  if (OnEnded) OnEnded(handedOver);
}
