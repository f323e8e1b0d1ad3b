/*
 * Keeps permission entries in one ordered array and answers access questions from it by searching
 * on object, principal and category. A check tries the user, then the user's groups through
 * Groups, then the everyone entry, and stops at the first grant. Single changes go through Merge
 * and Delete, which keep the order and announce each change; bulk deletions and loads announce one
 * loaded event instead. Copies and merged streams end in Merge as well, so they follow the same
 * rules for duplicates and events.
 */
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
  // Object is compared before principal, and principal before category, so the entries of one pair
  // lie next to each other. That is what lets a key category of 255 stop after two comparisons and
  // still work in an ordered search.
  if (int c = CompareValues(object, entry.Object)) return c;
  if (int c = CompareValues(principal, entry.Principal)) return c;
  if (category == pcAny) return 0;
  return CompareValues(category, entry.Category);
}

// Adapts the reader that returns a value to the form LoadList and MergeList are given, which fills
// a reference.
void ReadEntry(TStream& s, TPermissionRec& rec) { rec = ReadPermissionRec(s); }

}  // namespace

const char* PermissionCategoryName(uint8_t category) {
  // The test also covers 255, so the any-category value gives "" instead of indexing past the
  // seven names.
  return category < pcCategoryCount ? kCategoryNames[category] : "";
}

void WritePermissionRec(TStream& s, const TPermissionRec& rec) {
  // Written field by field because the struct is padded in memory, while the stream form is
  // exactly 4 + 4 + 1 + 1 = 10 bytes. ReadPermissionRec must keep the same order.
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
  // The size is tested first, so text that is not exactly 20 bytes is refused with rec untouched.
  return bytes.size() == 2 * kPermissionRecSize && RecordFromText(bytes, rec, [](TStream& s, TPermissionCopyRec& r) {
           r.From = ReadPermissionRec(s);
           r.To = ReadPermissionRec(s);
         });
}

void AddPermissionEntry(std::vector<TPermissionRec>& entries, int32_t principal, int32_t object, uint8_t category,
                        uint8_t rights) {
  if (category == pcAny) {
    // One entry for each category from 0 to 6. They are appended in ascending order, the reverse
    // of the list's order, so they have to go through Merge to reach their places.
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

bool TPermissions::Search(int32_t principal, int32_t object, uint8_t category,
                         TBlockArray<TPermissionRec>::TPos& pos) const {
  // On a miss pos is still meaningful: Merge inserts at the place the search leaves there.
  return fEntries.Search([&](const TPermissionRec& entry) { return CompareKey(entry, principal, object, category); },
                         pos);
}

const TPermissionRec* TPermissions::Find(int32_t principal, int32_t object, uint8_t category) const {
  TBlockArray<TPermissionRec>::TPos pos;
  return Search(principal, object, category, pos) ? &fEntries.At(pos) : nullptr;
}

bool TPermissions::Grants(int32_t principal, int32_t object, uint8_t category, uint8_t rights) const {
  const TPermissionRec* entry = Find(principal, object, category);
  // One common bit is enough. An entry with rights 3 (view and add) passes a request for 10 (add
  // and modify), because 3 & 10 = 2.
  return entry && (entry->Rights & rights);
}

// The user's own entry, then the user's workgroups in stored order
// (Administration grants at once), then the everyone entry.
bool TPermissions::HasRight(int32_t user, int32_t object, uint8_t category, uint8_t rights) const {
  if (Grants(user, object, category, rights)) return true;
  // Without Groups the workgroup step is skipped, so only the user's own entry and the everyone
  // entry count and nobody passes as an administrator.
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
  // Only the presence of an entry matters; one with rights 0 counts too.
  return Find(principal, object, pcAny) != nullptr;
}

bool TPermissions::IsAdministrator(int32_t user) const {
  return Groups && Groups->IsMember(user, kAdministrationGroup);
}

// ---------------------------------------------------------------------------
// Changes

bool TPermissions::Merge(const TPermissionRec& entry) {
  TBlockArray<TPermissionRec>::TPos pos;
  bool present = Search(entry.Principal, entry.Object, entry.Category, pos);
  // An identical entry returns before Modified is set, so merging the same data twice raises no
  // second event.
  if (present && fEntries.At(pos) == entry) return false;
  if (present) fEntries.At(pos) = entry;
  else pos = fEntries.Insert(pos, entry);
  Modified = true;
  Announce(present ? ccUpdate : ccAdd, &fEntries.At(pos));
  return true;
}

void TPermissions::Delete(const TPermissionRec& key) {
  TBlockArray<TPermissionRec>::TPos pos;
  if (!Search(key.Principal, key.Object, key.Category, pos)) return;
  // The copy is needed because the slot no longer holds this entry after Erase, yet the second
  // event still has to describe it. The first event goes out while the entry is still in the list.
  TPermissionRec gone = fEntries.At(pos);
  Announce(ccDelete, &fEntries.At(pos));
  fEntries.Erase(pos);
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
  // The survivors are appended in their old order, so no sorting is needed. Listeners get a loaded
  // event, even when nothing matched, and no event for a single entry.
  TBlockArray<TPermissionRec> kept;
  fEntries.ForEach([&](const TPermissionRec& entry) {
    if (!match(entry)) kept.Append(entry);
  });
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
  // Applied here first; the peer repeats the same request on its own list through ApplyCopy.
  ApplyCopy(request);
  return PermissionCopyRecToStr(request);
}

void TPermissions::ApplyCopy(const TPermissionCopyRec& request) {
  // The copies are collected first because Merge may insert into fEntries, which must not change
  // while ForEach walks it. From {0, 5} to {0, 9} turns entry {7, 5, 1, 3} into {7, 9, 1, 3}. When
  // two copies land on the same triple, the later one replaces the rights of the earlier; they are
  // not combined.
  std::vector<TPermissionRec> copies;
  fEntries.ForEach([&](const TPermissionRec& entry) {
    if (request.From.Principal != 0 && entry.Principal != request.From.Principal) return;
    if (request.From.Object != 0 && entry.Object != request.From.Object) return;
    TPermissionRec copy = entry;
    if (request.To.Principal != 0) copy.Principal = request.To.Principal;
    if (request.To.Object != 0) copy.Object = request.To.Object;
    copies.push_back(copy);
  });
  if (!copies.empty()) Modified = true;
  for (const TPermissionRec& copy : copies) Merge(copy);
}

// ---------------------------------------------------------------------------
// Streams

bool TPermissions::SaveToStream(TStream& s) const {
  return SaveList(s, rtPermissions, &Stamp, fEntries.Items(), WritePermissionRec);
}

bool TPermissions::LoadFromStream(TStream& s) {
  // Everything is read into locals first, so a failed load leaves the stamp and the entries as
  // they were.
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
  // The null stamp selects the form with only a count before the entries, the one MergeFromStream
  // takes.
  return SaveList(s, rtPermissions, nullptr, entries, WritePermissionRec);
}

bool TPermissions::MergeFromStream(TStream& s) {
  // Entries absent from the stream stay in the list, since each one read is only added or updated.
  return MergeList<TPermissionRec>(s, rtPermissions, kPermissionRecSize, ReadEntry,
                                   [this](const TPermissionRec& entry) { Merge(entry); });
}
