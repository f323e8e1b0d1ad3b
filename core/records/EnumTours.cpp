/*
 * Saves, loads and compares tours with their ordered sites, and edits those sites inside the tour
 * list. The stream, table and header forms share one head routine; the first two add a body with
 * Counter and the sites. The list's editing methods look the tour up by id, change its sites and
 * announce the changes through AnnounceSite. Deleting and moving both take sites out by TakeSites,
 * which wants index and id to agree.
 */
#include "core/records/EnumTours.h"

#include <algorithm>
#include <functional>

#include "core/TextCase.h"
#include "core/records/RecordIO.h"

using namespace recio;

void TEnumTourSite::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, SiteId);
  Put(s, ItemKind);
  Put(s, ItemId);
  Put(s, Url);
}

void TEnumTourSite::ReadFromStream(TStream& s, uint16_t version) {
  Get(s, SiteId);
  Get(s, ItemKind);
  Get(s, ItemId);
  Get(s, Url);
}

// Only the table blob goes without the Id; unlike the blobs of some other records it does keep
// Modified.
void TEnumTour::WriteHead(TStream& s, bool withId) const {
  if (withId) Put(s, Id);
  Put(s, Flags);
  Put(s, Name);
  Put(s, Description);
  Put(s, CreatorId);
  Put(s, Created);
  Put(s, Modified);
  Put(s, ModifierId);
}

void TEnumTour::ReadHead(TStream& s, bool withId) {
  if (withId) Get(s, Id);
  Get(s, Flags);
  Get(s, Name);
  Get(s, Description);
  Get(s, CreatorId);
  Get(s, Created);
  Get(s, Modified);
  Get(s, ModifierId);
}

void TEnumTour::WriteSites(TStream& s, uint16_t version) const {
  Put(s, static_cast<uint32_t>(Sites.size()));
  for (const auto& site : Sites) PutRecord(s, version, TEnumTourSite::Tag, *site);
}

void TEnumTour::ReadSites(TStream& s, uint16_t version) {
  // The least size an entry can have in this layout goes along with the read of the count.
  uint32_t count = GetCount(s, records_detail::MinEntryBytes(version));
  for (uint32_t i = 0; i < count; ++i) {
    auto site = std::make_unique<TEnumTourSite>();
    GetRecord(s, version, TEnumTourSite::Tag, *site);
    Sites.push_back(std::move(site));
    // Counted one by one after the site is stored, so SiteCount equals the sites held even if a
    // later record throws.
    ++SiteCount;
  }
}

// Counter belongs to the body, not the head, so the header form carries neither it nor the sites.
void TEnumTour::WriteBody(TStream& s, uint16_t version) const {
  Put(s, Counter);
  WriteSites(s, version);
}

void TEnumTour::ReadBody(TStream& s, uint16_t version) {
  Get(s, Counter);
  // ReadSites appends, so without this reset a tour read a second time would keep its old sites as
  // well.
  Sites.clear();
  SiteCount = 0;
  ReadSites(s, version);
}

void TEnumTour::WriteToStream(TStream& s, uint16_t version) const {
  WriteHead(s, true);
  WriteBody(s, version);
}
void TEnumTour::ReadFromStream(TStream& s, uint16_t version) {
  ReadHead(s, true);
  ReadBody(s, version);
}
void TEnumTour::WriteTableBlob(TStream& s, uint16_t version) const {
  WriteHead(s, false);
  WriteBody(s, version);
}
void TEnumTour::ReadTableBlob(TStream& s, uint16_t version) {
  ReadHead(s, false);
  ReadBody(s, version);
}
void TEnumTour::WriteHeader(TStream& s, uint16_t version) const { WriteHead(s, true); }
// Counter, SiteCount and Sites stay as they were, since the head does not hold them.
void TEnumTour::ReadHeader(TStream& s, uint16_t version) { ReadHead(s, true); }

// Copies Counter too, although WriteHeader does not send it; Sites and SiteCount are left alone.
void TEnumTour::AssignHeader(const TEnumTour& source) {
  Id = source.Id;
  Flags = source.Flags;
  Name = source.Name;
  Description = source.Description;
  CreatorId = source.CreatorId;
  Created = source.Created;
  Modified = source.Modified;
  ModifierId = source.ModifierId;
  Counter = source.Counter;
}

