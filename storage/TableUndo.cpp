#include "storage/TableUndo.h"

#include <fmt/printf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

#include "core/ErrorRec.h"
#include "core/debug.h"
#include "storage/RawBytes.h"
#include "storage/TableFormat.h"
#include "storage/TableJournal.h"

namespace table {
namespace {

constexpr char kUndoMagic[8] = {'C', 'V', 'T', 'B', 'L', 'U', 'N', '2'};
constexpr char kOldUndoMagic[8] = {'C', 'V', 'T', 'B', 'L', 'U', 'N', '1'};
constexpr size_t kUndoBootBytes = 40;
constexpr size_t kUndoTableIdAt = 40, kUndoBootAt = 48, kHeadCrcAt = 88, kHead = 92;
// The earlier layout: no identity, the boot id at 40.
constexpr size_t kOldBootAt = 40, kOldHeadCrcAt = 84, kOldHead = 88;
constexpr size_t kRecordHead = 8;
constexpr int32_t kUndoRunMax = 256;  // blocks of one record

std::mutex gBootLock;
std::string gBootOverride;

bool SyncFailed(int err) {
  SetLastErr(6010, 0, fmt::sprintf("FlushFileBuffers failed %d", err));
  return false;
}

// What an open finds in the log beside a table.
struct TFound {
  bool Present = false;
  bool Usable = false;  // whole head, the table's
  bool SameBoot = false;
  int64_t SyncedLength = 0;
  std::vector<std::pair<int32_t, std::string>> Runs;  // first block, images
};

bool ReadLog(TTableFile& table, TFound& found) {
  int err = 0;
  auto log = TTableFile::Open(UndoPath(table.Path()), TTableFile::OpenExisting, false, err);
  if (!log) {
    if (err == ENOENT) return true;
    SetLastErr(6003, 0, fmt::sprintf("Cannot open file %s (%s)", UndoPath(table.Path()), ErrnoText(err)));
    return false;
  }
  found.Present = true;
  // Per period a block's synced image is logged once, in a record of its own
  // at worst: a longer log was not written for this table.
  const int64_t size = log->Size();
  const int64_t fileSize = table.Size();
  if (size < static_cast<int64_t>(kOldHead) ||
      size > BesideFileLimit(std::max<int64_t>(fileSize, 0), kHead, kRecordHead + 4))
    return true;
  std::vector<uint8_t> image(static_cast<size_t>(size));
  if (!log->ReadAt(0, image.data(), image.size())) return true;
  const uint8_t* head = image.data();
  const bool current = std::memcmp(head, kUndoMagic, sizeof kUndoMagic) == 0;
  if (!current && std::memcmp(head, kOldUndoMagic, sizeof kOldUndoMagic) != 0) return true;
  const size_t headBytes = current ? kHead : kOldHead, crcAt = current ? kHeadCrcAt : kOldHeadCrcAt;
  if (image.size() < headBytes || GetRaw<uint32_t>(head + 8) != kBlockSize || GetRaw<uint32_t>(head + crcAt) != Crc32(head, crcAt))
    return true;
  found.SyncedLength = GetRaw<int64_t>(head + 16);
  // Restoring cuts the file back to the synced length, never grows it.
  if (!IsTableLength(found.SyncedLength) || fileSize < found.SyncedLength) return true;
  const bool sameFile = GetRaw<uint64_t>(head + 24) == static_cast<uint64_t>(table.Device()) &&
                        GetRaw<uint64_t>(head + 32) == static_cast<uint64_t>(table.Inode());
  if (!sameFile) {
    // A copy: the table it names, which still reaches the synced length.
    const uint64_t id = current ? GetRaw<uint64_t>(head + kUndoTableIdAt) : 0;
    uint8_t fileId[sizeof id];
    if (id == 0 ||
        !table.ReadAt(kHeaderOffset + hdr::TableId, fileId, sizeof fileId) || GetRaw<uint64_t>(fileId) != id)
      return true;
  }
  found.Usable = true;
  std::string boot(reinterpret_cast<const char*>(head + (current ? kUndoBootAt : kOldBootAt)), kUndoBootBytes);
  boot.resize(std::strlen(boot.c_str()));
  found.SameBoot = boot == BootId();
  size_t at = headBytes;
  // Records up to the first that is torn.
  while (at + kRecordHead <= image.size()) {
    int32_t first = GetRaw<int32_t>(image.data() + at);
    int32_t count = GetRaw<int32_t>(image.data() + at + 4);
    if (first < 0 || count <= 0 || count > kUndoRunMax) break;
    size_t bytes = static_cast<size_t>(count) * kBlockSize;
    if (at + kRecordHead + bytes + 4 > image.size()) break;
    if (GetRaw<uint32_t>(image.data() + at + kRecordHead + bytes) != Crc32(image.data() + at, kRecordHead + bytes)) break;
    found.Runs.push_back({first, std::string(reinterpret_cast<const char*>(image.data() + at + kRecordHead), bytes)});
    at += kRecordHead + bytes + 4;
  }
  return true;
}

// Removes the log for good.
bool DropLog(const std::string& tablePath) {
  std::string path = UndoPath(tablePath);
  if (!RemoveFile(path)) {
    SetLastErr(6011, 0, fmt::sprintf("Cannot open file %s (%s)", path, ErrnoText(errno)));
    return false;
  }
  return SyncFolderOf(path) || SyncFailed(errno);
}

}  // namespace

std::string UndoPath(const std::string& tablePath) { return tablePath + ".undo"; }

std::string BootId() {
  {
    std::lock_guard<std::mutex> guard(gBootLock);
    if (!gBootOverride.empty()) return gBootOverride;
  }
  // Made once and never freed: a table closed by a background thread while
  // the program ends (the cache closer's) may still ask after the static
  // objects are gone.
  static const std::string* const real = [] {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return new std::string(id.substr(0, kUndoBootBytes));
  }();
  return *real;
}

void SetBootIdForTests(const std::string& id) {
  std::lock_guard<std::mutex> guard(gBootLock);
  gBootOverride = id.substr(0, kUndoBootBytes);
}

bool TUndoLog::Start(TTableFile& table, uint64_t tableId, int64_t syncedLength) {
  std::string path = UndoPath(table.Path());
  if (file_ && path != path_) Forget();
  if (!file_) {
    if (!(file_ = CreateBesideTable(path))) return false;
    path_ = path;
    folderUnsynced_ = true;
  }
  uint8_t head[kHead] = {};
  std::memcpy(head, kUndoMagic, sizeof kUndoMagic);
  PutRaw<uint32_t>(head + 8, kBlockSize);
  PutRaw<int64_t>(head + 16, syncedLength);
  PutRaw<uint64_t>(head + 24, static_cast<uint64_t>(table.Device()));
  PutRaw<uint64_t>(head + 32, static_cast<uint64_t>(table.Inode()));
  PutRaw<uint64_t>(head + kUndoTableIdAt, tableId);
  std::string boot = BootId();
  std::memcpy(head + kUndoBootAt, boot.data(), std::min(boot.size(), kUndoBootBytes));
  PutRaw<uint32_t>(head + kHeadCrcAt, Crc32(head, kHeadCrcAt));
  // The file is empty: nothing of an earlier period follows the new head.
  if (!file_->WriteAt(0, head, sizeof head)) {
    SetLastErr(6014, 0, fmt::sprintf("Cannot write block %d file position %d", 0, 0));
    TDoErrorRec failure = LastErr();
    file_.reset();
    RemoveFile(path);
    LastErr() = failure;
    return false;
  }
  end_ = kHead;
  return true;
}

bool TUndoLog::AppendImages(TTableFile& table, const std::vector<int32_t>& blocks) {
  // Runs of consecutive blocks, each read from the table in one piece.
  std::vector<uint8_t> buffer;
  for (size_t i = 0; i < blocks.size();) {
    size_t j = i + 1;
    while (j < blocks.size() && blocks[j] == blocks[j - 1] + 1 && static_cast<int32_t>(j - i) < kUndoRunMax) ++j;
    int32_t first = blocks[i], count = static_cast<int32_t>(j - i);
    size_t bytes = static_cast<size_t>(count) * kBlockSize;
    buffer.resize(kRecordHead + bytes + 4);
    PutRaw<int32_t>(buffer.data(), first);
    PutRaw<int32_t>(buffer.data() + 4, count);
    int64_t position = static_cast<int64_t>(first) * kBlockSize;
    if (!table.ReadAt(position, buffer.data() + kRecordHead, bytes)) {
      SetLastErr(6013, 0, fmt::sprintf("Cannot read block %d file position %d", first, position));
      return false;
    }
    PutRaw<uint32_t>(buffer.data() + kRecordHead + bytes, Crc32(buffer.data(), kRecordHead + bytes));
    if (!file_->WriteAt(end_, buffer.data(), buffer.size())) {
      // A torn record is ignored when read; the next one overwrites it.
      SetLastErr(6014, 0, fmt::sprintf("Cannot write block %d file position %d", first, end_));
      return false;
    }
    end_ += static_cast<int64_t>(buffer.size());
    i = j;
  }
  return true;
}

bool TUndoLog::SyncLog() {
  // Head and records reach the disk together, before the table is touched;
  // a new file must also be findable after a crash.
  if (!file_->Sync()) return SyncFailed(file_->Errno());
  if (folderUnsynced_) {
    if (!SyncFolderOf(path_)) return SyncFailed(errno);
    folderUnsynced_ = false;
  }
  return true;
}

bool TUndoLog::Add(TTableFile& table, uint64_t tableId, int64_t syncedLength, const std::vector<int32_t>& blocks) {
  if (!started_) {
    if (!Start(table, tableId, syncedLength)) return false;
  } else if (blocks.empty()) {
    pending_ = true;  // all it overwrites is logged already: no fsync
    return true;
  }
  const int64_t end = end_;
  if (!AppendImages(table, blocks) || !SyncLog()) {
    end_ = end;
    return false;
  }
  started_ = true;
  pending_ = true;
  return true;
}

bool TUndoLog::Commit(TTableFile& table, uint64_t tableId, int64_t syncedLength, const std::vector<int32_t>& ahead) {
  if (!pending_) return true;
  pending_ = false;
  started_ = false;
  end_ = 0;
  // Removed instead when it cannot be emptied: the period's images must not
  // outlive the sync.
  if (!file_ || !file_->Truncate(0)) {
    file_.reset();
    return DropLog(table.Path());
  }
  if (!ahead.empty()) {
    if (Start(table, tableId, syncedLength) && AppendImages(table, ahead) && SyncLog()) {
      started_ = true;
      return true;
    }
    // Not logged ahead: emptied, the next flush logs what it overwrites.
    end_ = 0;
    if (!file_ || !file_->Truncate(0)) {
      file_.reset();
      return DropLog(table.Path());
    }
  }
  return file_->Sync() || SyncFailed(file_->Errno());
}

void TUndoLog::Forget() {
  // Nothing pending: at most synced images, which undo nothing.
  if (file_ && !pending_) RemoveFile(path_);
  file_.reset();
  end_ = 0;
  started_ = false;
  pending_ = false;
  folderUnsynced_ = false;
}

bool RecoverAtOpen(TTableFile& table) {
  TFound found;
  if (!ReadLog(table, found)) return false;
  bool sameBoot = found.Usable && found.SameBoot;
  // A flush the process did not finish: undone when the machine stayed up;
  // after a power loss the undo log takes the table further back anyway.
  if (RecoverJournal(table, sameBoot) == TJournalResult::Failed) return false;
  if (!found.Present) return true;
  if (found.Usable && !sameBoot) {
    DSA("Restoring table %s to its last sync", table.Path());
    for (const auto& [first, images] : found.Runs) {
      int64_t position = static_cast<int64_t>(first) * kBlockSize;
      if (position + static_cast<int64_t>(images.size()) > found.SyncedLength) continue;
      if (!table.WriteAt(position, images.data(), images.size())) {
        SetLastErr(6014, 0, fmt::sprintf("Cannot write block %d file position %d", first, position));
        return false;
      }
    }
    if (!table.Truncate(found.SyncedLength)) {
      SetLastErr(6014, 0, fmt::sprintf("Cannot write block %d file position %d",
                                       static_cast<int32_t>(found.SyncedLength / kBlockSize), found.SyncedLength));
      return false;
    }
  }
  // Whatever the file holds now is made durable before the log goes.
  if (!table.Sync()) return SyncFailed(table.Errno());
  return DropLog(table.Path());
}

bool UndoLogIdle(const std::string& tablePath) {
  int err = 0;
  auto table = TTableFile::Open(tablePath, TTableFile::OpenExisting, false, err);
  if (!table) {
    struct stat info;
    return ::stat(UndoPath(tablePath).c_str(), &info) != 0;
  }
  TFound found;
  if (!ReadLog(*table, found)) return false;
  if (!found.Usable) return true;  // an open neither restores nor cuts anything
  if (found.SyncedLength != table->Size()) return false;
  std::string current;
  for (const auto& [first, images] : found.Runs) {
    current.resize(images.size());
    if (!table->ReadAt(static_cast<int64_t>(first) * kBlockSize, current.data(), current.size()) || current != images)
      return false;
  }
  return true;
}

}  // namespace table
