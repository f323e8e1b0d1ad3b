/*
 * Rebuilds a piece of HTML as new markup instead of editing it in place. SanitiseSnippetHtml walks
 * the text from left to right, copies what stands between tags and writes a tag anew only when its
 * element is on the allow-list. ReadAttributes collects the attributes of one tag, KeepAttribute
 * decides on each, and AppendAttributeValue writes the value. SkipElement moves past an element
 * that goes with its content. Names are upper-cased before they are compared, because the lists
 * hold upper-case names. Open elements are tracked during the walk so that the result comes out
 * balanced.
 */
#include "snippets/PageSanitiser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_map>
#include <vector>

namespace {

// The array size has to follow the list: more names than the size do not compile, and a size left
// too large fills the rest with empty names.
constexpr std::array<std::string_view, 62> kKeptElements = {
    "A",       "ABBR",  "ACRONYM", "ADDRESS",    "B",        "BDO",   "BIG",   "BLOCKQUOTE", "BR",    "CAPTION", "CENTER",
    "CITE",    "CODE",  "COL",     "COLGROUP",   "DD",       "DEL",   "DFN",   "DIR",        "DIV",   "DL",      "DT",
    "EM",      "FONT",  "H1",      "H2",         "H3",       "H4",    "H5",    "H6",         "HR",    "I",       "IMG",
    "INS",     "KBD",   "LI",      "MARK",       "MENU",     "NOBR",  "OL",    "P",          "PRE",   "Q",       "S",
    "SAMP",    "SMALL", "SPAN",    "STRIKE",     "STRONG",   "SUB",   "SUP",   "TABLE",      "TBODY", "TD",      "TFOOT",
    "TH",      "THEAD", "TR",      "TT",         "U",        "UL",    "VAR"};

// Elements without an end tag.
constexpr std::array<std::string_view, 5> kVoidElements = {"BR", "COL", "HR", "IMG", "WBR"};

// Elements whose content goes with them.
constexpr std::array<std::string_view, 10> kDroppedWhole = {"SCRIPT",   "STYLE",    "TITLE", "TEXTAREA", "XMP",
                                                            "TEMPLATE", "NOSCRIPT", "SVG",   "MATH",     "PLAINTEXT"};

// For HREF and SRC being listed is not enough: KeepAttribute also ties them to one element and
// checks the address.
constexpr std::array<std::string_view, 22> kKeptAttributes = {
    "ALIGN",  "ALT",     "BGCOLOR", "BORDER",  "CELLPADDING", "CELLSPACING", "CLASS",  "COLOR",
    "COLSPAN", "DIR",    "FACE",    "HEIGHT",  "HREF",        "HSPACE",      "NOWRAP", "ROWSPAN",
    "SIZE",   "SRC",     "TITLE",   "VALIGN",  "VSPACE",      "WIDTH"};

// The cast is needed because isalnum is undefined for negative values, which a plain char above
// 0x7F may have. With ":" in the set a name such as "b:x" is read whole and is not taken for the
// element B.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == ':'; }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// An exact comparison, so the caller passes a name that Upper has already treated.
template <size_t N>
bool Among(const std::array<std::string_view, N>& list, std::string_view upperName) {
  return std::find(list.begin(), list.end(), upperName) != list.end();
}

// The scheme of an address as a browser reads it: entities of the value
// decoded for the few characters that matter, blanks and controls skipped.
std::string SchemeOf(std::string_view url) {
  // A refusal is a result that no caller accepts. "Ht tp:" gives "http"; "logo.gif" has no colon
  // and gives "?"; "img/logo.gif" stops at the slash and gives an empty text. Relative addresses
  // are therefore refused as links and as picture sources.
  std::string scheme;
  // The longest scheme accepted, "mailto", has 6 letters, so giving up at 16 loses none. Skipped
  // blanks and controls do not count towards the 16.
  for (size_t i = 0; i < url.size() && scheme.size() < 16; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c <= 0x20) continue;
    if (c == '&') return "?";  // an entity in front of the colon: not a plain scheme
    if (c == ':') return scheme;
    if (c == '/' || c == '?' || c == '#') return {};  // relative
    scheme += static_cast<char>(std::tolower(c));
  }
  return "?";
}

