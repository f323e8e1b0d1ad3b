/*
 * Keeps a project's categories as individually owned records in insertion order, finds them by id
 * or name, and reads and writes them as versioned records. Changes raise events that carry the
 * affected record, except deletion, which carries the id. NextId is shared by the two ways of
 * adding by name: FindOrAdd takes the next number from it, and AddWithId raises it. A full read
 * replaces the list, while MergeFromStream folds entries into it one by one.
 */
#include "core/records/ProjectCategories.h"

#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/RecordIO.h"

using namespace recio;

// The counts are written whatever the version says, so the block has to be marked 73 or later for
// ReadFromStream to expect them. CategoryToStr does so by using kRecordVersion.
void TProjectCategoryRec::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, Id);
  Put(s, Name);
  Put(s, SnippetCount);
  Put(s, ResourceCount);
  Put(s, BookmarkCount);
}

void TProjectCategoryRec::ReadFromStream(TStream& s, uint16_t version) {
  *this = TProjectCategoryRec();
  Get(s, Id);
  Get(s, Name);
  ReadSince(s, version, 73, SnippetCount);
  ReadSince(s, version, 73, ResourceCount);
  ReadSince(s, version, 73, BookmarkCount);
}

std::string CategoryToStr(const TProjectCategoryRec& entry) {
  std::string bytes;
  SaveBlockToStr(kRecordVersion, TProjectCategoryRec::Tag,
                 [&entry](TStream& s, uint16_t v) { entry.WriteToStream(s, v); }, bytes);
  return bytes;
}

bool StrToCategory(const std::string& bytes, TProjectCategoryRec& entry) {
  return LoadBlockFromStr(bytes, TProjectCategoryRec::Tag,
                          [&entry](TStream& s, uint16_t v) { entry.ReadFromStream(s, v); });
}

// NextId follows the entries, so the tail can be read only after the whole list body.
void TProjectCategories::WriteListTail(TStream& s, uint16_t version) const { Put(s, NextId); }
void TProjectCategories::ReadListTail(TStream& s, uint16_t version) { Get(s, NextId); }

void TProjectCategories::WriteToStream(TStream& s, uint16_t version) const { WriteListBody(s, version); }

void TProjectCategories::ReadFromStream(TStream& s, uint16_t version) {
  fItems.clear();
  bool ok = ReadListBody(s, version, false);
  // Announced even after a failed read, because the old entries are already gone and listeners
  // must drop them. Only then is the failure thrown.
  Announce(ccLoaded, nullptr, {});
  if (!ok) throw EStreamError(LastErr().Text);
}

void TProjectCategories::Assign(const TProjectCategories& source) {
  // Without this test, assigning a list to itself would clear the source before copying it.
  if (&source == this) return;
  fItems.clear();
  for (const auto& entry : source.fItems) fItems.push_back(std::make_unique<TProjectCategoryRec>(*entry));
  NextId = source.NextId;
  Announce(ccLoaded, nullptr, {});
}

void TProjectCategories::MergeFromStream(TStream& s, uint16_t version) {
  BeginUpdate();
  // The destructor ends the update also when reading an entry throws. Entries merged before that
  // point stay in the list.
  struct TEndUpdate {
    const TProjectCategories* list;
    ~TEndUpdate() { list->EndUpdate(); }
  } endUpdate{this};
  uint32_t count = GetCount(s, records_detail::MinEntryBytes(version));
  for (uint32_t i = 0; i < count; ++i) {
    TProjectCategoryRec entry;
    GetRecord(s, version, TProjectCategoryRec::Tag, entry);
    Merge(entry);
  }
}

int TProjectCategories::CountCustom() const {
  int count = 0;
  for (const auto& entry : fItems)
    if (entry->Id > 1) ++count;
  return count;
}

TProjectCategoryRec* TProjectCategories::FindByName(const std::string& name) const {
  // Only the searched name is trimmed; stored names are compared as they are.
  std::string trimmed = Trim(name);
  if (trimmed.empty()) return nullptr;
  for (const auto& entry : fItems)
    if (SameText(entry->Name, trimmed)) return entry.get();
  return nullptr;
}

