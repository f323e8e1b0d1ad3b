#include "storage/BlockCache.h"

#include <fmt/printf.h>
#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "core/ErrorRec.h"
#include "core/debug.h"
#include "storage/TableFormat.h"
#include "storage/TableJournal.h"

using namespace table;

namespace {

constexpr size_t kMaxRunBlocks = 256;  // blocks written by one call at a flush

// Block buffers come from 2 MB slabs that the kernel may back with one huge
// page: a table that grows by thousands of blocks would otherwise stop at a
// page fault for every block. Buffers go back to the pool, never to the
// system, until FreeBlockPool; a pool holding more than kKeepBlocks spare
// buffers hands the memory of further ones back (the address stays valid).
constexpr size_t kSlabBytes = size_t{2} << 20;
constexpr size_t kSlabBlocks = kSlabBytes / kBlockSize;
constexpr size_t kKeepBlocks = 16384;  // 64 MB

struct TPool {
  std::mutex Lock;
  std::vector<uint8_t*> Spare;
  std::vector<uint8_t*> Slabs;
};

TPool& Pool() {
  static auto* pool = new TPool;  // lives to program end
  return *pool;
}

}  // namespace

int64_t table::MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace block_pool {

uint8_t* Take() {
  TPool& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.Lock);
  if (pool.Spare.empty()) {
    // Twice the size, so that an aligned slab fits; the rest goes back.
    void* area = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throw std::bad_alloc();
    uintptr_t start = reinterpret_cast<uintptr_t>(area);
    uintptr_t aligned = (start + kSlabBytes - 1) & ~(kSlabBytes - 1);
    if (aligned > start) munmap(area, aligned - start);
    if (aligned + kSlabBytes < start + 2 * kSlabBytes)
      munmap(reinterpret_cast<void*>(aligned + kSlabBytes), start + 2 * kSlabBytes - aligned - kSlabBytes);
    void* slab = reinterpret_cast<void*>(aligned);
    madvise(slab, kSlabBytes, MADV_HUGEPAGE);
    pool.Slabs.push_back(static_cast<uint8_t*>(slab));
    for (size_t i = kSlabBlocks; i-- > 0;) pool.Spare.push_back(static_cast<uint8_t*>(slab) + i * kBlockSize);
  }
  uint8_t* buffer = pool.Spare.back();
  pool.Spare.pop_back();
  return buffer;
}

void Give(uint8_t* buffer) {
  TPool& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.Lock);
  if (pool.Spare.size() >= kKeepBlocks) madvise(buffer, kBlockSize, MADV_DONTNEED);
  pool.Spare.push_back(buffer);
}

size_t Count() {
  TPool& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.Lock);
  return pool.Spare.size();
}

}  // namespace block_pool

void FreeBlockPool() {
  TPool& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.Lock);
  for (uint8_t* slab : pool.Slabs) munmap(slab, kSlabBytes);
  pool.Slabs.clear();
  pool.Spare.clear();
}

void TBlockCache::Attach(TTableFile* file, const std::string& name, int32_t blocksOnDisk) {
  FreeAll();
  file_ = file;
  name_ = name;
  tableId_ = 0;
  blocksOnDisk_ = blocksOnDisk;
  syncedBlocks_ = blocksOnDisk;
  undoLogged_.clear();
  undoLog_.Forget();
  heat_.clear();
  warmBlocks_.clear();
  periodFlushes_ = 0;
  changed_ = false;
  journalPending_ = false;
  SetNumBlocks(1);
}

void TBlockCache::SetNumBlocks(int32_t n) {
  numBlocks_ = n;
  if (entries_.size() < static_cast<size_t>(n)) entries_.resize(n, nullptr);
}

TCacheEntry* TBlockCache::Insert(int32_t n, uint8_t* image) {
  auto* entry = new TCacheEntry;
  entry->Image = image;
  entry->Block = n;
  if (entries_.size() <= static_cast<size_t>(n)) entries_.resize(n + 1, nullptr);
  entries_[n] = entry;
  return entry;
}

