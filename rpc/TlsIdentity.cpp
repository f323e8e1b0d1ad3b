/*
 * Keeps each side's proof of identity in a small file under DataDir(): a PEM file with the
 * server's key and certificate, and a text file of pins. LoadServerIdentity makes the PEM file
 * when it is absent and then reads it back from disk, so new and old identities take the same
 * path. CheckPin scans the pins line by line and rewrites the whole file to add one. A single
 * mutex is held from the first look at a file to its last write, so two threads cannot both make
 * an identity or lose each other's pins.
 */
#include "rpc/TlsIdentity.h"

#include <fmt/printf.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <stdio.h>

#include <map>
#include <mutex>
#include <sstream>

#include "core/ErrorRec.h"
#include "core/Streams.h"
#include "platform/Paths.h"
#include "rpc/RPCErrors.h"

namespace {

std::mutex gIdentityLock;  // the certificate file and the pin file

// Returns false in every case, so a caller can set the error and fail in one return statement.
bool IdentitySetupError(const std::string& why) {
  SetLastErr(erTlsSetup, 0, fmt::sprintf(rpctext::TlsSetup, why));
  return false;
}

// Takes the oldest queued OpenSSL error and drops the rest of this thread's queue, so a later
// failure is not reported with a stale reason.
std::string OpenSslReason() {
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return "no reason given";
  const char* reason = ERR_reason_error_string(e);
  return reason ? reason : fmt::sprintf("error %lu", e);
}

// Writes the whole file beside its final place, flushes it to disk and
// renames it over the old one, so a crash leaves the old or the new file.
bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".tmp";
  {
    // The mode is given to the temporary file because the rename carries it over to the final one,
    // which may hold a private key.
    TFileStream out(temp, TFileStream::Create, 0600);
    if (!out.IsOpen()) return false;
    try {
      WriteBuffer(out, bytes.data(), bytes.size());
    } catch (const EStreamError&) {
      return false;
    }
    if (!out.Sync()) return false;
  }
  return ::rename(temp.c_str(), path.c_str()) == 0;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  TFileStream in(path, TFileStream::OpenRead);
  if (!in.IsOpen()) return false;
  bytes.resize(static_cast<size_t>(in.Size()));
  return in.Read(bytes.data(), bytes.size()) == bytes.size();
}

bool MakeServerIdentity(const std::string& path) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  bool ok = key && cert;
  if (ok) {
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7F;  // a positive serial number
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    ok = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    // X.509 versions count from zero, so 2 means version 3.
    X509_set_version(cert, 2);
    X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
    X509_time_adj_ex(X509_getm_notAfter(cert), 36500, 0, nullptr);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Corvallumen Browser project server"), -1, -1, 0);
    // Issuer equal to subject, signed with its own key, makes it self-signed. Signing comes last
    // because the signature covers the fields set above.
    ok = ok && X509_set_issuer_name(cert, name) && X509_set_pubkey(cert, key) && X509_sign(cert, key, EVP_sha256()) > 0;
  }
  std::string pem;
  if (ok) {
    BIO* mem = BIO_new(BIO_s_mem());
    ok = mem && PEM_write_bio_PrivateKey(mem, key, nullptr, nullptr, 0, nullptr, nullptr) && PEM_write_bio_X509(mem, cert);
    if (ok) {
      char* data = nullptr;
      const long n = BIO_get_mem_data(mem, &data);
      // Copied out because the buffer belongs to the BIO, which is freed below.
      pem.assign(data, static_cast<size_t>(n));
    }
    BIO_free(mem);
  }
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!ok) return IdentitySetupError("cannot make the server's certificate: " + OpenSslReason());
  if (!WriteFileAtomic(path, pem)) return IdentitySetupError(fmt::sprintf("cannot write \"%s\"", path));
  return true;
}

std::string PinLine(const std::string& key, const std::string& fingerprint) { return key + " " + fingerprint + "\n"; }

}  // namespace

std::string ServerCertPath() { return JoinPath(DataDir(), "rpcserver.pem"); }
std::string PinFilePath() { return JoinPath(DataDir(), "rpcpins.txt"); }

bool LoadServerIdentity(X509*& cert, EVP_PKEY*& key) {
  cert = nullptr;
  key = nullptr;
  std::lock_guard<std::mutex> guard(gIdentityLock);
  const std::string path = ServerCertPath();
  if (!FileExists(path) && !MakeServerIdentity(path)) return false;
  std::string pem;
  if (!ReadWholeFile(path, pem)) return IdentitySetupError(fmt::sprintf("cannot read \"%s\"", path));
  BIO* mem = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  key = mem ? PEM_read_bio_PrivateKey(mem, nullptr, nullptr, nullptr) : nullptr;
  // Back to the start, so the certificate is found whether it stands before or after the key.
  if (mem) BIO_reset(mem);
  cert = mem ? PEM_read_bio_X509(mem, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(mem);
  if (!cert || !key || X509_check_private_key(cert, key) != 1) {
    // Both are freed and nulled, so a failed call leaves the caller nothing to free.
    X509_free(cert);
    EVP_PKEY_free(key);
    cert = nullptr;
    key = nullptr;
    // Never replaced silently: every client that pinned it would refuse a new one.
    return IdentitySetupError(fmt::sprintf("\"%s\" does not hold a usable certificate and key", path));
  }
  return true;
}

std::string CertFingerprint(X509* cert) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!cert || X509_digest(cert, EVP_sha256(), md, &length) != 1) return {};
  std::string hex;
  // Two digits per byte keep leading zeros: 0x0a gives "0a", and the 32 bytes give 64 characters.
  for (unsigned int i = 0; i < length; ++i) hex += fmt::sprintf("%02x", md[i]);
  return hex;
}

TPinCheck CheckPin(const std::string& key, const std::string& fingerprint) {
  std::lock_guard<std::mutex> guard(gIdentityLock);
  const std::string path = PinFilePath();
  std::string text;
  ReadWholeFile(path, text);  // a missing file holds no pins
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // With key "db:80" and line "db:80 ab12", blank is 5 and the fingerprint starts at 6. The
    // first line with the key decides.
    const size_t blank = line.rfind(' ');
    if (blank == std::string::npos || line.compare(0, blank, key) != 0 || blank != key.size()) continue;
    return line.compare(blank + 1, std::string::npos, fingerprint) == 0 ? TPinCheck::Match : TPinCheck::Mismatch;
  }
  // Without this, a last line lacking its newline would run into the new pin.
  if (!text.empty() && text.back() != '\n') text += '\n';
  if (!WriteFileAtomic(path, text + PinLine(key, fingerprint))) {
    IdentitySetupError(fmt::sprintf("cannot write \"%s\"", path));
    return TPinCheck::Failed;
  }
  return TPinCheck::FirstUse;
}
