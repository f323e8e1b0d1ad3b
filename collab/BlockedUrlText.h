// The text side of the blocked-URL list: how an entry reads in the list,
// what a pasted block of lines becomes, and the checks of the entry dialog.
// Pure functions (no Qt widgets), so the paste parser can be fuzzed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/BannedUrls.h"

// The list's text of an entry: the URL pattern; with a content pattern the
// URL pattern, a separator ("\" when the pattern holds a backslash, "/"
// otherwise; none when it already ends with one), "*" and the content
// pattern; a content pattern alone reads "*" and the pattern.
std::string BlockedUrlItemText(const std::string& urlPattern, const std::string& contentPattern);
inline std::string BlockedUrlItemText(const TBannedURL& entry) {
  return BlockedUrlItemText(entry.UrlPattern, entry.ContentPattern);
}

// A file suffix as stored: trimmed, with "." in front when it has none;
// empty stays empty.
std::string BlockedContentSuffix(std::string_view text);

// What a pasted text gives. Lines are split at CR LF, LF or CR; blank lines
// are skipped. A dotted IPv4 address is taken as it is; other text is
// normalised, gets "http://" when it names no scheme and must split into
// URL parts, else it is counted invalid (LastInvalid keeps the last one's
// normalised text). A valid line whose text is already listed (`listed`)
// or pasted earlier in the same text adds nothing; otherwise it becomes an
// entry, split at its first "*" into URL and content pattern.
struct TBlockedUrlPaste {
  std::vector<TBannedURL> Entries;
  int Invalid = 0;
  std::string LastInvalid;
};
TBlockedUrlPaste ParseBlockedUrlPaste(std::string_view text, const std::function<bool(const std::string&)>& listed);

// The dialog's checks of its fields, in order; None accepts.
enum class TBlockedUrlRefusal { None, NoContent, NoUrl, EmptyAfterNormalising, NotStandard };
TBlockedUrlRefusal CheckBlockedUrlFields(std::string_view url, bool contentTicked, std::string_view suffix);
// The error text of a refusal (empty for None).
const char* BlockedUrlRefusalText(TBlockedUrlRefusal refusal);