TCacheEntry* TBlockCache::LockSlow(int32_t n) {
  if (n < 0 || n >= numBlocks_) {
    SetLastErr(6012, 0, fmt::sprintf("Lockblock %d outside range 0..%d", n, numBlocks_));
    return nullptr;
  }
  TCacheEntry* entry = entries_[n];
  if (!entry) {
    uint8_t* image = block_pool::Take();
    int64_t position = static_cast<int64_t>(n) * kBlockSize;
    if (!file_ || !file_->ReadAt(position, image, kBlockSize)) {
      block_pool::Give(image);
      SetLastErr(6013, 0, fmt::sprintf("Cannot read block %d file position %d", n, position));
      return nullptr;
    }
    entry = Insert(n, image);
  }
  ++entry->LockCount;
  return entry;
}

void TBlockCache::UnlockLast(TCacheEntry* entry) {
  if (!entry || entry->LockCount <= 0) return;
  entry->LockCount = 0;
  if (eager_ && !entry->Dirty) {
    Release(entry);
    return;
  }
  entry->ReleasedIn = static_cast<int32_t>(periodEnds_.size());
}

TCacheEntry* TBlockCache::NewBlock() {
  int32_t limit = TIOFaultPlan::BlockLimit();
  if (numBlocks_ >= kMaxBlocks || (limit > 0 && numBlocks_ >= limit)) {
    SetLastErr(6015, 0, "Table file full");
    return nullptr;
  }
  int32_t n = numBlocks_;
  uint8_t* image = block_pool::Take();
  FormatFreshBlock(image, n);
  SetNumBlocks(n + 1);
  TCacheEntry* entry = Insert(n, image);
  entry->Dirty = true;
  changed_ = true;
  entry->LockCount = 1;
  return entry;
}

void TBlockCache::Save(TCacheEntry* entry, int offset, int length) {
  if (entry->Saved < 0) {
    entry->Saved = static_cast<int32_t>(touched_.size());
    touched_.push_back({entry, entry->Dirty});
  }
  if (length <= 0) return;
  size_t at = undoBytes_.size();
  undoBytes_.insert(undoBytes_.end(), entry->Image + offset, entry->Image + offset + length);
  undo_.push_back({entry, offset, length, at});
}

void TBlockCache::KeepFileImage(TCacheEntry* entry) {
  if (entry->OnDisk || entry->Block >= blocksOnDisk_ || keptImages_ >= kKeptImages) return;
  entry->OnDisk = block_pool::Take();
  std::memcpy(entry->OnDisk, entry->Image, kBlockSize);
  ++keptImages_;
}

void TBlockCache::DropFileImage(TCacheEntry* entry) {
  if (!entry->OnDisk) return;
  block_pool::Give(entry->OnDisk);
  entry->OnDisk = nullptr;
  --keptImages_;
}

void TBlockCache::BeginSavepoint() {
  inSavepoint_ = true;
  savedNumBlocks_ = numBlocks_;
  touched_.clear();
  undo_.clear();
  undoBytes_.clear();
}

void TBlockCache::CommitSavepoint() {
  for (TTouched& t : touched_) t.Entry->Saved = -1;
  touched_.clear();
  undo_.clear();
  undoBytes_.clear();
  inSavepoint_ = false;
}

void TBlockCache::RollbackSavepoint() {
  // Newest change first, so that each block ends with its oldest bytes.
  for (size_t i = undo_.size(); i-- > 0;) {
    const TUndo& u = undo_[i];
    std::memcpy(u.Entry->Image + u.Offset, undoBytes_.data() + u.At, u.Length);
  }
  for (TTouched& t : touched_) {
    t.Entry->Dirty = t.WasDirty;
    t.Entry->Saved = -1;
  }
  touched_.clear();
  undo_.clear();
  undoBytes_.clear();
  // Blocks made during the savepoint were never on disk: they just go.
  for (int32_t n = savedNumBlocks_; n < numBlocks_; ++n)
    if (entries_[n]) Release(entries_[n]);
  numBlocks_ = savedNumBlocks_;
  inSavepoint_ = false;
}

void TBlockCache::Release(TCacheEntry* entry) {
  DropFileImage(entry);
  entries_[entry->Block] = nullptr;
  block_pool::Give(entry->Image);
  delete entry;
}

