/*
 * Connects URL schemes to the code that answers them and records in a set which ones are
 * registered. That set makes repeated calls harmless: a second registration or withdrawal returns
 * before it reaches the engine. Share and decrypt schemes get a starter, the program's own pages a
 * handler.
 */
#include "browser/viewer/UrlNamespaces.h"

#include "analysis/ODecryptProtocol.h"
#include "analysis/OShareProtocol.h"
#include "rpc/SharedFiles.h"
#include "snippets/SnippetScheme.h"
#include "web/host/BrowserHost.h"

std::string NamespaceErrorPage(int code, const std::string& message) { return ShareErrorPage(code, message); }

void TUrlNamespaces::Register(const char* name) {
  if (!fRegistered.insert(name).second) return;
  const std::string scheme = name;
  if (scheme == kShareNamespace) {
    fEngine.SetSchemeStarter(scheme, StartShareRequest);
    return;
  }
  // The inner fetch is refused as the engine would refuse the inner URL.
  IBrowserEngine* engine = &fEngine;
  // Captures the engine and not this object, so the callback depends only on the engine's
  // lifetime.
  SetDecryptRefusal([engine](const std::string& url) { return engine->Refuses(url); });
  fEngine.SetSchemeStarter(scheme, scheme == kDecryptHttpNamespace ? TSchemeStarter(StartDecryptHttpRequest)
                                                                   : TSchemeStarter(StartDecryptFileRequest));
}

void TUrlNamespaces::Unregister(const char* name) {
  if (fRegistered.erase(name) == 0) return;
  // Clears both kinds of callback, because the set does not record which kind the name was given.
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

// Only ever adds: a level of 4.9 registers nothing and withdraws nothing.
void TUrlNamespaces::UpdateDecryptProtocols(double controlVersion) {
  if (controlVersion >= 5.0) RegisterDecryptProtocols();
}

void TUrlNamespaces::RegisterProgramPages(const std::string& snippetsFolder) {
  // The folder is captured by value, so a later call with another folder has no effect until the
  // namespace is unregistered.
  if (!fRegistered.insert(kProgramNamespace).second) return;
  fEngine.SetSchemeHandler(kProgramNamespace, [snippetsFolder](const std::string& url, std::string& mime,
                                                               std::string& body) {
    // The closing slash makes the whole host match, not just its beginning.
    const std::string prefix = std::string(kProgramNamespace) + "://" + kSnippetsHost + "/";
    return url.compare(0, prefix.size(), prefix) == 0 && ServeSnippetFile(snippetsFolder, url, mime, body);
  });
}

void TUrlNamespaces::UnregisterAll() {
  Unregister(kProgramNamespace);
  UnregisterShareProtocol();
  UnregisterDecryptProtocols();
}
