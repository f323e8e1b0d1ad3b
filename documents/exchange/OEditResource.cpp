/*
 * Brings resources from the server to local files, shows or edits them there, and sends files and
 * edited copies back. Each transfer is a job that walks through states: download, decipher and
 * expand lead to LocalCopyReady, while compress, encipher and upload lead to UploadStored. File
 * work runs on one worker thread with copies of the job's values, and its results come back
 * through OnGui to the GUI thread, where the jobs are changed. A job can end while a question is
 * open or a step is queued, so later steps find it again by its id. EndJob takes a job out and
 * cleans up after it.
 */
#include "documents/exchange/OEditResource.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/ProductIds.h"
#include "core/SendFileParams.h"
#include "core/TextCase.h"
#include "core/UsualFileMode.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/DownloadStatus.h"
#include "core/records/EnumFolders.h"
#include "core/records/RecordCollection.h"
#include "core/records/ResourceFields.h"
#include "documents/crypt/EncryptedResource.h"
#include "documents/crypt/FDecryptURLPassword.h"
#include "documents/exchange/EditQuestions.h"
#include "documents/exchange/HeldResource.h"
#include "documents/exchange/UploadRecord.h"
#include "platform/DesktopLauncher.h"
#include "platform/OpenFileHolders.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicatedCollection.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"

namespace editres {

constexpr const char* kUploadingText = "Resource '%s' is being uploaded. Please wait...";
constexpr const char* kDownloadingText = "Resource '%s' is being downloaded. Please wait...";
constexpr const char* kEditedText = "Resource '%s' is being edited";
constexpr const char* kViewedText = "Resource '%s' is already being viewed";
constexpr const char* kSessionEndedText = "The edit session of resource '%s' has ended";
constexpr const char* kDownloadedText = "Resource \"%s\" has been downloaded from the server";
constexpr const char* kSavedToFileText = "Resource \"%s\" has been saved to file \"%s\"";
constexpr const char* kMailSubjectText = "%s project resource file attached";
constexpr const char* kMailBodyText = "%s project resource file \"%s\" attached";
constexpr const char* kEntryDownloadEdit = "Downloading resource '%s'";
constexpr const char* kEntryDownload = "Downloading resource %s";
constexpr const char* kEntryDecrypt = "Decrypting resource %s";
constexpr const char* kEntryDecompress = "Decompressing resource %s";
constexpr const char* kEntryCompress = "Compressing resource %s";
constexpr const char* kEntryEncrypt = "Encrypting resource %s";
constexpr const char* kEntryUpload = "Uploading resource %s";
constexpr const char* kHintProject = "Project: %s";
constexpr const char* kHintBytes = "%d of %d bytes received (%d%%)";
constexpr int kChangeCheckMs = 1000;
constexpr size_t kUploadChunkBytes = 4096;
constexpr int kMaxPasswordAttempts = 3;
// The transfer list's kind of a resource transfer.
constexpr uint32_t kEntryKind = 2;
constexpr int32_t kOpenWithFlags = 0x180;
// Set on a project's node, this bit makes IsWorkProject answer false, and an edit started there
// downloads without a lock.
constexpr uint8_t kFolderNotWork = 0x04;

}  // namespace editres

using namespace editres;

