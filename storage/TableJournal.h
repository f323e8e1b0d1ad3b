// The rollback journal that makes a table flush crash-consistent without
// changing the table format.
//
// Blocks reach the table file only at a flush, so until then the file holds
// exactly the state of the last completed flush. Before a flush overwrites
// any block, the old images of the blocks it will overwrite and the file's
// old length go into "<table>.journal", which is fsynced (with its folder)
// first; the table is then written and fsynced, and removing the journal
// (or zeroing the first byte of its head, see TJournalWriter) commits the
// flush. An open that finds a complete journal writes the old images back
// and cuts the file to its old length; an incomplete journal (the crash
// came before the table was touched) is simply removed.
//
// Layout (little-endian): "CVTBLJR2", u32 block size 4096, u32 run count,
// int64 old file length, int64 new file length (once the flush is
// complete), u64 device and u64 inode of the table file, u64 identity of
// the table (its header's, see storage/TableFormat.h), 40 bytes of boot id
// text (zero-padded, see storage/TableUndo.h), u32 CRC-32 of the whole
// journal with this field taken as zero, u32 flags (1: written without
// fsync, see below); then per run of consecutive blocks int32 first block,
// int32 block count, per block the u32 CRC-32 of the image the flush
// writes there, and the old images of those blocks, 4096 bytes each.
//
// A journal found at open is applied only to the table it was written for,
// told by what a copy of the folder keeps (cp -a, rsync, tar, a restore):
// the file is between the old and the new length, its header names the
// journal's table (when the flush leaves block 0 alone), and each block
// the journal would write back holds its old image or the flush's new one,
// so that a rollback only ever undoes bytes this flush wrote. Only beside
// the very file it was written for (same device and inode) may a block be
// neither: a write cut short by a full disk. A journal of another table,
// or of an earlier or later state of this one (a table file put back from
// a backup beside it), is dropped.
//
// A journal whose magic is not whole (a committed one, left in place for
// the next flush with its first byte zeroed) holds nothing to undo.
//
// A flush written through without waiting for the disk (storage/TableUndo.h)
// writes its journal the same way but without the fsyncs, and marks it so:
// such a journal is trusted only while the machine has not gone down since
// it was written (its boot id is the current one); otherwise it is dropped
// and the undo log takes the table back to its last sync.
//
// Journals of the earlier layout ("CVTBLJR1": no new length, identity,
// boot id or new-image checksums, the flags at 44 after the CRC at 40, the
// images right after each run's 8-byte head) are still applied, but only
// beside the file whose device and inode they name, as they always were.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/TableIO.h"

namespace table {

std::string JournalPath(const std::string& tablePath);

// Creates (or empties) a file kept beside a table, a journal or undo log;
// null with error 6011 set when it cannot be opened.
std::unique_ptr<TTableFile> CreateBesideTable(const std::string& path);

// What a flush is about to do to a table file.
struct TJournalFlush {
  int64_t OldLength = 0;  // the file's length now
  int64_t NewLength = 0;  // its length once the flush is complete
  uint64_t TableId = 0;   // the identity the table's header holds after the flush
  std::vector<int32_t> Blocks;  // the blocks it overwrites, ascending, all below OldLength
  // Per block: its image as the file holds it, where the caller kept one
  // (else null, or the list empty: read from the file), and the image the
  // flush writes there.
  std::vector<const uint8_t*> OldImages;
  std::vector<const uint8_t*> NewImages;
};

// The journal of one open table, kept open from flush to flush: a flush
// overwrites the same file (cut to its new length before its head is
// written) and commits by zeroing the first byte of the head, which a
// reader takes for a journal with nothing to undo. The head goes last, so a journal torn while
// it is written is never applied. Every failure closes the file: whoever
// rolls back or removes the journal next starts from a clean slate.
class TJournalWriter {
 public:
  ~TJournalWriter() { Close(); }
  // Writes the journal for `flush` (see TJournalFlush). Without `durable`
  // nothing is fsynced and the journal is marked (see above). False with
  // the thread's last error; the table is untouched.
  bool Write(TTableFile& table, const TJournalFlush& flush, bool durable);
  // The flush is complete: the journal no longer applies.
  bool Commit(bool durable);
  // Lets go of the file; one that holds nothing to undo is removed.
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  bool Fail();  // closes the file, keeps the thread's last error, false
  std::unique_ptr<TTableFile> file_;
  std::string path_;
  int64_t length_ = 0;      // the file's length now
  bool committed_ = true;   // the head is not whole: nothing to undo
  std::vector<uint8_t> buffer_;
};

// Removes the journal (and, `durable`, fsyncs its folder).
bool CommitJournal(const std::string& tablePath, bool durable = true);

enum class TJournalResult { None, RolledBack, Discarded, Failed };
// Applies the journal an open table's own failed flush left beside it, if
// there is one: the table wrote it through this very handle, so nothing
// but its wholeness is checked. Failed sets the thread's last error and
// leaves the journal in place.
TJournalResult RollbackJournal(TTableFile& table);
// At open: applies the journal beside the table when it is whole, trusted
// and the table's (see above), else removes it. `oldUnsyncedTrusted` says
// whether a journal of the earlier layout written without fsync is trusted
// (the undo log knows whether the machine went down since).
TJournalResult RecoverJournal(TTableFile& table, bool oldUnsyncedTrusted);

uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);

}  // namespace table
