// TDWTable: creating, opening, closing and flushing table files; the table
// header in block 0; block chains.
//
// Error codes of the engine:
//   6000 "Not in edit/insert mode"                  Post
//   6001 "Record to delete outside range"           Delete
//   6002 "Cannot create file %s (%s)"               CreateTable, rebuilds
//   6003 "Cannot open file %s (%s)"                 Open
//   6004 "Invalid file size %d"                     Open
//   6005 "Invalid file signature"                   Open
//   6006 "Invalid file version %d"                  Open
//   6007 "Header file size %d > file size %d"       Open
//   6008 "Header block count %d <> header file size %d"  Open
//   6009 "Database header size error in table %s"   Flush
//   6010 "FlushFileBuffers failed %d"               fsync of a table, journal or folder
//   6011 "Cannot open file %s (%s)"                 the journal of a flush
//   6012 "Lockblock %d outside range 0..%d"         block access
//   6013 "Cannot read block %d file position %d"    block access
//   6014 "Cannot write block %d file position %d"   flush
//   6015 "Table file full"                          the file would pass 2 GiB
//   6016 "Table %s is damaged (%s)"                 a structure read from the file is impossible
#include "storage/odwtable.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cerrno>

#include "core/ErrorRec.h"
#include "core/debug.h"
#include "storage/TableJournal.h"
#include "storage/TableUndo.h"

using namespace table;

namespace {

std::string ErrText(int err) {
  std::string text;
  SysErrorText(err, text);
  return text;
}

}  // namespace

TDWTable::~TDWTable() { Close(); }

uint8_t* TDWTable::Header() const { return block0_->Image + kHeaderOffset; }
int32_t TDWTable::HGet(int offset) const { return Ld32(Header() + offset); }
void TDWTable::HSet(int offset, int32_t value) {
  cache_.TouchRange(block0_, kHeaderOffset + offset, 4);
  St32(Header() + offset, value);
}

int32_t TDWTable::RecordCount() const { return block0_ ? HGet(hdr::NumRecords) : 0; }
int32_t TDWTable::AutoInc() const { return block0_ ? HGet(hdr::AutoInc) : 0; }
int32_t TDWTable::RecSize() const { return block0_ ? HGet(hdr::RecSize) : 0; }
int32_t TDWTable::NumBlocks() const { return block0_ ? HGet(hdr::NumBlocks) : 0; }
int32_t TDWTable::FormatVersion() const { return block0_ ? Ld16(Header() + hdr::Ver) : 0; }

bool TDWTable::Damaged(const std::string& what) {
  SetLastErr(6016, 0, fmt::sprintf("Table %s is damaged (%s)", fileName_, what));
  return false;
}

void TDWTable::TraceFreeListDamage(bool freeing, int32_t block, const TFreeListDamage& d) {
  if (!TraceOn || d.Kind == TFreeListDamage::kNone) return;
  if (freeing && d.Kind == TFreeListDamage::kSizeExceeds)
    DSA("Invalid freelist chain in %s block %d pos %d size %d exceeds block", fileName_, block, d.Pos, d.Value);
  else if (freeing)
    DSA("Invalid freelist chain in %s block %d", fileName_, block);
  else if (d.Kind == TFreeListDamage::kSizeExceeds)
    DSA("Invalid freelist in %s block %d pos %d size %d exceeds block", fileName_, block, d.Pos, d.Value);
  else
    DSA("Invalid freelist in %s block %d pos %d next %d invalid", fileName_, block, d.Pos, d.Value);
}

// ---------------------------------------------------------------------------
// Create, open, close.

