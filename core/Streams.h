// Byte streams: the one abstraction every reader and writer of a byte format
// works on. All multi-byte values are little-endian.
//
// Readers never zero-fill: a read that cannot be satisfied from the bytes that
// remain marks the stream failed and throws EStreamError, which the record
// routines catch and turn into the record's error code. Writers that take
// fewer bytes than given (a full disk, or TFaultStream in tests) throw too.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

static_assert(std::endian::native == std::endian::little, "byte formats assume a little-endian host");

struct EStreamError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TStream {
 public:
  virtual ~TStream() = default;
  // Each returns the number of bytes really moved.
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  virtual int64_t Position() const = 0;
  virtual int64_t Size() const = 0;
  virtual bool SetPosition(int64_t position) = 0;
  // Cuts or extends the stream (the position is kept, at most at the new end);
  // false where the stream cannot change its size.
  virtual bool SetSize(int64_t size) { return false; }

  int64_t Remaining() const { return Size() > Position() ? Size() - Position() : 0; }
  bool Failed() const { return failed_; }
  void MarkFailed() { failed_ = true; }

 private:
  bool failed_ = false;
};

// A growable in-memory stream; also used read-only over a copied byte string.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : data_(std::move(bytes)) {}
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Position() const override { return static_cast<int64_t>(pos_); }
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  bool SetPosition(int64_t position) override;
  bool SetSize(int64_t size) override;

  const std::string& Data() const { return data_; }
  std::string TakeData() { pos_ = 0; return std::move(data_); }
  void Clear() { data_.clear(); pos_ = 0; }

 private:
  std::string data_;
  size_t pos_ = 0;
};

// A file opened through POSIX calls; no buffering of its own.
class TFileStream : public TStream {
 public:
  enum Mode { OpenRead, OpenReadWrite, Create /* truncates */ };
  TFileStream(const std::string& path, Mode mode, unsigned permissions = 0600);
  // Takes over an open descriptor (closed with the stream); -1 makes a
  // stream that is not open, with errno's value as its Errno.
  explicit TFileStream(int fd);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Errno() const { return errno_; }  // why opening failed
  int Descriptor() const { return fd_; }
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Position() const override;
  int64_t Size() const override;
  bool SetPosition(int64_t position) override;
  bool SetSize(int64_t size) override;
  bool Sync();  // fsync

 private:
  int fd_ = -1;
  int errno_ = 0;
};

// Fault injection for every persistent format: passes bytes through to the
// inner stream until `limit` bytes have been written, then takes no more.
class TFaultStream : public TStream {
 public:
  TFaultStream(TStream& inner, int64_t writeLimit) : inner_(inner), left_(writeLimit) {}
  size_t Read(void* buffer, size_t count) override { return inner_.Read(buffer, count); }
  size_t Write(const void* buffer, size_t count) override;
  int64_t Position() const override { return inner_.Position(); }
  int64_t Size() const override { return inner_.Size(); }
  bool SetPosition(int64_t position) override { return inner_.SetPosition(position); }
  bool SetSize(int64_t size) override { return inner_.SetSize(size); }

 private:
  TStream& inner_;
  int64_t left_;
};

// Exact reads and writes; both throw EStreamError when short.
void ReadBuffer(TStream& s, void* buffer, size_t count);
void WriteBuffer(TStream& s, const void* buffer, size_t count);

template <typename T>
T ReadValue(TStream& s) {
  T v;
  ReadBuffer(s, &v, sizeof v);
  return v;
}
template <typename T>
void WriteValue(TStream& s, T v) {
  WriteBuffer(s, &v, sizeof v);
}

inline uint8_t ReadU8(TStream& s) { return ReadValue<uint8_t>(s); }
inline uint16_t ReadU16(TStream& s) { return ReadValue<uint16_t>(s); }
inline uint32_t ReadU32(TStream& s) { return ReadValue<uint32_t>(s); }
inline int32_t ReadI32(TStream& s) { return ReadValue<int32_t>(s); }
inline int64_t ReadI64(TStream& s) { return ReadValue<int64_t>(s); }
inline double ReadF64(TStream& s) { return ReadValue<double>(s); }
inline void WriteU8(TStream& s, uint8_t v) { WriteValue(s, v); }
inline void WriteU16(TStream& s, uint16_t v) { WriteValue(s, v); }
inline void WriteU32(TStream& s, uint32_t v) { WriteValue(s, v); }
inline void WriteI32(TStream& s, int32_t v) { WriteValue(s, v); }
inline void WriteI64(TStream& s, int64_t v) { WriteValue(s, v); }
inline void WriteF64(TStream& s, double v) { WriteValue(s, v); }
