// The files a fuzz target's jobs leave in a folder: listed, and removed
// between inputs (read-only ones too); and the limit on the size of a file
// that every target writing files runs with.
#pragma once

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace fuzzfiles {

// No file the code under test writes may pass this: an input that makes it
// write more (a crafted length taken at its word) ends the run with
// SIGXFSZ, which libFuzzer reports as a failure and keeps the input for,
// instead of filling the disk. Set as the target starts, for every target
// that includes this header (scripts/fuzz.sh sets the same for all).
constexpr rlim_t kFileSizeLimit = rlim_t{256} << 20;

inline bool LimitFileSize() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= kFileSizeLimit) return true;
  limit.rlim_cur = kFileSizeLimit;
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}
inline const bool kFileSizeLimited = LimitFileSize();

inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

inline void RemoveFiles(const std::string& folder) {
  for (const std::string& name : FilesIn(folder)) {
    const std::string path = folder + "/" + name;
    ::chmod(path.c_str(), 0600);
    std::remove(path.c_str());
  }
}

// A folder of its own for the run, made at the first call ("/tmp" when it
// could not be made).
inline const std::string& RunFolder(const char* name) {
  static const std::string folder = [name] {
    std::string path = std::string("/tmp/") + name + ".XXXXXX";
    return ::mkdtemp(path.data()) ? path : std::string("/tmp");
  }();
  return folder;
}

}  // namespace fuzzfiles
