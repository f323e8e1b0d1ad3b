// Captured page data of any content through the snippet capture's steps:
// byte 0 chooses how the rest is read ("HTML Format" clipboard text, a page's
// HTML or plain text, with or without qualified image links), then it is
// parsed, cleaned and sanitised as a capture does.
//
// Whatever the input, the result stays below six times its length plus a
// little, and holds only allowed markup: every "<" opens an allowed tag whose
// attributes are allowed names with double-quoted values free of quotes and
// "<", links only http, https or mailto, pictures http, https or relative.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "snippets/CaptureClean.h"
#include "snippets/HtmlFormat.h"
#include "snippets/SnippetSanitiser.h"

namespace {

const std::set<std::string> kTags = {
    "a",   "abbr",    "address", "article", "aside",  "b",   "bdi",    "bdo",   "big",  "blockquote", "br",
    "caption", "center", "cite", "code",   "col",    "colgroup", "dd", "del",   "dfn",  "div",        "dl",
    "dt",  "em",      "figcaption", "figure", "font", "footer", "h1",  "h2",    "h3",   "h4",         "h5",
    "h6",  "header",  "hr",      "i",       "img",    "ins",  "kbd",    "li",    "mark", "nobr",       "ol",
    "p",   "pre",     "q",       "s",       "samp",   "small", "span", "strike", "strong", "sub",      "sup",
    "table", "tbody", "td",      "tfoot",   "th",     "thead", "tr",   "tt",    "u",    "ul",         "var",
    "wbr", "section"};
const std::set<std::string> kAttributes = {
    "href", "src", "alt", "title", "width", "height", "align", "valign", "border", "cellpadding", "cellspacing",
    "colspan", "rowspan", "bgcolor", "color", "face", "size", "style", "dir", "lang", "start", "type", "cite",
    "datetime", "nowrap", "span", "summary", "scope", "hspace", "vspace", "clear"};

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

bool NameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':' ||
         c == '_';
}

bool AllowedLink(const std::string& attribute, const std::string& value) {
  std::string compact;
  for (char c : value)
    if (static_cast<unsigned char>(c) > ' ') compact += c;
  compact = Lower(compact);
  if (compact.rfind("http:", 0) == 0 || compact.rfind("https:", 0) == 0) return true;
  if (attribute == "href") return compact.rfind("mailto:", 0) == 0;
  return value.find(':') == std::string::npos;
}

void Check(const std::string& html) {
  size_t i = 0;
  while (i < html.size()) {
    if (html[i] == '>') std::abort();
    if (html[i] != '<') {
      ++i;
      continue;
    }
    ++i;
    const bool closing = i < html.size() && html[i] == '/';
    if (closing) ++i;
    const size_t nameStart = i;
    while (i < html.size() && NameChar(html[i])) ++i;
    if (!kTags.count(Lower(html.substr(nameStart, i - nameStart)))) std::abort();
    while (i < html.size() && html[i] == ' ') {
      ++i;
      const size_t attrStart = i;
      while (i < html.size() && NameChar(html[i])) ++i;
      const std::string attribute = html.substr(attrStart, i - attrStart);
      if (!kAttributes.count(attribute) || closing) std::abort();
      if (i < html.size() && html[i] == '=') {
        if (i + 1 >= html.size() || html[i + 1] != '"') std::abort();
        const size_t valueStart = i + 2;
        const size_t valueEnd = html.find('"', valueStart);
        if (valueEnd == std::string::npos) std::abort();
        const std::string value = html.substr(valueStart, valueEnd - valueStart);
        if (value.find('<') != std::string::npos || value.find('>') != std::string::npos) std::abort();
        if ((attribute == "href" || attribute == "src" || attribute == "cite") && !AllowedLink(attribute, value))
          std::abort();
        i = valueEnd + 1;
      }
    }
    if (i >= html.size() || html[i] != '>') std::abort();
    ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool qualifyImages = (mode & 4) != 0;
  std::string html;
  switch (mode % 4) {
    case 0: {
      THtmlFormatParse parse = ParseHtmlFormat(input);
      html = CleanFragment(parse.Content, parse.SourceUrl, qualifyImages);
      break;
    }
    case 1: html = CleanFragment(input, "http://127.0.0.1/d/p.htm", qualifyImages); break;
    case 2: html = SnippetTextToHtml(input); break;
    default: html = input; break;
  }
  const std::string clean = SanitiseSnippetHtml(html);
  // Cleaning adds at most a closing tag per tag; text to HTML at most four
  // bytes per byte; the sanitiser at most six per byte.
  if (clean.size() > 6 * (html.size() + 1)) std::abort();
  if (html.size() > 12 * input.size() + 64) std::abort();
  Check(clean);
  return 0;
}
