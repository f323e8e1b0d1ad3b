// TResourceStore: resource rows and their files, uploads, downloads and locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/ServerCore.h"

class TResourceStore : public virtual TServerCore {
 public:
  // ---- ContentStore.cpp: resource rows ----
  // Row reader: the table stands on the row; false when the blob is broken.
  bool ReadResourceRow(TDWDataSet* table, struct TEnumResource& resource);
  // Finder by id in the project's table; false (2125) when absent.
  bool FindResource(int32_t projectId, int32_t id, struct TEnumResource& resource);
  // The resource and its stored file, open for reading (2127, 2126). The
  // stored name is reduced to its base name inside the project's "res" folder.
  bool OpenResourceFile(int32_t projectId, int32_t id, std::unique_ptr<class TFileStream>& file,
                        struct TEnumResource& resource);
  // Writer: the given table (or the project's own when null); see SaveSnippet.
  bool SaveResource(TDWDataSet* table, int32_t projectId, bool broadcast, struct TEnumResource& resource);
  bool SaveResourceRow(int32_t projectId, struct TEnumResource& resource, bool broadcast);

  // ---- ItemDeletion.cpp / ResourceStore.cpp / RowDeletes.cpp: resource files and rows ----
  // Mode 0 restore, 1 mark, 2 delete file and row. False with 2158 or 2119.
  bool SetResourcesDeletePending(int32_t userId, int32_t projectId, int mode, const std::vector<int32_t>& ids);
  // Mode bits for StoreResourceFile.
  static constexpr int kStoreAsDocument = 1, kStoreReleaseLock = 4, kStoreKeepCounters = 8;
  // Writes the stream as the resource's file and stores its row.
  bool StoreResourceFile(TEnumProject& project, int32_t userId, TStream& source, int mode,
                         const std::string& categoryName, struct TEnumResource& resource);
  // One row by id, its id broadcast with 0x200; an unknown id does nothing.
  bool DeleteResourceRow(int32_t projectId, int32_t resourceId);
  // Tests: resource and document file writes fail after this many bytes (-1: never).
  int64_t ResourceWriteLimit = -1;

  // ---- ResourceOps.cpp: resource downloads, uploads and locks ----
  // The resource stream's fill routine: RES.dat of the stream's project in
  // id order with the client's cached range; with the stream's filter set
  // only resources marked deleted-pending (0x02).
  bool FillResources(class TAsyncEnumResources& stream);
  // The resource bytes one project may hold: the set limit, or 10000000
  // while limits are off.
  uint32_t ResourceBytesLimit() const;
  // Whether a file of `added` bytes fits beside the project's resources when
  // it replaces one of `replaced` bytes. False sets `code` as the thread's
  // last error, with the limit in MB and the advice for administrators or
  // for other users.
  bool CheckResourceSpace(const TEnumProject& project, int64_t replaced, int64_t added, int32_t userId,
                          uint16_t code);
  // 2223 as the last error (false) when another user than `userId` holds the
  // resource's edit lock.
  bool CheckResourceEditLock(const struct TEnumResource& resource, int32_t userId);
  // Locks (flag 0x20, lock user) or unlocks a resource for a user, saved with
  // notification; locking one's own locked resource changes nothing. False
  // with 2231 (author lock), 2224 (locked by another user), 2225 (only the
  // lock user or an administrator unlocks) or 2127 (no such resource).
  bool SetResourceLock(int32_t projectId, int32_t resourceId, int32_t userId, bool lock);
};
