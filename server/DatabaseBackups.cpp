// TBrowserServer: database backups, the backup list and the schedule.
//
// A backup is written under a temporary name ("<name>.part", which the
// backup scan ignores), fsynced, and only then renamed to its
// "ddMMMyyyyNN.dat" name. Old backups are purged after that, never before:
// a failing backup must not eat the ones that still exist. Their age is
// compared in UTC, the time base the summaries keep: the local midnight of
// today is turned into UTC before the retention is subtracted.
//
// Every table file is checked as it is taken (it opens and passes the
// engine's integrity check, as a restore requires): a backup that holds a
// table the restore would refuse fails, naming the table, instead of
// completing. A table a crash left in the middle of a flush was already
// rolled back when the server started (TableFileChecks.h). Another file
// that cannot be added is left out, but a backup that cannot be written
// whole (a full disk, a failing one: the archive is written through the
// table I/O layer, whose write faults tests arm) or would lack a table
// fails: "completed" stands for an archive that holds every table.
//
// Restoring checks the backup file (header, summary, archive directory and
// every entry name) and queues the restore itself (DatabaseRestore.cpp).
#include <fmt/printf.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "core/Compress.h"
#include "core/FileHeader.h"
#include "core/HookIds.h"
#include "core/TimeUtils.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "platform/Paths.h"
#include "server/AsyncStreams.h"
#include "server/BackupFolders.h"
#include "server/BackupStore.h"
#include "server/RecordBlobs.h"
#include "server/ServerControl.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"
#include "server/TableCache.h"
#include "server/TableFileChecks.h"
#include "storage/LayerFileStream.h"

namespace fs = std::filesystem;

using namespace backupfolders;

namespace {

constexpr uint16_t kBackupVersion = 120;
constexpr int32_t kBackupsPerStep = 20;
constexpr int32_t kBackupConfigChanged = hkBackupConfigChanged | ccLoaded;  // 0x6D3
constexpr const char* kPartSuffix = ".part";

// Regular "*.dat" files directly in `folder`, sorted by name.
std::vector<std::string> DatFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code statEc;
    if (tablefiles::IsDatName(name) && it->is_regular_file(statEc)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> SubFolders(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code statEc;
    if (!name.empty() && name[0] != '.' && it->is_directory(statEc) && !it->is_symlink(statEc))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// False for an entry name that is empty, absolute, drive-like, holds a NUL
// or a ".." segment once "\" is read as "/", or names a folder: the
// archive's own rule for where an entry may land.
bool SafeEntryName(const std::string& name) {
  std::string ignored;
  return EntryNameToPath("/database/", name, ignored);
}

// Error 7921 for the backup file at `path`: the system's text of the first
// write that failed, else `otherwise`. False.
bool BackupNotCompleted(const std::string& path, int writeError, const std::string& otherwise) {
  SetLastErr(srverr::kBackupNotCompleted, 0,
             fmt::sprintf(srverr::kBackupNotCompletedText, path, writeError != 0 ? SysText(writeError) : otherwise));
  return false;
}

// The archive content of a backup, written to `output` (the backup file
// at `backupPath`); false for a failure that must end the backup: a file
// past the archive's 32-bit sizes, a table that `checkTable` (given its
// path, filling in what is wrong) finds unreadable, which a restore would
// refuse, a table that cannot be added, or an archive that cannot be
// written.
bool AddDatabaseFiles(TCompressFiles& archive, const TLayerFileStream& output, const std::string& databaseFolder,
                      const std::string& backupPath,
                      const std::function<bool(const std::string&, std::string&)>& checkTable) {
  const std::string backupName = ExtractFileName(backupPath);
  auto add = [&](const std::string& name, bool compress) {
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::string path = databaseFolder + relative;
    std::string report;
    const bool isTable = tablefiles::IsTableFile(path);
    if (isTable && !checkTable(path, report)) {
      SetLastErr(srverr::kBackupTableUnreadable, 0,
                 fmt::sprintf(srverr::kBackupTableUnreadableText, backupName, relative,
                              report.substr(0, report.find('\n'))));
      return false;
    }
    if (archive.AddFile(name, compress)) return true;
    if (LastErr().Code == 2009) {
      SetLastErr(srverr::kBackupTooLarge, 0, fmt::sprintf(srverr::kBackupTooLargeText, name));
      return false;
    }
    if (output.WriteError() != 0 || isTable) return BackupNotCompleted(backupPath, output.WriteError(), LastErr().Text);
    ClearLastErr();  // any other file that cannot be added is left out
    return true;
  };
  for (const std::string& name : DatFiles(databaseFolder))
    if (!add(name, true)) return false;
  for (const std::string& sub : SubFolders(databaseFolder))
    for (const std::string& name : DatFiles(databaseFolder + sub))
      if (!add(sub + "\\" + name, false)) return false;
  for (const char* name : {"folio.txt", "billing.txt"}) {
    std::error_code ec;
    if (fs::is_regular_file(databaseFolder + name, ec) && !add(name, true)) return false;
  }
  return true;
}

}  // namespace

std::string TBackupStore::NextBackupFileName(const std::string& folder, double localNow) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const TDateFields d = DecodeDateTime(localNow);
  const std::string day = fmt::sprintf("%02d%s%04d", d.Day, kMonths[std::clamp(d.Month, 1, 12) - 1], d.Year);
  for (int n = 0; n <= 99; ++n) {
    std::string name = fmt::sprintf("%s%02d.dat", day, n);
    std::error_code ec;
    if (!fs::exists(folder + name, ec) && !ec) return name;
  }
  return {};
}

bool TBackupStore::BackupDatabase(const std::string& text, int32_t requester, uint32_t kind) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  ClearLastErr();
  if (BackupRunning || !Backups) return false;

