/*
 * Implements the byte streams over memory, over a file descriptor and with a write limit. Their
 * Read and Write report short transfers by the count alone; ReadBuffer and WriteBuffer turn a
 * short count into EStreamError. The file stream keeps no position of its own and relies on the
 * descriptor's offset, which it shares with other users of that open file.
 */
#include "core/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

size_t TMemoryStream::Read(void* buffer, size_t count) {
  // The position may lie beyond the end after SetPosition, so it is compared first; the unsigned
  // subtraction would otherwise wrap.
  size_t n = pos_ < data_.size() ? std::min(count, data_.size() - pos_) : 0;
  if (n) std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  // A write beyond the end fills the gap with zero bytes: 2 bytes written at position 10 of a
  // 4-byte stream give 12 bytes, of which 4 to 9 are zero.
  if (pos_ + count > data_.size()) data_.resize(pos_ + count);
  std::memcpy(data_.data() + pos_, buffer, count);
  pos_ += count;
  return count;
}

bool TMemoryStream::SetPosition(int64_t position) {
  if (position < 0) return false;
  pos_ = static_cast<size_t>(position);
  return true;
}

bool TMemoryStream::SetSize(int64_t size) {
  if (size < 0) return false;
  data_.resize(static_cast<size_t>(size));
  pos_ = std::min(pos_, data_.size());
  return true;
}

TFileStream::TFileStream(const std::string& path, Mode mode, unsigned permissions) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenRead: flags |= O_RDONLY; break;
    case OpenReadWrite: flags |= O_RDWR; break;
    case Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  fd_ = ::open(path.c_str(), flags, permissions);
  if (fd_ < 0) errno_ = errno;
}

TFileStream::TFileStream(int fd) : fd_(fd), errno_(fd < 0 ? errno : 0) {}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

size_t TFileStream::Read(void* buffer, size_t count) {
  size_t done = 0;
  while (fd_ >= 0 && done < count) {
    ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
    // A signal may interrupt the call before any byte moved, so it is retried. End of file and
    // other errors both end the loop with the bytes read so far.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t TFileStream::Write(const void* buffer, size_t count) {
  size_t done = 0;
  while (fd_ >= 0 && done < count) {
    ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

int64_t TFileStream::Position() const { return fd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : 0; }

int64_t TFileStream::Size() const {
  struct stat st;
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? st.st_size : 0;
}

bool TFileStream::SetPosition(int64_t position) {
  return fd_ >= 0 && position >= 0 && ::lseek(fd_, position, SEEK_SET) == position;
}

bool TFileStream::SetSize(int64_t size) {
  if (fd_ < 0 || size < 0 || ::ftruncate(fd_, size) != 0) return false;
  // ftruncate leaves the file offset alone, so an offset beyond the new end is pulled back to it.
  return Position() <= size || SetPosition(size);
}

bool TFileStream::Sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

size_t TFaultStream::Write(const void* buffer, size_t count) {
  // With 10 bytes left, two writes of 8 take 8 and then 2, and later ones take 0. The outer max
  // makes a negative limit count as zero.
  size_t n = static_cast<size_t>(std::max<int64_t>(0, std::min<int64_t>(left_, static_cast<int64_t>(count))));
  n = n ? inner_.Write(buffer, n) : 0;
  left_ -= static_cast<int64_t>(n);
  return n;
}

void ReadBuffer(TStream& s, void* buffer, size_t count) {
  if (count == 0) return;
  // The failed mark is sticky: after one short read, later non-empty reads throw without touching
  // the stream.
  if (s.Failed() || s.Read(buffer, count) != count) {
    s.MarkFailed();
    throw EStreamError("Stream read error");
  }
}

void WriteBuffer(TStream& s, const void* buffer, size_t count) {
  if (count == 0) return;
  if (s.Write(buffer, count) != count) throw EStreamError("Stream write error");
}
