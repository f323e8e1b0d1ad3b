/*
 * Reads, writes, locks and syncs a table file through POSIX calls, and syncs folders and replaces,
 * removes or copies files by path. TTableFile::Open returns an object that owns the descriptor, or
 * null with the error in err. Data writes and syncs first ask TIOFaultPlan, whose process-wide
 * settings can cut a write short or refuse a sync to simulate a failing disk. A failed write,
 * truncate or sync of a TTableFile leaves its error both in the object and in a per-thread value
 * that LastWriteErrno returns.
 */
#include "storage/TableIO.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <vector>

#include "platform/Paths.h"

namespace {

// A negative budget means no limit; zero makes the next nonempty write fail.
std::atomic<int64_t> gWriteBudget{-1};
std::atomic<int> gFsyncCountdown{0};
std::atomic<int64_t> gBytesWritten{0};
std::atomic<int> gFsyncs{0};
std::atomic<int32_t> gBlockLimit{0};
std::atomic<int> gWriteError{ENOSPC};
// Successful writes do not reset this, so call ClearLastWriteErrno before the work whose error
// matters.
thread_local int tLastWriteErrno = 0;

// Keeps a failed write's error for LastWriteErrno; false.
bool WriteFailed(int& errnoField, int error) {
  errnoField = error;
  tLastWriteErrno = error;
  return false;
}

}  // namespace

void TIOFaultPlan::Arm(int64_t writeBytes, int fsyncNumber, int writeError) {
  gWriteError = writeError;
  gWriteBudget = writeBytes;
  gFsyncCountdown = fsyncNumber;
}

void TIOFaultPlan::Disarm() { Arm(-1, 0); }

void TIOFaultPlan::SetBlockLimit(int32_t blocks) { gBlockLimit = blocks; }
int32_t TIOFaultPlan::BlockLimit() { return gBlockLimit; }

void TIOFaultPlan::ResetCounts() {
  gBytesWritten = 0;
  gFsyncs = 0;
}

int64_t TIOFaultPlan::BytesWritten() { return gBytesWritten; }
int TIOFaultPlan::FsyncCount() { return gFsyncs; }

// Returns how much of a write may reach the file and charges it to the budget. With a budget of
// 100, a first write of 60 passes whole and a second gets 40, after which nothing more is allowed.
size_t TIOFaultPlan::AllowWrite(size_t count) {
  int64_t budget = gWriteBudget.load();
  size_t allowed = count;
  if (budget >= 0) {
    allowed = static_cast<size_t>(std::min<int64_t>(budget, static_cast<int64_t>(count)));
    gWriteBudget = budget - static_cast<int64_t>(allowed);
  }
  gBytesWritten += static_cast<int64_t>(allowed);
  return allowed;
}

int TIOFaultPlan::WriteError() { return gWriteError; }

// Refuses exactly one sync: with a countdown of 3 the first two pass, the third fails and later
// ones pass again. Refused syncs are counted too.
bool TIOFaultPlan::AllowFsync() {
  ++gFsyncs;
  int left = gFsyncCountdown.load();
  if (left <= 0) return true;
  gFsyncCountdown = left - 1;
  return left != 1;
}

