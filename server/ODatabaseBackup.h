// Backups of the project database into the backup folder.
#pragma once

#include <string>

class TDatabaseBackup {
 public:
  virtual ~TDatabaseBackup() = default;
  // Makes one backup; false with the thread's last error when it failed.
  // Not built yet: no backup is written.
  virtual bool BackupDatabase(const std::string& description) { return true; }
};
