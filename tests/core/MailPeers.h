// What the mail and download tests add to the shared peers
// (testsupport/PythonPeers.h, testsupport/Loopback.h): a self-signed test
// certificate made with OpenSSL at run time and a resolver that blocks.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cstdio>
#include <string>

#include "core/MailSocket.h"
#include "platform/Paths.h"
#include "testsupport/Loopback.h"
#include "testsupport/PythonPeers.h"

namespace mailpeers {

// A self-signed RSA certificate for "peer.test" in PEM files under the
// temporary folder.
inline bool MakeTestCertificate(std::string& certPath, std::string& keyPath) {
  certPath = JoinPath(TempDir(), "peer-cert.pem");
  keyPath = JoinPath(TempDir(), "peer-key.pem");
  if (FileExists(certPath) && FileExists(keyPath)) return true;
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = X509_new();
  if (!key || !cert) return false;
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("peer.test"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  bool ok = X509_sign(cert, key, EVP_sha256()) > 0;
  FILE* c = std::fopen(certPath.c_str(), "w");
  FILE* k = std::fopen(keyPath.c_str(), "w");
  ok = ok && c && k && PEM_write_X509(c, cert) && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
  if (c) std::fclose(c);
  if (k) std::fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

// A resolver that blocks until the test releases it, so a wait can be
// aborted while the look-up runs.
struct TBlockingResolver {
  struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Entered = false, Released = false;
  };
  std::shared_ptr<TGate> Gate = std::make_shared<TGate>();

  TMailResolver Resolver() const {
    return [gate = Gate](const std::string&, std::string& address) {
      std::unique_lock<std::mutex> lock(gate->Lock);
      gate->Entered = true;
      gate->Changed.notify_all();
      gate->Changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate->Released; });
      address = "127.0.0.1";
      return 0;
    };
  }
  bool WaitEntered() const {
    std::unique_lock<std::mutex> lock(Gate->Lock);
    return Gate->Changed.wait_for(lock, std::chrono::seconds(10), [&] { return Gate->Entered; });
  }
  void Release() const {
    std::lock_guard<std::mutex> lock(Gate->Lock);
    Gate->Released = true;
    Gate->Changed.notify_all();
  }
  ~TBlockingResolver() { Release(); }
};

}  // namespace mailpeers
