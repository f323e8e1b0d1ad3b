/*
 * Creates temporary and unique files, copies files, follows shortcuts and tells the program's
 * version. New names are claimed by creating them exclusively, so two processes cannot be given
 * the same one. The descriptor is closed before the name is returned, and the caller opens the
 * file again by name and removes it when done. The numbered variants share CreateNumbered, while
 * SameFile guards the copy and recognises the program file for the version routines.
 */
#include "core/FileUtils.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fmt/printf.h>
#include <vector>

#include "core/LineScanner.h"
#include "core/Streams.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "platform/Paths.h"

// The program's version, set by the build; all zero means "no version".
#ifndef CV_VERSION_MAJOR
#define CV_VERSION_MAJOR 1
#endif
#ifndef CV_VERSION_MINOR
#define CV_VERSION_MINOR 0
#endif
#ifndef CV_VERSION_RELEASE
#define CV_VERSION_RELEASE 0
#endif
#ifndef CV_VERSION_BUILD
#define CV_VERSION_BUILD 1
#endif

namespace {

// The last component of a name from outside, with either kind of slash;
// empty when nothing usable is left.
std::string LastNameComponent(std::string_view name) {
  // Both slashes count, although a backslash is an ordinary character in a Linux name: "a\b/c.txt"
  // gives "c.txt", and "dir/" gives an empty name.
  const size_t sep = name.find_last_of("/\\");
  std::string base(sep == std::string_view::npos ? name : name.substr(sep + 1));
  if (base == "." || base == "..") base.clear();
  return base;
}

// Creates "folder/name.ext", then "folder/name1.ext", "folder/name2.ext", ...
// exclusively, moving on only while the name exists.
std::string CreateNumbered(const std::string& folder, const std::string& name, bool directory) {
  // The number goes before the last dot: "a.tar.gz" is followed by "a.tar1.gz". In ".profile" the
  // base is empty, so the next name is "1.profile".
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  for (int n = 0; n < INT_MAX; ++n) {
    const std::string path = JoinPath(folder, (n ? base + std::to_string(n) : base) + ext);
    if (directory) {
      if (::mkdir(path.c_str(), 0700) == 0) return path;
    } else {
      // O_EXCL makes the test for the name and its creation one step. A separate test would let
      // another process take the name in between.
      const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
      if (fd >= 0) {
        ::close(fd);
        return path;
      }
    }
    // Other errors, such as a missing folder, would come back for every number, so the search
    // stops at once.
    if (errno != EEXIST) return {};
  }
  return {};
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // Device and inode identify the file, so hard links and symbolic links to it match too. A path
  // that cannot be examined matches nothing.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

std::string GetProgramDir() { return ProgramDir(); }

std::string SafeBaseName(const std::string& title) {
  std::string name;
  // The byte must be unsigned: as a negative char, each byte of a UTF-8 sequence would fall below
  // 0x20 and become a blank.
  for (unsigned char c : title) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
        c == '>' || c == '|')
      name += ' ';
    else
      name += char(c);
  }
  const size_t first = name.find_first_not_of(" .");
  name = first == std::string::npos ? std::string() : name.substr(first);
  // Cut at 100 bytes without splitting a UTF-8 sequence.
  if (name.size() > 100) {
    // If a three-byte character starts at byte 99, byte 100 is a continuation byte, so the cut
    // moves back to 99 and the whole character goes.
    size_t cut = 100;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  return name.empty() ? std::string("Untitled") : name;
}

std::string NewTempFileName(std::string_view prefix) {
  std::string safe = Utf8Left(prefix, 32);
  for (char& c : safe)
    if (c == '/' || c == '\\') c = '_';
  std::string path = JoinPath(TempDir(), safe + "XXXXXX.tmp");
  // The 4 is the length of ".tmp", and the six X must stand right before it. The call writes the
  // final name into path.
  const int fd = ::mkstemps(path.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  return path;
}

std::string CreateUniqueTempFile(std::string_view name) {
  const std::string base = LastNameComponent(name);
  return base.empty() ? std::string() : CreateNumbered(TempDir(), base, false);
}

std::string CreateUniqueFile(std::string_view path) {
  const std::string full(path);
  const std::string name = ExtractFileName(full);
  return name.empty() ? std::string() : CreateNumbered(ExtractFileDir(full), name, false);
}

std::string CreateHiddenFileBeside(const std::string& path, unsigned mode, int& error) {
  std::string name = ExtractFileName(path);
  // Room for the dot and the unique suffix within a file name's 255 bytes,
  // cut without splitting a UTF-8 sequence.
  if (name.size() > 200) {
    size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  // The name takes at most 1 + 200 + 1 + 6 = 208 bytes. It lies in the target's folder because
  // rename cannot cross file systems.
  std::string temp = JoinPath(ExtractFileDir(path), "." + name + ".XXXXXX");
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return {};
  }
  // mkostemp creates the file for its owner only. fchmod sets the wanted mode exactly, where a
  // mode given at creation would be narrowed by the umask.
  const bool moded = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
  // Saved before close and unlink, which may change errno. After success the value means nothing
  // and is zeroed below.
  error = errno;
  ::close(fd);
  if (!moded) {
    ::unlink(temp.c_str());
    return {};
  }
  error = 0;
  return temp;
}

bool ReplaceRefusal(const std::string& path, int& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
    return true;
  }
  // A rename needs write permission on the folder, not on the file, so without this test a
  // write-protected file would be replaced.
  if (::access(path.c_str(), W_OK) != 0) {
    error = errno;
    return true;
  }
  return false;
}

std::string CreateUniqueTempDir(std::string_view name) {
  const std::string base = LastNameComponent(name);
  return base.empty() ? std::string() : CreateNumbered(TempDir(), base, true);
}

bool CopyFileStreamed(const std::string& source, const std::string& target) {
  TFileStream in(source, TFileStream::OpenRead);
  // Opening the target truncates it, which would destroy a copy onto itself.
  if (!in.IsOpen() || SameFile(source, target)) return false;
  TFileStream out(target, TFileStream::Create);
  if (!out.IsOpen()) return false;
  // Taken before the copy starts, so a source that grows meanwhile still counts as copied in full.
  const int64_t expected = in.Size();
  int64_t copied = 0;
  std::vector<char> buffer(64 * 1024);
  try {
    while (size_t n = in.Read(buffer.data(), buffer.size())) {
      WriteBuffer(out, buffer.data(), n);
      copied += static_cast<int64_t>(n);
    }
  } catch (const EStreamError&) {
    // The target keeps what was written up to then; removing it is left to the caller.
    return false;
  }
  return copied >= expected;  // a read error ends the loop early
}

bool IsValidFileName(std::string_view text) {
  const std::string name = Trim(text);
  return !name.empty() && name.find_first_of("/\\|<>*?\":[]") == std::string::npos;
}

std::string ResolveShellLink(const std::string& path) {
  std::vector<char> buffer(PATH_MAX);
  const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
  // readlink neither terminates the text nor reports that it was cut, so a completely filled
  // buffer counts as failure.
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  std::string target(buffer.data(), static_cast<size_t>(n));
  // Follows one link only, and does not check that the target exists.
  return target[0] == '/' ? target : JoinPath(ExtractFileDir(path), target);
}

bool InternetShortcutURL(std::string_view text, std::string& url) {
  // A byte order mark would otherwise stand before the bracket and hide a section heading on the
  // first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool inSection = false;
  TLineScanner lines(text);
  std::string raw;
  while (lines.Next(raw)) {
    const std::string line = Trim(raw);
    if (!line.empty() && line.front() == '[') {
      inSection = SameText(line, "[InternetShortcut]");
      continue;
    }
    // Splits at the first equals sign, so further ones stay in the value: "URL=x?a=1" gives
    // "x?a=1".
    const size_t eq = line.find('=');
    if (!inSection || eq == std::string::npos || !SameText(Trim(line.substr(0, eq)), "URL")) continue;
    std::string value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // The first URL line decides: if it is empty the search fails, and url keeps its old content.
    if (value.empty()) return false;
    url = std::move(value);
    return true;
  }
  return false;
}

std::string ResolveInternetShortcut(const std::string& path) {
  constexpr int64_t kMaxSize = 64 * 1024;  // a shortcut is a few lines
  TFileStream in(path, TFileStream::OpenRead);
  // The size is checked before the buffer is allocated, so a huge file costs no memory.
  if (!in.IsOpen() || in.Size() > kMaxSize) return {};
  std::string text(static_cast<size_t>(in.Size()), '\0');
  text.resize(in.Read(text.data(), text.size()));
  std::string url;
  return InternetShortcutURL(text, url) ? url : std::string();
}

bool IsOnNetworkFileSystem(const std::string& path) {
  struct statfs fs;
  if (::statfs(path.c_str(), &fs) != 0) return false;
  // Unsigned, so that values above 0x7FFFFFFF, such as the CIFS one, also match where the field is
  // a signed 32-bit word.
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x564C:      // NCP (NetWare)
    case 0x73757245:  // Coda
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x00C36400:  // Ceph
    case 0x01021997:  // 9P
      return true;
    default:
      return false;
  }
}

