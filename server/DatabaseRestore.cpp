// TBrowserServer: restoring a backup over the database, all or nothing.
//
// The backup is never extracted over the live folder: a failed entry half
// way would leave a database that is neither the old one nor the backed-up
// one. Instead the restored database is built in a staging folder beside
// the database folder ("<folder>.restore"): a copy of the current folder
// (so "Share/", "Billing/*.log" and anything else no backup holds comes
// along) with the backup's entries written over it. Every table file of
// the staged folder must open and pass the table engine's integrity check.
// The staged folder's own "db.lck" is locked, and only then are the
// sessions ended, the tables closed and the folders swapped by rename; the
// old folder ("<folder>.old") and its lock are kept until the server's
// tables and caches run on the new one. Any failure before the swap leaves
// the old database serving with its sessions; a failure to reopen after it
// puts the old folder back.
#include <fmt/printf.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/Compress.h"
#include "core/FileHeader.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "platform/Paths.h"
#include "server/BackupStore.h"
#include "server/ServerControl.h"
#include "server/ServerErrors.h"
#include "server/TableCache.h"
#include "server/TableFileChecks.h"
#include "storage/TableFormat.h"
#include "storage/TableJournal.h"
#include "storage/TableUndo.h"
#include "storage/odwtable.h"
#include "server/BackupFolders.h"

namespace fs = std::filesystem;

using namespace backupfolders;

namespace {

std::string WithoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool StagingError(const std::string& staging, const std::string& why) {
  SetLastErr(srverr::kRestoreStaging, 0, fmt::sprintf(srverr::kRestoreStagingText, staging, why));
  return false;
}

// Every table file below `folder` opens and passes the integrity check.
bool CheckStagedTables(const std::string& folder) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statEc;
    if (!it->is_regular_file(statEc)) continue;
    const std::string path = it->path().string();
    if (!tablefiles::IsDatName(it->path().filename().string()) || !tablefiles::IsTableFile(path)) continue;
    std::string report;
    if (tablefiles::CheckTableFile(path, report)) continue;
    SetLastErr(srverr::kRestoreTableDamaged, 0,
               fmt::sprintf(srverr::kRestoreTableDamagedText, fs::relative(path, folder).string(), report));
    return false;
  }
  if (ec) return StagingError(folder, ec.message());
  return true;
}

// A table file the backup put in place of the copied one is another state
// of that table: the journal and undo log a crash left beside the copied
// one describe the state it replaced, and must not be applied to it.
void DropCrashLogsOfReplacedTable(const std::string& staging, const std::string& entryName) {
  std::string path;
  if (!EntryNameToPath(staging, entryName, path)) return;
  if (path.size() <= 4 || strcasecmp(path.c_str() + path.size() - 4, ".dat") != 0) return;
  table::RemoveFile(table::JournalPath(path));
  table::RemoveFile(table::UndoPath(path));
}