int TBlockCache::DirtyCount() const {
  int count = 0;
  for (int32_t n = 0; n < numBlocks_; ++n)
    if (entries_[n] && entries_[n]->Dirty) ++count;
  return count;
}

bool TBlockCache::WriteRun(const std::vector<TCacheEntry*>& run) {
  if (run.empty()) return true;
  int64_t position = static_cast<int64_t>(run.front()->Block) * kBlockSize;
  std::vector<const uint8_t*> images;
  images.reserve(run.size());
  for (TCacheEntry* e : run) images.push_back(e->Image);
  bool ok = file_->WriteManyAt(position, images.data(), images.size(), kBlockSize);
  if (!ok) SetLastErr(6014, 0, fmt::sprintf("Cannot write block %d file position %d", run.front()->Block, position));
  return ok;
}

bool TBlockCache::FlushBlocks(bool durable) {
  std::vector<TCacheEntry*> dirty;
  for (int32_t n = 0; n < numBlocks_; ++n)
    if (entries_[n] && entries_[n]->Dirty) dirty.push_back(entries_[n]);
  if (!dirty.empty()) {
    if (!file_) return false;
    // A journal of an earlier failed flush first puts the file back.
    if (journalPending_) {
      if (RollbackJournal(*file_) == TJournalResult::Failed) return false;
      journalPending_ = false;
    }
    // Power loss: the synced images of the blocks overwritten for the first
    // time since the last sync go to the undo log, on disk before the table
    // is touched.
    std::vector<int32_t> firstTime;
    undoLogged_.resize(static_cast<size_t>(syncedBlocks_), false);
    for (TCacheEntry* e : dirty)
      if (e->Block < syncedBlocks_ && !undoLogged_[e->Block]) firstTime.push_back(e->Block);
    if ((!undoLog_.Pending() || !firstTime.empty()) &&
        !undoLog_.Add(*file_, tableId_, static_cast<int64_t>(syncedBlocks_) * kBlockSize, firstTime))
      return false;
    for (int32_t b : firstTime) undoLogged_[b] = true;
    // A crash of the process: the journal undoes this flush if it is cut
    // short; the undo log covers a power loss, so it needs no fsync.
    TJournalFlush flush;
    for (TCacheEntry* e : dirty)
      if (e->Block < blocksOnDisk_) {
        flush.Blocks.push_back(e->Block);
        flush.OldImages.push_back(e->OnDisk);
        flush.NewImages.push_back(e->Image);
      }
    flush.OldLength = static_cast<int64_t>(blocksOnDisk_) * kBlockSize;
    flush.NewLength = static_cast<int64_t>(numBlocks_) * kBlockSize;
    flush.TableId = tableId_;
    if (!journal_.Write(*file_, flush, false)) return false;  // the table is untouched
    bool ok = true;
    std::vector<TCacheEntry*> run;
    for (size_t i = 0; ok && i < dirty.size(); ++i) {
      if (!run.empty() && (dirty[i]->Block != run.back()->Block + 1 || run.size() >= kMaxRunBlocks)) {
        ok = WriteRun(run);
        run.clear();
      }
      run.push_back(dirty[i]);
    }
    if (ok) ok = WriteRun(run);
    if (ok) ok = journal_.Commit(false);
    if (!ok) {
      TDoErrorRec failure = LastErr();
      journal_.Close();  // kept on disk: the rollback reads it
      if (RollbackJournal(*file_) == TJournalResult::Failed) journalPending_ = true;
      LastErr() = failure;
      return false;
    }
    for (TCacheEntry* e : dirty) {
      e->Dirty = false;
      DropFileImage(e);
      if (heat_.size() <= static_cast<size_t>(e->Block)) heat_.resize(e->Block + 1, 0);
      if (heat_[e->Block] == 0) warmBlocks_.push_back(e->Block);
      heat_[e->Block] = std::min(heat_[e->Block] + kHeatPerWrite, kHeatMax);
    }
    blocksOnDisk_ = numBlocks_;
    ++periodFlushes_;
  }
  changed_ = false;
  if (durable && !SyncFile()) return false;
  DropUnused(false);
  return true;
}