bool TDWTable::CreateTable(const std::string& fileName, int32_t schemaVersion) {
  Close();
  if (TraceOn) DEA("TDWTable.CreateTable %s", fileName);
  fileName_ = fileName;
  auto fail = [&](const std::string& why) {
    SetLastErr(6002, 0, fmt::sprintf("Cannot create file %s (%s)", fileName, why));
    ReleaseAll();
    if (TraceOn) DLA("TDWTable.CreateTable failed");
    return false;
  };
  int32_t recSize = fieldDefs_.CalcRecordLayout();
  // Definitions that cannot make a table fail before any file is touched.
  if (recSize > kBlockPayload) return fail(fmt::sprintf("record size %d exceeds %d bytes", recSize, kBlockPayload));
  indexDefs_.ResolveIndexFields(fieldDefs_);
  fieldDefs_.SchemaVersion = schemaVersion;
  std::string fieldBlob, indexBlob;
  if (!SaveFieldDefs(fieldDefs_, fieldBlob) || !SaveIndexDefs(indexDefs_, indexBlob)) return fail(LastErr().Text);
  if (RoundUp4(kHeaderSize) + RoundUp4(static_cast<int>(fieldBlob.size())) + RoundUp4(static_cast<int>(indexBlob.size())) >
      kBlockPayload)
    return fail("the definitions do not fit into block 0");
  int err = 0;
  file_ = TTableFile::Open(fileName, TTableFile::CreateOrTruncate, true, err);
  if (!file_) return fail(ErrText(err));
  // A journal left by an earlier file of this name belongs to data now gone.
  RemoveFile(JournalPath(fileName));
  RemoveFile(UndoPath(fileName));
  cache_.Attach(file_.get(), fileName, 0);
  cache_.SetNumBlocks(0);
  block0_ = cache_.NewBlock();  // block 0 stays locked while the table is open
  uint8_t* image = block0_->Image;
  if (AllocInBlock(image, kHeaderSize, nullptr) != kHeaderOffset) return fail("no room for the header");
  uint8_t* h = Header();
  std::memcpy(h + hdr::Signature, kSignature, sizeof kSignature);
  const uint64_t id = NewTableId();
  std::memcpy(h + hdr::TableId, &id, sizeof id);
  cache_.SetTableId(id);
  St16(h + hdr::Ver, kFormatVersion);
  St32(h + hdr::NumBlocks, 1);
  St32(h + hdr::FileSize, kBlockSize);
  St32(h + hdr::RecSize, recSize);
  int fieldAt = AllocInBlock(image, static_cast<int>(fieldBlob.size()), nullptr);
  int indexAt = fieldAt ? AllocInBlock(image, static_cast<int>(indexBlob.size()), nullptr) : 0;
  if (!fieldAt || !indexAt) return fail("the definitions do not fit into block 0");
  std::memcpy(image + fieldAt, fieldBlob.data(), fieldBlob.size());
  std::memcpy(image + indexAt, indexBlob.data(), indexBlob.size());
  St32(h + hdr::FieldDefsLen, static_cast<int32_t>(fieldBlob.size()));
  St32(h + hdr::FieldDefsAddr, fieldAt);
  St32(h + hdr::IndexDefsLen, static_cast<int32_t>(indexBlob.size()));
  St32(h + hdr::IndexDefsAddr, indexAt);
  // On disk at once, with the folder (which also makes the removals above
  // durable): a crash before the first sync finds the empty table. Unless
  // the owner makes the table afresh after a power loss anyway.
  if (!cache_.WriteNewFile(syncAtCreate_)) return fail(LastErr().Text);
  BuildKeyPlans();
  prefixesReady_.fill(true);  // no records, nothing to compute

  state_ = dsBrowse;
  curIndex_ = -1;
  curNames_.clear();
  ClearRecord(cur_);
  ClearRecord(saved_);
  pos_ = 1;
  if (TraceOn) DLA("TDWTable.CreateTable done recsize=%d", recSize);
  return true;
}

