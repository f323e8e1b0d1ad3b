#include "collab/VCard.h"

#include "core/TextUtils.h"

namespace {

std::string VCardUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A property value as one line of text: escapes undone, line breaks and
// other control characters made blanks (names and addresses are one line).
std::string VCardUnescaped(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      c = next == 'n' || next == 'N' ? ' ' : next;
    }
    out += static_cast<unsigned char>(c) < ' ' ? ' ' : c;
  }
  return Trim(out);
}

std::string VCardEscaped(const std::string& value) {
  std::string out;
  for (const char c : value) {
    if (c == '\\' || c == ',' || c == ';') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '\r') continue;
    out += c;
  }
  return out;
}

// The lines of the file with folded continuations joined.
std::vector<std::string> VCardUnfoldedLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
      lines.back().append(line.substr(1));
    else
      lines.emplace_back(line);
    at = end + 1;
  }
  return lines;
}

// A file that one program ended without a line break and another appended
// to holds "END:VCARDBEGIN:VCARD" on one line. Read as it stands, the first
// card would never end and would take the next card's name with its own
// address; split, each card keeps its own.
std::vector<std::string> VCardSplitJoinedCards(std::vector<std::string> lines) {
  static constexpr std::string_view kEnd = "END:VCARD", kBegin = "BEGIN:";
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (std::string& line : lines) {
    while (line.size() > kEnd.size() && VCardUpper(std::string_view(line).substr(0, kEnd.size())) == kEnd &&
           VCardUpper(std::string_view(line).substr(kEnd.size(), kBegin.size())) == kBegin) {
      out.push_back(line.substr(0, kEnd.size()));
      line.erase(0, kEnd.size());
    }
    out.push_back(std::move(line));
  }
  return out;
}

// The property name (group prefix removed, upper case), its parameters and
// its value; false for a line without a colon outside quotes.
bool VCardSplitProperty(const std::string& line, std::string& name, std::string& params, std::string& value) {
  bool quoted = false;
  size_t colon = std::string::npos;
  for (size_t i = 0; i < line.size() && colon == std::string::npos; ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) colon = i;
  }
  if (colon == std::string::npos) return false;
  std::string head = line.substr(0, colon);
  value = line.substr(colon + 1);
  const size_t semicolon = head.find(';');
  params = semicolon == std::string::npos ? std::string() : VCardUpper(head.substr(semicolon + 1));
  head = head.substr(0, semicolon);
  const size_t dot = head.rfind('.');
  name = VCardUpper(dot == std::string::npos ? head : head.substr(dot + 1));
  return true;
}

}  // namespace

std::vector<TAddressEntry> ParseVCards(std::string_view bytes) {
  std::vector<TAddressEntry> entries;
  bool inCard = false;
  TAddressEntry card;
  for (const std::string& line : VCardSplitJoinedCards(VCardUnfoldedLines(bytes))) {
    std::string name, params, value;
    if (!VCardSplitProperty(line, name, params, value)) continue;
    const std::string upperValue = VCardUpper(Trim(value));
    if (name == "BEGIN" && upperValue == "VCARD") {
      inCard = true;  // a card left open is dropped
      card = {};
    } else if (!inCard) {
      continue;
    } else if (name == "END" && upperValue == "VCARD") {
      inCard = false;
      if (card.Name.empty()) card.Name = card.Address;
      if (!card.Name.empty()) entries.push_back(std::move(card));
      card = {};
    } else if (name == "FN") {
      card.Name = VCardUnescaped(value);
    } else if (name == "EMAIL" && card.Address.empty()) {
      card.Address = VCardUnescaped(value);
    } else if (name == "URL" && card.HomePage.empty()) {
      card.HomePage = VCardUnescaped(value);
    } else if ((name == "KIND" || name == "X-ADDRESSBOOKSERVER-KIND") && upperValue == "GROUP") {
      card.Type = aeDistributionList;
    }
  }
  return entries;
}

std::string VCardOf(const std::string& name, const std::string& address) {
  const std::string n = VCardEscaped(name);
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + n + ";;;;\r\nFN:" + n + "\r\nEMAIL;TYPE=INTERNET:" +
         VCardEscaped(address) + "\r\nEND:VCARD\r\n";
}
