// The block cache of one table file, the process-wide pool of spare block
// buffers, and the crash-consistent flush of the cached blocks.
//
// Invariants:
// - Every block of the file that has been read or changed since the last
//   flush and not yet released is one entry, found by its block number.
// - Changed (dirty) blocks stay cached until a flush has written them: the
//   file holds exactly the state of the last completed flush, which is what
//   the rollback journal relies on.
// - A flush may be written through without waiting for the disk; until the
//   next sync the undo log (storage/TableUndo.h) holds the synced image of
//   every block below the synced length that such a flush overwrote.
// - A savepoint records the old bytes of every change of a block that
//   existed when it began, and the block count; rolling back restores both,
//   so an operation that fails half-way leaves the blocks as they were.
// - Every change of a block image is announced first (Touch, TouchRange).
// - A clean block's image is the file's; a changed block below the file's
//   end may keep the image it had when it was clean (OnDisk), up to
//   kKeptImages of them, for the journal of the next flush.
//
// Times are milliseconds of a monotonic clock. Rather than reading the
// clock at every release of a block, a block notes the flush period it was
// last released in; a period is over at the next flush, whose time is kept.
// A clean, unlocked block goes at a flush once the period it was last
// released in ended kKeepMs ago or longer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/TableIO.h"
#include "storage/TableJournal.h"
#include "storage/TableUndo.h"

struct TCacheEntry {
  uint8_t* Image = nullptr;  // 4096 bytes
  int32_t Block = 0;
  int32_t LockCount = 0;
  bool Dirty = false;
  int32_t ReleasedIn = 0;  // the flush period in which the lock count last fell to 0
  int32_t Saved = -1;      // its slot among the savepoint's touched blocks, -1 when none
  uint8_t* OnDisk = nullptr;  // the image the file holds, kept at its first change since a flush (or null)
};

// Spare 4096-byte buffers shared by every table of the process; safe to use
// from any thread. Every block buffer of every table comes from here and
// goes back here.
namespace block_pool {
uint8_t* Take();  // a buffer from the pool, else a new one (contents undefined)
void Give(uint8_t* buffer);
size_t Count();
}  // namespace block_pool
void FreeBlockPool();

class TBlockCache {
 public:
  static constexpr int64_t kKeepMs = 30000;  // how long an unused clean block stays cached
  static constexpr int32_t kKeptImages = 256;  // file images kept for the journal at most (1 MB)
  static constexpr int32_t kAheadBlocks = 32;  // synced images a sync logs ahead at most (128 KB)
  static constexpr int32_t kHeatPerWrite = 16;
  static constexpr int32_t kHeatMax = 1 << 20;

  TBlockCache() = default;
  ~TBlockCache() { FreeAll(); }
  TBlockCache(const TBlockCache&) = delete;
  TBlockCache& operator=(const TBlockCache&) = delete;

  void Attach(TTableFile* file, const std::string& name, int32_t blocksOnDisk);
  // The identity the table's header holds (storage/TableFormat.h), which
  // the journal and the undo log name.
  void SetTableId(uint64_t id) { tableId_ = id; }
  void SetEagerRelease(bool eager) { eager_ = eager; }
  int32_t NumBlocks() const { return numBlocks_; }
  void SetNumBlocks(int32_t n);
  int32_t BlocksOnDisk() const { return blocksOnDisk_; }

  // The block, read when not cached, with its lock count raised; null with
  // error 6012 (outside 0..numblocks-1) or 6013 (unreadable).
  TCacheEntry* Lock(int32_t n) {
    if (n >= 0 && n < numBlocks_ && entries_[n]) {
      ++entries_[n]->LockCount;
      return entries_[n];
    }
    return LockSlow(n);
  }
  void Unlock(TCacheEntry* entry) {
    if (entry && entry->LockCount > 1) --entry->LockCount;
    else UnlockLast(entry);
  }
  // A fresh block at the end of the file, dirty and locked; null with 6015
  // when the file would pass 2 GiB.
  TCacheEntry* NewBlock();
  // Marks the block changed; inside a savepoint the bytes about to change
  // are kept first.
  void TouchRange(TCacheEntry* entry, int offset, int length) {
    if (inSavepoint_ && entry->Block < savedNumBlocks_) Save(entry, offset, length);
    if (!entry->Dirty) KeepFileImage(entry);
    entry->Dirty = true;
    changed_ = true;
  }
  void Touch(TCacheEntry* entry) { TouchRange(entry, 0, 4096); }

