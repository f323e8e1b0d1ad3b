// The allow-list every snippet's content and note pass before they are
// stored or shown: only plain formatting markup survives.
#pragma once

#include <string>
#include <string_view>

// Rebuilds `html` from its allowed parts. Tags outside the allow-list are
// dropped (script, style, iframe, object, applet, template, svg, math,
// title, textarea, select, noscript, noembed, noframes and xmp with all they
// hold); attributes outside the allow-list and every "on..." handler go;
// links keep only http, https and mailto addresses, pictures http, https and
// relative ones; comments go. Tag names keep their case, text its entities;
// "<" and ">" in text
// are escaped, attribute values are written decoded and escaped in double
// quotes, and bytes that are not UTF-8 become "?". The result is at most six
// times as long as the input.
std::string SanitiseSnippetHtml(std::string_view html);

// Plain text as HTML text: "&", "<", ">" and '"' as character references.
std::string EscapeSnippetText(std::string_view text);