bool TProjectCategories::FindOrAdd(const std::string& name, int32_t& id) {
  if (const TProjectCategoryRec* found = FindByName(name)) {
    id = found->Id;
    return false;
  }
  // FindByName also returns null for a blank name, so this test keeps a blank from becoming a new
  // category and using up a number.
  if (Trim(name).empty()) {
    id = -1;
    return false;
  }
  // With NextId at 4, the new entry gets id 5 and NextId stays at 5.
  ++NextId;
  auto entry = std::make_unique<TProjectCategoryRec>();
  entry->Id = static_cast<uint16_t>(NextId);
  entry->Name = name;
  // The plain pointer is taken before the move, which leaves entry null; the record itself stays
  // at the same address.
  TProjectCategoryRec* added = entry.get();
  fItems.push_back(std::move(entry));
  Announce(ccAdd, added, {});
  id = NextId;
  return true;
}

bool TProjectCategories::AddWithId(const std::string& name, int32_t id) {
  if (ItemById(id) || FindByName(name) || Trim(name).empty()) return false;
  auto entry = std::make_unique<TProjectCategoryRec>();
  entry->Id = static_cast<uint16_t>(id);
  entry->Name = name;
  TProjectCategoryRec* added = entry.get();
  fItems.push_back(std::move(entry));
  // Keeps later numbers above this id: with NextId 3, adding id 10 makes the next FindOrAdd use
  // 11, while adding id 2 changes nothing.
  if (NextId < id) NextId = id;
  Announce(ccAdd, added, {});
  return true;
}

TProjectCategoryRec* TProjectCategories::Merge(const TProjectCategoryRec& entry) {
  int index;
  if (TProjectCategoryRec* kept = Find(entry.Id, index)) {
    Announce(ccPreUpdate, kept, {});
    // Compared before Assign overwrites the old name. "Links" to "links" does not count as
    // renamed, "Links" to "Sources" does.
    bool renamed = !SameText(kept->Name, entry.Name);
    kept->Assign(entry);
    if (renamed) Announce(ccCategoryNameChanged, kept, {});
    Announce(ccUpdate, kept, {});
    return kept;
  }
  fItems.push_back(std::make_unique<TProjectCategoryRec>(entry));
  TProjectCategoryRec* added = fItems.back().get();
  Announce(ccAdd, added, {});
  return added;
}

TProjectCategoryRec* TProjectCategories::Rename(int32_t id, const std::string& name) {
  int index;
  TProjectCategoryRec* entry = Find(id, index);
  if (!entry) return nullptr;
  entry->Name = name;
  Announce(ccUpdate, entry, {});
  return entry;
}

bool TProjectCategories::DeleteId(int32_t id) {
  if (id == 0) return false;
  int index;
  if (!Find(id, index)) return false;
  // Ownership moves out first, so the record outlives its slot in the list until the event has
  // been raised.
  std::unique_ptr<TProjectCategoryRec> gone = std::move(fItems[index]);
  fItems.erase(fItems.begin() + index);
  AnnounceChange(this, HookId, ccDelete, id, {}, id);
  return true;
}

void TProjectCategories::DeleteIds(std::span<const int32_t> ids) {
  // Zero and unknown ids are passed over, and each category removed raises its own event.
  for (int32_t id : ids) DeleteId(id);
}

TProjectCategoryRec* TProjectCategories::ItemOrDefault(int32_t id) const {
  if (TProjectCategoryRec* entry = ItemById(id)) return entry;
  return ItemById(1);
}

std::string TProjectCategories::NameOf(int32_t id) const {
  // Answered before the lookup, so a name stored in entry 0 is never shown here.
  if (id == 0) return kUnbookmarkedName;
  const TProjectCategoryRec* entry = ItemById(id);
  return entry ? entry->Name : kUnknownName;
}

uint32_t TProjectCategories::ItemCount(int kind, int32_t id) const {
  const TProjectCategoryRec* entry = ItemById(id);
  if (!entry) return 0;
  switch (kind) {
    case ckResource: return entry->ResourceCount;
    case ckSnippet: return entry->SnippetCount;
    case ckBookmark: return entry->BookmarkCount;
    default: return 0;
  }
}

bool operator==(const TProjectCategories& a, const TProjectCategories& b) {
  // Order counts: two lists with the same entries in a different order are unequal.
  if (a.NextId != b.NextId || a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i)
    if (!(*a.GetItem(i) == *b.GetItem(i))) return false;
  return true;
}