bool IsPictureSource(std::string_view url) {
  const std::string scheme = SchemeOf(url);
  return scheme == "http" || scheme == "https";
}

// Value holds the text as written, with its entities not decoded. It is empty for an attribute
// without "=", so NOWRAP is written out as NOWRAP="".
struct TAttr {
  std::string Name;  // upper-cased
  std::string Value;
};

// Reads the attributes of a tag from `pos` (just after its name) to its ">";
// false when the tag does not close.
bool ReadAttributes(std::string_view html, size_t& pos, std::vector<TAttr>& attrs) {
  const size_t n = html.size();
  while (pos < n) {
    const char c = html[pos];
    if (c == '>') {
      ++pos;
      return true;
    }
    if (std::isspace(static_cast<unsigned char>(c)) || c == '/') {
      ++pos;
      continue;
    }
    size_t start = pos;
    while (pos < n && html[pos] != '=' && html[pos] != '>' && !std::isspace(static_cast<unsigned char>(html[pos])) &&
           html[pos] != '/')
      ++pos;
    // Only an "=" with no name before it gets here, as the other characters that end a name are
    // handled above. Without the step forward the loop would stay at this position for ever.
    if (pos == start) {  // a stray character such as a quote
      ++pos;
      continue;
    }
    TAttr attr{Upper(html.substr(start, pos - start)), {}};
    while (pos < n && std::isspace(static_cast<unsigned char>(html[pos]))) ++pos;
    if (pos < n && html[pos] == '=') {
      ++pos;
      while (pos < n && std::isspace(static_cast<unsigned char>(html[pos]))) ++pos;
      // A quoted value runs to the next quote of the same kind, so a ">" inside it does not end
      // the tag. An unquoted one ends at a blank or ">", but a "/" belongs to it: SRC=img/a.gif is
      // read whole.
      if (pos < n && (html[pos] == '"' || html[pos] == '\'')) {
        const char quote = html[pos++];
        const size_t end = html.find(quote, pos);
        if (end == std::string_view::npos) return false;
        attr.Value = html.substr(pos, end - pos);
        pos = end + 1;
      } else {
        start = pos;
        while (pos < n && html[pos] != '>' && !std::isspace(static_cast<unsigned char>(html[pos]))) ++pos;
        attr.Value = html.substr(start, pos - start);
      }
    }
    // Attributes after the 50th are still read, because the end of the tag has to be found, but
    // they are not stored.
    if (attrs.size() < 50) attrs.push_back(std::move(attr));
  }
  return false;
}

// Expects the element's name upper-cased, as the attribute's name is. HREF on anything but A, or
// SRC on anything but IMG, is dropped whatever its address.
bool KeepAttribute(const std::string& element, const TAttr& attr) {
  if (!Among(kKeptAttributes, attr.Name)) return false;
  if (attr.Name == "HREF") return element == "A" && IsAllowedLink(attr.Value);
  if (attr.Name == "SRC") return element == "IMG" && IsPictureSource(attr.Value);
  return true;
}

// Skips past the end tag of a dropped element ("</name" ... ">"), or to the end.
size_t SkipElement(std::string_view html, size_t pos, const std::string& upperName) {
  const size_t n = html.size();
  while (pos < n) {
    const size_t open = html.find("</", pos);
    if (open == std::string_view::npos) return n;
    const size_t nameStart = open + 2;
    // The character after the name must not continue it, so "</scripts>" does not end a SCRIPT.
    // When the text stops right after the name, that counts as the end tag too.
    if (nameStart + upperName.size() <= n && Upper(html.substr(nameStart, upperName.size())) == upperName &&
        (nameStart + upperName.size() == n || !IsNameChar(html[nameStart + upperName.size()]))) {
      const size_t close = html.find('>', nameStart);
      return close == std::string_view::npos ? n : close + 1;
    }
    pos = nameStart;
  }
  return n;
}

// An attribute value in double quotes: entities written in it stay.
void AppendAttributeValue(std::string_view value, std::string& out) {
  // "&" is copied as it is, so "&amp;" does not become "&amp;amp;". A double quote has to be
  // replaced, because a value read from single quotes may contain one and would end the written
  // value early.
  for (char c : value) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\0': break;
      default: out += c;
    }
  }
}

}  // namespace


