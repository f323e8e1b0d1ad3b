#include "browser/viewer/UrlNamespaces.h"

#include <fmt/printf.h>

#include "analysis/OShareProtocol.h"
#include "browser/host/BrowserHost.h"
#include "rpc/SharedFiles.h"

std::string NamespaceErrorPage(int code, const std::string& message) { return ShareErrorPage(code, message); }

void TUrlNamespaces::Register(const char* name) {
  if (!fRegistered.insert(name).second) return;
  const std::string scheme = name;
  if (scheme == kShareNamespace) {
    fEngine.SetSchemeStarter(scheme, StartShareRequest);
    return;
  }
  fEngine.SetSchemeHandler(scheme, [scheme](const std::string&, std::string& mimeType, std::string& body) {
    mimeType = "text/html";
    body = NamespaceErrorPage(kNamespaceUnavailable,
                              fmt::sprintf("The \"%s\" protocol is not available in this version", scheme));
    return true;
  });
}

void TUrlNamespaces::Unregister(const char* name) {
  if (fRegistered.erase(name) == 0) return;
  fEngine.SetSchemeStarter(name, {});
  fEngine.SetSchemeHandler(name, {});
}

void TUrlNamespaces::RegisterShareProtocol() { Register(kShareNamespace); }

void TUrlNamespaces::UnregisterShareProtocol() { Unregister(kShareNamespace); }

void TUrlNamespaces::RegisterDecryptProtocols() {
  Register(kDecryptHttpNamespace);
  Register(kDecryptFileNamespace);
}

void TUrlNamespaces::UnregisterDecryptProtocols() {
  Unregister(kDecryptHttpNamespace);
  Unregister(kDecryptFileNamespace);
}

void TUrlNamespaces::UpdateDecryptProtocols(double controlVersion) {
  if (controlVersion >= 5.0) RegisterDecryptProtocols();
}

void TUrlNamespaces::UnregisterAll() {
  UnregisterShareProtocol();
  UnregisterDecryptProtocols();
}
