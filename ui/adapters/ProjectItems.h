// TProjectItems: selected project items grouped by kind, so that restoring
// or deleting a selection sends one request per kind. Groups stay sorted by
// kind, one group per kind; a group takes the project of its first item.
// Unbookmarked pages (kind 2) and users (kind 4) are never sent.
#pragma once

#include <cstdint>
#include <vector>

#include "rpc/BrowserClientIntf.h"
#include "ui/adapters/ProjectItem.h"

class TProjectItems {
 public:
  struct TGroup {
    std::vector<int32_t> Ids;
    int32_t Kind = 0;
    int32_t ProjectId = 0;
  };

  // Puts the cursor's record into the group of its kind (no record: nothing).
  void Add(const TProjectItem& cursor);
  void Clear() { fGroups.clear(); }
  const std::vector<TGroup>& Groups() const { return fGroups; }
  // One request per group: mode 2 deletes for good, 0 restores.
  void SendDeletePending(IBrowserClient& client, bool permanent) const;

 private:
  std::vector<TGroup> fGroups;
};
