// TEditResourcesManager (documents/exchange/OEditResource.h): the change
// check and the save-back questions. The change check looks at the local
// copy of every edit in another program (on the user's return to the
// program, and once a second after it was asked to); a copy that changed is
// asked about, and a session whose program let go of the copy is asked to
// be saved back and ends. Edits waiting for their owner's next logon are
// left alone: nothing can go back while there is no session for them.
#include "documents/exchange/OEditResource.h"

#include <QMessageBox>
#include <algorithm>
#include <utility>

#include "core/records/ResourceFields.h"
#include "documents/exchange/EditQuestions.h"
#include "platform/DesktopLauncher.h"
#include "platform/OpenFileHolders.h"
#include "platform/Paths.h"

namespace {
// How long an instance handed a copy may take to open it.
constexpr std::chrono::seconds kLetGoGrace{30};
}  // namespace

void TEditResourcesManager::StartChangeCheck() { fChangeTimer.start(); }

void TEditResourcesManager::ApplicationEnded(uint32_t jobId, bool handedOver) {
  TEditResource* job = JobById(jobId);
  if (!job || !job->Process) return;
  job->Process.reset();
  if (handedOver) {
    // Another instance shows the file: the change check watches it.
    job->LaunchedWithoutProcess = true;
    job->HandedOverAt = std::chrono::steady_clock::now();
    job->SeenHeld = false;
    return;
  }
  if (job->State == ersEditing || job->State == ersViewing) {
    if (job->Kind != ejView) job->State = ersAppEnded;
    // Without a session nothing can be saved: the question comes once the
    // job carries on at the next logon.
    if (job->WaitsForLogon()) return;
    // The change check is asking about the jobs: its answer comes first.
    if (fBusy) {
      fEndedWhileAsking.push_back(jobId);
      return;
    }
    AskSaveBack(*job, false, false);
  }
}

// A session without a process (its file handed to an instance already
// running) is over once the copy is no longer in use: it is missing, or no
// process holds it open any more; there is no exclusive open to try here,
// so the open descriptors tell. An instance takes a moment to open what it
// was handed: until a process has been seen holding the copy, an unheld
// copy counts as let go only once that moment has surely passed.
bool TEditResourcesManager::CopyLetGo(TEditResource& job, const TFileStamp& now) {
  if (!now.Exists) return true;
  if (FileHeldOpen(job.LocalCopy)) {
    job.SeenHeld = true;
    return false;
  }
  return job.SeenHeld || std::chrono::steady_clock::now() - job.HandedOverAt >= kLetGoGrace;
}

bool TEditResourcesManager::EditorMayWrite(TEditResource& job) {
  if (job.State != ersEditing) return false;
  if (job.Process) return job.Process->Running();
  return job.LaunchedWithoutProcess && !CopyLetGo(job, StampOf(job.LocalCopy));
}

void TEditResourcesManager::CheckEditedFiles() {
  if (fBusy) return;
  fBusy = true;
  std::vector<uint32_t> saveCopy, saveAndEnd, ask, end;
  // The questions let other events run: only the ids are used after them.
  for (uint32_t id : fJobs.Ids([](const TEditResource& job) {
         return job.IsOutsideEdit() && job.State == ersEditing && !job.WaitsForLogon();
       })) {
    TEditResource* job = JobById(id);
    if (!job || job->State != ersEditing || job->WaitsForLogon()) continue;
    const TFileStamp now = StampOf(job->LocalCopy);
    if (!job->Process && CopyLetGo(*job, now)) {
      ask.push_back(id);
      continue;
    }
    if (!StampChanged(job->Recorded, now)) continue;
    const bool lockChoice = !InFolderTree(job->ProjectId) || IsWorkProject(job->ProjectId);
    bool keepLocked = true;
    const int answer = AskCopyChanged(job->ShownName(), lockChoice, keepLocked);
    if (answer == QMessageBox::Yes)
      (keepLocked || !lockChoice ? saveCopy : saveAndEnd).push_back(id);
    else if (answer == QMessageBox::No && lockChoice && !keepLocked)
      end.push_back(id);
    // A session that ended under the question takes no answer: its job is
    // asked again once it carries on.
    if (TEditResource* held = JobById(id); held && !held->WaitsForLogon()) held->Recorded = StampOf(held->LocalCopy);
  }
  fBusy = false;
  const std::vector<uint32_t> ended = std::exchange(fEndedWhileAsking, {});
  const auto live = [this](uint32_t id) {
    TEditResource* job = JobById(id);
    return job && !job->WaitsForLogon() ? job : nullptr;
  };
  // A save answered for a job whose program has ended meanwhile saves and
  // ends it: nobody edits the copy any more.
  for (uint32_t id : saveCopy)
    if (TEditResource* job = live(id)) {
      if (job->State == ersAppEnded)
        SaveBack(*job);
      else
        UploadEditedCopy(job);
    }
  for (uint32_t id : saveAndEnd)
    if (TEditResource* job = live(id)) SaveBack(*job);
  for (uint32_t id : ask)
    if (TEditResource* job = live(id)) AskSaveBack(*job, true, false);
  for (uint32_t id : end)
    if (TEditResource* job = live(id)) {
      Unlock(*job);
      EndJob(job);
    }
  // The other programs that ended while the check asked, as their end is handled.
  for (uint32_t id : ended)
    if (TEditResource* job = live(id); job && job->State == ersAppEnded) AskSaveBack(*job, false, false);
  AskKeptJobsSoon();
}

