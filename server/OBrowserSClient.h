// TBrowserSClient: the server's side of one client connection.
//
// The server creates one session for every accepted hello (and one for every
// replay of a briefcase journal). The session implements the operation list
// (rpc/BrowserClientIntf.h): every request a client sends ends in one method
// of its session, on the server thread, one request at a time. The session
// answers only with server messages (SendMessage); enumerations answer as
// result streams (server/OAsync.h) kept in AsyncList, which also carry the
// later changes other sessions broadcast.
//
// Rules every operation follows: one that needs a user returns at once,
// without a reply, while nobody is logged on; a refused right or a failure
// is answered on the error channel (49) or with the 0x0B sub-code on the
// operation's own channel; changes reach other clients only through
// TBrowserServer::Broadcast.
//
// Method bodies live in the files named in each section; the operations'
// bodies, by file:
//   OAsync.cpp                AsyncStep AsyncCancel AsyncData
//   SessionAccounts.cpp       UserUpdate UserDelete UserEnable UserChangePassword
//   SessionBackups.cpp        Backup*
//   SessionBlockedUrls.cpp    BanUrlUpdate BanUrlAddBlock BanUrlDelete
//   SessionBookmarks.cpp      Bookmark* (but BookmarkVerify, BookmarkSetFlags,
//                             BookmarkDeleteDateRange) UserAlarmSettings
//                             UserSnippetSettings
//   SessionBriefcase.cpp      BriefcaseDelete
//   SessionCollaboration.cpp  FolderDelete UserCommandSend NoticeBoardUpdate
//                             Chat* (but ChatSend) ForumPost*
//   SessionCore.cpp           SendMessage ChatSend Reserved35 Reserved48
//   SessionExport.cpp         ExportProject
//   SessionImport.cpp         ImportProject
//   SessionLogon.cpp          Logon LogonNewUser Logoff
//   SessionNavigation.cpp     UrlEnum BanUrlEnum AddUrls DeleteUrls
//   SessionPermissions.cpp    PermissionsUpdate GroupsUpdate UserGroupsUpdate
//   SessionProjectOpen.cpp    OpenProject
//   SessionProjectProps.cpp   ProjectUpdate ProjectLogBook ProjectCategoriesUpdate
//                             Category* ProjectGetLimits ProjectGetTemplate
//                             ProjectGetStatus
//   SessionProjects.cpp       ProjectCreate FolderUpdate ProjectPage*
//   SessionResources.cpp      Resource*
//   SessionSearch.cpp         Search
//   SessionServerOps.cpp      ServerConfigUpdate TimeSync ServerClose Echo
//                             TimeZoneEnum PointerMove AddFolio AddBilling
//   SessionSharedFolder.cpp   SharedFileRequest
//   SessionSnippetsTours.cpp  Snippet* Tours*
//   SessionStreams.cpp        the other *Enum: Project User Permissions Groups
//                             UserGroups Connection Folder ServerStatus Briefcase
//   SessionTasksStats.cpp     Todo* ConnectionSetFlags BookmarkVerify
//                             BookmarkSetFlags BookmarkDeleteDateRange
//                             UrlDeletePend ProjectRecalcStats *StatsGet
//                             UserPersonalTimeGet UserActiveTimeUpdate
//   SessionUserRows.cpp       UserGUI UserProjectSave UserSearchSettings
//                             UserTextPadSave DefCategories* UserGetAccessTimes
//                             UserAccessTimes
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/records/EnumConnections.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "core/records/RPCInfo.h"
#include "core/records/UserSession.h"
#include "rpc/BrowserClientIntf.h"
#include "server/PostPacing.h"
#include "server/ServerSession.h"
#include "server/UserStore.h"

class TAsyncEnum;
class TServerCore;
class TRPC;

// Logon answers on channel 8.
constexpr int32_t kLogonUser = 0x8008;         // the user record
constexpr int32_t kLogonMayStart = 0x8108;     // also: failed, fewer than three times in a row
constexpr int32_t kLoggedOff = 0x8208;
constexpr int32_t kNeedsFirstAdmin = 0x8308;
constexpr int32_t kLogonRefused = 0x8408;      // failed three or more times in a row
constexpr int32_t kGuestMayBeCreated = 0x8508;
constexpr int32_t kReplayLogonFailed = 0x0B08;
constexpr int32_t kFolioBillingLists = 0x060F;

