/*
 * Keeps users' workgroup memberships, each record packing its ids into a byte string. Lookups by
 * user go through one binary search, while questions about a group scan the records. Changes set
 * Modified and are announced to listeners; a load is announced too but leaves Modified alone.
 * Whole lists travel with Stamp, enumerations without it.
 */
#include "core/records/PermUserGroups.h"

#include <cstring>

#include "core/records/GrowArray.h"

namespace {

// int32 UserId + a string of at least its 2-byte length.
constexpr size_t kMinUserGroupRecordBytes = 6;

void WriteUserGroupItem(TStream& s, const std::unique_ptr<TPermUserGroupRec>& rec) { WritePermUserGroupRec(s, *rec); }

}  // namespace

// ---------------------------------------------------------------------------
// One membership record

int32_t TPermUserGroupRec::GroupAt(int index) const {
  int32_t group = 0;
  // Copied bytewise because the string's data need not be aligned for an int32; index 2 reads
  // bytes 8 to 11. Outside the range the result stays 0.
  if (index >= 0 && index < GroupCount()) std::memcpy(&group, Groups.data() + 4 * index, 4);
  return group;
}

int TPermUserGroupRec::IndexOfGroup(int32_t group) const {
  for (int i = 0; i < GroupCount(); ++i)
    if (GroupAt(i) == group) return i;
  return -1;
}

void TPermUserGroupRec::AddGroup(int32_t group) {
  if (!HasGroup(group)) Groups.append(reinterpret_cast<const char*>(&group), 4);
}

bool TPermUserGroupRec::RemoveGroup(int32_t group) {
  int index = IndexOfGroup(group);
  if (index < 0) return false;
  // Index 1 cuts bytes 4 to 7; the later ids move down and keep their order.
  Groups.erase(static_cast<size_t>(4 * index), 4);
  return true;
}

void WritePermUserGroupRec(TStream& s, const TPermUserGroupRec& rec) {
  WriteI32(s, rec.UserId);
  WriteStr(s, rec.Groups);
}

void ReadPermUserGroupRec(TStream& s, TPermUserGroupRec& rec) {
  rec.UserId = ReadI32(s);
  ReadStr(s, rec.Groups);
}

std::string PermUserGroupRecToStr(const TPermUserGroupRec& rec) { return RecordToText(rec, WritePermUserGroupRec); }

bool StrToPermUserGroupRec(const std::string& bytes, TPermUserGroupRec& rec) {
  return RecordFromText(bytes, rec, ReadPermUserGroupRec);
}

// ---------------------------------------------------------------------------
// The list

bool TPermUserGroups::Search(int32_t user, size_t& index) const {
  // The key is the first operand, which makes the order descending: with users 9, 5, 2, a search
  // for 7 fails and gives insertion index 1.
  return SortedSearch(fItems.size(), [&](size_t i) { return CompareValues(user, fItems[i]->UserId); }, index);
}

const TPermUserGroupRec* TPermUserGroups::GetItem(int index) const {
  return index >= 0 && index < Count() ? fItems[static_cast<size_t>(index)].get() : nullptr;
}

const TPermUserGroupRec* TPermUserGroups::FindUser(int32_t user) const {
  size_t index;
  return Search(user, index) ? fItems[index].get() : nullptr;
}

bool TPermUserGroups::IsMember(int32_t user, int32_t group) const {
  const TPermUserGroupRec* rec = FindUser(user);
  return rec && rec->HasGroup(group);
}

int TPermUserGroups::CountMembers(int32_t group) const {
  int count = 0;
  for (const auto& rec : fItems) count += rec->HasGroup(group);
  return count;
}

int TPermUserGroups::GetMembers(int32_t group, std::vector<std::string>* list) const {
  if (!list) return 0;
  int added = 0;
  for (const auto& rec : fItems) {
    if (!rec->HasGroup(group)) continue;
    list->push_back(std::to_string(rec->UserId));
    ++added;
  }
  return added;
}

void TPermUserGroups::Merge(const TPermUserGroupRec& rec) {
  size_t index;
  bool present = Search(rec.UserId, index);
  // A new user gets an empty record at the insertion index, so the assignment below serves both
  // cases; an existing user's groups are replaced, not joined.
  if (!present) fItems.insert(fItems.begin() + static_cast<ptrdiff_t>(index), std::make_unique<TPermUserGroupRec>());
  *fItems[index] = rec;
  Modified = true;
  Announce(present ? ccUpdate : ccAdd, fItems[index].get());
}

void TPermUserGroups::Delete(int32_t user) {
  size_t index;
  if (!Search(user, index)) return;
  // Listeners of the announcement may read the list: the record stays in
  // it until they are done (a hole there would be followed by a search).
  Announce(ccDelete, fItems[index].get());
  // A listener may have changed the list meanwhile, so the index is looked up afresh; if the user
  // is already gone, nothing more is announced.
  if (!Search(user, index)) return;
  // Ownership moves out of the list so that the last announcement can still point to the record,
  // which is freed on return.
  std::unique_ptr<TPermUserGroupRec> gone = std::move(fItems[index]);
  fItems.erase(fItems.begin() + static_cast<ptrdiff_t>(index));
  Modified = true;
  Announce(ccAfterDelete, gone.get());
}

void TPermUserGroups::Clear() {
  fItems.clear();
  Modified = true;
  Announce(ccClear, nullptr);
}

void TPermUserGroups::RemoveGroup(int32_t group) {
  Announce(ccBeginUpdate, nullptr);
  // Counts down to index 0, testing before the decrement so the unsigned index ends the loop
  // properly. A user left without groups keeps the record.
  for (size_t i = fItems.size(); i-- > 0;) {
    if (fItems[i]->RemoveGroup(group)) {
      Modified = true;
      Announce(ccUpdate, fItems[i].get());
    }
  }
  Announce(ccEndUpdate, nullptr);
}

bool TPermUserGroups::SaveToStream(TStream& s) const {
  return SaveList(s, rtPermUserGroups, &Stamp, fItems, WriteUserGroupItem);
}

bool TPermUserGroups::LoadFromStream(TStream& s) {
  uint32_t stamp = 0;
  std::vector<TPermUserGroupRec> records;
  // Reads into a local vector first, so a failed load leaves Stamp and the present records
  // untouched.
  if (!LoadList(s, rtPermUserGroups, &stamp, records, kMinUserGroupRecordBytes, ReadPermUserGroupRec)) return false;
  Stamp = stamp;
  fItems.clear();
  for (auto& rec : records) fItems.push_back(std::make_unique<TPermUserGroupRec>(std::move(rec)));
  Announce(ccLoaded, nullptr);
  return true;
}

bool TPermUserGroups::SaveEntries(TStream& s) const { return SaveList(s, rtPermUserGroups, nullptr, fItems, WriteUserGroupItem); }

bool TPermUserGroups::MergeFromStream(TStream& s) {
  return MergeList<TPermUserGroupRec>(s, rtPermUserGroups, kMinUserGroupRecordBytes, ReadPermUserGroupRec,
                                      [this](const TPermUserGroupRec& rec) { Merge(rec); });
}
