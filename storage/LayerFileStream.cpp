/*
 * Keeps its own position over a file accessed at explicit offsets, moving it on only after a
 * transfer succeeds. Failed writes, truncations and syncs go through Failed, while a failed read
 * just returns 0 and leaves the write error alone. Without an open file the transfers return 0 and
 * the other operations false.
 */
#include "storage/LayerFileStream.h"

#include <algorithm>

TLayerFileStream::TLayerFileStream(const std::string& path) {
  file_ = TTableFile::Open(path, TTableFile::CreateOrTruncate, false, openError_);
}

size_t TLayerFileStream::Read(void* buffer, size_t count) {
  // SetPosition accepts a position past the end, so the difference can be negative: size 10 at
  // position 14 gives 0.
  const int64_t left = std::max<int64_t>(0, Size() - position_);
  const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(count)));
  if (!file_ || n == 0 || !file_->ReadAt(position_, buffer, n)) return 0;
  position_ += static_cast<int64_t>(n);
  return n;
}

size_t TLayerFileStream::Write(const void* buffer, size_t count) {
  if (!file_ || count == 0) return 0;
  // The layer tells only whether all of it was written: a short write counts
  // as none, and the stream's user fails on it either way.
  if (!file_->WriteAt(position_, buffer, count)) {
    Failed();
    return 0;
  }
  position_ += static_cast<int64_t>(count);
  return count;
}

int64_t TLayerFileStream::Size() const { return file_ ? std::max<int64_t>(0, file_->Size()) : 0; }

bool TLayerFileStream::SetPosition(int64_t position) {
  if (!file_ || position < 0) return false;
  position_ = position;
  return true;
}

bool TLayerFileStream::SetSize(int64_t size) {
  if (!file_ || size < 0) return false;
  if (!file_->Truncate(size)) return Failed();
  // Shrinking pulls the position back to the new end; growing leaves it.
  position_ = std::min(position_, size);
  return true;
}

bool TLayerFileStream::Sync() { return file_ && (file_->Sync() || Failed()); }

bool TLayerFileStream::Failed() {
  if (writeError_ == 0) writeError_ = file_->Errno();
  return false;
}
