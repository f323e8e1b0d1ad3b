/*
 * Streams projects in a record form and a table-blob form, and copies and compares them. Each form
 * has its own head, followed by a tail that both share; ReadTail also converts older layouts once
 * all fields are in. Writers put the full current layout without testing the version, and readers
 * use it to decide which fields are present. A new stored field therefore needs a place in the
 * writer, a version-gated read at the same position, and a line in both Assign and operator==.
 */
#include "core/records/EnumProject.h"

#include <cassert>

#include "core/debug.h"
#include "core/records/RecordIO.h"
#include "core/records/ToDoItemList.h"

using namespace recio;

void TProjectLimitsStatus::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, SnippetBytes);
  Put(s, ResourceBytes);
  Put(s, NavEntryCount);
}

void TProjectLimitsStatus::ReadFromStream(TStream& s, uint16_t version) {
  Get(s, SnippetBytes);
  Get(s, ResourceBytes);
  Get(s, NavEntryCount);
}

std::string ProjectKindText(int value) {
  switch (value) {
    case 0: return "Work Project";
    case 1: return "Personal Project";
    case 2: return "Personal Briefcase Project";
    default: return "Project";
  }
}

// A project must leave its cache before it is destroyed. The message with the id comes first
// because the assert ends the program; in builds with NDEBUG only the message remains.
TEnumProject::~TEnumProject() {
  if (Cached) {
    DSA("TEnumProject(id=%d): %s", Id, kFreedWhileCached);
    assert(!Cached && "Free whilst still cached");
  }
}

namespace {

// Task lists that projects carried before layout 59 are read and dropped.
void SkipOldTaskList(TStream& s, uint16_t version) {
  // The entries carry no length of their own, so each one must be stepped over exactly, or every
  // later field of the project is misread.
  uint32_t count = GetCount(s, 2);
  for (uint32_t i = 0; i < count; ++i) {
    SkipStr(s);
    // Two values were strings before layout 10 and are 32-bit numbers, 8 bytes together, from 10
    // on.
    if (version < 10) {
      SkipStr(s);
      SkipStr(s);
    } else {
      Skip(s, 2 * sizeof(int32_t));
    }
    SkipStr(s);
    Skip(s, sizeof(int32_t));
    SkipStr(s);
    // Comes to 8 + 8 + 4 + 8 + 4 = 32 bytes. An entry of layout 12 thus has three strings and 8 +
    // 4 + 32 + 12 = 56 fixed bytes.
    Skip(s, 2 * sizeof(double) + sizeof(int32_t) + sizeof(double) + sizeof(int32_t));
    if (version >= 3) Skip(s, 3 * sizeof(int32_t));
    if (version >= 14) SkipStr(s);
  }
}

void PutCategories(TStream& s, uint16_t version, const TProjectCategories& list) {
  PutNested(s, version, TProjectCategories::Tag, [&list](TStream& p, uint16_t v) { list.WriteToStream(p, v); });
}
void GetCategories(TStream& s, uint16_t version, TProjectCategories& list) {
  // Must name the same tag as PutCategories. All three category lists of a project go through this
  // pair.
  GetNested(s, version, TProjectCategories::Tag, [&list](TStream& p, uint16_t v) { list.ReadFromStream(p, v); });
}

}  // namespace

// From the old task list to the end, the two forms are the same.
void TEnumProject::WriteTail(TStream& s, uint16_t version) const {
  // What is written here matches ReadTail only from version 118 on: below 59 the reader expects a
  // task list first, from 29 to 87 an extra number after Modified, and before 118 no HomePage.
  PutCategories(s, version, Categories2);
  Put(s, Text2);
  PutCategories(s, version, Categories3);
  Put(s, TemplateText);
  Put(s, Modified);
  Put(s, Flags);
  Put(s, ImportText);
  PutRecord(s, version, TProjectLimitsStatus::Tag, LimitsStatus);
  Put(s, ProjectGuid);
  Put(s, EditorId);
  Put(s, TemplateId);
  Put(s, Time3);
  Put(s, HomeServerId);
  Put(s, AuthorId);
  Put(s, ResourceList);
  Put(s, Extra3);
  Put(s, Time4);
  Put(s, HomePage);
}

