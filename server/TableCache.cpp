#include "server/TableCache.h"

#include <fmt/printf.h>

#include <algorithm>
#include <utility>

#include "core/ErrorRec.h"
#include "core/TextCase.h"
#include "core/debug.h"
#include "platform/Paths.h"
#include "server/ServerErrors.h"
#include "server/TableFileChecks.h"

namespace {

constexpr uint16_t kCannotOpenFile = 6003;  // the engine could not open the file at all

// Prefixes the thread's last error text with a context and reports it.
void ReportWith(const char* format, const std::string& what) {
  TDoErrorRec& e = LastErr();
  e.Text = fmt::sprintf(format, what, e.Text);
  ReportError(e);
}

}  // namespace

TTableHold& TTableHold::operator=(TTableHold&& other) noexcept {
  if (this != &other) {
    Release();
    fCache = other.fCache;
    fTable = other.fTable;
    other.fTable = nullptr;
  }
  return *this;
}

void TTableHold::Release() {
  if (fTable && fCache) fCache->ReleaseTable(fTable);
  fTable = nullptr;
}

TTableCache::TTableCache(std::recursive_mutex& lock, std::string databaseFolder, size_t limit)
    : fLock(lock), fFolder(std::move(databaseFolder)), fLimit(limit) {}

TTableCache::~TTableCache() { CloseAll(); }

int TTableCache::Find(const std::string& path) const {
  for (size_t i = 0; i < fEntries.size(); ++i)
    if (SameText(fEntries[i].Path, path)) return static_cast<int>(i);
  return -1;
}

TTableHold TTableCache::Acquire(TServerTable which, int32_t projectId) {
  const TTableSpec& layout = TableSpec(which);
  TDWDataSet* table = nullptr;
  if (!OpenTable(TablePath(fFolder, which, projectId), layout.Version, layout.Schema, table)) return {};
  return TTableHold(this, table);
}

bool TTableCache::EvictOne() {
  // A table whose changes still wait for their sync is busy, not idle:
  // closing it would fsync it (and the next write to it, once reopened,
  // would start its undo log afresh) while requests wait. It goes after the
  // sync; only a cache grown far past its limit closes one at once.
  const bool crowded = fEntries.size() >= kCrowdedFactor * fLimit;
  for (size_t i = fEntries.size(); i-- > 0;) {
    TDWDataSet* table = fEntries[i].Table.get();
    if (table->UseCount > 0) continue;
    if (!crowded && table->HasUnsynced()) continue;
    if (!table->Close()) ReportError(LastErr());
    fEntries.erase(fEntries.begin() + static_cast<long>(i));
    return true;
  }
  return false;
}

std::unique_ptr<TDWDataSet> TTableCache::OpenOrCreate(const std::string& path, int32_t version, TSchemaProc schema) {
  std::unique_ptr<TDWDataSet> table;
  if (FileExists(path)) {
    auto opened = std::make_unique<TDWDataSet>();
    opened->Name = ExtractFileName(path);
    if (opened->Open(path)) {
      table = std::move(opened);
    } else {
      uint16_t code = LastErr().Code;
      ReportWith("Error loading dataset %s (%s)", path);
      // A file we could not even open (no access, or held by another
      // process) is not damaged: it must never be replaced by an empty one.
      if (code == kCannotOpenFile) return nullptr;
    }
  }
  const bool damaged = !table && FileExists(path);
  if (!table) {
    auto created = std::make_unique<TDWDataSet>();
    created->Name = ExtractFileName(path);
    schema(created->FieldDefs(), created->IndexDefs());
    if (!created->CreateTable(path, version)) {
      ReportWith("Error creating dataset %s (%s)", path);
      return nullptr;
    }
    table = std::move(created);
  }
  if (damaged) ReportReplaced(path);
  table->SetChangeGate(fGate);
  if (table->SchemaVersion() < version) {
    TFieldDefs fields;
    TIndexDefs indexes;
    schema(fields, indexes);
    if (!table->Restructure(fields, indexes, version)) {
      ReportError(LastErr());
      return nullptr;
    }
  }
  return table;
}

void TTableCache::ReportReplaced(const std::string& path) {
  // The server stays available on the empty table, but what it lost must
  // not go unnoticed: the engine has kept a copy of the damaged file.
  const std::string report = fmt::sprintf(srverr::kTableReplacedText, path, path + ".bak");
  DSA("%s", report);
  ReportError(TDoErrorRec{srverr::kTableReplaced, 0, report});
  fUntoldReplacements.push_back(report);
  fReplacements.push_back(report);
}

std::vector<std::string> TTableCache::Replacements() const {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return fReplacements;
}

std::vector<std::string> TTableCache::TakeUntoldReplacements() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return std::exchange(fUntoldReplacements, {});
}

bool TTableCache::OpenTable(const std::string& path, int32_t version, TSchemaProc schema, TDWDataSet*& table) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  table = nullptr;
  int at = Find(path);
  if (at >= 0) {
    ++fHits;
    TEntry entry = std::move(fEntries[static_cast<size_t>(at)]);
    fEntries.erase(fEntries.begin() + at);
    fEntries.insert(fEntries.begin(), std::move(entry));
  } else {
    ++fMisses;
    if (fEntries.size() >= fLimit) EvictOne();
    std::unique_ptr<TDWDataSet> opened = OpenOrCreate(path, version, schema);
    if (!opened) return false;
    fEntries.insert(fEntries.begin(), TEntry{path, std::move(opened)});
  }
  table = fEntries.front().Table.get();
  AcquireTable(table);
  return true;
}

