// The names of the snippet view folder's files and the addresses the
// browser reaches them under.
//
// A category's page is "!snip<name>[<id>].htm". The category name enters the
// file name percent-encoded outside letters, digits, blank, "-", "_" and
// ".", so no name can leave the folder or hold a character a file name may
// not ("../x" becomes "..%2Fx"). Pages are served under
// "corvallumen://snippets/<file>", the server decoding the path once; links
// and frame sources therefore write the file name with "%" encoded once more
// ("%" -> "%25"), and a name such as "R&D 50%" round-trips.
#pragma once

#include <cstdint>
#include <string>

#include "web/tab/SnippetPageAddress.h"

namespace snippet_names {

inline constexpr const char* kUrlBase = kSnippetPagesUrlBase;
inline constexpr const char* kFramesetFile = "snippets.htm";
inline constexpr const char* kInfoFile = "snipinfo.htm";
inline constexpr const char* kListFile = "sniplist.htm";
inline constexpr const char* kListTempFile = "categorytemp.$$$";
inline constexpr const char* kPageTempFile = "temp.$$$";

// The snippet view folder: "snippets" in the program's temporary folder,
// ending in "/".
std::string SnippetsFolder();
// The name as it enters a file name (see above).
std::string EncodeCategoryName(const std::string& name);
// "!snip%s[%d].htm" with the encoded name.
std::string CategoryPageFile(const std::string& categoryName, int32_t categoryId);
// A file name as a link or frame source writes it: "%" -> "%25".
std::string LinkTarget(const std::string& fileName);
// The address a file of the folder is shown under.
std::string FileUrl(const std::string& fileName);
// The file name an address of the folder names: the path after the base,
// percent-decoded once; empty for another address or a name that is not a
// plain file name (empty, ".", "..", holding "/", "\\" or NUL).
std::string FileOfUrl(const std::string& url);

}  // namespace snippet_names
