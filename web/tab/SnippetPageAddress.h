// The addresses of the snippet pages as a browser tab sees them: the program
// serves the snippet folder's pages, and only those, under this base.
#pragma once

#include <string>

inline constexpr const char* kSnippetPagesUrlBase = "corvallumen://snippets/";

// The address lies under the snippet pages' base (letter case ignored).
bool IsSnippetPageAddress(const std::string& url);
