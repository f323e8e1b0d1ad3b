/*
 * Scans HTML held in NUL-terminated text and converts between HTML text and plain text.
 * ReadHtmlTagView is the one tag parser: ReadHtmlTag copies its views into upper-cased strings,
 * and the attribute search and the plain-text conversion loop over these two. After a SCRIPT tag
 * or a comment start the loops call the matching skip routine, because the parser stops right
 * behind the opening and would otherwise read the content as markup. Entities are handled
 * separately, through one table that DecodeEntity searches. The scans share a process-wide abort
 * flag, which TakeAbort tests and clears in one step.
 */
#include "core/HtmlScan.h"

#include <atomic>
#include <cstring>

namespace {

// The relaxed load in TakeAbort keeps the frequent check cheap, and the exchange lets just one of
// several concurrent scans consume a set flag.
std::atomic<bool> gAbort{false};

// Takes the abort flag if it is set.
bool TakeAbort() { return gAbort.load(std::memory_order_relaxed) && gAbort.exchange(false); }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// NUL counts as an end, so loops on this test cannot run past the text. A slash does not: "<br/>"
// yields the name "br/", while "<br />" yields "br" and an attribute named "/".
bool EndsName(char c) { return c == '\0' || IsSpace(c) || c == '<' || c == '>'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsHtmlDigit(char c) { return c >= '0' && c <= '9'; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

void SkipSpace(const char*& p) {
  while (IsSpace(*p)) ++p;
}

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters stay intact.
std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

// The entity table in its fixed order; where a name or a character occurs
// twice, the first entry wins both ways. The first 27 map their names to the
// characters of the Windows-1252 code page pages were once written in; the
// rest are the Latin-1 names of U+00A0 to U+00FF.
struct TEntity {
  const char* Name;
  char32_t Char;
};

const TEntity kEntities[] = {
    {"amp", '&'},         {"lt", '<'},          {"gt", '>'},          {"quot", '"'},        {"rsquo", '\''},
    {"ndash", '-'},       {"trade", 0x2122},    {"hellip", 0x2026},   {"ldquo", 0x201C},    {"rdquo", 0x201D},
    {"OElig", 0x152},     {"oelig", 0x153},     {"Scaron", 0x160},    {"scaron", 0x161},    {"Yuml", 0x178},
    {"circ", 0x2C6},      {"tilde", 0x2DC},     {"ndash", 0x2013},    {"mdash", 0x2014},    {"lsquo", 0x2018},
    {"rsquo", 0x2019},    {"bdquo", 0x201E},    {"dagger", 0x2020},   {"Dagger", 0x2021},   {"permil", 0x2030},
    {"lsaquo", 0x2039},   {"rsaquo", 0x203A},   {"nbsp", 0xA0},       {"iexcl", 0xA1},      {"cent", 0xA2},
    {"pound", 0xA3},      {"curren", 0xA4},     {"yen", 0xA5},        {"brvbar", 0xA6},     {"sect", 0xA7},
    {"uml", 0xA8},        {"copy", 0xA9},       {"ordf", 0xAA},       {"laquo", 0xAB},      {"not", 0xAC},
    {"shy", 0xAD},        {"reg", 0xAE},        {"macr", 0xAF},       {"deg", 0xB0},        {"plusmn", 0xB1},
    {"sup2", 0xB2},       {"sup3", 0xB3},       {"acute", 0xB4},      {"micro", 0xB5},      {"para", 0xB6},
    {"middot", 0xB7},     {"cedil", 0xB8},      {"sup1", 0xB9},       {"ordm", 0xBA},       {"raquo", 0xBB},
    {"frac14", 0xBC},     {"frac12", 0xBD},     {"frac34", 0xBE},     {"iquest", 0xBF},     {"Agrave", 0xC0},
    {"Aacute", 0xC1},     {"Acirc", 0xC2},      {"Atilde", 0xC3},     {"Auml", 0xC4},       {"Aring", 0xC5},
    {"AElig", 0xC6},      {"Ccedil", 0xC7},     {"Egrave", 0xC8},     {"Eacute", 0xC9},     {"Ecirc", 0xCA},
    {"Euml", 0xCB},       {"Igrave", 0xCC},     {"Iacute", 0xCD},     {"Icirc", 0xCE},      {"Iuml", 0xCF},
    {"ETH", 0xD0},        {"Ntilde", 0xD1},     {"Ograve", 0xD2},     {"Oacute", 0xD3},     {"Ocirc", 0xD4},
    {"Otilde", 0xD5},     {"Ouml", 0xD6},       {"times", 0xD7},      {"Oslash", 0xD8},     {"Ugrave", 0xD9},
    {"Uacute", 0xDA},     {"Ucirc", 0xDB},      {"Uuml", 0xDC},       {"Yacute", 0xDD},     {"THORN", 0xDE},
    {"szlig", 0xDF},      {"agrave", 0xE0},     {"aacute", 0xE1},     {"acirc", 0xE2},      {"atilde", 0xE3},
    {"auml", 0xE4},       {"aring", 0xE5},      {"aelig", 0xE6},      {"ccedil", 0xE7},     {"egrave", 0xE8},
    {"eacute", 0xE9},     {"ecirc", 0xEA},      {"euml", 0xEB},       {"igrave", 0xEC},     {"iacute", 0xED},
    {"icirc", 0xEE},      {"iuml", 0xEF},       {"eth", 0xF0},        {"ntilde", 0xF1},     {"ograve", 0xF2},
    {"oacute", 0xF3},     {"ocirc", 0xF4},      {"otilde", 0xF5},     {"ouml", 0xF6},       {"divide", 0xF7},
    {"oslash", 0xF8},     {"ugrave", 0xF9},     {"uacute", 0xFA},     {"ucirc", 0xFB},      {"uuml", 0xFC},
    {"yacute", 0xFD},     {"thorn", 0xFE},      {"yuml", 0xFF},
};
// 27 code page entries plus the 96 Latin-1 names make 123; a dropped or doubled row stops the
// build.
static_assert(sizeof kEntities / sizeof kEntities[0] == 123);

// Numeric references 128 to 159 name the Windows-1252 characters there.
const char16_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                  0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                  0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};

// Writes one to four bytes by the size of the code: U+20AC becomes E2 82 AC. It does not test for
// surrogates or values above U+10FFFF; DecodeEntity turns those away first.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes the collected text of an entity ("amp", "#65", "#x41"): true with
// the replacement appended (possibly nothing), false when not decodable.
bool DecodeEntity(std::string_view body, std::string& out) {
  if (body.empty()) return false;
  if (body[0] != '#') {
    for (const TEntity& e : kEntities) {
      // Equal lengths are required before the comparison below, which indexes the table name by
      // positions of the body.
      if (std::strlen(e.Name) != body.size()) continue;
      bool same = true;
      for (size_t i = 0; i < body.size() && same; ++i) same = AsciiUpper(e.Name[i]) == AsciiUpper(body[i]);
      if (same) {
        AppendUtf8(e.Char, out);
        return true;
      }
    }
    return false;
  }
  // For "#x41" the "x" selects base 16 and is dropped, then 4 * 16 + 1 gives 65, the letter A. A
  // body of "#" or "#x" alone has no digits and is refused.
  std::string_view digits = body.substr(1);
  unsigned base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return false;
  char32_t n = 0;
  for (char c : digits) {
    unsigned v;
    if (IsHtmlDigit(c)) v = c - '0';
    else if (base == 16 && AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'F') v = AsciiUpper(c) - 'A' + 10;
    else return false;
    n = n * base + v;  // at most five digits: no overflow
  }
  // A tab becomes a blank, while a line feed and 32 to 127 go out as one byte. The range 128 to
  // 159 goes through the code page table: 150 takes index 22, U+2013.
  if (n == 9) out += ' ';
  else if (n == 10 || (n >= 32 && n < 128)) out += static_cast<char>(n);
  else if (n >= 128 && n < 160) AppendUtf8(kCp1252High[n - 128], out);
  else if (n >= 160 && n <= 255) AppendUtf8(n, out);
  else if (n > 255) {
    // Surrogate halves are not characters and have no valid UTF-8 form; returning false makes the
    // caller keep the reference as literal text.
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return false;
    AppendUtf8(n, out);
  }
  return true;  // 0 to 8 and 11 to 31 give nothing
}

}  // namespace

// Empties only the first Count attributes, since those beyond it are not in use; Count must
// therefore be reset after the loop, not before.
void THTMLTagRec::Clear() {
  Name.clear();
  Closing = 0;
  for (int i = 0; i < Count; ++i) {
    Attributes[i].Name.clear();
    Attributes[i].Value.clear();
  }
  Count = 0;
}

// The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and pass
// for blanks.
bool IsBlankText(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

// Only the first argument is folded, so a lower-case letter in the second can never match.
bool SameHtmlName(std::string_view name, std::string_view upperWord) {
  if (name.size() != upperWord.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (AsciiUpper(name[i]) != upperWord[i]) return false;
  return true;
}

// A set flag stays until a scan takes it, so setting it while nothing runs affects the next scan
// that looks; false withdraws it.
void SetHtmlScanAbort(bool value) { gAbort.store(value); }

// Skips text up to the next "<", then reads the name and the attributes. With no "<" left the tag
// stays empty and the cursor stands on the NUL. The result is also false when a complete tag ends
// the text, so callers must look at the tag before they act on false.
bool ReadHtmlTagView(const char*& cursor, THtmlTagView& tag, bool honourAbort) {
  tag.Name = {};
  tag.Closing = false;
  tag.Count = 0;
  if (!cursor) return false;
  const char* p = cursor;
  while (*p && *p != '<') ++p;
  if (!*p) {
    cursor = p;
    return false;
  }
  ++p;
  // Only the "!--" is taken and the cursor stays at the start of the content, where
  // ReadHtmlComment expects it. The tests run left to right, so a NUL stops them before a byte
  // behind it is read.
  if (p[0] == '!' && p[1] == '-' && p[2] == '-') {
    tag.Name = std::string_view(p, 3);
    cursor = p + 3;
    return *cursor != '\0';
  }
  if (*p == '/') {
    tag.Closing = true;
    ++p;
  }
  const char* start = p;
  while (!EndsName(*p)) ++p;
  tag.Name = std::string_view(start, p - start);
  SkipSpace(p);
  for (;;) {
    // An abort leaves the cursor inside the tag, with the attributes read so far kept.
    if (honourAbort && TakeAbort()) break;
    // A ">" belongs to this tag and is consumed, but a "<" is left in place: in "<b <i>" the
    // unclosed first tag ends there and the next call reads "<i>".
    if (*p == '\0' || *p == '<' || *p == '>') {
      if (*p == '>') ++p;
      break;
    }
    const char* nameStart = p;
    while (*p && !IsSpace(*p) && *p != '<' && *p != '=' && *p != '>') ++p;
    // An attribute without "=", such as "checked", keeps this empty value.
    std::string_view name(nameStart, p - nameStart), value;
    SkipSpace(p);
    if (*p == '=') {
      ++p;
      SkipSpace(p);
      if (*p == '"' || *p == '\'') {
        const char quote = *p++;
        // The value also ends at "<" or ">", so a missing closing quote cannot swallow the rest of
        // the page. In turn title="a>b" gives the value "a", and the tag ends at that ">".
        const char* valueStart = p;
        while (*p && *p != quote && *p != '<' && *p != '>') ++p;
        value = std::string_view(valueStart, p - valueStart);
        if (*p == quote) ++p;
      } else {
        const char* valueStart = p;
        while (!EndsName(*p)) ++p;
        value = std::string_view(valueStart, p - valueStart);
      }
      SkipSpace(p);
    }
    // Attributes beyond the limit are still parsed, only not stored, so the cursor ends up behind
    // the whole tag either way.
    if (tag.Count < THTMLTagRec::kMaxAttributes) tag.Attributes[tag.Count++] = {name, value};
  }
  cursor = p;
  return *cursor != '\0';
}

bool ReadHtmlTag(const char*& cursor, THTMLTagRec& tag) {
  tag.Clear();
  THtmlTagView view;
  const bool more = ReadHtmlTagView(cursor, view, true);
  tag.Name = UpperAscii(view.Name);
  tag.Closing = view.Closing;
  // The count fits a byte because the view stores at most 50 attributes.
  tag.Count = static_cast<uint8_t>(view.Count);
  for (int i = 0; i < view.Count; ++i) {
    tag.Attributes[i].Name = UpperAscii(view.Attributes[i].Name);
    tag.Attributes[i].Value.assign(view.Attributes[i].Value);
  }
  return more;
}

// Looks for a run of two or more dashes directly followed by ">". In "a - b--->c" the single dash
// is passed over, the text becomes "a - b" without any dash of the closing run, and the cursor
// stops at "c". Without such an end the whole rest is the comment and closed stays false.
bool ReadHtmlComment(const char*& cursor, std::string& text, bool& closed) {
  closed = false;
  const char* start = cursor;
  const char* p = cursor;
  for (;;) {
    while (*p && *p != '-') ++p;
    if (!*p) {
      text.assign(start, p - start);
      cursor = p;
      return false;
    }
    if (p[1] != '-') {
      ++p;
      continue;
    }
    // Remembers where the run starts, since the text must end before its first dash; a run without
    // ">" is content and the search goes on behind it.
    const char* run = p;
    while (*p == '-') ++p;
    if (*p == '>') {
      text.assign(start, run - start);
      closed = true;
      cursor = p + 1;
      return *cursor != '\0';
    }
  }
}

namespace {

// After "</": steps over the ASCII letters and tells whether they are `word`.
bool EndTagIs(const char*& p, std::string_view upperWord) {
  // The pointer moves past the letters even when the word differs, and the whole run of letters is
  // compared, so "</scripts>" is not taken for "</script>".
  const char* start = p;
  while (IsAsciiLetter(*p)) ++p;
  return SameHtmlName(std::string_view(start, p - start), upperWord);
}

// Moves to the next "<", ">" or the end and steps over a ">".
void SkipToTagEnd(const char*& p) {
  while (*p && *p != '<' && *p != '>') ++p;
  if (*p == '>') ++p;
}

}  // namespace

bool SkipScriptBlock(const char*& cursor, bool& closed) {
  closed = false;
  const char* p = cursor;
  const char* firstLt = nullptr;
  for (;;) {
    while (*p && *p != '<') ++p;
    if (!*p) {
      cursor = p;
      return false;
    }
    // Kept for the way back: a "<" used as a comparison does not end the search, but it is where
    // reading resumes if a foreign end tag follows.
    if (!firstLt) firstLt = p;
    ++p;
    if (*p != '/') continue;
    ++p;
    if (EndTagIs(p, "SCRIPT")) {
      SkipToTagEnd(p);
      closed = true;
      cursor = p;
      return *cursor != '\0';
    }
    // For a<b followed by "</b>" the cursor returns to the "<" of a<b, and the caller goes on
    // reading tags from there with closed still false.
    cursor = firstLt;
    return true;
  }
}

// Unlike the script search, other end tags are passed over: in "x</b>y</pre>z" the cursor stops at
// "z". Without a PRE end tag it stops at the end of the text.
bool SkipToPreEnd(const char*& cursor) {
  const char* p = cursor;
  for (;;) {
    while (*p && !(p[0] == '<' && p[1] == '/')) ++p;
    if (!*p) break;
    p += 2;
    if (EndTagIs(p, "PRE")) {
      SkipToTagEnd(p);
      break;
    }
  }
  cursor = p;
  return *cursor != '\0';
}

bool FindHtmlAttribute(const char*& cursor, std::string_view name, std::string& value, bool findLast) {
  value.clear();
  bool found = false;
  // ReadHtmlTag delivers upper-cased names, so the wanted name is folded once and then compared
  // exactly.
  const std::string wanted = UpperAscii(name);
  THTMLTagRec tag;
  std::string comment;
  bool closed;
  for (;;) {
    const bool more = ReadHtmlTag(cursor, tag);
    if (TakeAbort()) break;
    // A tag that ends the text still counts; only "no tag at all" ends here.
    if (!tag.Closing && tag.Name != "!--") {
      for (int i = 0; i < tag.Count; ++i) {
        if (tag.Attributes[i].Name != wanted) continue;
        // With findLast each later match overwrites the earlier one, also within one tag.
        // Otherwise the first match returns at once, with the cursor behind its tag, so a further
        // call continues with the following tags.
        value = tag.Attributes[i].Value;
        found = true;
        if (!findLast) return true;
      }
    }
    if (!more) break;
    if (tag.Name == "SCRIPT") SkipScriptBlock(cursor, closed);
    else if (tag.Name == "!--") ReadHtmlComment(cursor, comment, closed);
  }
  return found;
}

// First collects the text between the tags, then folds its line breaks in a second pass. Entities
// are copied as written, not decoded.
std::string HtmlToPlainText(const std::string& html) {
  std::string text;
  const char* p = html.c_str();
  THtmlTagView tag;
  std::string comment;
  bool closed;
  while (*p) {
    // An abort seen here returns what was collected so far, with its line breaks unfolded.
    if (TakeAbort()) return text;
    const char* start = p;
    while (*p && *p != '<') ++p;
    text.append(start, p - start);
    if (!*p) break;
    ReadHtmlTagView(p, tag, true);
    if (SameHtmlName(tag.Name, "SCRIPT")) SkipScriptBlock(p, closed);
    else if (tag.Name == "!--") ReadHtmlComment(p, comment, closed);
  }
  // Fold line breaks: a CR or LF with one CR or LF after it becomes one
  // blank, unless a blank is already beside it; at the very end, nothing.
  std::string folded;
  // Folding never lengthens the text, as each line break becomes at most one blank.
  folded.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      folded += c;
      ++i;
      continue;
    }
    ++i;
    if (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
    if (i == text.size()) break;
    const bool blankBefore = !folded.empty() && folded.back() == ' ';
    // For "a\r\n\r\nb" the first pair adds a blank, the second finds it already there, and the
    // result is "a b".
    if (!blankBefore && text[i] != ' ') folded += ' ';
  }
  return folded;
}

std::string TextToHtml(std::string_view text) {
  std::string html;
  if (IsBlankText(text)) return html;
  html.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\r':
      case '\n':
        // Two neighbouring line-break characters in any combination give one "<br>", so CR LF is
        // not doubled.
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
        html += "<br>";
        break;
      // The ASCII characters of the entity table, by their first entries.
      case '&': html += "&amp;"; break;
      case '<': html += "&lt;"; break;
      case '>': html += "&gt;"; break;
      case '"': html += "&quot;"; break;
      // This and the dash below survive a round trip, because the first "rsquo" and "ndash"
      // entries decode to the plain ASCII characters.
      case '\'': html += "&rsquo;"; break;
      case '-': html += "&ndash;"; break;
      default: html += c;  // non-ASCII UTF-8 passes unchanged
    }
  }
  return html;
}

