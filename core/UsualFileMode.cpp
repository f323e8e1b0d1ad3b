#include "core/UsualFileMode.h"

#include <sys/stat.h>

#include <cstdio>

unsigned UsualFileMode() {
  // The kernel tells the umask without changing it: setting and restoring
  // it would race with another thread creating a file meanwhile.
  unsigned mask = 0;
  bool known = false;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (!known && std::fgets(line, sizeof line, status)) known = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
  }
  if (!known) {
    const mode_t old = ::umask(022);
    ::umask(old);
    mask = old;
  }
  return 0666u & ~mask;
}

bool GiveUsualFileMode(const std::string& path) { return ::chmod(path.c_str(), UsualFileMode()) == 0; }
