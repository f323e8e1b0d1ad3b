// Cleaning a captured fragment of a page before it becomes a snippet.
#pragma once

#include <string>
#include <string_view>

// `link` made absolute against `pageUrl`: links without a scheme and http,
// https and file links are resolved; any other scheme (mailto, ftp, news,
// javascript ...) and an empty page URL give false.
bool ResolveSnippetLink(std::string_view link, std::string_view pageUrl, std::string& resolved);

// Rewrites the attribute `upperAttribute` of every `upperTag` element whose
// value resolves to another text as upper-case name = the absolute link in
// double quotes; other values stay exactly as they were.
std::string QualifyLinks(const std::string& html, std::string_view upperTag, std::string_view upperAttribute,
                         std::string_view pageUrl);

// Appends the closing tags of unclosed DIV, TABLE, SPAN, CENTER and TBODY
// elements (in that order), closes an unclosed script where its reading
// stopped, then takes out active content.
std::string BalanceTags(const std::string& html);

// The whole cleaning: fragment markers out, links qualified (image sources
// only with `qualifyImageLinks`), tags balanced, active content out.
std::string CleanFragment(const std::string& html, std::string_view pageUrl, bool qualifyImageLinks);
