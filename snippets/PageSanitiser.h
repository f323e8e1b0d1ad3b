// What a snippet page lets through of the HTML it shows: an allow-list of
// elements and attributes, rebuilt tag by tag.
//
// Kept: text, and elements that only lay text out (paragraphs, tables,
// lists, emphasis, fonts, pictures, links). Dropped with their content:
// SCRIPT, STYLE, TITLE, TEXTAREA, XMP, TEMPLATE, NOSCRIPT, SVG and MATH.
// Dropped as tags (their text stays): every other element (IFRAME, OBJECT,
// EMBED, APPLET, FORM, META, BASE, LINK ...), comments and declarations.
// Attributes are kept only from the allow-list and written again in double
// quotes; NAME, ID and STYLE never pass (a page's own command pictures are
// told by NAME and ID), nor any "on..." handler. A link keeps HREF only for
// http, https and mailto; a picture keeps SRC only for http and https. A
// "<" that opens no tag is written as "&lt;". Elements are balanced: an end
// tag closes only an element the fragment opened (and those opened inside
// it), and what is still open at the end is closed there, so a fragment
// cannot end or swallow the page's own elements around it.
//
// The output is at most a bounded multiple of the input's length.
#pragma once

#include <string>
#include <string_view>

std::string SanitiseSnippetHtml(std::string_view html);
// Plain text as HTML text or an attribute value: & < > " ' as entities.
std::string EscapeHtmlText(std::string_view text);
// Whether the address is one a page may link to (http, https, mailto;
// blanks and controls inside the scheme ignored, case ignored).
bool IsAllowedLink(std::string_view url);