class TBrowserSClient : public IBrowserClient, public IServerSession {
 public:
  // ---- SessionCore.cpp: life, messages, streams list ----------------------
  // A network session: copies the hello and adds its connection record.
  TBrowserSClient(TServerCore& server, const TRPCClientInfo& info);
  // A journal replay session on its own connection.
  TBrowserSClient(TServerCore& server, TRPC* replayConnection);
  // Leaves the server's session list, logs off, removes its connection
  // record (broadcast to the connection streams) and frees its streams.
  ~TBrowserSClient() override;
  TBrowserSClient(const TBrowserSClient&) = delete;
  TBrowserSClient& operator=(const TBrowserSClient&) = delete;

  // Attaches the connection the session answers on (null detaches; the
  // byte counters are copied into the connection record first).
  void SetRPC(TRPC* connection);
  TRPC* RPC() const { return fRPC; }
  void SetUser(TEnumUser* user);
  // The login name, or "<unauthenticated>".
  std::string GetUserName() const;
  void SendError(uint16_t code, uint16_t subCode, const std::string& text);
  void SendErrorRec(const TDoErrorRec& rec);
  // Refuses a request whose records cannot be read (kRequestRecordInvalid,
  // naming `why`).
  void RefuseInvalidRecord(const char* why);
  // True for a logged-on administrator; anyone else is refused with
  // kAdministratorRequired naming the right and what was asked.
  bool AdministratorOnly(const char* right, const char* what);
  // A project's name for a message, or its id when it has none.
  std::string ProjectNameOf(int32_t projectId);
  // The connection record of this session, changed (key 11, 0x100) to
  // every connection stream and to the program's hub.
  void BroadcastConnection();
  // Whether so much waits to be sent to this client that it has fallen
  // behind: what it can do without (other users' chat lines and alerts,
  // refusals of its own posts) is then left out, so a slow or flooded
  // recipient costs the server no more than that.
  bool FallenBehind() const;
  // One post of this session's pace and its account's (server/PostPacing.h):
  // true when both allow it; otherwise the refusal (7908) is sent on `code`
  // (the error channel unless said) - unless the client has fallen behind -
  // and false, and the client's later requests wait until the paces allow a
  // post again, so a flood cannot spin on refusals.
  bool PostAllowed(int32_t code = 0, int32_t value = 0);
  // Whether a large request of `bytes` may be served now, by its account's
  // pace of large-request bytes (server/PostPacing.h, over all the
  // account's sessions); otherwise false, and the client's requests wait
  // until the pace lets it go (nothing is refused). The connection's gate
  // (TRPC::SetLargeGate) from the logon on.
  bool LargeRequestAllowed(uint32_t bytes);
  TServerCore& Server() const { return fServer; }

  // ---- OAsync.cpp: streams ------------------------------------------------
  // Sorted by handle; a second stream for a handle still registered is not
  // added (false).
  bool AsyncAdd(std::unique_ptr<TAsyncEnum> stream);
  TAsyncEnum* FindAsync(int32_t handle) const;
  // When the session's open transfers (TransferOpen) fill its bound
  // (TransfersPerSession): the refusal sent as 0x0B00 on `channel` for
  // `handle`, and true.
  bool RefuseTransferPastBound(int32_t channel, int32_t handle);

  // IServerSession (NotifyAsync in OAsync.cpp, the rest in SessionCore.cpp).
  uint32_t Handle() const override { return fHandle; }
  void NotifyAsync(int32_t key, int32_t context, const std::string& data, int32_t code) override;
  bool TakesBroadcasts(int32_t key) const override;
  bool IsLoggedOn() const override { return User != nullptr; }
  std::string UserFullName() const override;
  std::string ClientComputerName() const override { return ClientInfo.ComputerName; }
  std::string RemoteAddress() const override;
  bool TrafficCounters(uint64_t& received, uint64_t& sent) const override;

