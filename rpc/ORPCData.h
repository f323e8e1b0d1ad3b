// TRPCData: one packet of the client/server protocol, in one growable block
// that is at once what the caller fills, what travels on the wire and what
// the briefcase journal stores.
//
// Block layout (little-endian):
//   0  u32 Length   bytes of the whole block, header included (and padding, once padded)
//   4  u16 Tag      bits 12-15 kind, bits 0-11 function number
//   6  u32 Context  32-bit handle (a session on the server; 0 from the server)
//   10 payload      values one after another, no tags, no alignment
//
// Invariants:
//   - Length >= 10 and Length <= capacity; capacity only grows while values
//     are appended (Extend rounds it to a multiple of 32 above Length);
//   - the write and read positions count from the payload start;
//   - padding (PadLength) is zero bytes, never leftovers of the block;
//   - reads never go past Length: a value that is not all there reads as
//     zeros (fixed-size values) or as empty (strings, streams), and marks the
//     packet Short(). Counts are checked against the bytes that remain before
//     anything is allocated, so a hostile count costs nothing.
//
// A packet is used by one thread at a time; ownership passes with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Streams.h"

// Packet kinds: the Tag's top four bits.
constexpr uint16_t pkRequest = 0x1000;
constexpr uint16_t pkReply = 0x2000;
constexpr uint16_t pkNotification = 0x3000;
constexpr uint16_t pkPing = 0x4000;
constexpr uint16_t pkKey = 0x6000;
constexpr uint16_t pkKindMask = 0xF000;
constexpr uint16_t pkFunctionMask = 0x0FFF;

constexpr uint32_t kRPCHeaderSize = 10;
// The largest packet either side sends or accepts, padding included.
constexpr uint32_t kRPCMaxPacket = 1024000;

class TRPCData {
 public:
  // A new packet: capacity 32, Length 10, the given Tag and Context.
  static std::unique_ptr<TRPCData> Create(uint16_t tag, uint32_t context);
  // A block of exactly n bytes (n >= 10) whose Length field is n; the rest
  // is zero (the receive side fills it).
  static std::unique_ptr<TRPCData> CreateSized(uint32_t n);
  // Reads a stored packet: u32 Length L, then L - 4 bytes; the Context field
  // is then replaced by `context`. Null (and the stream left failed) when L
  // is below 10, above `maxLength` or more than the stream holds.
  static std::unique_ptr<TRPCData> CreateFromStream(TStream& stream, uint32_t context,
                                                    uint32_t maxLength = kRPCMaxPacket);

  TRPCData(const TRPCData&) = delete;
  TRPCData& operator=(const TRPCData&) = delete;
  virtual ~TRPCData();

  // Writes Length bytes of the block (throws EStreamError when short).
  void SaveToStream(TStream& stream) const;

  uint32_t Length() const;
  uint32_t Capacity() const { return fCapacity; }
  uint16_t Tag() const;
  void SetTag(uint16_t tag);
  uint16_t Kind() const { return Tag() & pkKindMask; }
  uint16_t Function() const { return Tag() & pkFunctionMask; }
  uint32_t GetContext() const;
  void SetContext(uint32_t context);
  uint8_t* Data() { return fBlock; }
  const uint8_t* Data() const { return fBlock; }
  std::string_view Bytes() const { return {reinterpret_cast<const char*>(fBlock), Length()}; }

  // Capacity grows by n. SetSize: capacity and Length become n (n >= 10);
  // bytes beyond the old Length are zero.
  void Grow(uint32_t n);
  void SetSize(uint32_t n);
  // Room for n more bytes, and Length grows by n.
  void Extend(uint32_t n);
  // Rounds Length up to a multiple of 8 with zero bytes; returns it.
  uint32_t PadLength();

  // Appending at the write position.
  void PutData(const void* bytes, int64_t n);  // nothing for n <= 0
  void PutString(std::string_view s);         // u32 count, bytes
  void PutStream(TStream& stream);            // rest of the stream; its position is restored
  void PutU8(uint8_t v) { PutData(&v, 1); }
  void PutBool(bool v) { PutU8(v ? 1 : 0); }
  void PutU16(uint16_t v) { PutData(&v, 2); }
  void PutI32(int32_t v) { PutData(&v, 4); }
  void PutU32(uint32_t v) { PutData(&v, 4); }
  void PutF64(double v) { PutData(&v, 8); }  // also date-times (days since 1899-12-30)

  // Reading at the read position; false (and Short()) when the value is not
  // all inside the packet. Fixed-size values then read as zeros and the
  // position still moves on by their size; a string or stream whose count
  // exceeds what remains reads as empty and the position moves to the end.
  bool GetData(void* bytes, uint32_t n);
  bool GetString(std::string& s);
  std::unique_ptr<TMemoryStream> GetStream();  // never null; empty when out of bounds
  uint8_t GetU8() { return GetValue<uint8_t>(); }
  bool GetBool() { return GetU8() != 0; }
  uint16_t GetU16() { return GetValue<uint16_t>(); }
  int32_t GetI32() { return GetValue<int32_t>(); }
  uint32_t GetU32() { return GetValue<uint32_t>(); }
  double GetF64() { return GetValue<double>(); }
  std::string GetStr();
  bool Short() const { return fShort; }

  uint32_t WritePos() const { return fWritePos; }
  uint32_t ReadPos() const { return fReadPos; }
  uint32_t Remaining() const;  // payload bytes after the read position

 protected:
  TRPCData(uint32_t capacity, uint32_t length);

 private:
  friend class TRPCReceiver;  // fills a block straight from the wire
  template <class T>
  T GetValue() {
    T v;
    GetData(&v, sizeof v);
    return v;
  }

  // The block's size becomes `capacity`; new bytes are zero unless the
  // caller is about to overwrite them anyway.
  void Reallocate(uint32_t capacity, bool zero = true);
  void SetLength(uint32_t length);

  uint8_t* fBlock = nullptr;
  uint32_t fCapacity = 0;
  uint32_t fWritePos = 0;
  uint32_t fReadPos = 0;
  bool fShort = false;
};

// The key packet: kind 6, function 0, context 0, one string (the key text).
// The sender keeps the text beside the block so that it can switch its own
// cipher once the packet has left.
class TRPCDataKey : public TRPCData {
 public:
  static std::unique_ptr<TRPCDataKey> Create(std::string_view keyText);
  const std::string& KeyText() const { return fKeyText; }

 private:
  TRPCDataKey() : TRPCData(32, kRPCHeaderSize) {}
  std::string fKeyText;
};
