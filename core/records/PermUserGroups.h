// The users' workgroup memberships.
//
// A record {UserId, Groups} lists one user's workgroup ids as consecutive
// little-endian u32 values in a byte string (4 bytes an id, each id at most
// once). Records are sorted descending by UserId (stored lists keep their
// stored order). Stream form of one record: int32 UserId, Groups as a string.
// Block type 6:
//   whole list:           u32 stamp, u32 count, count records
//   enumeration or merge: u32 count, count records
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "core/records/PermissionListBase.h"
#include "core/records/RecordTags.h"

struct TPermUserGroupRec {
  int32_t UserId = 0;
  std::string Groups;  // u32 workgroup ids, 4 bytes each

  int GroupCount() const { return static_cast<int>(Groups.size() / 4); }
  int32_t GroupAt(int index) const;
  bool HasGroup(int32_t group) const { return IndexOfGroup(group) >= 0; }
  int IndexOfGroup(int32_t group) const;
  void AddGroup(int32_t group);     // appended when absent
  bool RemoveGroup(int32_t group);  // false when absent
  bool operator==(const TPermUserGroupRec&) const = default;
};

void WritePermUserGroupRec(TStream& s, const TPermUserGroupRec& rec);
void ReadPermUserGroupRec(TStream& s, TPermUserGroupRec& rec);
std::string PermUserGroupRecToStr(const TPermUserGroupRec& rec);
bool StrToPermUserGroupRec(const std::string& bytes, TPermUserGroupRec& rec);

class TPermUserGroups : public TPermissionListBase {
 public:
  uint32_t Stamp = 0;  // saved and loaded with the list, not interpreted

  int Count() const { return static_cast<int>(fItems.size()); }
  const TPermUserGroupRec* GetItem(int index) const;
  const TPermUserGroupRec* FindUser(int32_t user) const;
  bool IsMember(int32_t user, int32_t group) const;
  int CountMembers(int32_t group) const;
  // Appends each member's user id as decimal text; the number added (0 without a list).
  int GetMembers(int32_t group, std::vector<std::string>* list) const;

  void Merge(const TPermUserGroupRec& rec);
  void Delete(int32_t user);
  void Clear();
  void RemoveGroup(int32_t group);

  bool SaveToStream(TStream& s) const;
  bool LoadFromStream(TStream& s);
  bool SaveEntries(TStream& s) const;
  bool MergeFromStream(TStream& s);

 private:
  bool Search(int32_t user, size_t& index) const;

  std::vector<std::unique_ptr<TPermUserGroupRec>> fItems;
};
