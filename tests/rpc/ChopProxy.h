// A TCP proxy on 127.0.0.1 that passes one connection on to a target port,
// cutting each direction's stream into random pieces: 1 to 7 bytes for the
// first `tinyBytes` bytes, then up to 64 KB, sometimes holding pieces back
// to join them with what follows. It can keep a copy of everything that
// went through, to look at what travelled on the wire.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "testsupport/Loopback.h"

namespace peer {

class TChopProxy {
 public:
  TChopProxy(int targetPort, size_t tinyBytes, bool keepCopy = false)
      : fTarget(targetPort), fTiny(tinyBytes), fKeep(keepCopy) {
    fListen = loopback::Listen(fPort, 4);
    fMain = std::thread([this] { Run(); });
  }
  ~TChopProxy() {
    fStop = true;
    ::shutdown(fListen, SHUT_RDWR);
    if (fMain.joinable()) fMain.join();
    ::close(fListen);
  }

  int Port() const { return fPort; }
  // What went from the client to the target, and back.
  std::string Upstream() {
    std::lock_guard<std::mutex> guard(fLock);
    return fUp;
  }
  std::string Downstream() {
    std::lock_guard<std::mutex> guard(fLock);
    return fDown;
  }

 private:
  void Run() {
    pollfd p{fListen, POLLIN, 0};
    while (!fStop && ::poll(&p, 1, 100) == 0) {
    }
    if (fStop) return;
    const int client = ::accept(fListen, nullptr, nullptr);
    if (client < 0) return;
    const int server = loopback::Connect(fTarget);
    if (server < 0) {
      ::close(client);
      return;
    }
    loopback::NoDelay(client);
    std::thread up([&] { Pump(client, server, 1, fUp); });
    Pump(server, client, 2, fDown);
    up.join();
    ::close(client);
    ::close(server);
  }

  void Pump(int from, int to, unsigned seed, std::string& copy) {
    std::mt19937 random(seed);
    std::string buffer;
    size_t passed = 0;
    char chunk[65536];
    for (;;) {
      pollfd p{from, POLLIN, 0};
      const int ready = ::poll(&p, 1, 100);
      if (fStop) break;
      if (ready <= 0) {
        if (!buffer.empty() && !Write(to, buffer, passed, random)) break;
        continue;
      }
      const ssize_t n = ::recv(from, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      buffer.append(chunk, static_cast<size_t>(n));
      if (fKeep) {
        std::lock_guard<std::mutex> guard(fLock);
        copy.append(chunk, static_cast<size_t>(n));
      }
      // Now and then hold the bytes back, so they join what comes next.
      if (passed >= fTiny && random() % 4 == 0 && buffer.size() < 65536) continue;
      if (!Write(to, buffer, passed, random)) break;
    }
    if (!buffer.empty()) Write(to, buffer, passed, random);
    ::shutdown(to, SHUT_WR);
  }

  bool Write(int to, std::string& buffer, size_t& passed, std::mt19937& random) {
    size_t done = 0;
    while (done < buffer.size()) {
      const size_t piece = passed < fTiny ? 1 + random() % 7 : 1 + random() % 65536;
      const size_t n = std::min(piece, buffer.size() - done);
      const ssize_t sent = ::send(to, buffer.data() + done, n, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      done += static_cast<size_t>(sent);
      passed += static_cast<size_t>(sent);
    }
    buffer.clear();
    return true;
  }

  int fTarget;
  size_t fTiny;
  bool fKeep;
  int fListen = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::thread fMain;
  std::mutex fLock;
  std::string fUp, fDown;
};

}  // namespace peer
