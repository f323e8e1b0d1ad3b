// TPKWare: the bridge between the implode codec (platform/Implode.h) and the
// program's byte streams. The codec pulls its input through ReadData and
// pushes its output through WriteData; TPKWareStreams serves both from a
// source and a destination stream, reads no more than its limit, counts the
// bytes both ways and reports progress after every read.
#pragma once

#include <cstdint>
#include <functional>

#include "core/Streams.h"

// Progress of a compression or expansion: bytes read so far of `limit`.
using TCompressProgress = std::function<void(void* sender, int64_t done, int64_t limit)>;

class TPKWare {
 public:
  virtual ~TPKWare() = default;

  // Fills up to `size` bytes; returns the count, 0 at the end.
  virtual size_t ReadData(uint8_t* buffer, size_t size) = 0;
  // Takes `size` bytes; false stops the codec.
  virtual bool WriteData(const uint8_t* data, size_t size) = 0;

  // Run the codec with this object's callbacks; the codec's result number.
  int Implode();  // binary literals, 1024-byte dictionary
  int Explode(uint64_t maxOutput = UINT64_MAX);

  bool Compressing = false;
  bool Expanding = false;
};

class TPKWareStreams : public TPKWare {
 public:
  TPKWareStreams(TStream& source, TStream& destination, int64_t readLimit, void* sender = nullptr,
                 TCompressProgress progress = {})
      : source_(source), destination_(destination), readLimit_(readLimit), sender_(sender),
        progress_(std::move(progress)) {}

  size_t ReadData(uint8_t* buffer, size_t size) override;
  bool WriteData(const uint8_t* data, size_t size) override;

  int64_t BytesRead() const { return read_; }
  int64_t BytesWritten() const { return written_; }
  // Writing past this many bytes in total is refused (the formats' 32-bit
  // length fields); WriteLimitHit tells that this, not the stream, stopped it.
  int64_t WriteLimit = INT64_MAX;
  bool WriteLimitHit() const { return writeLimitHit_; }

 private:
  TStream& source_;
  TStream& destination_;
  const int64_t readLimit_;
  void* sender_;
  TCompressProgress progress_;
  int64_t read_ = 0, written_ = 0;
  bool writeLimitHit_ = false;
};