bool TDWTable::Open(const std::string& fileName) {
  Close();
  fileName_ = fileName;
  int err = 0;
  auto file = TTableFile::Open(fileName, TTableFile::OpenExisting, true, err);
  if (!file) {
    SetLastErr(6003, 0, fmt::sprintf("Cannot open file %s (%s)", fileName, ErrText(err)));
    return FailOpen(false);
  }
  return OpenFile(fileName, std::move(file));
}

bool TDWTable::OpenFile(const std::string& fileName, std::unique_ptr<TTableFile> file) {
  if (TraceOn) DEA("TDWTable.Open %s", fileName);
  fileName_ = fileName;
  file_ = std::move(file);
  sizeAtOpen_ = file_->Size();
  // Undo what a crash interrupted before anything else is read.
  if (!RecoverAtOpen(*file_)) return FailOpen(true);
  int64_t length = file_->Size();
  if (length <= 0 || length % kBlockSize != 0 || length > int64_t{kMaxBlocks} * kBlockSize) {
    SetLastErr(6004, 0, fmt::sprintf("Invalid file size %d", length));
    return FailOpen(true);
  }
  cache_.Attach(file_.get(), fileName, static_cast<int32_t>(length / kBlockSize));
  block0_ = cache_.Lock(0);
  if (!block0_) return FailOpen(true);
  if (!ValidateHeader(length)) return FailOpen(true);
  cache_.SetTableId(TableIdOf(Header()));
  cache_.SetNumBlocks(HGet(hdr::NumBlocks));
  if (!LoadDefinitions()) return FailOpen(true);
  if (!LoadArrays()) return FailOpen(true);

  // The ends of every chain must be what the header says they are.
  static const int chains[] = {hdr::Data, hdr::Blob, hdr::Index, hdr::Spare};
  for (int chain : chains) {
    for (int end : {hdr::ChainFirst, hdr::ChainLast}) {
      int32_t n = HGet(chain + end);
      if (n == 0) continue;
      TCacheEntry* e = LockBlock(n);
      if (!e) return FailOpen(true);
      bool ok = Ld32(e->Image + blk::Bn) == n &&
                Ld32(e->Image + (end == hdr::ChainFirst ? blk::Prev : blk::Next)) == 0;
      UnlockBlock(e);
      if (!ok) {
        Damaged(fmt::sprintf("chain at header offset %d ends in block %d", chain, n));
        return FailOpen(true);
      }
    }
  }

  state_ = dsBrowse;
  curIndex_ = -1;
  curNames_.clear();
  ClearRecord(saved_);
  pos_ = 0;
  if (!SetRecNo(1)) return FailOpen(true);
  if (TraceOn) DLA("TDWTable.Open done records=%d", RecordCount());
  // Tables of the older format versions are rewritten as version 3 at once.
  if (FormatVersion() < kFormatVersion) return Compact();
  return true;
}

