// TEditResourcesManager: the client's manager of project resources on their
// way between the server and this computer, the work behind the client's
// TEditResources slot (rpc/ClientServices.h).
//
// It downloads a resource (deciphering a content enciphered with a password,
// expanding it) into a local copy and opens it read-only or for editing,
// either in one of the program's own editors or viewers (hub event 137 to
// the window) or in the desktop's application for its type
// (platform/DesktopLauncher.h); an edit in a work project locks the resource
// on the server. Changes are saved back (compressed, enciphered again,
// uploaded) when the application ends, when the change check finds the copy
// changed, or on the user's word; the lock goes with the session. A copy
// handed to an instance of the application already running is watched by
// the change check until no process holds it open any more. It also
// downloads into a file of the user's choice, for a mail, as a plain local
// copy and for the desktop's "Open with" chooser.
//
// By concern: the jobs and the rule that a job outlives a session only as
// its id (documents/exchange/EditJobs.h); the questions and what is told
// (EditQuestions.h); the downloads, launches and upload steps (here,
// OEditResource.cpp); the change check and the save-back
// (EditChangeCheck.cpp); the hub events, the session's end and the next
// logon (EditSessionEvents.cpp).
//
// File steps run on the worker thread "editres" (documents/exchange/
// EditResourceSteps.h); the server, the questions and the messages stay on
// the GUI thread. A step hands its job to the other side by a queued call,
// and the job is looked up again by its id there: a job ended meanwhile
// takes no further step. A question lets other events run too: jobs are
// looked up by id after it, and a caller's resource record is copied before
// it and checked again after it (documents/exchange/HeldResource.h).
//
// Safe forms: nothing downloaded is ever run (executable kinds are refused
// before a launch, copies are never executable and owner-only); local copy
// names are one safe component inside the private temporary folder; a
// failed upload ends only the upload: the edit session, its lock and the
// local copy stay and the next change check asks again.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/Streams.h"
#include "core/records/EnumResources.h"
#include "documents/exchange/EditJobs.h"
#include "documents/exchange/EditResourceSteps.h"
#include "documents/exchange/ExtHandlerRec.h"
#include "documents/exchange/ResourceUploads.h"
#include "rpc/ClientServices.h"
#include "ui/forms/HelpContexts.h"

class TBrowserClient;
class TDesktopProcess;
class THeldResource;
class THooks;

// Hub event 137 sub-codes (the program's own editors and viewers).
constexpr int32_t reOwnEdit = 0x80, reOwnView = 0x81, reAlreadyEdited = 0x83, reAlreadyViewed = 0x84,
                  reViewToEdit = 0x85;
// Hub event 175 sub-codes taken from outside the manager.
constexpr int32_t rjFailed = 0x0B, rjOwnHandlerClosed = 0x89;

class TEditResourcesManager : public QObject, public TServiceWork, public IUploadSteps {
  Q_OBJECT

 public:
  explicit TEditResourcesManager(TBrowserClient& client);
  ~TEditResourcesManager() override;

  // The manager behind a client's slot; null when it has none.
  static TEditResourcesManager* Of(TBrowserClient& client);
  // The factory the program installs (rpc/ClientServices.h).
  static void Install();

  // ---- downloads (GUI thread) ----
  void DownloadAndEdit(int32_t projectId, const TEnumResource* resource, QWidget* panel, int mode, int32_t flags);
  void DownloadAndView(int32_t projectId, const TEnumResource* resource, int mode, int32_t flags);
  void DownloadAndView2(int32_t projectId, int32_t resourceId, int32_t flags, const std::string& name, int mode);
  void DownloadAndMsg(int32_t projectId, const TEnumResource* resource, int32_t flags);
  // Downloads the resource, then asks which application opens it
  // (ChooseApplication; without one the desktop's default does).
  void ResourceOpenWith(int32_t projectId, const TEnumResource* resource);
  // The program's chooser of an application for a local copy: false on
  // Cancel, else the program and its arguments (the file is added).
  std::function<bool(const std::string& file, const std::string& shownName, std::vector<std::string>& command)>
      ChooseApplication;
  void DownloadToFile(int32_t projectId, const TEnumResource* resource, const std::string& fileName);
  void DownloadAndEmail(int32_t projectId, const TEnumResource* resource);

  // ---- the program's own handlers ----
  void RegisterExtHandler(const TExtHandlerRec& handler);
  void ClearExtHandlers();
  const std::vector<TExtHandlerRec>& ExtHandlers() const { return fHandlers; }

