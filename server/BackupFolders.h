// What the backup and the restore share: their status-log category, the
// text of a system error, and the fsync of a folder after files were made,
// renamed or removed in it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace backupfolders {

constexpr uint32_t skBackup = 1;  // status-log category of backups and restores

inline std::string SysText(int number) { return std::strerror(number); }

inline bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace backupfolders
