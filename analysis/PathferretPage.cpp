// What the crawler reads from a downloaded page: its type, title and links,
// and which links it follows.
#include <QMimeDatabase>
#include <QString>
#include <QUrl>

#include <algorithm>

#include "analysis/OPathferret.h"
#include "core/HtmlScan.h"
#include "core/TextUtils.h"

namespace pathferret {

namespace {

// Changes A to Z only, whatever the locale; the bytes of UTF-8 letters stay as they are.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The extension of the address's last path segment, lower-cased, with its
// dot; empty when it has none.
std::string PathExtension(const QUrl& url) {
  // The path leaves out the query, and only the last segment is searched: "/docs/a.tar.GZ" gives
  // ".gz", while "/v1.2/readme" gives nothing.
  const QString path = url.path();
  const QString segment = path.mid(path.lastIndexOf(u'/') + 1);
  const qsizetype dot = segment.lastIndexOf(u'.');
  if (dot < 0) return {};
  return LowerAscii(segment.mid(dot).toStdString());
}

bool IsPageExtension(const std::string& ext) {
  if (ext.empty() || ext == ".htm" || ext == ".html" || ext == ".txt" || ext == ".asp") return true;
  // Any other extension counts as a page only when its media type is HTML;
  // one without a known media type is given the benefit of the doubt.
  static const QMimeDatabase database;
  // Matches by name alone, so no file is opened. ".png" is known as an image and is refused; an
  // extension that maps to Qt's default type passes.
  const QMimeType type = database.mimeTypeForFile(QStringLiteral("x") + QString::fromStdString(ext),
                                                  QMimeDatabase::MatchExtension);
  return type.isDefault() || type.name().compare(QStringLiteral("text/html"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// The whole text is compared, so a type that still carries parameters such as a charset does not
// match. A missing type is scanned.
bool ScansContentType(const std::string& type) {
  const std::string lower = LowerAscii(type);
  return lower.empty() || lower == "text/html" || lower == "text/plain";
}

// Searches an upper-cased copy of the same length, so its offsets also fit the original. Only a
// bare title tag is found, and the title runs to the next '<' or, without one, to the end of the
// text. "<title>A\r\nB</title>" gives "AB", as line breaks are removed rather than turned into
// spaces.
std::string PageTitle(const std::string& html) {
  std::string upper = html;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const size_t open = upper.find("<TITLE>");
  if (open == std::string::npos) return {};
  const size_t start = open + 7;
  const size_t end = html.find('<', start);
  std::string title = DecodeHtmlText(std::string_view(html).substr(start, end == std::string::npos ? std::string::npos : end - start), false);
  for (size_t at; (at = title.find("\r\n")) != std::string::npos;) title.erase(at, 2);
  return IsBlankText(title) ? std::string() : Trim(title);
}

// Needs an absolute http or https address with a host. With siteOnly the hosts must be equal apart
// from case, so a subdomain counts as another site; the port is not compared.
bool AcceptLink(const std::string& link, const std::string& pageUrl, bool siteOnly) {
  const QUrl url(FromUtf8(link));
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) return false;
  if (siteOnly && url.host().compare(QUrl(FromUtf8(pageUrl)).host(), Qt::CaseInsensitive) != 0) return false;
  return IsPageExtension(PathExtension(url));
}

// Appends to `accepted` and adds to `rejected` without clearing either, and does not remove
// duplicates. Links are resolved only after the whole walk, so a BASE tag also applies to links
// that stand before it, and the last one wins. A stop during the walk yields nothing; one during
// resolving keeps the links handled so far.
void ParseLinks(const std::string& html, const std::string& pageUrl, bool siteOnly, std::vector<std::string>& accepted,
                int32_t& rejected, const std::atomic<bool>* stop) {
  // One walk over the tags: the hrefs, the srcs and the base address.
  std::vector<std::string> hrefs, srcs;
  std::string base = pageUrl;
  const char* cursor = html.c_str();
  THtmlTagView tag;
  std::string comment;
  bool closed;
  // The walk relies on the string's closing NUL, so a NUL inside the page ends it early.
  while (*cursor) {
    if (stop && *stop) return;
    while (*cursor && *cursor != '<') ++cursor;
    if (!*cursor) break;
    const char* at = cursor;
    ReadHtmlTagView(cursor, tag, false);
    if (cursor == at) ++cursor;  // never stand still
    if (tag.Closing) continue;
    // Script text is skipped as a block, so markup inside its strings is not read as links.
    if (SameHtmlName(tag.Name, "SCRIPT")) {
      SkipScriptBlock(cursor, closed);
      continue;
    }
    if (tag.Name == "!--") {
      ReadHtmlComment(cursor, comment, closed);
      continue;
    }
    const bool isBase = SameHtmlName(tag.Name, "BASE");
    for (int i = 0; i < tag.Count; ++i) {
      const auto& attribute = tag.Attributes[i];
      if (SameHtmlName(attribute.Name, "HREF")) {
        std::string value = Trim(DecodeHtmlText(attribute.Value, false));
        if (isBase) base = value;
        hrefs.push_back(std::move(value));
      } else if (SameHtmlName(attribute.Name, "SRC")) {
        srcs.push_back(Trim(DecodeHtmlText(attribute.Value, false)));
      }
    }
  }
  const QUrl baseUrl(FromUtf8(base));
  // The srcs follow all the hrefs, so accepted links are not in page order.
  hrefs.insert(hrefs.end(), std::make_move_iterator(srcs.begin()), std::make_move_iterator(srcs.end()));
  for (const std::string& value : hrefs) {
    if (stop && *stop) return;
    QUrl link = base.empty() ? QUrl(FromUtf8(value)) : baseUrl.resolved(QUrl(FromUtf8(value)));
    // Addresses that differ only in their fragment become the same text.
    link = link.adjusted(QUrl::RemoveFragment);
    std::string text = link.toString(QUrl::FullyEncoded).toStdString();
    if (AcceptLink(text, pageUrl, siteOnly))
      accepted.push_back(std::move(text));
    else
      ++rejected;
  }
}

}  // namespace pathferret
