/*
 * Saves and loads snippets in a stream form and a table form, both through one pair of field
 * routines. The blob flag drops Id, Modified and ProjectId from the bytes, and the order of the
 * calls is the format.
 */
#include "core/records/EnumSnippets.h"

#include "core/records/RecordIO.h"

using namespace recio;

void TEnumSnippet::WriteFields(TStream& s, uint16_t version, bool blob) const {
  if (!blob) Put(s, Id);
  Put(s, Flags);
  if (!blob) Put(s, Modified);
  Put(s, ModifierId);
  Put(s, CreatorId);
  Put(s, Share);
  Put(s, Colour);
  Put(s, CategoryId);
  Put(s, Caption);
  Put(s, SourceUrl);
  Put(s, NoteText);
  Put(s, Content);
  Put(s, Created);
  Put(s, Text5);
  if (!blob) Put(s, ProjectId);
  Put(s, Measures);
  Put(s, AutoKeywords);
  Put(s, Text6);
}

// A blob leaves Id, Modified and ProjectId untouched, so the caller must set them.
void TEnumSnippet::ReadFields(TStream& s, uint16_t version, bool blob) {
  if (!blob) Get(s, Id);
  Get(s, Flags);
  if (!blob) Get(s, Modified);
  Get(s, ModifierId);
  Get(s, CreatorId);
  Get(s, Share);
  Get(s, Colour);
  Get(s, CategoryId);
  Get(s, Caption);
  Get(s, SourceUrl);
  Get(s, NoteText);
  Get(s, Content);
  ReadSince(s, version, 17, Created);
  ReadSince(s, version, 66, Text5);
  // The blob test has to match the writer's: in a layout 93 blob, Measures follows directly on
  // Text5, with no ProjectId between them.
  if (!blob) ReadSince(s, version, 74, ProjectId);
  ReadSince(s, version, 93, Measures);
  ReadSince(s, version, 93, AutoKeywords);
  ReadSince(s, version, 107, Text6);
}

void TEnumSnippet::WriteToStream(TStream& s, uint16_t version) const { WriteFields(s, version, false); }
void TEnumSnippet::ReadFromStream(TStream& s, uint16_t version) { ReadFields(s, version, false); }
void TEnumSnippet::WriteTableBlob(TStream& s, uint16_t version) const { WriteFields(s, version, true); }
void TEnumSnippet::ReadTableBlob(TStream& s, uint16_t version) { ReadFields(s, version, true); }