void TEnumTour::Assign(const TEnumTour& source) {
  // Without this test, assigning a tour to itself would clear the very sites it is about to copy.
  if (&source == this) return;
  AssignHeader(source);
  SiteCount = source.SiteCount;
  Sites.clear();
  // Each tour owns its sites, so they are copied one by one, and pointers to the target's former
  // sites become invalid.
  for (const auto& site : source.Sites) Sites.push_back(std::make_unique<TEnumTourSite>(*site));
}

// Returns the first site with the id, still owned by the tour. On a miss the index, if asked for,
// is -1.
TEnumTourSite* TEnumTour::FindSite(uint16_t siteId, int* index) const {
  for (size_t i = 0; i < Sites.size(); ++i) {
    if (Sites[i]->SiteId == siteId) {
      if (index) *index = static_cast<int>(i);
      return Sites[i].get();
    }
  }
  if (index) *index = -1;
  return nullptr;
}

bool operator==(const TEnumTour& a, const TEnumTour& b) {
  // The sizes are compared before the loop, which relies on them to index both lists. Sites must
  // match in order too, so a moved site makes two tours differ.
  if (a.Id != b.Id || a.Flags != b.Flags || a.Name != b.Name || a.Description != b.Description ||
      a.CreatorId != b.CreatorId || a.Created != b.Created || a.Modified != b.Modified ||
      a.ModifierId != b.ModifierId || a.Counter != b.Counter || a.SiteCount != b.SiteCount ||
      a.Sites.size() != b.Sites.size())
    return false;
  for (size_t i = 0; i < a.Sites.size(); ++i)
    if (!(*a.Sites[i] == *b.Sites[i])) return false;
  return true;
}

// --- the list ---------------------------------------------------------------

bool TEnumTours::SaveToStream(TStream& s, uint16_t version) {
  // Held over both the count and the write, so that nobody who takes fLock can change the list
  // between them.
  std::lock_guard guard(fLock);
  MaxCount = Count();
  return TRecordCollection::SaveToStream(s, version);
}

std::vector<std::pair<std::string, int32_t>> TEnumTours::GetNames() const {
  std::vector<std::pair<std::string, int32_t>> names;
  for (const auto& tour : fItems)
    if (!tour->IsDeleted()) names.emplace_back(tour->Name, tour->Id);
  return names;
}

// Deleted tours are skipped, so their names can be used again; of several matches the first in
// list order is returned.
TEnumTour* TEnumTours::FindByName(const std::string& name) const {
  for (const auto& tour : fItems)
    if (!tour->IsDeleted() && SameText(tour->Name, name)) return tour.get();
  return nullptr;
}

TEnumTourSite* TEnumTours::FindSite(const TEnumTour* tour, uint16_t siteId) const {
  return tour ? tour->FindSite(siteId) : nullptr;
}

void TEnumTours::AnnounceSite(int32_t change, TEnumTour* tour, TEnumTourSite* site,
                              const std::string& text) const {
  TTourSiteRef ref{tour, site};
  // The event carries the address of a local pair, valid only until this call returns, so a
  // handler must copy what it wants to keep. The begin and end events have neither tour nor site
  // and carry 0.
  intptr_t data = (tour || site) ? reinterpret_cast<intptr_t>(&ref) : 0;
  AnnounceChange(this, hidTourSites, change, data, text);
}

// Takes the site over only on success: with an unknown tour or a null site the caller's pointer is
// left as it was, otherwise it is empty afterwards. The returned site belongs to the tour.
TEnumTourSite* TEnumTours::MergeSite(int32_t tourId, std::unique_ptr<TEnumTourSite>& site) {
  TEnumTour* tour = ItemById(tourId);
  if (!tour || !site) return nullptr;
  TEnumTourSite* result;
  if (TEnumTourSite* kept = tour->FindSite(site->SiteId)) {
    AnnounceSite(ccPreUpdate, tour, kept);
    // Overwritten in place, so the site keeps its address and its position in the tour.
    kept->Assign(*site);
    site.reset();
    AnnounceSite(ccUpdate, tour, kept);
    result = kept;
  } else {
    // Fetched before the move, which leaves the caller's pointer null.
    result = site.get();
    tour->Sites.push_back(std::move(site));
    AnnounceSite(ccAdd, tour, result);
  }
  tour->SiteCount = static_cast<uint32_t>(tour->Sites.size());
  return result;
}

