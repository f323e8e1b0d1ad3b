/*
 * Holds a key file as a list of lines and translates the layers of encoding in its values. Each
 * line keeps its text beside the group, key and value found in it: lookups use the parts, Text()
 * joins the texts, so an edit must keep both in step. RawValue and SetRawValue deal in escaped
 * text, and callers convert it themselves. An Exec value is unescaped first and then split;
 * writing one goes the other way, QuoteDesktopExecArgument before EscapeDesktopValue.
 */
#include "core/DesktopEntry.h"

#include <QUtf8StringView>
#include <algorithm>

#include "core/debug.h"

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && IsBlankOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrTab(text.back())) text.remove_suffix(1);
  return text;
}

bool HasControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Plain char may be signed, and then the bytes of non-ASCII UTF-8 letters would be negative
    // and count as control bytes.
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && c != '\t') || b == 0x7F;
  });
}

bool ValidKey(std::string_view key) {
  if (key.empty()) return false;
  // Bytes from 0x80 up fail whether char is signed or not, so keys are ASCII. Brackets pass, which
  // lets through keys such as "Name[de]".
  return std::all_of(key.begin(), key.end(), [](char c) { return c > ' ' && c < 0x7F && c != '='; });
}

bool ValidGroupName(std::string_view name) {
  return !name.empty() && name.find_first_of("[]") == std::string_view::npos;
}

}  // namespace

bool TDesktopFile::Parse(std::string_view text, std::string& error) {
  fLines.clear();
  error.clear();
  if (!QUtf8StringView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8()) {
    error = "the file is not UTF-8 text";
    return false;
  }
  // Lines are collected aside and moved into the object only at the end, so a failure at any line
  // leaves it empty.
  std::vector<TLine> lines;
  std::vector<std::string> seen;
  std::string group;
  size_t start = 0, number = 0;
  while (start < text.size()) {
    ++number;
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    // When the last line has no line feed this steps past the end, which also ends the loop. A
    // text that ends in a line feed gives no extra blank line: "a\n" is one line.
    start = end + 1;
    // Must come before the control byte test, which would otherwise refuse each line of a file
    // with CR LF ends. Only one is dropped; a second is refused.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    auto fail = [&](const char* why) {
      error = fmt::sprintf("line %d %s", static_cast<int>(number), why);
      return false;
    };
    if (HasControlByte(raw)) return fail("holds a control character");
    // The line starts out in the group above it, so comments and blank lines belong to the group
    // they follow.
    TLine line{std::string(raw), group, {}, {}, false};
    const std::string_view trimmed = TrimSpaces(raw);
    if (trimmed.empty() || trimmed.front() == '#') {
      // a blank line or a comment
    } else if (trimmed.front() == '[') {
      // This also refuses a lone "[", so at least two characters remain and the subtraction below
      // cannot wrap.
      if (trimmed.back() != ']') return fail("opens a group it does not close");
      const std::string name(trimmed.substr(1, trimmed.size() - 2));
      if (!ValidGroupName(name)) return fail("names no valid group");
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) return fail("repeats a group");
      seen.push_back(name);
      group = line.Group = name;
      line.Header = true;
    } else {
      // The first "=" divides the line, so a value may hold more of them: "Exec = a=b" gives the
      // key "Exec" and the value "a=b".
      const size_t eq = trimmed.find('=');
      if (eq == std::string_view::npos) return fail("is no key line");
      const std::string_view key = TrimSpaces(trimmed.substr(0, eq));
      if (!ValidKey(key)) return fail("has no valid key");
      if (group.empty()) return fail("has a key outside any group");
      line.Key = std::string(key);
      line.Value = std::string(TrimSpaces(trimmed.substr(eq + 1)));
    }
    lines.push_back(std::move(line));
  }
  fLines = std::move(lines);
  return true;
}

std::string TDesktopFile::Text() const {
  std::string out;
  for (const TLine& line : fLines) out += line.Text + "\n";
  return out;
}

bool TDesktopFile::HasGroup(const std::string& group) const {
  return std::any_of(fLines.begin(), fLines.end(), [&](const TLine& l) { return l.Header && l.Group == group; });
}

std::vector<std::string> TDesktopFile::Groups() const {
  std::vector<std::string> groups;
  for (const TLine& line : fLines)
    if (line.Header) groups.push_back(line.Group);
  return groups;
}

// The key must not be empty: headers, comments and blank lines have an empty key and would match.
int TDesktopFile::FindKey(const std::string& group, const std::string& key) const {
  for (size_t i = 0; i < fLines.size(); ++i)
    if (fLines[i].Group == group && fLines[i].Key == key) return static_cast<int>(i);
  return -1;
}

bool TDesktopFile::RawValue(const std::string& group, const std::string& key, std::string& value) const {
  const int at = FindKey(group, key);
  // The caller's value is left untouched when the key is missing.
  if (at < 0) return false;
  value = fLines[at].Value;
  return true;
}

