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
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/Streams.h"
#include "core/records/EnumResources.h"
#include "documents/exchange/EditResourceSteps.h"
#include "documents/exchange/ExtHandlerRec.h"
#include "documents/exchange/ResourceUploads.h"
#include "rpc/ClientServices.h"
#include "ui/forms/HelpContexts.h"

class TBrowserClient;
class TDesktopProcess;
class THeldResource;
class THooks;

// Job kinds: what happens once the local copy is there.
enum TEditJobKind : int {
  ejEdit = 0,
  ejView = 1,
  ejUpload = 2,
  ejUrlUpload = 4,
  ejKeepCopy = 5,
  ejToFile = 6,
  ejOpenWith = 7,
  ejEditJpeg = 8,
  ejEmail = 9,
};

// Job states.
enum TEditJobState : int {
  ersNew = 0,
  ersDownloading = 1,
  ersDecompressing = 2,
  ersEditing = 3,
  ersCompressing = 4,
  ersUploading = 5,
  ersViewing = 6,
  ersUrlFetched = 7,
  ersDownloaded = 8,
  ersEnciphering = 9,
  ersDeciphering = 10,
  ersAppEnded = 11,
};

// Job flags.
constexpr int32_t ejfReload = 0x001, ejfDeleteSource = 0x002, ejfSaveWithoutAsking = 0x004, ejfNewJob = 0x008,
                  ejfDeleteLocalCopy = 0x080, ejfLock = 0x100;
// The upload's flags value (job flags >> 5) & 3.
constexpr int32_t ejfUploadFlagsShift = 5;

// Resource record flags read here.
constexpr uint8_t rfQuickShare = 0x01, rfJpegPicture = 0x04, rfEnciphered = 0x08;

// Hub event 137 sub-codes (the program's own editors and viewers).
constexpr int32_t reOwnEdit = 0x80, reOwnView = 0x81, reAlreadyEdited = 0x83, reAlreadyViewed = 0x84,
                  reViewToEdit = 0x85;
// Hub event 175 sub-codes taken from outside the manager.
constexpr int32_t rjFailed = 0x0B, rjOwnHandlerClosed = 0x89;

// One resource on its way (a job).
struct TEditResource {
  uint32_t Id = 0;  // the request id of its transfers; the job's name on the hubs
  int32_t ProjectId = 0;
  int Kind = ejEdit;
  int State = ersNew;
  int32_t Flags = 0;
  int Mode = 0;
  TEnumResource Resource;
  std::string TransferFile;  // the bytes as they travel
  std::string LocalCopy;     // the plain file
  std::string TargetFile;    // DownloadToFile's file, deleted unless complete
  std::string CategoryOrName;
  std::string Password;  // never traced
  int PasswordAttempts = 0;
  int32_t PendingResourceId = 0;
  QPointer<QWidget> HostPanel;
  bool OwnHandler = false;
  TFileStamp Recorded;
  std::unique_ptr<TDesktopProcess> Process;
  bool LaunchedWithoutProcess = false;
  // A session handed to a running instance: when that happened, and whether
  // the change check has seen a process hold the copy open since.
  std::chrono::steady_clock::time_point HandedOverAt{};
  bool SeenHeld = false;
  int64_t Done = 0, Total = 0;
  std::unique_ptr<TFileStream> TransferStream;  // written while downloading, read while uploading
  std::string MadeFile;  // a file the job made for an upload: deleted when it ends
  bool LockHeld = false;  // the server granted the edit lock
  bool EndAfterUpload = false;
  // The name in messages: the job's name, else the resource's name.
  std::string ShownName() const;
};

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
  TEditResource* FindJob(int32_t resourceId, int32_t projectId) const;
  TEditResource* JobById(uint32_t id) const;
  bool HasLocalCopy(int32_t resourceId, int32_t projectId) const;
  TEditResource* IsUploading(const TEnumResource& resource, int32_t projectId) const;
  bool HasDownloads() const;
  int CountExternalSessions() const;
  const std::vector<std::unique_ptr<TEditResource>>& Jobs() const { return fJobs; }
  void EndJob(TEditResource* job);
  void ReplaceLocalCopy(TEditResource* job, TEditResource* openJob);
  // Log-off and disconnection: every job of the current project ends but
  // those the program's own editor or viewer shows.
  void EndProjectJobs();
  // Closing: the jobs still starting end.
  void EndAbortedJobs();
  // Closing after the user agreed to discard: every session ends unlocked
  // without saving and without a question.
  bool CloseAllSessions();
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
  TEditResource* AddJob(int32_t projectId, const TEnumResource& resource, int kind, int32_t flags, int mode);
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

  // Save back and upload.
  bool AskSaveBack(TEditResource& job, bool forced, bool withCancel);
  void SaveBack(TEditResource& job);
  void Compress(TEditResource& job);
  void Encipher(TEditResource& job);
  void StartUpload(TEditResource& job);
  void UploadChunk(TEditResource& job);
  void UploadStored(TEditResource& job);

  // Failures: reported; a job holding this user's lock is unlocked and ended.
  void JobFailed(uint32_t jobId, const TDoErrorRec& error);
  void Report(const TDoErrorRec& error);
  void Inform(const std::string& text);
  int Ask(const std::string& text, int buttons, THelpContext helpContext = kNoHelpContext);
  void Unlock(TEditResource& job);
  bool HoldsLock(const TEditResource& job) const;
  void FreeJob(std::unique_ptr<TEditResource> job);

  // The resource list (hub 147) and hub 175 from outside.
  void ResourcesEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void JobHookEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void ConnectionsEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  int32_t ProjectOfSender(const void* sender) const;

  // Runs `step` on the worker; `done` runs afterwards on the GUI thread when
  // the job is still there, else the files the step made for it go.
  void OnWorker(uint32_t jobId, std::function<void()> step);
  void OnGui(uint32_t jobId, std::function<void(TEditResource&)> done, std::vector<std::string> leftovers = {});

  TBrowserClient& fClient;
  std::vector<std::unique_ptr<TEditResource>> fJobs;
  std::vector<uint32_t> fReloadAsked;
  std::vector<TExtHandlerRec> fHandlers;
  QTimer fChangeTimer;
  bool fBusy = false;
  // Jobs whose program ended while the change check asked: their end is
  // handled once the check has its answers.
  std::vector<uint32_t> fEndedWhileAsking;
  QThread fWorker;
  QObject* fWorkerContext = nullptr;  // lives on the worker thread
  THooks* fHub = nullptr;             // the main hub it subscribed on
  std::weak_ptr<const void> fHubLifetime;  // expires when that hub goes
  std::unique_ptr<TResourceUploads> fUploads;
};
