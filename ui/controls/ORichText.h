// The RTF text builder: a small format language of "%" plus two-letter codes
// turned into RTF fragments, and whole documents with a fixed colour table
// (0 black, 1 navy, 2 green, 3 red, 4 light green) and font table
// (f0 MS Sans Serif ... f6 Terminal). Pure strings; text values are UTF-8.
//
// Codes, each consuming the next value except "cr":
//   %cl colour (1-4, else 0)   %fs size in points   %ft font (101-106, else 0)
//   %al alignment (301 right, 302 centred, else left)
//   %sl style (200 bold, 201 italic, 202 underline, else nothing)
//   %st text                    %cr paragraph end
// An unknown code, or a "%" without two characters after it, gives nothing
// and consumes nothing; a code whose value is missing or of the wrong kind
// gives nothing (a value of the wrong kind is still consumed).
#pragma once

#include <string>
#include <variant>
#include <vector>

using TRtfValue = std::variant<int, std::string>;

std::string RtfHeader();   // "{\rtf1\ansi\deff0\deftab720" + colour table + font table
std::string RtfTrailer();  // "}"
std::string RtfBodyPrefix();  // "\deflang1033\pard\plain\f5\fs20\cf0"

std::string RtfFormat(const std::string& format, const std::vector<TRtfValue>& values);
// Header, body prefix, body and trailer.
std::string RtfDocument(const std::string& body);

// A UTF-8 text as RTF body text: "\" doubled, "{" and "}" escaped (so another
// user's text cannot close our groups), CR as "\par ", characters from U+0080
// as "\uN?" (the document is declared \ansi, so raw UTF-8 would be garbled).
std::string RtfEscapeText(const std::string& text);