std::unique_ptr<TTableFile> TTableFile::Open(const std::string& path, Mode mode, bool exclusive, int& err) {
  std::unique_ptr<TTableFile> file(new TTableFile);
  file->path_ = path;
  // O_TRUNC is left out on purpose of order: the file is emptied further down, once the lock and
  // the file type are settled.
  int flags = O_RDWR | O_CLOEXEC | (mode == CreateOrTruncate ? O_CREAT : 0);
  file->fd_ = ::open(path.c_str(), flags, 0600);
  if (file->fd_ < 0) {
    err = errno;
    return nullptr;
  }
  // LOCK_NB makes a lock held elsewhere an immediate error instead of a wait. On this and later
  // failures the unique_ptr closes the descriptor.
  if (exclusive && ::flock(file->fd_, LOCK_EX | LOCK_NB) != 0) {
    err = errno;
    return nullptr;
  }
  struct stat st;
  if (::fstat(file->fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    err = errno ? errno : EINVAL;
    return nullptr;
  }
  file->dev_ = st.st_dev;
  file->ino_ = st.st_ino;
  // Must stay behind the lock, or an exclusive open that is refused would already have emptied a
  // file in use.
  if (mode == CreateOrTruncate && ::ftruncate(file->fd_, 0) != 0) {
    err = errno;
    return nullptr;
  }
  err = 0;
  return file;
}

TTableFile::~TTableFile() {
  if (fd_ >= 0) ::close(fd_);  // also releases the lock
}

// Succeeds only when all bytes were read; reaching the end of the file first is reported as EIO,
// and the buffer may then be partly filled.
bool TTableFile::ReadAt(int64_t position, void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, count - done, position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      errno_ = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool TTableFile::WriteAt(int64_t position, const void* buffer, size_t count) {
  size_t allowed = TIOFaultPlan::AllowWrite(count);
  size_t done = 0;
  while (done < allowed) {
    ssize_t n = ::pwrite(fd_, static_cast<const char*>(buffer) + done, allowed - done, position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return WriteFailed(errno_, n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  // The allowed part has really been written by now, so the file looks as it would after a write
  // that broke off midway.
  if (allowed < count) return WriteFailed(errno_, TIOFaultPlan::WriteError());
  return true;
}

// Writes count buffers of size bytes each, one after another in the file from position on.
bool TTableFile::WriteManyAt(int64_t position, const uint8_t* const* buffers, size_t count, size_t size) {
  size_t allowed = TIOFaultPlan::AllowWrite(count * size);
  std::vector<iovec> parts;
  parts.reserve(count);
  // Gathers just the allowed bytes, so the last part may be short: three buffers of 4096 with 5000
  // allowed give parts of 4096 and 904.
  for (size_t i = 0, left = allowed; i < count && left > 0; ++i) {
    size_t n = std::min(size, left);
    parts.push_back({const_cast<uint8_t*>(buffers[i]), n});
    left -= n;
  }
  for (size_t first = 0; first < parts.size();) {
    // One pwritev call accepts at most IOV_MAX parts, so longer lists go out in batches.
    int batch = static_cast<int>(std::min<size_t>(parts.size() - first, IOV_MAX));
    ssize_t n = ::pwritev(fd_, parts.data() + first, batch, position);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return WriteFailed(errno_, n < 0 ? errno : EIO);
    position += n;
    // Skip what was written, shortening a part written only in part.
    for (size_t done = static_cast<size_t>(n); done > 0 && first < parts.size();) {
      // If 5000 bytes of two 4096-byte parts were written, the first part is finished and the
      // second shrinks to its last 3192 bytes.
      size_t take = std::min(done, parts[first].iov_len);
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + take;
      parts[first].iov_len -= take;
      done -= take;
      if (parts[first].iov_len == 0) ++first;
    }
  }
  if (allowed < count * size) return WriteFailed(errno_, TIOFaultPlan::WriteError());
  return true;
}

int64_t TTableFile::Size() {
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    errno_ = errno;
    return -1;
  }
  return st.st_size;
}

// Not subject to the fault plan, unlike WriteAt and Sync.
bool TTableFile::Truncate(int64_t size) {
  if (::ftruncate(fd_, size) == 0) return true;
  return WriteFailed(errno_, errno);
}

bool TTableFile::Sync() {
  if (!TIOFaultPlan::AllowFsync()) return WriteFailed(errno_, EIO);
  if (::fsync(fd_) == 0) return true;
  return WriteFailed(errno_, errno);
}

namespace table {

int LastWriteErrno() { return tLastWriteErrno; }
void ClearLastWriteErrno() { tLastWriteErrno = 0; }

// A file's own fsync need not make its directory entry durable, so a creation, rename or removal
// needs its folder synced as well. This draws on the same sync countdown as TTableFile::Sync.
bool SyncFolderOf(const std::string& path) {
  const std::string dir = ExtractFileDir(path);
  const char* folder = dir.empty() ? "." : dir.c_str();
  if (!TIOFaultPlan::AllowFsync()) {
    errno = tLastWriteErrno = EIO;
    return false;
  }
  int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc = ::fsync(fd);
  // Saved at once, because close can overwrite errno.
  int saved = errno;
  ::close(fd);
  if (rc != 0) tLastWriteErrno = saved;
  errno = saved;
  return rc == 0;
}

// An existing target is replaced in one step, but the change is durable only after the folder is
// synced.
bool ReplaceFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// A file that does not exist counts as removed.
bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

// Copies at most limit bytes; a longer source is cut there and the result is still true. The
// target is emptied first and is not synced here.
bool CopyWholeFile(const std::string& from, const std::string& to, int64_t limit) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int err = 0;
  auto out = TTableFile::Open(to, TTableFile::CreateOrTruncate, false, err);
  bool ok = out != nullptr;
  std::vector<char> buffer(1 << 16);
  for (int64_t position = 0; ok && position < limit;) {
    ssize_t n = ::read(in, buffer.data(), static_cast<size_t>(std::min<int64_t>(limit - position, buffer.size())));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // The end of the source leaves ok as it was, so a source shorter than limit is a complete
    // copy.
    if (n <= 0) break;
    ok = out->WriteAt(position, buffer.data(), static_cast<size_t>(n));
    position += n;
  }
  ::close(in);
  return ok;
}

}  // namespace table
