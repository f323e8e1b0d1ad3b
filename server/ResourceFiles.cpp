// Stored files of project resources: names, the folder, durable writes.
#include "server/ResourceFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fmt/printf.h>
#include <vector>

#include "core/ErrorRec.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {

// Letters, digits, '.', '_' and '-' survive; the rest becomes '_'. A short
// base keeps the name well under any file-system limit.
std::string SafeBase(const std::string& base) {
  // The letter and digit tests work on single bytes, so a two-byte UTF-8 letter becomes two
  // underscores.
  std::string out;
  for (char c : base.substr(0, 40)) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-';
    out += ok ? c : '_';
  }
  // An empty base becomes "r" and ".dat" becomes "r.dat", so the name never starts with a dot.
  if (out.empty() || out[0] == '.') out.insert(out.begin(), 'r');
  return out;
}

// The folder's entry is durable only once the folder itself is synced.
void SyncFolderOf(const std::string& path) {
  // Without a slash find_last_of gives npos, npos + 1 wraps to 0, and the empty folder is then
  // opened as ".".
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The result covers only the rewind to the start. A stream error thrown while copying passes
// through to ReplaceFileDurably, which catches it.
bool CopyAll(TStream& source, TStream& destination) {
  if (!source.SetPosition(0)) return false;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    size_t n = source.Read(buffer.data(), buffer.size());
    if (n == 0) return true;
    WriteBuffer(destination, buffer.data(), n);
  }
}

}  // namespace

bool StoredResourcePath(const TServerCore& server, int32_t projectId, const std::string& storedName,
                        std::string& path) {
  // Cleared first, so a refused name leaves an empty path and not the caller's old one.
  path.clear();
  // An embedded NUL is refused because c_str() would end the path there and name a different file.
  if (storedName.empty() || storedName == "." || storedName == ".." ||
      storedName.find_first_of("/\\") != std::string::npos || storedName.find('\0') != std::string::npos)
    return false;
  path = server.ResourceFilePath(projectId, storedName);
  return true;
}

bool EnsureResourceFolder(const TServerCore& server, int32_t projectId) {
  std::string folder = server.ResourceFilePath(projectId, "");
  // EEXIST counts as success only if the stat below finds a folder; a plain file of that name
  // still fails.
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  }
  SetLastErr(srverr::kCreatePathFailed, 0, fmt::sprintf(srverr::kCreatePathFailedText, folder));
  return false;
}

bool CreateUniqueResourceFile(const TServerCore& server, int32_t projectId, const std::string& base,
                              std::string& name, std::string& path, int& error) {
  // mkstemps needs the six X directly before the suffix; the 4 passed below is the length of
  // ".dat".
  std::string pattern = server.ResourceFilePath(projectId, SafeBase(base) + "XXXXXX.dat");
  // mkstemps writes the chosen name over the X's, so it gets a writable, NUL-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = ::mkstemps(buffer.data(), 4);
  if (fd < 0) {
    // errno is saved at once, before another call can change it, and the pattern goes out as the
    // path so that the caller's message can name it.
    error = errno;
    path = pattern;
    return false;
  }
  ::close(fd);
  path = buffer.data();
  name = path.substr(path.find_last_of('/') + 1);
  return true;
}

bool ReplaceFileDurably(const std::string& path, TStream& source, int64_t writeLimit) {
  // The temporary file lies in the target's own folder, which keeps the rename within one file
  // system, where it replaces the target in one step.
  std::string temp = path + ".XXXXXX";
  std::vector<char> buffer(temp.begin(), temp.end());
  buffer.push_back('\0');
  int fd = ::mkstemp(buffer.data());
  bool ok = fd >= 0;
  if (ok) {
    ::close(fd);
    temp = buffer.data();
    TFileStream file(temp, TFileStream::OpenReadWrite);
    ok = file.IsOpen();
    try {
      if (ok && writeLimit >= 0) {
        TFaultStream limited(file, writeLimit);
        ok = CopyAll(source, limited);
      } else if (ok) {
        ok = CopyAll(source, file);
      }
    } catch (const EStreamError&) {
      ok = false;
    }
    // Synced before the rename; otherwise a crash could leave the final name on content that never
    // reached the disk.
    ok = ok && file.Sync();
    // The rename runs only when the copy and the sync succeeded. Any failure, its own included,
    // removes the temporary file.
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
      ok = false;
      ::unlink(temp.c_str());
    }
  }
  if (!ok) {
    SetLastErr(srverr::kWriteFileFailed, 0, fmt::sprintf(srverr::kWriteFileFailedText, path));
    return false;
  }
  SyncFolderOf(path);
  return true;
}