void TTableCache::AcquireTable(TDWDataSet* table) {
  fLock.lock();
  ++table->UseCount;
}

void TTableCache::ReleaseTable(TDWDataSet*& table) {
  if (!table) return;
  TDWDataSet* released = table;
  table = nullptr;
  --released->UseCount;
  fLock.unlock();
}

bool TTableCache::PostRecord(TDWDataSet* table) {
  if (table->Post()) return true;
  // A failed post changed nothing in the table; dropping the pending change
  // keeps the table open, so earlier unflushed posts are never put at risk.
  table->Cancel();
  if (LastErr().Code == srverr::kChangeRefused) return false;
  TDoErrorRec& e = LastErr();
  e.Text = fmt::sprintf("Error posting %s record - %s", table->Name, e.Text);
  ReportError(e);
  return false;
}

void TTableCache::SetChangeGate(TDWTable::TChangeGate gate) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  fGate = std::move(gate);
  for (TEntry& entry : fEntries) entry.Table->SetChangeGate(fGate);
}

bool TTableCache::FlushTable(TDWDataSet* table) {
  if (table->Flush()) return true;
  ReportError(LastErr());
  return false;
}

void TTableCache::FlushAllTables() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  for (TEntry& entry : fEntries)
    FlushTable(entry.Table.get());
}

bool TTableCache::CheckTable(const std::string& path, std::string& report) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  const int at = Find(path);
  if (at < 0) return tablefiles::CheckTableFile(path, report);
  // A table in use cannot be opened a second time (its lock), nor closed.
  TDWDataSet* table = fEntries[static_cast<size_t>(at)].Table.get();
  if (table->HasUnwritten()) {
    report = "its last changes could not be written to the file";
    return false;
  }
  return table->CheckIntegrity(report, false);
}

bool TTableCache::HasUnwritten() const {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return std::any_of(fEntries.begin(), fEntries.end(), [](const TEntry& e) { return e.Table->HasUnwritten(); });
}

bool TTableCache::WriteThroughAll() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TDoErrorRec failure;
  for (TEntry& entry : fEntries) {
    if (!entry.Table->HasUnwritten() || entry.Table->WriteThrough()) continue;
    if (failure.Code == 0) failure = LastErr();
  }
  if (failure.Code == 0) return true;
  LastErr() = failure;
  return false;
}

bool TTableCache::HasUnsynced() const {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return std::any_of(fEntries.begin(), fEntries.end(), [](const TEntry& e) { return e.Table->HasUnsynced(); });
}

void TTableCache::SyncAll() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  for (TEntry& entry : fEntries)
    if (entry.Table->HasUnsynced() && !entry.Table->Sync()) ReportError(LastErr());
  // The tables kept open past the limit while their changes waited are idle now.
  while (fEntries.size() > fLimit && EvictOne()) {
  }
}

bool TTableCache::SyncStep() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (fSyncRound.empty())
    for (const TEntry& entry : fEntries)
      if (entry.Table->HasUnsynced()) fSyncRound.push_back(entry.Path);
  // The next table of the round that still waits (it may have been synced
  // or closed since the round began).
  while (!fSyncRound.empty()) {
    const int at = Find(fSyncRound.front());
    fSyncRound.erase(fSyncRound.begin());
    if (at < 0) continue;
    TDWDataSet* table = fEntries[static_cast<size_t>(at)].Table.get();
    if (!table->HasUnsynced()) continue;
    if (!table->Sync()) ReportError(LastErr());
    break;
  }
  if (!fSyncRound.empty()) return true;
  while (fEntries.size() > fLimit && EvictOne()) {
  }
  return false;
}

void TTableCache::CloseAll() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  for (TEntry& entry : fEntries)
    if (!entry.Table->Close()) ReportError(LastErr());
  fEntries.clear();
}

bool TTableCache::CloseTables(const std::vector<std::string>& paths) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  bool ok = true;
  for (const std::string& path : paths) {
    int at = Find(path);
    if (at < 0) continue;
    TDWDataSet* table = fEntries[static_cast<size_t>(at)].Table.get();
    if (table->UseCount > 0) {
      SetLastErr(srverr::kTableInUse, 0, fmt::sprintf(srverr::kTableInUseText, path));
      ok = false;
      continue;
    }
    if (!table->Close()) ReportError(LastErr());
    fEntries.erase(fEntries.begin() + at);
  }
  return ok;
}

size_t TTableCache::OpenCount() const {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return fEntries.size();
}

bool TTableCache::IsOpen(const std::string& path) const {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return Find(path) >= 0;
}

int32_t TTableCache::UseCountOf(const std::string& path) const {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  int at = Find(path);
  return at < 0 ? -1 : fEntries[static_cast<size_t>(at)].Table->UseCount;
}

std::vector<std::string> TTableCache::Paths() const {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  std::vector<std::string> paths;
  for (const TEntry& entry : fEntries) paths.push_back(entry.Path);
  return paths;
}
