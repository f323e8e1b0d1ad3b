/*
 * Saves and loads resources and clone answers, and finds a resource by file name. One pair of
 * field routines serves both stored forms of a resource: the public methods only choose, through
 * the blob flag, whether Id and Modified are part of the bytes. The order of the calls is the
 * format, so both routines must change together.
 */
#include "core/records/EnumResources.h"

#include "core/TextCase.h"
#include "core/records/RecordIO.h"
#include "core/records/ResourceFields.h"
#include "platform/Paths.h"

using namespace recio;

void TEnumResource::WriteFields(TStream& s, uint16_t version, bool blob) const {
  if (!blob) Put(s, Id);
  Put(s, Flags);
  if (!blob) Put(s, Modified);
  Put(s, CreatorId);
  Put(s, Description);
  Put(s, Application);
  Put(s, LockedBy);
  Put(s, CategoryId);
  Put(s, Created);
  Put(s, FileName);
  Put(s, Text3);
  Put(s, Size);
  Put(s, Text4);
  Put(s, TypeText);
  Put(s, ModifierId);
  Put(s, Value5);
  Put(s, Revision);
  Put(s, Text5);
  Put(s, Text6);
  Put(s, Value6);
  Put(s, Text7);
  Put(s, Text8);
  Put(s, Text9);
}

// With blob set, Id and Modified keep the values they had, and the caller has to fill them from
// the table's columns.
void TEnumResource::ReadFields(TStream& s, uint16_t version, bool blob) {
  if (!blob) Get(s, Id);
  Get(s, Flags);
  if (!blob) Get(s, Modified);
  Get(s, CreatorId);
  Get(s, Description);
  Get(s, Application);
  Get(s, LockedBy);
  Get(s, CategoryId);
  Get(s, Created);
  Get(s, FileName);
  Get(s, Text3);
  Get(s, Size);
  Get(s, Text4);
  Get(s, TypeText);
  // From here on a field is present only from its layout on, so the numbers may not fall down the
  // list: layout 60 holds Revision (59) but ends before Text5 (66).
  ReadSince(s, version, 31, ModifierId);
  ReadSince(s, version, 32, Value5);
  ReadSince(s, version, 59, Revision);
  ReadSince(s, version, 66, Text5);
  ReadSince(s, version, 107, Text6);
  ReadSince(s, version, 109, Value6);
  ReadSince(s, version, 114, Text7);
  ReadSince(s, version, 114, Text8);
  ReadSince(s, version, 114, Text9);
}

void TEnumResource::WriteToStream(TStream& s, uint16_t version) const { WriteFields(s, version, false); }
void TEnumResource::ReadFromStream(TStream& s, uint16_t version) { ReadFields(s, version, false); }
void TEnumResource::WriteTableBlob(TStream& s, uint16_t version) const { WriteFields(s, version, true); }
void TEnumResource::ReadTableBlob(TStream& s, uint16_t version) { ReadFields(s, version, true); }

TEnumResource* TEnumResources::FindByFileName(const std::string& path) const {
  std::string name = ExtractFileName(path);
  // Resources that are not live are passed over, so a deleted one does not hide a live one of the
  // same name. Of several matches the lowest id wins, as the list is sorted.
  for (const auto& item : fItems)
    if (item->IsLive() && SameText(ExtractFileName(ResourceFileName(*item)), name)) return item.get();
  return nullptr;
}

void TResourceClone::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, CloneRef1);
  Put(s, NewResourceId);
  Put(s, CloneRef2);
  Put(s, RequestTag);
}

void TResourceClone::ReadFromStream(TStream& s, uint16_t version) {
  Get(s, CloneRef1);
  Get(s, NewResourceId);
  Get(s, CloneRef2);
  Get(s, RequestTag);
}
