#include "core/InternetShortcut.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/ErrorRec.h"
#include "core/LineScanner.h"
#include "core/Streams.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "platform/Paths.h"

namespace internet_shortcut {

using TLines = std::vector<std::string>;

bool EndsSection(const std::string& line) {
  const std::string trimmed = Trim(line);
  return trimmed.empty() || trimmed.front() == '[';
}

// The entry name of a line: the text before its first "=", untrimmed; the
// whole line when it has none.
std::string_view NameOf(const std::string& line) {
  return std::string_view(line).substr(0, line.find('='));
}

bool IsEntry(const std::string& line, std::string_view name) {
  return line.find('=') != std::string::npos && SameText(NameOf(line), name);
}

// The value of the first line of the whole file with that entry name.
std::string FirstValue(const TLines& lines, std::string_view name) {
  for (const std::string& line : lines)
    if (IsEntry(line, name)) return line.substr(line.find('=') + 1);
  return {};
}

// Passes over the entries of the section whose header is at `at`; leaves
// `at` on the line that ends it (or at the end). An entry named `name` sets
// `value`.
void ReadSection(const TLines& lines, size_t& at, std::string_view name, std::string& value) {
  for (++at; at < lines.size() && !EndsSection(lines[at]); ++at)
    if (IsEntry(lines[at], name)) value = FirstValue(lines, name);
}

}  // namespace internet_shortcut

using namespace internet_shortcut;

bool TInternetShortcut::LoadFromText(std::string_view text) {
  Url.clear();
  BaseUrl.clear();
  const TLines lines = SplitTextLines(text);
  bool found = false;
  for (size_t at = 0; at < lines.size(); ++at) {
    if (SameText(lines[at], "[DEFAULT]")) ReadSection(lines, at, "BASEURL", BaseUrl);
    // The line that ended the [DEFAULT] section may open this one; the one
    // that ends this section is not looked at as a header.
    if (at < lines.size() && SameText(lines[at], "[InternetShortcut]")) {
      ReadSection(lines, at, "URL", Url);
      found = true;
    }
  }
  return found;
}

bool TInternetShortcut::LoadFromFile(const std::string& path) {
  ReadErrno = 0;
  Url.clear();
  BaseUrl.clear();
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;  // not there: nothing to read
    ReadErrno = errno;
  }
  if (ReadErrno != 0 || S_ISDIR(info.st_mode)) {
    if (ReadErrno == 0) ReadErrno = EISDIR;
    std::string reason;
    SysErrorText(ReadErrno, reason);
    SetLastErr(0, 0, "Unable to read file '" + path + "' (" + reason + ")");
    return false;
  }
  TFileStream file(path, TFileStream::OpenRead);
  if (!file.IsOpen()) {
    ReadErrno = file.Errno();
    std::string reason;
    SysErrorText(ReadErrno, reason);
    SetLastErr(0, 0, "Unable to open file '" + path + "' (" + reason + ")");
    return false;
  }
  const std::string name = ExtractFileName(path);
  const size_t dot = name.rfind('.');
  Title = dot == std::string::npos ? name : name.substr(0, dot);
  std::string text;
  char block[4096];
  while (text.size() < kMaxFileBytes) {
    const size_t n = file.Read(block, std::min(sizeof block, kMaxFileBytes - text.size()));
    if (n == 0) break;
    text.append(block, n);
  }
  return LoadFromText(text);
}
