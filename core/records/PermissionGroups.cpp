#include "core/records/PermissionGroups.h"

#include <algorithm>

#include "core/TextCase.h"
#include "core/records/GrowArray.h"
#include "core/records/Permissions.h"

namespace {

// int32 Id, u16 Flags and two strings of at least their 2-byte length.
constexpr size_t kMinGroupRecordBytes = 10;

void WriteGroupItem(TStream& s, const std::unique_ptr<TGroupRec>& rec) { WriteGroupRec(s, *rec); }

}  // namespace

void WriteGroupRec(TStream& s, const TGroupRec& rec) {
  WriteI32(s, rec.Id);
  WriteU16(s, rec.Flags);
  WriteStr(s, rec.Name);
  WriteStr(s, rec.Description);
}

void ReadGroupRec(TStream& s, TGroupRec& rec) {
  rec.Id = ReadI32(s);
  rec.Flags = ReadU16(s);
  ReadStr(s, rec.Name);
  ReadStr(s, rec.Description);
}

std::string GroupRecToStr(const TGroupRec& rec) { return RecordToText(rec, WriteGroupRec); }

bool StrToGroupRec(const std::string& bytes, TGroupRec& rec) { return RecordFromText(bytes, rec, ReadGroupRec); }

bool TPermissionGroups::Search(int32_t id, size_t& index) const {
  return SortedSearch(fItems.size(), [&](size_t i) { return CompareValues(fItems[i]->Id, id); }, index);
}

const TGroupRec* TPermissionGroups::GetItem(int index) const {
  return index >= 0 && index < Count() ? fItems[static_cast<size_t>(index)].get() : nullptr;
}

const TGroupRec* TPermissionGroups::FindGroup(int32_t id) const {
  size_t index;
  return Search(id, index) ? fItems[index].get() : nullptr;
}

int TPermissionGroups::IndexOfGroup(int32_t id) const {
  size_t index;
  return Search(id, index) ? static_cast<int>(index) : -1;
}

int TPermissionGroups::IndexOfName(const std::string& name) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (SameText(fItems[i]->Name, name)) return static_cast<int>(i);
  return -1;
}

std::string TPermissionGroups::GetGroupName(int32_t id) const {
  const TGroupRec* rec = FindGroup(id);
  return rec ? rec->Name : "??";
}

int TPermissionGroups::Merge(const TGroupRec& rec) {
  TGroupRec stored = rec;
  // Only ids of the workgroup range move the last id, so the next new id
  // stays within reach of the range (an id near INT32_MAX would overflow).
  if (stored.Id == 0) stored.Id = fLastId + 1;
  if (IsWorkgroupId(stored.Id) && fLastId < stored.Id) fLastId = stored.Id;
  size_t index;
  bool present = Search(stored.Id, index);
  if (!present) fItems.insert(fItems.begin() + static_cast<ptrdiff_t>(index), std::make_unique<TGroupRec>());
  *fItems[index] = std::move(stored);
  Modified = true;
  Announce(present ? ccUpdate : ccAdd, fItems[index].get());
  return static_cast<int>(index);
}

void TPermissionGroups::Delete(int32_t id) {
  size_t index;
  if (!Search(id, index)) return;
  // Listeners of the announcement may read the list: the record stays in
  // it until they are done.
  Announce(ccDelete, fItems[index].get());
  if (!Search(id, index)) return;
  std::unique_ptr<TGroupRec> gone = std::move(fItems[index]);
  fItems.erase(fItems.begin() + static_cast<ptrdiff_t>(index));
  Announce(ccAfterDelete, gone.get());
  Modified = true;
}

void TPermissionGroups::Clear() {
  Announce(ccClear, nullptr);
  fItems.clear();
  Modified = true;
}

bool TPermissionGroups::SaveToStream(TStream& s) const {
  uint32_t lastId = static_cast<uint32_t>(fLastId);
  return SaveList(s, rtPermissionGroups, &lastId, fItems, WriteGroupItem);
}

// A stored last id outside the workgroup range restarts at 0x10000000, and a
// record whose id lies outside the range gets the next id in stored order.
// Both count on from the highest id already in the list, so that repairing a
// damaged list never hands out an id that another workgroup holds.
bool TPermissionGroups::LoadFromStream(TStream& s) {
  uint32_t lastId = 0;
  std::vector<TGroupRec> records;
  if (!LoadList(s, rtPermissionGroups, &lastId, records, kMinGroupRecordBytes, ReadGroupRec)) return false;
  int32_t last = static_cast<int32_t>(lastId);
  if (!IsWorkgroupId(last)) last = kNoGroupAssigned;
  for (const auto& rec : records)
    if (IsWorkgroupId(rec.Id)) last = std::max(last, rec.Id);
  fItems.clear();
  for (auto& rec : records) {
    if (!IsWorkgroupId(rec.Id)) rec.Id = ++last;
    fItems.push_back(std::make_unique<TGroupRec>(std::move(rec)));
  }
  fLastId = last;
  Announce(ccLoaded, nullptr);
  return true;
}

bool TPermissionGroups::SaveEntries(TStream& s) const {
  return SaveList(s, rtPermissionGroups, nullptr, fItems, WriteGroupItem);
}

bool TPermissionGroups::MergeFromStream(TStream& s) {
  return MergeList<TGroupRec>(s, rtPermissionGroups, kMinGroupRecordBytes, ReadGroupRec,
                              [this](const TGroupRec& rec) { Merge(rec); });
}
