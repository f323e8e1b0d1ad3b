// The decrypting URL namespaces: "qdlhttp:" loads the page of the "http:"
// URL without its "qdl", "qdlfile:" reads the local file of the "file:" URL;
// either way the bytes pass through the encrypted-page reader
// (analysis/EncryptedPage.h) as they arrive: plain pages unchanged, ours
// deciphered, or the failure page when no key fits.
//
// The inner fetch is our own (TGetURL): it carries none of the browsing
// session's cookies or logins, and the engine's request filter and offline
// switch decide on the inner URL as on any other. A redirect to an http URL
// is followed as its "qdlhttp" URL; any other target is refused. Nothing is
// written to any cache. "qdlfile" is refused when a web page asked for it.
//
// A password page whose password is not among the ones typed before asks
// through hub event 166 (text: the URL; data: the address of an int preset
// to 2, which the handler sets to 1 after adding the typed password to
// DecryptPasswords). One question at a time: a load waiting for its turn
// first tries the passwords typed meanwhile. Everything on the GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "analysis/EncryptedPage.h"
#include "web/host/BrowserHost.h"

inline constexpr const char* kDecryptHttpScheme = "qdlhttp";
inline constexpr const char* kDecryptFileScheme = "qdlfile";

// What a load reads its keys from (the open project, the connected server)
// and whether an inner URL may be fetched; set by whoever registers the
// namespaces.
struct TDecryptContext {
  std::function<TPageKeys()> Keys;
  std::function<bool(const std::string& url)> Refuses;
};
void SetDecryptContext(TDecryptContext context);
// Each part alone: the main window gives the keys, the namespaces' owner
// the engine's refusal.
void SetDecryptKeys(std::function<TPageKeys()> keys);
void SetDecryptRefusal(std::function<bool(const std::string& url)> refuses);

void StartDecryptHttpRequest(std::shared_ptr<ISchemeRequest> request);
void StartDecryptFileRequest(std::shared_ptr<ISchemeRequest> request);

// The inner URL of one of the namespaces' URLs ("qdlhttp://h/p" ->
// "http://h/p"); empty for another scheme.
std::string DecryptInnerUrl(const std::string& url);

// Loads still running (tests: none is left behind).
size_t RunningDecryptLoads();