namespace {

// Gives the part after the last dot of the bare file name, without the dot: "a.tar.gz" gives "gz",
// while "readme" and "name." both give an empty string, which FindHandler takes as no handler.
std::string ExtensionOf(const std::string& name) {
  const std::string file = ExtractFileName(name);
  const size_t dot = file.find_last_of('.');
  return dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

// Text that does not parse as an error record becomes the message itself with both numbers 0.
// Empty text gives an empty record, and Report shows nothing for that.
TDoErrorRec ErrorFromText(const std::string& text) {
  TDoErrorRec error;
  if (!text.empty() && !StrToErrorRec(text, error)) error = {0, 0, text};
  return error;
}

}  // namespace

// ---- life --------------------------------------------------------------------

TEditResourcesManager::TEditResourcesManager(TBrowserClient& client) : fClient(client) {
  // A single shot fires once, so whoever wants another check has to start the timer again; a slow
  // check cannot pile up behind the next.
  fChangeTimer.setSingleShot(true);
  fChangeTimer.setInterval(kChangeCheckMs);
  connect(&fChangeTimer, &QTimer::timeout, this, [this] { CheckEditedFiles(); });
  fWorker.setObjectName("editres");
  // Queued calls to this object run on the thread it lives in. Moving it to fWorker is what makes
  // OnWorker's steps run there, one after another in the order they were posted.
  fWorkerContext = new QObject;
  fWorkerContext->moveToThread(&fWorker);
  fWorker.start();
  // The first upload's record would otherwise load these on the GUI thread.
  OnWorker(0, [] { PreloadUploadRecordLookups(); });
  fUploads = std::make_unique<TResourceUploads>(TResourceUploads::TDeps{client, *this, nullptr});
  fHub = MainHub();
  if (fHub) {
    // Lets the destructor find out whether the hub still exists before it calls into it.
    fHubLifetime = fHub->Lifetime();
    fHub->AddHook2(hidResources, this, &TEditResourcesManager::ResourcesEvent);
    fHub->AddHook2(hkResourceJob, this, &TEditResourcesManager::JobHookEvent);
    fHub->AddHook2(hidConnections, this, &TEditResourcesManager::ConnectionsEvent);
    fHub->AddHook2(hkProjectChanged, this, &TEditResourcesManager::ProjectChangedEvent);
  }
}

// The order matters. The worker is stopped and waited for before any job is freed, so no step is
// still reading a job's files when FreeJob deletes them. The context object is deleted only after
// the wait, because its thread could otherwise still be delivering a step to it.
TEditResourcesManager::~TEditResourcesManager() {
  fChangeTimer.stop();
  fUploads.reset();  // its fetches stop before the jobs go
  fWorker.quit();
  fWorker.wait();
  delete fWorkerContext;
  // A hub that went before us took our subscriptions with it; one that is
  // still there keeps them unless we leave, main hub or not.
  if (fHub && !fHubLifetime.expired()) {
    fHub->RemoveHook2(this, &TEditResourcesManager::ResourcesEvent);
    fHub->RemoveHook2(this, &TEditResourcesManager::JobHookEvent);
    fHub->RemoveHook2(this, &TEditResourcesManager::ConnectionsEvent);
    fHub->RemoveHook2(this, &TEditResourcesManager::ProjectChangedEvent);
  }
  // The copies of edits that wait for the next logon stay (EditJobs.h); a
  // changed one, the only one of its edit now, where nothing clears it.
  TEditJobs::TList jobs = fJobs.TakeAll();
  for (auto& job : jobs) {
    if (job->WaitsForLogon() && job->CopyChanged()) {
      const std::string edited = job->LocalCopy;
      const bool stillOpen = EditorMayWrite(*job);
      job->LocalCopy = KeepEditedCopy(edited, stillOpen);
      DSA("Edited copy of resource '%s' kept in %s%s", job->ShownName(), job->LocalCopy,
          stillOpen ? " (its program still saves to " + edited + ")" : std::string());
    }
    fClient.Transfers.Remove(job.get());
    fClient.AsyncCancel(job->Id);
    FreeJob(std::move(job));
  }
  fHandlers.clear();
}

// Null when the client's work object is absent or of another class, so callers have to test the
// result.
TEditResourcesManager* TEditResourcesManager::Of(TBrowserClient& client) {
  return dynamic_cast<TEditResourcesManager*>(client.EditResources.Work());
}

void TEditResourcesManager::Install() {
  TEditResources::InstallFactory(
      [](TBrowserClient& client) -> std::unique_ptr<TServiceWork> { return std::make_unique<TEditResourcesManager>(client); });
}

// ---- threads -------------------------------------------------------------------

void TEditResourcesManager::OnWorker(uint32_t, std::function<void()> step) {
  // The job id is not used here. A step runs while the GUI thread goes on and may free the job, so
  // it must capture copies of what it needs (paths, password, id) and not a reference to the job.
  QMetaObject::invokeMethod(fWorkerContext, [step = std::move(step)] { step(); }, Qt::QueuedConnection);
}

void TEditResourcesManager::OnGui(uint32_t jobId, std::function<void(TEditResource&)> done,
                                  std::vector<std::string> leftovers) {
  // The call is queued, so `done` runs from the manager's event loop and not inside the step that
  // posted it. The job is looked up at that moment, which makes the reference good at the start of
  // `done`. A step should list in `leftovers` the files it made: if the job ended while it was
  // being deciphered, for example, nobody else knows the name of the plain file.
  QMetaObject::invokeMethod(
      this,
      [this, jobId, done = std::move(done), leftovers = std::move(leftovers)] {
        if (TEditResource* job = JobById(jobId))
          done(*job);
        else
          for (const std::string& file : leftovers) DeleteJobFile(file);  // made for a job that ended meanwhile
      },
      Qt::QueuedConnection);
}

// ---- handlers -----------------------------------------------------------------

void TEditResourcesManager::RegisterExtHandler(const TExtHandlerRec& handler) {
  TExtHandlerRec rec = handler;
  // ExtensionOf gives extensions without a dot, so ".txt" is held as "txt" to match. A name of
  // nothing but blanks, or an empty one, is dropped by the next test.
  if (!rec.Extension.empty() && rec.Extension[0] == '.') rec.Extension.erase(0, 1);
  if (rec.Extension.find_first_not_of(" \t") == std::string::npos) return;
  // One bit decides which held record is replaced: Modes 1 and 3 compare on bit 1, and other
  // values on bit 2. An edit handler and a view handler of the same extension can therefore stand
  // side by side.
  const int bit = (rec.Modes & 1) != 0 ? 1 : 2;
  for (TExtHandlerRec& held : fHandlers)
    if (SameText(held.Extension, rec.Extension) && (held.Modes & bit) != 0) {
      held = rec;
      return;
    }
  fHandlers.push_back(rec);
}

void TEditResourcesManager::ClearExtHandlers() { fHandlers.clear(); }

// The callers pass 1 for editing and 2 for viewing. The first match wins, and case does not
// matter. The pointer leads into fHandlers, so it must not be kept across RegisterExtHandler or
// ClearExtHandlers.
const TExtHandlerRec* TEditResourcesManager::FindHandler(const std::string& fileName, int modeBit) const {
  const std::string ext = ExtensionOf(fileName);
  if (ext.empty()) return nullptr;
  for (const TExtHandlerRec& handler : fHandlers)
    if ((handler.Modes & modeBit) != 0 && SameText(handler.Extension, ext)) return &handler;
  return nullptr;
}

// Listeners get the address of a local copy that carries the job's id, so they may use it only
// during the call. The sub code goes into the second byte of the event code: sub code 3 adds
// 0x300. JobHookEvent takes its own sub codes apart the same way.
void TEditResourcesManager::FireOwnHandler(int32_t subCode, const TExtHandlerRec& handler, TEditResource& job) {
  TExtHandlerRec call = handler;
  call.Job = job.Id;
  if (THooks* hub = MainHub()) hub->FireFrom(this, hkResourceEdit | (subCode << 8), reinterpret_cast<intptr_t>(&call), job.LocalCopy);
}

// ---- lookups ------------------------------------------------------------------

bool TEditResourcesManager::HasLocalCopy(int32_t resourceId, int32_t projectId) const {
  // Only jobs at rest with a finished copy count. An edit that is being saved back answers false
  // for that time, since its state is then compressing, enciphering or uploading.
  for (const auto& job : fJobs.All())
    if (job->ProjectId == projectId && job->Resource.Id == resourceId &&
        (job->State == ersEditing || job->State == ersViewing || job->State == ersDownloaded))
      return true;
  return false;
}

// A save-back that is still being compressed or enciphered does not count yet; StartUpload sets
// the state that is tested here.
TEditResource* TEditResourcesManager::IsUploading(const TEnumResource& resource, int32_t projectId) const {
  for (const auto& job : fJobs.All())
    if (job->ProjectId == projectId && job->Resource.Id == resource.Id && job->State == ersUploading) return job.get();
  return nullptr;
}

bool TEditResourcesManager::HasDownloads() const {
  const auto& jobs = fJobs.All();
  return std::any_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->State == ersDownloading; });
}


bool TEditResourcesManager::InFolderTree(int32_t projectId) const {
  return fClient.Folders.FindById(projectId) != nullptr;
}

// A project missing from the folder tree answers false, like a node of another kind.
bool TEditResourcesManager::IsWorkProject(int32_t projectId) const {
  const TEnumFolder* node = fClient.Folders.FindById(projectId);
  return node && node->Kind == fkProject && (node->Flags & kFolderNotWork) == 0;
}

std::string TEditResourcesManager::ProjectName(int32_t projectId) const {
  const TEnumFolder* node = fClient.Folders.FindById(projectId);
  return node ? node->Name : std::string();
}

// ---- messages -------------------------------------------------------------------

void TEditResourcesManager::Report(const TDoErrorRec& error) {
  // A record with neither code nor text says nothing, so a failure path may pass on an empty
  // server answer without opening an empty box.
  if (error.Code == 0 && error.Text.empty()) return;
  ReportError(error);
}

void TEditResourcesManager::Inform(const std::string& text) { DoError(0, erfInformation, text); }


// ---- transfer entries -----------------------------------------------------------

std::string TEditResourcesManager::HintText(const TEditResource& job) const {
  std::string hint = fmt::sprintf(kHintProject, ProjectName(job.ProjectId));
  // Until the size is known only the project is named, which also keeps the division from a zero
  // Total. With Done 512 and Total 2048 the hint ends in "512 of 2048 bytes received (25%)".
  if (job.Total > 0) {
    const int percent = static_cast<int>(std::lround(static_cast<double>(job.Done) / job.Total * 100));
    hint += ", " + fmt::sprintf(kHintBytes, static_cast<int>(job.Done), static_cast<int>(job.Total), percent);
  }
  return hint;
}

