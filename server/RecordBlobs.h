// Records in and out of table blob columns and broadcast texts.
//
// A blob column holds one versioned record (version 120) of the record's
// table form (WriteTableBlob / ReadTableBlob: without the fields the table
// keeps in columns); broadcasts carry the full record form (WriteToStream).
// Readers return false (thread's last error set) for a record that cannot be
// read; they never half-fill silently.
#pragma once

#include <string>

#include "core/Guid.h"
#include "core/VersionedRecord.h"

template <class R>
std::string TableBlobOf(const R& rec) {
  std::string out;
  SaveBlockToStr(kRecordVersion, R::Tag, [&rec](TStream& s, uint16_t v) { rec.WriteTableBlob(s, v); }, out);
  return out;
}

template <class R>
bool LoadTableBlob(const std::string& blob, R& rec) {
  return LoadBlockFromStr(blob, R::Tag, [&rec](TStream& s, uint16_t v) { rec.ReadTableBlob(s, v); });
}

// The same for records whose readers take from the caller the time that
// stands in for what an older layout lacks (bookmarks, projects).
template <class R>
bool LoadTableBlob(const std::string& blob, R& rec, double now) {
  return LoadBlockFromStr(blob, R::Tag, [&rec, now](TStream& s, uint16_t v) { rec.ReadTableBlob(s, v, now); });
}

template <class R>
std::string RecordText(const R& rec) {
  std::string out;
  SaveBlockToStr(kRecordVersion, R::Tag, [&rec](TStream& s, uint16_t v) { rec.WriteToStream(s, v); }, out);
  return out;
}

template <class R>
bool LoadRecordText(const std::string& text, R& rec) {
  return LoadBlockFromStr(text, R::Tag, [&rec](TStream& s, uint16_t v) { rec.ReadFromStream(s, v); });
}

template <class R>
bool LoadRecordText(const std::string& text, R& rec, double now) {
  return LoadBlockFromStr(text, R::Tag, [&rec, now](TStream& s, uint16_t v) { rec.ReadFromStream(s, v, now); });
}

// A 4-byte little-endian id, as delete broadcasts carry it.
std::string IdText(int32_t id);

// A new random identifier (version 4).
TGuid MakeGuid();
