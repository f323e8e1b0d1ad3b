/*
 * Works out the program's folders from /proc and the environment, and holds the path helpers they
 * are built from. The helpers that join and split paths work on the text alone, while the
 * existence checks and ForceDirectories ask the file system. The temporary and kept-edits folders
 * hang off DataDir, which reads the environment anew on each call.
 */
#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

std::string ProgramFilePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

std::string ProgramDir() { return ExtractFileDir(ProgramFilePath()); }

std::string DataDir() {
  std::string dir;
  // The first variable that is set and not empty wins. With only HOME=/home/u the result is
  // /home/u/.local/share/corvallumen.
  if (const char* home = std::getenv("CORVALLUMEN_HOME"); home && *home) {
    dir = home;
  } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    dir = JoinPath(xdg, "corvallumen");
  } else if (const char* user = std::getenv("HOME"); user && *user) {
    dir = JoinPath(JoinPath(user, ".local/share"), "corvallumen");
  } else {
    dir = "/tmp/corvallumen-" + std::to_string(getuid());
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  ForceDirectories(dir);
  return dir;
}

std::string TempDir() {
  std::string dir = JoinPath(DataDir(), "tmp");
  ForceDirectories(dir);
  return dir;
}

std::string KeptEditsDir() {
  std::string dir = JoinPath(DataDir(), "Kept edits");
  ForceDirectories(dir);
  return dir;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string ExtractFileName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileDir(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/a.b/c" with ".txt" becomes "/a.b/c.txt".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  std::string parent = ExtractFileDir(path);
  // Parents are made first. The recursion ends at a folder that exists or at a relative name,
  // whose parent is empty.
  if (!parent.empty() && parent != path && !ForceDirectories(parent, mode)) return false;
  // EEXIST covers another process making the folder after the check above.
  return mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}