// The job's address is the entry's key, while the two callbacks hold just the id and look the job
// up when they are called. The entry has to be removed before the job is freed, as EndJob does, or
// a dead address would stay in the list.
void TEditResourcesManager::AddEntry(TEditResource& job, const std::string& text) {
  const uint32_t id = job.Id;
  fClient.Transfers.Add(
      &job, kEntryKind,
      [this, id](const void*) {
        if (TEditResource* held = JobById(id)) fClient.Transfers.SetText(held, HintText(*held), 0);
      },
      [this, id](const void*) {
        if (TEditResource* held = JobById(id)) EndJob(held);
      },
      text);
}

// LocalCopyReady removes the entry once the download is done, so an edit that is saved back later
// gets a new one here.
void TEditResourcesManager::SetEntryText(TEditResource& job, const std::string& text) {
  if (fClient.Transfers.IndexOfOwner(&job) < 0)
    AddEntry(job, text);
  else
    fClient.Transfers.SetText(&job, text, 0);
}

void TEditResourcesManager::Progress(TEditResource& job) {
  fClient.Transfers.SetProgress(&job, static_cast<int32_t>(job.Done), static_cast<int32_t>(job.Total));
}

// ---- starting jobs --------------------------------------------------------------


void TEditResourcesManager::StartDownload(TEditResource& job, bool lock, const std::string& entryText) {
  // The state is set before the request goes out because Receive accepts chunks only in
  // ersDownloading. ejfLock is cleared when no lock is asked for; otherwise DownloadChunk would
  // mark a lock as held and Unlock would later give back one that was not taken.
  job.State = ersDownloading;
  if (!lock) job.Flags &= ~ejfLock;
  fClient.ResourceGet(job.Id, job.ProjectId, job.Resource.Id, lock ? 1 : 0);
  AddEntry(job, entryText);
}

// The steps an existing job of the resource decides for a new edit or view;
// true when nothing new starts. The questions here let other events run:
// the job is looked up again by its id after each, and the resource too.
bool TEditResourcesManager::ExistingJobStops(TEditResource* existing, const TExtHandlerRec* handler, bool edit,
                                             QWidget* panel, const THeldResource& held) {
  if (!existing) return false;
  // The text is copied now because the job may be gone when a message after a question needs its
  // name.
  const std::string name = DoubleAmpersands(existing->ShownName());
  // With a handler of our own no question is asked. An edit request on a job already edited is
  // passed to that handler, one on a viewed job turns the view into an edit, and a view request on
  // an edited job is refused. In the remaining cases the caller starts a new job.
  if (handler) {
    if (edit) {
      if (existing->Kind == ejEdit) {
        FireOwnHandler(reAlreadyEdited, *handler, *existing);
        return true;
      }
      if (existing->Kind == ejView) {
        existing->HostPanel = panel;
        FireOwnHandler(reViewToEdit, *handler, *existing);
        return true;
      }
      return false;
    }
    if (existing->Kind == ejEdit) {
      DoError(kBeingEdited, 0, fmt::sprintf(kBeingEditedText, name));
      return true;
    }
    return false;
  }
  // Without a handler, a transfer that is under way is reported and left to finish, for a view as
  // for an edit.
  if (existing->State == ersDownloading) {
    Inform(fmt::sprintf(kDownloadingText, name));
    return true;
  }
  if (existing->State == ersUploading) {
    Inform(fmt::sprintf(kUploadingText, name));
    return true;
  }
  if (!edit) {
    if (existing->State == ersEditing) {
      Inform(fmt::sprintf(kEditedText, name));
      return true;
    }
    return false;
  }
  // Just a plain edit can be resumed. With a job of another kind, such as a view or a picture
  // edit, the caller goes on to its own question and a new download.
  if (existing->Kind != ejEdit) return false;
  const uint32_t id = existing->Id;
  const bool resume = AskResumeEdit(name);
  existing = JobById(id);
  if (!HeldStillThere(held)) return true;
  if (resume) {
    // The session may have ended while the question was open (its program
    // ended and nothing was to be saved): there is nothing to resume then.
    if (!existing) {
      Inform(fmt::sprintf(kSessionEndedText, name));
      return true;
    }
    LaunchEditor(*existing, true);
    return true;
  }
  // The user did not resume, so the old session is settled before a new download. This question
  // lets events run as well, and the resource is checked once more: false lets the caller go on,
  // true stops it after the user was told why.
  if (existing) AskSaveBack(*existing, true, false);
  return !HeldStillThere(held);
}

// Shows the reason itself, so a caller only has to return on false.
bool TEditResourcesManager::HeldStillThere(const THeldResource& held) {
  std::string why;
  if (held.StillThere(why)) return true;
  Inform(why);
  return false;
}

// The caller's record may be one of a list (the Organizer's selection, a
// QuickShare slot): it is copied before any question and never read again.
void TEditResourcesManager::DownloadAndEdit(int32_t projectId, const TEnumResource* resource, QWidget* panel, int mode,
                                            int32_t flags) {
  if (!resource) return;
  const THeldResource held(fClient, projectId, *resource);
  const TEnumResource& record = held.Record();
  TEditResource* any = FindJob(record.Id, projectId);
  // ejfNewJob hides an existing job from the resume questions, but `any` still serves the upload
  // test below: even a new job is refused while the same resource is being uploaded.
  TEditResource* existing = (flags & ejfNewJob) != 0 ? nullptr : any;
  const TExtHandlerRec* handler = FindHandler(ResourceShownFileName(record), 1);
  const std::string name = DoubleAmpersands(any ? any->ShownName() : record.Description);
  if (any && any->State == ersUploading) return Inform(fmt::sprintf(kUploadingText, name));
  // The panel may be destroyed while a question is open. The QPointer is null by then, and the job
  // gets no dead pointer as its HostPanel.
  QPointer<QWidget> host = panel;
  if (ExistingJobStops(existing, handler, true, panel, held)) return;
  if (!handler) {
    const std::string shown = (record.Flags & rfQuickShare) != 0 ? ResourceShownFileName(record) : record.Description;
    if (!AskEditInApplication(DoubleAmpersands(shown))) return;
    // The answer may have taken long, so the session and the resource are checked again before a
    // job is made for them.
    if (!HeldStillThere(held)) return;
  }
  // A picture flagged rfJpegPicture gets its own kind, because LocalCopyReady has to convert the
  // copy before an editor opens it.
  TEditResource* job =
      AddJob(projectId, record, (record.Flags & rfJpegPicture) != 0 ? ejEditJpeg : ejEdit, flags, mode);
  job->HostPanel = host;
  // A lock is requested only if the caller wants one and the project is a work project;
  // StartDownload drops the flag from the job otherwise.
  const bool lock = (flags & ejfLock) != 0 && IsWorkProject(projectId);
  StartDownload(*job, lock, fmt::sprintf(kEntryDownloadEdit, record.Description));
}

