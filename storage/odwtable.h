// TDWTable: the program's single-file table engine.
//
// A table file (format in storage/TableFormat.h) holds fixed-size records of
// up to 20 typed fields, up to 10 indexes and variable-length blobs. The
// object offers a record cursor: position, read and write field values,
// append, edit, post, delete, ordered access through any index and search by
// key; and it restructures, compacts, repairs and dumps tables.
//
// Invariants and units:
// - Positions are 1-based: in physical order the master position (the order
//   records were stored in), in an index's order the rank in that index.
//   Below 1 is before the first record, above RecordCount() after the last.
// - Equal keys: a search finds the first of the equal records in the index
//   order, and a new record goes before every record with an equal key.
// - Every record has a handle (its "slot") while it lives; the master order
//   and each index are sequences of slots (storage/RankSeq.h), turned into
//   the file's master, i2m and m2i arrays at every flush (in place, only
//   the changed entries, while an array keeps its capacity).
// - CreateTable writes and syncs the new table's first block at once, so
//   that a crash at any later moment finds at least the empty table (unless
//   SetSyncAtCreate(false)).
// - Blocks and arrays reach the file only at Flush (or Close); a flush is
//   crash-consistent (storage/TableJournal.h). WriteThrough is the same
//   flush without waiting for the disk: safe from a crash of the process at
//   once, from a power loss once Sync ran (storage/TableUndo.h). Post and Delete either
//   complete or change nothing (a savepoint of the touched blocks).
// - The file is locked exclusively while it is open, including across the
//   engine's own replacement of the file by a rebuilt one.
//
// Errors: a failing call returns false and leaves the thread's last error
// (codes 6000-6016, listed at the top of odwtable.cpp). Not safe for
// concurrent use: one thread at a time per table; the block pool underneath
// is shared safely by all tables.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/BlockCache.h"
#include "storage/RankSeq.h"
#include "storage/TableDefs.h"
#include "storage/TableIO.h"
#include "storage/TableValue.h"

class TDWTable {
 public:
  enum TState { dsInactive = 0, dsBrowse = 1, dsEdit = 2, dsInsert = 3 };

  TDWTable() = default;
  ~TDWTable();
  TDWTable(const TDWTable&) = delete;
  TDWTable& operator=(const TDWTable&) = delete;

  // Definitions: set before CreateTable; filled by Open.
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  TIndexDefs& IndexDefs() { return indexDefs_; }
  // Client cache tables release clean blocks at once and flush every few
  // changes; set before Open or CreateTable.
  void SetEagerRelease(bool eager) { eager_ = eager; cache_.SetEagerRelease(eager); }
  // false: CreateTable writes the new table without waiting for the disk.
  // A power loss before its first sync may then leave a file that does not
  // open, for an owner that makes such a table afresh (the client's
  // caches, which the server fills again); set before CreateTable.
  void SetSyncAtCreate(bool sync) { syncAtCreate_ = sync; }
  // Asked before every change of the records (Post, Delete, EmptyTable):
  // false refuses the change, which then changes nothing, with the gate's
  // error as the thread's last error. The server refuses changes with it
  // while its disk is full; a table has none unless one is set.
  using TChangeGate = std::function<bool()>;
  void SetChangeGate(TChangeGate gate) { changeGate_ = std::move(gate); }