bool TEditResourcesManager::AskSaveBack(TEditResource& job, bool forced, bool withCancel) {
  if (job.Kind == ejView) {
    EndJob(&job);
    return true;
  }
  const bool changedBefore = job.CopyChanged();
  // The bitmap the program edited becomes the JPEG once: a question asked
  // again (after a lost session) finds the ".jpg" made the first time, and
  // converting that again would fail and end the job with the edit.
  const bool convertedBefore = job.LocalCopy.size() >= 4 && job.LocalCopy.compare(job.LocalCopy.size() - 4, 4, ".jpg") == 0;
  if (job.Kind == ejEditJpeg && !fBusy && !convertedBefore && FileExists(job.LocalCopy)) {
    std::string path = job.LocalCopy, thumbnail;
    TDoErrorRec error;
    if (!BitmapCopyToJpeg(path, thumbnail, error)) {
      JobFailed(job.Id, error);
      return true;
    }
    job.LocalCopy = path;
    SetResourceThumbnail(job.Resource, thumbnail);
    if (!changedBefore) job.Recorded = StampOf(path);
  }
  if ((job.Flags & ejfSaveWithoutAsking) != 0 && !fBusy) {
    SaveBack(job);
    return true;
  }
  int answer = QMessageBox::No;
  const TFileStamp now = StampOf(job.LocalCopy);
  if (!fBusy && now.Exists && (forced || StampChanged(job.Recorded, now))) {
    const uint32_t id = job.Id;
    const TFileStamp before = job.Recorded;
    job.Recorded = now;
    ++fSaveBackQuestions;
    answer = ::AskSaveBack(job, withCancel);
    --fSaveBackQuestions;
    TEditResource* held = JobById(id);
    // The session's end closes the box unanswered, and the next logon may
    // have run inside the box's loop: the job carried on meanwhile and is
    // asked again, never ended as if the user had said No.
    // (A box that never ran, refused by the modal loop, counts as No, as before.)
    const bool closedUnanswered = answer == QDialog::Rejected;
    if (held && closedUnanswered && !held->WaitsForLogon() &&
        std::find(fKeptToAsk.begin(), fKeptToAsk.end(), id) == fKeptToAsk.end())
      fKeptToAsk.push_back(id);
    // Kept jobs that carried on under the question are asked once its
    // answer has acted (this one among them asks nothing again once answered).
    AskKeptJobsSoon();
    if (!held) return true;
    // The session ended under the question: nothing can go back now, and
    // the question comes again once the job carries on.
    if (held->WaitsForLogon() || closedUnanswered) {
      held->Recorded = before;
      return true;
    }
  }
  if (answer == QMessageBox::Yes) {
    SaveBack(job);
    return true;
  }
  if (answer == QMessageBox::Cancel) return false;
  Unlock(job);
  EndJob(&job);
  return true;
}

void TEditResourcesManager::AskKeptJobs() {
  if (fBusy || fSaveBackQuestions > 0) return;
  while (!fKeptToAsk.empty()) {
    const uint32_t id = fKeptToAsk.front();
    fKeptToAsk.erase(fKeptToAsk.begin());
    // Answered meanwhile (its own question was open), or kept again.
    if (TEditResource* job = JobById(id); job && job->State == ersAppEnded && !job->WaitsForLogon())
      AskSaveBack(*job, false, false);
    if (fBusy || fSaveBackQuestions > 0) return;
  }
}

void TEditResourcesManager::AskKeptJobsSoon() {
  if (fKeptToAsk.empty()) return;
  QMetaObject::invokeMethod(this, [this] { AskKeptJobs(); }, Qt::QueuedConnection);
}

int TEditResourcesManager::CountExternalSessions() const {
  const auto& jobs = fJobs.All();
  return static_cast<int>(std::count_if(jobs.begin(), jobs.end(), [](const auto& job) {
    if (!job->IsOutsideEdit() || job->State != ersEditing || job->WaitsForLogon()) return false;
    // A program of ours may hold unsaved changes; a copy handed to an
    // instance already running shows its changes in the file.
    return (job->Process && job->Process->Running()) || job->CopyChanged();
  }));
}

bool TEditResourcesManager::CloseAllSessions() {
  fBusy = true;
  for (uint32_t id : fJobs.Ids([](const TEditResource& job) {
         return (job.State == ersEditing || job.State == ersViewing) && !job.OwnHandler && !job.WaitsForLogon();
       }))
    if (TEditResource* job = JobById(id)) AskSaveBack(*job, true, true);
  fBusy = false;
  return true;
}