bool RunsFromNetworkDrive() { return IsOnNetworkFileSystem(ProgramFilePath()); }

bool GetFixedFileInfo(const std::string& path, TFixedFileInfo& info) {
  // Braces forbid narrowing, so a version number above 65535 stops the build instead of wrapping.
  static constexpr uint16_t kVersion[4] = {CV_VERSION_MAJOR, CV_VERSION_MINOR, CV_VERSION_RELEASE,
                                           CV_VERSION_BUILD};
  if ((kVersion[0] | kVersion[1] | kVersion[2] | kVersion[3]) == 0) return false;
  if (!SameFile(path, ProgramFilePath())) return false;
  info = TFixedFileInfo{};
  for (int i = 0; i < 4; ++i) info.FileVersion[i] = info.ProductVersion[i] = kVersion[i];
  info.FlagsMask = 0x3F;
  info.FileType = 1;
  return true;
}

std::string ProgramVersionText() {
  TFixedFileInfo info;
  // Fails here when the build set all four numbers to zero, or when the program file cannot be
  // examined.
  if (!GetFixedFileInfo(ProgramFilePath(), info)) return "Unknown";
  const std::string sep = LocaleDecimalSeparator();
  const uint16_t* v = info.FileVersion;
  return fmt::sprintf("v%d%s%d%s%d b%d", v[0], sep, v[1], sep, v[2], v[3]);
}