  bool CreateTable(const std::string& fileName, int32_t schemaVersion);
  bool Open(const std::string& fileName);
  // Flushes, then frees everything and closes the file; false when the flush
  // failed (the table is closed all the same).
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }
  bool Flush();  // WriteThrough, then Sync
  bool WriteThrough();
  bool Sync();
  // Changes not yet written through; written-through changes not yet synced.
  bool HasUnwritten() const { return file_ && (arraysChanged_ || cache_.Changed()); }
  bool HasUnsynced() const { return file_ && cache_.Unsynced(); }
  void AutoFlush();
  bool FlushStream();

  // Cursor.
  int32_t RecordCount() const;
  int32_t RecNo() const { return pos_; }
  bool Bof() const { return pos_ < 1; }
  bool Eof() const { return pos_ > RecordCount(); }
  bool SetRecNo(int32_t position);
  bool First() { return SetRecNo(1); }
  bool Next() { return SetRecNo(pos_ + 1); }
  bool Prior() { return SetRecNo(pos_ - 1); }
  void SetIndexFieldNames(const std::string& names);
  const std::string& IndexFieldNames() const { return curNames_; }
  int CurrentIndex() const { return curIndex_; }
  bool FindKey(const std::vector<TVariant>& values);
  bool Locate(const std::string& names, const TVariant& value, uint8_t caseInsensitive);

  // Values of the current record buffer.
  TVariant GetFieldValue(const std::string& name);
  TVariant GetFieldValueByIndex(int field);
  void SetFieldValue(const std::string& name, const TVariant& value);
  void SetFieldValueByIndex(int field, const TVariant& value);

  // Changes.
  void Append();
  void Edit();
  bool Post();
  // Drops a pending edit or insert (after a failed Post, say); the cursor goes
  // back to the stored record at its position.
  void Cancel();
  bool Delete();
  bool DeleteRange(int32_t first, int32_t last);
  bool EmptyTable();

  // Rebuilding into a fresh file, and diagnostics.
  bool Restructure(const TFieldDefs& fields, const TIndexDefs& indexes, int32_t schemaVersion);
  bool Compact();
  void DumpTable();
  // Checks every structure of the open table (chains, free lists, space
  // accounting, arrays, index order); the report says what is wrong.
  // `strictSpace` also requires every allocated chunk to be owned (false
  // after EmptyTable, which leaves chunks behind until a compaction).
  bool CheckIntegrity(std::string& report, bool strictSpace = true);

  TState State() const { return state_; }
  int32_t MasterPos() const;  // 0 when the cursor is on no record
  int32_t AutoInc() const;
  int32_t SchemaVersion() const { return fieldDefs_.SchemaVersion; }
  int32_t RecSize() const;
  int32_t NumBlocks() const;
  int32_t FormatVersion() const;
  const std::string& FileName() const { return fileName_; }

 private:
  static constexpr uint32_t kNoSlot = 0xFFFFFFFF;
  static constexpr int kArrays = 1 + 2 * table::kMaxIndexes;  // master, i2m 0..9, m2i 0..9

  struct TRecordBuffer {
    std::vector<uint8_t> Data;
    std::array<std::string, table::kMaxFields> Blobs;  // side buffers of blob fields
    uint32_t HasBlob = 0;                              // bit per field: side buffer present
    int32_t Address = 0;
    uint32_t Slot = kNoSlot;
  };
  // Hands the changes the free-list routines make to a block to the cache.
  class TWriteLog final : public table::TBlockWrite {
   public:
    TWriteLog(TBlockCache& cache, TCacheEntry* entry) : cache_(cache), entry_(entry) {}
    void Before(int offset, int length) override { cache_.TouchRange(entry_, offset, length); }

   private:
    TBlockCache& cache_;
    TCacheEntry* entry_;
  };
  // A key field as a comparison needs it, prepared once per index.
  struct TKeyField {
    int32_t Offset;
    int32_t Size;
    uint8_t Type;
    uint8_t Field;
  };
  using TKeyPlan = std::array<TKeyField, table::kMaxKeyFields>;
  // A record to compare: its bytes, and its side buffers when it has them
  // (a key or the record being posted); stored blobs are read on demand.
  struct TRecordView {
    const uint8_t* Data;
    const TRecordBuffer* Buffer;
  };

  // odwtable.cpp: files, header, blocks and chains.
  bool OpenFile(const std::string& fileName, std::unique_ptr<TTableFile> file);
  bool FailOpen(bool fileOpened);
  bool ValidateHeader(int64_t fileLength);
  bool LoadDefinitions();
  void ReleaseAll();
  void ClearArrays(bool prefixesReady);  // no records in memory
  std::unique_ptr<TTableFile> DetachFile();
  uint8_t* Header() const;
  int32_t HGet(int offset) const;
  void HSet(int offset, int32_t value);
  TCacheEntry* LockBlock(int32_t n) { return cache_.Lock(n); }
  void UnlockBlock(TCacheEntry* e) { cache_.Unlock(e); }
  TCacheEntry* NewBlock();
  TCacheEntry* AllocChainBlock(int chain);
  bool PushBlock(int chain, TCacheEntry* e) { return LinkAtEnd(chain, e, true); }
  bool LinkAtEnd(int chain, TCacheEntry* e, bool head);
  bool UnlinkBlock(int chain, TCacheEntry* e);
  bool MoveBlockToHead(int chain, TCacheEntry* e);
  bool MoveBlockToTail(int chain, TCacheEntry* e);
  bool AppendChain(int source, int target);
  bool SetLink(int32_t block, int field, int32_t value);
  bool ReleaseChunkBlock(int chain, TCacheEntry* e);
  void TraceFreeListDamage(bool freeing, int32_t block, const table::TFreeListDamage& d);
  bool Damaged(const std::string& what);  // error 6016, false
  bool FlushTo(bool durable);

  // TableRecords.cpp: records, blobs, arrays, field values, comparison.
  bool WriteRecord(TRecordBuffer& buffer);
  bool FreeRecord(int32_t address);
  bool ReadRecord(int32_t address, TRecordBuffer& buffer);
  bool CheckRecordAddress(int32_t address) const;
  TCacheEntry* LockRecord(int32_t address, int& offset);
  bool WriteBlob(int chain, const char* bytes, int32_t length, int32_t& address);
  // Calls visit(entry, offset of the data, bytes, bytes before) for each
  // piece of a stored value, checking each against the file first.
  template <typename Visit>
  bool WalkPieces(int32_t address, int32_t length, Visit visit);
  bool ReadBlob(int32_t address, int32_t length, std::string& out);
  // Writes a value of the same length over the stored one's pieces,
  // touching only the bytes that differ.
  bool OverwriteBlob(int32_t address, int32_t length, const uint8_t* bytes);
  bool FreeBlob(int chain, int32_t address, int32_t length, bool checkAddress);
  bool WriteNewBlobs(TRecordBuffer& buffer);
  bool FreeRecordBlobs(const TRecordBuffer& buffer);
  bool FreeReplacedBlobs();
  bool LoadBlobField(int field, TRecordBuffer& buffer);
  void ClearRecord(TRecordBuffer& buffer);
  TVariant GetValue(int field, TRecordBuffer& buffer);
  void SetValue(int field, const TVariant& value, TRecordBuffer& buffer);
  bool WriteArrays();
  bool LoadArrays();
  // The file form of each array by its number (0 master, 1..10 i2m, 11..20
  // m2i; those of absent indexes empty).
  std::vector<std::vector<int32_t>> ArrayImages() const;
  void BuildKeyPlans();
  uint64_t KeyPrefix(int index, const uint8_t* record) const;
  bool EnsurePrefixes(int index);
  int CompareRecords(TRecordView a, TRecordView b, bool caseInsensitive, const TKeyField* keys, int keyCount, bool& ok);
  int CompareSlot(uint32_t slot, TRecordView key, int index, int keyCount, bool caseInsensitive, bool& ok);

  // TableCursor.cpp: positioning, searching and changing records.
  int FindIndexForFields(const std::string& names) const;
  uint32_t SlotAt(int32_t position) const;
  int32_t PositionOfSlot(uint32_t slot) const;
  bool SearchIndex(int index, TRecordView key, int keyCount, bool caseInsensitive, size_t& rank);
  bool SearchAndGo(int index, TRecordBuffer& key, int keyCount, bool caseInsensitive);
  void SetAutoInc(TRecordBuffer& buffer);
  bool PlaceInIndexes(bool insert, uint32_t slot, std::array<size_t, table::kMaxIndexes>& ranks);
  uint32_t NewSlot(int32_t address);
  void GrowArrays(int32_t recordsBefore);
  bool RereadAt(int32_t position);

  // TableRestructure.cpp.
  bool Rebuild(const TFieldDefs& fields, const TIndexDefs& indexes, int32_t schemaVersion, const char* failText);
  void RaiseAutoInc(int32_t value);

  std::string fileName_;
  TChangeGate changeGate_;
  std::unique_ptr<TTableFile> file_;
  int64_t sizeAtOpen_ = 0;  // the file's length before the open settled what a crash left
  TBlockCache cache_;
  TCacheEntry* block0_ = nullptr;  // locked while the table is open
  bool eager_ = false;
  bool syncAtCreate_ = true;
  TFieldDefs fieldDefs_;
  TIndexDefs indexDefs_;

  TState state_ = dsInactive;
  int curIndex_ = -1;
  std::string curNames_;
  int32_t pos_ = 0;
  TRecordBuffer cur_, saved_;

  std::vector<int32_t> address_;  // record address by slot
  std::vector<uint32_t> freeSlots_;
  TRankSeq master_;
  std::array<TRankSeq, table::kMaxIndexes> index_;
  std::array<int32_t, kArrays> storedSize_{};  // byte size of each array's pieces in the file
  bool arraysChanged_ = false;
  std::vector<uint8_t> postBackup_;  // the record as it was before a post, for a rollback
  TRecordBuffer key_;                // the key of a search
  std::array<TKeyPlan, table::kMaxIndexes> keyPlans_{};
  // Whether each index's items carry the key prefixes of their records
  // (computed on the first search after an open).
  std::array<bool, table::kMaxIndexes> prefixesReady_{};
};
