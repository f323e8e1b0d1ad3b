/*
 * Runs TLS 1.3 over two memory buffers and never touches a socket. The caller feeds received bytes
 * in with PutInput, calls Handshake until it returns 1, then uses Read and Write for the plain
 * data. Whatever has to go to the peer gathers in the Out buffer, and the caller has to fetch it
 * with TakeOutput and send it. Channels of one side share a context that is made on first use
 * under gContextLock.
 */
#include "rpc/TlsChannel.h"

#include <fmt/printf.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <climits>
#include <mutex>

#include "core/ErrorRec.h"
#include "rpc/RPCErrors.h"
#include "rpc/TlsIdentity.h"

namespace {

constexpr int kDefaultHandshakeMs = 10000;
std::atomic<int> gHandshakeMs{kDefaultHandshakeMs};

std::mutex gContextLock;
SSL_CTX* gServerContext = nullptr;  // made once, kept for the process's life
SSL_CTX* gClientContext = nullptr;

bool ChannelSetupError(const std::string& why) {
  SetLastErr(erTlsSetup, 0, fmt::sprintf(rpctext::TlsSetup, why));
  return false;
}

SSL_CTX* NewContext(bool server) {
  SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
  if (!ctx) return nullptr;
  // Both ends are this program: the newest protocol only, AES-GCM first
  // (the processor does it in hardware).
  SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
  SSL_CTX_set_ciphersuites(ctx, "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256");
  // With neither a session cache nor tickets no session is resumed, so each connection goes
  // through a full handshake.
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
  if (server) SSL_CTX_set_num_tickets(ctx, 0);
  // The client decides by its pins, after the handshake.
  if (!server) SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  return ctx;
}

// Only a usable context is stored, so after a failure the next call loads the identity again.
SSL_CTX* ServerContext() {
  std::lock_guard<std::mutex> guard(gContextLock);
  if (gServerContext) return gServerContext;
  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;
  if (!LoadServerIdentity(cert, key)) return nullptr;
  SSL_CTX* ctx = NewContext(true);
  const bool ok = ctx && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1 &&
                  SSL_CTX_check_private_key(ctx) == 1;
  // The context holds its own references to the certificate and the key, so these are released on
  // success and on failure alike.
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!ok) {
    SSL_CTX_free(ctx);
    ERR_clear_error();
    ChannelSetupError("the server's certificate cannot be used");
    return nullptr;
  }
  gServerContext = ctx;
  return ctx;
}

SSL_CTX* ClientContext() {
  std::lock_guard<std::mutex> guard(gContextLock);
  if (!gClientContext) gClientContext = NewContext(false);
  if (!gClientContext) ChannelSetupError("the secure protocol is not available");
  return gClientContext;
}

// OpenSSL's reason for the failure at hand, in its own words.
std::string FailureReason(int sslError) {
  // Takes the oldest queued error and drops the rest. SSL_get_error also looks at this queue, so
  // callers have to ask it first.
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e != 0) {
    const char* reason = ERR_reason_error_string(e);
    if (reason) return reason;
    return fmt::sprintf("error %lu", e);
  }
  if (sslError == SSL_ERROR_SYSCALL) return "the data ended unexpectedly";
  return fmt::sprintf("error %d", sslError);
}

}  // namespace

struct TTlsChannel::TImpl {
  SSL* Ssl = nullptr;
  BIO* In = nullptr;   // owned by Ssl
  BIO* Out = nullptr;  // owned by Ssl
  std::string Peer;
  // Also frees the two buffers, which belong to Ssl once SSL_set_bio has run.
  ~TImpl() { SSL_free(Ssl); }
};

TTlsChannel::TTlsChannel(std::unique_ptr<TImpl> impl) : fImpl(std::move(impl)) {}
TTlsChannel::~TTlsChannel() = default;

std::unique_ptr<TTlsChannel> TTlsChannel::Create(TSide side, std::string peerName) {
  SSL_CTX* ctx = side == tsServer ? ServerContext() : ClientContext();
  if (!ctx) return nullptr;
  auto impl = std::make_unique<TImpl>();
  impl->Peer = std::move(peerName);
  impl->Ssl = SSL_new(ctx);
  impl->In = BIO_new(BIO_s_mem());
  impl->Out = BIO_new(BIO_s_mem());
  if (!impl->Ssl || !impl->In || !impl->Out) {
    if (!impl->Ssl) {
      BIO_free(impl->In);
      BIO_free(impl->Out);
    }
    ERR_clear_error();
    ChannelSetupError("out of memory");
    return nullptr;
  }
  // An empty input buffer means "no more for now", not the end of the data.
  BIO_set_mem_eof_return(impl->In, -1);
  SSL_set_bio(impl->Ssl, impl->In, impl->Out);
  if (side == tsServer)
    SSL_set_accept_state(impl->Ssl);
  else
    SSL_set_connect_state(impl->Ssl);
  return std::unique_ptr<TTlsChannel>(new TTlsChannel(std::move(impl)));
}

