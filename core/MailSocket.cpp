/*
 * Runs one TCP session, optionally under TLS, on a non-blocking socket whose waits go through
 * WaitFd. Open resolves the server and creates the socket, Connect links it, and a protocol class
 * then exchanges data with SendBytes, WaitForData and ReceiveSome, calling StartTls on the
 * connected socket when it wants encryption. The inner steps throw through Raise, and Guard turns
 * the throw into a false result and a stored failure. An abort stays in force, as a flag and a
 * readable eventfd, until Reset clears both.
 */
#include "core/MailSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cxxabi.h>
#include <fmt/printf.h>
#include <fstream>
#include <memory>
#include <thread>
#include <typeinfo>

#include "core/ErrorRec.h"

namespace {

const char* KindClassName(TMailErrorKind kind) {
  switch (kind) {
    case TMailErrorKind::Mail: return "EMailError";
    case TMailErrorKind::Socket: return "ESocketError";
    case TMailErrorKind::Canceled: return "ECanceledError";
    case TMailErrorKind::TimedOut: return "ETimedOutError";
    default: return "Exception";
  }
}

std::string TypeName(const std::type_info& type) {
  int status = 0;
  // The demangler returns a malloc'ed buffer, hence the free deleter; if it fails, the raw type
  // name is used.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : type.name();
}

void SignalFd(int fd) {
  // An eventfd takes an 8-byte number that is added to its counter; it stays readable until the
  // counter is read.
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

void DrainFd(int fd) {
  uint64_t value;
  // The descriptor does not block, so reading an empty counter fails and ends the loop.
  while (::read(fd, &value, sizeof value) > 0) {
  }
}

// One host look-up on a helper thread. The state outlives an abandoned
// wait: the thread holds it until it has signalled.
struct TLookup {
  int Fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  int Error = 0;
  std::string Address;
  ~TLookup() {
    if (Fd >= 0) ::close(Fd);
  }
};

// "host:port": the port when the text after the only ":" is a number from
// 1 to 65535; -1 when the port part is malformed; 0 without a port.
int SplitHostPort(const std::string& server, std::string& host) {
  // "mail:25" gives "mail" and 25, and "mail:" gives -1. Text with a second colon, such as "::1",
  // is returned whole as the host with 0.
  const size_t colon = server.find(':');
  host = server;
  if (colon == std::string::npos || server.find(':', colon + 1) != std::string::npos) return 0;
  host = server.substr(0, colon);
  const std::string port = server.substr(colon + 1);
  // At most five digits keep std::stoi within int; a value like 70000 gets past this line and
  // fails the range check below.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return -1;
  const int value = std::stoi(port);
  return value >= 1 && value <= 65535 ? value : -1;
}

SSL_CTX* NewClientContext() {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context) SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
  return context;
}

}  // namespace

int SystemMailResolver(const std::string& host, std::string& address) {
  addrinfo hints{};
  // Asking for IPv4 only is what allows the result's address to be read as a sockaddr_in below.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (rc != 0) return rc;
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
  ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
  ::freeaddrinfo(list);
  address = text;
  return 0;
}

std::string WinsockErrorText(int code, const char* format) {
  return code == 0 ? std::string() : fmt::sprintf(format, code);
}

void SplitAddress(const std::string& entry, std::string& address, std::string& name) {
  const size_t bar = entry.find('|');
  // Without a bar, `bar` is npos and substr takes the whole entry.
  address = entry.substr(0, bar);
  name = bar == std::string::npos ? std::string() : entry.substr(bar + 1);
}

// ---------------------------------------------------------------------------

TMailBase::TMailBase() : fAbortFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TMailBase::~TMailBase() {
  // The derived part is already gone here, so the base version is named explicitly. It frees the
  // TLS object before the context is released.
  TMailBase::Close();
  if (fSslContext) SSL_CTX_free(fSslContext);
  if (fAbortFd >= 0) ::close(fAbortFd);
  if (!LogFileName.empty()) {
    std::ofstream out(LogFileName, std::ios::binary | std::ios::trunc);
    for (const std::string& line : SessionLog) out << line << "\r\n";
  }
}

uint16_t TMailBase::FailureCode(TMailErrorKind kind) {
  switch (kind) {
    case TMailErrorKind::Socket: return 5066;
    case TMailErrorKind::TimedOut: return 5067;
    case TMailErrorKind::Mail: return 5068;
    // A cancel has no code of its own and shares this one with the remaining kinds.
    default: return 5065;
  }
}

void TMailBase::Raise(TMailErrorKind kind, std::string message, std::string className) {
  TMailFailure failure;
  failure.Kind = kind;
  failure.ClassName = className.empty() ? KindClassName(kind) : std::move(className);
  failure.Message = std::move(message);
  throw EMailFailure(std::move(failure));
}

