/*
 * Turns the words of a script line into the typed fields of a request packet. SplitScriptLine cuts
 * the line into words, and PutScriptFields pairs them with the operation's field types and passes
 * each pair to PutOne, which parses, checks the range and appends to the packet. A "rec" word
 * written as key=value items goes through SplitFields and one of the Build functions, which fill a
 * record object and serialize it with WriteRecord. Failures come back as false, with a reason in
 * the error string by the time PutScriptFields returns.
 */
#include "tools/cvclient/ScriptFields.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "core/VersionedRecord.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/ResourceFields.h"
#include "core/records/EnumUser.h"
#include "rpc/ORPCData.h"

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit; callers test for the negative value
// before they combine digits.
int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A whole word as an integer within [low, high]: decimal with an optional
// minus, or hexadecimal after "0x".
bool ParseInteger(const std::string& word, int64_t low, int64_t high, int64_t& value) {
  if (word.empty()) return false;
  const bool negative = word[0] == '-';
  // The sign comes off before the "0x" test, so "-0x10" is read as -16.
  const std::string digits = negative ? word.substr(1) : word;
  const bool hex = StartsWith(digits, "0x") || StartsWith(digits, "0X");
  const std::string body = hex ? digits.substr(2) : digits;
  // Refuses a lone "-" or "0x", which leave no digits. Leading zeros count towards the 16 digits.
  if (body.empty() || body.size() > 16) return false;
  uint64_t magnitude = 0;
  for (char ch : body) {
    const int d = HexDigit(ch);
    if (d < 0 || (!hex && d > 9)) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    // Checked after every digit, so the magnitude is at most 2^33 before the next multiplication
    // and can't overflow 64 bits.
    if (magnitude > (1ull << 33)) return false;  // far beyond every width we take
  }
  value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  // value is already set when the range test fails, so callers may use it only after true.
  return value >= low && value <= high;
}

bool ParseDouble(const std::string& word, double& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  // strtod reports a range error through errno but doesn't reset it on success, so an old value
  // must be cleared first.
  errno = 0;
  value = std::strtod(word.c_str(), &end);
  // The end must be reached too, otherwise "1.5x" would pass as 1.5.
  return errno == 0 && end == word.c_str() + word.size();
}

// "hex:..." always, bare hex only where the field is binary anyway.
bool WordBytes(const std::string& word, bool bareHex, std::string& bytes) {
  // After the prefix the rest must be valid hex; "hex:" alone gives no bytes and succeeds. A
  // string that really starts with "hex:" has to be given in hex itself.
  if (StartsWith(word, "hex:")) return HexToBytes(word.substr(4), bytes);
  if (bareHex) return HexToBytes(word, bytes);
  bytes = word;
  return true;
}

// Packs each id as four bytes, lowest first: "1,258" becomes 01 00 00 00 02 01 00 00. An empty
// item, as in "1,,2", fails in ParseInteger.
bool ParseIds(const std::string& word, std::string& packed) {
  packed.clear();
  if (word.empty()) return true;
  std::stringstream list(word);
  std::string item;
  while (std::getline(list, item, ',')) {
    int64_t id = 0;
    if (!ParseInteger(item, INT32_MIN, UINT32_MAX, id)) return false;
    // Negative ids wrap modulo 2^32, so -1 is packed as ff ff ff ff.
    const auto v = static_cast<uint32_t>(id);
    for (int shift = 0; shift < 32; shift += 8) packed += static_cast<char>((v >> shift) & 0xFF);
  }
  return true;
}

// "key=value,key=value": the items of a record given as fields. A comma
// followed by a name and "=" starts the next item, any other comma belongs
// to the value ("title=Smith, Ann"); a name not among `keys` is refused.
bool SplitFields(const std::string& word, const std::vector<std::string>& keys,
                 std::vector<std::pair<std::string, std::string>>& items, std::string& error) {
  // The name of "name=" at pos, or "" when none stands there.
  auto nameAt = [&](size_t pos) -> std::string {
    // Only letters make a name. pos may equal the word's size, after a closing comma, and then the
    // result is "".
    size_t end = pos;
    while (end < word.size() && std::isalpha(static_cast<unsigned char>(word[end]))) ++end;
    return end > pos && end < word.size() && word[end] == '=' ? word.substr(pos, end - pos) : std::string();
  };
  items.clear();
  size_t pos = 0;
  while (pos < word.size()) {
    const std::string key = nameAt(pos);
    if (key.empty() || std::find(keys.begin(), keys.end(), key) == keys.end()) {
      error = "unknown field at \"" + word.substr(pos) + "\"";
      return false;
    }
    // Starts behind the "=" and passes over commas that no name follows. In "title=Smith,
    // Ann,id=5" the comma at 11 is skipped, the one at 16 ends the value, and the next item starts
    // at 17.
    size_t end = pos + key.size() + 1;
    while ((end = word.find(',', end)) != std::string::npos && nameAt(end + 1).empty()) ++end;
    if (end == std::string::npos) end = word.size();
    items.emplace_back(key, word.substr(pos + key.size() + 1, end - pos - key.size() - 1));
    // After the last item pos is one past the word's size, which ends the loop.
    pos = end + 1;
  }
  return true;
}

