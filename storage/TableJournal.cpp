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

namespace table {
namespace {

constexpr char kJournalMagic[8] = {'C', 'V', 'T', 'B', 'L', 'J', 'R', '1'};
constexpr size_t kJournalHead = 48;
constexpr size_t kRunHead = 8;
constexpr size_t kCrcOffset = 40;
constexpr size_t kFlagsOffset = 44;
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

bool TJournalWriter::Write(TTableFile& table, int64_t oldLength, const std::vector<int32_t>& blocks,
                           const std::vector<const uint8_t*>& images, bool durable) {
  std::vector<std::pair<int32_t, int32_t>> runs = Runs(blocks);
  uint8_t head[kJournalHead] = {};
  std::memcpy(head, kJournalMagic, sizeof kJournalMagic);
  PutRaw<uint32_t>(head + 8, table::kBlockSize);
  PutRaw<uint32_t>(head + 12, static_cast<uint32_t>(runs.size()));
  PutRaw<int64_t>(head + 16, oldLength);
  PutRaw<uint64_t>(head + 24, static_cast<uint64_t>(table.Device()));
  PutRaw<uint64_t>(head + 32, static_cast<uint64_t>(table.Inode()));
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
  // The runs go through one buffer, each its head and then its old images
  // (from memory when the caller kept them, else read from the table in
  // one piece), written in as few calls as the buffer allows. The head in
  // the file stays committed (not whole) meanwhile.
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
    const size_t bytes = kRunHead + static_cast<size_t>(count) * table::kBlockSize;
    if (used + bytes > kBatchBytes && !writeOut()) return Fail();
    if (buffer_.size() < used + bytes) buffer_.resize(used + bytes);
    uint8_t* run = buffer_.data() + used;
    PutRaw<int32_t>(run, first);
    PutRaw<int32_t>(run + 4, count);
    const bool kept = !images.empty() && std::all_of(images.begin() + next, images.begin() + next + count,
                                                      [](const uint8_t* image) { return image != nullptr; });
    if (kept) {
      for (int32_t i = 0; i < count; ++i)
        std::memcpy(run + kRunHead + static_cast<size_t>(i) * table::kBlockSize, images[next + i], table::kBlockSize);
    } else if (int64_t position = static_cast<int64_t>(first) * table::kBlockSize;
               !table.ReadAt(position, run + kRunHead, bytes - kRunHead)) {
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

TJournalResult RollbackJournal(TTableFile& table, bool trustUnsynced) {
  std::string path = JournalPath(table.Path());
  int err = 0;
  auto journal = TTableFile::Open(path, TTableFile::OpenExisting, false, err);
  if (!journal) {
    if (err == ENOENT) return TJournalResult::None;
    SetLastErr(6003, 0, fmt::sprintf("Cannot open file %s (%s)", path, ErrnoText(err)));
    return TJournalResult::Failed;
  }
  // The whole journal is checked before a byte of the table is written.
  int64_t size = journal->Size();
  std::vector<uint8_t> image;
  bool valid = size >= static_cast<int64_t>(kJournalHead) && size <= (int64_t{1} << 32);
  if (valid) {
    image.resize(static_cast<size_t>(size));
    valid = journal->ReadAt(0, image.data(), image.size());
  }
  std::vector<std::pair<size_t, int32_t>> runs;  // {offset of the images, first block}
  if (valid) {
    uint32_t crc = GetRaw<uint32_t>(image.data() + kCrcOffset);
    PutRaw<uint32_t>(image.data() + kCrcOffset, 0);
    valid = std::memcmp(image.data(), kJournalMagic, sizeof kJournalMagic) == 0 &&
            GetRaw<uint32_t>(image.data() + 8) == table::kBlockSize && Crc32(image.data(), image.size()) == crc;
    size_t at = kJournalHead;
    for (uint32_t i = 0, count = GetRaw<uint32_t>(image.data() + 12); valid && i < count; ++i) {
      valid = at + kRunHead <= image.size();
      int32_t blocks = valid ? GetRaw<int32_t>(image.data() + at + 4) : 0;
      valid = valid && blocks > 0 && blocks <= kJournalRunMax &&
              at + kRunHead + static_cast<size_t>(blocks) * table::kBlockSize <= image.size();
      if (valid) runs.push_back({at + kRunHead, GetRaw<int32_t>(image.data() + at)});
      at += kRunHead + static_cast<size_t>(blocks) * table::kBlockSize;
    }
    valid = valid && at == image.size();
  }
  journal.reset();
  bool sameFile = valid && GetRaw<uint64_t>(image.data() + 24) == static_cast<uint64_t>(table.Device()) &&
                  GetRaw<uint64_t>(image.data() + 32) == static_cast<uint64_t>(table.Inode());
  bool trusted = valid && (trustUnsynced || !(GetRaw<uint32_t>(image.data() + kFlagsOffset) & kUnsynced));
  if (!valid || !sameFile || !trusted) {
    // Torn while it was written (the table was not yet touched), left
    // beside a file that has since been replaced, or written without fsync
    // before the machine went down (the undo log restores the table then):
    // nothing to undo.
    if (TraceOn) DSA("Discarding journal %s", path);
    if (!CommitJournal(table.Path())) return TJournalResult::Failed;
    return TJournalResult::Discarded;
  }
  DSA("Rolling back table %s to its last flush", table.Path());
  int64_t oldLength = GetRaw<int64_t>(image.data() + 16);
  for (const auto& [offset, first] : runs) {
    int32_t blocks = GetRaw<int32_t>(image.data() + offset - 4);
    int64_t position = static_cast<int64_t>(first) * table::kBlockSize;
    size_t bytes = static_cast<size_t>(blocks) * table::kBlockSize;
    if (first < 0 || position + static_cast<int64_t>(bytes) > oldLength) continue;
    if (!table.WriteAt(position, image.data() + offset, bytes)) {
      SetLastErr(6014, 0, fmt::sprintf("Cannot write block %d file position %d", first, position));
      return TJournalResult::Failed;
    }
  }
  if (!table.Truncate(oldLength)) {
    SetLastErr(6014, 0, fmt::sprintf("Cannot write block %d file position %d",
                                     static_cast<int32_t>(oldLength / table::kBlockSize), oldLength));
    return TJournalResult::Failed;
  }
  if (!table.Sync()) {
    SetLastErr(6010, 0, fmt::sprintf("FlushFileBuffers failed %d", table.Errno()));
    return TJournalResult::Failed;
  }
  if (!CommitJournal(table.Path())) return TJournalResult::Failed;
  return TJournalResult::RolledBack;
}

}  // namespace table
