/*
 * Translates between blocked-URL entries, their row text, pasted lines and the dialog's fields.
 * The paste parser and the dialog check put a URL through the same steps: trim, accept an IP
 * address as it stands, otherwise NormaliseURL and then StandardUrl. BlockedUrlItemText joins the
 * two patterns with the "*" at which the parser splits them, so a copied row can be taken apart
 * again.
 */
#include "collab/BlockedUrlText.h"

#include <set>

#include "core/TextUtils.h"
#include "core/UrlUtils.h"

std::string BlockedUrlItemText(const std::string& urlPattern, const std::string& contentPattern) {
  if (contentPattern.empty()) return urlPattern;
  std::string text = urlPattern;
  if (!text.empty() && text.back() != '/' && text.back() != '\\')
    text += text.find('\\') != std::string::npos ? '\\' : '/';
  return text + "*" + contentPattern;
}

std::string BlockedContentSuffix(std::string_view text) {
  std::string suffix = Trim(text);
  if (!suffix.empty() && suffix.front() != '.') suffix.insert(suffix.begin(), '.');
  return suffix;
}

namespace {

// The URL a typed or pasted text stands for, "http://" added when it names
// no scheme; false when it does not split into URL parts.
bool StandardUrl(const std::string& normalised, std::string& url) {
  url = normalised;
  if (url.find("://") == std::string::npos) url.insert(0, "http://");
  TURLParts parts;
  return CrackURL(url, parts);
}

std::vector<std::string_view> PastedLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // Runs one step past the last character so that a final line without a line break is stored too.
  // "a\r\nb" gives "a" and "b": the extra step over "\n" keeps CR LF from producing a blank line
  // between them. The views point into text, which must outlive them.
  for (size_t at = 0; at <= text.size(); ++at) {
    if (at < text.size() && text[at] != '\r' && text[at] != '\n') continue;
    lines.push_back(text.substr(start, at - start));
    if (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n') ++at;
    start = at + 1;
  }
  return lines;
}

}  // namespace

TBlockedUrlPaste ParseBlockedUrlPaste(std::string_view text, const std::function<bool(const std::string&)>& listed) {
  TBlockedUrlPaste paste;
  std::set<std::string> taken;
  for (std::string_view raw : PastedLines(text)) {
    const std::string line = Trim(raw);
    if (line.empty()) continue;
    std::string url = line;
    if (!IsIPAddress(line)) {
      const std::string normalised = NormaliseURL(line);
      if (!StandardUrl(normalised, url)) {
        ++paste.Invalid;
        paste.LastInvalid = normalised;
        continue;
      }
    }
    // Both checks compare the finished URL, not the typed line; the insertion fails for a text
    // already taken from this paste.
    if ((listed && listed(url)) || !taken.insert(url).second) continue;
    TBannedURL entry;
    const size_t star = url.find('*');
    entry.UrlPattern = url.substr(0, star);
    if (star != std::string::npos) entry.ContentPattern = url.substr(star + 1);
    paste.Entries.push_back(std::move(entry));
  }
  return paste;
}

TBlockedUrlRefusal CheckBlockedUrlFields(std::string_view url, bool contentTicked, std::string_view suffix) {
  const std::string typed = Trim(url);
  const std::string content = contentTicked ? BlockedContentSuffix(suffix) : std::string();
  // A ticked but blank suffix is refused before the URL is looked at. A suffix without a URL
  // passes on the next line.
  if (contentTicked && content.empty()) return TBlockedUrlRefusal::NoContent;
  if (typed.empty()) return content.empty() ? TBlockedUrlRefusal::NoUrl : TBlockedUrlRefusal::None;
  if (IsIPAddress(typed)) return TBlockedUrlRefusal::None;
  const std::string normalised = NormaliseURL(typed);
  if (normalised.empty()) return TBlockedUrlRefusal::EmptyAfterNormalising;
  // Only the verdict counts here; the completed URL is discarded.
  std::string standard;
  return StandardUrl(normalised, standard) ? TBlockedUrlRefusal::None : TBlockedUrlRefusal::NotStandard;
}

const char* BlockedUrlRefusalText(TBlockedUrlRefusal refusal) {
  switch (refusal) {
    case TBlockedUrlRefusal::NoContent: return "No content type specified - fill in, or uncheck option";
    case TBlockedUrlRefusal::NoUrl: return "No URL specified";
    case TBlockedUrlRefusal::EmptyAfterNormalising: return "No URL specified - fill in URL field";
    case TBlockedUrlRefusal::NotStandard: return "The URL specified is not in the standard URL format";
    case TBlockedUrlRefusal::None: break;
  }
  return "";
}