void TEditResourcesManager::DownloadAndView(int32_t projectId, const TEnumResource* resource, int mode, int32_t flags) {
  if (!resource) return;
  const THeldResource held(fClient, projectId, *resource);
  const TEnumResource& record = held.Record();
  TEditResource* any = FindJob(record.Id, projectId);
  TEditResource* existing = (flags & ejfNewJob) != 0 ? nullptr : any;
  const TExtHandlerRec* handler = FindHandler(ResourceShownFileName(record), 2);
  if (ExistingJobStops(existing, handler, false, nullptr, held)) return;
  if (!handler) {
    if (!AskViewInApplication(DoubleAmpersands(record.Description))) return;
    if (!HeldStillThere(held)) return;
  }
  // A view takes no lock: the flag is stripped from the job and the download is requested without
  // one.
  TEditResource* job = AddJob(projectId, record, ejView, flags & ~ejfLock, mode);
  StartDownload(*job, false, fmt::sprintf(kEntryDownload, record.Description));
}

void TEditResourcesManager::DownloadAndView2(int32_t projectId, int32_t resourceId, int32_t flags,
                                             const std::string& name, int mode) {
  // An existing job of the resource stops this silently, with no message to the user.
  if (FindJob(resourceId, projectId)) return;
  TEditResource* job = AddJob(projectId, TEnumResource{}, ejView, flags, mode);
  // There is just an id and no record yet, so no request goes to the server here. The job waits
  // with its id in PendingResourceId and its name in CategoryOrName, while the entry already shows
  // in the transfer list.
  job->PendingResourceId = resourceId;
  job->CategoryOrName = name;
  job->State = ersDownloading;
  AddEntry(*job, fmt::sprintf(kEntryDownload, name));
}

void TEditResourcesManager::DownloadAndMsg(int32_t projectId, const TEnumResource* resource, int32_t flags) {
  if (!resource) return;
  // One job of the resource is enough: any existing one prevents the download. A message or event
  // follows only for an edit or a view, and other kinds return without a word.
  if (TEditResource* existing = FindJob(resource->Id, projectId)) {
    const std::string name = DoubleAmpersands(existing->ShownName());
    if (const TExtHandlerRec* handler = FindHandler(ResourceShownFileName(*resource), 2)) {
      if (existing->Kind == ejEdit)
        DoError(kBeingEdited, 0, fmt::sprintf(kBeingEditedText, ResourceShownFileName(*resource)));
      else if (existing->Kind == ejView)
        FireOwnHandler(reAlreadyViewed, *handler, *existing);
    } else if (existing->Kind == ejEdit) {
      Inform(fmt::sprintf(kEditedText, name));
    } else if (existing->Kind == ejView) {
      Inform(fmt::sprintf(kViewedText, name));
    }
    return;
  }
  TEditResource* job = AddJob(projectId, *resource, ejKeepCopy, flags & ~ejfLock, 0);
  StartDownload(*job, false, fmt::sprintf(kEntryDownload, resource->Description));
}

void TEditResourcesManager::ResourceOpenWith(int32_t projectId, const TEnumResource* resource) {
  if (!resource) return;
  // Opened with the chooser before: the chooser again, on the copy already
  // here; a Cancel leaves the copy to the application showing it.
  if (TEditResource* existing = FindJob(resource->Id, projectId); existing && existing->Kind == ejOpenWith) {
    const int state = existing->State;
    if (state == ersDownloading || state == ersDeciphering || state == ersDecompressing)
      return Inform(fmt::sprintf(kDownloadingText, DoubleAmpersands(existing->ShownName())));
    OpenWithChosen(existing->Id);
    return;
  }
  // A job of another kind holds the resource. DownloadAndMsg finds that same job, so this call
  // reports it where it is an edit or a view and starts no download.
  if (FindJob(resource->Id, projectId)) return DownloadAndMsg(projectId, resource, 0);
  TEditResource* job = AddJob(projectId, *resource, ejOpenWith, kOpenWithFlags & ~ejfLock, 0);
  // The copy serves just the chosen application, so FreeJob is told to delete it when the job
  // ends.
  job->Flags |= ejfDeleteLocalCopy;
  StartDownload(*job, false, fmt::sprintf(kEntryDownload, resource->Description));
}

void TEditResourcesManager::DownloadToFile(int32_t projectId, const TEnumResource* resource,
                                           const std::string& fileName) {
  if (!resource) return;
  // The user may have chosen a file to replace: the download goes into a
  // hidden file beside it, renamed onto it only once complete, so one that
  // fails or is cancelled leaves the old file as it was. The new file is
  // the user's own, made like every other file the user keeps (not private
  // like the job's temporary files).
  int error = 0;
  std::string part;
  // A refusal and a failed creation both leave `part` empty with the cause in `error`, so one
  // branch reports the two. No job exists yet at that point, and nothing has to be cleaned up.
  if (!ReplaceRefusal(fileName, error)) part = CreateHiddenFileBeside(fileName, UsualFileMode(), error);
  if (part.empty()) {
    std::string reason;
    SysErrorText(error, reason);
    return Report({kTargetCreateFailed, 0, fmt::sprintf(kCreateFailedText, fileName, reason)});
  }
  TEditResource* job = AddJob(projectId, *resource, ejToFile, 0, 0);
  job->TargetFile = fileName;
  job->TargetPart = part;
  StartDownload(*job, false, fmt::sprintf(kEntryDownload, resource->Description));
}

void TEditResourcesManager::DownloadAndEmail(int32_t projectId, const TEnumResource* resource) {
  if (!resource) return;
  // No existing job is looked for, so a mail can be made of a resource that is being edited or
  // viewed at the same time.
  TEditResource* job = AddJob(projectId, *resource, ejEmail, ejfNewJob, 0);
  StartDownload(*job, false, fmt::sprintf(kEntryDownload, resource->Description));
}

// ---- server messages ------------------------------------------------------------

void TEditResourcesManager::Receive(int32_t code, int32_t value, const std::string& text) {
  // The server's value is the job id that was given to ResourceGet or ResourcePut.
  TEditResource* job = JobById(static_cast<uint32_t>(value));
  if (!job) return;  // a reply to an ended job
  // The low byte is the channel and the second byte the kind: 0x8012 splits into channel 0x12 and
  // kind 0x8000. Higher bits are ignored here, while DownloadChunk gets the whole code for its
  // mcMoreChunks test.
  const int32_t channel = code & 0xFF, kind = code & 0xFF00;
  if (channel == chResourceDownload) {
    // A chunk in any other state is dropped, whereas a failure below ends the job whatever its
    // state.
    if (kind == scChunk && job->State == ersDownloading) return DownloadChunk(*job, code, text);
    if (kind == scFailed) {
      job->Done = 0;
      return JobFailed(job->Id, ErrorFromText(text));
    }
    return;
  }
  // After DropUpload the state is no longer ersUploading, so late answers to a dropped upload end
  // here.
  if (channel != chResourceUpload || job->State != ersUploading) return;
  // The server sets the pace: each such message makes UploadChunk send one piece, and nothing is
  // sent ahead of it.
  if (kind == 0x8000) return UploadChunk(*job);
  if (kind == 0x0F00) return UploadStored(*job);
  if (kind != scFailed) return;
  // A failed save-back ends only the upload: the session, its lock and the
  // local copy stay, and the next change check asks again.
  if (job->Kind == ejEdit || job->Kind == ejEditJpeg) {
    DropUpload(*job);
    job->State = ersEditing;
    return Report(ErrorFromText(text));
  }
  job->Done = 0;
  job->TransferStream.reset();
  JobFailed(job->Id, ErrorFromText(text));
}

