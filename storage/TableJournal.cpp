#include "storage/TableJournal.h"

#include <fmt/printf.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/ErrorRec.h"
#include "core/debug.h"
#include "storage/RawBytes.h"
#include "storage/TableFormat.h"
#include "storage/TableUndo.h"

namespace table {
namespace {

constexpr char kJournalMagic[8] = {'C', 'V', 'T', 'B', 'L', 'J', 'R', '2'};
constexpr char kOldJournalMagic[8] = {'C', 'V', 'T', 'B', 'L', 'J', 'R', '1'};
constexpr size_t kJournalHead = 104;
constexpr size_t kOldLengthAt = 16, kNewLengthAt = 24, kDeviceAt = 32, kInodeAt = 40, kTableIdAt = 48,
                 kBootAt = 56, kBootBytes = 40, kCrcOffset = 96, kFlagsOffset = 100;
// The earlier layout: old length at 16, device at 24, inode at 32.
constexpr size_t kOldJournalHead = 48, kOldCrcOffset = 40, kOldFlagsOffset = 44;
constexpr size_t kRunHead = 8;
constexpr uint32_t kUnsynced = 1;
constexpr int32_t kJournalRunMax = 256;  // blocks read and written by one call
constexpr size_t kKeptBuffer = 16 * table::kBlockSize;
constexpr size_t kBatchBytes = 1 << 20;  // journal bytes written by one call

// The runs of consecutive block numbers in an ascending list, each at most
// kJournalRunMax long: {first block, count}.
std::vector<std::pair<int32_t, int32_t>> Runs(const std::vector<int32_t>& blocks) {
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (int32_t b : blocks) {
    if (!runs.empty() && runs.back().first + runs.back().second == b && runs.back().second < kJournalRunMax)
      ++runs.back().second;
    else
      runs.push_back({b, 1});
  }
  return runs;
}

}  // namespace

uint32_t Crc32(const void* data, size_t size, uint32_t crc) {
  // zlib's: the same CRC-32, several times faster than a table lookup per
  // byte, which matters because every flush checksums the blocks it saves.
  auto p = static_cast<const Bytef*>(data);
  uLong value = crc;
  while (size > 0) {
    const uInt piece = static_cast<uInt>(std::min<size_t>(size, uInt{1} << 30));
    value = crc32(value, p, piece);
    p += piece;
    size -= piece;
  }
  return static_cast<uint32_t>(value);
}

std::string JournalPath(const std::string& tablePath) { return tablePath + ".journal"; }

std::unique_ptr<TTableFile> CreateBesideTable(const std::string& path) {
  int err = 0;
  std::unique_ptr<TTableFile> file = TTableFile::Open(path, TTableFile::CreateOrTruncate, false, err);
  if (!file) SetLastErr(6011, 0, fmt::sprintf("Cannot open file %s (%s)", path, ErrnoText(err)));
  return file;
}

bool TJournalWriter::Write(TTableFile& table, const TJournalFlush& flush, bool durable) {
  const std::vector<int32_t>& blocks = flush.Blocks;
  std::vector<std::pair<int32_t, int32_t>> runs = Runs(blocks);
  uint8_t head[kJournalHead] = {};
  std::memcpy(head, kJournalMagic, sizeof kJournalMagic);
  PutRaw<uint32_t>(head + 8, table::kBlockSize);
  PutRaw<uint32_t>(head + 12, static_cast<uint32_t>(runs.size()));
  PutRaw<int64_t>(head + kOldLengthAt, flush.OldLength);
  PutRaw<int64_t>(head + kNewLengthAt, flush.NewLength);
  PutRaw<uint64_t>(head + kDeviceAt, static_cast<uint64_t>(table.Device()));
  PutRaw<uint64_t>(head + kInodeAt, static_cast<uint64_t>(table.Inode()));
  PutRaw<uint64_t>(head + kTableIdAt, flush.TableId);
  const std::string boot = BootId();
  std::memcpy(head + kBootAt, boot.data(), std::min(boot.size(), kBootBytes));
  PutRaw<uint32_t>(head + kFlagsOffset, durable ? 0 : kUnsynced);
  uint32_t crc = Crc32(head, sizeof head);

  std::string path = JournalPath(table.Path());
  if (file_ && path != path_) Close();
  bool created = false;
  if (!file_) {
    if (!(file_ = CreateBesideTable(path))) return false;
    path_ = path;
    length_ = 0;
    committed_ = true;
    created = true;
  }
  // The runs go through one buffer, each its head (with the checksums of
  // the new images) and then its old images (from memory when the caller
  // kept them, else read from the table in one piece), written in as few
  // calls as the buffer allows. The head in the file stays committed (not
  // whole) meanwhile.
  const std::vector<const uint8_t*>& images = flush.OldImages;
  int64_t at = kJournalHead;
  size_t used = 0;
  auto writeOut = [&] {
    if (used == 0) return true;
    crc = Crc32(buffer_.data(), used, crc);
    if (!file_->WriteAt(at, buffer_.data(), used)) {
      SetLastErr(6014, 0, fmt::sprintf("Cannot write block %d file position %d", GetRaw<int32_t>(buffer_.data()), at));
      return false;
    }
    at += static_cast<int64_t>(used);
    used = 0;
    return true;
  };
  size_t next = 0;  // the first block of the run in `blocks`
  for (const auto& [first, count] : runs) {
    const size_t runHead = kRunHead + 4 * static_cast<size_t>(count);
    const size_t bytes = runHead + static_cast<size_t>(count) * table::kBlockSize;
    if (used + bytes > kBatchBytes && !writeOut()) return Fail();
    if (buffer_.size() < used + bytes) buffer_.resize(used + bytes);
    uint8_t* run = buffer_.data() + used;
    PutRaw<int32_t>(run, first);
    PutRaw<int32_t>(run + 4, count);
    for (int32_t i = 0; i < count; ++i)
      PutRaw<uint32_t>(run + kRunHead + 4 * static_cast<size_t>(i), Crc32(flush.NewImages[next + i], table::kBlockSize));
    const bool kept = !images.empty() && std::all_of(images.begin() + next, images.begin() + next + count,
                                                      [](const uint8_t* image) { return image != nullptr; });
    if (kept) {
      for (int32_t i = 0; i < count; ++i)
        std::memcpy(run + runHead + static_cast<size_t>(i) * table::kBlockSize, images[next + i], table::kBlockSize);
    } else if (int64_t position = static_cast<int64_t>(first) * table::kBlockSize;
               !table.ReadAt(position, run + runHead, bytes - runHead)) {
      SetLastErr(6013, 0, fmt::sprintf("Cannot read block %d file position %d", first, position));
      return Fail();
    }
    used += bytes;
    next += static_cast<size_t>(count);
  }
  if (!writeOut()) return Fail();
  // A reader takes the journal for whole only when it ends with its last run.
  if (length_ > at && !file_->Truncate(at)) {
    SetLastErr(6014, 0, fmt::sprintf("Cannot write block %d file position %d", 0, at));
    return Fail();
  }
  length_ = at;
  // A big flush's buffer is not kept by every open table.
  if (buffer_.size() > kKeptBuffer) std::vector<uint8_t>().swap(buffer_);
  PutRaw<uint32_t>(head + kCrcOffset, crc);
  committed_ = false;
  if (!file_->WriteAt(0, head, sizeof head)) {
    SetLastErr(6014, 0, fmt::sprintf("Cannot write block %d file position %d", 0, 0));
    return Fail();
  }
  if (!durable) return true;
  if (!file_->Sync()) {
    SetLastErr(6010, 0, fmt::sprintf("FlushFileBuffers failed %d", file_->Errno()));
    return Fail();
  }
  // The journal must be findable after a crash before the table is touched.
  if (created && !SyncFolderOf(path)) {
    SetLastErr(6010, 0, fmt::sprintf("FlushFileBuffers failed %d", errno));
    return Fail();
  }
  return true;
}

bool TJournalWriter::Commit(bool durable) {
  if (!file_) return true;
  // One byte of the magic: a write of one byte happens whole or not at all,
  // so a failed commit leaves the journal whole for the rollback.
  static const uint8_t zero = 0;
  if (!file_->WriteAt(0, &zero, 1)) {
    SetLastErr(6014, 0, fmt::sprintf("Cannot write block %d file position %d", 0, 0));
    file_.reset();  // left as it is: the caller rolls the flush back
    return false;
  }
  committed_ = true;
  if (durable && !file_->Sync()) {
    SetLastErr(6010, 0, fmt::sprintf("FlushFileBuffers failed %d", file_->Errno()));
    return Fail();
  }
  return true;
}

bool TJournalWriter::Fail() {
  // Nothing of the table has been touched on the journal's behalf yet.
  TDoErrorRec failure = LastErr();
  file_.reset();
  RemoveFile(path_);
  committed_ = true;
  LastErr() = failure;
  return false;
}

void TJournalWriter::Close() {
  if (file_ && committed_) RemoveFile(path_);
  file_.reset();
  length_ = 0;
  committed_ = true;
}

bool CommitJournal(const std::string& tablePath, bool durable) {
  std::string path = JournalPath(tablePath);
  if (!RemoveFile(path)) {
    SetLastErr(6011, 0, fmt::sprintf("Cannot open file %s (%s)", path, ErrnoText(errno)));
    return false;
  }
  if (durable && !SyncFolderOf(path)) {
    SetLastErr(6010, 0, fmt::sprintf("FlushFileBuffers failed %d", errno));
    return false;
  }
  return true;
}

namespace {

// A whole journal as read from its file, either layout.
struct TJournal {
  bool Current = false;  // the current layout, else the earlier one
  int64_t OldLength = 0, NewLength = 0;
  uint64_t Device = 0, Inode = 0, TableId = 0;
  std::string Boot;
  bool Unsynced = false;
  struct TRun {
    int32_t First, Count;
    size_t NewCrcs;  // where the run's checksums of the new images are (current layout)
    size_t Images;   // where its old images are
  };
  std::vector<TRun> Runs;
  std::vector<uint8_t> Bytes;
};

// Reads the journal beside the table. False with the thread's last error
// when it cannot be read; `found` false when there is none; `whole` false
// when it is torn, committed, of another block size, or longer than any
// journal of the table could be (nothing to undo).
bool ReadJournal(TTableFile& table, bool& found, bool& whole, TJournal& j) {
  found = whole = false;
  const std::string path = JournalPath(table.Path());
  int err = 0;
  auto file = TTableFile::Open(path, TTableFile::OpenExisting, false, err);
  if (!file) {
    if (err == ENOENT) return true;
    SetLastErr(6003, 0, fmt::sprintf("Cannot open file %s (%s)", path, ErrnoText(err)));
    return false;
  }
  found = true;
  // The whole journal is checked before a byte of the table is written. It
  // holds at most one image of each block the table has, each with a run
  // head and a checksum.
  const int64_t size = file->Size();
  const int64_t limit = BesideFileLimit(std::max<int64_t>(table.Size(), 0), kJournalHead, kRunHead + 4);
  if (size < static_cast<int64_t>(kOldJournalHead) || size > limit) return true;
  std::vector<uint8_t>& image = j.Bytes;
  image.resize(static_cast<size_t>(size));
  if (!file->ReadAt(0, image.data(), image.size())) return true;
  j.Current = std::memcmp(image.data(), kJournalMagic, sizeof kJournalMagic) == 0;
  if (!j.Current && std::memcmp(image.data(), kOldJournalMagic, sizeof kOldJournalMagic) != 0) return true;
  const size_t headBytes = j.Current ? kJournalHead : kOldJournalHead;
  const size_t crcAt = j.Current ? kCrcOffset : kOldCrcOffset;
  if (image.size() < headBytes || GetRaw<uint32_t>(image.data() + 8) != table::kBlockSize) return true;
  const uint32_t crc = GetRaw<uint32_t>(image.data() + crcAt);
  PutRaw<uint32_t>(image.data() + crcAt, 0);
  if (Crc32(image.data(), image.size()) != crc) return true;
  const uint8_t* head = image.data();
  if (j.Current) {
    j.OldLength = GetRaw<int64_t>(head + kOldLengthAt);
    j.NewLength = GetRaw<int64_t>(head + kNewLengthAt);
    j.Device = GetRaw<uint64_t>(head + kDeviceAt);
    j.Inode = GetRaw<uint64_t>(head + kInodeAt);
    j.TableId = GetRaw<uint64_t>(head + kTableIdAt);
    j.Boot.assign(reinterpret_cast<const char*>(head + kBootAt), kBootBytes);
    j.Boot.resize(std::strlen(j.Boot.c_str()));
    j.Unsynced = GetRaw<uint32_t>(head + kFlagsOffset) & kUnsynced;
  } else {
    j.OldLength = GetRaw<int64_t>(head + 16);
    j.Device = GetRaw<uint64_t>(head + 24);
    j.Inode = GetRaw<uint64_t>(head + 32);
    j.Unsynced = GetRaw<uint32_t>(head + kOldFlagsOffset) & kUnsynced;
  }
  size_t at = headBytes;
  for (uint32_t i = 0, count = GetRaw<uint32_t>(head + 12); i < count; ++i) {
    if (at + kRunHead > image.size()) return true;
    const int32_t first = GetRaw<int32_t>(image.data() + at);
    const int32_t blocks = GetRaw<int32_t>(image.data() + at + 4);
    if (blocks <= 0 || blocks > kJournalRunMax) return true;
    const size_t crcs = j.Current ? 4 * static_cast<size_t>(blocks) : 0;
    const size_t images = at + kRunHead + crcs;
    if (images + static_cast<size_t>(blocks) * table::kBlockSize > image.size()) return true;
    j.Runs.push_back({first, blocks, at + kRunHead, images});
    at = images + static_cast<size_t>(blocks) * table::kBlockSize;
  }
  whole = at == image.size();
  return true;
}

// Empty when what the journal declares is a flush of a table file that can
// be: lengths a table may have, blocks below the old length, and a file no
// shorter than that (a rollback only ever cuts the file back, it never
// grows it); else what is wrong. Checked before anything is written, so
// that a crafted journal can neither grow the file nor write outside it.
std::string OutsideTheTable(int64_t fileSize, const TJournal& j) {
  if (!IsTableLength(j.OldLength)) return fmt::sprintf("it names an old length of %d bytes", j.OldLength);
  if (j.Current && (!IsTableLength(j.NewLength) || j.NewLength < j.OldLength))
    return fmt::sprintf("it names a flush from %d to %d bytes", j.OldLength, j.NewLength);
  if (fileSize < j.OldLength)
    return fmt::sprintf("the file is %d bytes long, shorter than the %d bytes it would be cut back to", fileSize,
                        j.OldLength);
  const int64_t oldBlocks = j.OldLength / kBlockSize;
  for (const TJournal::TRun& run : j.Runs)
    if (run.First < 0 || run.First + static_cast<int64_t>(run.Count) > oldBlocks)
      return fmt::sprintf("it holds blocks %d to %d of a file of %d blocks", run.First, run.First + run.Count - 1,
                          oldBlocks);
  return {};
}

// Empty when the journal is the table's, as the top of TableJournal.h says;
// else why not.
std::string NotTheTables(TTableFile& table, const TJournal& j) {
  const bool sameFile = j.Device == static_cast<uint64_t>(table.Device()) &&
                        j.Inode == static_cast<uint64_t>(table.Inode());
  if (!j.Current) return sameFile ? std::string() : "left beside a file that has since been replaced";
  const int64_t size = table.Size();
  if (size < j.OldLength || size > j.NewLength)
    return fmt::sprintf("the file is %d bytes long, the flush went from %d to %d", size, j.OldLength, j.NewLength);
  const bool headerJournaled = !j.Runs.empty() && j.Runs.front().First == 0;
  if (!headerJournaled) {
    // The flush left block 0 alone: the file's header is the one the
    // journal was written against.
    uint8_t id[sizeof(uint64_t)];
    if (!table.ReadAt(table::kHeaderOffset + table::hdr::TableId, id, sizeof id) || GetRaw<uint64_t>(id) != j.TableId)
      return "the journal is another table's";
  }
  if (sameFile) return {};  // a block may be torn by a write cut short
  std::vector<uint8_t> block(table::kBlockSize);
  for (const TJournal::TRun& run : j.Runs) {
    for (int32_t i = 0; i < run.Count; ++i) {
      const int32_t n = run.First + i;
      const uint8_t* old = j.Bytes.data() + run.Images + static_cast<size_t>(i) * table::kBlockSize;
      if (n < 0 || !table.ReadAt(static_cast<int64_t>(n) * table::kBlockSize, block.data(), block.size()))
        return fmt::sprintf("block %d cannot be read", n);
      if (std::memcmp(block.data(), old, block.size()) != 0 &&
          Crc32(block.data(), block.size()) != GetRaw<uint32_t>(j.Bytes.data() + run.NewCrcs + 4 * static_cast<size_t>(i)))
        return fmt::sprintf("block %d holds neither its image before the flush nor after it", n);
    }
  }
  return {};
}

// Writes the old images back and cuts the file to its old length; the
// journal goes once that is durable.
TJournalResult Apply(TTableFile& table, const TJournal& j) {
  DSA("Rolling back table %s to its last flush", table.Path());
  for (const TJournal::TRun& run : j.Runs) {
    int64_t position = static_cast<int64_t>(run.First) * table::kBlockSize;
    size_t bytes = static_cast<size_t>(run.Count) * table::kBlockSize;
    if (run.First < 0 || position + static_cast<int64_t>(bytes) > j.OldLength) continue;
    if (!table.WriteAt(position, j.Bytes.data() + run.Images, bytes)) {
      SetLastErr(6014, 0, fmt::sprintf("Cannot write block %d file position %d", run.First, position));
      return TJournalResult::Failed;
    }
  }
  if (!table.Truncate(j.OldLength)) {
    SetLastErr(6014, 0, fmt::sprintf("Cannot write block %d file position %d",
                                     static_cast<int32_t>(j.OldLength / table::kBlockSize), j.OldLength));
    return TJournalResult::Failed;
  }
  if (!table.Sync()) {
    SetLastErr(6010, 0, fmt::sprintf("FlushFileBuffers failed %d", table.Errno()));
    return TJournalResult::Failed;
  }
  if (!CommitJournal(table.Path())) return TJournalResult::Failed;
  return TJournalResult::RolledBack;
}

TJournalResult Discard(TTableFile& table, const std::string& why) {
  if (TraceOn) DSA("Discarding journal %s (%s)", JournalPath(table.Path()), why);
  if (!CommitJournal(table.Path())) return TJournalResult::Failed;
  return TJournalResult::Discarded;
}

}  // namespace

TJournalResult RollbackJournal(TTableFile& table) {
  bool found = false, whole = false;
  TJournal j;
  if (!ReadJournal(table, found, whole, j)) return TJournalResult::Failed;
  if (!found) return TJournalResult::None;
  // Torn while it was written: the table was not yet touched.
  if (!whole) return Discard(table, "nothing to undo");
  if (std::string why = OutsideTheTable(table.Size(), j); !why.empty()) return Discard(table, why);
  return Apply(table, j);
}

TJournalResult RecoverJournal(TTableFile& table, bool oldUnsyncedTrusted) {
  bool found = false, whole = false;
  TJournal j;
  if (!ReadJournal(table, found, whole, j)) return TJournalResult::Failed;
  if (!found) return TJournalResult::None;
  // Torn or committed: the table was not yet touched, or the flush is done.
  if (!whole) return Discard(table, "nothing to undo");
  if (std::string why = OutsideTheTable(table.Size(), j); !why.empty()) return Discard(table, why);
  // Written without fsync before the machine went down: the undo log
  // restores the table then.
  if (j.Unsynced && !(j.Current ? j.Boot == BootId() : oldUnsyncedTrusted))
    return Discard(table, "written before the machine went down");
  if (std::string why = NotTheTables(table, j); !why.empty()) return Discard(table, why);
  return Apply(table, j);
}

}  // namespace table