void TDesktopFile::SetRawValue(const std::string& group, const std::string& key, const std::string& value) {
  // The value goes into the line as given, so it must be escaped already; a line feed in it would
  // read back as a separate line.
  TLine line{key + "=" + value, group, key, value, false};
  const int at = FindKey(group, key);
  if (at >= 0) {
    // Of repeated keys only the first line changes, the one RawValue reads.
    fLines[at] = std::move(line);
    return;
  }
  // After the group's last key line (or its header), so comments and blank
  // lines that close the group stay below it.
  int last = -1;
  for (size_t i = 0; i < fLines.size(); ++i)
    if (fLines[i].Group == group && (fLines[i].Header || !fLines[i].Key.empty())) last = static_cast<int>(i);
  if (last >= 0) {
    // With the lines "[A]", "x=1", "" and "[B]", last is 1 and the new line goes in at 2, above
    // the blank one.
    fLines.insert(fLines.begin() + last + 1, std::move(line));
    return;
  }
  // Sets the new group off with one blank line, unless the file is empty or already ends in one.
  if (!fLines.empty() && !TrimSpaces(fLines.back().Text).empty())
    fLines.push_back(TLine{"", fLines.back().Group, {}, {}, false});
  fLines.push_back(TLine{"[" + group + "]", group, {}, {}, true});
  fLines.push_back(std::move(line));
}

bool TDesktopFile::RemoveKey(const std::string& group, const std::string& key) {
  const size_t before = fLines.size();
  fLines.erase(std::remove_if(fLines.begin(), fLines.end(),
                              [&](const TLine& l) { return l.Group == group && l.Key == key; }),
               fLines.end());
  return fLines.size() != before;
}

std::string UnescapeDesktopValue(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    switch (raw[i + 1]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: out += raw.substr(i, 2); break;
    }
    // Skips the second character of the pair, so a doubled backslash followed by "n" gives a
    // backslash and an "n", not a line feed.
    ++i;
  }
  return out;
}

std::vector<std::string> SplitDesktopList(std::string_view raw) {
  std::vector<std::string> items;
  std::string item;
  auto finish = [&] {
    if (!item.empty()) items.push_back(UnescapeDesktopValue(item));
    item.clear();
  };
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      if (raw[i + 1] == ';') {
        item += ';';
      } else {
        // Other escapes are copied as whole pairs and resolved in finish. That way the second
        // backslash of a doubled one cannot escape a ";" after it: a\\;b gives the items "a\" and
        // "b", while a\;b gives the single item "a;b".
        item += raw.substr(i, 2);
      }
      ++i;
    } else if (raw[i] == ';') {
      finish();
    } else {
      item += raw[i];
    }
  }
  // The last item needs no ";" after it.
  finish();
  return items;
}

std::string EscapeDesktopValue(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    switch (value[i]) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      // Leading spaces would be taken for the space after "=".
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += value[i]; break;
    }
  }
  return out;
}

bool SplitDesktopExec(std::string_view exec, std::vector<std::string>& argv) {
  argv.clear();
  std::string arg;
  // inArg records that an argument has begun even if it has no characters yet, so a pair of quotes
  // alone gives an empty argument. fieldCodeOnly marks one that so far is only a field code, which
  // finish drops.
  bool inArg = false, quoted = false, fieldCodeOnly = false;
  auto finish = [&] {
    if (inArg && !fieldCodeOnly) argv.push_back(arg);
    arg.clear();
    inArg = fieldCodeOnly = false;
  };
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') {
        // The closing quote does not end the argument; only a blank or the end does. So a"b c"d is
        // the one argument "ab cd".
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size()) {
        arg += exec[++i];
      } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
        arg += exec[++i];
      } else {
        arg += c;
      }
    } else if (c == ' ' || c == '\t') {
      finish();
    } else if (c == '"') {
      quoted = inArg = true;
    } else if (c == '%' && i + 1 < exec.size()) {
      // The code letter is consumed here. Inside a word the field code simply vanishes:
      // "--file=%u" becomes "--file=".
      const char code = exec[++i];
      if (code == '%') {
        arg += '%';
        inArg = true;
      } else if (!inArg) {
        // A field code stands for the documents or for nothing here.
        inArg = fieldCodeOnly = true;
      }
    } else {
      if (fieldCodeOnly) fieldCodeOnly = false, arg.clear();
      arg += c;
      inArg = true;
    }
  }
  // On failure argv may still hold the arguments finished before the open quote.
  if (quoted) return false;
  finish();
  return !argv.empty() && !argv.front().empty();
}

std::string QuoteDesktopExecArgument(std::string_view argument) {
  std::string text;
  // Doubled before the quoting decision, because SplitDesktopExec folds "%%" both inside and
  // outside quotes.
  for (char c : argument) text += c == '%' ? std::string("%%") : std::string(1, c);
  // Plain arguments stay bare: simple readers of the file take the first
  // word as the program and do not undo quotes.
  if (!text.empty() && text.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos) return text;
  std::string out = "\"";
  // The argument a$b% leaves here as "a\$b%%", and SplitDesktopExec turns it back.
  // EscapeDesktopValue later doubles the backslash for the file.
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