  // ---- SessionLogon.cpp: hello answer, logon, logoff -----------------------
  // Server information (37, with this session's handle), configuration (5),
  // then 0x8308 when the first administrator is missing, else 0x8108.
  void SendServerInfo();
  void LogoffWithReason(const TDoErrorRec& reason);
  // ---- SessionPasswordChecks.cpp: password checks ---------------------------
  // Runs `check` on a password worker, then `finish` with its verdict on the
  // server thread, holding the client's later requests until it has run
  // (a replay, which runs its operations one after another, waits for the
  // verdict instead). A check with a PacedName waits for that name's growing
  // delay from this peer address; one that finds the address's places taken
  // waits in its line first. When the caller has left by then, `gone` runs
  // in place of `finish`. False, with nothing queued, when the check queue
  // is full.
  using TPasswordFinish = std::function<void(TBrowserSClient&, const TPasswordVerdict&)>;
  bool CheckPasswordOffThread(TPasswordCheck check, TPasswordFinish finish,
                              std::function<void(const TPasswordVerdict&)> gone = {});
  // The caller left: the check it waits for is taken back, from its
  // address's line or from the workers' queue; one being compared already
  // ends with `gone`.
  void DropPasswordCheck();
  // The refusal of a password that found the check queue full, and of one
  // a worker gave back unhashed.
  static TDoErrorRec PasswordBusy();
  static TDoErrorRec UnhashedRefusal(const TPasswordVerdict& verdict);

  // ---- SessionLogon.cpp: hello answer, logon, logoff (continued) ------------
  // The end of a logon whose password a worker compared (server thread):
  // the answers Logon would have sent.
  void CompleteLogon(const std::string& username, const TUserStore::TLogonStart& start, const TPasswordVerdict& verdict);
  // What a logon's outcome sends, counts and logs (`failureCounted`: a
  // password worker has counted the failure already).
  void AnswerLogon(const std::string& username, bool ok, TEnumUser* user, bool failureCounted = false);
  // The answer to a logon that found the password checks full.
  void AnswerLogonBusy();
  // An account creation at logon (`mode`: the request's low flag bits) with
  // its password hashed, and the refusal of one.
  void FinishNewUser(int mode, const TEnumUser& requested, const std::string& storedPassword);
  void RefuseNewUser(int mode, TDoErrorRec error);

  // ---- IBrowserClient: the operations (the files above) -------------------
  CV_REMOTE_OPERATION_OVERRIDES

  // ---- State (server thread) ----------------------------------------------
  uint32_t ClientHandle = 0;
  std::vector<std::unique_ptr<TAsyncEnum>> AsyncList;
  TEnumUser* User = nullptr;             // held from the server's user cache
  TUserSession* UserSession = nullptr;   // the open project's visit
  TEnumConnection Connection;            // this session's record in the connection list
  TRPCClientInfo ClientInfo;
  double ActivityTime = 0;               // UTC
  TEnumProject* Project = nullptr;       // held from the server's project cache
  int32_t FailedLogons = 0;
  std::string FailedLogonName;
  // Every failed logon of this connection, whatever the name: until the
  // first, its logons are first attempts (server/LogonLines.h).
  int32_t LogonFailures = 0;
  bool Replay = false;
  bool GuestOffered = false;  // answered 2130: this session may create one guest account
  // Set while BookmarkTransfer runs: the copies it hands to BookmarkAddBlock
  // already carry this server's ids and belong to the transfer's journal entry.
  bool InBookmarkTransfer = false;

  // ---- ProjectDocument.cpp: project creation --------------------------------
  // The project's document from the template file (blank: "projkvr.txw" in
  // the program's folder): its file, its row and its place in the project's
  // document list. The new resource id, or 0 with the thread's error set.
  int32_t CreateProjectDocument(TEnumProject& project, const std::string& templatePath);

