// Real peers for the mail and download tests: small Python servers of ours
// (tests/core/smtp_peer.py on aiosmtpd, tests/core/http_peer.py) started on
// 127.0.0.1 at a free port, plus a self-signed test certificate made with
// OpenSSL at run time.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/MailSocket.h"
#include "platform/Paths.h"

namespace mailpeers {

// The folder of the peer scripts, fixed at configure time (a compiler cache
// may shorten __FILE__ to a path relative to the build folder).
inline std::string TestsDir() { return CV_TESTS_SOURCE_DIR "/core"; }

inline QString Python() {
  // Debian's interpreter carries the python3-aiosmtpd package.
  return FileExists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// A self-signed RSA certificate for "peer.test" in PEM files under the
// temporary folder.
inline bool MakeTestCertificate(std::string& certPath, std::string& keyPath) {
  certPath = JoinPath(TempDir(), "peer-cert.pem");
  keyPath = JoinPath(TempDir(), "peer-key.pem");
  if (FileExists(certPath) && FileExists(keyPath)) return true;
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = X509_new();
  if (!key || !cert) return false;
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("peer.test"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  bool ok = X509_sign(cert, key, EVP_sha256()) > 0;
  FILE* c = std::fopen(certPath.c_str(), "w");
  FILE* k = std::fopen(keyPath.c_str(), "w");
  ok = ok && c && k && PEM_write_X509(c, cert) && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
  if (c) std::fclose(c);
  if (k) std::fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

// A port on 127.0.0.1 where nothing listens (bound, then released).
inline int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t size = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// A listener on 127.0.0.1 that accepts connections (in the backlog) and
// never says anything.
class TSilentListener {
 public:
  TSilentListener() {
    fFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fFd, 8);
    socklen_t size = sizeof addr;
    ::getsockname(fFd, reinterpret_cast<sockaddr*>(&addr), &size);
    fPort = ntohs(addr.sin_port);
  }
  ~TSilentListener() { ::close(fFd); }
  int Port() const { return fPort; }

 private:
  int fFd = -1;
  int fPort = 0;
};

// One Python peer process; its first output line is the port.
class TPythonPeer {
 public:
  bool Start(const std::string& script, const QStringList& args) {
    QStringList all{QString::fromStdString(JoinPath(TestsDir(), script))};
    all += args;
    fProcess.setProcessChannelMode(QProcess::SeparateChannels);
    fProcess.start(Python(), all);
    if (!fProcess.waitForStarted(10000)) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fProcess.canReadLine() && std::chrono::steady_clock::now() < until) fProcess.waitForReadyRead(200);
    fPort = fProcess.readLine().trimmed().toInt();
    if (fPort <= 0) fError = fProcess.readAllStandardError().toStdString();
    return fPort > 0;
  }
  ~TPythonPeer() {
    fProcess.closeWriteChannel();
    if (!fProcess.waitForFinished(3000)) {
      fProcess.kill();
      fProcess.waitForFinished(3000);
    }
  }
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
  explicit TSmtpPeer(const QStringList& options = {}) {
    static int serial = 0;
    fLog = JoinPath(TempDir(), "smtp-peer-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".log");
    QStringList args{"--log", QString::fromStdString(fLog)};
    fStarted = fPeer.Start("smtp_peer.py", args + options);
  }
  bool Started() const { return fStarted; }
  std::string Error() const { return fPeer.Error(); }
  int Port() const { return fPeer.Port(); }
  std::string Server() const { return "127.0.0.1:" + std::to_string(Port()); }

  std::vector<QJsonObject> Events() const {
    std::vector<QJsonObject> events;
    std::ifstream in(fLog);
    std::string line;
    while (std::getline(in, line))
      events.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
    return events;
  }
  std::vector<QJsonObject> Events(const char* kind) const {
    std::vector<QJsonObject> found;
    for (const QJsonObject& e : Events())
      if (e.value("ev").toString() == kind) found.push_back(e);
    return found;
  }
  // The events of a kind once there are at least `count` (the peer writes
  // its log after answering, so the client may be a step ahead).
  std::vector<QJsonObject> WaitEvents(const char* kind, size_t count = 1) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<QJsonObject> found = Events(kind);
    while (found.size() < count && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      found = Events(kind);
    }
    return found;
  }

 private:
  TPythonPeer fPeer;
  std::string fLog;
  bool fStarted = false;
};

// The HTTP peer.
class THttpPeer {
 public:
  THttpPeer() { fStarted = fPeer.Start("http_peer.py", {}); }
  bool Started() const { return fStarted; }
  std::string Error() const { return fPeer.Error(); }
  std::string URL(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(fPeer.Port()) + path;
  }

 private:
  TPythonPeer fPeer;
  bool fStarted = false;
};

// A resolver that blocks until the test releases it, so a wait can be
// aborted while the look-up runs.
struct TBlockingResolver {
  struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Entered = false, Released = false;
  };
  std::shared_ptr<TGate> Gate = std::make_shared<TGate>();

  TMailResolver Resolver() const {
    return [gate = Gate](const std::string&, std::string& address) {
      std::unique_lock<std::mutex> lock(gate->Lock);
      gate->Entered = true;
      gate->Changed.notify_all();
      gate->Changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate->Released; });
      address = "127.0.0.1";
      return 0;
    };
  }
  bool WaitEntered() const {
    std::unique_lock<std::mutex> lock(Gate->Lock);
    return Gate->Changed.wait_for(lock, std::chrono::seconds(10), [&] { return Gate->Entered; });
  }
  void Release() const {
    std::lock_guard<std::mutex> lock(Gate->Lock);
    Gate->Released = true;
    Gate->Changed.notify_all();
  }
  ~TBlockingResolver() { Release(); }
};


// The recipients of a recorded envelope, and a recorded message's lines.
inline std::vector<std::string> Strings(const QJsonArray& array) {
  std::vector<std::string> out;
  for (const auto& v : array) out.push_back(v.toString().toStdString());
  return out;
}
inline std::vector<std::string> ContentLines(const QJsonObject& data) {
  std::vector<std::string> lines;
  for (const QString& line : data.value("content").toString().split("\r\n")) lines.push_back(line.toStdString());
  return lines;
}

}  // namespace mailpeers