  // ---- jobs ----
  TEditResource* FindJob(int32_t resourceId, int32_t projectId) const { return fJobs.Find(resourceId, projectId); }
  TEditResource* JobById(uint32_t id) const { return fJobs.ById(id); }
  bool HasLocalCopy(int32_t resourceId, int32_t projectId) const;
  TEditResource* IsUploading(const TEnumResource& resource, int32_t projectId) const;
  bool HasDownloads() const;
  // The edits in other programs whose changes a project switch or log-off
  // would discard: those whose program still runs and those whose copy
  // changed (handed to an instance already running); not those waiting for
  // their project to open again after a lost session.
  int CountExternalSessions() const;
  const TEditJobs::TList& Jobs() const { return fJobs.All(); }
  void EndJob(TEditResource* job);
  void ReplaceLocalCopy(TEditResource* job, TEditResource* openJob);
  // Log-off and disconnection: every job of the current project ends but
  // those the program's own editor or viewer shows and the edits kept over
  // the session's end.
  void EndProjectJobs();
  // Closing: the jobs still starting end.
  void EndAbortedJobs();
  // Closing after the user agreed to discard: every session ends unlocked
  // without saving and without a question (but the edits kept over a lost
  // session, which wait for their project).
  bool CloseAllSessions();
  // The edits kept over a session's end, once a session is open: each
  // carries on, waits for its project, or ends telling the user where its
  // copy is (EditSessionEvents.cpp).
  void TakeUpKeptJobs();
  // (Re)starts the one-shot change check in a second.
  void StartChangeCheck();
  // The change check itself (the timer's work).
  void CheckEditedFiles();
  // Uploads a copy of an edit job's local copy; the session and its lock go on.
  bool UploadEditedCopy(TEditResource* job);
  // The uploads of new content (files, URLs, streams, edited copies): they
  // end as upload jobs here.
  TResourceUploads& Uploads() { return *fUploads; }
  // IUploadSteps: the steps new content takes (compress, encipher with the
  // password, upload), listed as "Compressing resource %s"; the job deletes
  // only the file it was given as made for it.
  void StartUpload(std::unique_ptr<TUploadJob> upload) override;
  void EndUploadsOf(int32_t projectId, int32_t resourceId) override { EndUploadsOf(projectId, resourceId, nullptr); }
  // The same as the steps' own call, for a file the caller names.
  void StartUploadJob(int32_t projectId, const TEnumResource& resource, const std::string& file,
                      const std::string& category, const std::string& password, int32_t flags,
                      const std::string& madeFile);
  // Ends every job of the resource that is compressing or uploading, but `except`.
  void EndUploadsOf(int32_t projectId, int32_t resourceId, const TEditResource* except);
  // Hub event 175 from outside the manager (0x89: an own editor closed; 0x0B).
  void JobEvent(int32_t subCode, uint32_t jobId, const std::string& text);

  // The client's messages of the download and upload channels.
  void Receive(int32_t code, int32_t value, const std::string& text) override;

  // The project's folder is a work project: edited resources are locked there.
  bool IsWorkProject(int32_t projectId) const;

 private:
  enum class TOwnMode { Edit = 1, View = 2 };
  const TExtHandlerRec* FindHandler(const std::string& fileName, int modeBit) const;
  TEditResource* AddJob(int32_t projectId, const TEnumResource& resource, int kind, int32_t flags, int mode) {
    return &fJobs.Add(projectId, resource, kind, flags, mode);
  }
  bool InFolderTree(int32_t projectId) const;
  std::string ProjectName(int32_t projectId) const;
  void StartDownload(TEditResource& job, bool lock, const std::string& entryText);
  void AddEntry(TEditResource& job, const std::string& text);
  void SetEntryText(TEditResource& job, const std::string& text);
  void Progress(TEditResource& job);
  std::string HintText(const TEditResource& job) const;
  bool ExistingJobStops(TEditResource* existing, const TExtHandlerRec* handler, bool edit, QWidget* panel,
                        const THeldResource& held);
  // After a question: whether the resource and the session still stand;
  // when not, the user is told why nothing happens.
  bool HeldStillThere(const THeldResource& held);
  void FireOwnHandler(int32_t subCode, const TExtHandlerRec& handler, TEditResource& job);