// Takes back what a save-back added to the job and leaves the edit alone: LocalCopy, the password
// and the lock stay. The stream is closed before its file is deleted, and the emptied name lets
// the next Compress start afresh.
void TEditResourcesManager::DropUpload(TEditResource& job) {
  fClient.Transfers.Remove(&job);
  job.Done = 0;
  job.TransferStream.reset();
  DeleteJobFile(job.TransferFile);
  job.TransferFile.clear();
  job.Recorded = {};
  job.EndAfterUpload = false;
}

void TEditResourcesManager::DownloadChunk(TEditResource& job, int32_t code, const std::string& data) {
  // No stream means this is the first chunk. Mode 0600 makes the file readable and writable for
  // its owner alone.
  if (!job.TransferStream) {
    job.TransferFile = NewTempFileName("KVR");
    job.TransferStream = std::make_unique<TFileStream>(job.TransferFile, TFileStream::Create, 0600);
    if (job.TransferFile.empty() || !job.TransferStream->IsOpen()) {
      std::string reason;
      SysErrorText(job.TransferStream->Errno(), reason);
      job.TransferStream.reset();
      return JobFailed(job.Id, {kTransferCreateFailed, 0, fmt::sprintf(kCreateFailedText, job.TransferFile, reason)});
    }
    // The total comes from the record, because the messages tell only whether more follows and not
    // how much.
    job.Total = ContentSize(job.Resource);
    job.Done = 0;
    // With the first chunk the requested lock counts as held. A download that fails before it
    // therefore sends no unlock request.
    job.LockHeld = (job.Flags & ejfLock) != 0;
  }
  if (job.TransferStream->Write(data.data(), data.size()) != data.size()) {
    job.TransferStream.reset();
    return JobFailed(job.Id, {kTransferCreateFailed, 0, fmt::sprintf(kCreateFailedText, job.TransferFile, "short write")});
  }
  job.Done += static_cast<int64_t>(data.size());
  const bool more = (code & mcMoreChunks) != 0;
  // Each written chunk is answered, with 1 while more follow and 0 after the last one. A failed
  // write returns earlier and is not acknowledged.
  fClient.AsyncStep(job.Id, more ? 1 : 0);
  Progress(job);
  if (more) return;
  // Closed before the next step, because the worker opens the file by its name and must find
  // everything in it.
  job.TransferStream.reset();
  Decipher(job);
}

// ---- after the download -------------------------------------------------------

void TEditResourcesManager::Decipher(TEditResource& job) {
  // Leaving ersDownloading also makes Receive drop any further chunk, so the file does not change
  // while the worker reads it.
  job.State = ersDeciphering;
  SetEntryText(job, fmt::sprintf(kEntryDecrypt, job.ShownName()));
  const uint32_t id = job.Id;
  OnWorker(id, [this, id, transfer = job.TransferFile, password = job.Password] {
    std::string plain;
    const TResourceDecipher result = DecipherResourceFile(transfer, password, plain);
    // Taken right after the call, before the next step on the worker can replace it.
    const TDoErrorRec error = LastErr();
    OnGui(id, [this, result, plain, error, transfer](TEditResource& held) {
      switch (result) {
        case TResourceDecipher::Deciphered:
          // The deciphered file takes the place of the received one as the job's transfer file.
          // With NotEncrypted the received file goes on to Expand as it is.
          DeleteJobFile(transfer);
          held.TransferFile = plain;
          return Expand(held);
        case TResourceDecipher::NotEncrypted:
          return Expand(held);
        case TResourceDecipher::WrongPassword:
          // Counted from 0, the wrong tries 1, 2 and 3 each ask for a password, and the fourth
          // ends the job. The first try, made with whatever password the job has, counts too, so
          // the user gets three questions at most.
          if (++held.PasswordAttempts <= kMaxPasswordAttempts) return AskPassword(held.Id);
          return JobFailed(held.Id, {kPasswordFailed, 0, fmt::sprintf(kPasswordFailedText, held.ShownName())});
        case TResourceDecipher::Failed:
          return JobFailed(held.Id, error);
      }
    }, {plain});
  });
}

void TEditResourcesManager::AskPassword(uint32_t jobId) {
  TEditResource* job = JobById(jobId);
  if (!job) return;
  std::string password;
  const bool ok = AskDecryptPassword(nullptr, job->ShownName(), password);
  job = JobById(jobId);  // the question let other events run
  if (!job) return;
  // Cancel ends the whole job and not just the question, since an enciphered file is of no use
  // without its password.
  if (!ok) return EndJob(job);
  // The password stays with the job: Decipher tries again on the same transfer file, which a wrong
  // password leaves in place, and Encipher uses it when the edit is saved back.
  job->Password = password;
  Decipher(*job);
}

void TEditResourcesManager::Expand(TEditResource& job) {
  std::string output = job.TargetPart, shown = job.TargetFile;
  // A job to a file writes into the hidden part file and passes the user's file name along as
  // `shown`. Other kinds get a new local copy, and both names are the same.
  if (job.Kind != ejToFile) {
    job.LocalCopy = NewLocalCopyFor(ResourceShownFileName(job.Resource));
    output = shown = job.LocalCopy;
  }
  job.State = ersDecompressing;
  SetEntryText(job, fmt::sprintf(kEntryDecompress, job.ShownName()));
  const uint32_t id = job.Id;
  OnWorker(id, [this, id, transfer = job.TransferFile, output, shown] {
    TDoErrorRec error;
    // Progress is reported from the worker, so it goes through OnGui too. Queued calls from one
    // thread arrive in order, and therefore no progress can come after the final result below.
    const bool ok = ExpandTransfer(transfer, output, shown, [this, id](int64_t done, int64_t total) {
      OnGui(id, [done, total, this](TEditResource& held) {
        held.Done = done;
        held.Total = total;
        Progress(held);
      });
    }, error);
    OnGui(id, [this, ok, error](TEditResource& held) {
      if (!ok) return JobFailed(held.Id, error);
      LocalCopyReady(held);
    }, {output});
  });
}

