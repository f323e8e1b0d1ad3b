/*
 * Runs the PKWARE implode and explode routines, which fetch input through ReadData and deliver
 * output through WriteData; the stream class supplies both and holds each side to a byte limit.
 */
#include "core/PKWare.h"

#include <algorithm>

#include "platform/Implode.h"

int TPKWare::Implode() {
  Compressing = true;
  int result = pkware::Implode([this](uint8_t* b, size_t n) { return ReadData(b, n); },
                               [this](const uint8_t* d, size_t n) { return WriteData(d, n); },
                               pkware::TLiteralMode::Binary, 1024);
  Compressing = false;
  return result;
}

int TPKWare::Explode(uint64_t maxOutput) {
  Expanding = true;
  int result = pkware::Explode([this](uint8_t* b, size_t n) { return ReadData(b, n); },
                               [this](const uint8_t* d, size_t n) { return WriteData(d, n); }, maxOutput);
  Expanding = false;
  return result;
}

size_t TPKWareStreams::ReadData(uint8_t* buffer, size_t size) {
  // With a limit of 100 and 96 bytes read, a request for 4096 asks for 4; at the limit, 0 signals
  // the end of input.
  const int64_t left = readLimit_ - read_;
  if (left <= 0) return 0;
  size_t got = source_.Read(buffer, static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(size))));
  read_ += static_cast<int64_t>(got);
  if (progress_) progress_(sender_, read_, readLimit_);
  return got;
}

bool TPKWareStreams::WriteData(const uint8_t* data, size_t size) {
  // Compared by subtraction because adding size to written_ could overflow. A block that does not
  // fit is refused whole.
  if (static_cast<int64_t>(size) > WriteLimit - written_) {
    writeLimitHit_ = true;
    return false;
  }
  size_t put = destination_.Write(data, size);
  written_ += static_cast<int64_t>(put);
  return put == size;
}
