/*
 * Splits, normalises, encodes and decodes URLs, and derives titles from them. CrackURL is the
 * base: it finds the scheme in a fixed table and cuts the rest into user info, host, port, path
 * and extra, and the scheme lookup and TitleFromURL work on its parts. NormaliseURL goes through
 * Qt's QUrl instead, which can also guess a missing scheme. URLDecode undoes the escapes of
 * URLEncode and serves ParseMailtoURL. CrackURL, URLDecode and ParseMailtoURL return false on
 * input they cannot take apart.
 */
#include "core/UrlUtils.h"

#include <QUrl>
#include <algorithm>

#include "core/NetworkNames.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"

namespace {

struct SchemeInfo {
  const char* name;
  int number;
  int defaultPort;
};

constexpr SchemeInfo kSchemes[] = {
    {"ftp", usFtp, 21},           {"gopher", usGopher, 70},   {"http", usHttp, 80},
    {"https", usHttps, 443},      {"file", usFile, 0},        {"news", usNews, 0},
    {"mailto", usMailto, 0},      {"socks", usSocks, 1080},   {"javascript", usJavascript, 0},
    {"vbscript", usVbscript, 0},  {"res", usRes, 0},
};

const SchemeInfo* FindScheme(std::string_view scheme) {
  for (const SchemeInfo& s : kSchemes)
    if (SameText(scheme, s.name)) return &s;
  return nullptr;
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool AllDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The search goes on behind the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty, since an empty text is found everywhere and the loop would not
// end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// host[:port] of an authority, the port checked and defaulted.
bool SplitHostPort(std::string_view hostPort, int defaultPort, TURLParts& parts) {
  std::string_view portText;
  bool hasPort = false;
  // A bracketed IPv6 address has colons of its own, so the port is looked for only behind the
  // bracket: [::1]:8080 gives host [::1], brackets kept, and port 8080.
  if (!hostPort.empty() && hostPort[0] == '[') {
    size_t close = hostPort.find(']');
    if (close == std::string_view::npos) return false;
    std::string_view after = hostPort.substr(close + 1);
    if (!after.empty() && after[0] != ':') return false;
    hasPort = !after.empty();
    if (hasPort) portText = after.substr(1);
    hostPort = hostPort.substr(0, close + 1);
  } else if (size_t colon = hostPort.rfind(':'); colon != std::string_view::npos) {
    hasPort = true;
    portText = hostPort.substr(colon + 1);
    hostPort = hostPort.substr(0, colon);
  }
  parts.Host = hostPort;
  parts.Port = defaultPort;
  // A bare colon keeps the default port. The length is checked before stoi so the number cannot
  // overflow; 70000 passes that test and fails the range test.
  if (hasPort && !portText.empty()) {
    if (portText.size() > 5 || !AllDigits(portText)) return false;
    const int port = std::stoi(std::string(portText));
    if (port > 65535) return false;
    parts.Port = port;
  }
  return true;
}

}  // namespace

bool CrackURL(std::string_view url, TURLParts& parts) {
  // parts is emptied before url is read, so url must not view into its strings. It is filled only
  // on success, so a failure leaves no half-split URL.
  parts = TURLParts{};
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const SchemeInfo* scheme = FindScheme(url.substr(0, colon));
  if (!scheme) return false;
  TURLParts result;
  result.Scheme = url.substr(0, colon);
  result.SchemeNo = scheme->number;
  result.Port = scheme->defaultPort;
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, authorityEnd);
    rest.remove_prefix(authorityEnd);
    // The last @ ends the user info and the first colon in it splits it: a:b:c@host gives user a,
    // password b:c and host as the host.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view userInfo = authority.substr(0, at);
      authority.remove_prefix(at + 1);
      size_t sep = userInfo.find(':');
      result.User = userInfo.substr(0, sep);
      if (sep != std::string_view::npos) result.Password = userInfo.substr(sep + 1);
    }
    if (!SplitHostPort(authority, scheme->defaultPort, result)) return false;
  }
  const size_t extra = std::min(rest.find_first_of("?#"), rest.size());
  result.Path = rest.substr(0, extra);
  result.Extra = rest.substr(extra);
  parts = std::move(result);
  return true;
}

int URLSchemeOf(std::string_view url) {
  TURLParts parts;
  return CrackURL(url, parts) ? parts.SchemeNo : usNone;
}

std::string URLHostAndPath(std::string_view url) {
  TURLParts parts;
  if (!CrackURL(url, parts)) return std::string(url);
  return parts.Host + parts.Path + parts.Extra;
}

