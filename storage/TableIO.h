// The file layer under the table engine: positioned reads and writes,
// fsync, the exclusive lock of a table file, and the directory operations
// that make a replacement atomic.
//
// Every write and fsync of the engine (table files, journals, rebuilt
// files, folders, backup archives) goes through here, so a test can make
// the layer fail: a write budget after which writes fail with the error a
// full disk or a failing one gives (ENOSPC by default, or EIO, EDQUOT,
// EFBIG; the write that crosses it stores only the bytes within it, and
// every later one fails until the plan is disarmed), and a failure of the
// Nth fsync (EIO). The plan is process-wide; tests arm it around one
// operation, or for a whole server process (the server tests' helper).
//
// Errors are returned as false with the reason in errno() of the object (or
// errno for the free functions); nothing here sets the thread's last error.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>

class TIOFaultPlan {
 public:
  // Writes fail with `writeError` once `writeBytes` more bytes have been
  // written (-1: never); the `fsyncNumber`th fsync from now fails (0: none).
  static void Arm(int64_t writeBytes, int fsyncNumber, int writeError = ENOSPC);
  static void Disarm();
  // Tables may not grow past this many blocks (0: only the 2 GiB limit),
  // so that a test meets "Table file full" without a 2 GiB file.
  static void SetBlockLimit(int32_t blocks);
  static int32_t BlockLimit();
  // Counters since the last ResetCounts, for tests that sweep every point.
  static void ResetCounts();
  static int64_t BytesWritten();
  static int FsyncCount();

  // Used by the layer itself: how many of `count` bytes may be written now
  // (fewer: the rest fails with WriteError), and whether this fsync may
  // succeed.
  static size_t AllowWrite(size_t count);
  static int WriteError();
  static bool AllowFsync();
};

class TTableFile {
 public:
  enum Mode { OpenExisting, CreateOrTruncate };
  // Opens (or creates and truncates) the file for reading and writing. With
  // `exclusive` the file is locked against every other opener first (the
  // lock is taken before truncating, so a table in use is never cut short).
  // Null with `err` set on failure.
  static std::unique_ptr<TTableFile> Open(const std::string& path, Mode mode, bool exclusive, int& err);
  ~TTableFile();
  TTableFile(const TTableFile&) = delete;
  TTableFile& operator=(const TTableFile&) = delete;

  const std::string& Path() const { return path_; }
  void SetPath(const std::string& path) { path_ = path; }  // after a rename
  int Errno() const { return errno_; }
  dev_t Device() const { return dev_; }
  ino_t Inode() const { return ino_; }

  bool ReadAt(int64_t position, void* buffer, size_t count);  // all or false
  bool WriteAt(int64_t position, const void* buffer, size_t count);
  // Writes `count` buffers of `size` bytes each, one after the other.
  bool WriteManyAt(int64_t position, const uint8_t* const* buffers, size_t count, size_t size);
  int64_t Size();  // -1 on failure
  bool Truncate(int64_t size);
  bool Sync();

 private:
  TTableFile() = default;
  std::string path_;
  int fd_ = -1;
  int errno_ = 0;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

namespace table {

// The error of this thread's last write, truncation or fsync that failed in
// this layer (0: none since it was cleared), so that a caller above the
// engine's error codes can tell a full disk (ENOSPC, EDQUOT, EFBIG) from a
// failing one.
int LastWriteErrno();
void ClearLastWriteErrno();

// fsync of the folder that holds `path`, so that a creation, rename or
// removal in it survives a crash.
bool SyncFolderOf(const std::string& path);
// rename(2) over an existing file.
bool ReplaceFile(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);  // true when gone (or never there)
// Copies a whole file byte for byte (creates or overwrites `to`), or only
// its first `limit` bytes when it is longer.
bool CopyWholeFile(const std::string& from, const std::string& to, int64_t limit = INT64_MAX);

}  // namespace table
