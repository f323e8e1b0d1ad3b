/*
 * Turns mail texts into the forms needed for sending and back into what the fields show. Recipient
 * text is split into entries, which are then rewritten as "address|name"; sender text is taken
 * apart into name and address. Body text is cut into lines by the UTF-8 helpers, which measure in
 * characters, and signature text goes through the same wrapping. The functions share no state.
 */
#include "collab/MailText.h"

#include "core/TextUtils.h"

namespace {

bool IsAddressSeparator(char c) { return c == ' ' || c == ',' || c == ';'; }

// Bytes of the UTF-8 sequence starting at text[at] (1 for a stray byte).
size_t Utf8SequenceBytes(std::string_view text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  // The high bits of the lead byte give the length: 0xC3 >> 5 is 0x6, so 2 bytes; 0xE2 >> 4 is
  // 0xE, so 3; 0xF0 >> 3 is 0x1E, so 4.
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  // A sequence cut short by the end or by a byte that does not continue it
  // counts as its lead byte alone.
  for (size_t i = 1; i < length; ++i)
    if (at + i >= text.size() || (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  return length;
}

// The byte offset just after the first `count` characters (or the size).
size_t MailOffsetOfCharacters(std::string_view text, size_t count) {
  size_t at = 0;
  for (size_t n = 0; n < count && at < text.size(); ++n) at += Utf8SequenceBytes(text, at);
  return at;
}

size_t MailCharacterCount(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); at += Utf8SequenceBytes(text, at)) ++count;
  return count;
}

}  // namespace

std::vector<std::string> SplitAddresses(std::string_view text) {
  std::vector<std::string> entries;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsAddressSeparator(text[at])) ++at;
    if (at >= text.size()) break;
    const size_t start = at;
    // Separators before the "@" belong to the name. In "Ann <a@x>; b@y" the "@" is at 6 and the
    // scan stops at the ";" at 9, giving "Ann <a@x>", then "b@y". With no "@" left, the whole rest
    // is one entry.
    const size_t mark = text.find('@', at);
    at = mark == std::string_view::npos ? text.size() : mark;
    while (at < text.size() && !IsAddressSeparator(text[at])) ++at;
    entries.emplace_back(text.substr(start, at - start));
  }
  return entries;
}

std::vector<std::string> ToSmtpAddresses(const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const std::string& entry : entries) {
    const size_t open = entry.find('<');
    std::string name, address = entry;
    if (open != std::string::npos) {
      name = Trim(std::string_view(entry).substr(0, open));
      address = entry.substr(open + 1);
      if (!address.empty() && address.back() == '>') address.pop_back();
    }
    // "Ann <a@x>" becomes "a@x|Ann"; a bare "a@x" becomes "a@x|", with the bar kept.
    out.push_back(Trim(address) + "|" + name);
  }
  return out;
}

std::vector<std::string> WrapText(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    // With 72 characters and a CR LF, the LF is the 74th character and still ends this line. A
    // reach of 72 would cut before the CR LF and leave it to make an extra empty line.
    const size_t reach = MailOffsetOfCharacters(text, kMailBreakReach);
    const size_t feed = text.substr(0, reach).find('\n');
    if (feed != std::string_view::npos) {
      size_t end = feed;
      if (end > 0 && text[end - 1] == '\r') --end;
      lines.emplace_back(text.substr(0, end));
      text.remove_prefix(feed + 1);
      continue;
    }
    size_t cut = MailOffsetOfCharacters(text, kMailLineLength);
    // Text of exactly 72 characters counts as full too, so it is also cut after its last blank. A
    // shorter rest is taken whole.
    if (cut < text.size() || MailCharacterCount(text) == kMailLineLength) {
      // A full line: after its last blank, when it has one.
      const size_t blank = text.substr(0, cut).rfind(' ');
      // The blank stays at the end of this line, so no character is lost. The cut is at least 1,
      // so the loop always advances.
      if (blank != std::string_view::npos) cut = blank + 1;
    }
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  return lines;
}

std::vector<std::string> SignatureLines(std::string_view fileBytes) {
  std::string text(fileBytes);
  // Trailing line breaks end the last line; the end-of-file mark sits at
  // the end of that line.
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  // For "a", 26, CR, LF, end is 2 here; the mark goes, end becomes 1, and the resize drops the
  // line break.
  if (end > 0 && text[end - 1] == '\x1A') text.erase(end - 1, 1), --end;
  text.resize(end);
  // The empty first line is there even when the file is empty.
  std::vector<std::string> lines{std::string()};
  for (std::string& line : WrapText(text)) lines.push_back(std::move(line));
  return lines;
}

bool PlausibleAddress(std::string_view text) {
  const size_t at = text.find('@');
  return at != std::string_view::npos && at >= 1 && at + 1 < text.size();
}

// The text must not be a view into the string passed as name, because name is overwritten before
// the address is read.
void ParseSender(std::string_view text, std::string& name, std::string& address) {
  const size_t open = text.find('<');
  if (open == std::string_view::npos) {
    name.clear();
    address = Trim(text);
    return;
  }
  name = Trim(text.substr(0, open));
  std::string_view rest = text.substr(open + 1);
  const size_t close = rest.find('>');
  if (close != std::string_view::npos) rest = rest.substr(0, close);
  address = Trim(rest);
}

std::string RecipientText(const std::string& name, const std::string& address, bool alwaysBracket) {
  if (name.empty() && !alwaysBracket) return address;
  // An empty name with alwaysBracket gives a leading blank before the "<".
  return name + " <" + address + ">";
}
