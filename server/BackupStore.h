// TBackupStore: backups of the database folder and their restore.
#pragma once

#include <string>

#include "server/ServerCore.h"

class TBackupStore : public virtual TServerCore {
 public:
  // ---- DatabaseBackups.cpp: backups and restore ----
  // One backup of the database folder into the backup folder (requester 0
  // and boScheduled for the schedule); false with the thread's error, or
  // false with no error while another backup runs.
  bool BackupDatabase(const std::string& text, int32_t requester, uint32_t kind);
  void UpdateBackupConfig(const TServerBackupConfig& schedule);
  // Checks the backup and queues RestoreDatabase on the server thread.
  bool RestoreBackup(int32_t backupId);
  // (DatabaseRestore.cpp) All or nothing: the backup over a copy of the
  // database in a staging folder beside it, every table checked, then the
  // folders swapped; every session ends and the tables are reopened. Any
  // failure leaves the old database serving and its sessions alive.
  bool RestoreDatabase(int32_t backupId);
  bool RestoreRunning = false;
  bool DeleteBackup(int32_t backupId);
  // The backup list for TAsyncEnumBackups, in id ranges.
  bool FillBackups(class TAsyncEnumBackups& stream);
  // The backup file's header, summary and archive directory, with every
  // entry name checked to stay inside the database folder.
  static bool CheckBackupFile(const std::string& path, TServerBackup* summary = nullptr);
  // Opens a backup file: header, summary and archive directory; false with
  // the thread's error (the file not opened, or invalid).
  static bool OpenBackupFile(TFileStream& file, const std::string& path, TServerBackup& summary,
                             class TCompressFiles& archive);
  // The restore's first step: `database` copied to `staging` (emptied
  // first) with the backup's entries written over it, then every table file
  // of the staged folder opened and checked. Nothing outside `staging` is
  // written; false with the thread's error.
  static bool StageRestore(const std::string& backupPath, const std::string& database, const std::string& staging);
  // The first free "ddMMMyyyyNN.dat" name of the day in `folder`; empty
  // when 00 to 99 are taken.
  static std::string NextBackupFileName(const std::string& folder, double localNow);
  bool BackupRunning = false;
};
