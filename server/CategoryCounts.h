// The category counters of one project while items move, are marked or are
// deleted, and the id lists that tell clients about such bulk changes.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "server/ServerCore.h"
#include "server/RecordBlobs.h"

// Counts of one item kind in the categories of a project. Each category whose
// count changed is announced once (key 13, changed), when the object ends or
// Announce is called; the project is the caller's to store.
class TCategoryCounts {
 public:
  TCategoryCounts(TServerCore& server, TEnumProject* project, TCategoryItemKind kind)
      : fServer(server), fProject(project), fKind(kind) {}
  ~TCategoryCounts() { Announce(); }
  TCategoryCounts(const TCategoryCounts&) = delete;
  TCategoryCounts& operator=(const TCategoryCounts&) = delete;

  // A counter never drops below 0; an unknown category counts in "Unknown".
  void Count(int32_t categoryId, int delta) {
    if (!fProject) return;
    TProjectCategoryRec* category = fProject->Categories.ItemOrDefault(categoryId);
    if (!category) return;
    uint32_t& counter = fKind == ckBookmark  ? category->BookmarkCount
                        : fKind == ckSnippet ? category->SnippetCount
                                             : category->ResourceCount;
    if (delta < 0 && counter > 0) --counter;
    if (delta > 0) ++counter;
    fChanged.insert(category->Id);
  }
  void Move(int32_t from, int32_t to) {
    if (from == to) return;
    Count(from, -1);
    Count(to, +1);
  }
  bool Changed() const { return !fChanged.empty(); }
  void Announce() {
    if (!fProject) return;
    for (int32_t id : fChanged)
      if (const TProjectCategoryRec* category = fProject->Categories.ItemById(id))
        fServer.Broadcast(bkCategories, fProject->Id, CategoryToStr(*category), ccUpdate);
    fChanged.clear();
  }

 private:
  TServerCore& fServer;
  TEnumProject* fProject;
  TCategoryItemKind fKind;
  std::set<int32_t> fChanged;
};

// A bulk change: {u8 flag?, int32 first?, int32 user?, double time?, int32 n,
// n ids}; each optional field is written when given.
inline std::string BulkIdsText(const std::vector<int32_t>& ids, const uint8_t* flag, const int32_t* first,
                               const int32_t* userId, const double* now) {
  TMemoryStream s;
  if (flag) WriteU8(s, *flag);
  if (first) WriteI32(s, *first);
  if (userId) WriteI32(s, *userId);
  if (now) WriteF64(s, *now);
  WriteI32(s, static_cast<int32_t>(ids.size()));
  for (int32_t id : ids) WriteI32(s, id);
  return s.TakeData();
}