// Serializes the record as a block under the type's own Tag, the same Tag ReadRecords in
// MessageLines.cpp uses to load one.
template <class R>
bool WriteRecord(const R& rec, std::string& record, std::string& error) {
  if (SaveBlockToStr(kRecordVersion, R::Tag, [&rec](TStream& s, uint16_t v) { rec.WriteToStream(s, v); }, record))
    return true;
  error = "the record cannot be written";
  return false;
}

// "user=NAME,full=...": the user record a new account is made from.
bool BuildUserRecord(const std::string& word, std::string& record, std::string& error) {
  std::vector<std::pair<std::string, std::string>> items;
  if (!SplitFields(word, {"user", "full", "email", "desc", "id", "flags"}, items, error)) return false;
  TEnumUser user;
  // Items are applied in the order given, so a repeated key overwrites the earlier value.
  for (const auto& [key, value] : items) {
    int64_t n = 0;
    if (key == "user") {
      user.UserName = value;
    } else if (key == "full") {
      user.FullName = value;
    } else if (key == "email") {
      user.Email = value;
    } else if (key == "desc") {
      user.Description = value;
    } else if (key == "id" && ParseInteger(value, INT32_MIN, INT32_MAX, n)) {
      user.Id = static_cast<int32_t>(n);
    } else if (key == "flags" && ParseInteger(value, 0, UINT16_MAX, n)) {
      user.Flags = static_cast<uint16_t>(n);
    } else {
      // Reached also by a known key whose number does not parse or is out of range: "flags=70000"
      // exceeds 65535, fails its condition and is reported here.
      error = "bad user field \"" + key + "=" + value + "\"";
      return false;
    }
  }
  return WriteRecord(user, record, error);
}

// "url=...,title=...,comment=...,category=N,keywords=...,id=N": a bookmark.
// Without a category id the record asks for the category the operation
// names (BookmarkProps' category field), else the default one.
bool BuildBookmarkRecord(const std::string& word, std::string& record, std::string& error) {
  std::vector<std::pair<std::string, std::string>> items;
  if (!SplitFields(word, {"url", "title", "comment", "category", "keywords", "id"}, items, error)) return false;
  TEnumBookmark bookmark;
  bookmark.Status = kBookmarked;
  // -1 stands for "no category given". The key accepts only 0 and up, so a script can't write this
  // value itself.
  bookmark.CategoryId = -1;
  for (const auto& [key, value] : items) {
    int64_t n = 0;
    if (key == "url") {
      bookmark.Url = value;
    } else if (key == "title") {
      bookmark.Description = value;
    } else if (key == "comment") {
      // The current number of comments is passed as the index, which is the position just after
      // the last one.
      bookmark.EditComment(static_cast<int>(bookmark.Comments.size()), value, 0);
    } else if (key == "keywords") {
      bookmark.Keywords = value;
    } else if (key == "category" && ParseInteger(value, 0, INT32_MAX, n)) {
      bookmark.CategoryId = static_cast<int32_t>(n);
    } else if (key == "id" && ParseInteger(value, 0, INT32_MAX, n)) {
      bookmark.Id = static_cast<int32_t>(n);
    } else {
      error = "bad bookmark field \"" + key + "=" + value + "\"";
      return false;
    }
  }
  // The word is known to start with "url=", but the value may still be empty, as in
  // "url=,title=x".
  if (bookmark.Url.empty()) {
    error = "a bookmark needs url=";
    return false;
  }
  return WriteRecord(bookmark, record, error);
}

