// TEditResourcesManager (documents/exchange/OEditResource.h): the hub
// events that reach the jobs from outside (the project's resource list, the
// session's end and the next logon, the project opened) and the ends of a
// project's jobs. What a job keeps over a session's end, and when it
// carries on, is decided in one place (documents/exchange/EditJobs.h); here
// the manager acts on it.
#include "documents/exchange/OEditResource.h"

#include <fmt/printf.h>

#include <algorithm>
#include <utility>

#include "core/Guid.h"
#include "core/HookIds.h"
#include "core/debug.h"
#include "documents/exchange/EditQuestions.h"
#include "documents/exchange/HeldResource.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicasCached.h"

namespace {
// Flags of a reload after another user's change.
constexpr int32_t kReloadFlags = ejfReload | ejfNewJob;
}  // namespace

// ---- the project's jobs ----------------------------------------------------------------

void TEditResourcesManager::EndProjectJobs() {
  for (uint32_t id : fJobs.Ids([&](const TEditResource& job) {
         if (job.ProjectId != fClient.CurrentProjectId || job.WaitsForLogon()) return false;
         return !(job.OwnHandler && (job.State == ersEditing || job.State == ersViewing));
       }))
    EndJob(JobById(id));
  fReloadAsked.clear();
}

void TEditResourcesManager::EndAbortedJobs() {
  for (uint32_t id : fJobs.Ids([](const TEditResource& job) {
         return job.State == ersNew || job.State == ersDownloading || job.State == ersDecompressing ||
                job.State == ersDeciphering;
       }))
    EndJob(JobById(id));
}

// ---- the session ---------------------------------------------------------------------------

TSessionOwner TEditResourcesManager::SessionOwner() const {
  return {fClient.GetUserId(), GuidToString(fClient.ServerConfig.ServerId)};
}

// The session is over: nothing edited in another program can go back
// through it, and no question about it could be answered to any effect.
// Those edits are kept by their ids for the same user's next logon, their
// programs and copies left as they are. (The program's own editors let
// their jobs go themselves.)
void TEditResourcesManager::ConnectionsEvent(void* sender, int32_t code, intptr_t, const std::string&) {
  if (sender != &fClient.Connections) return;
  if ((code & 0xFF00) == ccSessionEnd) KeepJobsOverSessionEnd();
  if ((code & 0xFF00) == ccSessionBegin) TakeUpKeptJobsSoon();
}

void TEditResourcesManager::ProjectChangedEvent(void*, int32_t, intptr_t data, const std::string&) {
  if (data != 0) TakeUpKeptJobsSoon();
}

// Out of the event that tells (the logon's answer, the list's load): what
// the jobs then ask runs a box of its own, which must not hold up the
// logon's or the list's other handlers.
void TEditResourcesManager::TakeUpKeptJobsSoon() {
  const auto& jobs = fJobs.All();
  if (fTakeUpQueued || std::none_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->WaitsForLogon(); }))
    return;
  fTakeUpQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        fTakeUpQueued = false;
        TakeUpKeptJobs();
      },
      Qt::QueuedConnection);
}

void TEditResourcesManager::KeepJobsOverSessionEnd() {
  const TSessionOwner owner = SessionOwner();
  for (const auto& job : fJobs.All()) {
    // A save-back under way went into the lost connection: its transfer goes.
    const bool savingBack = job->SavingBack();
    if (TEditJobs::KeepOverSessionEnd(*job, owner) && savingBack) {
      DropUpload(*job);
      DSA("Save-back of resource '%s' ended with the session: asked again at the next logon", job->ShownName());
    }
  }
  // An edited copy on its way up while its edit went on (the change check's
  // Yes) went into the lost connection too: that upload ends, and its edit
  // asks about its copy again once it carries on.
  for (uint32_t id : fJobs.Ids([](const TEditResource& job) { return job.Kind == ejUpload && job.SavingBack(); })) {
    TEditResource* upload = JobById(id);
    bool ofAnEdit = false;
    for (const auto& job : fJobs.All())
      if (job->WaitsForLogon() && job->ProjectId == upload->ProjectId && job->Resource.Id == upload->Resource.Id) {
        job->Recorded = {};
        ofAnEdit = true;
      }
    if (ofAnEdit) EndJob(upload);
  }
  // A view or edit asked for by id waits for a record this session's list
  // will never bring: it ends, and says so once the session's end is over.
  for (uint32_t id : fJobs.Ids([](const TEditResource& job) { return job.PendingResourceId != 0; })) {
    TEditResource* job = JobById(id);
    const std::string text = NotOpenedText(job->ShownName());
    EndJob(job);
    QMetaObject::invokeMethod(this, [this, text] { Inform(text); }, Qt::QueuedConnection);
  }
}

