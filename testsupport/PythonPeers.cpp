/*
 * Starts Python scripts as child processes and reads back what they log. TPythonPeer does the
 * process work: it launches a script, takes the port from its first output line and ends it on
 * destruction. The SMTP, HTTP and FTP peers add just their script name and switches and remember
 * whether the start succeeded. Logs are files of one JSON object a line, which the readers parse
 * afresh on each call.
 */
#include "testsupport/PythonPeers.h"

#include <unistd.h>

#include <QFile>
#include <QJsonDocument>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/Paths.h"

namespace testsupport {

namespace {
QString Python() {
  // Debian's interpreter carries the python3-aiosmtpd package.
  return FileExists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}
}  // namespace

bool TPythonPeer::Start(const std::string& script, const QStringList& args) {
  // The folder is fixed at configure time (a compiler cache may shorten
  // __FILE__ to a path relative to the build folder).
  QStringList all{QString::fromStdString(JoinPath(CV_TESTSUPPORT_DIR, script))};
  all += args;
  // Keeps warnings on the error output from being read as the port line.
  fProcess.setProcessChannelMode(QProcess::SeparateChannels);
  fProcess.start(Python(), all);
  if (!fProcess.waitForStarted(10000)) return false;
  // The wait is for a complete line, as output may arrive in pieces. If none comes in 20 seconds,
  // readLine yields nothing usable, toInt gives 0 and the start counts as failed.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fProcess.canReadLine() && std::chrono::steady_clock::now() < until) fProcess.waitForReadyRead(200);
  fPort = fProcess.readLine().trimmed().toInt();
  if (fPort <= 0) fError = fProcess.readAllStandardError().toStdString();
  return fPort > 0;
}

TPythonPeer::~TPythonPeer() {
  // End of input comes first, giving the script a chance to finish by itself; after three seconds
  // it is killed, and the second wait collects it.
  fProcess.closeWriteChannel();
  if (!fProcess.waitForFinished(3000)) {
    fProcess.kill();
    fProcess.waitForFinished(3000);
  }
}

TSmtpPeer::TSmtpPeer(const QStringList& options) {
  // Together with the process id this gives each peer a log of its own, such as
  // smtp-peer-4711-1.log and then smtp-peer-4711-2.log, across parallel test processes too.
  static int serial = 0;
  fLog = JoinPath(TempDir(), "smtp-peer-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".log");
  QStringList args{"--log", QString::fromStdString(fLog)};
  fStarted = fPeer.Start("smtp_peer.py", args + options);
}

// A log that does not exist yet gives an empty list. A line that does not parse, such as one half
// written, becomes an empty object, which the overload by kind filters out.
std::vector<QJsonObject> TSmtpPeer::Events() const {
  std::vector<QJsonObject> events;
  std::ifstream in(fLog);
  std::string line;
  while (std::getline(in, line)) events.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
  return events;
}

std::vector<QJsonObject> TSmtpPeer::Events(const char* kind) const {
  std::vector<QJsonObject> found;
  for (const QJsonObject& e : Events())
    if (e.value("ev").toString() == kind) found.push_back(e);
  return found;
}

// Polls every 10 ms for up to ten seconds and then returns what there is, which may be fewer than
// `count`, so callers must check the size.
std::vector<QJsonObject> TSmtpPeer::WaitEvents(const char* kind, size_t count) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<QJsonObject> found = Events(kind);
  while (found.size() < count && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    found = Events(kind);
  }
  return found;
}

THttpPeer::THttpPeer() { fStarted = fPeer.Start("http_peer.py", {}); }

THttpPeer::THttpPeer(const std::string& siteFolder) {
  fStarted = fPeer.Start("http_peer.py", {QStringLiteral("--site"), QString::fromStdString(siteFolder)});
}

TFtpPeer::TFtpPeer(const std::string& siteFolder, const std::string& logFile, const std::string& stall) {
  QStringList args{QStringLiteral("--site"), QString::fromStdString(siteFolder)};
  if (!logFile.empty()) args += {QStringLiteral("--log"), QString::fromStdString(logFile)};
  if (!stall.empty()) args += {QStringLiteral("--stall"), QString::fromStdString(stall)};
  fStarted = fPeer.Start("ftp_peer.py", args);
}

std::vector<std::string> Strings(const QJsonArray& array) {
  std::vector<std::string> out;
  for (const auto& v : array) out.push_back(v.toString().toStdString());
  return out;
}

// Empty parts are kept: "a\r\nb\r\n" gives "a", "b" and "", and missing content gives one empty
// line.
std::vector<std::string> ContentLines(const QJsonObject& data) {
  std::vector<std::string> lines;
  for (const QString& line : data.value("content").toString().split("\r\n")) lines.push_back(line.toStdString());
  return lines;
}

// A file that cannot be opened gives an empty list, the same as an empty log.
std::vector<QJsonObject> ReadRequestLog(const std::string& path) {
  std::vector<QJsonObject> out;
  QFile file(QString::fromStdString(path));
  if (file.open(QIODevice::ReadOnly))
    for (const QByteArray& line : file.readAll().split('\n'))
      if (!line.isEmpty()) out.push_back(QJsonDocument::fromJson(line).object());
  return out;
}

}  // namespace testsupport
