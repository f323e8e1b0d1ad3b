/*
 * Turns a captured page fragment into markup that can stand in a snippet page. CleanFragment
 * drives the steps: marker comments go, image and anchor addresses are made absolute, missing end
 * tags are added, and StripActiveContent has the last pass. The scanners walk a NUL-terminated
 * buffer with one moving pointer and copy untouched stretches by offset, so their working string
 * must not change while tag views point into it.
 */
#include "snippets/CaptureClean.h"

#include <QUrl>
#include <array>

#include "core/HtmlScan.h"
#include "core/TextUtils.h"
#include "core/UrlUtils.h"
#include "snippets/ActiveContent.h"
#include "snippets/ScriptSkip.h"

namespace {

// The search goes on at the same offset after an erase, because the text behind the match has
// moved down to it.
std::string RemoveEvery(std::string text, std::string_view what) {
  size_t at = 0;
  while ((at = text.find(what, at)) != std::string::npos) text.erase(at, what.size());
  return text;
}

// One byte replaces one byte, so offsets stay the same; a NUL left in would end the pointer loops
// early.
std::string NulsAsBlanks(std::string text) {
  for (char& c : text)
    if (c == '\0') c = ' ';
  return text;
}

// The link's scheme as the URL cracker numbers it; usNone without a colon.
int LinkScheme(std::string_view link) {
  const size_t colon = link.find(':');
  if (colon == std::string_view::npos) return usNone;
  const std::string_view scheme = link.substr(0, colon);
  struct TName {
    const char* Upper;
    int Number;
  };
  static const TName kNames[] = {{"HTTP", usHttp},     {"HTTPS", usHttps}, {"FILE", usFile},
                                 {"FTP", usFtp},       {"MAILTO", usMailto}, {"NEWS", usNews},
                                 {"GOPHER", usGopher}, {"JAVASCRIPT", usJavascript}, {"VBSCRIPT", usVbscript}};
  for (const TName& n : kNames)
    if (SameHtmlName(scheme, n.Upper)) return n.Number;
  // Another scheme of letters is one we do not resolve; "a:b" without
  // letters is a relative path.
  for (char c : scheme)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
          c == '.'))
      return usNone;
  return scheme.empty() ? usNone : 0;
}

}  // namespace

bool ResolveSnippetLink(std::string_view link, std::string_view pageUrl, std::string& resolved) {
  resolved.clear();
  if (pageUrl.empty()) return false;
  const int scheme = LinkScheme(link);
  if (scheme != usNone && scheme != usHttp && scheme != usHttps && scheme != usFile) return false;
  const QUrl base(QString::fromUtf8(pageUrl.data(), static_cast<qsizetype>(pageUrl.size())));
  const QUrl relative(QString::fromUtf8(link.data(), static_cast<qsizetype>(link.size())));
  if (!base.isValid() || !relative.isValid()) return false;
  resolved = Trim(base.resolved(relative).toString(QUrl::FullyEncoded).toStdString());
  return !resolved.empty();
}