  void BeginSavepoint();
  void CommitSavepoint();
  void RollbackSavepoint();
  bool InSavepoint() const { return inSavepoint_; }

  int DirtyCount() const;
  // Journal and write every dirty block, then release unused clean blocks;
  // `durable` also syncs (SyncFile). False with the thread's last error on
  // failure; the file is then back in the state of the last completed flush
  // (or, when even that failed, the journal beside it puts it back at the
  // next open) and the blocks stay dirty.
  bool FlushBlocks(bool durable = true);
  // Makes every written-through flush durable: fsyncs the file, then starts
  // the undo log of the next period (with the busy blocks logged ahead).
  bool SyncFile();
  // The first image of a new, empty file: every block written and fsynced,
  // and the folder with it, so that from here on a crash or a power loss
  // finds a table (a synced length of zero would let the undo log cut it
  // back to nothing). No journal or undo log: until this is done the file
  // was never a table. Not `durable`: written without waiting for the disk,
  // for a table its owner makes afresh when a power loss took it.
  bool WriteNewFile(bool durable = true);
  // Blocks changed since the last successful flush (perhaps none, after a
  // rolled-back savepoint).
  bool Changed() const { return changed_; }
  // Flushes written through since the last sync.
  bool Unsynced() const { return undoLog_.Pending(); }
  void DropUnused(bool all);
  void FreeAll();  // every entry, its buffer back to the pool

 private:
  TCacheEntry* LockSlow(int32_t n);
  void UnlockLast(TCacheEntry* entry);
  void Save(TCacheEntry* entry, int offset, int length);
  // A clean block about to change keeps a copy of its image (which is the
  // file's), so that the flush's journal need not read it back.
  void KeepFileImage(TCacheEntry* entry);
  void DropFileImage(TCacheEntry* entry);
  TCacheEntry* Insert(int32_t n, uint8_t* image);
  void Release(TCacheEntry* entry);
  bool WriteRun(const std::vector<TCacheEntry*>& run);
  // The blocks written most of late (at most kAheadBlocks, ascending, all
  // below the synced length) when the period was busy, else none: a sync
  // logs their images ahead for the next period. Cools every block down.
  std::vector<int32_t> TakeBlocksAhead();

  struct TTouched {
    TCacheEntry* Entry;
    bool WasDirty;
  };
  struct TUndo {
    TCacheEntry* Entry;
    int Offset, Length;
    size_t At;  // where the old bytes are in undoBytes_
  };

  TTableFile* file_ = nullptr;
  std::string name_;
  uint64_t tableId_ = 0;
  std::vector<TCacheEntry*> entries_;  // by block number
  int32_t numBlocks_ = 0;
  int32_t blocksOnDisk_ = 0;
  int32_t syncedBlocks_ = 0;       // the file's length in blocks at the last sync
  std::vector<bool> undoLogged_;   // blocks below it whose synced image is logged
  // How much each block was written of late: each flush that writes it
  // adds kHeatPerWrite, each sync halves it; warmBlocks_ lists those above 0.
  std::vector<int32_t> heat_;
  std::vector<int32_t> warmBlocks_;
  int32_t periodFlushes_ = 0;  // flushes that wrote blocks since the last sync
  table::TUndoLog undoLog_;
  table::TJournalWriter journal_;  // open from flush to flush
  bool changed_ = false;
  bool eager_ = false;
  bool journalPending_ = false;  // a failed flush left a journal it could not apply
  int32_t keptImages_ = 0;       // entries holding OnDisk
  bool inSavepoint_ = false;
  int32_t savedNumBlocks_ = 0;
  std::vector<TTouched> touched_;
  std::vector<TUndo> undo_;
  std::vector<uint8_t> undoBytes_;
  std::vector<int64_t> periodEnds_;    // when each flush period ended
};

namespace table {
int64_t MonotonicMs();
}
