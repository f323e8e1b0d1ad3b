// Plain blocking sockets on 127.0.0.1 for test peers, proxies, the
// benchmarks' own servers and the ports servers under test listen on.
#pragma once

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>

namespace loopback {

inline void NoDelay(int s) {
  const int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A socket listening on 127.0.0.1:port (port 0: a free one, written back);
// -1 on failure. `receiveBuffer` (when not 0) is what its connections get.
inline int Listen(int& port, int backlog = 8, int receiveBuffer = 0) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (receiveBuffer > 0) ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, backlog) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    ::close(s);
    return -1;
  }
  port = ntohs(a.sin_port);
  return s;
}

// Whether `port` is this process's to use: no test process took it in the
// last ten minutes. A port is picked free but bound only when the server
// under test starts, seconds later under load; another test picking the
// same port meanwhile would find it free as well, and one of the two
// servers could not listen. The takings are files in one folder over all
// test processes, checked and stamped under a lock on the folder.
inline bool ReservePort(int port) {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/cv-test-ports";
    ::mkdir(path.c_str(), 0777);
    return path;
  }();
  const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0) return true;  // no folder to share: the port as picked
  ::flock(lock, LOCK_EX);
  const std::string taken = folder + "/" + std::to_string(port);
  struct stat seen {};
  const bool recent = ::stat(taken.c_str(), &seen) == 0 && std::time(nullptr) - seen.st_mtime < 600;
  if (!recent) {
    const int stamp = ::open(taken.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0666);
    if (stamp >= 0) {
      ::futimens(stamp, nullptr);
      ::close(stamp);
    }
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return !recent;
}

// A port on 127.0.0.1 that was free a moment ago and that no other test
// took lately. It is taken below the range the kernel hands out to outgoing
// connections (32768 and up): a port from that range, once closed, may go
// to another test's connection before the server under test binds it, and
// that server then cannot listen.
inline int FreePort() {
  static thread_local std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pick(20000, 32000);
  for (int tries = 0; tries < 200; ++tries) {
    int port = pick(random);
    if (!ReservePort(port)) continue;
    const int s = Listen(port, 1);
    if (s >= 0) {
      ::close(s);
      return port;
    }
  }
  int port = 0;  // all tried were taken: any free port
  ::close(Listen(port, 1));
  return port;
}

// "127.0.0.1:<port>", the address form servers and clients take.
inline std::string Address(int port) { return "127.0.0.1:" + std::to_string(port); }
// The address of a port that was free a moment ago.
inline std::string FreeAddress() { return Address(FreePort()); }

// A connection to 127.0.0.1:port with TCP_NODELAY, made from `from` when
// given; -1 on failure.
inline int Connect(int port, const char* from = nullptr) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  NoDelay(s);
  if (from) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(s);
      return -1;
    }
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// Whether the other side closes within ms, reading and dropping what comes.
inline bool WaitClose(int s, int ms) {
  char sink[4096];
  for (int waited = 0; waited < ms; waited += 50) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    if (::recv(s, sink, sizeof sink, 0) <= 0) return true;
  }
  return false;
}

// A listener on 127.0.0.1 that accepts connections (into its backlog) and
// never says anything.
class TSilentListener {
 public:
  TSilentListener() { fSocket = Listen(fPort); }
  ~TSilentListener() { ::close(fSocket); }
  TSilentListener(const TSilentListener&) = delete;
  TSilentListener& operator=(const TSilentListener&) = delete;
  int Port() const { return fPort; }

 private:
  int fSocket = -1;
  int fPort = 0;
};

}  // namespace loopback
