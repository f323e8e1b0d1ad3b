// TIniFile: an INI file read whole into memory, as the automatic set-up reads
// the file an administrator writes.
//
// The text is UTF-8 bytes; lines end with LF, CR LF or CR, and a UTF-8
// byte-order mark at the very start is skipped.
//  - A line whose first non-blank character is "[" starts a section. Its name
//    is the text up to the next "]" (or to the line's end when there is
//    none), trimmed. Lines before the first section belong to none and are
//    ignored.
//  - "key=value": the key is the text before the first "=", the value the
//    text after it, both trimmed (Trim of core/TextUtils.h). A line without
//    "=", or with an empty key, is ignored.
//  - A line whose first non-blank character is ";" is a comment. A ";"
//    anywhere else belongs to the value: port lists are written "80;443".
//  - Section and key names compare without regard to case (the program's
//    case mapping, core/TextCase.h). A section that appears again continues
//    the first one; a key that appears again in its section keeps its first
//    value. Names are reported as first written, in file order.
//  - A file larger than kMaxBytes is refused rather than read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TIniFile {
 public:
  static constexpr size_t kMaxBytes = 16u << 20;

  // Replaces the content with the file's. False, content empty, with the
  // system's error number and text as the thread's last error (EFBIG for a
  // file over kMaxBytes).
  bool LoadFromFile(const std::string& path);
  // Replaces the content with the parsed text.
  void Parse(std::string_view text);
  void Clear();

  std::vector<std::string> SectionNames() const;
  bool SectionExists(std::string_view section) const;
  // Empty for a section that does not exist.
  std::vector<std::string> KeyNames(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // The key's value, or `fallback` when the section or key does not exist.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback = {}) const;

 private:
  struct TEntry {
    std::string Key, Value;
  };
  struct TSection {
    std::string Name;
    std::vector<TEntry> Entries;
    std::unordered_map<std::string, size_t> KeyIndex;  // upper-cased key -> entry
  };
  const TSection* Find(std::string_view section) const;
  void AddLine(std::string_view line, TSection*& current);

  std::vector<TSection> fSections;
  std::unordered_map<std::string, size_t> fSectionIndex;  // upper-cased name -> section
};
