// TDWTable: rebuilding a table into a fresh file (restructure and
// compaction), and the dump of a table's header and chains.
//
// A rebuild never endangers the table: the records are copied into
// "<file>.new", which is flushed and fsynced while the old file stays
// untouched and open; only then does an atomic rename put the new file in
// the old one's place, and the folder is fsynced. The rebuilt file stays
// locked from its creation on, so no other opener can slip in between.
// The rebuilt table keeps the old autoinc counter: ids of deleted records
// are never handed out again.
#include <fmt/printf.h>

#include <cerrno>

#include "core/ErrorRec.h"
#include "core/debug.h"
#include "storage/odwtable.h"

using namespace table;

namespace {

// The rebuilt table is flushed whenever this many blocks wait, so a large
// rebuild does not hold the whole new file in memory.
constexpr int kRebuildFlushBlocks = 4096;

}  // namespace

bool TDWTable::Restructure(const TFieldDefs& fields, const TIndexDefs& indexes, int32_t schemaVersion) {
  return Rebuild(fields, indexes, schemaVersion, "Error restructuring table %s - %s");
}

bool TDWTable::Compact() {
  TFieldDefs fields = fieldDefs_;
  TIndexDefs indexes = indexDefs_;
  return Rebuild(fields, indexes, fieldDefs_.SchemaVersion, "Error compacting table %s - %s");
}

void TDWTable::RaiseAutoInc(int32_t value) {
  if (value > HGet(hdr::AutoInc)) HSet(hdr::AutoInc, value);
}

bool TDWTable::Rebuild(const TFieldDefs& fields, const TIndexDefs& indexes, int32_t schemaVersion,
                       const char* failText) {
  std::string name = fileName_;
  TDWTable fresh;
  auto fail = [&]() {
    TDoErrorRec failure = LastErr();
    fresh.Close();  // a partly written rebuild stays on disk
    LastErr() = failure;
    TDoErrorRec& last = LastErr();
    last.Text = fmt::sprintf(failText, name, last.Text);
    if (TraceOn) DLA("TDWTable.Rebuild failed: %s", last.Text);
    return false;
  };
  if (TraceOn) DEA("TDWTable.Rebuild %s", name);
  if (!block0_) {
    SetLastErr(6003, 0, fmt::sprintf("Cannot open file %s (%s)", name, "not open"));
    return fail();
  }
  // What is not yet in the file goes there first: the old file must be a
  // complete table with no journal beside it when it is replaced.
  if ((state_ == dsEdit || state_ == dsInsert) && !Post()) return fail();
  if (!Flush()) return fail();

  std::vector<int> source(fields.Count());
  for (int j = 0; j < fields.Count(); ++j) source[j] = fieldDefs_.IndexOf(fields.GetItem(j)->Name);

  std::string newName = name + ".new";
  fresh.FieldDefs().Assign(fields);
  fresh.IndexDefs().Assign(indexes);
  if (!fresh.CreateTable(newName, schemaVersion)) return fail();

  SetIndexFieldNames("");
  if (!First()) return fail();
  while (!Eof()) {
    fresh.Append();
    for (int j = 0; j < fields.Count(); ++j)
      if (source[j] >= 0) fresh.SetFieldValueByIndex(j, GetFieldValueByIndex(source[j]));
    if (!fresh.Post()) return fail();
    if (fresh.cache_.DirtyCount() > kRebuildFlushBlocks && !fresh.Flush()) return fail();
    if (!Next()) return fail();
  }
  fresh.RaiseAutoInc(AutoInc());
  if (!fresh.Flush()) return fail();
  std::unique_ptr<TTableFile> file = fresh.DetachFile();

  if (!ReplaceFile(newName, name)) {
    std::string why;
    SysErrorText(errno, why);
    SetLastErr(6002, 0, fmt::sprintf("Cannot create file %s (%s)", name, why));
    return fail();
  }
  bool durable = SyncFolderOf(name);
  int folderErr = errno;
  file->SetPath(name);
  ReleaseAll();  // the old file was flushed above; its inode goes with the handle
  if (!OpenFile(name, std::move(file))) return fail();
  if (!durable) {
    SetLastErr(6010, 0, fmt::sprintf("FlushFileBuffers failed %d", folderErr));
    return fail();
  }
  if (TraceOn) DLA("TDWTable.Rebuild done records=%d", RecordCount());
  return true;
}

void TDWTable::DumpTable() {
  DSA("Dumping table %s", fileName_);
  if (!block0_) return;
  const uint8_t* h = Header();
  DSA("signature=%s ver=%d", SignatureText(h), Ld16(h + hdr::Ver));
  DSA("numrecords=%d recsize=%d numblocks=%d filesize=%d autoinc=%d", HGet(hdr::NumRecords), HGet(hdr::RecSize),
      HGet(hdr::NumBlocks), HGet(hdr::FileSize), HGet(hdr::AutoInc));
  static const struct {
    const char* Name;
    int Offset;
  } chains[] = {{"data", hdr::Data}, {"blob", hdr::Blob}, {"index", hdr::Index}, {"spare", hdr::Spare}};
  // Walks are bounded by the chain's count and by the blocks the file has.
  int64_t blocksInFile = file_ ? file_->Size() / kBlockSize : 0;
  for (const auto& chain : chains) {
    int32_t num = HGet(chain.Offset + hdr::ChainNum);
    DSA("%s.num=%d .first=%d .last=%d", chain.Name, num, HGet(chain.Offset + hdr::ChainFirst),
        HGet(chain.Offset + hdr::ChainLast));
    int32_t n = HGet(chain.Offset + hdr::ChainFirst);
    for (int32_t ordinal = 1; n > 0 && ordinal <= num && ordinal <= blocksInFile; ++ordinal) {
      uint8_t head[kBlockHeaderSize];
      bool cached = n < cache_.NumBlocks();
      TCacheEntry* e = cached ? cache_.Lock(n) : nullptr;
      if (e) {
        std::memcpy(head, e->Image, sizeof head);
        cache_.Unlock(e);
      } else if (n >= blocksInFile || !file_->ReadAt(static_cast<int64_t>(n) * kBlockSize, head, sizeof head)) {
        DSA("%d: block %d outside the file", ordinal, n);
        break;
      }
      DSA("%d: bn=%d prev=%d next=%d freespace=%d", ordinal, Ld32(head + blk::Bn), Ld32(head + blk::Prev),
          Ld32(head + blk::Next), Ld16(head + blk::FreeSpace));
      n = Ld32(head + blk::Next);
    }
  }
}