bool TDWTable::ValidateHeader(int64_t length) {
  const uint8_t* h = Header();
  if (!SignatureMatches(h)) {
    SetLastErr(6005, 0, "Invalid file signature");
    return false;
  }
  int ver = Ld16(h + hdr::Ver);
  if (ver < 1 || ver > 3) {
    SetLastErr(6006, 0, fmt::sprintf("Invalid file version %d", ver));
    return false;
  }
  int32_t fileSize = HGet(hdr::FileSize), numBlocks = HGet(hdr::NumBlocks);
  if (length < fileSize) {
    SetLastErr(6007, 0, fmt::sprintf("Header file size %d > file size %d", fileSize, length));
    return false;
  }
  if (static_cast<int64_t>(numBlocks) * kBlockSize != fileSize) {
    SetLastErr(6008, 0, fmt::sprintf("Header block count %d <> header file size %d", numBlocks, fileSize));
    return false;
  }
  // Nothing below is trusted before it has been checked against the file.
  if (numBlocks < 1) return Damaged("no blocks");
  if (HGet(hdr::NumRecords) < 0) return Damaged("negative record count");
  if (HGet(hdr::RecSize) < 0 || HGet(hdr::RecSize) > kBlockPayload) return Damaged("record size");
  for (int chain : {hdr::Data, hdr::Blob, hdr::Index, hdr::Spare}) {
    int32_t first = HGet(chain + hdr::ChainFirst), last = HGet(chain + hdr::ChainLast),
            num = HGet(chain + hdr::ChainNum);
    bool empty = first == 0;
    if (first < 0 || first >= numBlocks || last < 0 || last >= numBlocks || num < 0 || num >= numBlocks ||
        empty != (last == 0) || empty != (num == 0))
      return Damaged(fmt::sprintf("chain at header offset %d", chain));
  }
  for (int defs : {hdr::FieldDefsLen, hdr::IndexDefsLen}) {
    int32_t size = HGet(defs), address = HGet(defs + 4);
    if (size <= 0 || address < kHeaderOffset + kHeaderSize || size > kBlockSize - address)
      return Damaged("definition blob outside block 0");
  }
  for (int a = 0; a < kArrays; ++a) {
    int at = a == 0 ? hdr::MasterSize : a <= kMaxIndexes ? hdr::I2M + 8 * (a - 1) : hdr::M2I + 8 * (a - 1 - kMaxIndexes);
    int32_t size = HGet(at), address = HGet(at + 4);
    if (size < 0 || size % 4 != 0 || size > fileSize || (address != 0 && (address <= kBlockSize || address >= fileSize)))
      return Damaged(fmt::sprintf("array slot at header offset %d", at));
  }
  return true;
}

bool TDWTable::LoadDefinitions() {
  const uint8_t* image = block0_->Image;
  std::string fieldBlob(reinterpret_cast<const char*>(image + HGet(hdr::FieldDefsAddr)), HGet(hdr::FieldDefsLen));
  std::string indexBlob(reinterpret_cast<const char*>(image + HGet(hdr::IndexDefsAddr)), HGet(hdr::IndexDefsLen));
  if (!LoadFieldDefs(fieldBlob, fieldDefs_)) return false;
  if (!LoadIndexDefs(indexBlob, fieldDefs_.Count(), indexDefs_)) return false;
  if (fieldDefs_.LayoutEnd() > HGet(hdr::RecSize)) return Damaged("fields reach past the record size");
  BuildKeyPlans();
  return true;
}

bool TDWTable::FailOpen(bool fileOpened) {
  TDoErrorRec failure = LastErr();
  // The copy an administrator may recover rows from: never longer than the
  // file was when the open began, nor than any table can be (bytes past
  // that are no table's).
  if (fileOpened) CopyWholeFile(fileName_, fileName_ + ".bak", std::clamp<int64_t>(sizeAtOpen_, 0, kMaxTableBytes));
  DumpTable();
  ReleaseAll();
  LastErr() = failure;
  if (TraceOn) DLA("TDWTable.Open failed %d %s", failure.Code, failure.Text);
  return false;
}

void TDWTable::ReleaseAll() {
  cache_.FreeAll();
  block0_ = nullptr;
  file_.reset();
  ClearArrays(false);
  state_ = dsInactive;
  curIndex_ = -1;
  curNames_.clear();
  pos_ = 0;
  cur_ = TRecordBuffer{};
  saved_ = TRecordBuffer{};
}

bool TDWTable::Close() {
  if (!file_) return true;
  bool ok = !block0_ || Flush();
  TDoErrorRec failure = LastErr();
  ReleaseAll();
  if (!ok) LastErr() = failure;
  return ok;
}

void TDWTable::ClearArrays(bool prefixesReady) {
  master_.Clear();
  for (TRankSeq& seq : index_) seq.Clear();
  prefixesReady_.fill(prefixesReady);
  address_.clear();
  freeSlots_.clear();
  storedSize_.fill(0);
  arraysChanged_ = false;
}

std::unique_ptr<TTableFile> TDWTable::DetachFile() {
  std::unique_ptr<TTableFile> file = std::move(file_);
  ReleaseAll();
  return file;
}