bool IsAllowedLink(std::string_view url) {
  const std::string scheme = SchemeOf(url);
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

std::string SanitiseSnippetHtml(std::string_view html) {
  std::string out;
  out.reserve(html.size() + html.size() / 4);
  const size_t n = html.size();
  size_t pos = 0;
  std::vector<TAttr> attrs;
  // Names of the elements written and not yet closed, the innermost last. It changes together with
  // openCount, which holds the same names counted.
  std::vector<std::string> openElements;
  // How many of each name are open: an end tag of a name not open is passed
  // over without a search through every open element.
  std::unordered_map<std::string, int> openCount;
  while (pos < n) {
    const size_t lt = html.find('<', pos);
    const size_t textEnd = lt == std::string_view::npos ? n : lt;
    // Text up to the next "<" is copied with its entities untouched; only ">" is escaped and NUL
    // characters are left out.
    for (size_t i = pos; i < textEnd; ++i) {
      if (html[i] == '>')
        out += "&gt;";
      else if (html[i] != '\0')
        out += html[i];
    }
    if (lt == std::string_view::npos) break;
    pos = lt + 1;
    if (html.substr(lt, 4) == "<!--") {
      // A comment that is never closed takes the rest of the text with it; the loop then ends and
      // the open elements are closed below.
      const size_t end = html.find("-->", lt + 4);
      pos = end == std::string_view::npos ? n : end + 3;
      continue;
    }
    if (pos < n && (html[pos] == '!' || html[pos] == '?')) {
      const size_t end = html.find('>', pos);
      pos = end == std::string_view::npos ? n : end + 1;
      continue;
    }
    const bool closing = pos < n && html[pos] == '/';
    const size_t nameStart = closing ? pos + 1 : pos;
    size_t nameEnd = nameStart;
    while (nameEnd < n && IsNameChar(html[nameEnd])) ++nameEnd;
    // In "a < b" no letter follows, so "&lt;" is written and reading goes on just after the "<",
    // with the blank and "b" as plain text.
    if (nameEnd == nameStart || !std::isalpha(static_cast<unsigned char>(html[nameStart]))) {
      out += "&lt;";  // no tag: the "<" is text
      continue;
    }
    const std::string name = Upper(html.substr(nameStart, nameEnd - nameStart));
    attrs.clear();
    size_t after = nameEnd;
    if (!ReadAttributes(html, after, attrs)) break;  // an unclosed tag ends the text
    pos = after;
    // Only a start tag skips content. A stray end tag such as "</script>" goes on to the next test
    // and is dropped there, as none of these names is on the kept list.
    if (!closing && Among(kDroppedWhole, name)) {
      pos = SkipElement(html, pos, name);
      continue;
    }
    if (!Among(kKeptElements, name)) continue;
    if (closing) {
      // Only what the fragment opened is closed, so it cannot end the
      // page's own cells and tables around it.
      if (openCount[name] == 0) continue;
      auto open = std::find(openElements.rbegin(), openElements.rend(), name);
      // Index of the innermost open element of this name. With TABLE, TR, TD, B open, "</tr>"
      // gives keep = 1: the loop writes the end tags of B and TD, the common code below writes
      // that of TR, and TABLE alone stays open.
      const size_t keep = static_cast<size_t>(openElements.rend() - open) - 1;
      for (size_t i = openElements.size(); i-- > keep + 1;) out += "</" + openElements[i] + ">";
      for (size_t i = keep; i < openElements.size(); ++i) --openCount[openElements[i]];
      openElements.resize(keep);
    } else if (!Among(kVoidElements, name)) {
      openElements.push_back(name);
      ++openCount[name];
    }
    out += closing ? "</" : "<";
    out += name;
    if (!closing)
      for (const TAttr& attr : attrs) {
        if (!KeepAttribute(name, attr)) continue;
        out += ' ';
        out += attr.Name;
        out += "=\"";
        AppendAttributeValue(attr.Value, out);
        out += '"';
      }
    out += '>';
  }
  // Innermost first, so that the end tags nest properly. This also runs after an unclosed tag has
  // ended the loop.
  for (size_t i = openElements.size(); i-- > 0;) out += "</" + openElements[i] + ">";
  return out;
}
