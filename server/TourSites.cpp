// TBrowserServer: guided tours of a project and the sites (stops) in them.
//
// A site is named in a request by its index and its 16-bit site id: a pair
// counts only when the index still holds a site with that id, so a client
// that saw an older list can never remove or move the wrong stop. Indexes of
// one request refer to the list as the earlier pairs of the same request
// left it, as in the client's own list.
//
// Site notes go to the tour streams of the project under key 15 (all
// numbers little-endian int32):
//   0x8000 / 0x8100 {tour id, n, n site records (type 20)}: sites added / changed
//   0x8200 {tour id, n, n site ids, n indexes}: sites removed
//   0x8300 {tour id, n, n site ids, n indexes, target}: sites moved
#include <algorithm>

#include "core/Streams.h"
#include "core/records/EnumTours.h"
#include "core/records/RecordIO.h"
#include "server/ContentStore.h"

namespace {

// The sites a request named, in the order they were taken out.
struct TTakenSites {
  std::vector<std::unique_ptr<TEnumTourSite>> Sites;
  std::vector<int32_t> Ids, Indexes;
};

TTakenSites TakeNamedSites(TEnumTour& tour, const std::vector<int32_t>& indexes, const std::vector<uint16_t>& ids) {
  TTakenSites taken;
  const size_t pairs = std::min(indexes.size(), ids.size());
  for (size_t i = 0; i < pairs; ++i) {
    const int32_t index = indexes[i];
    if (index < 0 || index >= static_cast<int32_t>(tour.Sites.size()) || tour.Sites[index]->SiteId != ids[i])
      continue;
    taken.Sites.push_back(std::move(tour.Sites[index]));
    tour.Sites.erase(tour.Sites.begin() + index);
    taken.Ids.push_back(ids[i]);
    taken.Indexes.push_back(index);
  }
  tour.SiteCount = static_cast<uint32_t>(tour.Sites.size());
  return taken;
}

// {tour id, n, n ids, n indexes}, the form of the remove and move notes.
void PutIdsAndIndexes(TMemoryStream& s, int32_t tourId, const std::vector<int32_t>& ids,
                      const std::vector<int32_t>& indexes) {
  recio::Put(s, tourId);
  recio::Put(s, static_cast<int32_t>(ids.size()));
  for (int32_t id : ids) recio::Put(s, id);
  for (int32_t index : indexes) recio::Put(s, index);
}

// The tour's next free site id. The counter is 32 bits but ids are 16: past
// 65535 it wraps, and then 0 and the ids still in use are skipped.
uint16_t NextSiteId(TEnumTour& tour) {
  for (int tries = 0; tries <= 0xFFFF; ++tries) {
    const uint16_t id = static_cast<uint16_t>(++tour.Counter);
    if (id != 0 && !tour.FindSite(id)) return id;
  }
  return 0;  // every id in use: the site cannot be added
}

bool ItemExists(TDWDataSet* table, uint32_t itemId) {
  return table && table->FindKey({static_cast<int32_t>(itemId)});
}

}  // namespace

bool TContentStore::SetTourDeleted(int32_t userId, int32_t projectId, int mode, TEnumTour& tour) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (mode == 2) return DeleteTourRow(projectId, tour.Id);
  if (mode != 0 && mode != 1) return false;
  if (tour.IsDeleted() == (mode == 1)) return true;  // already so
  tour.Flags ^= tfDeleted;
  return TouchTour(userId, projectId, tour);
}

bool TContentStore::TouchTour(int32_t userId, int32_t projectId, TEnumTour& tour) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  tour.ModifierId = userId;
  tour.Modified = Clock.Utc();
  return SaveTourRow(projectId, tour);
}

bool TContentStore::UpdateTourSites(int32_t userId, int32_t projectId,
                                     std::vector<std::unique_ptr<TEnumTourSite>>& sites, int32_t tourId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TEnumTour tour;
  if (!FindTour(projectId, tourId, tour)) return false;
  std::vector<uint16_t> newIds;
  TMemoryStream records;
  int32_t merged = 0;
  for (const auto& site : sites) {
    if (!site) continue;
    if (site->SiteId == 0) {
      site->SiteId = NextSiteId(tour);
      if (site->SiteId == 0) continue;
      newIds.push_back(site->SiteId);
    }
    if (TEnumTourSite* kept = tour.FindSite(site->SiteId))
      kept->Assign(*site);
    else
      tour.Sites.push_back(std::make_unique<TEnumTourSite>(*site));
    recio::PutRecord(records, kRecordVersion, TEnumTourSite::Tag, *site);
    ++merged;
  }
  tour.SiteCount = static_cast<uint32_t>(tour.Sites.size());
  if (!TouchTour(userId, projectId, tour)) return false;
  // Only ids that were stored are worth translating in a replay.
  if (Journal)
    for (uint16_t id : newIds) Journal->NoteId(jkTourSite, projectId, tourId, id);
  TMemoryStream note;
  recio::Put(note, tourId);
  recio::Put(note, merged);
  Broadcast(bkTours, projectId, note.TakeData() + records.TakeData(), newIds.empty() ? ccNote1 : ccNote0);
  return true;
}

