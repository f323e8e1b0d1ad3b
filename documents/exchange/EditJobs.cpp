#include "documents/exchange/EditJobs.h"

#include <algorithm>

#include "core/records/ResourceFields.h"
#include "platform/DesktopLauncher.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicatedCollection.h"

namespace {

constexpr const char* kOtherUserReason = "another user has logged on";
constexpr const char* kOtherServerReason = "the program is connected to another project server";
constexpr const char* kDeletedReason = "the resource was deleted";
constexpr const char* kLockedReason = "another user has locked the resource";
constexpr const char* kChangedReason = "the resource was changed meanwhile";

// The stored content as the list tells it: another upload changes its file,
// its size or its author. (Its time changes with a lock or a new name too.)
bool SameContent(const TEnumResource& a, const TEnumResource& b) {
  return a.Size == b.Size && a.ModifierId == b.ModifierId && StoredFileName(a) == StoredFileName(b) &&
         (a.Flags & rfEnciphered) == (b.Flags & rfEnciphered);
}

}  // namespace

std::string TEditResource::ShownName() const {
  return !CategoryOrName.empty() && Resource.Id == 0 ? CategoryOrName : Resource.Description;
}

bool TEditResource::IsOutsideEdit() const { return (Kind == ejEdit || Kind == ejEditJpeg) && !OwnHandler; }

bool TEditResource::CopyChanged() const { return StampChanged(Recorded, StampOf(LocalCopy)); }

TEditResource& TEditJobs::Add(int32_t projectId, const TEnumResource& resource, int kind, int32_t flags, int mode) {
  auto job = std::make_unique<TEditResource>();
  job->Id = NextRequestId();
  job->ProjectId = projectId;
  job->Resource = resource;
  job->ServerRecord = resource;
  job->Kind = kind;
  job->Flags = flags;
  job->Mode = mode;
  fJobs.push_back(std::move(job));
  return *fJobs.back();
}

TEditResource* TEditJobs::ById(uint32_t id) const {
  for (const auto& job : fJobs)
    if (job->Id == id) return job.get();
  return nullptr;
}

TEditResource* TEditJobs::Find(int32_t resourceId, int32_t projectId) const {
  for (const auto& job : fJobs)
    if (job->ProjectId == projectId &&
        (job->PendingResourceId != 0 ? job->PendingResourceId == resourceId : job->Resource.Id == resourceId))
      return job.get();
  return nullptr;
}

std::unique_ptr<TEditResource> TEditJobs::Take(const TEditResource* job) {
  auto at = std::find_if(fJobs.begin(), fJobs.end(), [job](const auto& held) { return held.get() == job; });
  if (at == fJobs.end()) return nullptr;
  std::unique_ptr<TEditResource> owned = std::move(*at);
  fJobs.erase(at);
  return owned;
}

bool TEditResource::SavingBack() const {
  return State == ersCompressing || State == ersEnciphering || State == ersUploading;
}

bool TEditJobs::KeepOverSessionEnd(TEditResource& job, const TSessionOwner& owner) {
  if (!job.IsOutsideEdit() || (job.State != ersEditing && job.State != ersAppEnded && !job.SavingBack()))
    return false;
  if (job.WaitsForLogon()) return true;
  if (job.SavingBack()) {
    // Whether the project got the copy nobody can tell now, and the copy
    // may hold the only one of the edit: it is whole, so the job is kept
    // as one whose program has ended, asked about again once it carries on.
    job.State = ersAppEnded;
    job.Recorded = {};
    job.EndAfterUpload = false;
  }
  job.Kept.Waiting = true;
  job.Kept.Owner = owner;
  // Until it carries on, nothing deletes the copy: not the program's end either.
  job.Kept.DeleteCopy = (job.Flags & ejfDeleteLocalCopy) != 0;
  job.Flags &= ~ejfDeleteLocalCopy;
  // The lock the server granted stays the user's there, but this job no
  // longer knows it holds it: the next session tells.
  job.LockHeld = false;
  return true;
}

TKeptVerdict TEditJobs::KeptVerdict(const TEditResource& job, const TSessionOwner& current, int32_t openProject,
                                    const TEnumResources2* list) {
  TKeptVerdict verdict;
  if (!job.WaitsForLogon()) return verdict;
  auto cannot = [&](const char* reason) {
    verdict.What = TKeptVerdict::CannotCarryOn;
    verdict.Reason = reason;
    return verdict;
  };
  if (current.UserId != job.Kept.Owner.UserId) return cannot(kOtherUserReason);
  if (current.ServerId != job.Kept.Owner.ServerId) return cannot(kOtherServerReason);
  if (openProject != job.ProjectId || !list || !list->IsComplete()) return verdict;
  // The list keeps every revision of a resource: the latest alive counts.
  const TEnumResource* found = nullptr;
  for (const auto& item : list->Items())
    if (item->Id == job.Resource.Id && (item->Flags & rfMarked) == 0 && (!found || item->Revision >= found->Revision))
      found = item.get();
  if (!found) return cannot(kDeletedReason);
  if ((found->Flags & rfLocked) != 0 && found->LockedBy != 0 && found->LockedBy != current.UserId)
    return cannot(kLockedReason);
  if (!SameContent(*found, job.ServerRecord)) return cannot(kChangedReason);
  verdict.What = TKeptVerdict::CarryOn;
  verdict.Record = *found;
  return verdict;
}

void TEditJobs::CarryOn(TEditResource& job, const TEnumResource& record, int32_t userId) {
  job.Kept.Waiting = false;
  if (job.Kept.DeleteCopy) job.Flags |= ejfDeleteLocalCopy;
  job.Kept.DeleteCopy = false;
  // The job's own size and cipher stay: its upload sets them.
  const int32_t size = job.Resource.Size;
  const uint8_t enciphered = job.Resource.Flags & rfEnciphered;
  job.Resource = record;
  job.Resource.Size = size;
  job.Resource.Flags = (job.Resource.Flags & ~rfEnciphered) | enciphered;
  job.ServerRecord = record;
  job.LockHeld = (job.Flags & ejfLock) != 0 && (record.Flags & rfLocked) != 0 && record.LockedBy == userId;
}

void TEditJobs::GiveUp(TEditResource& job) {
  job.Kept = {};
  job.Flags &= ~ejfDeleteLocalCopy;
}