  std::error_code ec;
  fs::create_directories(fBackupFolder, ec);
  if (ec) {
    SetLastErr(srverr::kBackupFolderNotCreated, 0,
               fmt::sprintf(srverr::kBackupFolderNotCreatedText, fBackupFolder, ec.message()));
    return false;
  }
  const std::string name = NextBackupFileName(fBackupFolder, Clock.Local());
  if (name.empty()) {
    SetLastErr(srverr::kBackupNoFileName, 0, srverr::kBackupNoFileNameText);
    return false;
  }
  const std::string path = fBackupFolder + name;
  const std::string partPath = path + kPartSuffix;
  StatusLog(skBackup, text);

  BackupRunning = true;
  if (Tables) {
    Tables->FlushAllTables();
    Tables->CloseTables(Tables->Paths());  // a table in use stays open, flushed
    ClearLastErr();
  }

  TServerBackup summary;
  summary.Id = Backups->IdCounter + 1;
  summary.Time = Clock.Utc();
  summary.UserId = requester;
  summary.Origin = kind;
  bool ok = false;
  {
    TLayerFileStream file(partPath);
    if (!file.IsOpen()) {
      SetLastErr(srverr::kBackupFileNotCreated, 0,
                 fmt::sprintf(srverr::kBackupFileNotCreatedText, path, SysText(file.Errno())));
    } else {
      auto writeSummary = [&] {
        return SaveBlock(file, kBackupVersion, TServerBackup::Tag,
                         [&](TStream& s, uint16_t v) { summary.WriteToStream(s, v); });
      };
      try {
        WriteFileHeader(file, kFileTypeBackup, kBackupVersion, 0);
        const int64_t summaryAt = file.Position();
        if (writeSummary()) {
          TCompressFiles archive;
          archive.Open(file);
          archive.BaseFolder = fDatabaseFolder;
          auto checkTable = [&](const std::string& table, std::string& report) {
            return Tables ? Tables->CheckTable(table, report) : tablefiles::CheckTableFile(table, report);
          };
          if (AddDatabaseFiles(archive, file, fDatabaseFolder, path, checkTable)) {
            archive.Close();
            const int64_t size = file.Size();
            if (size > static_cast<int64_t>(UINT32_MAX)) {
              SetLastErr(srverr::kBackupTooLarge, 0, fmt::sprintf(srverr::kBackupTooLargeText, name));
            } else {
              summary.Size = static_cast<uint32_t>(size);
              ok = file.SetPosition(summaryAt) && writeSummary() && file.Sync();
            }
          }
        }
      } catch (const std::exception& e) {
        ok = BackupNotCompleted(path, file.WriteError(), e.what());
      }
      // A write that failed is the reason, whatever the writer made of it.
      if (!ok && (LastErr().Code == 0 || (file.WriteError() != 0 && LastErr().Code != srverr::kBackupNotCompleted)))
        BackupNotCompleted(path, file.WriteError(), "the file could not be written");
    }
  }
  if (ok && (::rename(partPath.c_str(), path.c_str()) != 0 || !SyncFolder(fBackupFolder)))
    ok = BackupNotCompleted(path, errno, "");
  if (!ok) {
    ::unlink(partPath.c_str());
    BackupRunning = false;
    return false;
  }

  auto added = std::make_unique<TServerBackup>(summary);
  added->BackupFile = path;
  Backups->Merge(std::move(added));
  Broadcast(bkBackups, 0, RecordText(summary), ccAdd);

  // Only now that the new backup is safely on disk are old ones dropped.
  if (BackupConfig && BackupConfig->KeepDays > 0) {
    const double local = Clock.Local();
    const double localMidnightUtc = Clock.Utc() - (local - std::floor(local));
    const double cutoff = localMidnightUtc - BackupConfig->KeepDays;
    std::vector<int32_t> old;
    for (const auto& backup : Backups->Items())
      if (backup->Id != summary.Id && backup->Time <= cutoff) old.push_back(backup->Id);
    for (int32_t id : old) DeleteBackup(id);
  }
  BackupRunning = false;
  StatusLog(skBackup, fmt::sprintf("Database backup to %s completed.  File size is %.2f Mb", name,
                                   summary.Size / 1048576.0));
  return true;
}

void TBackupStore::UpdateBackupConfig(const TServerBackupConfig& schedule) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!BackupConfig) return;
  BackupConfig->Assign(schedule);
  BackupConfigChanged = true;
  SaveConfig();
  SendToAllSessions(chBackupConfig, 0, RecordText(*BackupConfig));
  PostToMainHub(BackupConfig.get(), kBackupConfigChanged);
  NextBackupTime = ServerControl().ComputeNextBackupTime(*BackupConfig, Clock.Local());
}