  // ---- SessionProjectOpen.cpp: opening projects ----------------------------
  // Moves the open visit's measured time into (add) or out of the statistics
  // of the visit, the user and the user in the project.
  void AddProjectTime(TUserSession& visit, bool add);
  // The steps of OpenProject: answer whether the project may be opened
  // (0x800E or 0x0B0E), close the open visit, open a visit of a project.
  bool CheckOpenProject(int32_t projectId, bool sendRecord, bool answerSuccess);
  void CloseVisit();
  void OpenVisit(int32_t projectId);

  // ---- SessionBookmarks.cpp: bookmarks --------------------------------------
  // False, after telling the client (7800), when no project visit is open.
  bool BookmarkVisitOpen();
  // Moves one bookmark's count between the project's categories (from the
  // old one when it was active, into the new one when it is active), tells
  // this session's category streams of each changed category. True when it
  // changed a counter (the caller then stores the project without a notice).
  bool CountBookmarkCategory(TEnumProject& project, bool wasActive, int32_t oldCategory, bool isActive,
                             int32_t newCategory);

  // ---- SessionResources.cpp: resources --------------------------------------
  // The store step of uploads, commits and copies: rights, edit lock, author
  // lock of the project document, size limit, then the stored file (the
  // common header and `content` from its position on) and its row. False
  // with the reason as the thread's last error.
  bool StoreResource(int32_t projectId, struct TEnumResource& resource, TStream& content, int32_t flags,
                     const std::string& category);
  // Whether the user holds `right` of the Resources category on the project.
  bool HasResourceRight(int32_t projectId, uint8_t right) const;

  // ---- SessionTasksStats.cpp: tasks -----------------------------------------
  // Whether this session's user may change the stored task: Project Access
  // [view] on its project, and being its assignor (who made it), one it is
  // assigned to (himself, his workgroup, everyone) or an administrator. A
  // refusal is sent (7862, 7861) before false.
  bool MayChangeTask(const class TToDoListItem& task);

  // ---- SessionImport.cpp: import --------------------------------------------
  // Whether the user may import into the folder (Project Access [add]);
  // the refusal (2200, 2301) otherwise. Briefcase and journal imports pass.
  bool MayImportInto(int32_t folderId, uint16_t flags, const std::string& title, TDoErrorRec& refusal);
  // The uploaded file imported as this session's user; `answer` takes the
  // outcome (the new project's id, 0 when none; the failure when not ok) at
  // once or, when a journal's replay stopped for a password worker
  // (server/ReplayPassword.h), once the worker's answer has resumed it on
  // the server thread, the client's later requests held until then. Never
  // called when the session has ended by then.
  using TImportAnswer = std::function<void(TBrowserSClient&, bool ok, int32_t newProjectId, const TDoErrorRec& failure)>;
  void ImportUploaded(const struct TImportProjectRequest& request, const TImportAnswer& answer);
  void ResumeImportAfterCheck(std::shared_ptr<struct TPausedImport> paused, const TImportAnswer& answer);

 private:
  struct TQueuedCheck;
  // Where a check waits its turn (server/LogonLines.h): the peer address
  // and the account name ("" for a check of no account), and whether it is
  // the connection's first attempt (which has places of its own).
  struct TCheckLine {
    std::string Address;
    std::string Name;
    bool First = false;
  };
  bool SubmitPasswordCheck(const TCheckLine& line, const TQueuedCheck& queued, bool inPlaceOfAnother);
  void FinishPasswordCheck(const TQueuedCheck& queued, const TPasswordVerdict& verdict);
  // Gives back the place a check held in its line; the next attempt that
  // may go starts.
  static void FreePasswordPlace(TServerCore& server, const TCheckLine& line);

  // The requests held for the pace go on, unless a password check holds them.
  // Holds the client's later requests for `ms` (a pace's wait).
  void HoldForPace(int ms);
  void EndPaceHold();

  TServerCore& fServer;
  TRPC* fRPC = nullptr;
  TPostPacing fPostPacing;
  bool fPaceHeld = false;  // later requests wait for the pace
  uint32_t fHandle = 0;
  uint64_t fPasswordTicket = 0;   // the check this session waits for; 0: none
  TCheckLine fPasswordLine;       // where it counts
};
