/*
 * Tells whether a file is open by resolving its path once and comparing the result with the text
 * of each numbered descriptor link under /proc, stopping at the first match.
 */
#include "platform/OpenFileHolders.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <string>

namespace {

bool AllDigits(const char* name) {
  if (!*name) return false;
  for (; *name; ++name)
    if (!std::isdigit(static_cast<unsigned char>(*name))) return false;
  return true;
}

// Whether one of the process's descriptors links to `target`.
bool ProcessHolds(const std::string& pidDir, const std::string& target) {
  const std::string fdDir = pidDir + "/fd";
  DIR* fds = ::opendir(fdDir.c_str());
  if (!fds) return false;  // gone meanwhile, or another user's
  bool held = false;
  char link[PATH_MAX];
  while (const dirent* entry = ::readdir(fds)) {
    if (!AllDigits(entry->d_name)) continue;
    const std::string fd = fdDir + "/" + entry->d_name;
    // readlink adds no terminating zero, so the length it returns has to match before the bytes
    // are compared.
    const ssize_t n = ::readlink(fd.c_str(), link, sizeof link);
    // The link names the file as the kernel resolved it when it was opened.
    if (n > 0 && static_cast<size_t>(n) == target.size() && target.compare(0, target.size(), link, size_t(n)) == 0) {
      held = true;
      break;
    }
  }
  ::closedir(fds);
  return held;
}

}  // namespace

bool FileHeldOpen(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath yields the absolute, symlink-free form that the links are compared in, and it fails
  // for a missing file.
  if (path.empty() || !::realpath(path.c_str(), resolved)) return false;
  const std::string target(resolved);
  DIR* processes = ::opendir("/proc");
  if (!processes) return false;
  bool held = false;
  while (const dirent* entry = ::readdir(processes)) {
    // Process folders are named by number; other entries, such as "self", are passed over.
    if (!AllDigits(entry->d_name)) continue;
    if (ProcessHolds(std::string("/proc/") + entry->d_name, target)) {
      held = true;
      break;
    }
  }
  ::closedir(processes);
  return held;
}
