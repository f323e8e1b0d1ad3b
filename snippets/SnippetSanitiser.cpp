/*
 * Rewrites a snippet's HTML so that only listed tags and attributes come out. TSanitiser walks a
 * cleaned copy of the text once: Run copies plain text up to the next "<", and ReadMarkup then
 * drops, skips or rebuilds the markup there. Tags are never copied whole but put together again
 * from the parts that passed, with attribute values decoded, checked and escaped anew. An element
 * that is not listed loses its tags and keeps its text, except for a few that go with all they
 * contain. EscapeSnippetText shares only the escaping and treats its input as plain text.
 */
#include "snippets/SnippetSanitiser.h"

#include <algorithm>
#include <array>

#include "core/HtmlScan.h"

namespace {

// Names here and in the lists below must be lower case, since they are compared with lower-cased
// input. The array size must equal the number of names, as surplus entries would be empty strings.
constexpr std::array<std::string_view, 62> kAllowedTags = {
    "a",      "abbr",   "address", "article", "aside",  "b",        "bdi",    "bdo",   "big",    "blockquote",
    "br",     "caption", "center", "cite",    "code",   "col",      "colgroup", "dd",  "del",    "dfn",
    "div",    "dl",     "dt",      "em",      "figcaption", "figure", "font",  "footer", "h1",   "h2",
    "h3",     "h4",     "h5",      "h6",      "header", "hr",       "i",      "img",   "ins",    "kbd",
    "li",     "mark",   "nobr",    "ol",      "p",      "pre",      "q",      "s",     "samp",   "small",
    "span",   "strike", "strong",  "sub",     "sup",    "table",    "tbody",  "td",    "tfoot",  "th",
    "thead",  "tr"};
constexpr std::array<std::string_view, 6> kMoreAllowedTags = {"tt", "u", "ul", "var", "wbr", "section"};

// Elements dropped together with everything inside them.
constexpr std::array<std::string_view, 14> kDroppedWithContent = {
    "script", "style", "iframe", "object", "applet", "template", "svg",
    "math",   "title", "textarea", "select", "noscript", "noembed", "noframes"};
constexpr std::string_view kXmp = "xmp";

// ID, NAME and CLASS are missing along with the event attributes, so content cannot pass for a
// command picture or take an id the page relies on.
constexpr std::array<std::string_view, 31> kAllowedAttributes = {
    "href",   "src",     "alt",      "title",   "width",   "height",  "align",   "valign",
    "border", "cellpadding", "cellspacing", "colspan", "rowspan", "bgcolor", "color", "face",
    "size",   "style",   "dir",      "lang",    "start",   "type",    "cite",    "datetime",
    "nowrap", "span",    "summary",  "scope",   "hspace",  "vspace",  "clear"};

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 sequences stay as they
// are.
char AsciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string AsciiLowerCopy(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLowerChar);
  return lower;
}