void TTlsChannel::PutInput(const void* data, size_t n) {
  while (n > 0) {
    // OpenSSL takes lengths as int, so a larger block goes in as several pieces.
    const int chunk = static_cast<int>(std::min<size_t>(n, INT_MAX));
    BIO_write(fImpl->In, data, chunk);
    data = static_cast<const char*>(data) + chunk;
    n -= static_cast<size_t>(chunk);
  }
}

// Gives 1 when done, 0 when more bytes of the peer are needed and -1 on failure. Output may be
// waiting after any of these, and the peer cannot go on until it is sent.
int TTlsChannel::Handshake() {
  if (fDone) return 1;
  // SSL_get_error can mistake an old entry in the thread's error queue for a failure of this call,
  // so the queue is emptied first.
  ERR_clear_error();
  const int rc = SSL_do_handshake(fImpl->Ssl);
  if (rc == 1) {
    fDone = true;
    return 1;
  }
  const int error = SSL_get_error(fImpl->Ssl, rc);
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return 0;
  SetLastErr(erTlsFailed, 0, fmt::sprintf(rpctext::TlsHandshake, fImpl->Peer, FailureReason(error)));
  return -1;
}

// Gives the number of bytes read, 0 when nothing can be read for now, -2 when the peer closed the
// channel in good order and -1 when it broke. Zero therefore does not mean the end of the data.
int TTlsChannel::Read(void* buffer, size_t n) {
  if (n == 0) return 0;
  ERR_clear_error();
  const int rc = SSL_read(fImpl->Ssl, buffer, static_cast<int>(std::min<size_t>(n, INT_MAX)));
  if (rc > 0) return rc;
  const int error = SSL_get_error(fImpl->Ssl, rc);
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return 0;
  if (error == SSL_ERROR_ZERO_RETURN) return -2;
  SetLastErr(erTlsFailed, 0, fmt::sprintf(rpctext::TlsBroken, fImpl->Peer, FailureReason(error)));
  return -1;
}

// Needs a finished handshake: before that SSL_write would wait for the peer's bytes, which counts
// as a failure here. The Out buffer grows as needed, so there is no waiting for room.
bool TTlsChannel::Write(const void* data, size_t n) {
  while (n > 0) {
    ERR_clear_error();
    const int rc = SSL_write(fImpl->Ssl, data, static_cast<int>(std::min<size_t>(n, INT_MAX)));
    if (rc <= 0) {
      const int error = SSL_get_error(fImpl->Ssl, rc);
      SetLastErr(erTlsFailed, 0, fmt::sprintf(rpctext::TlsBroken, fImpl->Peer, FailureReason(error)));
      return false;
    }
    data = static_cast<const char*>(data) + rc;
    n -= static_cast<size_t>(rc);
  }
  return true;
}

size_t TTlsChannel::OutputPending() const { return BIO_ctrl_pending(fImpl->Out); }

// BIO_read gives a negative result on an empty buffer, which becomes 0 here.
size_t TTlsChannel::TakeOutput(void* buffer, size_t n) {
  const int rc = BIO_read(fImpl->Out, buffer, static_cast<int>(std::min<size_t>(n, INT_MAX)));
  return rc > 0 ? static_cast<size_t>(rc) : 0;
}

// Puts the closing notice into the Out buffer, so the caller still has to send the output; the
// peer's Read then returns -2. Before the handshake is done there is no channel to close, and
// nothing happens.
void TTlsChannel::Close() {
  if (fDone) {
    SSL_shutdown(fImpl->Ssl);
    ERR_clear_error();
  }
}

// SSL_get1_peer_certificate hands over a reference of its own, which has to be freed here;
// X509_free accepts null when the peer sent no certificate.
std::string TTlsChannel::PeerFingerprint() const {
  X509* cert = SSL_get1_peer_certificate(fImpl->Ssl);
  std::string fingerprint = CertFingerprint(cert);
  X509_free(cert);
  return fingerprint;
}

// Makes the shared context ahead of the first connection, so a certificate that cannot be used
// shows up here.
bool PrepareServerTls() { return ServerContext() != nullptr; }

int TlsHandshakeTimeoutMs() { return gHandshakeMs.load(); }
// Zero or a negative value brings back the default of 10000 ms.
void SetTlsHandshakeTimeoutMs(int ms) { gHandshakeMs = ms > 0 ? ms : kDefaultHandshakeMs; }
