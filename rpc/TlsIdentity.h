// Who is who on a secure connection.
//
// The server: a self-signed certificate with its key (EC P-256), made the
// first time the server needs it and kept in the data folder as
// "rpcserver.pem" (mode 0600), so that it stays the same across restarts.
//
// The client: pins the certificate a server shows the first time it is
// reached under a "host:port" (the host as the user gave it), in the data
// folder's "rpcpins.txt", one line per pin: the key, a blank, the SHA-256 of
// the certificate in hex. A later connection under the same key must show
// the same certificate.
//
// Errors: 1035 (thread's last error) when the certificate cannot be made,
// read or kept, or the pins cannot be saved.
#pragma once

#include <openssl/types.h>

#include <string>

std::string ServerCertPath();
std::string PinFilePath();

// The server's certificate and key, loaded or made on first use; the caller
// frees both. False with 1035.
bool LoadServerIdentity(X509*& cert, EVP_PKEY*& key);

// SHA-256 of a certificate's DER form, lower-case hex.
std::string CertFingerprint(X509* cert);

enum class TPinCheck { FirstUse, Match, Mismatch, Failed };
// Checks (and on first use records) the fingerprint pinned under `key`.
// Failed: the pin could not be recorded (1035 set).
TPinCheck CheckPin(const std::string& key, const std::string& fingerprint);