int TContentStore::DeleteTourSites(int32_t userId, int32_t projectId, const std::vector<int32_t>& indexes,
                                    const std::vector<uint16_t>& ids, int32_t tourId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TEnumTour tour;
  if (!FindTour(projectId, tourId, tour)) return 0;
  TTakenSites taken = TakeNamedSites(tour, indexes, ids);
  if (taken.Sites.empty() || !SaveTour(nullptr, projectId, false, tour)) return 0;
  TMemoryStream note;
  PutIdsAndIndexes(note, tourId, taken.Ids, taken.Indexes);
  Broadcast(bkTours, projectId, note.TakeData(), ccNote2);
  return static_cast<int>(taken.Sites.size());
}

int TContentStore::MoveTourSites(int32_t userId, int32_t projectId, int32_t target,
                                  const std::vector<int32_t>& indexes, const std::vector<uint16_t>& ids,
                                  int32_t tourId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TEnumTour tour;
  if (!FindTour(projectId, tourId, tour)) return 0;
  TTakenSites taken = TakeNamedSites(tour, indexes, ids);
  if (taken.Sites.empty()) return 0;
  // Where the moved sites go, read from the request's first and last index
  // as the client's list does it, so that both lists end alike: a selection
  // moved down ends on the target, any other (moved up, or a target inside
  // the selection itself) starts at the target. Either way the moved sites
  // stay together and in their order.
  const int32_t n = static_cast<int32_t>(taken.Sites.size());
  const size_t pairs = std::min(indexes.size(), ids.size());
  const bool movedDown = indexes[pairs - 1] < target && indexes[0] <= target;
  const int32_t at = std::clamp(movedDown ? target - n + 1 : target, 0, static_cast<int32_t>(tour.Sites.size()));
  for (auto it = taken.Sites.rbegin(); it != taken.Sites.rend(); ++it) tour.Sites.insert(tour.Sites.begin() + at, std::move(*it));
  tour.SiteCount = static_cast<uint32_t>(tour.Sites.size());
  if (!SaveTour(nullptr, projectId, false, tour)) return 0;
  TMemoryStream note;
  PutIdsAndIndexes(note, tourId, taken.Ids, taken.Indexes);
  recio::Put(note, target);
  Broadcast(bkTours, projectId, note.TakeData(), ccNote3);
  return n;
}

int TContentStore::RemoveDanglingTourSites(TEnumTour& tour, int32_t projectId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold bookmarks = Table(TServerTable::Bookmarks, projectId);
  TTableHold resources = Table(TServerTable::Resources, projectId);
  TTableHold snippets = Table(TServerTable::Snippets, projectId);
  // A table that cannot be opened proves nothing missing: keep every site.
  if (!bookmarks || !resources || !snippets) return 0;
  bookmarks->SetIndexFieldNames("BookmarkId");
  resources->SetIndexFieldNames("ResourceId");
  snippets->SetIndexFieldNames("SnippetId");
  std::vector<int32_t> ids, indexes;
  for (int32_t i = static_cast<int32_t>(tour.Sites.size()) - 1; i >= 0; --i) {
    const TEnumTourSite& site = *tour.Sites[i];
    TDWDataSet* items = site.ItemKind == 1   ? bookmarks.Get()
                        : site.ItemKind == 2 ? resources.Get()
                        : site.ItemKind == 3 ? snippets.Get()
                                             : nullptr;
    if (ItemExists(items, site.ItemId)) continue;
    ids.push_back(site.SiteId);
    indexes.push_back(i);
    tour.Sites.erase(tour.Sites.begin() + i);
  }
  tour.SiteCount = static_cast<uint32_t>(tour.Sites.size());
  if (!ids.empty()) {
    TMemoryStream note;
    PutIdsAndIndexes(note, tour.Id, ids, indexes);
    Broadcast(bkTours, projectId, note.TakeData(), ccNote2);
  }
  return static_cast<int>(ids.size());
}

void TContentStore::CleanProjectTours(int32_t projectId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Tours, projectId);
  if (!t) return;
  t->SetIndexFieldNames("TourId");
  // Read first, store after: storing moves the table's cursor.
  std::vector<std::unique_ptr<TEnumTour>> tours;
  for (t->First(); !t->Eof(); t->Next()) {
    auto tour = std::make_unique<TEnumTour>();
    if (ReadTourRow(t.Get(), *tour)) tours.push_back(std::move(tour));
  }
  for (auto& tour : tours)
    if (RemoveDanglingTourSites(*tour, projectId) > 0) SaveTour(t.Get(), projectId, false, *tour);
}

void TContentStore::CheckProjectTours(int32_t projectId) { CleanProjectTours(projectId); }
