// The jobs of the resource edit manager (documents/exchange/OEditResource.h)
// and their one owner, TEditJobs: a job is a resource on its way between
// the server and this computer, named by its id on the hubs and in every
// queued step, question and callback; whoever waited (a worker step, a
// modal box, a hub event) looks it up again by that id and takes no step
// for a job that ended meanwhile.
//
// A job outlives a session only as its id. When the session ends (a lost
// connection, a log-off the server made) an edit in another program keeps
// its id, its local copy and the program that has it open, and with them
// only who it belongs to: the user and the server. Nothing of the
// connection is kept: no list record, no lock handed out by it, no request.
// At the same user's next logon to the same server, once that project is
// open again and its list is complete, the job carries on as if nothing had
// happened (the change check asks about its copy again), provided the
// resource is still there as it was left. Where it cannot carry on (another
// user or server, the resource deleted, locked by someone else or changed
// meanwhile) the job ends keeping its copy, and the user is told once what
// was kept and where (KeptVerdict says which, the manager tells).
//
// GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "core/records/EnumResources.h"
#include "documents/exchange/EditResourceSteps.h"

class TDesktopProcess;
class TEnumResources2;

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

// Whom a session belongs to: the logged-on user on a server.
struct TSessionOwner {
  int32_t UserId = 0;
  std::string ServerId;
  friend bool operator==(const TSessionOwner&, const TSessionOwner&) = default;
};

// What a job kept over the end of its session holds of it, and nothing more.
struct TKeptOverSession {
  bool Waiting = false;  // waits for its owner's next logon
  TSessionOwner Owner;
  bool DeleteCopy = false;  // the copy is the job's to delete once it ends as asked
};

// One resource on its way (a job).
struct TEditResource {
  uint32_t Id = 0;  // the request id of its transfers; the job's name on the hubs
  int32_t ProjectId = 0;
  int Kind = ejEdit;
  int State = ersNew;
  int32_t Flags = 0;
  int Mode = 0;
  TEnumResource Resource;
  // The record as the server last showed it (the caller's, then the
  // project list's updates): what a job that outlived its session compares.
  TEnumResource ServerRecord;
  std::string TransferFile;  // the bytes as they travel
  std::string LocalCopy;     // the plain file
  std::string TargetFile;    // DownloadToFile's file, the user's: never deleted
  std::string TargetPart;    // written beside it, renamed onto it once complete, else deleted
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
  TKeptOverSession Kept;
  // The name in messages: the job's name, else the resource's name.
  std::string ShownName() const;
  // An edit in another program: the work a session's end must not lose.
  bool IsOutsideEdit() const;
  // Its copy differs from what was last recorded (saved back or asked about).
  bool CopyChanged() const;
  // Its copy is on its way back to the project (compressed, enciphered, uploaded).
  bool SavingBack() const;
  // It waits for its owner's next logon (the session it began in ended).
  bool WaitsForLogon() const { return Kept.Waiting; }
};

// What becomes of a job kept over a session's end, once a session is open.
struct TKeptVerdict {
  enum TWhat { Wait, CarryOn, CannotCarryOn } What = Wait;
  std::string Reason;  // CannotCarryOn: why, as the user reads it
  TEnumResource Record;  // CarryOn: the project list's record
};

class TEditJobs {
 public:
  using TList = std::vector<std::unique_ptr<TEditResource>>;

  // A new job of the kind for a copy of the record; its id is new.
  TEditResource& Add(int32_t projectId, const TEnumResource& resource, int kind, int32_t flags, int mode);
  TEditResource* ById(uint32_t id) const;
  // The job of a resource (or the one waiting for it by id).
  TEditResource* Find(int32_t resourceId, int32_t projectId) const;
  // Takes the job out of the list; null when it is not there.
  std::unique_ptr<TEditResource> Take(const TEditResource* job);
  TList TakeAll() { return std::move(fJobs); }
  const TList& All() const { return fJobs; }
  bool Empty() const { return fJobs.empty(); }
  // The ids of the jobs that pass `which`, newest first: walks that may end
  // jobs or ask questions go by these and look each one up again.
  template <class F>
  std::vector<uint32_t> Ids(F which) const {
    std::vector<uint32_t> ids;
    for (size_t i = fJobs.size(); i-- > 0;)
      if (which(*fJobs[i])) ids.push_back(fJobs[i]->Id);
    return ids;
  }

  // The session's end: an outside edit is kept for its owner's next logon
  // (true), holding nothing of the session; any other job is not (false).
  // One whose save-back was under way is kept as one whose program has
  // ended: its whole copy is asked about again (its transfer is the
  // manager's to drop).
  static bool KeepOverSessionEnd(TEditResource& job, const TSessionOwner& owner);
  // Once a session is open: whether a kept job waits on, carries on or
  // cannot. `current` is the logged-on owner and `openProject` the project
  // open; `list` is that project's resource list (null when not acquired).
  static TKeptVerdict KeptVerdict(const TEditResource& job, const TSessionOwner& current, int32_t openProject,
                                  const TEnumResources2* list);
  // The job carries on in the new session with the list's record.
  static void CarryOn(TEditResource& job, const TEnumResource& record, int32_t userId);
  // The job cannot carry on: it stops waiting and its copy is kept.
  static void GiveUp(TEditResource& job);

 private:
  TList fJobs;
};
