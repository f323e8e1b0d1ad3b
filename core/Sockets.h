// Non-blocking TCP sockets over IPv4 and their readiness events.
//
// A TSocketEvents watches one socket on the thread that created it (a thread
// with a Qt event loop) and calls its handler there, from that thread's
// event loop, with the readiness that came: read (data, a waiting
// connection, or the peer's close) and write (room to send, or a connect
// attempt that finished). Readiness is level-triggered: a watched direction
// keeps reporting while it stays ready, so write readiness is watched only
// while something waits to be sent or a connect is under way.
//
// Addresses are IPv4 in network byte order (in_addr) and dotted text.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Socket events as the handler sees them.
constexpr int seRead = 1;
constexpr int seWrite = 2;

class TSocketEvents {
 public:
  using THandler = std::function<void(int event)>;
  // On the owner thread; both directions start unwatched.
  TSocketEvents(int socket, THandler handler);
  // On the owner thread, before the socket is closed. Safe inside the handler.
  ~TSocketEvents();
  TSocketEvents(const TSocketEvents&) = delete;
  TSocketEvents& operator=(const TSocketEvents&) = delete;

  void WatchRead(bool on);
  void WatchWrite(bool on);
  bool WatchingWrite() const;
  int Socket() const { return fSocket; }

 private:
  struct TImpl;
  int fSocket;
  std::unique_ptr<TImpl> fImpl;
};

// A new non-blocking, close-on-exec TCP socket with TCP_NODELAY; -1 with
// errno set on failure.
int OpenTcpSocket();
// errno of the last socket call; the pending error of a socket (SO_ERROR).
int SocketErrno();
int PendingSocketError(int socket);
// Closes a socket after shutting it down in both directions (-1 is ignored).
void CloseSocket(int socket);

// "127.0.0.1" -> address; false when the text is not a dotted IPv4 address.
bool ParseDottedIPv4(const std::string& text, in_addr& address);
std::string DottedIPv4(const in_addr& address);
// An IPv4 socket address from an address and a port.
sockaddr_in MakeSockAddr(const in_addr& address, uint16_t port);
// "host" or "host:port": the host is the text before the first ":", the
// port the decimal number after it when that lies in 0..65535, else
// `defaultPort`.
void SplitHostPort(const std::string& text, uint16_t defaultPort, std::string& host, uint16_t& port);