void TEditResourcesManager::LocalCopyReady(TEditResource& job) {
  // The download is over for the transfer list, although the job may live on for a long edit. The
  // stages of a save-back add an entry again.
  fClient.Transfers.Remove(&job);
  switch (job.Kind) {
    case ejEdit: return LaunchEditor(job, true);
    case ejView: return LaunchViewer(job, true);
    case ejKeepCopy:
      // The job stays in the list, which keeps its copy findable for HasLocalCopy.
      job.State = ersDownloaded;
      return Inform(fmt::sprintf(kDownloadedText, job.ShownName()));
    case ejToFile: {
      // Both names are copied because EndJob frees the job before the message is shown.
      const std::string file = job.TargetFile, name = job.ShownName();
      // The part file lies beside its target, so this is a rename within one directory, which
      // replaces an old file in a single step. On failure TargetPart is still set, and FreeJob
      // deletes the part.
      if (::rename(job.TargetPart.c_str(), file.c_str()) != 0) {
        std::string reason;
        SysErrorText(errno, reason);
        return JobFailed(job.Id, {kTargetCreateFailed, 0, fmt::sprintf(kCreateFailedText, file, reason)});
      }
      job.State = ersDownloaded;
      job.TargetPart.clear();  // complete: it is the user's file now
      EndJob(&job);
      return Inform(fmt::sprintf(kSavedToFileText, name, file));
    }
    case ejOpenWith:
      job.State = ersViewing;
      // Cancel: nothing shows the copy.
      if (!OpenWithChosen(job.Id))
        if (TEditResource* held = JobById(job.Id)) EndJob(held);
      return;
    case ejEditJpeg: {
      const uint32_t id = job.Id;
      OnWorker(id, [this, id, path = job.LocalCopy, name = ResourceShownFileName(job.Resource)] {
        // The path goes in and the path of the result comes out of the same variable, so the job
        // must take over the new name before the editor is launched.
        std::string converted = path;
        TDoErrorRec error;
        const bool ok = JpegCopyToBitmap(converted, name, error);
        OnGui(id, [this, ok, converted, error](TEditResource& held) {
          if (!ok) return JobFailed(held.Id, error);
          held.LocalCopy = converted;
          LaunchEditor(held, true);
        }, {converted});
      });
      return;
    }
    case ejEmail: {
      job.State = ersDownloaded;
      TSendFileParams mail;
      mail.Subject = fmt::sprintf(kMailSubjectText, kProductName);
      mail.Text = fmt::sprintf(kMailBodyText, kProductName, job.ShownName());
      mail.AddAttachment(job.LocalCopy, ResourceShownFileName(job.Resource), true);
      // An empty name keeps FreeJob from deleting the attachment, and it must be cleared before
      // EndJob. The event below passes the address of the local `mail`, so a listener has to take
      // what it needs during the call.
      job.LocalCopy.clear();  // the mail owns it now
      EndJob(&job);
      if (THooks* hub = MainHub()) hub->FireFrom(this, hkSendEmail, reinterpret_cast<intptr_t>(&mail), "resourceemail");
      return;
    }
    default: return;
  }
}

// ---- showing the copy -------------------------------------------------------------

bool TEditResourcesManager::OpenWithChosen(uint32_t jobId) {
  // False means just one thing: the user cancelled the chooser. True covers a launch, a job that
  // ended meanwhile and a failed launch, because JobFailed has then already ended the job and told
  // the user.
  TEditResource* job = JobById(jobId);
  if (!job) return true;
  const std::string copy = job->LocalCopy, fileName = ResourceShownFileName(job->Resource);
  std::string reason;
  std::vector<std::string> command;
  // Nothing downloaded is ever run: not even when chosen to open itself.
  if (!IsExecutableKind(copy, fileName, reason) && ChooseApplication) {
    const bool chosen = ChooseApplication(copy, fileName, command);
    // The chooser let other events run: the job may have ended meanwhile.
    job = JobById(jobId);
    if (!chosen) return false;
    if (!job) return true;
  }
  if (!LaunchDesktop(*job, false, reason, command.empty() ? nullptr : &command))
    JobFailed(jobId, {kLaunchViewFailed, 0, fmt::sprintf(kLaunchFailedText, job->ShownName()) + " (" + reason + ")"});
  return true;
}

bool TEditResourcesManager::LaunchDesktop(TEditResource& job, bool edit, std::string& reason,
                                          const std::vector<std::string>* command) {
  // Nothing downloaded is ever run.
  if (IsExecutableKind(job.LocalCopy, ResourceShownFileName(job.Resource), reason)) return false;
  std::vector<std::string> argv;
  // A chosen command gets the copy as its last argument; without one the desktop's default
  // application for the file is looked up.
  if (command) {
    argv = *command;
    argv.push_back(job.LocalCopy);
  } else if (!DefaultApplicationCommand(job.LocalCopy, argv, reason)) {
    return false;
  }
  // An editor has to save into the copy, so only a view makes it read-only.
  if (!edit) SetLocalCopyReadOnly(job.LocalCopy, true);
  // The stamp is taken before the program starts, so that even a very quick save shows as a change
  // against it. The function given to the process answers true while the copy is still as it was
  // at the launch; it holds the path by value and does not need the job.
  job.Recorded = StampOf(job.LocalCopy);
  const TFileStamp started = job.Recorded;
  auto process = std::make_unique<TDesktopProcess>(
      argv, [path = job.LocalCopy, started] { return !StampChanged(started, StampOf(path)); });
  const uint32_t id = job.Id;
  process->OnEnded = [this, id](bool handedOver) {
    // Out of the process's own signal before the job may free it.
    QMetaObject::invokeMethod(this, [this, id, handedOver] { ApplicationEnded(id, handedOver); }, Qt::QueuedConnection);
  };
  // OnEnded is set before the start, so a program that ends at once is not missed. If the start
  // fails, the new process object goes and the job keeps the one it had.
  if (!process->Start(reason)) return false;
  job.Process = std::move(process);
  job.LaunchedWithoutProcess = false;
  return true;
}

void TEditResourcesManager::LaunchEditor(TEditResource& job, bool ownFirst) {
  // The order of choice is a handler of our own if ownFirst allows it, then the desktop's
  // application, then our own viewer as the last resort. If none takes the file, the job fails
  // with the reason the launch gave.
  const TExtHandlerRec* own = ownFirst ? FindHandler(job.LocalCopy, 1) : nullptr;
  if (own) {
    job.OwnHandler = true;
    job.Flags |= ejfSaveWithoutAsking;
    // Set before the event is fired, because the handler may look at the job or act on it during
    // the call.
    job.State = ersEditing;
    return FireOwnHandler(reOwnEdit, *own, job);
  }
  std::string reason;
  if (LaunchDesktop(job, true, reason)) {
    job.State = ersEditing;
    return;
  }
  if (const TExtHandlerRec* viewer = FindHandler(job.LocalCopy, 2)) {
    job.OwnHandler = true;
    job.Flags |= ejfSaveWithoutAsking;
    job.State = ersEditing;
    FireOwnHandler(reOwnView, *viewer, job);
    DoError(kLaunchEditFailed, erfInformation, fmt::sprintf(kInternalViewerText, job.ShownName()));
    // Unlock tests ejfLock, so the flag may be cleared only after it; the other way round the
    // server would keep the lock.
    Unlock(job);
    job.Flags &= ~ejfLock;
    return;
  }
  JobFailed(job.Id, {kLaunchEditFailed, 0, fmt::sprintf(kLaunchFailedText, job.ShownName()) + " (" + reason + ")"});
}