namespace {
// Takes out of the tour, in order, each site whose index still holds its id.
std::vector<std::unique_ptr<TEnumTourSite>> TakeSites(TEnumTour* tour, std::span<const uint16_t> siteIds,
                                                     std::span<const int32_t> indexes,
                                                     const std::function<void(TEnumTourSite*)>& taken) {
  std::vector<std::unique_ptr<TEnumTourSite>> out;
  if (!tour) return out;
  // Ids and indexes go in pairs; surplus entries of the longer span are ignored.
  size_t count = std::min(siteIds.size(), indexes.size());
  for (size_t i = 0; i < count; ++i) {
    int32_t index = indexes[i];
    if (index < 0 || index >= static_cast<int32_t>(tour->Sites.size())) continue;
    // An index applies to the list as the earlier removals left it. For neighbours at 1 and 2, the
    // indexes 2, 1 take both; with 1, 2 the second has already slid down to 1, its id no longer
    // matches and it stays.
    if (tour->Sites[index]->SiteId != siteIds[i]) continue;
    out.push_back(std::move(tour->Sites[index]));
    tour->Sites.erase(tour->Sites.begin() + index);
    // By now the site is out of the tour's list but still alive, held by the result.
    if (taken) taken(out.back().get());
  }
  return out;
}
}  // namespace

void TEnumTours::DeleteSites(int32_t tourId, std::span<const uint16_t> siteIds,
                             std::span<const int32_t> indexes) {
  size_t count = std::min(siteIds.size(), indexes.size());
  // Begin and end depend on the number requested, not on the number found, so they stay paired
  // even when the tour is unknown.
  if (count > 1) AnnounceSite(ccBeginUpdate, nullptr, nullptr);
  TEnumTour* tour = ItemById(tourId);
  // Each site is announced while still valid and freed after its event.
  std::vector<std::unique_ptr<TEnumTourSite>> gone =
      TakeSites(tour, siteIds, indexes, [&](TEnumTourSite* site) { AnnounceSite(ccDelete, tour, site); });
  // Frees the sites before the end event, so its handlers must not use pointers kept from the
  // delete events.
  gone.clear();
  if (count > 1) AnnounceSite(ccEndUpdate, nullptr, nullptr);
}

void TEnumTours::MoveSites(int32_t tourId, std::span<const uint16_t> siteIds, std::span<const int32_t> indexes,
                           int32_t target) {
  size_t count = std::min(siteIds.size(), indexes.size());
  if (count > 1) AnnounceSite(ccBeginUpdate, nullptr, nullptr);
  TEnumTour* tour = ItemById(tourId);
  std::vector<std::unique_ptr<TEnumTourSite>> moving = TakeSites(tour, siteIds, indexes, nullptr);
  // A site taken out proves that the tour exists and count is at least 1, which the uses of tour
  // and indexes below rely on.
  if (!moving.empty()) {
    // With sites A B C D E, moving B from 1 to 3 gives 3 - 1 + 1 = 3, and B goes into A C D E at
    // 3: A C D B E. Moving D from 3 to 1 inserts at 1: A D B C E.
    int32_t n = static_cast<int32_t>(moving.size());
    // Before itself: insert at the target; after itself: so that the last one
    // ends on the target. A target inside the selection puts it back there.
    int32_t at = indexes[count - 1] < target && indexes[0] <= target ? target - n + 1 : target;
    // Going from last to first while inserting at one place pushes the earlier insertions up, so
    // the sites end in the order they were taken.
    for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
      // Limits the place to the shortened list, so a target below 0 or past the end still gives a
      // valid position.
      int32_t place = std::clamp(at, 0, static_cast<int32_t>(tour->Sites.size()));
      TEnumTourSite* site = it->get();
      tour->Sites.insert(tour->Sites.begin() + place, std::move(*it));
      // The text holds the raw four bytes of the place, not digits. It is the position at this
      // moment; each further insertion at the same place moves the site up by one.
      AnnounceSite(ccUpdate, tour, site, std::string(reinterpret_cast<const char*>(&place), sizeof place));
    }
  }
  if (count > 1) AnnounceSite(ccEndUpdate, nullptr, nullptr);
}
