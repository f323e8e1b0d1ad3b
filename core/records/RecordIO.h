// Field helpers shared by every record reader and writer.
//
// A record writer always writes its full current layout; a reader reads a
// field only when the version of the envelope that holds the record is at or
// above the version that introduced the field (ReadSince). Fields are
// little-endian; strings use the length-prefixed form of core/VersionedRecord.
//
// All helpers throw EStreamError when the bytes run out: a record that is cut
// short is refused as a whole rather than zero-filled, and the envelope reader
// turns the exception into the record's error code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/Guid.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"

// Five relevance measures (Frequency, Proximity, Matches, Density, AutoRank),
// 0 to 100 each: 10 bytes on the wire.
using TRatingMeasures = std::array<int16_t, 5>;

namespace recio {

// --- plain fields -----------------------------------------------------------

template <class T>
  requires std::is_arithmetic_v<T>
inline void Put(TStream& s, T value) {
  WriteValue<T>(s, value);
}
template <class T>
  requires std::is_arithmetic_v<T>
inline void Get(TStream& s, T& value) {
  value = ReadValue<T>(s);
}

inline void Put(TStream& s, const std::string& value) { WriteStr(s, value); }
inline void Get(TStream& s, std::string& value) { ReadStr(s, value); }

inline void Put(TStream& s, const TGuid& value) { WriteGuid(s, value); }
inline void Get(TStream& s, TGuid& value) { value = ReadGuid(s); }

// Fixed-size arrays of plain values (binary blocks, measures, id slots).
template <class T, size_t N>
  requires std::is_arithmetic_v<T>
inline void Put(TStream& s, const std::array<T, N>& value) {
  WriteBuffer(s, value.data(), sizeof(T) * N);
}
template <class T, size_t N>
  requires std::is_arithmetic_v<T>
inline void Get(TStream& s, std::array<T, N>& value) {
  ReadBuffer(s, value.data(), sizeof(T) * N);
}

// A field introduced at format version `since`.
template <class T>
inline void ReadSince(TStream& s, uint16_t version, uint16_t since, T& value) {
  if (version >= since) Get(s, value);
}

// Reads and drops `count` bytes (obsolete fields kept in old layouts).
void Skip(TStream& s, size_t count);
// Reads and drops one string.
void SkipStr(TStream& s);

// A count of entries that follow, each at least `minBytes` long: refused
// (EStreamError) when the bytes that remain cannot hold them, so that no
// reader allocates or loops on a forged count.
uint32_t GetCount(TStream& s, size_t minBytes);
uint32_t CheckCount(TStream& s, uint32_t count, size_t minBytes);

// --- nested records -----------------------------------------------------------

// Writes a nested record inside its own envelope with the enclosing version.
// Throws EStreamError when the nested writer fails, so the enclosing record
// fails as a whole.
void PutNested(TStream& s, uint16_t version, uint16_t tag, const TBlockWriter& writer);
// Reads a nested record: an envelope above version 113, the bare payload at
// 113 and below. A nested record that fails makes the enclosing record fail
// (EStreamError): a record is never taken half-read.
void GetNested(TStream& s, uint16_t version, uint16_t tag, const TBlockReader& reader);

template <class R>
void PutRecord(TStream& s, uint16_t version, uint16_t tag, const R& rec) {
  PutNested(s, version, tag, [&rec](TStream& p, uint16_t v) { rec.WriteToStream(p, v); });
}
template <class R>
void GetRecord(TStream& s, uint16_t version, uint16_t tag, R& rec) {
  GetNested(s, version, tag, [&rec](TStream& p, uint16_t v) { rec.ReadFromStream(p, v); });
}

}  // namespace recio
