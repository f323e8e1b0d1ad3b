#include "core/records/Permissions.h"

#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/records/PermUserGroups.h"

namespace {

const char* const kCategoryNames[pcCategoryCount] = {
    "Project Access", "Project Properties", "Bookmarks", "Resources", "Snippets", "Blocked URLs", "Export",
};

// Key minus entry, so that the entries stay descending; a key category of
// 255 equals every category.
int CompareKey(const TPermissionRec& entry, int32_t principal, int32_t object, uint8_t category) {
  if (int c = CompareValues(object, entry.Object)) return c;
  if (int c = CompareValues(principal, entry.Principal)) return c;
  if (category == pcAny) return 0;
  return CompareValues(category, entry.Category);
}

void ReadEntry(TStream& s, TPermissionRec& rec) { rec = ReadPermissionRec(s); }

}  // namespace

const char* PermissionCategoryName(uint8_t category) {
  return category < pcCategoryCount ? kCategoryNames[category] : "";
}

void WritePermissionRec(TStream& s, const TPermissionRec& rec) {
  WriteI32(s, rec.Principal);
  WriteI32(s, rec.Object);
  WriteU8(s, rec.Category);
  WriteU8(s, rec.Rights);
}

TPermissionRec ReadPermissionRec(TStream& s) {
  TPermissionRec rec;
  rec.Principal = ReadI32(s);
  rec.Object = ReadI32(s);
  rec.Category = ReadU8(s);
  rec.Rights = ReadU8(s);
  return rec;
}

std::string PermissionCopyRecToStr(const TPermissionCopyRec& rec) {
  return RecordToText(rec, [](TStream& s, const TPermissionCopyRec& r) {
    WritePermissionRec(s, r.From);
    WritePermissionRec(s, r.To);
  });
}

bool StrToPermissionCopyRec(const std::string& bytes, TPermissionCopyRec& rec) {
  return bytes.size() == 2 * kPermissionRecSize && RecordFromText(bytes, rec, [](TStream& s, TPermissionCopyRec& r) {
           r.From = ReadPermissionRec(s);
           r.To = ReadPermissionRec(s);
         });
}

void AddPermissionEntry(std::vector<TPermissionRec>& entries, int32_t principal, int32_t object, uint8_t category,
                        uint8_t rights) {
  if (category == pcAny) {
    for (uint8_t c = 0; c < pcCategoryCount; ++c) entries.push_back({principal, object, c, rights});
  } else {
    entries.push_back({principal, object, category, rights});
  }
}

// ---------------------------------------------------------------------------
// Lookups and checks

const TPermissionRec* TPermissions::GetItem(int index) const {
  return index >= 0 && index < Count() ? &fEntries[static_cast<size_t>(index)] : nullptr;
}

bool TPermissions::Search(int32_t principal, int32_t object, uint8_t category, size_t& index) const {
  return SortedSearch(fEntries.Count(), [&](size_t i) { return CompareKey(fEntries[i], principal, object, category); },
                      index);
}

const TPermissionRec* TPermissions::Find(int32_t principal, int32_t object, uint8_t category) const {
  size_t index;
  return Search(principal, object, category, index) ? &fEntries[index] : nullptr;
}

bool TPermissions::Grants(int32_t principal, int32_t object, uint8_t category, uint8_t rights) const {
  const TPermissionRec* entry = Find(principal, object, category);
  return entry && (entry->Rights & rights);
}

// The user's own entry, then the user's workgroups in stored order
// (Administration grants at once), then the everyone entry.
bool TPermissions::HasRight(int32_t user, int32_t object, uint8_t category, uint8_t rights) const {
  if (Grants(user, object, category, rights)) return true;
  if (const TPermUserGroupRec* member = Groups ? Groups->FindUser(user) : nullptr) {
    for (int i = 0; i < member->GroupCount(); ++i) {
      int32_t group = member->GroupAt(i);
      if (group == kAdministrationGroup) return true;
      if (Grants(group, object, category, rights)) return true;
    }
  }
  return Grants(kEveryone, object, category, rights);
}

bool TPermissions::HasEntry(int32_t principal, int32_t object) const {
  return Find(principal, object, pcAny) != nullptr;
}

