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
// Layout (little-endian): "CVTBLJR1", u32 block size 4096, u32 run count,
// int64 old file length, u64 device and u64 inode of the table file (a
// journal left beside a file that has since been replaced is never applied),
// u32 CRC-32 of the whole journal with this field taken as zero, u32 flags
// (1: written without fsync, see below); then per run of consecutive blocks int32 first block, int32 block count,
// and the old images of those blocks, 4096 bytes each.
//
// A journal whose magic is not whole (a committed one, left in place for
// the next flush with its first byte zeroed) holds nothing to undo.
//
// A flush written through without waiting for the disk (storage/TableUndo.h)
// writes its journal the same way but without the fsyncs, and marks it so:
// such a journal is trusted only while the machine has not gone down since
// (the undo log decides); otherwise it is dropped.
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

// The journal of one open table, kept open from flush to flush: a flush
// overwrites the same file (cut to its new length before its head is
// written) and commits by zeroing the first byte of the head, which a
// reader takes for a journal with nothing to undo. The head goes last, so a journal torn while
// it is written is never applied. Every failure closes the file: whoever
// rolls back or removes the journal next starts from a clean slate.
class TJournalWriter {
 public:
  ~TJournalWriter() { Close(); }
  // Writes the journal for a flush that will overwrite `blocks` (ascending,
  // all below the file's current length) of a file now `oldLength` bytes
  // long. `images` (empty, or one per block) are the blocks' images as the
  // file holds them, where the caller kept them; the others are read from
  // the file. Without `durable` nothing is fsynced and the journal is
  // marked (see above). False with the thread's last error; the table is
  // untouched.
  bool Write(TTableFile& table, int64_t oldLength, const std::vector<int32_t>& blocks,
             const std::vector<const uint8_t*>& images, bool durable);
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
// Applies the journal beside the table, if there is one (see above); a
// journal written without fsync is applied only when `trustUnsynced`.
// Failed sets the thread's last error and leaves the journal in place.
TJournalResult RollbackJournal(TTableFile& table, bool trustUnsynced = true);

uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);

}  // namespace table