bool TMailBase::Guard(const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const EMailFailure& e) {
    NoteFailure(e.Failure);
  } catch (const std::exception& e) {
    // typeid on the reference gives the thrown object's own type, so the failure carries the name
    // of the derived class. Anything not derived from std::exception passes through Guard.
    NoteFailure({TMailErrorKind::Other, TypeName(typeid(e)), e.what()});
  }
  return false;
}

void TMailBase::NoteFailure(const TMailFailure& failure) {
  fFailure = failure;
  SetLastErr(FailureCode(failure.Kind), 0, failure.Message);
}

void TMailBase::Reset() {
  fAborted = false;
  // The counter must be emptied along with the flag: a leftover count would cancel the first wait
  // of the next session.
  if (fAbortFd >= 0) DrainFd(fAbortFd);
  fFailure = {};
}

void TMailBase::Abort() {
  // The flag is set before the signal, so a wait that is woken, or that starts later, finds it
  // already set.
  fAborted = true;
  if (fAbortFd >= 0) SignalFd(fAbortFd);
}

bool TMailBase::Open() {
  return Guard([this] { DoOpen(); });
}

bool TMailBase::Connect() {
  return Guard([this] { DoConnect(); });
}

void TMailBase::Close() {
  // The TLS object refers to the socket, so it goes first. Resetting the fields makes a repeated
  // Close harmless and lets Open start over.
  if (fSsl) {
    SSL_free(fSsl);
    fSsl = nullptr;
  }
  if (fSocket >= 0) ::close(fSocket);
  fSocket = -1;
  fConnected = false;
}

TMailBase::TDeadline TMailBase::StartTimer() const {
  // A TimeOut of zero or less gives a deadline of now, which WaitFd reports as timed out without
  // polling.
  return std::chrono::steady_clock::now() + std::chrono::seconds(TimeOut > 0 ? TimeOut : 0);
}

TMailBase::TWaitResult TMailBase::WaitFd(int fd, short events, TDeadline deadline, short* revents) {
  for (;;) {
    if (fAborted) return wrAborted;
    // The remaining time is worked out anew on each turn, so interruptions by signals do not
    // lengthen the wait. Less than a whole millisecond counts as none.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return wrTimedOut;
    // poll ignores a negative descriptor, so without an eventfd an abort is noticed only by the
    // flag checks around the poll.
    pollfd fds[2] = {{fd, events, 0}, {fAbortFd, POLLIN, 0}};
    // The cap keeps the value within int; a longer wait simply takes another turn of the loop.
    const int n = ::poll(fds, 2, static_cast<int>(std::min<int64_t>(left.count(), 1 << 30)));
    if (n < 0 && errno != EINTR) return wrTimedOut;
    if (fAborted || (fds[1].revents & POLLIN)) return wrAborted;
    // Error and hang-up events count as ready too, so the caller has to learn the actual outcome
    // from its next socket call.
    if (n > 0 && fds[0].revents) {
      if (revents) *revents = fds[0].revents;
      return wrReady;
    }
  }
}

void TMailBase::RaiseWaitEnd(TWaitResult result) {
  if (result == wrAborted) Raise(TMailErrorKind::Canceled, kCanceledText);
  Raise(TMailErrorKind::TimedOut, kTimedOutText);
}

