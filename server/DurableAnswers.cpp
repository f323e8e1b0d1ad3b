// Answers that survive a crash, and a disk that fills.
//
// The listener holds the answer to a request while changes are unwritten
// (rpc/RPCListener.h, group commit) and asks WriteChanges to write them
// once for every answer held. Written-through tables survive the death of
// the process at once; the sync timer (id 3) makes them durable against a
// power loss within a second, a table a step (its fsyncs), with the
// requests that came meanwhile served between the steps. The minute
// housekeeping and the thread's stop flush and sync everything as well.
//
// A write that fails (a full disk, a quota, a failing disk) leaves every
// table file as the last write left it (the engine's journal) and the
// changes in memory. The clients whose requests made changes since the
// last write get 7021 before the answers held for them, so that no answer
// stands for a change that is not on disk; from then on the tables refuse
// new changes (7020, server/DiskGuard.h) until a write succeeds, which the
// disk timer (id 4) tries once a second while it also looks whether the
// free space is back above the margin: saves work again once the disk has
// room, without a restart.
#include <algorithm>

#include "core/HookIds.h"
#include "core/debug.h"
#include "rpc/ServerStubs.h"
#include "server/ServerCore.h"
#include "server/TableCache.h"
#include "storage/BlockCache.h"
#include "storage/TableIO.h"

namespace {

constexpr int kSyncTimer = 3;
constexpr int kDiskTimer = 4;
constexpr int kSyncMs = 1000;  // at most this much may be lost by a power loss
constexpr int kSyncStepMs = 1;  // between the tables of one sync round
constexpr int kDiskCheckMs = 1000;  // how soon changes are taken again once the disk has room

}  // namespace

void TServerCore::OpenTableCache() {
  Tables = std::make_unique<TTableCache>(fLock, fDatabaseFolder);
  // Changes are refused before a full disk can fail a write half-way.
  Disk.Setup(fDatabaseFolder, int64_t{Settings.WriteMarginMB} * 1048576);
  Tables->SetChangeGate([this] { return Disk.MayChange(); });
  if (TDoErrorRec report; Disk.Look(table::MonotonicMs(), true, report)) ReportDiskState(report);
}

bool TServerCore::RowsUnsaved() {
  return (Permissions && (Permissions->Modified || Workgroups->Modified || Memberships->Modified)) ||
         (Config && Config->Changed) || BackupConfigChanged;
}

bool TServerCore::ChangesUnwritten() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return RowsUnsaved() || (Tables && Tables->HasUnwritten());
}

bool TServerCore::WriteChanges() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  table::ClearLastWriteErrno();
  TDoErrorRec failure;
  auto step = [&failure](bool ok) {
    if (!ok && failure.Code == 0) failure = LastErr();
  };
  step(SavePermissions());
  step(SaveConfig());
  if (Tables) {
    step(Tables->WriteThroughAll());
    if (Tables->HasUnsynced() && TimerInterval(kSyncTimer) == 0) SetTimer(kSyncTimer, kSyncMs);
  }
  const bool ok = failure.Code == 0;
  TDoErrorRec report;
  if (Disk.NoteWrite(ok, failure, table::LastWriteErrno(), report)) ReportDiskState(report);
  if (Disk.Look(table::MonotonicMs(), false, report)) ReportDiskState(report);
  if (ok) fChangers.clear();
  if (!ok) LastErr() = failure;
  return ok;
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

void TServerCore::NoteRequestServed(uint32_t connection, uint64_t changesBefore) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // Permission and configuration rows are saved by the write itself: a
  // request that left them unsaved changed them.
  if (Disk.Changes() == changesBefore && !RowsUnsaved()) return;
  if (std::find(fChangers.begin(), fChangers.end(), connection) == fChangers.end()) fChangers.push_back(connection);
}

std::vector<std::pair<uint32_t, std::unique_ptr<TRPCData>>> TServerCore::TakeUnsavedNotices() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  const TDoErrorRec notice = Disk.NotSaved();
  std::vector<std::pair<uint32_t, std::unique_ptr<TRPCData>>> notices;
  for (uint32_t connection : fChangers)
    notices.emplace_back(connection, ServerMessagePacket(chError, notice.Code, ErrorRecToStr(notice)));
  fChangers.clear();
  return notices;
}

void TServerCore::CheckDisk() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TDoErrorRec report;
  if (Disk.Look(table::MonotonicMs(), true, report)) ReportDiskState(report);
  WriteChanges();  // the changes a failed write left in memory, once more
  if (!Disk.Refusing()) SetTimer(kDiskTimer, 0);
}

void TServerCore::ReportDiskState(const TDoErrorRec& report) {
  DSA("%s", report.Text);
  if (report.Code == 0) {
    StatusLog(skInfo, report.Text);
  } else {
    ReportErrorRecord(report);
    if (OnWarning) OnWarning(report);
  }
  if (Disk.Refusing() && TimerInterval(kDiskTimer) == 0) SetTimer(kDiskTimer, kDiskCheckMs);
}