void TEnumProject::ReadTail(TStream& s, uint16_t version, bool blob, double now) {
  if (version < 59) {
    if (blob) {
      // In the blob the old tasks have the layout of TToDoItemList, not the one SkipOldTaskList
      // steps over. They are loaded into a temporary only to move the stream past them. The false
      // result becomes an exception, since reading on from an unknown position would fill the
      // fields with wrong data.
      TToDoItemList dropped;
      if (!dropped.LoadFromStream(s, version)) throw EStreamError(LastErr().Text);
    } else {
      SkipOldTaskList(s, version);
    }
  }
  if (version >= 5) GetCategories(s, version, Categories2);
  ReadSince(s, version, 11, Text2);
  if (version >= 15) GetCategories(s, version, Categories3);
  ReadSince(s, version, 24, TemplateText);
  ReadSince(s, version, 27, Modified);
  uint32_t oldValue = 0;
  // Present only in layouts 29 to 87, so both bounds matter. Layout 87 holds this number and
  // ResourceList as well; there the number is read just to pass it, and the conversion below
  // ignores it.
  if (version >= 29 && version <= 87) Get(s, oldValue);
  ReadSince(s, version, 35, Flags);
  ReadSince(s, version, 40, ImportText);
  if (version >= 47) GetRecord(s, version, TProjectLimitsStatus::Tag, LimitsStatus);
  ReadSince(s, version, 48, ProjectGuid);
  ReadSince(s, version, 52, EditorId);
  ReadSince(s, version, 52, TemplateId);
  ReadSince(s, version, 53, Time3);
  ReadSince(s, version, 58, HomeServerId);
  ReadSince(s, version, 86, AuthorId);
  ReadSince(s, version, 87, ResourceList);
  ReadSince(s, version, 111, Extra3);
  ReadSince(s, version, 111, Time4);
  ReadSince(s, version, 118, HomePage);

  // Conversions of older layouts.
  if (version >= 27 && Modified == 0) {
    // With no Modified time the recorded modifier is replaced by the owner. The time comes from
    // LastModified when that is set, otherwise from now: 45000.5 is taken over as it is, 0 gives
    // the caller's time.
    ModifierId = OwnerId;
    Modified = LastModified != 0 ? LastModified : now;
  }
  // The four bytes are copied in memory order: on a little-endian machine id 258 becomes 02 01 00
  // 00. A value of 0 means no resource and leaves the list alone.
  if (version < 87 && oldValue > 0)  // an older single resource id, kept as the packed list
    ResourceList.assign(reinterpret_cast<const char*>(&oldValue), sizeof oldValue);
  // Applies to every version, so a stored 0 is replaced too. It relies on the head, with OwnerId,
  // having been read before the tail.
  if (AuthorId == 0) AuthorId = OwnerId;
}

void TEnumProject::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, Id);
  Put(s, Kind);
  Put(s, ParentId);
  Put(s, Name);
  Put(s, ModifierId);
  Put(s, LastModified);
  Put(s, OwnerId);
  Put(s, Keywords);
  Put(s, Description);
  Put(s, FolioRef);
  Put(s, BillingRef);
  Put(s, Extra1);
  Put(s, Extra2);
  PutCategories(s, version, Categories);
  WriteTail(s, version);
}

void TEnumProject::ReadFromStream(TStream& s, uint16_t version, double now) {
  Get(s, Id);
  Get(s, Kind);
  Get(s, ParentId);
  Get(s, Name);
  // Layouts before 14 have no bytes here, and LastModified follows Name directly.
  ReadSince(s, version, 14, ModifierId);
  Get(s, LastModified);
  Get(s, OwnerId);
  Get(s, Keywords);
  Get(s, Description);
  Get(s, FolioRef);
  Get(s, BillingRef);
  Get(s, Extra1);
  Get(s, Extra2);
  GetCategories(s, version, Categories);
  ReadTail(s, version, false, now);
}