bool TBlockCache::SyncFile() {
  if (!undoLog_.Pending()) return true;
  if (!file_) return false;
  if (!file_->Sync()) {
    SetLastErr(6010, 0, fmt::sprintf("FlushFileBuffers failed %d", file_->Errno()));
    return false;
  }
  // The table is durable now, whether or not the log's restart is. The
  // blocks written most go to the new period's log at once, with its head:
  // the next flushes that overwrite them need no fsync of their own.
  syncedBlocks_ = blocksOnDisk_;
  undoLogged_.clear();
  const std::vector<int32_t> ahead = TakeBlocksAhead();
  if (!undoLog_.Commit(*file_, tableId_, static_cast<int64_t>(syncedBlocks_) * kBlockSize, ahead)) return false;
  if (undoLog_.Started()) {
    undoLogged_.resize(static_cast<size_t>(syncedBlocks_), false);
    for (int32_t b : ahead) undoLogged_[b] = true;
  }
  return true;
}

std::vector<int32_t> TBlockCache::TakeBlocksAhead() {
  // Only a busy table (flushed more than once since its last sync) is
  // likely to overwrite the same blocks again soon.
  const bool busy = periodFlushes_ > 1;
  periodFlushes_ = 0;
  std::vector<int32_t> ahead;
  for (int32_t b : warmBlocks_)
    if (busy && b < syncedBlocks_) ahead.push_back(b);
  if (ahead.size() > static_cast<size_t>(kAheadBlocks)) {
    std::stable_sort(ahead.begin(), ahead.end(), [this](int32_t a, int32_t b) { return heat_[a] > heat_[b]; });
    ahead.resize(kAheadBlocks);
  }
  std::sort(ahead.begin(), ahead.end());
  // Heat halves at every sync: a block written a few periods ago (a chain
  // link that changes whenever a block fills) still counts for a while.
  size_t kept = 0;
  for (int32_t b : warmBlocks_)
    if ((heat_[b] /= 2) > 0) warmBlocks_[kept++] = b;
  warmBlocks_.resize(kept);
  return ahead;
}

bool TBlockCache::WriteNewFile(bool durable) {
  std::vector<TCacheEntry*> blocks;
  for (int32_t n = 0; n < numBlocks_; ++n) {
    if (!entries_[n]) return false;  // a new file's blocks are all cached
    blocks.push_back(entries_[n]);
  }
  if (!file_ || !WriteRun(blocks)) return false;
  if (durable && !file_->Sync()) {
    SetLastErr(6010, 0, fmt::sprintf("FlushFileBuffers failed %d", file_->Errno()));
    return false;
  }
  if (durable && !SyncFolderOf(name_)) {
    SetLastErr(6010, 0, fmt::sprintf("FlushFileBuffers failed %d", errno));
    return false;
  }
  for (TCacheEntry* e : blocks) e->Dirty = false;
  blocksOnDisk_ = syncedBlocks_ = numBlocks_;
  changed_ = false;
  return true;
}

void TBlockCache::DropUnused(bool all) {
  int64_t now = MonotonicMs();
  periodEnds_.push_back(now);
  for (int32_t n = 0; n < static_cast<int32_t>(entries_.size()); ++n) {
    TCacheEntry* e = entries_[n];
    if (!e || e->LockCount > 0 || e->Dirty) continue;
    if (all || eager_ || now - periodEnds_[e->ReleasedIn] >= kKeepMs) Release(e);
  }
}

void TBlockCache::FreeAll() {
  journal_.Close();
  undoLog_.Forget();
  undoLogged_.clear();
  heat_.clear();
  warmBlocks_.clear();
  periodFlushes_ = 0;
  touched_.clear();
  undo_.clear();
  undoBytes_.clear();
  inSavepoint_ = false;
  for (TCacheEntry* e : entries_)
    if (e) {
      DropFileImage(e);
      block_pool::Give(e->Image);
      delete e;
    }
  entries_.clear();
  periodEnds_.clear();
  numBlocks_ = 0;
}
