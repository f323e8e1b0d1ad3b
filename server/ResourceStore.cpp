// TBrowserServer::StoreResourceFile: a resource's content into its stored
// file, then its row.
//
// The file is written completely and synced before the row changes, so a
// row never names a file that is half-written: a failed write leaves the old
// file and the old row as they were (a new resource leaves nothing).
#include <unistd.h>

#include <algorithm>
#include <fmt/printf.h>
#include <mutex>

#include "core/ErrorRec.h"
#include "core/records/EnumResources.h"
#include "server/BookmarkStore.h"
#include "server/RecordBlobs.h"
#include "server/ResourceFiles.h"
#include "server/ResourceStore.h"
#include "server/ServerErrors.h"

namespace {

constexpr uint8_t kStampCreated = 0x40;

void CountResource(TServerCore& server, TEnumProject& project, int32_t categoryId, int delta) {
  TProjectCategoryRec* category = project.Categories.ItemOrDefault(categoryId);
  if (!category) return;
  if (delta < 0 && category->ResourceCount > 0) --category->ResourceCount;
  if (delta > 0) ++category->ResourceCount;
  server.Broadcast(bkCategories, project.Id, CategoryToStr(*category), ccUpdate);
}

void AppendId(std::string& list, int32_t id) {
  list.append(reinterpret_cast<const char*>(&id), sizeof id);
}

}  // namespace

bool TResourceStore::StoreResourceFile(TEnumProject& project, int32_t userId, TStream& source, int mode,
                                       const std::string& categoryName, TEnumResource& resource) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!EnsureResourceFolder(*this, project.Id)) return false;

  TEnumResource stored;
  const bool existing = resource.Id != 0 && FindResource(project.Id, resource.Id, stored);
  std::string path, name;
  bool madeFile = false;
  if (existing && StoredResourcePath(*this, project.Id, StoredFileName(stored), path)) {
    name = StoredFileName(stored);
  } else {
    // New, or a stored name that cannot be trusted: a fresh file of our own.
    int error = 0;
    if (!CreateUniqueResourceFile(*this, project.Id, "res", name, path, error)) {
      SetLastErr(srverr::kWriteFileFailed, 0, fmt::sprintf(srverr::kWriteFileFailedText, path));
      return false;
    }
    madeFile = true;
  }
  if (!existing) resource.Id = 0;

  if (!categoryName.empty()) {
    int32_t categoryId = -1;
    if (BookmarkStore().FindOrAddCategory(project.Id, categoryName, categoryId) && categoryId >= 0) resource.CategoryId = categoryId;
  }

  const double now = Clock.Utc();
  if (!existing && (resource.Flags & kStampCreated) != 0) resource.Created = now;
  resource.ModifierId = userId;  // also the uploader
  resource.Modified = now;
  // The name the file came with stays beside the stored one.
  if (existing && AddedFileName(resource).empty()) SetAddedFileName(resource, AddedFileName(stored));
  if (!existing && AddedFileName(resource).empty()) SetAddedFileName(resource, StoredFileName(resource));
  SetStoredFileName(resource, name);
  if (existing) {
    resource.Flags = stored.Flags;
    resource.LockedBy = stored.LockedBy;
  }
  const int64_t size = source.Size();
  resource.Size = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));

  if (!ReplaceFileDurably(path, source, ResourceWriteLimit)) {
    TDoErrorRec failure = LastErr();
    if (madeFile) ::unlink(path.c_str());
    LastErr() = failure;
    return false;
  }

  if ((mode & kStoreReleaseLock) != 0 && resource.LockedBy == userId) {
    resource.Flags &= static_cast<uint8_t>(~rfLocked);
    resource.LockedBy = 0;
  }
  if (!SaveResource(nullptr, project.Id, true, resource)) {
    TDoErrorRec failure = LastErr();
    if (madeFile) ::unlink(path.c_str());
    LastErr() = failure;
    return false;
  }

  const int64_t oldSize = existing ? std::max<int32_t>(stored.Size, 0) : 0;
  const int64_t total = std::max<int64_t>(static_cast<int64_t>(project.LimitsStatus.ResourceBytes) - oldSize, 0);
  project.LimitsStatus.ResourceBytes = static_cast<uint32_t>(std::min<int64_t>(total + resource.Size, UINT32_MAX));
  if ((mode & TResourceStore::kStoreKeepCounters) == 0 && (!existing || stored.CategoryId != resource.CategoryId)) {
    if (existing) CountResource(*this, project, stored.CategoryId, -1);
    CountResource(*this, project, resource.CategoryId, +1);
  }
  if ((mode & TResourceStore::kStoreAsDocument) != 0) AppendId(project.ResourceList, resource.Id);
  if (existing) Broadcast(bkResources, project.Id, IdText(resource.Id), ccNote1);
  return true;
}