void TEditResourcesManager::TakeUpKeptJobs() {
  // A box below lets the events that call here run: they are taken up once
  // the box is answered.
  if (fTakingUp) {
    fTakeUpAgain = true;
    return;
  }
  fTakingUp = true;
  do {
    fTakeUpAgain = false;
    if (!fClient.SessionOpen()) break;
    const TSessionOwner owner = SessionOwner();
    std::vector<uint32_t> carried;
    std::vector<std::pair<uint32_t, std::string>> given;
    for (uint32_t id : fJobs.Ids([](const TEditResource& job) { return job.WaitsForLogon(); })) {
      TEditResource& job = *JobById(id);
      const TKeptVerdict verdict =
          TEditJobs::KeptVerdict(job, owner, fClient.CurrentProjectId, fClient.Resources.Peek(job.ProjectId));
      if (verdict.What == TKeptVerdict::CarryOn) {
        TEditJobs::CarryOn(job, verdict.Record, owner.UserId);
        carried.push_back(id);
      } else if (verdict.What == TKeptVerdict::CannotCarryOn) {
        given.emplace_back(id, verdict.Reason);
      }
    }
    for (const auto& [id, reason] : given) CannotCarryOn(id, reason);
    // A program that ended while there was no session: its question, once
    // no other question about the edits is open (AskKeptJobs).
    for (uint32_t id : carried)
      if (TEditResource* job = JobById(id); job && job->State == ersAppEnded) fKeptToAsk.push_back(id);
    AskKeptJobs();
  } while (fTakeUpAgain);
  fTakingUp = false;
}

void TEditResourcesManager::CannotCarryOn(uint32_t jobId, const std::string& reason) {
  TEditResource* job = JobById(jobId);
  if (!job) return;
  const std::string name = job->ShownName();
  // The user's own lock, where the server still holds it, goes with the job.
  if (fClient.SessionOpen() && SessionOwner() == job->Kept.Owner && (job->Flags & ejfLock) != 0)
    if (const TEnumResources2* list = fClient.Resources.Peek(job->ProjectId))
      if (const TEnumResource* record = list->FindById(job->Resource.Id, 0))
        job->LockHeld = (record->Flags & rfLocked) != 0 && record->LockedBy == fClient.GetUserId();
  TEditJobs::GiveUp(*job);
  // The copy may hold the only one of the edit: it goes where nothing of
  // the program clears it, and the user is told that place; and, while the
  // other program may still save to the copy, that file as well.
  const std::string edited = job->LocalCopy;
  const bool stillOpen = EditorMayWrite(*job);
  job->LocalCopy = KeepEditedCopy(edited, stillOpen);
  const std::string copy = job->LocalCopy;
  EndJob(job);
  TellKeptCopy(name, reason, copy, stillOpen && copy != edited ? edited : std::string());
}

// ---- the project's resource list (hub 147) ------------------------------------------------

int32_t TEditResourcesManager::ProjectOfSender(const void* sender) const {
  for (const auto& job : fJobs.All()) {
    const TEnumResources2* list = fClient.Resources.Peek(job->ProjectId);
    if (list && (sender == static_cast<const void*>(list) ||
                 sender == static_cast<const void*>(static_cast<const TEnumResources*>(list))))
      return job->ProjectId;
  }
  return 0;
}

