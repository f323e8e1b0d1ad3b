// Real peers written in Python for tests and benchmarks: an SMTP server
// (smtp_peer.py, on aiosmtpd) that logs what it receives as JSON lines, an
// HTTP server (http_peer.py) and a read-only anonymous FTP server
// (ftp_peer.py), each started on 127.0.0.1 at a free port.
//
//   testsupport::TSmtpPeer smtp({"--auth"});  // the script's own switches
//   ASSERT_TRUE(smtp.Started()) << smtp.Error();
//   ... send to smtp.Server() ...
//   auto mails = smtp.WaitEvents("message");
//
// A peer ends when the object goes.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <string>
#include <vector>

namespace testsupport {

// One Python peer process; its first output line is the port.
class TPythonPeer {
 public:
  TPythonPeer() = default;
  ~TPythonPeer();
  TPythonPeer(const TPythonPeer&) = delete;
  TPythonPeer& operator=(const TPythonPeer&) = delete;

  // Starts the script of this folder with the arguments; false (Error() set
  // from its error output) when it named no port.
  bool Start(const std::string& script, const QStringList& args);
  int Port() const { return fPort; }
  const std::string& Error() const { return fError; }

 private:
  QProcess fProcess;
  int fPort = 0;
  std::string fError;
};

// The SMTP peer and the events it logged.
class TSmtpPeer {
 public:
  explicit TSmtpPeer(const QStringList& options = {});
  bool Started() const { return fStarted; }
  std::string Error() const { return fPeer.Error(); }
  int Port() const { return fPeer.Port(); }
  std::string Server() const { return "127.0.0.1:" + std::to_string(Port()); }

  std::vector<QJsonObject> Events() const;
  std::vector<QJsonObject> Events(const char* kind) const;
  // The events of a kind once there are at least `count` (the peer writes
  // its log after answering, so the client may be a step ahead).
  std::vector<QJsonObject> WaitEvents(const char* kind, size_t count = 1) const;

 private:
  TPythonPeer fPeer;
  std::string fLog;
  bool fStarted = false;
};

// The HTTP peer.
class THttpPeer {
 public:
  THttpPeer();
  // Also serves the files of the folder (--site).
  explicit THttpPeer(const std::string& siteFolder);
  bool Started() const { return fStarted; }
  std::string Error() const { return fPeer.Error(); }
  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(fPeer.Port()) + path; }

 private:
  TPythonPeer fPeer;
  bool fStarted = false;
};

// The FTP peer serving a folder read-only to anonymous users; with a log
// file it appends the commands it receives (ReadRequestLog reads them:
// "cmd" and "arg").
class TFtpPeer {
 public:
  // `stall`: a command the peer never answers ("greeting": it never greets).
  explicit TFtpPeer(const std::string& siteFolder, const std::string& logFile = {}, const std::string& stall = {});
  bool Started() const { return fStarted; }
  std::string Error() const { return fPeer.Error(); }
  int Port() const { return fPeer.Port(); }
  std::string URL(const std::string& path) const { return "ftp://127.0.0.1:" + std::to_string(Port()) + path; }

 private:
  TPythonPeer fPeer;
  bool fStarted = false;
};

// The recipients of a recorded envelope, and a recorded message's lines.
std::vector<std::string> Strings(const QJsonArray& array);
std::vector<std::string> ContentLines(const QJsonObject& data);

// The requests http_peer.py (or the commands ftp_peer.py) wrote to its
// --log file, one object a line.
std::vector<QJsonObject> ReadRequestLog(const std::string& path);

}  // namespace testsupport
