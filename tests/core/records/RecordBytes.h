// Hand-built record bytes for the record tests: fixtures are laid out field
// by field from the documented layouts, independently of the writers under
// test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

class TBytes {
 public:
  template <class T>
  TBytes& Value(T v) {
    Data.append(reinterpret_cast<const char*>(&v), sizeof v);
    return *this;
  }
  TBytes& U8(uint8_t v) { return Value(v); }
  TBytes& U16(uint16_t v) { return Value(v); }
  TBytes& U32(uint32_t v) { return Value(v); }
  TBytes& I32(int32_t v) { return Value(v); }
  TBytes& F32(float v) { return Value(v); }
  TBytes& F64(double v) { return Value(v); }
  TBytes& Zeros(size_t count) {
    Data.append(count, '\0');
    return *this;
  }
  TBytes& Raw(const std::string& bytes) {
    Data += bytes;
    return *this;
  }
  // A short string (below 0xFFFF bytes): u16 length and the bytes.
  TBytes& Str(const std::string& text) {
    U16(static_cast<uint16_t>(text.size()));
    return Raw(text);
  }
  std::string Data;
};

// The envelope of a record above version 113.
inline std::string Envelope(uint16_t version, uint16_t tag, const std::string& payload) {
  return TBytes().U16(version).U16(static_cast<uint16_t>(payload.size() + 4)).U16(0).U16(tag).Raw(payload).Data;
}

// A legacy record: the version, a u16 readers skip, the bare payload.
inline std::string LegacyRecord(uint16_t version, const std::string& payload) {
  return TBytes().U16(version).U16(0).Raw(payload).Data;
}
