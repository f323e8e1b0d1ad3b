// Backups of the project database into the backup folder.
#pragma once

#include <string>

class TBackupStore;

class TDatabaseBackup {
 public:
  virtual ~TDatabaseBackup() = default;
  // Makes one backup; false with the thread's last error when it failed.
  virtual bool BackupDatabase(const std::string& description) = 0;
};

// The scheduled backup of a server: TBackupStore::BackupDatabase with no
// requester and the scheduled kind.
class TServerDatabaseBackup : public TDatabaseBackup {
 public:
  explicit TServerDatabaseBackup(TBackupStore& server) : fServer(server) {}
  bool BackupDatabase(const std::string& description) override;

 private:
  TBackupStore& fServer;
};
