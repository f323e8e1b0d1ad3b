/*
 * Loads an INI file into memory and answers lookups from it. Loading reads the whole file into one
 * string, which Parse cuts into lines and hands to AddLine one at a time, with a pointer to the
 * section being filled carried between calls. Sections and entries sit in vectors that keep file
 * order, while maps from upper-cased names to vector positions serve the lookups. Positions in map
 * and vector must stay in step, so both are extended together and cleared together.
 */
#include "server/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/ErrorRec.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

void FailWithErrno(int number) {
  std::string why;
  SysErrorText(number, why);
  SetLastErr(static_cast<uint16_t>(number), 0, why);
}

// The first character that is not a blank or a control character, or 0.
char FirstVisible(std::string_view line) {
  // The cast keeps UTF-8 bytes from 0x80 up visible; where char is signed they would be negative
  // and pass for blanks.
  for (char c : line)
    if (static_cast<unsigned char>(c) > ' ') return c;
  return 0;
}

}  // namespace

void TIniFile::Clear() {
  fSections.clear();
  fSectionIndex.clear();
}

bool TIniFile::LoadFromFile(const std::string& path) {
  // Clearing before the open leaves the content empty on every failure path below.
  Clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    FailWithErrno(errno);
    return false;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    // Saved first because close may overwrite errno.
    int err = errno;
    ::close(fd);
    FailWithErrno(err);
    return false;
  }
  // A read-only open succeeds on a directory, so it has to be turned away here.
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    FailWithErrno(EISDIR);
    return false;
  }
  // Read up to one byte past the limit, so a file that grew after fstat is
  // refused as well.
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      FailWithErrno(err);
      return false;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
    // Checked after each append, so the text can overshoot the limit by at most one buffer;
    // exactly kMaxBytes is accepted.
    if (text.size() > kMaxBytes) {
      ::close(fd);
      FailWithErrno(EFBIG);
      return false;
    }
  }
  ::close(fd);
  Parse(text);
  return true;
}

void TIniFile::Parse(std::string_view text) {
  Clear();
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  TSection* current = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    AddLine(text.substr(start, end - start), current);
    start = end;
    // CR then LF counts as one line end: in "a\r\nb" the line ends at 1 and the next starts at 3.
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
  }
}

void TIniFile::AddLine(std::string_view line, TSection*& current) {
  char first = FirstVisible(line);
  if (first == 0 || first == ';') return;
  if (first == '[') {
    size_t open = line.find('[');
    size_t close = line.find(']', open + 1);
    // For "[ Net ] x" open is 0 and close is 6, so the five characters " Net " are trimmed to
    // "Net".
    std::string name = Trim(line.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
    std::string key = UpperCase(name);
    auto found = fSectionIndex.find(key);
    if (found == fSectionIndex.end()) {
      found = fSectionIndex.emplace(std::move(key), fSections.size()).first;
      fSections.push_back({std::move(name), {}, {}});
    }
    // Taken again after push_back, which may move the sections and leave an older pointer
    // dangling.
    current = &fSections[found->second];
    return;
  }
  if (!current) return;
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  std::string key = Trim(line.substr(0, equals));
  if (key.empty()) return;
  // The size before the push is the new entry's position. After "Port=80", a line "PORT=81" finds
  // PORT taken and is dropped.
  if (!current->KeyIndex.emplace(UpperCase(key), current->Entries.size()).second) return;  // first value wins
  current->Entries.push_back({std::move(key), Trim(line.substr(equals + 1))});
}

const TIniFile::TSection* TIniFile::Find(std::string_view section) const {
  auto found = fSectionIndex.find(UpperCase(Trim(section)));
  return found == fSectionIndex.end() ? nullptr : &fSections[found->second];
}

std::vector<std::string> TIniFile::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(fSections.size());
  for (const TSection& s : fSections) names.push_back(s.Name);
  return names;
}

bool TIniFile::SectionExists(std::string_view section) const { return Find(section) != nullptr; }

std::vector<std::string> TIniFile::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  if (const TSection* s = Find(section))
    for (const TEntry& e : s->Entries) names.push_back(e.Key);
  return names;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  const TSection* s = Find(section);
  return s && s->KeyIndex.count(UpperCase(Trim(key))) != 0;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  const TSection* s = Find(section);
  if (!s) return std::string(fallback);
  auto found = s->KeyIndex.find(UpperCase(Trim(key)));
  // A key present with an empty value yields that empty value, not the fallback.
  return found == s->KeyIndex.end() ? std::string(fallback) : s->Entries[found->second].Value;
}