bool TPermissions::IsAdministrator(int32_t user) const {
  return Groups && Groups->IsMember(user, kAdministrationGroup);
}

// ---------------------------------------------------------------------------
// Changes

bool TPermissions::Merge(const TPermissionRec& entry) {
  size_t index;
  bool present = Search(entry.Principal, entry.Object, entry.Category, index);
  if (present && fEntries[index] == entry) return false;
  if (present) fEntries[index] = entry;
  else fEntries.Insert(index, entry);
  Modified = true;
  Announce(present ? ccUpdate : ccAdd, &fEntries[index]);
  return true;
}

void TPermissions::Delete(const TPermissionRec& key) {
  size_t index;
  if (!Search(key.Principal, key.Object, key.Category, index)) return;
  TPermissionRec gone = fEntries[index];
  Announce(ccDelete, &fEntries[index]);
  fEntries.Erase(index);
  Announce(ccAfterDelete, &gone);
  Modified = true;
}

void TPermissions::Clear() {
  fEntries.Clear();
  Modified = true;
  Announce(ccClear, nullptr);
}

template <class Match>
void TPermissions::DeleteWhere(Match match) {
  TGrowArray<TPermissionRec> kept;
  for (const TPermissionRec& entry : fEntries)
    if (!match(entry)) kept.Append(entry);
  if (kept.Count() != fEntries.Count()) {
    fEntries = std::move(kept);
    Modified = true;
  }
  Announce(ccLoaded, nullptr);
}

void TPermissions::DeleteObject(int32_t object) {
  DeleteWhere([object](const TPermissionRec& e) { return e.Object == object; });
}

void TPermissions::DeletePrincipal(int32_t principal) {
  DeleteWhere([principal](const TPermissionRec& e) { return e.Principal == principal; });
}

std::string TPermissions::Copy(int32_t fromPrincipal, int32_t fromObject, int32_t toPrincipal, int32_t toObject) {
  TPermissionCopyRec request;
  request.From.Principal = fromPrincipal;
  request.From.Object = fromObject;
  request.To.Principal = toPrincipal;
  request.To.Object = toObject;
  ApplyCopy(request);
  return PermissionCopyRecToStr(request);
}

void TPermissions::ApplyCopy(const TPermissionCopyRec& request) {
  std::vector<TPermissionRec> copies;
  for (const TPermissionRec& entry : fEntries) {
    if (request.From.Principal != 0 && entry.Principal != request.From.Principal) continue;
    if (request.From.Object != 0 && entry.Object != request.From.Object) continue;
    TPermissionRec copy = entry;
    if (request.To.Principal != 0) copy.Principal = request.To.Principal;
    if (request.To.Object != 0) copy.Object = request.To.Object;
    copies.push_back(copy);
  }
  if (!copies.empty()) Modified = true;
  for (const TPermissionRec& copy : copies) Merge(copy);
}

// ---------------------------------------------------------------------------
// Streams

bool TPermissions::SaveToStream(TStream& s) const {
  return SaveList(s, rtPermissions, &Stamp, fEntries.Items(), WritePermissionRec);
}

bool TPermissions::LoadFromStream(TStream& s) {
  uint32_t stamp = 0;
  std::vector<TPermissionRec> entries;
  if (!LoadList(s, rtPermissions, &stamp, entries, kPermissionRecSize, ReadEntry)) return false;
  Stamp = stamp;
  fEntries.Clear();
  for (const TPermissionRec& entry : entries) fEntries.Append(entry);
  Announce(ccLoaded, nullptr);
  return true;
}

bool TPermissions::SaveEntries(TStream& s) const { return SaveEntryList(s, fEntries.Items()); }

bool TPermissions::SaveEntryList(TStream& s, const std::vector<TPermissionRec>& entries) {
  return SaveList(s, rtPermissions, nullptr, entries, WritePermissionRec);
}

bool TPermissions::MergeFromStream(TStream& s) {
  return MergeList<TPermissionRec>(s, rtPermissions, kPermissionRecSize, ReadEntry,
                                   [this](const TPermissionRec& entry) { Merge(entry); });
}