// ---------------------------------------------------------------------------
// Flush.

bool TDWTable::Flush() { return FlushTo(true); }
bool TDWTable::WriteThrough() { return FlushTo(false); }

bool TDWTable::Sync() {
  if (!file_ || !block0_) return false;
  return cache_.SyncFile();
}

bool TDWTable::FlushTo(bool durable) {
  if (!file_ || !block0_) return false;
  // A table of an older writer gets its identity with the first flush that
  // writes anything (storage/TableFormat.h).
  if (TableIdOf(Header()) == 0 && HasUnwritten()) {
    const uint64_t id = NewTableId();
    cache_.TouchRange(block0_, kHeaderOffset + hdr::TableId, sizeof id);
    std::memcpy(Header() + hdr::TableId, &id, sizeof id);
    cache_.SetTableId(id);
  }
  if (arraysChanged_) {
    auto stored = storedSize_;
    cache_.BeginSavepoint();
    if (!WriteArrays()) {
      TDoErrorRec failure = LastErr();
      cache_.RollbackSavepoint();
      storedSize_ = stored;
      LastErr() = failure;
      return false;
    }
    cache_.CommitSavepoint();
    arraysChanged_ = false;
  }
  if (!cache_.FlushBlocks(durable)) return false;
  int64_t length = file_->Size();
  if (length != HGet(hdr::FileSize)) {
    DSA("Database hdr size error table=%s hdr=%d file=%d", fileName_, HGet(hdr::FileSize), length);
    SetLastErr(6009, 0, fmt::sprintf("Database header size error in table %s", fileName_));
    return false;
  }
  return true;
}

void TDWTable::AutoFlush() {
  if (file_ && cache_.DirtyCount() > 10) Flush();
}

