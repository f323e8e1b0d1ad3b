// The files a fuzz target's jobs leave in a folder: listed, and removed
// between inputs (read-only ones too); the run's own folder, which goes when
// the run ends; and the limit on the size of a file that every target
// writing files runs with.
#pragma once

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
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

// A folder of its own for the run, made at the first call in the data
// folder (CORVALLUMEN_HOME) when one is set, else in the system's temporary
// folder, and removed with all it holds when the run ends. A run that
// cannot make it ends at once.
inline const std::string& RunFolder(const char* name) {
  static const std::string folder = [name] {
    const char* home = std::getenv("CORVALLUMEN_HOME");
    std::error_code error;
    std::string base = home && *home ? std::string(home) : std::filesystem::temp_directory_path(error).string();
    if (base.empty()) base = "/tmp";
    std::filesystem::create_directories(base, error);
    std::string path = base + "/" + name + ".XXXXXX";
    if (!::mkdtemp(path.data())) std::abort();
    return path;
  }();
  static const bool removedAtExit = [] {
    return std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(folder, error);
    }) == 0;
  }();
  (void)removedAtExit;
  return folder;
}

}  // namespace fuzzfiles