  // Download and the steps after it.
  void DownloadChunk(TEditResource& job, int32_t code, const std::string& data);
  void Decipher(TEditResource& job);
  void AskPassword(uint32_t jobId);
  void Expand(TEditResource& job);
  void LocalCopyReady(TEditResource& job);
  void LaunchEditor(TEditResource& job, bool ownFirst);
  void LaunchViewer(TEditResource& job, bool ownFirst);
  // The desktop's default application for the copy, or the command given.
  bool LaunchDesktop(TEditResource& job, bool edit, std::string& reason,
                     const std::vector<std::string>* command = nullptr);
  void ApplicationEnded(uint32_t jobId, bool handedOver);
  // "Open with": asks which application opens the job's copy and starts it
  // there; false on Cancel.
  bool OpenWithChosen(uint32_t jobId);
  // The change check's test of a session without a process: its copy is no
  // longer in use.
  bool CopyLetGo(TEditResource& job, const TFileStamp& now);
  // Whether the program an outside edit runs in may still save to its copy:
  // its process runs, or the instance handed the copy has not let go of it.
  bool EditorMayWrite(TEditResource& job);

  // Save back and upload.
  bool AskSaveBack(TEditResource& job, bool forced, bool withCancel);
  // The kept jobs carried on at a logon whose program ended meanwhile are
  // asked to be saved back, each once, when no question about the edits is
  // open (the change check's, another save-back question): until then
  // they wait, and the question's end asks them (AskKeptJobsSoon).
  void AskKeptJobs();
  void AskKeptJobsSoon();
  void SaveBack(TEditResource& job);
  void Compress(TEditResource& job);
  void Encipher(TEditResource& job);
  void StartUpload(TEditResource& job);
  void UploadChunk(TEditResource& job);
  void UploadStored(TEditResource& job);
  // The upload of the job's copy stops (its transfer goes); the job and its
  // copy stay, and the copy counts as not saved back.
  void DropUpload(TEditResource& job);

  // Failures: reported; a job holding this user's lock is unlocked and ended.
  void JobFailed(uint32_t jobId, const TDoErrorRec& error);
  void Report(const TDoErrorRec& error);
  void Inform(const std::string& text);
  void Unlock(TEditResource& job);
  bool HoldsLock(const TEditResource& job) const;
  void FreeJob(std::unique_ptr<TEditResource> job);

  // The resource list (hub 147) and hub 175 from outside.
  void ResourcesEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void JobHookEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void ConnectionsEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void ProjectChangedEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  int32_t ProjectOfSender(const void* sender) const;
  // The pending views and edits of a loaded list (by copies of its records).
  void StartPendingJobs(int32_t projectId, const std::vector<TEnumResource>& records);
  // Runs the work once the list's event is over, after the work queued before.
  void AfterListEvent(std::function<void()> work);
  // The session's end: the outside edits are kept for the next logon.
  void KeepJobsOverSessionEnd();
  // A kept edit that cannot carry on ends, its copy kept, and the user is told.
  void CannotCarryOn(uint32_t jobId, const std::string& reason);
  TSessionOwner SessionOwner() const;
  void TakeUpKeptJobsSoon();

  // Runs `step` on the worker; `done` runs afterwards on the GUI thread when
  // the job is still there, else the files the step made for it go.
  void OnWorker(uint32_t jobId, std::function<void()> step);
  void OnGui(uint32_t jobId, std::function<void(TEditResource&)> done, std::vector<std::string> leftovers = {});

  TBrowserClient& fClient;
  TEditJobs fJobs;
  std::vector<uint32_t> fReloadAsked;
  std::deque<std::function<void()>> fListWork;  // AfterListEvent's, the running one first
  std::vector<TExtHandlerRec> fHandlers;
  QTimer fChangeTimer;
  bool fBusy = false;
  // TakeUpKeptJobs is asking or telling; it was called meanwhile; it is queued.
  bool fTakingUp = false, fTakeUpAgain = false, fTakeUpQueued = false;
  // Jobs whose program ended while the change check asked: their end is
  // handled once the check has its answers.
  std::vector<uint32_t> fEndedWhileAsking;
  // Save-back questions open; kept jobs waiting to be asked (AskKeptJobs).
  int fSaveBackQuestions = 0;
  std::vector<uint32_t> fKeptToAsk;
  QThread fWorker;
  QObject* fWorkerContext = nullptr;  // lives on the worker thread
  THooks* fHub = nullptr;             // the main hub it subscribed on
  std::weak_ptr<const void> fHubLifetime;  // expires when that hub goes
  std::unique_ptr<TResourceUploads> fUploads;
};