// Copies ordinary runs, turns "<br>" in any letter case into CR LF and decodes entities. Blank
// input appends nothing, not even its blanks.
void DecodeHtmlTextTo(std::string_view text, bool pad, std::string& out) {
  if (IsBlankText(text)) return;
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const char c = text[i];
    if (c == '<') {
      const size_t take = std::min<size_t>(4, n - i);
      if (take == 4 && SameHtmlName(text.substr(i, 4), "<BR>")) out += "\r\n";
      else out.append(text.substr(i, take));
      i += take;
      continue;
    }
    if (c != '&') {
      // Runs of ordinary bytes are copied at once.
      size_t j = i + 1;
      while (j < n && text[j] != '<' && text[j] != '&') ++j;
      out.append(text.substr(i, j - i));
      i = j;
      continue;
    }
    size_t j = i + 1;
    const bool numeric = j < n && text[j] == '#';
    // Six characters cover the longest names in the table, such as "hellip", and hold a numeric
    // reference to "#" and five digits. A stray "&" thus costs only a short look ahead.
    while (j < n && j - i - 1 < 6 && text[j] != ';') {
      if (numeric && !IsAsciiLetter(text[j]) && !IsHtmlDigit(text[j]) && text[j] != '#') break;
      ++j;
    }
    const size_t mark = out.size();
    if (j < n && text[j] == ';' && DecodeEntity(text.substr(i + 1, j - i - 1), out)) {
      const size_t entityLength = j - i + 1;
      const size_t written = out.size() - mark;
      // "&mdash;" takes 7 bytes and decodes to 3, so 4 blanks follow it.
      if (pad && written < entityLength) out.append(entityLength - written, ' ');
      i = j + 1;
    } else {
      out.resize(mark);
      // Only the "&" itself is output and scanning resumes right behind it, so an entity that
      // follows is still found: "&&amp;" gives "&&".
      out += '&';
      ++i;
    }
  }
}

std::string DecodeHtmlText(std::string_view text, bool pad) {
  std::string out;
  DecodeHtmlTextTo(text, pad, out);
  return out;
}
