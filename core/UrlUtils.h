// URL and mail-address helpers.
//
// CrackURL is a purely lexical split (nothing is decoded or lower-cased), so
// every part is a piece of the text it came from. It accepts only the
// schemes the program knows, numbered as below; anything else "does not
// parse", which is how callers tell a URL from other text.
#pragma once

#include <string>
#include <string_view>

// Scheme numbers (URLSchemeOf, TURLParts::SchemeNo).
enum TURLScheme : int {
  usNone = -1,  // not a URL of a known scheme
  usFtp = 1,
  usGopher = 2,
  usHttp = 3,
  usHttps = 4,
  usFile = 5,
  usNews = 6,
  usMailto = 7,
  usSocks = 8,
  usJavascript = 9,
  usVbscript = 10,
  usRes = 11,
};

struct TURLParts {
  std::string Scheme;  // as written, without the ":"
  int SchemeNo = usNone;
  std::string Host;  // an IPv6 address keeps its brackets
  int Port = 0;      // as written, else the scheme's default (80, 443, 21, 70, 1080), else 0
  std::string User, Password;
  std::string Path;   // up to the first "?" or "#"
  std::string Extra;  // the "?" or "#" and all that follows
};

// The canonical form of a URL: trimmed; the program's own "qdlfile://" URLs
// unchanged; otherwise parsed and written fully encoded, with a guessed
// scheme where it is missing ("example.com" becomes "http://example.com/",
// "/home/a b" becomes "file:///home/a%20b") and "/" as the path of a web
// address without one. Text that does not parse is returned trimmed.
std::string NormaliseURL(std::string_view url);

bool CrackURL(std::string_view url, TURLParts& parts);  // false when it does not parse
int URLSchemeOf(std::string_view url);                   // usNone when it does not parse
// Host, path and extra information joined; the URL itself when it does not parse.
std::string URLHostAndPath(std::string_view url);
// The last part of the URL's path, else the first 50 characters of the
// fallback, else the path, else the host.
std::string TitleFromURL(std::string_view url, std::string_view fallback);

bool IsFileURL(std::string_view url);  // begins with "file://", any case
// The file name begins with "bookmark" (this case) and `ext` is ".htm"
// (callers pass the extension lower-cased).
bool IsBookmarkFile(std::string_view path, std::string_view ext);
bool IsIPAddress(std::string_view text);  // four dot-separated numbers 0..255

// Form encoding: a blank becomes "+"; control bytes, bytes above 126 and the
// characters !"#%'/<>[]\^`{}|~&+;=?@ become "%XX". Text that begins with a
// double quote keeps that quote and a closing one as they are.
std::string URLEncode(std::string_view text);
// "+" becomes a blank and "%XX" that byte; false when a "%" is not followed
// by two hexadecimal digits.
bool URLDecode(std::string_view text, std::string& decoded);

struct TMailtoParts {
  std::string Address, Subject, Cc, Bcc, Body;
};
// Splits "mailto:address?name=value&..." (names subject, cc, bcc, body in any
// case; others ignored) and decodes every part; false on a bad escape.
bool ParseMailtoURL(std::string_view url, TMailtoParts& parts);