bool TDWTable::FlushStream() {
  if (!file_) return false;
  if (!file_->Sync()) {
    SetLastErr(6010, 0, fmt::sprintf("FlushFileBuffers failed %d", file_->Errno()));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Blocks and chains. A chain is named by the header offset of its
// {first, last, num}; every change of a block marks it dirty first.

TCacheEntry* TDWTable::NewBlock() {
  TCacheEntry* e = cache_.NewBlock();
  if (!e) return nullptr;
  HSet(hdr::NumBlocks, cache_.NumBlocks());
  HSet(hdr::FileSize, cache_.NumBlocks() * kBlockSize);
  return e;
}

bool TDWTable::SetLink(int32_t block, int field, int32_t value) {
  TCacheEntry* e = LockBlock(block);
  if (!e) return false;
  cache_.TouchRange(e, field, 4);
  St32(e->Image + field, value);
  UnlockBlock(e);
  return true;
}

TCacheEntry* TDWTable::AllocChainBlock(int chain) {
  TCacheEntry* e = nullptr;
  if (int32_t spare = HGet(hdr::Spare + hdr::ChainFirst); spare != 0) {
    e = LockBlock(spare);
    if (e && !UnlinkBlock(hdr::Spare, e)) {
      UnlockBlock(e);
      e = nullptr;
    }
    if (!e) return nullptr;
  } else {
    e = NewBlock();
    if (!e) return nullptr;
  }
  if (!PushBlock(chain, e)) {
    UnlockBlock(e);
    return nullptr;
  }
  return e;
}

// Links a block that is in no chain at the head or the tail of a chain.
bool TDWTable::LinkAtEnd(int chain, TCacheEntry* e, bool head) {
  int32_t end = HGet(chain + (head ? hdr::ChainFirst : hdr::ChainLast));
  if (end != 0) {
    if (!SetLink(end, head ? blk::Prev : blk::Next, e->Block)) return false;
  } else {
    HSet(chain + (head ? hdr::ChainLast : hdr::ChainFirst), e->Block);
  }
  cache_.TouchRange(e, blk::Next, 8);
  St32(e->Image + blk::Next, head ? end : 0);
  St32(e->Image + blk::Prev, head ? 0 : end);
  HSet(chain + (head ? hdr::ChainFirst : hdr::ChainLast), e->Block);
  HSet(chain + hdr::ChainNum, HGet(chain + hdr::ChainNum) + 1);
  return true;
}

bool TDWTable::UnlinkBlock(int chain, TCacheEntry* e) {
  int32_t n = e->Block;
  int32_t next = Ld32(e->Image + blk::Next), prev = Ld32(e->Image + blk::Prev);
  // Both neighbours must point back at the block before anything changes.
  TCacheEntry* before = nullptr;
  TCacheEntry* after = nullptr;
  bool lockFailed = false;
  auto points = [&](int32_t neighbour, TCacheEntry*& entry, int field) {
    entry = LockBlock(neighbour);
    if (!entry) lockFailed = true;
    return entry && Ld32(entry->Image + field) == n;
  };
  bool ok = prev == 0 ? HGet(chain + hdr::ChainFirst) == n : points(prev, before, blk::Next);
  ok = ok && (next == 0 ? HGet(chain + hdr::ChainLast) == n : points(next, after, blk::Prev));
  ok = ok && HGet(chain + hdr::ChainNum) > 0;
  if (ok) {
    if (before) {
      cache_.TouchRange(before, blk::Next, 4);
      St32(before->Image + blk::Next, next);
    } else {
      HSet(chain + hdr::ChainFirst, next);
    }
    if (after) {
      cache_.TouchRange(after, blk::Prev, 4);
      St32(after->Image + blk::Prev, prev);
    } else {
      HSet(chain + hdr::ChainLast, prev);
    }
    HSet(chain + hdr::ChainNum, HGet(chain + hdr::ChainNum) - 1);
    cache_.TouchRange(e, blk::Next, 8);
    St32(e->Image + blk::Next, 0);
    St32(e->Image + blk::Prev, 0);
  }
  if (before) UnlockBlock(before);
  if (after) UnlockBlock(after);
  if (!ok && !lockFailed) Damaged(fmt::sprintf("chain links of block %d", n));
  return ok;
}

bool TDWTable::MoveBlockToHead(int chain, TCacheEntry* e) {
  if (HGet(chain + hdr::ChainFirst) == e->Block) return true;
  return UnlinkBlock(chain, e) && PushBlock(chain, e);
}

bool TDWTable::MoveBlockToTail(int chain, TCacheEntry* e) {
  if (HGet(chain + hdr::ChainLast) == e->Block) return true;
  return UnlinkBlock(chain, e) && LinkAtEnd(chain, e, false);
}

bool TDWTable::AppendChain(int source, int target) {
  int32_t first = HGet(source + hdr::ChainFirst);
  if (first == 0) return true;
  int32_t tail = HGet(target + hdr::ChainLast);
  if (tail == 0) {
    HSet(target + hdr::ChainFirst, first);
  } else {
    if (!SetLink(tail, blk::Next, first) || !SetLink(first, blk::Prev, tail)) return false;
  }
  HSet(target + hdr::ChainLast, HGet(source + hdr::ChainLast));
  HSet(target + hdr::ChainNum, HGet(target + hdr::ChainNum) + HGet(source + hdr::ChainNum));
  for (int at : {hdr::ChainFirst, hdr::ChainLast, hdr::ChainNum}) HSet(source + at, 0);
  return true;
}

// After a chunk of the block was freed: a wholly free block goes to the
// spare chain, any other to the head of its chain, where allocation looks.
bool TDWTable::ReleaseChunkBlock(int chain, TCacheEntry* e) {
  if (Ld16(e->Image + blk::FreeSpace) == kBlockPayload)
    return UnlinkBlock(chain, e) && PushBlock(hdr::Spare, e);
  return MoveBlockToHead(chain, e);
}
