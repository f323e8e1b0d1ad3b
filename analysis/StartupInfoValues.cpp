#include "analysis/StartupInfoValues.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "core/FileUtils.h"
#include "core/TimeUtils.h"
#include "platform/Paths.h"

namespace {

std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The position of the n-th line of the key, or -1.
int KvrLine(const std::vector<std::string>& values, const std::string& key, int n) {
  const std::string prefix = key + "=";
  int seen = 0;
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i].rfind(prefix, 0) == 0 && ++seen >= std::max(n, 1)) return static_cast<int>(i);
  return -1;
}

bool AllDecimalDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool ReadVersion(const std::string& text, std::array<long, 4>& parts) {
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t dot = text.find('.', start);
    if ((i < 3) != (dot != std::string::npos)) return false;
    const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!AllDecimalDigits(part) || part.size() > 9) return false;
    parts[i] = std::stol(part);
    start = dot + 1;
  }
  return true;
}

}  // namespace

bool IsSafeDataName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= 100 && SafeBaseName(name) == name &&
         IsValidFileName(name);
}

std::string UrlFileName(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool NamesInvalidHost(const std::string& url) {
  const size_t start = url.find("://");
  if (start == std::string::npos) return false;
  std::string host = LowerAscii(url.substr(start + 3, url.find_first_of("/?#", start + 3) - (start + 3)));
  host = host.substr(0, host.find(':'));
  while (!host.empty() && host.back() == '.') host.pop_back();
  return host == "invalid" || (host.size() > 8 && host.compare(host.size() - 8, 8, ".invalid") == 0);
}

std::string KvrValue(const std::vector<std::string>& values, const std::string& key, int n) {
  const int line = KvrLine(values, key, n);
  return line < 0 ? std::string() : values[line].substr(key.size() + 1);
}

bool IsExecutableName(const std::string& name) {
  static const char* const kRunnable[] = {".exe", ".com",  ".bat", ".cmd",      ".msi", ".scr", ".sh",  ".bash",
                                          ".csh", ".run",  ".bin", ".desktop",  ".so",  ".elf", ".out", ".appimage",
                                          ".pl",  ".py",   ".jar", ".command",  ".ps1", ".vbs", ".js",  ".dll"};
  const std::string lower = LowerAscii(name);
  for (const char* ext : kRunnable) {
    const std::string e(ext);
    if (lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

bool IsExecutableContent(const std::string& head) {
  return head.rfind("\x7f" "ELF", 0) == 0 || head.rfind("#!", 0) == 0 || head.rfind("MZ", 0) == 0;
}

std::string LocalPathFor(const std::vector<std::string>& values, const std::string& key, int n,
                         const std::string& dataFolder) {
  const int line = KvrLine(values, key, n);
  if (line < 0 || dataFolder.empty()) return {};
  std::string name = UrlFileName(values[line].substr(key.size() + 1));
  const std::string lower = LowerAscii(name);
  if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".asp") == 0) name = name.substr(0, name.size() - 4) + ".htm";
  if (!IsSafeDataName(name) || IsExecutableName(name)) return {};
  std::string dest;
  if (line + 1 < static_cast<int>(values.size()) && values[line + 1].rfind("LocalFileDest=", 0) == 0)
    dest = values[line + 1].substr(14);
  std::string folder = dataFolder;
  if (!dest.empty()) {
    // Only ".\" and relative folders below it: a parent, an absolute path or
    // a drive would leave the data folder.
    if (dest.rfind(".\\", 0) != 0 && dest.rfind("./", 0) != 0) return {};
    size_t start = 2;
    while (start < dest.size()) {
      size_t end = dest.find_first_of("\\/", start);
      if (end == std::string::npos) end = dest.size();
      const std::string segment = dest.substr(start, end - start);
      if (!IsSafeDataName(segment)) return {};
      folder = JoinPath(folder, segment);
      start = end + 1;
    }
  }
  return JoinPath(folder, name);
}

double ParseServerDateTime(const std::string& text) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  if (text.size() < 18) return 0;
  const std::string day = text.substr(0, 2), month = LowerAscii(text.substr(2, 3)), year = text.substr(5, 4);
  const std::string hour = text.substr(10, 2), minute = text.substr(13, 2), second = text.substr(16, 2);
  if (!AllDecimalDigits(day) || !AllDecimalDigits(year) || !AllDecimalDigits(hour) || !AllDecimalDigits(minute) || !AllDecimalDigits(second)) return 0;
  TDateFields f;
  f.Month = 0;
  for (int i = 0; i < 12; ++i)
    if (month == kMonths[i]) f.Month = i + 1;
  f.Day = std::stoi(day), f.Year = std::stoi(year);
  f.Hour = std::stoi(hour), f.Minute = std::stoi(minute), f.Second = std::stoi(second);
  if (f.Month == 0 || f.Day == 0 || f.Year == 0) return 0;
  double utc = 0;
  if (!TryEncodeDateTime(f, utc)) return 0;
  return UTCToLocal(utc);
}

double LocalFileTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  const int64_t ms = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return UTCToLocal(UnixMsToDateTime(ms));
}

bool IsNewerVersion(const std::string& remote, const std::string& own) {
  std::array<long, 4> theirs{}, ours{};
  if (!ReadVersion(remote, theirs) || !ReadVersion(own, ours)) return false;
  return ours < theirs;
}

