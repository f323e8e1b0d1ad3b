/*
 * Wraps the POSIX socket calls and ties a socket's readiness to Qt's event loop. A TSocketEvents
 * holds one read and one write notifier, whose activations reach the handler through a weak
 * pointer, so delivery ends once the destructor drops the strong one. It does not close its
 * descriptor: the caller destroys the object first, then calls CloseSocket. The free functions
 * open and query descriptors and convert addresses.
 */
#include "core/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

struct TSocketEvents::TImpl {
  QSocketNotifier* Read = nullptr;
  QSocketNotifier* Write = nullptr;
  // Shared with the notifiers' connections, so that a handler that destroys
  // this object while a notifier is still delivering finds it cleared.
  std::shared_ptr<THandler> Handler;
};

TSocketEvents::TSocketEvents(int socket, THandler handler) : fSocket(socket), fImpl(std::make_unique<TImpl>()) {
  fImpl->Handler = std::make_shared<THandler>(std::move(handler));
  std::weak_ptr<THandler> weak = fImpl->Handler;
  auto make = [&](QSocketNotifier::Type type, int event) {
    auto* n = new QSocketNotifier(static_cast<qintptr>(socket), type);
    n->setEnabled(false);
    // The lambda captures no pointer to this object, and lock() holds the handler for the length
    // of the call. A handler that deletes its own TSocketEvents thus goes on running in a live
    // std::function.
    QObject::connect(n, &QSocketNotifier::activated, [weak, event](QSocketDescriptor, QSocketNotifier::Type) {
      if (std::shared_ptr<THandler> h = weak.lock(); h && *h) (*h)(event);
    });
    return n;
  };
  fImpl->Read = make(QSocketNotifier::Read, seRead);
  fImpl->Write = make(QSocketNotifier::Write, seWrite);
}

TSocketEvents::~TSocketEvents() {
  fImpl->Handler.reset();
  for (QSocketNotifier* n : {fImpl->Read, fImpl->Write}) {
    // Disabling comes first because deleteLater only takes effect once the event loop runs again,
    // and the caller may close the descriptor before that.
    n->setEnabled(false);
    n->deleteLater();  // it may be the one delivering right now
  }
}

void TSocketEvents::WatchRead(bool on) {
  if (fImpl->Read->isEnabled() != on) fImpl->Read->setEnabled(on);
}

void TSocketEvents::WatchWrite(bool on) {
  if (fImpl->Write->isEnabled() != on) fImpl->Write->setEnabled(on);
}

bool TSocketEvents::WatchingWrite() const { return fImpl->Write->isEnabled(); }

int OpenTcpSocket() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  const int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return s;
}

int SocketErrno() { return errno; }

int PendingSocketError(int socket) {
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR also clears it, so a caller has to keep the result: a second call no longer
  // reports the same failure.
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

void CloseSocket(int socket) {
  if (socket < 0) return;
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}

bool ParseDottedIPv4(const std::string& text, in_addr& address) {
  return !text.empty() && ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

std::string DottedIPv4(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

sockaddr_in MakeSockAddr(const in_addr& address, uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr = address;
  a.sin_port = htons(port);
  return a;
}

void SplitHostPort(const std::string& text, uint16_t defaultPort, std::string& host, uint16_t& port) {
  port = defaultPort;
  const size_t colon = text.find(':');
  host = text.substr(0, colon);
  if (colon == std::string::npos) return;
  const std::string digits = text.substr(colon + 1);
  // Five digits at most keep std::stoi within int. "mail:" and "mail:25x" leave here with the
  // default port, and "mail:70000" keeps it through the range check below.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return;
  const int value = std::stoi(digits);
  if (value <= 65535) port = static_cast<uint16_t>(value);
}
