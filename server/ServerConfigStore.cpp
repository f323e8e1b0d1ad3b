// TBrowserServer: the single rows of Config.dat (server/ConfigRows.h).
//
// Each in-memory object has a changed flag; loading clears it, saving writes
// only what is changed and clears it once the row is written, so a failed
// save is tried again next time. Every write stores "LastModified" as the
// local time.
#include <fmt/printf.h>


#include "core/HookIds.h"
#include "core/NetworkNames.h"
#include "core/OCmdLine.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "server/ConfigRows.h"
#include "server/RecordBlobs.h"
#include "server/ServerCore.h"

namespace {

// Keeps the server settings, backup schedule, first-start date, permission lists, journal state
// and notice board as encoded blobs in one table, a row per BlobId. The load and save methods take
// fLock, which is recursive, so a caller already holding it may call them, and go through
// ReadConfigRow and WriteConfigRow. A missing row is not a table failure: loading settings,
// permissions or journal state still succeeds without it.
constexpr int32_t kDefaultPort = 5423;
constexpr int32_t kConfigLoaded = hkServerConfigChanged | ccLoaded;          // 0x6AB
constexpr int32_t kBackupConfigLoaded = hkBackupConfigChanged | ccLoaded;    // 0x6D3

}  // namespace

// The BlobId index must be active before FindKey can look the row up. Without such a row it
// returns false and leaves blob as it was, so a caller sharing one string between reads must test
// the result.
bool TServerCore::ReadConfigRow(TDWDataSet* table, int32_t blobId, std::string& blob) {
  table->SetIndexFieldNames("BlobId");
  if (!table->FindKey({blobId})) return false;
  blob = table->GetFieldValue("Blob").AsString();
  return true;
}

// Edits the row when it exists and appends it otherwise, so that an id keeps a single row. The
// result is that of PostRecord, and the save methods clear a changed flag only when it is true.
bool TServerCore::WriteConfigRow(TDWDataSet* table, int32_t blobId, const std::string& blob) {
  table->SetIndexFieldNames("BlobId");
  if (table->FindKey({blobId})) {
    table->Edit();
  } else {
    table->Append();
    table->SetFieldValue("BlobID", blobId);
  }
  table->SetFieldValue("LastModified", TVariant::DateTime(Clock.Local()));
  table->SetFieldValue("Blob", blob);
  return PostRecord(table);
}

void TServerCore::SetDefaultConfig(TServerConfig& config) {
  config.ServerName = fmt::sprintf("%s @ %s", "Corvallumen Browser Corehall", GetComputerNameStr());
  int32_t port = kDefaultPort;
  // PortList holds the raw bytes of the number, not its text: 5423 is 0x152F, stored as 2F 15 00
  // 00 on a little-endian machine.
  config.PortList.assign(reinterpret_cast<const char*>(&port), sizeof port);
  config.ServerPorts = std::to_string(kDefaultPort);
  config.Flags = scfLocalOnly;
  config.ServerId = MakeGuid();
  config.EncodeType = 2;
  config.CharSet = 1;
  config.Changed = 1;
}

// Config and BackupConfig must exist already, as both are filled in place. Command-line switches
// are applied after the stored row, so they win over it.
bool TServerCore::LoadConfig() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Config);
  if (!t) return false;
  std::string blob;
  if (ReadConfigRow(t.Get(), crConfig, blob) && DecodeServerConfig(blob, *Config)) Config->Changed = 0;
  PostToMainHub(Config.get(), kConfigLoaded);

  Config->Port = kDefaultPort;
  Config->Flags &= ~scfClearedAtStart;
  std::string value;
  // With both switches given, httpports wins and ExtranetHttps stays 0, since httpsports is looked
  // at only in its absence.
  if (CmdLine().FindParam("httpports", 1, value)) {
    Config->ExtranetPorts = value;
    Config->ExtranetHttps = 0;
  } else if (CmdLine().FindParam("httpsports", 1, value)) {
    Config->ExtranetPorts = value;
    Config->ExtranetHttps = 1;
  }
  if (CmdLine().FindParam("httpskey", 1, value)) Config->HttpsKey = value;
  if (CmdLine().FindParam("ports", 1, value)) Config->ServerPorts = value;
  Config->Changed = 1;  // written at the next save, switches included

  // A missing or unreadable row counts as a first start: the current time is taken and written for
  // later starts to read.
  if (!ReadConfigRow(t.Get(), crFirstStart, blob) || !DecodeFirstStart(blob, FirstStartDate)) {
    FirstStartDate = Clock.Local();
    WriteConfigRow(t.Get(), crFirstStart, EncodeFirstStart(FirstStartDate));
  }

  *BackupConfig = TServerBackupConfig{};
  BackupConfig->BackupTime = 1.0 / 24;  // 01:00
  BackupConfig->KeepDays = 30;
  // Marked first and cleared only after a stored schedule decodes, so that otherwise the defaults
  // are written at the next save.
  BackupConfigChanged = true;
  if (ReadConfigRow(t.Get(), crBackupSchedule, blob) && DecodeBackupSchedule(blob, *BackupConfig))
    BackupConfigChanged = false;
  PostToMainHub(BackupConfig.get(), kBackupConfigLoaded);
  return true;
}

