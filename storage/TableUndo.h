// The undo log that keeps a table consistent across a power loss while its
// flushes are written through without waiting for the disk.
//
// A written-through flush reaches the file (the operating system's cache)
// at once, so a crash of the process loses nothing of it; only a power loss
// or a crash of the machine can. Until the next sync (an fsync of the table)
// such a loss may leave any mixture of the writes since the last sync. So
// before a block that the last sync left on disk is overwritten for the
// first time, its synced image is appended to "<table>.undo" and the log is
// fsynced; blocks added since the sync need none (the log keeps the synced
// length, and the file is cut back to it). A sync fsyncs the table and then
// starts the log afresh for the next period (and fsyncs it): its head, and
// at once the synced images of the blocks the period before wrote most (a
// busy table writes the same few again), so that the next period's first
// flushes usually find their blocks logged and need no fsync at all. A
// synced image puts back what the file holds anyway: a log that holds only
// those has nothing to undo, and an empty log neither.
//
// The log names the boot of the machine it was written in. An open that
// finds a log written in the same boot knows the machine did not go down:
// every write is in the file, the per-flush journal undoes a flush the
// process did not finish, and the log is merely dropped after an fsync. A
// log of another boot puts every logged block back and cuts the file to the
// synced length: the table is then exactly as the last sync left it.
//
// Layout (little-endian): "CVTBLUN2", u32 block size 4096, u32 zero, int64
// synced length, u64 device and u64 inode of the table file, u64 identity
// of the table (its header's, see storage/TableFormat.h), 40 bytes of boot
// id text (zero-padded), u32 CRC-32 of the 88 bytes before it. Then
// records, each appended and fsynced before the table is touched: int32
// first block, int32 block count, the synced images, u32 CRC-32 of the
// record before it. A torn last record is ignored: its blocks were never
// overwritten.
//
// A log is the table's when it names the file's device and inode, or, in a
// copy of the folder (other inodes), the identity the file's header holds
// and a synced length the file still reaches; a log left beside another
// table (or beside a file that has since been replaced by a rebuilt one,
// which is a new table) is never applied. A log of the earlier layout
// ("CVTBLUN1": no identity, the boot id at 40, at 84 the CRC-32 of the 84
// bytes before it, a head of 88 bytes) is the table's only beside the file it names, and so is one
// of a table that had no identity yet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/TableIO.h"

namespace table {

std::string UndoPath(const std::string& tablePath);

// The current boot's id (from the kernel); tests may pretend another boot.
std::string BootId();
void SetBootIdForTests(const std::string& id);  // empty: the real one again

// The writer side, one per open table. The file stays open from sync to
// sync: a sync empties it (and fsyncs that) instead of removing it, so that
// neither step needs an fsync of the folder; only its creation does.
class TUndoLog {
 public:
  ~TUndoLog() { Forget(); }
  // Flushes have been written through since the last sync: the log holds
  // the synced images of what they overwrote.
  bool Pending() const { return pending_; }
  // The log holds the head of the current period (and what it logged).
  bool Started() const { return started_; }
  // Logs the synced images of `blocks` (ascending, all below `syncedLength`),
  // starting the log (its head) first when this period has not started it.
  // True once it is on disk (at once, with no fsync, when it has nothing to
  // add); false with the thread's last error, the table untouched.
  // `tableId` is the identity the table's header holds.
  bool Add(TTableFile& table, uint64_t tableId, int64_t syncedLength, const std::vector<int32_t>& blocks);
  // The table has been fsynced at `syncedLength`: the log starts the next
  // period, durably, holding the synced images of `ahead` (ascending, all
  // below `syncedLength`; the blocks likely to be overwritten next; Started
  // says so), or empty when there are none or they cannot be logged. False
  // with the thread's last error only when it could not even be emptied.
  bool Commit(TTableFile& table, uint64_t tableId, int64_t syncedLength, const std::vector<int32_t>& ahead);
  // Lets go of the log: one with nothing pending (empty, or only synced
  // images) is removed, one still pending is left on disk for the next
  // open (the table is being closed or replaced).
  void Forget();

 private:
  bool Start(TTableFile& table, uint64_t tableId, int64_t syncedLength);
  // Appends the synced images of `blocks` as records (not yet fsynced).
  bool AppendImages(TTableFile& table, const std::vector<int32_t>& blocks);
  bool SyncLog();  // the log's fsync, and its folder's once after creation
  std::unique_ptr<TTableFile> file_;
  std::string path_;
  int64_t end_ = 0;             // where the next record goes
  bool started_ = false;        // the head of the current period is on disk
  bool pending_ = false;
  bool folderUnsynced_ = false;  // created since the folder's last fsync
};

// At open, before anything is read: settles what a crash left beside the
// table (the per-flush journal and the undo log, see above), so that the
// file is consistent and no undo log remains. False with the thread's last
// error when that cannot be done.
bool RecoverAtOpen(TTableFile& table);

// Diagnostics: a crash now would undo nothing, i.e. there is no log beside
// the table, or it holds no more than the synced images of blocks the file
// still holds unchanged, at the file's length.
bool UndoLogIdle(const std::string& tablePath);

}  // namespace table
