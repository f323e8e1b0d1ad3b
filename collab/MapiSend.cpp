/*
 * Passes a prepared mail to an external program and reports how that went. Start turns the job
 * into an argument list and launches the process; the process signals then lead either to success
 * or to Fail. Both ways set fFinished and emit Done, so a listener tells them apart by whether
 * Failure() is empty. The signals need a running event loop.
 */
#include "collab/MapiSend.h"

#include <QCoreApplication>

#include "core/ErrorRec.h"
#include "core/debug.h"

bool HandOverAddress(const std::string& address) {
  const size_t at = address.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.front() == '-') return false;
  // The unsigned type matters: as signed chars, UTF-8 bytes from 0x80 up would be negative and be
  // refused by the c <= ' ' test.
  for (const unsigned char c : address)
    if (c <= ' ' || c == 0x7F || c == '<' || c == '>' || c == '"' || c == ',' || c == ';') return false;
  return true;
}

QStringList HandOverArguments(const TSendFileParams& params) {
  QStringList args;
  const auto addresses = [](const std::vector<TSendFilePerson>& people, const char* option, QStringList& out) {
    for (const TSendFilePerson& person : people) {
      if (!HandOverAddress(person.Address)) {
        DSA("Mail hand-over: \"%s\" is not an address, left out", person.Address);
        continue;
      }
      // The option is repeated for each address, as in "--cc a@x --cc b@y". The To addresses pass
      // null and stand bare.
      if (option) out << option;
      out << QString::fromStdString(person.Address);
    }
  };
  addresses(params.CC(), "--cc", args);
  addresses(params.BCC(), "--bcc", args);
  if (!params.Subject.empty()) args << "--subject" << QString::fromStdString(params.Subject);
  if (!params.Text.empty()) args << "--body" << QString::fromStdString(params.Text);
  for (const TSendFileObj& file : params.Attachments()) args << "--attach" << QString::fromStdString(file.Path);
  addresses(params.To(), nullptr, args);
  return args;
}

std::string HandOverExitText(int exitCode) {
  switch (exitCode) {
    case 0: return {};
    case 1: return "the mail program refused the mail's details";
    case 2: return "an attached file could not be found";
    case 3: return "no mail program is set up on this computer";
    case 4: return "the mail program could not be started";
    case 5: return "the mail program may not be used by this account";
    default: return "the mail program ended with code " + std::to_string(exitCode);
  }
}

TMailHandOver::TMailHandOver(TSendFileParams&& params, QObject* parent) : QObject(parent), fParams(std::move(params)) {
  // A process that fails to start emits no finished signal, so that case is caught here. A crash
  // does emit finished and is handled there, which avoids reporting it twice.
  connect(&fProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) Fail(std::string(kMailHandOverProgram) + " could not be started");
  });
  connect(&fProcess, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit)
      Fail(std::string(kMailHandOverProgram) + " stopped unexpectedly");
    else if (exitCode != 0)
      Fail(HandOverExitText(exitCode));
    else {
      fFinished = true;
      Q_EMIT Done();
    }
  });
}

TMailHandOver::~TMailHandOver() {
  // A program still running is killed and given up to 2000 ms to end before fParams and its
  // attachments are destroyed.
  if (fProcess.state() != QProcess::NotRunning) {
    fProcess.kill();
    fProcess.waitForFinished(2000);
  }
}

void TMailHandOver::Start() {
  fProcess.setProgram(kMailHandOverProgram);
  fProcess.setArguments(HandOverArguments(fParams));
  // With the null device as input, a program that reads standard input gets end of file instead of
  // waiting.
  fProcess.setStandardInputFile(QProcess::nullDevice());
  fProcess.start();
}

void TMailHandOver::Fail(const std::string& cause) {
  // The first result stands. The flag and the text are set before Done is emitted, so its
  // receivers can read both.
  if (fFinished) return;
  fFinished = true;
  fFailure = "The mail could not be handed to your mail program: " + cause;
  DoError(kMailHandOverFailed, 0, fFailure);
  Q_EMIT Done();
}

// No thread is made here: QProcess works asynchronously on the caller's event loop. The caller can
// connect to Done only after Start has run, so Finished() tells whether a result is already in.
TMailHandOver* MapiSendInThread(TSendFileParams&& params) {
  auto* handOver = new TMailHandOver(std::move(params), QCoreApplication::instance());
  handOver->Start();
  return handOver;
}
