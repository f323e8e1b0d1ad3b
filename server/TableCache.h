// The table cache: the only way the server reaches its table files.
//
// An operation acquires the table it needs, works on it and releases it. The
// cache keeps at most `Limit` (10) idle tables open; when another is needed
// it closes the least recently used idle one (more stay open only while more
// are in use, or have written-through changes waiting for the once-a-second
// sync: those are closed after it). A missing file is created from its schema; a file of an older
// schema version is restructured; a file that cannot be read is set aside
// by the engine (".bak") and replaced by an empty table of the schema.
//
// Invariants:
//   - entry 0 is the most recently used; paths compare without letter case;
//   - holding a table holds the server lock: AcquireTable enters the lock and
//     ReleaseTable leaves it, so a thread holding any table is the only one
//     working on tables; nested acquisitions are counted by the re-entrant
//     lock and by the table's use count;
//   - no caller ever gets a table that failed to open: OpenTable returns
//     false with the thread's last error reported.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/ServerTables.h"
#include "storage/odwtable.h"

// An open table of the cache.
class TDWDataSet : public TDWTable {
 public:
  std::string Name;      // the file name, for error texts
  int32_t UseCount = 0;  // current holders; 0 or less is idle
  // A post failed and left the table in edit or insert state: it is closed
  // and reopened from its file once its last holder releases it.
};

class TTableCache;

// One acquisition of a table; released when it goes out of scope.
class TTableHold {
 public:
  TTableHold() = default;
  TTableHold(TTableCache* cache, TDWDataSet* table) : fCache(cache), fTable(table) {}
  ~TTableHold() { Release(); }
  TTableHold(TTableHold&& other) noexcept : fCache(other.fCache), fTable(other.fTable) { other.fTable = nullptr; }
  TTableHold& operator=(TTableHold&& other) noexcept;
  TTableHold(const TTableHold&) = delete;
  TTableHold& operator=(const TTableHold&) = delete;

  explicit operator bool() const { return fTable != nullptr; }
  TDWDataSet* operator->() const { return fTable; }
  TDWDataSet* Get() const { return fTable; }
  void Release();

 private:
  TTableCache* fCache = nullptr;
  TDWDataSet* fTable = nullptr;
};

class TTableCache {
 public:
  static constexpr size_t kDefaultLimit = 10;
  // Past this many times the limit, tables waiting for their sync are
  // closed as well.
  static constexpr size_t kCrowdedFactor = 8;

  // `lock` is the server lock; `databaseFolder` ends in "/".
  TTableCache(std::recursive_mutex& lock, std::string databaseFolder, size_t limit = kDefaultLimit);
  ~TTableCache();  // closes every table
  TTableCache(const TTableCache&) = delete;
  TTableCache& operator=(const TTableCache&) = delete;

  // The table of the set (project tables of the given project).
  TTableHold Acquire(TServerTable table, int32_t projectId = 0);
  // Any table file with its version and schema.
  bool OpenTable(const std::string& path, int32_t version, TSchemaProc schema, TDWDataSet*& table);
  void AcquireTable(TDWDataSet* table);
  // Ignores a null reference (and leaves the lock alone).
  void ReleaseTable(TDWDataSet*& table);

  // Posts the table's pending append or edit; a failure is reported as
  // "Error posting %s record - %s" and gives false (a change the gate
  // refused is not reported: the gate's owner tells why once).
  bool PostRecord(TDWDataSet* table);
  // The change gate of every table the cache holds (TDWTable::SetChangeGate).
  void SetChangeGate(TDWTable::TChangeGate gate);
  bool FlushTable(TDWDataSet* table);
  // Every cached table, front to back, synced; the files stay open.
  void FlushAllTables();
  // Changes of a cached table not yet written to its file.
  bool HasUnwritten() const;
  // Writes every table's changes through to its file without waiting for
  // the disk (safe from a crash of the process at once); false with the
  // first failure as the thread's last error when one failed (its changes
  // are kept for the next try; the caller reports).
  bool WriteThroughAll();
  // Written-through changes that a sync has not yet made durable.
  bool HasUnsynced() const;
  // Syncs every table written through since its last sync, then closes
  // the idle tables past the limit.
  void SyncAll();
  // The same a table at a time, so that whoever calls it can serve others
  // between the steps: a round takes the tables that wait for a sync when
  // it begins, each step syncs the next of them (once its turn comes, a
  // table written again meanwhile is synced with those changes too). True
  // while the round has tables left; the last step closes the idle tables
  // past the limit.
  bool SyncStep();
  // Closes (flushing) every cached table; tables in use are closed as well,
  // so only call it when no operation runs (the thread's stop).
  void CloseAll();
  // Closes the cached tables whose paths are given. False with error 7008
  // when one of them is in use (that one stays open).
  bool CloseTables(const std::vector<std::string>& paths);

  // Checks the table file at `path` as it is on disk, for a backup that
  // takes it right after FlushAllTables: a cached table (flushed, the
  // file holding what it holds) by its open instance, any other by opening
  // it (see tablefiles::CheckTableFile). False with what is wrong in
  // `report`.
  bool CheckTable(const std::string& path, std::string& report);

  // The reports of damaged table files replaced by empty tables since the
  // cache was made, each handed out once (an administrator's first logon).
  std::vector<std::string> TakeUntoldReplacements();
  // All of them, told or not.
  std::vector<std::string> Replacements() const;

  const std::string& DatabaseFolder() const { return fFolder; }
  size_t Limit() const { return fLimit; }
  // A larger limit keeps more idle tables open (each close flushes and syncs
  // its file); a smaller one takes effect as tables are next opened.
  void SetLimit(size_t limit) { fLimit = limit; }
  // Diagnostics and tests.
  size_t OpenCount() const;
  bool IsOpen(const std::string& path) const;
  int32_t UseCountOf(const std::string& path) const;  // -1 when not cached
  std::vector<std::string> Paths() const;              // most recently used first
  uint64_t Hits() const { return fHits; }
  uint64_t Misses() const { return fMisses; }

 private:
  struct TEntry {
    std::string Path;
    std::unique_ptr<TDWDataSet> Table;
  };
  int Find(const std::string& path) const;
  // Closes the least recently used idle table; false when none is idle.
  bool EvictOne();
  std::unique_ptr<TDWDataSet> OpenOrCreate(const std::string& path, int32_t version, TSchemaProc schema);
  void ReportReplaced(const std::string& path);

  std::recursive_mutex& fLock;
  std::string fFolder;
  size_t fLimit;
  std::vector<TEntry> fEntries;
  std::vector<std::string> fSyncRound;  // paths the running round has still to sync
  TDWTable::TChangeGate fGate;
  uint64_t fHits = 0, fMisses = 0;
  std::vector<std::string> fUntoldReplacements;
  std::vector<std::string> fReplacements;
};
