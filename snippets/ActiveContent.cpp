#include "snippets/ActiveContent.h"

#include "core/HtmlScan.h"
#include "snippets/ScriptSkip.h"

namespace {

size_t FindUpperWordNoCase(const std::string& text, std::string_view upperWord, size_t from, size_t limit) {
  for (size_t i = from; i + upperWord.size() <= limit; ++i)
    if (SameHtmlName(std::string_view(text).substr(i, upperWord.size()), upperWord)) return i;
  return std::string::npos;
}

// Finds the next closing tag named `upperName` from `from`: the position
// behind its ">", npos without one.
size_t ClosingTagEnd(const std::string& html, std::string_view upperName, size_t from) {
  const char* base = html.c_str();
  const char* p = base + from;
  THtmlTagView tag;
  while (*p) {
    ReadHtmlTagView(p, tag, false);
    if (tag.Closing && SameHtmlName(tag.Name, upperName)) return static_cast<size_t>(p - base);
  }
  return std::string::npos;
}

bool IsFrameLike(std::string_view name) {
  return SameHtmlName(name, "IFRAME") || SameHtmlName(name, "OBJECT") || SameHtmlName(name, "APPLET");
}

}  // namespace

void BlankPositionStyle(std::string& html, size_t valueBegin, size_t valueEnd) {
  size_t at = valueBegin;
  while ((at = FindUpperWordNoCase(html, "POSITION", at, valueEnd)) != std::string::npos) {
    size_t stop = at;
    while (stop < valueEnd && html[stop] != ';') html[stop++] = ' ';
    if (stop < valueEnd) html[stop++] = ' ';
    at = stop;
  }
}

std::string StripActiveContent(const std::string& source) {
  std::string html = source;
  // Nothing after a NUL would be read; a NUL is no part of markup anyway.
  for (char& c : html)
    if (c == '\0') c = ' ';
  std::string out;
  out.reserve(html.size());
  const char* base = html.c_str();
  const char* p = base;
  size_t copied = 0;  // html[0, copied) is decided
  THtmlTagView tag;
  std::string comment;
  bool closed = false;
  TScriptSkipper scripts(base);
  // Names whose closing tag is known to be missing from some point on: later
  // searches would fail the same way.
  bool noClosing[3] = {false, false, false};
  while (*p) {
    const char* textEnd = p;
    while (*textEnd && *textEnd != '<') ++textEnd;
    const size_t tagBegin = static_cast<size_t>(textEnd - base);
    ReadHtmlTagView(p, tag, false);
    if (tag.Name.empty() && !*p && tagBegin == html.size()) break;
    const size_t tagEnd = static_cast<size_t>(p - base);
    if (tag.Name == "!--") {
      ReadHtmlComment(p, comment, closed);
      continue;
    }
    for (int i = 0; i < tag.Count; ++i) {
      if (!SameHtmlName(tag.Attributes[i].Name, "STYLE")) continue;
      const size_t vb = static_cast<size_t>(tag.Attributes[i].Value.data() - base);
      BlankPositionStyle(html, vb, vb + tag.Attributes[i].Value.size());
    }
    if (tag.Closing) continue;
    size_t cutEnd = std::string::npos;
    if (SameHtmlName(tag.Name, "SCRIPT")) {
      const char* q = p;
      // A script without its end tag goes up to where its reading stopped.
      scripts.Skip(q, closed);
      cutEnd = static_cast<size_t>(q - base);
    } else if (IsFrameLike(tag.Name)) {
      const int kind = SameHtmlName(tag.Name, "IFRAME") ? 0 : SameHtmlName(tag.Name, "OBJECT") ? 1 : 2;
      static const char* const kUpper[3] = {"IFRAME", "OBJECT", "APPLET"};
      if (!noClosing[kind]) cutEnd = ClosingTagEnd(html, kUpper[kind], tagEnd);
      if (cutEnd == std::string::npos) noClosing[kind] = true;
    }
    if (cutEnd == std::string::npos) continue;
    out.append(html, copied, tagBegin - copied);
    copied = cutEnd;
    p = base + cutEnd;
  }
  out.append(html, copied, std::string::npos);
  return out;
}
