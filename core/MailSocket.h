// The mail socket: one TCP connection to a mail server for a protocol class
// (TSMTP), with operations that block their caller.
//
// Every wait blocks the calling thread in poll() with a time-out of TimeOut
// seconds (each wait separately, never the whole session) and an eventfd
// that Abort signals, so Abort from any thread ends a wait at once. No wait
// runs an event loop: the object is used on worker threads (the server's mail
// queue, the composer's sending thread, the options dialog's server test).
//
// Server names: "host", a dotted IPv4 address, either optionally followed by
// ":port". A name is looked up on a helper thread (Resolver, replaceable for
// tests) while the caller waits; a dotted address or an explicit port skips
// the corresponding look-up. The port comes from the service (ServiceName in
// the system's service list) or DefaultPort when that cannot be found.
//
// A refused or failed connection fails at once with its socket error; only a
// silent peer runs into the time-out.
//
// Failures: public operations return false and keep the failure (its kind,
// the class name its kind is reported as, and the message) in Failure(); the
// thread's last error gets the e-mail code of the kind (5066 socket, 5067
// time-out, 5068 refused by the server, 5065 otherwise) with the message.
// Inside the mail classes failures travel as EMailFailure, which never
// leaves them. The socket stays open after a failure until Close.
//
// Threads: an object belongs to the thread that opened it. Abort is the only
// call that may come from another thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

enum class TMailErrorKind { None, Mail, Socket, Canceled, TimedOut, Other };

struct TMailFailure {
  TMailErrorKind Kind = TMailErrorKind::None;
  std::string ClassName;  // "EMailError", "ESocketError", "ECanceledError", "ETimedOutError" or another
  std::string Message;
};

// Messages of the mail socket.
inline constexpr const char* kResolveHostText = "Error resolving remote host";
inline constexpr const char* kNoServiceText = "Service name is not specified";
inline constexpr const char* kDnsErrorFormat = "Error %d during DNS lookup";
inline constexpr const char* kCreateSocketFormat = "Error %d while creating socket";
inline constexpr const char* kSendErrorFormat = "Error %d while sending data";
inline constexpr const char* kWaitErrorFormat = "Error %d while waiting for data";
inline constexpr const char* kReceiveErrorFormat = "Error %d while receiving data";
inline constexpr const char* kTlsErrorFormat = "Error %d while negotiating TLS";
inline constexpr const char* kCanceledText = "Operation has been cancelled";
inline constexpr const char* kTimedOutText = "Operation timed out";

// Carries a failure inside the mail classes.
struct EMailFailure : std::runtime_error {
  explicit EMailFailure(TMailFailure failure) : std::runtime_error(failure.Message), Failure(std::move(failure)) {}
  TMailFailure Failure;
};

// Looks a host name up: 0 and its first IPv4 address as dotted text, or an
// error code. Runs on a helper thread.
using TMailResolver = std::function<int(const std::string& host, std::string& address)>;
int SystemMailResolver(const std::string& host, std::string& address);

// The text for a socket error: empty for 0, else format filled with the code.
std::string WinsockErrorText(int code, const char* format);
// An address entry "address|display name": the text before the first "|" is
// the address, the rest the name; without "|" the whole entry is the address.
void SplitAddress(const std::string& entry, std::string& address, std::string& name);

class TMailBase {
 public:
  TMailBase();
  // Closes the socket and writes the session log to LogFileName when set.
  virtual ~TMailBase();
  TMailBase(const TMailBase&) = delete;
  TMailBase& operator=(const TMailBase&) = delete;

  std::string Server;           // "host" or "a.b.c.d", optionally ":port"
  int TimeOut = 60;             // seconds each wait may last
  uint16_t DefaultPort = 0;     // when the service cannot be looked up
  std::string ServiceName;      // e.g. "smtp"
  TMailResolver Resolver;       // empty: SystemMailResolver
  std::vector<std::string> SessionLog;
  std::string LogFileName;      // where the session log goes when the object is destroyed

  // Clears the flags and the last failure (a new session).
  virtual void Reset();
  // Ends the running wait with a cancel, and every later one until Reset.
  // Callable from any thread.
  virtual void Abort();
  // Looks up host and service and creates the socket.
  bool Open();
  // Connects to the looked-up address and port.
  bool Connect();
  // Closes the socket (and its TLS layer); a new session may follow.
  virtual void Close();

  bool Aborted() const { return fAborted.load(); }
  bool IsConnected() const { return fConnected; }
  bool TlsActive() const { return fSsl != nullptr; }
  const std::string& RemoteAddress() const { return fRemoteAddress; }
  uint16_t RemotePort() const { return fRemotePort; }
  const TMailFailure& Failure() const { return fFailure; }
  // The e-mail error code the thread's last error gets for a failure kind.
  static uint16_t FailureCode(TMailErrorKind kind);

 protected:
  using TDeadline = std::chrono::steady_clock::time_point;

  [[noreturn]] static void Raise(TMailErrorKind kind, std::string message, std::string className = {});
  // Runs body; a failure becomes Failure() and the thread's last error.
  bool Guard(const std::function<void()>& body);
  void NoteFailure(const TMailFailure& failure);

  virtual void DoOpen();
  void DoConnect();
  TDeadline StartTimer() const;
  // Sends all bytes within one time-out; on a time-out or cancel the socket
  // is closed first.
  void SendBytes(const std::string& bytes);
  // Waits until data can be read (or TLS holds some already).
  void WaitForData(TDeadline deadline);
  // Receives at least one byte (waiting as needed) into buffer.
  size_t ReceiveSome(char* buffer, size_t size, TDeadline deadline);
  // Runs the TLS handshake on the connected socket; the peer's certificate
  // is not checked (the encryption is opportunistic).
  void StartTls();
  void LogLine(const std::string& line) { SessionLog.push_back(line); }

 private:
  enum TWaitResult { wrReady, wrAborted, wrTimedOut };
  // Waits for events on fd (and the abort signal) until the deadline.
  TWaitResult WaitFd(int fd, short events, TDeadline deadline, short* revents = nullptr);
  void RaiseWaitEnd(TWaitResult result);
  void ResolveHost(const std::string& host);
  void ResolveService();
  int SocketError() const;

  std::atomic<bool> fAborted{false};
  int fAbortFd = -1;
  int fSocket = -1;
  bool fConnected = false;
  std::string fRemoteAddress;
  uint16_t fRemotePort = 0;
  SSL_CTX* fSslContext = nullptr;
  SSL* fSsl = nullptr;
  TMailFailure fFailure;
};
