// The snippet pages as the browser fetches them: "corvallumen://snippets/<file>"
// answers with a plain file of the snippet folder, never anything beside it.
#pragma once

#include <string>

inline constexpr const char* kSnippetsHost = "snippets";

// True with the file's bytes and type when the address names a plain file
// of `folder` (snippet_names::FileOfUrl): pages "text/html; charset=utf-8",
// pictures "image/gif". False for every other address.
bool ServeSnippetFile(const std::string& folder, const std::string& url, std::string& mimeType, std::string& body);