template <size_t N>
bool InNameList(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool IsTagLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHtmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsTagNameChar(char c) { return IsTagLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == ':' || c == '_'; }

// Invalid UTF-8 bytes become "?" so the browser and the text layer agree.
std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The sequence length comes from the lead byte's top bits: 0xC3 shifted right by 5 is 6, so
    // two bytes. A continuation byte in lead position gets 0 and is invalid.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Refuses a sequence cut off by the end of the text, which also keeps the loop below in
    // bounds, the overlong leads C0 and C1, and leads above F4, which lie past U+10FFFF.
    bool valid = length > 0 && i + length <= text.size() && !(length == 2 && c < 0xC2) &&
                 !(length == 4 && c > 0xF4);
    for (size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (valid && length == 3) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      // After E0 a second byte below A0 would be an overlong form; after ED one from A0 up would
      // be a surrogate, as in ED A0 80 for U+D800.
      valid = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0);
    }
    if (valid && length == 4) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      // F0 followed by less than 90 is overlong, and F4 followed by 90 or more lies past U+10FFFF.
      valid = !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
    }
    // Only the one byte is replaced and reading goes on at the next, so a "<" after a broken lead
    // byte is still seen as markup: C3 3C becomes "?<". With NUL turned into a blank, the NUL that
    // Peek returns can only mean the end of the text.
    if (!valid || c == 0) {
      out += c == 0 ? ' ' : '?';
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

// The scheme a browser reads from an address: blanks and control characters
// inside do not count. Empty for a relative address.
std::string SchemeOf(std::string_view url) {
  std::string compact;
  for (char c : url)
    if (static_cast<unsigned char>(c) > ' ') compact += AsciiLowerChar(c);
  // A colon counts only when it comes before any "/", "?" or "#": "java script:x" gives
  // "javascript", while "/a:b" is relative and gives an empty string.
  const size_t stop = compact.find_first_of(":/?#");
  if (stop == std::string::npos || compact[stop] != ':') return {};
  return compact.substr(0, stop);
}

// A link has to be absolute, with http, https or mailto. A picture source may be relative, but
// then must hold no colon at all, which also refuses an address that starts with one.
bool AllowedUrl(std::string_view attribute, std::string_view url) {
  const std::string scheme = SchemeOf(url);
  if (scheme == "http" || scheme == "https") return true;
  if (attribute == "href") return scheme == "mailto";
  // Picture sources may stay relative (deactivated image links).
  return scheme.empty() && url.find(':') == std::string_view::npos;
}

// One hit drops the whole style attribute. The backslash is on the list because CSS escapes can
// spell a word differently: "\65xpression" reads as "expression".
bool AllowedStyle(std::string_view value) {
  const std::string lower = AsciiLowerCopy(value);
  for (std::string_view bad : {"expression", "javascript", "vbscript", "behavior", "binding", "@import", "\\"})
    if (lower.find(bad) != std::string::npos) return false;
  return true;
}

// With escapeAmpersand false, for text between tags, entities already in the source keep their
// meaning. It must be true for decoded values and plain text, where "&" stands for itself and a
// quote could end the attribute.
void AppendEscaped(std::string& out, std::string_view text, bool escapeAmpersand) {
  for (char c : text) {
    switch (c) {
      case '&': out += escapeAmpersand ? "&amp;" : "&"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += escapeAmpersand ? "&quot;" : "\""; break;
      default: out += c;
    }
  }
}

// At is the reading position in Text and moves only forward; Out collects the result. Views into
// Text are used throughout, so Text must not change after construction.
class TSanitiser {
 public:
  explicit TSanitiser(std::string_view html) : Text(ValidUtf8(html)) {}

  std::string Run() {
    Out.reserve(Text.size() + Text.size() / 8);
    while (At < Text.size()) {
      const size_t lt = Text.find('<', At);
      const size_t textEnd = lt == std::string::npos ? Text.size() : lt;
      AppendEscaped(Out, std::string_view(Text).substr(At, textEnd - At), false);
      At = textEnd;
      // At stands on a "<" here, and each branch of ReadMarkup moves past it, which is what ends
      // this loop.
      if (At < Text.size()) ReadMarkup();
    }
    // Moves the result out, so an object is good for one run.
    return std::move(Out);
  }

 private:
  char Peek(size_t offset) const { return At + offset < Text.size() ? Text[At + offset] : '\0'; }

  // Without a match the rest of the text is dropped, for instance after a comment that is never
  // closed.
  void SkipPast(std::string_view what) {
    const size_t found = Text.find(what, At);
    At = found == std::string::npos ? Text.size() : found + what.size();
  }

  // At a "<".
  void ReadMarkup() {
    const char next = Peek(1);
    if (next == '!') {
      if (Peek(2) == '-' && Peek(3) == '-') {
        At += 4;
        SkipPast("-->");
      } else {
        SkipPast(">");
      }
    } else if (next == '?') {
      SkipPast(">");
    } else if (next == '/' && IsTagLetter(Peek(2))) {
      At += 2;
      const std::string written = ReadWrittenName();
      const std::string name = AsciiLowerCopy(written);
      SkipPast(">");
      // Elements without content get no end tag. The name is written as in the source but without
      // anything that followed it, so "/DIV x" ends as "/DIV".
      if (Allowed(name) && name != "br" && name != "hr" && name != "img" && name != "wbr" && name != "col")
        Out.append("</").append(written).append(">");
    } else if (IsTagLetter(next)) {
      ++At;
      ReadOpeningTag();
    } else {
      // A "<" that starts no markup is text: "a < b" becomes "a &lt; b".
      Out += "&lt;";
      ++At;
    }
  }

  std::string ReadWrittenName() {
    const size_t start = At;
    while (At < Text.size() && IsTagNameChar(Text[At])) ++At;
    return Text.substr(start, At - start);
  }
  std::string ReadName() { return AsciiLowerCopy(ReadWrittenName()); }

  static bool Allowed(const std::string& name) { return InNameList(kAllowedTags, name) || InNameList(kMoreAllowedTags, name); }

  // Collects the accepted attributes first and writes only once the tag has proved complete and
  // allowed. An IMG tag with SRC="a.gif" and onclick=x comes out as IMG with src="a.gif" alone.
  void ReadOpeningTag() {
    const std::string written = ReadWrittenName();
    const std::string name = AsciiLowerCopy(written);
    std::string attributes;
    bool ended = false;
    while (At < Text.size()) {
      while (At < Text.size() && (IsHtmlBlank(Text[At]) || Text[At] == '/')) ++At;
      if (At >= Text.size()) break;
      if (Text[At] == '>') {
        ++At;
        ended = true;
        break;
      }
      const size_t nameStart = At;
      // A "=" in first place counts as part of the name, so each round takes at least one
      // character and the loop cannot stand still.
      while (At < Text.size() && !IsHtmlBlank(Text[At]) && Text[At] != '/' && Text[At] != '>' &&
             (Text[At] != '=' || At == nameStart))
        ++At;
      const std::string attribute = AsciiLowerCopy(std::string_view(Text).substr(nameStart, At - nameStart));
      while (At < Text.size() && IsHtmlBlank(Text[At])) ++At;
      std::string_view value;
      bool hasValue = false;
      if (At < Text.size() && Text[At] == '=') {
        hasValue = true;
        ++At;
        while (At < Text.size() && IsHtmlBlank(Text[At])) ++At;
        if (At < Text.size() && (Text[At] == '"' || Text[At] == '\'')) {
          const char quote = Text[At++];
          // A quoted value may hold ">" and blanks. If the quote is never closed, the value runs
          // to the end of the text, and the tag is dropped as cut off.
          const size_t close = Text.find(quote, At);
          const size_t end = close == std::string::npos ? Text.size() : close;
          value = std::string_view(Text).substr(At, end - At);
          At = close == std::string::npos ? Text.size() : close + 1;
        } else {
          const size_t start = At;
          while (At < Text.size() && !IsHtmlBlank(Text[At]) && Text[At] != '>') ++At;
          value = std::string_view(Text).substr(start, At - start);
        }
      }
      AddAttribute(attributes, name, attribute, value, hasValue);
    }
    // A tag cut off by the end of the text is no tag for the browser either.
    if (!ended) return;
    // The content has to go too: with only the tags removed, a script's source would show up as
    // text in the page.
    if (InNameList(kDroppedWithContent, name) || name == kXmp) {
      SkipToEndTag(name);
      return;
    }
    if (!Allowed(name)) return;
    Out.append("<").append(written).append(attributes).append(">");
  }

  void AddAttribute(std::string& out, const std::string& tag, const std::string& name, std::string_view raw,
                    bool hasValue) {
    if (!InNameList(kAllowedAttributes, name)) return;
    if ((name == "href" && tag != "a") || (name == "src" && tag != "img")) return;
    std::string value;
    // Decoded before the checks, so that an address or style spelled with character references is
    // judged by what the browser will read.
    DecodeHtmlTextTo(raw, false, value);
    if (name == "href" || name == "src" || name == "cite") {
      // A cite address follows the rules for links, so a relative one is refused.
      if (!AllowedUrl(name == "src" ? "src" : "href", value)) return;
    }
    if (name == "style" && !AllowedStyle(value)) return;
    out.append(" ").append(name);
    // An attribute without a value, such as nowrap, is written bare.
    if (!hasValue) return;
    out.append("=\"");
    // Checked for UTF-8 once more, because decoding can bring in characters that the raw text did
    // not show.
    AppendEscaped(out, ValidUtf8(value), true);
    out.append("\"");
  }

  // Past the element's end tag (any case), or to the end of the text.
  void SkipToEndTag(const std::string& name) {
    // Nesting is not counted: the first end tag of that name ends the skip, and what follows is
    // read as ordinary markup. A longer name such as "scripts" does not end "script".
    for (;;) {
      const size_t lt = Text.find("</", At);
      if (lt == std::string::npos) {
        At = Text.size();
        return;
      }
      At = lt + 2;
      const std::string found = ReadName();
      if (found == name && (At >= Text.size() || !IsTagNameChar(Text[At]))) {
        SkipPast(">");
        return;
      }
    }
  }

  std::string Text;
  std::string Out;
  size_t At = 0;
};

}  // namespace

std::string SanitiseSnippetHtml(std::string_view html) { return TSanitiser(html).Run(); }

// Escapes double quotes as well, so the result fits both between tags and inside a double-quoted
// attribute.
std::string EscapeSnippetText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text, true);
  return out;
}
