// Project resources: TEnumResource (record type 16), a file the project
// stores on the server, listed in TEnumResources (list type 21) in ascending
// order of (Id, Revision); TResourceClone (record type 46), the server's
// answer for one cloned resource.
#pragma once

#include <cstdint>
#include <string>

#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

// Flags bits that make a resource not live for lookups by file name.
constexpr uint8_t rfNotLiveMask = 0x01 | 0x02 | 0x04 | 0x80;
constexpr uint8_t rfNewDocument = 0x50;  // flags of a new project document
// A resource marked deleted, and one locked for editing by `LockedBy`.
constexpr uint8_t rfMarked = 0x02, rfLocked = 0x20;
// A resource left out of the counters (a project document).
constexpr uint8_t rfUncounted = 0x80;

struct TEnumResource {
  static constexpr uint16_t Tag = rtResource;

  int32_t Id = 0;
  uint8_t Flags = 0;
  double Modified = 0;  // UTC
  int32_t CreatorId = 0;
  std::string Description;
  std::string Application;  // the program that edits it
  int32_t LockedBy = 0;     // 0 = not locked
  int32_t CategoryId = 0;   // for resources in the shared slots: the slot number
  double Created = 0;       // UTC
  std::string FileName;
  std::string Text3;
  int32_t Size = 0;  // bytes of the stored file
  std::string Text4;
  std::string TypeText;
  int32_t ModifierId = 0;  // from 31
  uint32_t Value5 = 0;     // from 32
  int32_t Revision = 0;    // from 59
  std::string Text5;       // from 66
  std::string Text6;       // from 107
  uint32_t Value6 = 0;     // from 109
  std::string Text7, Text8, Text9;  // from 114

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  // Without Id and Modified, which the table keeps in columns.
  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version);
  void Assign(const TEnumResource& source) { *this = source; }
  bool IsLive() const { return (Flags & rfNotLiveMask) == 0; }
  friend bool operator==(const TEnumResource&, const TEnumResource&) = default;

 private:
  void WriteFields(TStream& s, uint16_t version, bool blob) const;
  void ReadFields(TStream& s, uint16_t version, bool blob);
};

// Whether a resource counts in its project's and category's counters.
inline bool ResourceCounts(const TEnumResource& r) { return (r.Flags & (rfMarked | rfUncounted)) == 0; }

// Key of a resource: id and revision. A key revision of 0 or less matches
// the first (lowest) revision of the id.
struct TResourceKey {
  int32_t Id = 0;
  int32_t Revision = 0;
};

struct TResourceByIdRevision {
  using Key = TResourceKey;
  static constexpr bool Sorted = true;
  static Key KeyOf(const TEnumResource& rec) { return {rec.Id, rec.Revision}; }
  static int Compare(const TEnumResource& rec, const Key& key) {
    if (int c = CompareValues(rec.Id, key.Id)) return c;
    return key.Revision > 0 ? CompareValues(rec.Revision, key.Revision) : 0;
  }
  static bool Valid(const TEnumResource& rec) { return rec.Id != 0; }
};

class TEnumResources : public TRecordCollection<TEnumResource, TResourceByIdRevision> {
 public:
  static constexpr uint16_t Tag = rtResources;
  TEnumResources() : TRecordCollection(rtResources, rtResource) {}

  using TRecordCollection::FindById;
  TEnumResource* FindById(int32_t id, int32_t revision, int* index = nullptr) const {
    return FindById(TResourceKey{id, revision}, index);
  }
  // The first live resource whose file name as users see it (the added
  // name, else the stored one; name part only) equals the name part of the
  // path, without regard to case.
  TEnumResource* FindByFileName(const std::string& path) const;
};

struct TResourceClone {
  static constexpr uint16_t Tag = rtResourceClone;

  uint32_t CloneRef1 = 0;      // an id taken from the clone request
  uint32_t NewResourceId = 0;
  uint32_t CloneRef2 = 0;      // a second id taken from the request
  uint32_t RequestTag = 0;     // the client's tag, to match the answer

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TResourceClone& source) { *this = source; }
  friend bool operator==(const TResourceClone&, const TResourceClone&) = default;
};
