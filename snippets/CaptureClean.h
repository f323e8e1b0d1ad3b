// Cleaning a captured fragment of a page before it becomes a snippet.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `link` made absolute against `pageUrl`: links without a scheme and http,
// https and file links are resolved; any other scheme (mailto, ftp, news,
// javascript ...) and an empty page URL give false.
bool ResolveSnippetLink(std::string_view link, std::string_view pageUrl, std::string& resolved);

// Qualifying a fragment's links may add at most kQualifyGrowth times the
// fragment's own length and kQualifyExtraBytes: every link qualified adds
// about the page address's length, so a hostile page of many short links
// under a long address would otherwise multiply its size by that length.
// Links beyond the allowance stay as they are (ordinary captures never come
// near it; the extra bytes let a short fragment's few links be qualified
// under a long address).
constexpr size_t kQualifyGrowth = 4, kQualifyExtraBytes = 4096;

// Rewrites the attribute `upperAttribute` of every `upperTag` element whose
// value resolves to another text as upper-case name = the absolute link in
// double quotes, as long as `allowance` (bytes) covers what the rewriting
// adds (taken from it); other values stay exactly as they were.
std::string QualifyLinks(const std::string& html, std::string_view upperTag, std::string_view upperAttribute,
                         std::string_view pageUrl, size_t& allowance);

// Appends the closing tags of unclosed DIV, TABLE, SPAN, CENTER and TBODY
// elements (in that order), closes an unclosed script where its reading
// stopped, then takes out active content.
std::string BalanceTags(const std::string& html);

// The whole cleaning: fragment markers out, links qualified (image sources
// only with `qualifyImageLinks`; both within the fragment's one allowance),
// tags balanced, active content out.
std::string CleanFragment(const std::string& html, std::string_view pageUrl, bool qualifyImageLinks);