bool TBackupStore::DeleteBackup(int32_t backupId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TServerBackup* backup = Backups ? Backups->FindById(backupId) : nullptr;
  if (!backup) {
    SetLastErr(srverr::kBackupDeleteUnknown, 0, srverr::kBackupDeleteUnknownText);
    return false;
  }
  if (!backup->BackupFile.empty()) ::unlink(backup->BackupFile.c_str());
  const int32_t ids[] = {backupId};
  Backups->DeleteIds(ids);
  Broadcast(bkBackups, 0, IdText(backupId), ccDelete);
  return true;
}

bool TBackupStore::OpenBackupFile(TFileStream& file, const std::string& path, TServerBackup& summary,
                                   TCompressFiles& archive) {
  if (!file.IsOpen()) {
    SetLastErr(srverr::kBackupFileNotOpened, 0,
               fmt::sprintf(srverr::kBackupFileNotOpenedText, path, SysText(file.Errno())));
    return false;
  }
  auto invalid = [&](const std::string& why) {
    SetLastErr(srverr::kBackupInvalid, 0, fmt::sprintf(srverr::kBackupInvalidText, path, why));
    return false;
  };
  try {
    TFileHeader header;
    if (!CheckFileHeader(file, "", kFileTypeBackup, kBackupVersion, header)) return invalid(LastErr().Text);
    if (!LoadBlock(file, TServerBackup::Tag, [&](TStream& s, uint16_t v) { summary.ReadFromStream(s, v); }))
      return invalid("no backup summary");
    if (!archive.Open(file)) return invalid(LastErr().Text);
    return true;
  } catch (const std::exception& e) {
    return invalid(e.what());
  }
}

bool TBackupStore::CheckBackupFile(const std::string& path, TServerBackup* summary) {
  TFileStream file(path, TFileStream::OpenRead);
  TServerBackup read;
  TCompressFiles archive;
  if (!OpenBackupFile(file, path, read, archive)) return false;
  try {
    if (archive.Count() == 0) {
      SetLastErr(srverr::kBackupInvalid, 0, fmt::sprintf(srverr::kBackupInvalidText, path, "the archive is empty"));
      return false;
    }
    for (int i = 0; i < archive.Count(); ++i) {
      const std::string& name = archive.Items(i)->Name;
      if (!SafeEntryName(name)) {
        SetLastErr(srverr::kBackupEntryUnsafe, 0, fmt::sprintf(srverr::kBackupEntryUnsafeText, path, name));
        return false;
      }
    }
    if (summary) *summary = read;
    return true;
  } catch (const std::exception& e) {
    SetLastErr(srverr::kBackupInvalid, 0, fmt::sprintf(srverr::kBackupInvalidText, path, e.what()));
    return false;
  }
}

bool TBackupStore::RestoreBackup(int32_t backupId) {
  std::string path;
  {
    std::lock_guard<std::recursive_mutex> guard(fLock);
    TServerBackup* backup = Backups ? Backups->FindById(backupId) : nullptr;
    if (!backup) {
      SetLastErr(srverr::kBackupUnknown, 0, srverr::kBackupUnknownText);
      return false;
    }
    path = backup->BackupFile;
  }
  if (!CheckBackupFile(path)) return false;
  // The restore ends every session, the caller's too, so it runs after the
  // current request; its outcome goes to the status log.
  CallInThread(backupId, false, [](void* target, int32_t id) {
    return static_cast<TBackupStore*>(target)->RestoreDatabase(id) ? 1 : 0;
  }, this);
  return true;
}

bool TBackupStore::FillBackups(TAsyncEnumBackups& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!Backups) {
    stream.EndWithoutSource();
    return true;
  }
  const auto& items = Backups->Items();
  size_t position = 0;
  if (stream.Cursor == 0) {
    stream.FirstId = 1;
    stream.LastId = 0;
    if (!items.empty()) {
      stream.FirstId = items.front()->Id;
      stream.LastId = items.back()->Id;
      stream.LastSeenId = stream.FirstId;
    }
  } else {
    while (position < items.size() && items[position]->Id <= stream.LastSeenId) ++position;
  }
  for (int32_t taken = 0; taken < kBackupsPerStep; ++position) {
    if (position >= items.size() || items[position]->Id > stream.LastId) {
      stream.Done = true;
      break;
    }
    const TServerBackup& backup = *items[position];
    ++stream.Cursor;
    stream.AddRange(stream.LastSeenId + 1, backup.Id - 1);
    stream.LastSeenId = backup.Id;
    stream.Batch->AddCopy(backup);
    ++taken;
  }
  if (position >= items.size()) stream.Done = true;
  if (stream.Done) stream.AddRange(stream.LastSeenId + 1, stream.Cache.CacheHigh);
  return true;
}

bool TServerDatabaseBackup::BackupDatabase(const std::string& description) {
  return fServer.BackupStore().BackupDatabase(description, 0, boScheduled);
}