int TMailBase::SocketError() const {
  int error = 0;
  socklen_t size = sizeof error;
  // Reading SO_ERROR also clears it, so the value has to be used from this one call.
  if (::getsockopt(fSocket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

void TMailBase::DoOpen() {
  // Opening again drops an earlier connection but leaves an abort in force; only Reset lifts that.
  Close();
  std::string host;
  const int port = SplitHostPort(Server, host);
  if (port < 0) Raise(TMailErrorKind::Mail, kResolveHostText);
  // Both look-ups come before the socket is created, so a failed look-up leaves no descriptor
  // open.
  ResolveHost(host);
  if (port > 0)
    fRemotePort = static_cast<uint16_t>(port);
  else
    ResolveService();
  fSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fSocket < 0) Raise(TMailErrorKind::Socket, fmt::sprintf(kCreateSocketFormat, errno));
  // Commands and data lines go out as small writes: without this each mail
  // waits on the peer's delayed acknowledgement.
  const int one = 1;
  ::setsockopt(fSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void TMailBase::ResolveHost(const std::string& host) {
  in_addr probe{};
  std::string address;
  if (::inet_pton(AF_INET, host.c_str(), &probe) == 1) {
    address = host;  // a dotted address needs no look-up
  } else {
    // The helper thread shares ownership of the state and copies the resolver and host instead of
    // using `this`. If the wait is abandoned, even this object may go away while the look-up is
    // still running.
    auto lookup = std::make_shared<TLookup>();
    if (lookup->Fd < 0) Raise(TMailErrorKind::Socket, fmt::sprintf(kDnsErrorFormat, errno));
    TMailResolver resolver = Resolver ? Resolver : TMailResolver(SystemMailResolver);
    try {
      std::thread([lookup, resolver, host] {
        lookup->Error = resolver(host, lookup->Address);
        SignalFd(lookup->Fd);
      }).detach();
    } catch (const std::system_error& e) {
      Raise(TMailErrorKind::Socket, fmt::sprintf(kDnsErrorFormat, e.code().value()));
    }
    const TWaitResult result = WaitFd(lookup->Fd, POLLIN, StartTimer());
    if (result != wrReady) RaiseWaitEnd(result);
    // The helper fills in Error and Address before it signals, so they are read only once the wait
    // has reported ready.
    if (lookup->Error != 0) Raise(TMailErrorKind::Socket, fmt::sprintf(kDnsErrorFormat, lookup->Error));
    address = lookup->Address;
  }
  in_addr parsed{};
  // The resolver's text is parsed and written out again, so fRemoteAddress holds a dotted address
  // that DoConnect can convert without a check.
  if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1) Raise(TMailErrorKind::Mail, kResolveHostText);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &parsed, text, sizeof text);
  fRemoteAddress = text;
}

void TMailBase::ResolveService() {
  if (ServiceName.empty()) Raise(TMailErrorKind::Mail, kNoServiceText);
  servent entry{};
  servent* found = nullptr;
  char buffer[1024];
  // An unknown name can return 0 with a null `found`, so both are tested. The port arrives in
  // network byte order, hence ntohs.
  if (::getservbyname_r(ServiceName.c_str(), "tcp", &entry, buffer, sizeof buffer, &found) == 0 && found)
    fRemotePort = ntohs(static_cast<uint16_t>(found->s_port));
  else
    fRemotePort = DefaultPort;  // unknown service: the session goes on with the default
  // The service look-up cannot be interrupted by an abort, so the flag is checked once it is over.
  if (fAborted) Raise(TMailErrorKind::Canceled, kCanceledText);
}

void TMailBase::DoConnect() {
  if (fSocket < 0) Raise(TMailErrorKind::Socket, fmt::sprintf(kCreateSocketFormat, EBADF));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(fRemotePort);
  ::inet_pton(AF_INET, fRemoteAddress.c_str(), &to.sin_addr);
  const TDeadline deadline = StartTimer();
  if (::connect(fSocket, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    // On a non-blocking socket EINPROGRESS is the normal answer. The socket turns writable when
    // the attempt ends, whether it succeeded or failed, so SocketError has to tell which.
    if (errno != EINPROGRESS) Raise(TMailErrorKind::Socket, fmt::sprintf(kCreateSocketFormat, errno));
    const TWaitResult result = WaitFd(fSocket, POLLOUT, deadline);
    if (result != wrReady) RaiseWaitEnd(result);
    // A refused connection reports its error here, at once.
    if (const int error = SocketError()) Raise(TMailErrorKind::Socket, fmt::sprintf(kCreateSocketFormat, error));
  }
  fConnected = true;
}

void TMailBase::SendBytes(const std::string& bytes) {
  // One deadline covers the whole of `bytes`, however many partial writes it takes.
  const TDeadline deadline = StartTimer();
  size_t sent = 0;
  while (sent < bytes.size()) {
    short want = POLLOUT;
    if (fAborted) {
      Close();
      Raise(TMailErrorKind::Canceled, kCanceledText);
    }
    if (fSocket < 0) Raise(TMailErrorKind::Socket, fmt::sprintf(kSendErrorFormat, ENOTCONN));
    if (fSsl) {
      // SSL_get_error also looks at the thread's error queue, so entries left by earlier calls
      // must be removed before each TLS operation.
      ERR_clear_error();
      // After a wait the call is repeated with the same pointer and length, as OpenSSL expects of
      // a retry, because `sent` moves only on success.
      const int n = SSL_write(fSsl, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
      if (n > 0) {
        sent += static_cast<size_t>(n);
        continue;
      }
      const int error = SSL_get_error(fSsl, n);
      // TLS may have to read from the peer before it can go on writing, so the direction of the
      // wait follows the error, not the operation.
      if (error == SSL_ERROR_WANT_READ)
        want = POLLIN;
      else if (error != SSL_ERROR_WANT_WRITE)
        Raise(TMailErrorKind::Socket, fmt::sprintf(kSendErrorFormat, error == SSL_ERROR_SYSCALL ? errno : error));
    } else {
      // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
      // that would end the process.
      const ssize_t n = ::send(fSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        Raise(TMailErrorKind::Socket, fmt::sprintf(kSendErrorFormat, errno));
    }
    const TWaitResult result = WaitFd(fSocket, want, deadline);
    if (result != wrReady) {
      // Part of the bytes may already be out, so closing keeps a later command from being appended
      // to a half-sent one.
      Close();
      RaiseWaitEnd(result);
    }
  }
}

void TMailBase::WaitForData(TDeadline deadline) {
  if (fSocket < 0) Raise(TMailErrorKind::Socket, fmt::sprintf(kWaitErrorFormat, ENOTCONN));
  // Bytes that TLS has already decrypted no longer make the socket readable; polling for them
  // could run into the time-out with data at hand.
  if (fSsl && SSL_pending(fSsl) > 0) return;
  short revents = 0;
  const TWaitResult result = WaitFd(fSocket, POLLIN, deadline, &revents);
  if (result != wrReady) RaiseWaitEnd(result);
  // When data and an error arrive together the wait succeeds, so the data can still be read first.
  if ((revents & POLLERR) && !(revents & POLLIN)) {
    Raise(TMailErrorKind::Socket, fmt::sprintf(kWaitErrorFormat, SocketError()));
  }
}

// Reads first and waits only when nothing is there. The deadline is the caller's, so several calls
// can share one time limit.
size_t TMailBase::ReceiveSome(char* buffer, size_t size, TDeadline deadline) {
  for (;;) {
    if (fAborted) Raise(TMailErrorKind::Canceled, kCanceledText);
    if (fSocket < 0) Raise(TMailErrorKind::Socket, fmt::sprintf(kReceiveErrorFormat, ENOTCONN));
    short want = POLLIN;
    if (fSsl) {
      ERR_clear_error();
      const int n = SSL_read(fSsl, buffer, static_cast<int>(size));
      if (n > 0) return static_cast<size_t>(n);
      const int error = SSL_get_error(fSsl, n);
      if (error == SSL_ERROR_WANT_WRITE)
        want = POLLOUT;
      else if (error == SSL_ERROR_ZERO_RETURN)
        Raise(TMailErrorKind::Socket, fmt::sprintf(kReceiveErrorFormat, ECONNRESET));
      else if (error != SSL_ERROR_WANT_READ)
        Raise(TMailErrorKind::Socket,
              fmt::sprintf(kReceiveErrorFormat, error == SSL_ERROR_SYSCALL ? (errno ? errno : ECONNRESET) : error));
    } else {
      const ssize_t n = ::recv(fSocket, buffer, size, 0);
      if (n > 0) return static_cast<size_t>(n);
      // A closed connection can never complete the reply: fail now.
      if (n == 0) Raise(TMailErrorKind::Socket, fmt::sprintf(kReceiveErrorFormat, ECONNRESET));
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        Raise(TMailErrorKind::Socket, fmt::sprintf(kReceiveErrorFormat, errno));
    }
    const TWaitResult result = WaitFd(fSocket, want, deadline);
    if (result != wrReady) RaiseWaitEnd(result);
  }
}

void TMailBase::StartTls() {
  // The context is made once and kept until destruction, so later sessions of this object reuse
  // it.
  if (!fSslContext) fSslContext = NewClientContext();
  if (!fSslContext || fSocket < 0) Raise(TMailErrorKind::Socket, fmt::sprintf(kTlsErrorFormat, EINVAL));
  fSsl = SSL_new(fSslContext);
  if (!fSsl) Raise(TMailErrorKind::Socket, fmt::sprintf(kTlsErrorFormat, ENOMEM));
  SSL_set_fd(fSsl, fSocket);
  std::string host;
  SplitHostPort(Server, host);
  in_addr probe{};
  if (!host.empty() && ::inet_pton(AF_INET, host.c_str(), &probe) != 1) SSL_set_tlsext_host_name(fSsl, host.c_str());
  const TDeadline deadline = StartTimer();
  for (;;) {
    ERR_clear_error();
    // The handshake takes several round trips, so the call is repeated after each wait until it
    // returns 1; a single deadline covers them together.
    const int rc = SSL_connect(fSsl);
    if (rc == 1) return;
    const int error = SSL_get_error(fSsl, rc);
    short want;
    if (error == SSL_ERROR_WANT_READ)
      want = POLLIN;
    else if (error == SSL_ERROR_WANT_WRITE)
      want = POLLOUT;
    else
      Raise(TMailErrorKind::Socket, fmt::sprintf(kTlsErrorFormat, error == SSL_ERROR_SYSCALL && errno ? errno : error));
    const TWaitResult result = WaitFd(fSocket, want, deadline);
    if (result != wrReady) RaiseWaitEnd(result);
  }
}