// "project=NAME,parent=ID,description=...,keywords=...": a new project.
bool BuildProjectRecord(const std::string& word, std::string& record, std::string& error) {
  std::vector<std::pair<std::string, std::string>> items;
  if (!SplitFields(word, {"project", "parent", "description", "keywords"}, items, error)) return false;
  TEnumProject project;
  // Set before the fields are applied; no key can change the kind.
  project.Kind = fkProject;
  for (const auto& [key, value] : items) {
    int64_t n = 0;
    if (key == "project") {
      project.Name = value;
    } else if (key == "parent" && ParseInteger(value, 0, INT32_MAX, n)) {
      project.ParentId = static_cast<int32_t>(n);
    } else if (key == "description") {
      project.Description = value;
    } else if (key == "keywords") {
      project.Keywords = value;
    } else {
      error = "bad project field \"" + key + "=" + value + "\"";
      return false;
    }
  }
  return WriteRecord(project, record, error);
}

// "resource=DESCRIPTION,file=NAME,size=N,category=ID,creator=ID": the
// record a new resource is uploaded under (ResourcePut); its content follows
// in AsyncData chunks, `size` bytes as stored.
bool BuildResourceRecord(const std::string& word, std::string& record, std::string& error) {
  std::vector<std::pair<std::string, std::string>> items;
  if (!SplitFields(word, {"resource", "file", "size", "category", "creator"}, items, error)) return false;
  TEnumResource resource;
  for (const auto& [key, value] : items) {
    int64_t n = 0;
    if (key == "resource") {
      resource.Description = value;
    } else if (key == "file") {
      resource.FileName = value;
      SetAddedFileName(resource, value);
    } else if (key == "size" && ParseInteger(value, 0, INT32_MAX, n)) {
      resource.Size = static_cast<int32_t>(n);
    } else if (key == "category" && ParseInteger(value, 0, INT32_MAX, n)) {
      resource.CategoryId = static_cast<int32_t>(n);
    } else if (key == "creator" && ParseInteger(value, 0, INT32_MAX, n)) {
      // One key fills both ids, so the creator is also recorded as the one who last modified the
      // resource.
      resource.CreatorId = resource.ModifierId = static_cast<int32_t>(n);
    } else {
      error = "bad resource field \"" + key + "=" + value + "\"";
      return false;
    }
  }
  // The builder is chosen by "resource=", so nothing before this point has made sure that file=
  // was given at all.
  if (resource.FileName.empty()) {
    error = "a resource needs file=";
    return false;
  }
  return WriteRecord(resource, record, error);
}

// Appends one word to the packet as the given type. When it returns false with error still empty,
// the word just didn't fit the type, and PutScriptFields words the message; a more specific reason
// set here or in a builder is kept.
bool PutOne(TRPCData& p, const std::string& type, const std::string& word, std::string& error) {
  int64_t n = 0;
  std::string bytes;
  if (type == "i32") {
    // The range spans signed and unsigned 32 bits, so -1 and 0xffffffff are both taken and give
    // the same four bytes.
    if (!ParseInteger(word, INT32_MIN, UINT32_MAX, n)) return false;
    p.PutU32(static_cast<uint32_t>(n));  // 0x80000000 and up wrap as the wire does
  } else if (type == "u32") {
    if (!ParseInteger(word, 0, UINT32_MAX, n)) return false;
    p.PutU32(static_cast<uint32_t>(n));
  } else if (type == "u16") {
    if (!ParseInteger(word, 0, UINT16_MAX, n)) return false;
    p.PutU16(static_cast<uint16_t>(n));
  } else if (type == "u8") {
    if (!ParseInteger(word, 0, UINT8_MAX, n)) return false;
    p.PutU8(static_cast<uint8_t>(n));
  } else if (type == "f64") {
    double d = 0;
    if (!ParseDouble(word, d)) return false;
    p.PutF64(d);
  } else if (type == "str") {
    if (!WordBytes(word, false, bytes)) return false;
    p.PutString(bytes);
  } else if (type == "rec") {
    // The first key chooses the kind of record, so it must lead the word; the other keys may
    // follow in any order.
    if (StartsWith(word, "user=")) {
      if (!BuildUserRecord(word, bytes, error)) return false;
    } else if (StartsWith(word, "url=")) {
      if (!BuildBookmarkRecord(word, bytes, error)) return false;
    } else if (StartsWith(word, "project=")) {
      if (!BuildProjectRecord(word, bytes, error)) return false;
    } else if (StartsWith(word, "resource=")) {
      if (!BuildResourceRecord(word, bytes, error)) return false;
    } else if (word.find('=') != std::string::npos) {
      error = "a record given as fields starts with user=, url=, project= or resource=";
      return false;
    } else if (!WordBytes(word, true, bytes)) {
      return false;
    }
    p.PutString(bytes);
  } else if (type == "ids") {
    if (!ParseIds(word, bytes)) return false;
    p.PutString(bytes);
  } else if (type == "raw17" || type == "raw5") {
    if (!WordBytes(word, true, bytes)) return false;
    // No length is written here: the count travels in its own field before this one, and the
    // script must keep the two in step.
    p.PutData(bytes.data(), static_cast<int64_t>(bytes.size()));
  } else if (type == "stream") {
    if (!WordBytes(word, true, bytes)) return false;
    // Unlike the raw types, a stream carries its byte count in front, worked out from the decoded
    // bytes.
    p.PutU32(static_cast<uint32_t>(bytes.size()));
    p.PutData(bytes.data(), static_cast<int64_t>(bytes.size()));
  } else {
    error = "unknown field type " + type;
    return false;
  }
  return true;
}

}  // namespace

