/*
 * Puts page visits and their list into a stream and reads them back, older layouts included. The
 * record form and the table blob share one body, so a field added to the body writer needs the
 * same place in the body reader. Writing puts out every field whatever the version; the version
 * tests are all on the reading side.
 */
#include "core/records/EnumURLs.h"

#include "core/records/RecordIO.h"

using namespace recio;

// Fields shared by the record and table-blob forms, from Time to Rating.
void TEnumUrl::WriteBody(TStream& s) const {
  Put(s, Time);
  Put(s, Seconds);
  Put(s, Url);
  Put(s, Title);
  Put(s, Flags);
  Put(s, FrameLevel);
  Put(s, AutoKeywords);
  Put(s, Measures);
  Put(s, Rating);
}

void TEnumUrl::ReadBody(TStream& s, uint16_t version) {
  Get(s, Time);
  Get(s, Seconds);
  Get(s, Url);
  Get(s, Title);
  Get(s, Flags);
  Get(s, FrameLevel);
  Get(s, AutoKeywords);
  Get(s, Measures);
  ReadSince(s, version, 57, Rating);
}

void TEnumUrl::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, UserId);
  Put(s, SessionNo);
  WriteBody(s);
  Put(s, Id);
  Put(s, Spare);
}

void TEnumUrl::ReadFromStream(TStream& s, uint16_t version) {
  Get(s, UserId);
  Get(s, SessionNo);
  // These six bytes lie between SessionNo and the body; left unread, Time and all that follows
  // would be taken from the wrong offset.
  if (version < 89) Skip(s, 3 * sizeof(uint16_t));  // values older layouts carried here
  ReadBody(s, version);
  ReadSince(s, version, 89, Id);
  ReadSince(s, version, 114, Spare);
}

void TEnumUrl::WriteTableBlob(TStream& s, uint16_t version) const {
  WriteBody(s);
  Put(s, Spare);
}

void TEnumUrl::ReadTableBlob(TStream& s, uint16_t version) {
  ReadBody(s, version);
  ReadSince(s, version, 114, Spare);
}

void TEnumURLs::WriteListTail(TStream& s, uint16_t version) const {
  Put(s, static_cast<uint32_t>(MaxCount));
}

void TEnumURLs::ReadListTail(TStream& s, uint16_t version) {
  // Streams this old end with the entries, so reading a count here would take bytes that belong to
  // something else.
  if (version < 55) return;
  uint32_t max;
  Get(s, max);
  MaxCount = static_cast<int32_t>(max);
}

TItemRead TEnumURLs::ReadListItem(TStream& s, uint16_t version, TEnumUrl& rec) {
  if (version >= 89) return TRecordCollection::ReadListItem(s, version, rec);
  return records_detail::ReadListEntry(s, version, fItemTag,
                                       [&rec](TStream& p, uint16_t v) { rec.ReadFromStream(p, v); });
}
