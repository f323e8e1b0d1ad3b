// The files a fuzz target's jobs leave in a folder: listed, and removed
// between inputs (read-only ones too).
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace fuzzfiles {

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
