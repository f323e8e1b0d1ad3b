// TTlsChannel: TLS 1.3 around one connection's byte stream, with memory
// buffers in place of the socket, so that the socket thread keeps doing all
// socket calls itself on non-blocking sockets.
//
// Flow: bytes read from the socket go in with PutInput; Handshake and Read
// turn them into plain text; Write turns plain text into cipher text, which
// TakeOutput hands back for the socket. Writing never blocks: the output
// buffer holds what the socket has not taken yet, and the caller writes
// more only when it is drained.
//
// The server side uses the server's own certificate (rpc/TlsIdentity.h); the
// client side accepts any certificate during the handshake and the caller
// then checks the peer's fingerprint against its pins.
//
// Errors (thread's last error): 1025 when the handshake or the channel
// fails (with OpenSSL's reason), 1035 when a side's context cannot be made.
// One thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class TTlsChannel {
 public:
  enum TSide { tsClient, tsServer };

  // Null with 1035 when the side cannot be prepared. `peerName` goes into
  // the error texts.
  static std::unique_ptr<TTlsChannel> Create(TSide side, std::string peerName);
  ~TTlsChannel();
  TTlsChannel(const TTlsChannel&) = delete;
  TTlsChannel& operator=(const TTlsChannel&) = delete;

  // Cipher text that came from the socket.
  void PutInput(const void* data, size_t n);
  // Moves the handshake on: 1 done, 0 waiting for the peer, -1 failed (1025).
  int Handshake();
  bool HandshakeDone() const { return fDone; }
  // Plain text: > 0 bytes read, 0 nothing more for now, -1 failed (1025),
  // -2 the peer closed the channel.
  int Read(void* buffer, size_t n);
  // Plain text to send; false (1025) when the channel failed.
  bool Write(const void* data, size_t n);
  // Cipher text waiting for the socket.
  size_t OutputPending() const;
  size_t TakeOutput(void* buffer, size_t n);
  // Queues the close notice (best effort).
  void Close();
  // SHA-256 of the peer's certificate in hex; empty when it showed none.
  std::string PeerFingerprint() const;

 private:
  struct TImpl;
  explicit TTlsChannel(std::unique_ptr<TImpl> impl);

  std::unique_ptr<TImpl> fImpl;
  bool fDone = false;
};

// Makes the server side ready (loading or making its certificate) so that a
// listener can report a failure when it starts. False with 1035.
bool PrepareServerTls();

// How long a connection may take to complete its handshake (10 s); tests
// shorten it. 0 or less restores the default.
int TlsHandshakeTimeoutMs();
void SetTlsHandshakeTimeoutMs(int ms);