std::string QualifyLinks(const std::string& source, std::string_view upperTag, std::string_view upperAttribute,
                         std::string_view pageUrl, size_t& allowance) {
  if (pageUrl.empty()) return source;
  const std::string html = NulsAsBlanks(source);
  std::string out;
  out.reserve(html.size() + html.size() / 8);
  const char* base = html.c_str();
  const char* p = base;
  size_t copied = 0;
  THtmlTagView tag;
  std::string resolved;
  while (*p) {
    ReadHtmlTagView(p, tag, false);
    if (tag.Closing || !SameHtmlName(tag.Name, upperTag)) continue;
    for (int i = 0; i < tag.Count; ++i) {
      const THtmlTagView::TAttribute& a = tag.Attributes[i];
      // The first attribute with this name decides; each break below leaves the loop, so a
      // duplicate is not looked at.
      if (!SameHtmlName(a.Name, upperAttribute)) continue;
      const std::string link = Trim(a.Value);
      if (link.empty()) break;  // nothing to resolve
      if (!ResolveSnippetLink(link, pageUrl, resolved) || resolved == link) break;
      const size_t spanBegin = static_cast<size_t>(a.Name.data() - base);
      size_t spanEnd = static_cast<size_t>(a.Value.data() - base) + a.Value.size();
      if (spanEnd < html.size() && (html[spanEnd] == '"' || html[spanEnd] == '\'')) ++spanEnd;
      const size_t written = upperAttribute.size() + 3 + resolved.size(), span = spanEnd - spanBegin;
      // The sizes are unsigned, so they are compared before subtracting; a rewrite that shortens
      // the tag gives nothing back.
      if (written > span && written - span > allowance) break;  // the allowance is spent: it stays as it is
      if (written > span) allowance -= written - span;
      out.append(html, copied, spanBegin - copied);
      out.append(upperAttribute).append("=\"").append(resolved).append("\"");
      copied = spanEnd;
      break;
    }
  }
  out.append(html, copied, std::string::npos);
  return out;
}

std::string BalanceTags(const std::string& source) {
  const std::string html = NulsAsBlanks(source);
  static constexpr std::array<const char*, 5> kCounted = {"DIV", "TABLE", "SPAN", "CENTER", "TBODY"};
  static constexpr std::array<const char*, 5> kClosing = {"</div>", "</table>", "</span>", "</center>", "</tbody>"};
  // These are plain counters without nesting. An end tag with no open partner is ignored, so
  // "</div><div>" still gets one "</div>" appended.
  std::array<int, 5> open{};
  std::string out;
  out.reserve(html.size() + 64);
  size_t copied = 0;
  const char* base = html.c_str();
  const char* p = base;
  THtmlTagView tag;
  std::string comment;
  bool closed = false;
  TScriptSkipper scripts(base);
  while (*p) {
    ReadHtmlTagView(p, tag, false);
    if (tag.Name == "!--") {
      ReadHtmlComment(p, comment, closed);
      if (!closed) break;  // an unclosed comment hides the rest
    } else if (!tag.Closing && SameHtmlName(tag.Name, "SCRIPT")) {
      // The skipper moves past the script's body, so tags written inside its strings are not
      // counted.
      scripts.Skip(p, closed);
      if (!closed) {
        const size_t stop = static_cast<size_t>(p - base);
        out.append(html, copied, stop - copied).append("</script>");
        copied = stop;
      }
    } else {
      for (size_t k = 0; k < kCounted.size(); ++k) {
        if (!SameHtmlName(tag.Name, kCounted[k])) continue;
        if (!tag.Closing) ++open[k];
        else if (open[k] > 0) --open[k];
      }
    }
  }
  out.append(html, copied, std::string::npos);
  // The order is by kind, not by nesting: "<div><table><div>" gets "</div></div></table>".
  for (size_t k = 0; k < kCounted.size(); ++k)
    for (int n = 0; n < open[k]; ++n) out += kClosing[k];
  return StripActiveContent(out);
}

std::string CleanFragment(const std::string& html, std::string_view pageUrl, bool qualifyImageLinks) {
  std::string text = RemoveEvery(RemoveEvery(html, "<!--StartFragment-->"), "<!--EndFragment-->");
  if (!pageUrl.empty()) {
    // Both kinds of links share the fragment's one allowance.
    size_t allowance = kQualifyGrowth * text.size() + kQualifyExtraBytes;
    // For 1000 bytes of text the allowance is 4 * 1000 + 4096 = 8096; images come first, so
    // anchors get what they leave.
    if (qualifyImageLinks) text = QualifyLinks(text, "IMG", "SRC", pageUrl, allowance);
    text = QualifyLinks(text, "A", "HREF", pageUrl, allowance);
  }
  return BalanceTags(text);
}