void TEditResourcesManager::LaunchViewer(TEditResource& job, bool ownFirst) {
  // Set first, since an own handler is called from within this method. A launch that fails ends
  // the job through JobFailed.
  job.State = ersViewing;
  if (const TExtHandlerRec* own = ownFirst ? FindHandler(job.LocalCopy, 2) : nullptr) {
    job.OwnHandler = true;
    return FireOwnHandler(reOwnView, *own, job);
  }
  std::string reason;
  if (!LaunchDesktop(job, false, reason))
    JobFailed(job.Id, {kLaunchViewFailed, 0, fmt::sprintf(kLaunchFailedText, job.ShownName()) + " (" + reason + ")"});
}


void TEditResourcesManager::SaveBack(TEditResource& job) {
  // Without a local copy there is nothing to save, and the session simply ends.
  if (!FileExists(job.LocalCopy)) return EndJob(&job);
  // Marks the save-back as the last act of the session. DropUpload clears it again if the server
  // refuses the upload, so that the edit can go on.
  job.EndAfterUpload = true;
  SetEntryText(job, fmt::sprintf(kEntryCompress, job.ShownName()));
  Compress(job);
}

void TEditResourcesManager::Compress(TEditResource& job) {
  job.State = ersCompressing;
  // A file left from an earlier stage, such as the download, would lose its name in the next line
  // and stay on the disk.
  DeleteJobFile(job.TransferFile);
  job.TransferFile = NewTempFileName("KVR");
  const uint32_t id = job.Id;
  OnWorker(id, [this, id, source = job.LocalCopy, transfer = job.TransferFile] {
    TDoErrorRec error;
    int64_t stored = 0;
    // An empty name means that no temporary file could be had: the work is skipped and the error
    // is set in the next line.
    const bool ok = !transfer.empty() && CompressLocalCopy(source, transfer, {}, stored, error);
    if (transfer.empty()) error = {kCompressCreateFailed, 0, fmt::sprintf(kCompressCreateFailedText, transfer, "no temporary file")};
    OnGui(id, [this, ok, error, transfer](TEditResource& held) {
      // The save-back stopped meanwhile (the session ended): so does its step.
      if (held.State != ersCompressing || held.TransferFile != transfer) return void(DeleteJobFile(transfer));
      if (!ok) {
        held.State = ersNew;
        return JobFailed(held.Id, error);
      }
      Encipher(held);
    }, {transfer});
  });
}

void TEditResourcesManager::Encipher(TEditResource& job) {
  // Without a password the compressed file is uploaded as it is.
  if (job.Password.empty()) return StartUpload(job);
  job.State = ersEnciphering;
  SetEntryText(job, fmt::sprintf(kEntryEncrypt, job.ShownName()));
  const uint32_t id = job.Id;
  OnWorker(id, [this, id, transfer = job.TransferFile, password = job.Password] {
    std::string enciphered;
    const bool ok = EncipherResourceFile(transfer, password, enciphered);
    const TDoErrorRec error = LastErr();
    OnGui(id, [this, ok, error, transfer, enciphered](TEditResource& held) {
      // A result that comes too late leaves two files, the compressed input and the enciphered
      // output, and both go.
      if (held.State != ersEnciphering || held.TransferFile != transfer) {
        DeleteJobFile(transfer);
        return void(DeleteJobFile(enciphered));
      }
      if (!ok) return JobFailed(held.Id, error);
      DeleteJobFile(transfer);
      held.TransferFile = enciphered;
      // StartUpload writes this record to the server, so the flag has to be set before it.
      held.Resource.Flags |= rfEnciphered;
      StartUpload(held);
    }, {enciphered});
  });
}

void TEditResourcesManager::StartUpload(TEditResource& job) {
  // The stamp is taken afresh because the copy may have vanished or changed size since it was
  // compressed.
  const TFileStamp local = StampOf(job.LocalCopy);
  if (!local.Exists) return JobFailed(job.Id, {kLocalCopyMissing, 0, fmt::sprintf(kLocalCopyMissingText, job.LocalCopy)});
  // An older compress or upload of the same resource is ended first, so that its late arrival
  // cannot replace the newer content. The job itself is spared.
  EndUploadsOf(job.ProjectId, job.Resource.Id, &job);
  job.State = ersUploading;
  // This is the size of the local copy, not of the packed transfer file. It is capped at the
  // field's limit: a file of 3000000000 bytes is recorded as 2147483647.
  job.Resource.Size = static_cast<int32_t>(std::min<int64_t>(local.Size, INT32_MAX));
  // A new upload carries two bits of its own among the job's flags, shifted down to a value from 0
  // to 3. A save-back sends 0.
  const int32_t flags = job.Kind == ejUpload ? (job.Flags >> ejfUploadFlagsShift) & 3 : 0;
  std::string record;
  SaveBlockToStr(kRecordVersion, TEnumResource::Tag, [&](TStream& s, uint16_t v) { job.Resource.WriteToStream(s, v); },
                 record);
  // The record must be complete before this call, as it holds the size and the enciphered flag set
  // above. The content follows later, when the server asks for it.
  fClient.ResourcePut(job.Id, job.ProjectId, record, job.CategoryOrName, flags);
  DSA("Upload of resource '%s' started", job.ShownName());
  SetEntryText(job, fmt::sprintf(kEntryUpload, job.ShownName()));
}

void TEditResourcesManager::UploadChunk(TEditResource& job) {
  // Opened at the server's first request and kept open between requests, so each read goes on
  // where the last one stopped. Total is the size of the packed file, and the progress shows bytes
  // actually sent.
  if (!job.TransferStream) {
    job.TransferStream = std::make_unique<TFileStream>(job.TransferFile, TFileStream::OpenRead);
    if (!job.TransferStream->IsOpen()) {
      std::string reason;
      SysErrorText(job.TransferStream->Errno(), reason);
      job.TransferStream.reset();
      return JobFailed(job.Id, {kUploadOpenFailed, 0, fmt::sprintf(kOpenFailedText, job.TransferFile, reason)});
    }
    job.Total = job.TransferStream->Size();
    job.Done = 0;
  }
  std::string chunk(kUploadChunkBytes, '\0');
  // Cut to what was read: a file of 10000 bytes goes out as 4096, 4096 and 1808. At the end of the
  // file the chunk sent is empty.
  chunk.resize(job.TransferStream->Read(chunk.data(), chunk.size()));
  fClient.AsyncData(job.Id, chunk);
  job.Done += static_cast<int64_t>(chunk.size());
  Progress(job);
}

