// Captured page data of any content through the snippet capture's steps:
// byte 0 chooses how the rest is read ("HTML Format" clipboard text, a page's
// HTML or plain text, with or without qualified image links), then it is
// parsed, cleaned and sanitised as a capture does.
//
// Whatever the input, the result stays within a bounded multiple of its
// length and holds no active content: every "<" opens a tag of no running,
// embedding or restyling element, without handlers or styles, its values in
// double quotes free of "<" and ">", its addresses plainly http, https or
// mailto.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "snippets/CaptureClean.h"
#include "snippets/HtmlFormat.h"
#include "snippets/PageSanitiser.h"

namespace {

// Elements that run, embed, navigate or restyle: none may stand in a result.
const std::set<std::string> kActiveElements = {
    "script", "style",  "iframe", "frame",  "frameset", "object",   "embed",  "applet", "meta",  "base",
    "form",   "input",  "button", "link",   "svg",      "math",     "template", "noscript", "textarea", "select"};

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

bool NameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':' ||
         c == '_';
}

// An address a snippet may keep: plainly http, https or mailto.
bool InertLink(const std::string& value) {
  std::string compact;
  for (char c : value)
    if (static_cast<unsigned char>(c) > ' ') compact += c;
  compact = Lower(compact);
  for (const char* scheme : {"http:", "https:", "mailto:"})
    if (compact.rfind(scheme, 0) == 0) return true;
  return false;
}

void Check(const std::string& html) {
  size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      ++i;
      continue;
    }
    ++i;
    const bool closing = i < html.size() && html[i] == '/';
    if (closing) ++i;
    const size_t nameStart = i;
    while (i < html.size() && NameChar(html[i])) ++i;
    const std::string name = Lower(html.substr(nameStart, i - nameStart));
    if (name.empty() || kActiveElements.count(name)) std::abort();
    while (i < html.size() && html[i] == ' ') {
      ++i;
      const size_t attrStart = i;
      while (i < html.size() && NameChar(html[i])) ++i;
      const std::string attribute = Lower(html.substr(attrStart, i - attrStart));
      if (attribute.empty() || closing || attribute.rfind("on", 0) == 0 || attribute == "style" ||
          attribute == "srcdoc" || attribute == "formaction")
        std::abort();
      if (i < html.size() && html[i] == '=') {
        if (i + 1 >= html.size() || html[i + 1] != '"') std::abort();
        const size_t valueStart = i + 2;
        const size_t valueEnd = html.find('"', valueStart);
        if (valueEnd == std::string::npos) std::abort();
        const std::string value = html.substr(valueStart, valueEnd - valueStart);
        if (value.find('<') != std::string::npos || value.find('>') != std::string::npos) std::abort();
        if ((attribute == "href" || attribute == "src") && !InertLink(value)) std::abort();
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
  // Cleaning adds at most a closing tag per tag and, qualifying links, the
  // fragment's allowance; text to HTML at most four bytes per byte; the
  // sanitiser escapes and closes within eight.
  if (clean.size() > 8 * (html.size() + 1)) std::abort();
  if (html.size() > 12 * input.size() + kQualifyExtraBytes + 64) std::abort();
  Check(clean);
  return 0;
}
