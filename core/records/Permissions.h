// The permission entries: who may do what to which project.
//
// An entry {Principal, Object, Category, Rights} grants rights (bits 1 view,
// 2 add, 4 delete, 8 modify) to a principal (a user, a workgroup, or one of
// the special principals below) on an object (a project, or the template
// object) in one category (0..6). There are no denying entries: the user's own
// entry, any of the user's workgroups' entries, or the everyone entry can
// grant, and members of Administration hold every right.
//
// Invariants: entries are sorted descending by (Object, Principal, Category),
// signed, with at most one entry per triple, except where a loaded list
// brought its own order (stored lists keep their stored order).
//
// Wire and storage form, little-endian, 10 bytes an entry: int32 Principal,
// int32 Object, u8 Category, u8 Rights. Block type 7:
//   whole list:           u32 stamp, u32 count, count entries
//   enumeration or merge: u32 count, count entries
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "core/records/BlockArray.h"
#include "core/records/PermissionListBase.h"
#include "core/records/RecordTags.h"

class TPermUserGroups;

// Special principals and objects.
constexpr int32_t kAdministrationGroup = 0x10000001;  // members hold every right
constexpr int32_t kTemplateGroup = 0x20000002;     // entries copied to every new workgroup
constexpr int32_t kTemplateProject = 0x20000004;   // entries copied to a new project
constexpr int32_t kEveryone = 0x20000007;          // entries that apply to every user
constexpr int32_t kLastGroupId = 0x1FFFFFFF;       // workgroup ids lie above 0x10000000 up to here
// The range a workgroup id may take (0x10000000 marks "none assigned yet").
constexpr bool IsWorkgroupId(int32_t id) { return id >= 0x10000000 && id <= kLastGroupId; }

// Rights.
constexpr uint8_t prView = 1, prAdd = 2, prDelete = 4, prModify = 8;
constexpr uint8_t prAll = prView | prAdd | prDelete | prModify;

// Categories; 255 in a search key matches any category, and AddPermissionEntry
// expands it to the seven categories.
enum : uint8_t {
  pcProjectAccess = 0, pcProjectProperties, pcBookmarks, pcResources, pcSnippets, pcBlockedUrls, pcExport,
  pcCategoryCount,
  pcAny = 255
};
const char* PermissionCategoryName(uint8_t category);  // "Project Access" ..., "" out of range

struct TPermissionRec {
  int32_t Principal = 0;
  int32_t Object = 0;
  uint8_t Category = 0;
  uint8_t Rights = 0;
  bool operator==(const TPermissionRec&) const = default;
};
constexpr size_t kPermissionRecSize = 10;

void WritePermissionRec(TStream& s, const TPermissionRec& rec);
TPermissionRec ReadPermissionRec(TStream& s);

// A copy request, 20 bytes (two entries, only Principal and Object used).
// From: 0 matches any value; To: 0 keeps the value.
struct TPermissionCopyRec {
  TPermissionRec From, To;
};
std::string PermissionCopyRecToStr(const TPermissionCopyRec& rec);
bool StrToPermissionCopyRec(const std::string& bytes, TPermissionCopyRec& rec);

// Appends an entry (category 255: one per category 0..6, the same rights).
void AddPermissionEntry(std::vector<TPermissionRec>& entries, int32_t principal, int32_t object, uint8_t category,
                        uint8_t rights);

class TPermissions : public TPermissionListBase {
 public:
  uint32_t Stamp = 0;                 // saved and loaded with the list, not interpreted
  TPermUserGroups* Groups = nullptr;  // memberships the checks use (not owned)

  int Count() const { return static_cast<int>(fEntries.Count()); }
  const TPermissionRec* GetItem(int index) const;

  bool HasRight(int32_t user, int32_t object, uint8_t category, uint8_t rights) const;
  bool CanView(int32_t user, int32_t object, uint8_t category) const { return HasRight(user, object, category, prView); }
  bool CanAdd(int32_t user, int32_t object, uint8_t category) const { return HasRight(user, object, category, prAdd); }
  bool CanDelete(int32_t user, int32_t object, uint8_t category) const {
    return HasRight(user, object, category, prDelete);
  }
  bool CanModify(int32_t user, int32_t object, uint8_t category) const {
    return HasRight(user, object, category, prModify);
  }
  bool HasEntry(int32_t principal, int32_t object) const;
  bool IsAdministrator(int32_t user) const;
  // The entry for the triple (category 255: the first the search meets), or null.
  const TPermissionRec* Find(int32_t principal, int32_t object, uint8_t category) const;

  // Stores the entry; true (with an added or changed event) when that changed
  // anything.
  bool Merge(const TPermissionRec& entry);
  void Delete(const TPermissionRec& key);
  void Clear();
  void DeleteObject(int32_t object);
  void DeletePrincipal(int32_t principal);

  // Applies the copy and returns it as the 20-byte text for the peer.
  std::string Copy(int32_t fromPrincipal, int32_t fromObject, int32_t toPrincipal, int32_t toObject);
  void ApplyCopy(const TPermissionCopyRec& request);

  // Whole list (replaces the content, loaded event, not modified).
  bool SaveToStream(TStream& s) const;
  bool LoadFromStream(TStream& s);
  // Enumeration payload: every entry (SaveEntries) or a given set (SaveEntryList).
  bool SaveEntries(TStream& s) const;
  static bool SaveEntryList(TStream& s, const std::vector<TPermissionRec>& entries);
  bool MergeFromStream(TStream& s);

 private:
  bool Search(int32_t principal, int32_t object, uint8_t category, TBlockArray<TPermissionRec>::TPos& pos) const;
  bool Grants(int32_t principal, int32_t object, uint8_t category, uint8_t rights) const;
  template <class Match>
  void DeleteWhere(Match match);

  TBlockArray<TPermissionRec> fEntries;
};
