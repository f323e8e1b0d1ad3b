// The secure channel on a blocking socket, for a peer that scripts exactly
// which bytes travel inside TLS (a misbehaving client or server).
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "rpc/TlsChannel.h"

class TBlockingTls {
 public:
  TBlockingTls(int socket, TTlsChannel::TSide side) : fSocket(socket), fTls(TTlsChannel::Create(side, "peer")) {}

  bool Ok() const { return fTls != nullptr; }

  bool Handshake() {
    for (;;) {
      const int rc = fTls->Handshake();
      if (!Flush() || rc < 0) return false;
      if (rc == 1) return true;
      if (!Fill(10000)) return false;
    }
  }

  bool Send(const void* data, size_t n) { return fTls->Write(data, n) && Flush(); }
  bool Send(const std::string& bytes) { return Send(bytes.data(), bytes.size()); }

  // Exactly n plain bytes; false when the channel ended first.
  bool Recv(void* buffer, size_t n, int ms = 10000) {
    auto* p = static_cast<char*>(buffer);
    while (n > 0) {
      const int got = fTls->Read(p, n);
      if (got > 0) {
        p += got;
        n -= static_cast<size_t>(got);
        continue;
      }
      if (got < 0 || !Fill(ms)) return false;
    }
    return true;
  }

  // Whether the other side closes within ms (end of data, a close notice or
  // a failed channel), reading and dropping whatever comes before.
  bool WaitClosed(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char sink[4096];
    while (std::chrono::steady_clock::now() < end) {
      const int got = fTls->Read(sink, sizeof sink);
      if (got > 0) continue;
      if (got < 0) return true;
      pollfd p{fSocket, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char raw[16384];
      const ssize_t n = ::recv(fSocket, raw, sizeof raw, 0);
      if (n <= 0) return true;
      fTls->PutInput(raw, static_cast<size_t>(n));
    }
    return false;
  }

 private:
  bool Flush() {
    char out[16384];
    while (size_t n = fTls->TakeOutput(out, sizeof out)) {
      size_t done = 0;
      while (done < n) {
        const ssize_t sent = ::send(fSocket, out + done, n - done, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
      }
    }
    return true;
  }

  bool Fill(int ms) {
    pollfd p{fSocket, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char raw[16384];
    const ssize_t n = ::recv(fSocket, raw, sizeof raw, 0);
    if (n <= 0) return false;
    fTls->PutInput(raw, static_cast<size_t>(n));
    return true;
  }

  int fSocket;
  std::unique_ptr<TTlsChannel> fTls;
};
