// TBookmarkRowEdit: one bookmark row read, changed and stored back, with the
// project's BM.dat held once and each of its indexes searched at most once.
// Saving a bookmark looks the row up by id, then by URL; the store edits the
// row the lookup left current instead of searching for it again.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "server/TableCache.h"

class TBookmarkStore;
class TEnumBookmark;
class TVariant;

class TBookmarkRowEdit {
 public:
  // Holds the server lock until the edit ends.
  TBookmarkRowEdit(TBookmarkStore& store, int32_t projectId);

  // The stored row of bookmark `id` (when above 0), else the one of `url`.
  // False when there is none or BM.dat cannot be read.
  bool Find(int32_t id, const std::string& url, TEnumBookmark& row);
  // The stored row of bookmark `id` only.
  bool FindById(int32_t id, TEnumBookmark& row);

  // Stores `row` as TBookmarkStore::StoreBookmark does: the row found is
  // edited, anything else appended. `appended` says which.
  bool Store(TEnumBookmark& row, bool broadcast, bool& appended);

 private:
  bool FindBy(const char* index, const TVariant& key, TEnumBookmark& row);

  TBookmarkStore& fStore;
  std::lock_guard<std::recursive_mutex> fGuard;
  int32_t fProjectId;
  TTableHold fTable;
  int32_t fFoundId = 0;  // the row Find left current, 0 for none
};
