// TBrowserSClient: database backups (BackupNow and the console operations
// 121 to 124).
//
// These operations reach the whole database, so they are for members of
// Administration only: anyone else gets 7013 on the error channel, and a
// refused BackupEnum ends its download with an empty final chunk. Nothing
// answers while nobody is logged on.
#include <fmt/printf.h>

#include "core/HookIds.h"
#include "server/AsyncStreams.h"
#include "server/BackupStore.h"
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"
#include "server/RecordBlobs.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {

bool IsAdministrator(TBrowserSClient& session) {
  return session.User && session.Server().IsAdministrator(session.User->Id);
}

}  // namespace

void TBrowserSClient::BackupNow() {
  if (!AdministratorOnly("add", "database backups")) return;
  const std::string text = fmt::sprintf("Database backup started by %s", User->UserName);
  if (fServer.BackupStore().BackupDatabase(text, User->Id, boUser)) return;
  if (LastErr().Code == 0) return;  // another backup is running
  const TDoErrorRec error = LastErr();
  fServer.ReportErrorRecord(error);
  SendErrorRec(error);
}

void TBrowserSClient::BackupConfigUpdate(const std::string& config) {
  if (!AdministratorOnly("modify", "the backup schedule")) return;
  TServerBackupConfig schedule;
  if (!LoadRecordText(config, schedule)) {
    SendErrorRec(LastErr());
    return;
  }
  fServer.BackupStore().UpdateBackupConfig(schedule);
}

void TBrowserSClient::BackupRestore(int32_t backupId) {
  if (!AdministratorOnly("modify", "restoring the database")) return;
  if (!fServer.BackupStore().RestoreBackup(backupId)) SendErrorRec(LastErr());
}

void TBrowserSClient::BackupEnum(uint32_t requestId) {
  if (!IsAdministrator(*this)) {
    if (User) EndStreamEmpty(*this, chBackups, requestId);
    return;
  }
  StartStream(*this, std::make_unique<TAsyncEnumBackups>(this, requestId));
}

void TBrowserSClient::BackupDelete(int32_t backupId) {
  if (!AdministratorOnly("delete", "database backups")) return;
  if (!fServer.BackupStore().DeleteBackup(backupId)) SendErrorRec(LastErr());
}