void TEditResourcesManager::ResourcesEvent(void* sender, int32_t code, intptr_t data, const std::string&) {
  if (fJobs.Empty()) return;
  const int32_t change = code & ~0xFF;
  if (change == ccDownloadComplete) {
    // Only the project's own list speaks for the project.
    const int32_t projectId = static_cast<int32_t>(data);
    const TEnumResources2* own = fClient.Resources.Peek(projectId);
    if (!own || (sender != static_cast<const void*>(own) &&
                 sender != static_cast<const void*>(static_cast<const TEnumResources*>(own))))
      return;
    // After the starts the list's records queued (below): what still waits
    // then is not in the project.
    AfterListEvent([this, projectId] {
      for (uint32_t id : fJobs.Ids([&](const TEditResource& job) {
             return job.ProjectId == projectId && job.PendingResourceId != 0;
           }))
        if (TEditResource* job = JobById(id)) {
          const std::string name = job->ShownName();
          EndJob(job);
          Report({editres::kNotFound, 0, fmt::sprintf(editres::kNotFoundText, name)});
        }
    });
    TakeUpKeptJobsSoon();
    return;
  }
  const int32_t projectId = ProjectOfSender(sender);
  if (projectId == 0) return;
  const TEnumResources2* list = fClient.Resources.Peek(projectId);
  // Copies: the questions below let other events run, and a delete or a
  // lost connection frees the list's records meanwhile.
  std::vector<TEnumResource> records;
  if (change == ccLoaded && list) {
    for (int i = 0; i < list->Count(); ++i)
      if (const TEnumResource* rec = list->GetItem(i)) records.push_back(*rec);
  } else if (data != 0 && (change == ccAdd || change == ccUpdate || change == ccKindSpecific1)) {
    records.push_back(*reinterpret_cast<const TEnumResource*>(data));
  }
  list = nullptr;
  if (change == ccAdd || change == ccLoaded) {
    // Their questions run once the list's event is over: a box inside it
    // would let the connection go while the list is still loading.
    std::erase_if(records, [&](const TEnumResource& record) {
      return fJobs.Ids([&](const TEditResource& job) {
                   return job.ProjectId == projectId && job.PendingResourceId == record.Id;
                 }).empty();
    });
    if (!records.empty())
      AfterListEvent([this, projectId, records = std::move(records)] { StartPendingJobs(projectId, records); });
    return;
  }
  for (const TEnumResource& resource : records) {
    if (change == ccUpdate) {
      // A job kept over a session's end compares the list's record with
      // the one it kept once it is taken up: nothing updates it before.
      for (const auto& job : fJobs.All())
        if (job->ProjectId == projectId && job->PendingResourceId == 0 && job->Resource.Id == resource.Id &&
            !job->WaitsForLogon()) {
          const int32_t size = job->Resource.Size;
          const uint8_t enciphered = job->Resource.Flags & rfEnciphered;
          job->Resource = resource;
          job->ServerRecord = resource;
          if (job->State != ersDownloading) job->Resource.Size = size;
          if (job->State >= ersEditing) job->Resource.Flags = (job->Resource.Flags & ~rfEnciphered) | enciphered;
        }
    } else if (change == ccKindSpecific1) {
      TEditResource* job = FindJob(resource.Id, projectId);
      if (!job || job->WaitsForLogon() || resource.ModifierId == fClient.GetUserId()) continue;
      if (std::find(fReloadAsked.begin(), fReloadAsked.end(), job->Id) != fReloadAsked.end()) continue;
      const uint32_t id = job->Id;
      fReloadAsked.push_back(id);
      const bool reload = AskReload(job->ShownName());
      fReloadAsked.erase(std::remove(fReloadAsked.begin(), fReloadAsked.end(), id), fReloadAsked.end());
      job = JobById(id);
      if (!job || !reload) continue;
      if (job->State == ersEditing)
        DownloadAndEdit(projectId, &resource, nullptr, 0, kReloadFlags);
      else if (job->State == ersViewing)
        DownloadAndView(projectId, &resource, 0, kReloadFlags);
    }
  }
}

// One after another, each once the one before has had its answers: the
// questions of one must not let the next run inside them.
void TEditResourcesManager::AfterListEvent(std::function<void()> work) {
  fListWork.push_back(std::move(work));
  if (fListWork.size() > 1) return;  // queued already, or running
  QMetaObject::invokeMethod(
      this,
      [this] {
        while (!fListWork.empty()) {
          fListWork.front()();
          fListWork.pop_front();
        }
      },
      Qt::QueuedConnection);
}

// The views and edits asked for by id start once their records arrived.
// Each may ask a question first: the records are held as copies taken
// before any of them, and each is checked again before its jobs start
// (the session or the resource may have gone under an earlier question).
void TEditResourcesManager::StartPendingJobs(int32_t projectId, const std::vector<TEnumResource>& records) {
  std::vector<THeldResource> held;
  held.reserve(records.size());
  for (const TEnumResource& record : records) held.emplace_back(fClient, projectId, record);
  for (const THeldResource& resource : held) {
    const std::vector<uint32_t> pending = fJobs.Ids([&](const TEditResource& job) {
      return job.ProjectId == projectId && job.PendingResourceId == resource.Record().Id;
    });
    if (pending.empty()) continue;
    std::string why;
    const bool there = resource.StillThere(why);
    for (uint32_t id : pending) {
      TEditResource* job = JobById(id);
      if (!job) continue;
      const int kind = job->Kind, mode = job->Mode;
      const int32_t flags = job->Flags | ejfNewJob;
      EndJob(job);
      if (!there)
        Inform(why);
      else if (kind == ejEdit)
        DownloadAndEdit(projectId, &resource.Record(), nullptr, mode, flags);
      else
        DownloadAndView(projectId, &resource.Record(), mode, flags);
    }
  }
}