// Id, LastModified and Extra1 are not part of the blob.
void TEnumProject::WriteTableBlob(TStream& s, uint16_t version) const {
  Put(s, Kind);
  Put(s, ParentId);
  Put(s, OwnerId);
  Put(s, ModifierId);
  Put(s, Name);
  Put(s, Keywords);
  Put(s, Description);
  Put(s, FolioRef);
  Put(s, BillingRef);
  PutCategories(s, version, Categories);
  Put(s, Extra2);
  WriteTail(s, version);
}

// The three values the blob lacks stay as the caller left them. Set LastModified before this call,
// because ReadTail may use it to fill in a missing Modified.
void TEnumProject::ReadTableBlob(TStream& s, uint16_t version, double now) {
  Get(s, Kind);
  Get(s, ParentId);
  Get(s, OwnerId);
  ReadSince(s, version, 14, ModifierId);
  Get(s, Name);
  Get(s, Keywords);
  Get(s, Description);
  Get(s, FolioRef);
  Get(s, BillingRef);
  GetCategories(s, version, Categories);
  // Extra2 follows the categories here but precedes them in the record form, one reason the two
  // heads cannot share code.
  Get(s, Extra2);
  ReadTail(s, version, true, now);
}

void TEnumProject::Assign(const TEnumProject& source) {
  // Keeps the nested Assign calls below from being given their own object as source. Cached is not
  // copied: it describes this object, not the project's data.
  if (&source == this) return;
  Id = source.Id;
  Kind = source.Kind;
  ParentId = source.ParentId;
  Name = source.Name;
  ModifierId = source.ModifierId;
  LastModified = source.LastModified;
  OwnerId = source.OwnerId;
  Keywords = source.Keywords;
  Description = source.Description;
  FolioRef = source.FolioRef;
  BillingRef = source.BillingRef;
  Extra1 = source.Extra1;
  Extra2 = source.Extra2;
  Categories.Assign(source.Categories);
  Categories2.Assign(source.Categories2);
  Text2 = source.Text2;
  Categories3.Assign(source.Categories3);
  TemplateText = source.TemplateText;
  Modified = source.Modified;
  Flags = source.Flags;
  ImportText = source.ImportText;
  LimitsStatus.Assign(source.LimitsStatus);
  ProjectGuid = source.ProjectGuid;
  EditorId = source.EditorId;
  TemplateId = source.TemplateId;
  Time3 = source.Time3;
  HomeServerId = source.HomeServerId;
  AuthorId = source.AuthorId;
  ResourceList = source.ResourceList;
  Extra3 = source.Extra3;
  Time4 = source.Time4;
  HomePage = source.HomePage;
}

bool operator==(const TEnumProject& a, const TEnumProject& b) {
  // Compares exactly the fields that Assign copies, so Cached plays no part. Times must match
  // exactly, without tolerance.
  return a.Id == b.Id && a.Kind == b.Kind && a.ParentId == b.ParentId && a.Name == b.Name &&
         a.ModifierId == b.ModifierId && a.LastModified == b.LastModified && a.OwnerId == b.OwnerId &&
         a.Keywords == b.Keywords && a.Description == b.Description && a.FolioRef == b.FolioRef &&
         a.BillingRef == b.BillingRef && a.Extra1 == b.Extra1 && a.Extra2 == b.Extra2 &&
         a.Categories == b.Categories && a.Categories2 == b.Categories2 && a.Text2 == b.Text2 &&
         a.Categories3 == b.Categories3 && a.TemplateText == b.TemplateText && a.Modified == b.Modified &&
         a.Flags == b.Flags && a.ImportText == b.ImportText && a.LimitsStatus == b.LimitsStatus &&
         a.ProjectGuid == b.ProjectGuid && a.EditorId == b.EditorId && a.TemplateId == b.TemplateId &&
         a.Time3 == b.Time3 && a.HomeServerId == b.HomeServerId && a.AuthorId == b.AuthorId &&
         a.ResourceList == b.ResourceList && a.Extra3 == b.Extra3 && a.Time4 == b.Time4 &&
         a.HomePage == b.HomePage;
}
