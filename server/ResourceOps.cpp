// TBrowserServer: what the resource operations need of the server: the
// resource stream's fill routine, the size limit, and the edit lock.
//
// The edit lock is flag 0x20 with the lock user in LockedBy. Only the lock
// user changes a locked resource's file; an administrator may take the lock
// away by unlocking. Sizes are stored-file sizes (the common header
// included), the unit of the project's resource-bytes counter.
#include <fmt/printf.h>

#include <cmath>
#include <mutex>

#include "core/ErrorRec.h"
#include "core/records/EnumResources.h"
#include "server/AuthorLock.h"
#include "server/AsyncStreams.h"
#include "server/ProjectProperties.h"
#include "server/RecordRows.h"
#include "server/ResourceStore.h"
#include "server/ServerErrors.h"

namespace {


}  // namespace

bool TResourceStore::FillResources(TAsyncEnumResources& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Resources, stream.ObjectId);
  if (!t) return false;
  t->SetIndexFieldNames("ResourceId");
  const bool onlyMarked = stream.Cache.OnlyFlagged != 0;
  stream.WalkRows(*t.Get(), "ResourceId", [&](int32_t) {
    TEnumResource resource;
    if (!ReadResourceRow(t.Get(), resource)) return false;
    if (onlyMarked && (resource.Flags & rfMarked) == 0) return false;
    stream.Batch->AddCopy(resource);
    return true;
  });
  return true;
}

bool TAsyncGetResource::Open() {
  if (!TAsyncFileDownload::Open()) return false;
  fFile->SetPosition(std::min<int64_t>(Start, fFile->Size()));
  return true;
}

uint32_t TResourceStore::ResourceBytesLimit() const {
  return Config ? Config->ResourcesLimit() : TServerConfig::DefaultResourcesLimit;
}

bool TResourceStore::CheckResourceSpace(const TEnumProject& project, int64_t replaced, int64_t added,
                                        int32_t userId, uint16_t code) {
  const int64_t limit = ResourceBytesLimit();
  // The replaced file's bytes are free again once the new one is stored.
  if (limit + std::max<int64_t>(replaced, 0) >=
      static_cast<int64_t>(project.LimitsStatus.ResourceBytes) + std::max<int64_t>(added, 0))
    return true;
  const int megabytes = static_cast<int>(std::lround(static_cast<double>(limit) / 1048576.0));
  SetLastErr(code, 0,
             fmt::sprintf(srverr::kResourceLimitExceededText, megabytes) +
                 (IsAdministrator(userId) ? srverr::kResourceLimitAdviceAdmin : srverr::kResourceLimitAdviceUser));
  return false;
}

bool TResourceStore::CheckResourceEditLock(const TEnumResource& resource, int32_t userId) {
  if ((resource.Flags & rfLocked) == 0 || resource.LockedBy == 0 || resource.LockedBy == userId) return true;
  std::string holder;
  if (!RecordRows().UserFullNameOf(resource.LockedBy, holder)) holder = fmt::format("user {}", resource.LockedBy);
  SetLastErr(srverr::kResourceEditLocked, 0, fmt::sprintf(srverr::kResourceEditLockedText, resource.Description, holder));
  return false;
}

bool TResourceStore::SetResourceLock(int32_t projectId, int32_t resourceId, int32_t userId, bool lock) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THeldProject project(*this, projectId);
  TEnumResource resource;
  if (!project || !FindResource(projectId, resourceId, resource)) {
    std::string name;
    if (project) name = project->Name;
    SetLastErr(srverr::kResourceIdNotFound, 0, fmt::sprintf(srverr::kResourceIdNotFoundText, resourceId, name));
    return false;
  }
  const bool locked = (resource.Flags & rfLocked) != 0;
  if (lock == locked) {
    if (lock && resource.LockedBy != 0 && resource.LockedBy != userId) {
      std::string holder;
      if (!RecordRows().UserFullNameOf(resource.LockedBy, holder)) holder = fmt::format("user {}", resource.LockedBy);
      SetLastErr(srverr::kResourceLockedByOther, 0,
                 fmt::sprintf(srverr::kResourceLockedByOtherText, resource.Description, holder));
      return false;
    }
    return true;  // already as asked
  }
  if (lock) {
    if (AuthorLockKeeps(*project, userId, resource.CreatorId)) {
      SetLastErr(srverr::kResourceLockAuthorOnly, 0,
                 fmt::sprintf(srverr::kResourceLockAuthorOnlyText, resource.Description));
      return false;
    }
    resource.Flags |= rfLocked;
    resource.LockedBy = userId;
  } else {
    if (resource.LockedBy != 0 && resource.LockedBy != userId && !IsAdministrator(userId)) {
      SetLastErr(srverr::kResourceUnlockRefused, 0,
                 fmt::sprintf(srverr::kResourceUnlockRefusedText, resource.Description));
      return false;
    }
    resource.Flags &= static_cast<uint8_t>(~rfLocked);
    resource.LockedBy = 0;
  }
  return SaveResource(nullptr, projectId, true, resource);
}