std::string BytesToHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // Unsigned bytes keep the shifted value between 0 and 15; a negative char would index outside
  // the digits.
  for (unsigned char ch : bytes) {
    hex += digits[ch >> 4];
    hex += digits[ch & 15];
  }
  return hex;
}

bool HexToBytes(const std::string& hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  // An odd length leaves bytes untouched, but a bad digit further on leaves the part decoded so
  // far, so the result counts only on true. hex and bytes must be different strings, because this
  // would empty the input.
  bytes.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

bool SplitScriptLine(const std::string& line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string word;
    // A quote is special only at the start of a word. To put blanks into a record's field the
    // whole word is quoted, "url=u,title=a b"; with title="a b" the line would split at the blank.
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
      words.push_back(word);
      continue;
    }
    ++i;  // the opening quote
    bool closed = false;
    while (i < line.size()) {
      const char ch = line[i++];
      if (ch == '"') {
        closed = true;
        break;
      }
      if (ch != '\\') {
        word += ch;
        continue;
      }
      // A backslash as the last character leaves closed false, so the line is reported as an
      // unclosed quote.
      if (i >= line.size()) break;
      const char esc = line[i++];
      switch (esc) {
        case '"': word += '"'; break;
        case '\\': word += '\\'; break;
        case 'n': word += '\n'; break;
        case 'r': word += '\r'; break;
        case 't': word += '\t'; break;
        case 'x': {
          const int hi = i < line.size() ? HexDigit(line[i]) : -1;
          // Exactly two digits are taken: \x41B gives "AB", while \x4 followed by a quote is an
          // error.
          const int lo = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
          if (hi < 0 || lo < 0) {
            error = "bad \\x escape";
            return false;
          }
          word += static_cast<char>(hi * 16 + lo);
          i += 2;
          break;
        }
        default:
          error = std::string("unknown escape \\") + esc;
          return false;
      }
    }
    if (!closed) {
      error = "unclosed quote";
      return false;
    }
    // Pushed even when empty, which is how "" becomes an empty field and still counts as a word.
    words.push_back(word);
  }
  return true;
}

// Expects error to be empty on entry, since an older text there would be kept in place of the
// message made below.
bool PutScriptFields(TRPCData& packet, const std::string& fieldTypes, const std::vector<std::string>& words,
                     std::string& error) {
  std::vector<std::string> types;
  std::stringstream list(fieldTypes);
  for (std::string type; list >> type;) types.push_back(type);
  // Compared before anything is written, so a wrong count leaves the packet as it was. An empty
  // fieldTypes expects no words.
  if (types.size() != words.size()) {
    error = "expects " + std::to_string(types.size()) + " field(s) (" + fieldTypes + "), got " +
            std::to_string(words.size());
    return false;
  }
  for (size_t i = 0; i < types.size(); ++i) {
    // Fields before the failing one are already in the packet by then, so after false it holds
    // only part of a request.
    if (!PutOne(packet, types[i], words[i], error)) {
      if (error.empty()) error = "field " + std::to_string(i + 1) + " (" + types[i] + ") cannot take \"" + words[i] + "\"";
      return false;
    }
  }
  return true;
}
