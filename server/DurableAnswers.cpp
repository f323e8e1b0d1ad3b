// Answers that survive a crash.
//
// The listener holds the answer to a request while changes are unwritten
// (rpc/RPCListener.h, group commit) and asks WriteChanges to write them
// once for every answer held. Written-through tables survive the death of
// the process at once; the sync timer (id 3) makes them durable against a
// power loss within a second, a table a step (its fsyncs), with the
// requests that came meanwhile served between the steps. The minute
// housekeeping and the thread's stop flush and sync everything as well.
#include "server/ServerCore.h"

#include "server/TableCache.h"

namespace {

constexpr int kSyncTimer = 3;
constexpr int kSyncMs = 1000;  // at most this much may be lost by a power loss
constexpr int kSyncStepMs = 1;  // between the tables of one sync round

}  // namespace

bool TServerCore::ChangesUnwritten() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (Permissions && (Permissions->Modified || Workgroups->Modified || Memberships->Modified)) return true;
  if ((Config && Config->Changed) || BackupConfigChanged) return true;
  return Tables && Tables->HasUnwritten();
}

void TServerCore::WriteChanges() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  SavePermissions();
  SaveConfig();
  if (!Tables) return;
  Tables->WriteThroughAll();
  if (Tables->HasUnsynced() && TimerInterval(kSyncTimer) == 0) SetTimer(kSyncTimer, kSyncMs);
}

void TServerCore::SyncTables() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  SetTimer(kSyncTimer, 0);
  // One table a step: the requests that came meanwhile are served between
  // the steps, so no answer waits for the fsyncs of every table at once.
  if (!Tables) return;
  if (Tables->SyncStep())
    SetTimer(kSyncTimer, kSyncStepMs);
  else if (Tables->HasUnsynced())
    SetTimer(kSyncTimer, kSyncMs);  // written through again after its turn in the round
}
