// The program's pluggable URL namespaces on the page engine: "qdlshare"
// (files the server shares, analysis/OShareProtocol.h) from the view
// frame's start to its end, and "qdlhttp" and "qdlfile" (decrypted pages)
// from logon, on engines of level 5.0 and later (analysis/ODecryptProtocol.h),
// and the program's own pages, "corvallumen", from the snippet box's start
// (snippet_names::SnippetsFolder()): pages shown from memory
// ("corvallumen://display/...") are the engine's; of the rest the host says
// who answers ("snippets": the snippet view folder, snippets/SnippetScheme.h),
// and any other host fails.
// Each answers as its data arrives. A namespace that is not registered has
// no handler, so the engine fails its requests. The schemes themselves are declared before the
// application object exists (IBrowserEngine::RegisterSchemes).
#pragma once

#include <set>
#include <string>

class IBrowserEngine;

inline constexpr const char* kShareNamespace = "qdlshare";
inline constexpr const char* kDecryptHttpNamespace = "qdlhttp";
inline constexpr const char* kDecryptFileNamespace = "qdlfile";
inline constexpr const char* kProgramNamespace = "corvallumen";

// "<html>...<h3>Error %d: %s</h3>...</html>": the page a protocol delivers
// for a failed request (the message HTML-escaped).
std::string NamespaceErrorPage(int code, const std::string& message);

class TUrlNamespaces {
 public:
  explicit TUrlNamespaces(IBrowserEngine& engine) : fEngine(engine) {}
  // Whatever is still registered is withdrawn.
  ~TUrlNamespaces() { UnregisterAll(); }
  TUrlNamespaces(const TUrlNamespaces&) = delete;
  TUrlNamespaces& operator=(const TUrlNamespaces&) = delete;

  // Each register step does nothing for a namespace already registered.
  void RegisterShareProtocol();
  void UnregisterShareProtocol();
  void RegisterDecryptProtocols();
  void UnregisterDecryptProtocols();
  // At logon: the decrypting namespaces on an engine of level 5.0 or later.
  void UpdateDecryptProtocols(double controlVersion);
  // The program's own pages, the snippet pages from `snippetsFolder`.
  void RegisterProgramPages(const std::string& snippetsFolder);
  // The view frame's end: all of them.
  void UnregisterAll();

  bool Registered(const std::string& name) const { return fRegistered.count(name) > 0; }

 private:
  void Register(const char* name);
  void Unregister(const char* name);

  IBrowserEngine& fEngine;
  std::set<std::string> fRegistered;
};