bool TServerCore::SaveConfig() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!Config || (!Config->Changed && !BackupConfigChanged)) return true;
  // Declared before the table hold, so it is destroyed only after the table is released.
  TDiskGuard::TSavingHeld held(Disk);
  TTableHold t = Table(TServerTable::Config);
  if (!t) return false;
  bool ok = true;
  if (Config->Changed) {
    if (WriteConfigRow(t.Get(), crConfig, RecordText(*Config)))
      Config->Changed = 0;
    else
      ok = false;
  }
  // Tried even when the first row failed: each flag is cleared only with its own row, and one
  // failure makes the result false.
  if (BackupConfigChanged) {
    if (WriteConfigRow(t.Get(), crBackupSchedule, RecordText(*BackupConfig)))
      BackupConfigChanged = false;
    else
      ok = false;
  }
  return ok;
}

// True means that the table could be opened, not that each row was found; a list without a row
// stays as it is.
bool TServerCore::LoadPermissions() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Config);
  if (!t) return false;
  std::string blob;
  auto load = [&](int32_t row, auto& list) {
    if (ReadConfigRow(t.Get(), row, blob)) DecodeList(blob, list);
  };
  load(crPermissions, *Permissions);
  load(crWorkgroups, *Workgroups);
  load(crMemberships, *Memberships);
  return true;
}

bool TServerCore::SavePermissions() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // Only Permissions is tested for null, so the other two lists must exist whenever it does.
  if (!Permissions || (!Permissions->Modified && !Workgroups->Modified && !Memberships->Modified)) return true;
  TDiskGuard::TSavingHeld held(Disk);
  TTableHold t = Table(TServerTable::Config);
  if (!t) return false;
  bool ok = true;
  auto save = [&](int32_t row, auto& list) {
    if (!list.Modified) return;
    std::string blob = EncodeList(list);
    // An empty encoding is treated as a failure: the stored row is kept and the list stays marked
    // for the next save.
    if (!blob.empty() && WriteConfigRow(t.Get(), row, blob))
      list.Modified = false;
    else
      ok = false;
  };
  save(crPermissions, *Permissions);
  save(crWorkgroups, *Workgroups);
  save(crMemberships, *Memberships);
  return ok;
}

bool TServerCore::LoadJournalState() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Config);
  if (!t) return false;
  std::string blob;
  if (!ReadConfigRow(t.Get(), crJournal, blob)) return true;
  // Without a Journal object the stored state is ignored and the load succeeds; otherwise
  // LoadState decides.
  return !Journal || Journal->LoadState(blob);
}

bool TServerCore::SaveJournalState() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  std::string blob;
  if (!Journal || !Journal->SaveState(blob)) return true;  // nothing to keep
  TTableHold t = Table(TServerTable::Config);
  return t && WriteConfigRow(t.Get(), crJournal, blob);
}

// False covers an unopened table, a missing row and an undecodable one alike, so the caller cannot
// tell them apart.
bool TServerCore::LoadNoticeBoard(TServerNoticeBoard& board) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Config);
  std::string blob;
  return t && ReadConfigRow(t.Get(), crNoticeBoard, blob) && DecodeNoticeBoard(blob, board);
}

bool TServerCore::SaveNoticeBoard(const TServerNoticeBoard& board) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  std::string blob = RecordText(board);
  {
    // The inner block releases the table before the broadcast. Sessions get the very text that was
    // stored, and nothing when the write fails.
    TTableHold t = Table(TServerTable::Config);
    if (!t || !WriteConfigRow(t.Get(), crNoticeBoard, blob)) return false;
  }
  SendToAllSessions(chNoticeboard, 0, blob);
  return true;
}