int LockFolder(const std::string& folder) {
  const std::string path = folder + "db.lck";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace

bool TBackupStore::StageRestore(const std::string& backupPath, const std::string& database,
                                 const std::string& staging) {
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (ec) return StagingError(staging, ec.message());
  fs::copy(database, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) return StagingError(staging, ec.message());

  TFileStream file(backupPath, TFileStream::OpenRead);
  TServerBackup summary;
  TCompressFiles archive;
  if (!OpenBackupFile(file, backupPath, summary, archive)) return false;
  try {
    archive.BaseFolder = staging;
    for (int i = 0; i < archive.Count(); ++i) {
      if (!archive.ExtractFile(i, archive.Items(i)->Name)) return false;
      DropCrashLogsOfReplacedTable(staging, archive.Items(i)->Name);
    }
  } catch (const std::exception& e) {
    return StagingError(staging, e.what());
  }
  return CheckStagedTables(staging);
}


bool TBackupStore::RestoreDatabase(int32_t backupId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  ClearLastErr();
  if (RestoreRunning || BackupRunning) return false;
  std::string path;
  {
    TServerBackup* backup = Backups ? Backups->FindById(backupId) : nullptr;
    if (!backup) {
      SetLastErr(srverr::kBackupUnknown, 0, srverr::kBackupUnknownText);
      return false;
    }
    path = backup->BackupFile;
  }
  if (!CheckBackupFile(path)) return false;
  StatusLog(skBackup, fmt::sprintf("Restoring database from \"%s\"", path));
  RestoreRunning = true;

  const std::string base = WithoutSlash(fDatabaseFolder);
  const std::string staging = base + ".restore/";
  const std::string old = base + ".old/";
  auto fail = [&] {
    const TDoErrorRec error = LastErr();
    std::error_code ec;
    fs::remove_all(staging, ec);
    RestoreRunning = false;
    ReportErrorRecord(error);
    SetLastErr(error.Code, error.Flags, error.Text);
    return false;
  };

  // The staged copy must see every change made so far.
  if (Tables) {
    Tables->FlushAllTables();
    Tables->CloseTables(Tables->Paths());  // a table in use stays open, flushed
  }
  ClearLastErr();
  if (!StageRestore(path, fDatabaseFolder, staging)) {
    if (LastErr().Code == 0) StagingError(staging, "the backup could not be extracted");
    return fail();
  }
  const int stagedLock = LockFolder(staging);
  if (stagedLock < 0) {
    StagingError(staging, fmt::sprintf("db.lck: %s", SysText(errno)));
    return fail();
  }
  std::error_code ec;
  fs::remove_all(old, ec);

  // From here the server stops serving the old database: every session ends
  // (clients reconnect) and every table and cached record goes.
  auto closeDatabase = [&] {
    std::vector<std::unique_ptr<IServerSession>> sessions = TakeAllSessions();
    while (!sessions.empty()) sessions.pop_back();
    if (Tables) Tables->CloseAll();
    fUsers.Clear();
    fProjects.Clear();
    fFolders.Clear();
    fUserSessions.Clear();
    fProjectStats.Clear();
    fUserStats.Clear();
    fProjectUserStats.Clear();
    Tables.reset();
    FolioBilling.reset();
    Permissions.reset();
    Workgroups.reset();
    Memberships.reset();
    ToDoMonitor.reset();
    Journal.reset();
  };
  // The server's tables, caches and start-up on whatever folder is now the
  // database folder, as the thread's start makes them.
  auto openDatabase = [&] {
    OpenTableCache();
    ForgetAccountHistory();
    Memberships = std::make_unique<TPermUserGroups>();
    Permissions = std::make_unique<TPermissions>();
    Permissions->Groups = Memberships.get();
    Workgroups = std::make_unique<TPermissionGroups>();
    ToDoMonitor =
        MakeToDoMonitor ? MakeToDoMonitor(MailQueue.get()) : std::make_unique<TToDoMonitor>(MailQueue.get(), this);
    FolioBilling = std::make_unique<TFolioBillRead>();
    FolioBilling->LoadFiles(fDatabaseFolder);
    Config = std::make_unique<TServerConfig>();
    BackupConfig = std::make_unique<TServerBackupConfig>();
    Journal = MakeJournal ? MakeJournal() : std::make_unique<TBriefcaseJournal>();
    SetDefaultConfig(*Config);
    if (!LoadConfig()) return false;
    NextBackupTime = ServerControl().ComputeNextBackupTime(*BackupConfig, Clock.Local());
    ServerControl().StartHousekeeping();
    return true;
  };

  closeDatabase();
  bool swapped = false;
  if (::rename(base.c_str(), WithoutSlash(old).c_str()) != 0) {
    SetLastErr(srverr::kRestoreSwap, 0, fmt::sprintf(srverr::kRestoreSwapText, fDatabaseFolder, SysText(errno)));
  } else if (::rename(WithoutSlash(staging).c_str(), base.c_str()) != 0) {
    SetLastErr(srverr::kRestoreSwap, 0, fmt::sprintf(srverr::kRestoreSwapText, fDatabaseFolder, SysText(errno)));
    ::rename(WithoutSlash(old).c_str(), base.c_str());
  } else {
    swapped = true;
  }
  if (swapped) {
    SyncFolder(ExtractFileDir(base));
    const int oldLock = fLockFd;
    fLockFd = stagedLock;
    if (openDatabase()) {
      if (oldLock >= 0) ::close(oldLock);
      fs::remove_all(old, ec);
      RestoreRunning = false;
      StatusLog(skBackup, "Database restoration completed");
      return true;
    }
    // The restored folder does not run: the old one comes back.
    const TDoErrorRec error = LastErr();
    closeDatabase();
    fLockFd = oldLock;
    ::close(stagedLock);
    if (::rename(base.c_str(), WithoutSlash(staging).c_str()) == 0)
      ::rename(WithoutSlash(old).c_str(), base.c_str());
    SetLastErr(error.Code, error.Flags, error.Text);
  } else {
    ::close(stagedLock);
  }
  const TDoErrorRec error = LastErr();
  if (!openDatabase()) ReportErrorRecord(LastErr());
  SetLastErr(error.Code, error.Flags, error.Text);
  return fail();
}
