/*
 * Lets one copy of the program own a lock file and has later copies pass their requests to it over
 * a local socket. Opening fills in the guard's names, takes the lock and, as owner, listens; a
 * copy that finds the lock held connects, sends one encoded request and disconnects, and that
 * disconnect makes the owner act on it. The state sits in the caller's guard, to which the
 * server's callbacks keep a plain pointer, so the guard must stay at its address until
 * CloseSingleInstance.
 */
#include "core/SingleInstance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <memory>

#include "core/ErrorRec.h"
#include "core/debug.h"
#include "platform/Paths.h"

namespace {

constexpr int kConnectTries = 12;  // 12 x 50 ms: the owner may be between lock and listen
constexpr int kSendWaitMs = 300;

// Mixes in each byte by xor and a multiplication that wraps at 64 bits. Copies of the program must
// compute the same value, because it is part of the socket name by which they find each other.
uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// A file-name-safe form of the guard name.
std::string SafeBase(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '{' || c == '}' || c == '-' || c == '_' || c == '.';
    // Replaced one for one: "a/b c" becomes "a_b_c".
    if (!ok) c = '_';
  }
  return out.empty() ? std::string("instance") : out;
}

void Prepare(const std::string& name, TSingleInstanceGuard& guard) {
  const std::string base = SafeBase(name);
  const std::string folder = DataDir();
  guard.LockPath = JoinPath(folder, base + ".lock");
  // Socket names live in the system's temporary folder, shared by all users
  // and data folders: the user id and a hash of name and folder keep them apart.
  guard.ServerName = fmt::sprintf("cv-%u-%016x", static_cast<unsigned>(getuid()),
                                  Fnv1a(name + '\n' + folder));
}

// May be called again: an owner returns at once, and a descriptor left by a refused attempt is
// reused. On failure OpenSingleInstance reads errno, so nothing that could change it may run after
// the failed call.
bool Lock(TSingleInstanceGuard& guard) {
  if (guard.Owner) return true;
  if (guard.LockFd < 0) {
    // Without O_CLOEXEC a child program would inherit the descriptor and could keep the lock held
    // after this process has ended.
    guard.LockFd = ::open(guard.LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (guard.LockFd < 0) return false;
  }
  // LOCK_NB makes a held lock fail at once instead of waiting; only a call interrupted by a signal
  // is repeated.
  while (::flock(guard.LockFd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  guard.Owner = true;
  return true;
}

// Collects the request until the later copy closes the connection, then
// acts on it; a request past the limit is dropped with the connection.
void ServeConnection(QLocalSocket* socket, TSingleInstanceGuard* guard) {
  // Both callbacks share the buffer and the flag, which live as long as one of them does.
  auto request = std::make_shared<QByteArray>();
  auto done = std::make_shared<bool>(false);
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, request, done] {
    if (*done) return;
    request->append(socket->readAll());
    if (static_cast<size_t>(request->size()) > kMaxInstanceRequest) {
      DSA("Instance request refused: more than %d bytes", static_cast<int>(kMaxInstanceRequest));
      *done = true;
      // The flag is set before the abort, which raises disconnected; that handler would otherwise
      // decode the refused bytes.
      socket->abort();
    }
  });
  QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, guard, request, done] {
    // Not deleted directly, because the socket is still emitting this signal.
    socket->deleteLater();
    if (*done) return;
    *done = true;
    request->append(socket->readAll());
    std::vector<TShellMacro> macros;
    // A request that does not decode is dropped whole, and the window is not asked forward either.
    if (!DecodeInstanceRequest(std::string_view(request->constData(), static_cast<size_t>(request->size())), macros))
      return;
    DS("Another copy of the program asked this one to come forward");
    if (guard->OnComeForward) guard->OnComeForward();
    for (const TShellMacro& macro : macros)
      if (guard->OnShellMacro) guard->OnShellMacro(macro);
  });
}

bool Listen(TSingleInstanceGuard& guard) {
  // We hold the lock, so any socket left under this name belongs to a dead owner.
  QLocalServer::removeServer(QString::fromStdString(guard.ServerName));
  auto* server = new QLocalServer;
  // Must be set before listen, which creates the socket with these access rights.
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(QString::fromStdString(guard.ServerName))) {
    DSA("OpenSingleInstance listen failed: %s", server->errorString().toStdString());
    delete server;
    return false;
  }
  TSingleInstanceGuard* g = &guard;
  // One signal may stand for several waiting connections, so the loop empties the queue.
  QObject::connect(server, &QLocalServer::newConnection, server, [server, g] {
    while (QLocalSocket* socket = server->nextPendingConnection()) ServeConnection(socket, g);
  });
  guard.Server = server;
  return true;
}

void AskOwnerToComeForward(const TSingleInstanceGuard& guard) {
  QLocalSocket socket;
  // A failed try waits up to 100 ms for the connection and then pauses 50 ms, so 12 tries wait
  // about 1.8 seconds at most.
  for (int attempt = 0; attempt < kConnectTries; ++attempt) {
    socket.connectToServer(QString::fromStdString(guard.ServerName));
    if (socket.waitForConnected(100)) break;
    QThread::msleep(50);
  }
  if (socket.state() != QLocalSocket::ConnectedState) {
    DS("OpenSingleInstance: the running copy did not answer");
    return;
  }
  const std::string request = EncodeInstanceRequest(guard.Forward);
  socket.write(request.data(), static_cast<qint64>(request.size()));
  // Ends when all is written, or when a wait of 300 ms brings no progress.
  while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kSendWaitMs)) {
  }
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kSendWaitMs);
}

}  // namespace

std::string SingleInstanceName(const std::string& text) {
  std::string name = text;
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

bool TryLockSingleInstance(const std::string& name, TSingleInstanceGuard& guard) {
  if (guard.LockPath.empty()) Prepare(SingleInstanceName(name), guard);
  return Lock(guard);
}

bool OpenSingleInstance(const std::string& name, TSingleInstanceGuard& guard) {
  if (guard.LockPath.empty()) Prepare(SingleInstanceName(name), guard);
  if (!Lock(guard)) {
    // An open lock file with EWOULDBLOCK means that another copy holds the lock. Any other failure
    // is an error of its own, and no copy is asked forward.
    if (guard.LockFd < 0 || errno != EWOULDBLOCK) {
      DSA("OpenSingleInstance cannot lock %s: errno %d", guard.LockPath, errno);
      return false;
    }
    AskOwnerToComeForward(guard);
    return false;
  }
  if (guard.Server) return true;
  if (!Listen(guard)) {
    // An owner that cannot listen gives the lock back, so that it does not block later copies it
    // could never answer.
    CloseSingleInstance(guard);
    return false;
  }
  return true;
}

void CloseSingleInstance(TSingleInstanceGuard& guard) {
  // The socket goes before the lock: in the other order a new owner could already be listening
  // under the same name when this one removes it.
  delete guard.Server;  // closes and removes the socket
  guard.Server = nullptr;
  if (guard.LockFd >= 0) {
    if (guard.Owner) ::flock(guard.LockFd, LOCK_UN);
    ::close(guard.LockFd);
  }
  guard.LockFd = -1;
  guard.Owner = false;
  // An empty path makes the next open prepare the names again; the callbacks and Forward are kept.
  guard.LockPath.clear();
  guard.ServerName.clear();
}
