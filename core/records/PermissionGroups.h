// The workgroups: named sets of users that permission entries can name as
// principals. Ids run from 0x10000001 (Administration) to 0x1FFFFFFF; a
// workgroup merged with id 0 receives the next id after the last assigned.
//
// Invariants: records sorted ascending by Id (stored lists keep their stored
// order); LastId (0x10000000 when none was assigned) is never below a
// workgroup-range id in the list.
//
// Stream form of one record: int32 Id, u16 Flags, Name, Description (strings
// of core/VersionedRecord.h). Block type 8:
//   whole list:           u32 last assigned id, u32 count, count records
//   enumeration or merge: u32 count, count records
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "core/records/PermissionListBase.h"
#include "core/records/RecordTags.h"

constexpr int32_t kNoGroupAssigned = 0x10000000;

struct TGroupRec {
  int32_t Id = 0;
  std::string Name;
  uint16_t Flags = 0;  // kept and transmitted, not interpreted here
  std::string Description;
  bool operator==(const TGroupRec&) const = default;
};

void WriteGroupRec(TStream& s, const TGroupRec& rec);
void ReadGroupRec(TStream& s, TGroupRec& rec);
std::string GroupRecToStr(const TGroupRec& rec);
bool StrToGroupRec(const std::string& bytes, TGroupRec& rec);

class TPermissionGroups : public TPermissionListBase {
 public:

  int32_t LastId() const { return fLastId; }
  int Count() const { return static_cast<int>(fItems.size()); }
  const TGroupRec* GetItem(int index) const;
  const TGroupRec* FindGroup(int32_t id) const;
  int IndexOfGroup(int32_t id) const;
  int IndexOfName(const std::string& name) const;  // case-insensitive; -1 when absent
  std::string GetGroupName(int32_t id) const;       // "??" when unknown

  // Stores the record (id 0: the next id) and announces it, also when nothing
  // changed; returns its index.
  int Merge(const TGroupRec& rec);
  void Delete(int32_t id);
  void Clear();

  bool SaveToStream(TStream& s) const;
  bool LoadFromStream(TStream& s);
  bool SaveEntries(TStream& s) const;
  bool MergeFromStream(TStream& s);

 private:
  bool Search(int32_t id, size_t& index) const;

  std::vector<std::unique_ptr<TGroupRec>> fItems;
  int32_t fLastId = kNoGroupAssigned;
};