std::string NormaliseURL(std::string_view url) {
  std::string text = Trim(url);
  if (StartsWithText(text, "qdlfile://") || text.empty()) return text;
  const QString input = QString::fromStdString(text);
  // A text with a scheme that does not parse stays as it is: guessing would
  // make a second scheme out of the first.
  const QUrl parsed(input, QUrl::TolerantMode);
  if (!parsed.isValid() && !parsed.scheme().isEmpty()) return text;
  // Takes a valid URL as it is and guesses the scheme of a bare host name,
  // "host:port" or an absolute file path.
  QUrl guessed = QUrl::fromUserInput(input);
  if (!guessed.isValid() || guessed.scheme().isEmpty()) return text;
  const QString scheme = guessed.scheme();
  // An empty path becomes /, so a bare host and the same host with a slash give one text.
  if (guessed.path().isEmpty() && !guessed.host().isEmpty() &&
      (scheme == u"http" || scheme == u"https" || scheme == u"ftp"))
    guessed.setPath(QStringLiteral("/"));
  text = guessed.toString(QUrl::FullyEncoded).toStdString();
  // The same file reached through a share is named by its network path.
  if (IsFileURL(text)) {
    std::string path = text.substr(7);
    if (LocalPathToShare(path) || DrivePathToUNC(path)) text = "file:" + ReplaceAll(path, "\\", "/");
  }
  return text;
}

std::string TitleFromURL(std::string_view url, std::string_view fallback) {
  std::string text = ReplaceAll(Trim(url), "%20", " ");
  if (size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
  TURLParts parts;
  CrackURL(text, parts);  // a text that does not split leaves path and host empty
  const std::string& path = parts.Path;
  // The last part of the path; a final "/" stays with it ("/dir/" gives "dir/").
  std::string_view rest = path;
  const bool finalSlash = !rest.empty() && rest.back() == '/';
  if (finalSlash) rest.remove_suffix(1);
  const size_t sep = rest.find_last_of("/\\");
  std::string title(sep == std::string_view::npos ? rest : rest.substr(sep + 1));
  if (!title.empty() && finalSlash) title += '/';
  // Order of choice: last path part, fallback cut with a limit of 50, whole path unless it is just
  // /, then host. For the path / the title is still empty at this point.
  if (!Trim(title).empty()) return title;
  title = Utf8Left(fallback, 50);
  if (!title.empty()) return title;
  if (!path.empty() && path != "/") return path;
  return parts.Host;
}

bool IsFileURL(std::string_view url) { return StartsWithText(url, "file://"); }

bool IsBookmarkFile(std::string_view path, std::string_view ext) {
  const size_t sep = path.find_last_of("/\\");
  const std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
  return name.substr(0, 8) == "bookmark" && ext == ".htm";
}

bool IsIPAddress(std::string_view text) {
  int parts = 0;
  size_t i = 0;
  while (true) {
    size_t end = text.find('.', i);
    std::string_view part = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    // The length limit and the digit test come before stoi, which would otherwise throw on letters
    // or on too large a number. An empty part fails, so a final dot is refused.
    if (part.empty() || part.size() > 3 || !AllDigits(part) || std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (end == std::string_view::npos) break;
    i = end + 1;
  }
  return parts == 4;
}

std::string URLEncode(std::string_view text) {
  static constexpr std::string_view kReserved = "!\"#%'/<>[]\\^`{}|~&+;=?@";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string head, tail;
  // Quotes around the whole text stay as they are; a closing one is spared only when there is an
  // opening one.
  if (!text.empty() && text.front() == '"') {
    head = "\"";
    text.remove_prefix(1);
    if (!text.empty() && text.back() == '"') {
      tail = "\"";
      text.remove_suffix(1);
    }
  }
  std::string out = head;
  for (char ch : text) {
    // Works on bytes: é in UTF-8 becomes %C3%A9. Without the unsigned cast such bytes could be
    // negative and index outside kHex.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out += '+';
    } else if (c < 32 || c > 126 || kReserved.find(ch) != std::string_view::npos) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out + tail;
}

bool URLDecode(std::string_view text, std::string& decoded) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%') {
      // An escape cut short counts as bad: %4 at the end gives lo = -1. On failure decoded keeps
      // its old value, as out is moved over only at the end.
      const int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
      const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  decoded = std::move(out);
  return true;
}

bool ParseMailtoURL(std::string_view url, TMailtoParts& parts) {
  parts = TMailtoParts{};
  // Skips the 7 characters of mailto: without checking them, so the caller must know the scheme.
  std::string_view rest = url.size() > 7 ? url.substr(7) : std::string_view();
  const size_t query = rest.find('?');
  if (!URLDecode(rest.substr(0, query), parts.Address)) return false;
  if (query == std::string_view::npos) return true;
  rest.remove_prefix(query + 1);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest.remove_prefix(amp == std::string_view::npos ? rest.size() : amp + 1);
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = pair.substr(0, eq);
    std::string* target = SameText(name, "subject") ? &parts.Subject
                          : SameText(name, "cc")    ? &parts.Cc
                          : SameText(name, "bcc")   ? &parts.Bcc
                          : SameText(name, "body")  ? &parts.Body
                                                    : nullptr;
    // A repeated field overwrites the earlier one; unknown names are ignored, even when badly
    // escaped. A failure here leaves the fields decoded so far in parts.
    if (target && !URLDecode(pair.substr(eq + 1), *target)) return false;
  }
  return true;
}