void TEditResourcesManager::UploadStored(TEditResource& job) {
  // The upload is complete, so the state leaves ersUploading before the job is taken apart.
  job.State = ersNew;
  job.TransferStream.reset();
  if ((job.Flags & ejfLock) != 0) Unlock(job);
  EndJob(&job);
}

void TEditResourcesManager::EndUploadsOf(int32_t projectId, int32_t resourceId, const TEditResource* except) {
  // 0 stands for no exception, so this relies on no job having the id 0.
  const uint32_t kept = except ? except->Id : 0;
  // The ids are collected first, because EndJob takes jobs out of the very list that would
  // otherwise be walked. A job that goes in the meantime gives null, which EndJob accepts.
  for (uint32_t id : fJobs.Ids([&](const TEditResource& other) {
         return other.Id != kept && other.ProjectId == projectId && other.Resource.Id == resourceId &&
                (other.State == ersCompressing || other.State == ersUploading);
       }))
    EndJob(JobById(id));
}

void TEditResourcesManager::StartUpload(std::unique_ptr<TUploadJob> upload) {
  if (!upload) return;
  // Closes the source while LocalFile still names it for the worker.
  upload->Source.reset();  // the steps read the file by its name
  // The compress step makes the job's transfer file itself.
  DeleteJobFile(upload->TransferFile);
  StartUploadJob(upload->ProjectId, upload->Resource, upload->LocalFile, upload->Category, upload->Password,
                 static_cast<int32_t>(upload->Flags), upload->MadeFile);
}

void TEditResourcesManager::StartUploadJob(int32_t projectId, const TEnumResource& resource, const std::string& file,
                                           const std::string& category, const std::string& password, int32_t flags,
                                           const std::string& madeFile) {
  // Only the file made for the job is its to delete, never the caller's.
  TEditResource* job =
      AddJob(projectId, resource, ejUpload, flags & ~(ejfLock | ejfSaveWithoutAsking | ejfDeleteLocalCopy), 0);
  job->MadeFile = madeFile;
  job->LocalCopy = file;
  job->CategoryOrName = category;
  job->Password = password;
  // A first value for the record; StartUpload sets it again from the file as it is by then.
  job->Resource.Size = static_cast<int32_t>(std::min<int64_t>(StampOf(file).Size, INT32_MAX));
  // Compress sets no entry text of its own, so the entry has to be added before it.
  AddEntry(*job, fmt::sprintf(kEntryCompress, job->ShownName()));
  Compress(*job);
}

bool TEditResourcesManager::UploadEditedCopy(TEditResource* editJob) {
  if (!editJob) return false;
  // Copies the values and leaves the edit job untouched; the file named in LocalFile still belongs
  // to that job. A null job gives false.
  TEditedCopy copy;
  copy.ProjectId = editJob->ProjectId;
  copy.Resource = editJob->Resource;
  copy.LocalFile = editJob->LocalCopy;
  copy.Category = editJob->CategoryOrName;
  copy.Password = editJob->Password;
  copy.Flags = static_cast<uint32_t>(editJob->Flags);
  return fUploads->UploadEditedCopy(copy);
}

// ---- failures and ending --------------------------------------------------------------

bool TEditResourcesManager::HoldsLock(const TEditResource& job) const {
  return (job.Flags & ejfLock) != 0 && job.LockHeld;
}

// A second call does nothing, as LockHeld is false by then. That is why JobFailed and UploadStored
// can unlock before EndJob does it again.
void TEditResourcesManager::Unlock(TEditResource& job) {
  if (!HoldsLock(job)) return;
  fClient.ResourceLock(job.ProjectId, job.Resource.Id, 0);
  job.LockHeld = false;
}

// The job ends before the message is shown, since a message box may let events run that would
// otherwise meet a half-failed job. Callers must not touch the job afterwards: their reference is
// dead, which is why they return at once. The error is reported even if the job had already gone.
void TEditResourcesManager::JobFailed(uint32_t jobId, const TDoErrorRec& error) {
  if (TEditResource* job = JobById(jobId)) {
    Unlock(*job);
    EndJob(job);
  }
  Report(error);
}

void TEditResourcesManager::EndJob(TEditResource* job) {
  // Taking the job out first makes this method the sole owner: null or a job that has already
  // ended gives nothing and returns, and anything that looks up the id from here on finds no job.
  std::unique_ptr<TEditResource> owned = fJobs.Take(job);
  if (!owned) return;
  fClient.Transfers.Remove(owned.get());
  // Tells the client to drop the transfer, so a download or upload under way does not go on for a
  // job that no longer exists.
  fClient.AsyncCancel(owned->Id);
  Unlock(*owned);
  fReloadAsked.erase(std::remove(fReloadAsked.begin(), fReloadAsked.end(), owned->Id), fReloadAsked.end());
  FreeJob(std::move(owned));
}

void TEditResourcesManager::FreeJob(std::unique_ptr<TEditResource> job) {
  // Here on the GUI thread, at once: no step of the job runs any more (a
  // late worker result finds no job), and a manager that goes leaves no
  // file behind waiting in the worker's queue.
  job->Process.reset();
  job->TransferStream.reset();
  DeleteJobFile(job->TransferFile);
  DeleteJobFile(job->TargetPart);
  DeleteJobFile(job->MadeFile);
  // Without the flag the copy outlives its job, as with an upload, whose LocalCopy is the caller's
  // own file.
  if ((job->Flags & ejfDeleteLocalCopy) != 0) DeleteJobFile(job->LocalCopy);
}

void TEditResourcesManager::ReplaceLocalCopy(TEditResource* job, TEditResource* openJob) {
  if (!job || !openJob) return;
  // The open job gives up its old copy and takes over the file of the other. The fresh stamp makes
  // the new content the starting point, so taking it over does not count as an edit.
  DeleteJobFile(openJob->LocalCopy);
  openJob->LocalCopy = job->LocalCopy;
  openJob->Recorded = StampOf(openJob->LocalCopy);
  // The file now belongs to the open job. With the name emptied and the flag cleared, EndJob does
  // not delete it.
  job->LocalCopy.clear();
  job->Flags &= ~ejfDeleteLocalCopy;
  EndJob(job);
}

// Hub event 175 from outside the manager.
void TEditResourcesManager::JobHookEvent(void* sender, int32_t code, intptr_t data, const std::string& text) {
  // The hub may hand the manager's own events back to it, and those must not end a job.
  if (sender == this) return;
  JobEvent(code & 0xFF00 ? (code >> 8) & 0xFF : 0, static_cast<uint32_t>(data), text);
}

void TEditResourcesManager::JobEvent(int32_t subCode, uint32_t jobId, const std::string& text) {
  TEditResource* job = JobById(jobId);
  // Tested before the null job, because JobFailed reports the text even when the job has gone.
  if (subCode == rjFailed) return JobFailed(jobId, ErrorFromText(text));
  if (subCode != rjOwnHandlerClosed || !job) return;
  // The own handler has closed, so the session ends here without an upload; a handler that wants
  // its changes saved must have seen to it before.
  Unlock(*job);
  EndJob(job);
}

