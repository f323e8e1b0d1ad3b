// TBrowserServer: the project server of a process.
//
// It owns the database folder with its lock file "db.lck" (an exclusive
// flock held while the server runs, released by the kernel however the
// process ends), the server thread on which every request, hub event, timer
// and thread call runs, the server's own event hub (events 1 to 3), the
// table cache, the record caches, the permission lists, the configuration,
// the status log, the sessions and the connection list.
//
// Places (all with a trailing "/"): the database folder is the registry
// store's "dbpath" value (machine key "<settings key>\<program folder without
// separators>") or else "Projects.QDL/" in the data folder; the backup folder
// is "Backup.QDL/" and the share folder "Projects.QDL/Share/", both in the
// data folder whatever "dbpath" says.
//
// Threads and the lock: Create, Start, Stop and the destructor run on the
// owner's thread and touch no table. Everything else runs on the server
// thread, under the server lock (one re-entrant mutex; holding a table holds
// it, see server/TableCache.h). Other threads reach the server thread only
// through CallInThread or by posting to the server hub.
//
// Method bodies live in the files named in each section.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/ThreadCall.h"
#include "core/records/EnumConnections.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumTimeZones.h"
#include "core/records/EnumUser.h"
#include "core/records/FolioBillRead.h"
#include "core/records/NoticeBoard.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectStats.h"
#include "core/records/RPCInfo.h"
#include "core/records/ServerBackups.h"
#include "core/records/ServerConfig.h"
#include "core/records/ServerStatus.h"
#include "core/records/ToDoItemList.h"
#include "core/records/ToDoListItem.h"
#include "core/records/UserCommandChats.h"
#include "core/records/UserSession.h"
#include "core/records/UserStats.h"
#include "server/OBriefcaseJournal.h"
#include "server/ODatabaseBackup.h"
#include "server/OMailQueue.h"
#include "server/OProjectImport.h"
#include "server/OToDoMonitor.h"
#include "server/RecordCaches.h"
#include "server/ServerSession.h"
#include "server/ServerSettings.h"
#include "server/ServerTables.h"
#include "server/TableCache.h"

class THooks;
class TMsgTarget;
class TMsgThread;
class TRPCServer;
class TNist2;

// Server hub codes on event 3 (the high bits select the action).
constexpr int32_t shcFreeSession = 0x8003;      // data: the session's handle
constexpr int32_t shcConnectionLost = 0x8103;   // data: the connection's handle
constexpr int32_t shcDatabaseStartup = 0x8203;
constexpr int32_t shcThreadCall = 0x8303;       // data: the call record's handle
constexpr int32_t shcErrorRecord = 0x8403;      // text: a serialised error record
constexpr int32_t shcStatusLine = 0x8503;       // data: status kind, text: the line

// Broadcast keys (what kind of records a change is about).
enum TBroadcastKey : int32_t {
  bkBookmarks = 1, bkProjects = 2, bkUsers = 3, bkURLs = 4, bkResources = 5, bkBannedURLs = 6,
  bkPermissions = 7, bkWorkgroups = 8, bkMemberships = 9, bkSnippets = 10, bkConnections = 11,
  bkFolders = 12, bkCategories = 13, bkTasks = 14, bkTours = 15, bkStatus = 16, bkAccessTimes = 17,
  bkBriefcase = 18, bkChats = 19, bkBackups = 20, bkForumPosts = 21,
};

// Operation notes of a broadcast, beside the collection change codes.
constexpr int32_t ccNote0 = 0x8000, ccNote1 = 0x8100, ccNote2 = 0x8200, ccNote3 = 0x8300;

// Status kinds the core writes.
enum : uint32_t { skGeneral = 0, skLogon = 2, skError = 3, skTime = 5, skInfo = 6, skStartup = 17, skProcess = 22 };

// Briefcase-journal id kinds noted by the core.
enum : int {
  jkProject = 1, jkBookmark = 2, jkSnippet = 3, jkCategory = 4, jkTour = 5, jkTask = 6, jkResource = 7,
  jkUser = 8, jkTourSite = 9, jkBlockedUrl = 10, jkFolder = 11, jkComment = 12, jkForumPost = 13
};

// The clocks the server reads; tests replace them.
struct TServerClock {
  std::function<uint32_t()> Ticks;   // milliseconds of a steady clock (wraps)
  std::function<double()> LocalNow;  // local date-time
  std::function<double()> UtcNow;    // UTC date-time
  uint32_t TickNow() const;
  double Local() const;
  double Utc() const;
};

// A process snapshot for the memory lines of the status log (bytes; the
// address space and resident figures from /proc/self/status, the heap
// figures from the allocator).
struct TMemoryStats {
  uint32_t Tick = 0;
  int64_t AddrSpace = 0, Uncommitted = 0, Committed = 0;
  int64_t TotalAllocated = 0, TotalFree = 0;
  int64_t AllocMemSize = 0, AllocMemCount = 0;
};

// The step of a task enumeration: which tasks of UserTasks.dat a user sees.
struct TTaskBatch {
  int32_t UserId = 0;
  bool OpenOnly = false;   // leave out tasks of status 2
  int32_t Position = 0;    // rows read so far
  int32_t BatchSize = -1;  // tasks per step; negative: no limit
  TToDoItemList List;
};
// The step of a connection-list enumeration.
struct TConnectionBatch {
  int32_t Position = 0;
  int32_t BatchSize = -1;
  TEnumConnections List;
};

class TBrowserServer {
 public:
  // ---- OBrowserServer.cpp: the object, its folders, start and stop ------
  TBrowserServer();
  ~TBrowserServer();
  TBrowserServer(const TBrowserServer&) = delete;
  TBrowserServer& operator=(const TBrowserServer&) = delete;

  // Takes "db.lck" and starts the server thread; returns when ThreadStart
  // has run. False with the thread's last error: 2120 when another process
  // holds the lock, the start-up's error when ThreadStart failed.
  bool Start(bool allowRemote);
  // Ends the thread (ThreadStop runs on it) and releases "db.lck". Nothing
  // when no thread runs.
  void Stop();
  bool Running() const { return fRunning; }
  bool Started() const { return fStarted; }
  // True once the database start-up (first-run content, timers) has run.
  bool StartupDone() const { return fStartupDone; }

  void Lock() { fLock.lock(); }
  void Unlock() { fLock.unlock(); }
  std::recursive_mutex& ServerLock() { return fLock; }

  const std::string& DatabaseFolder() const { return fDatabaseFolder; }
  const std::string& BackupFolder() const { return fBackupFolder; }
  const std::string& ShareFolder() const { return fShareFolder; }
  // The registry's "dbpath" value, or "Projects.QDL/" in the data folder.
  static std::string ChooseDatabaseFolder();
  // The registry key under which "dbpath" is looked up.
  static std::string DatabasePathKey();
  void DeleteProjectItemsFile();
  std::string StartTimeText() const;
  std::string ServerGuidText() const;  // the 16 bytes of the configuration's server id
  std::string ProjectFilePath(int32_t projectId, const std::string& fileName) const;
  std::string ResourceFilePath(int32_t projectId, const std::string& fileName) const;
  // Backup files of the backup folder into Backups; foreign files are skipped.
  void ScanBackups();
  // Ids (decimal text) of the Administration workgroup's members; empty
  // when Users.dat has no row.
  std::vector<std::string> GetAdministrators();
  void BroadcastConnectionFlags(uint32_t session, uint32_t flags);
  // The time zones of the system's tz database.
  void GetTimeZones(TEnumTimeZones& zones);

  // Replaceable parts, set before Start.
  std::function<std::unique_ptr<TBriefcaseJournal>()> MakeJournal;
  std::function<std::unique_ptr<TMailQueue>()> MakeMailQueue;
  std::function<std::unique_ptr<TToDoMonitor>(TMailQueue*)> MakeToDoMonitor;
  std::shared_ptr<TDatabaseBackup> Backup;
  std::shared_ptr<TProjectImport> Importer;
  TServerClock Clock;
  TServerSettings Settings;  // loaded by the constructor

  // ---- ServerThread.cpp: the thread, its hub, thread calls, status log --
  // Runs proc(object, arg) on the server thread. With wait: returns its
  // result and copies its error record into the caller's; without: 0 at
  // once. 2146 when the thread does not run; 2145 when proc raised; 7001
  // when the server thread itself asks to wait.
  int32_t CallInThread(int32_t arg, bool wait, const TCallProc& proc, void* object);
  // A callable run and waited for on the server thread (its result).
  int32_t RunInThread(const std::function<int32_t()>& work);
  bool IsServerThread() const;
  // Queues a code of event 3 on the server hub (any thread); false when the
  // hub does not exist.
  bool PostHub(int32_t code, intptr_t data = 0, const std::string& text = {});
  void HookEvent(int32_t code, intptr_t data, const std::string& text);
  // One status item per line; after the first the kind gets 0x10.
  void StatusLog(uint32_t kind, const std::string& text);
  // The server thread's error handler: "Error %d: %s", kind 3.
  void ReportErrorRecord(const TDoErrorRec& rec);
  bool ThreadStart();
  bool ThreadStop();
  // Timers of the server thread (ids 1 and 2); 0 kills.
  void SetTimer(int id, int ms);
  int TimerInterval(int id) const;  // 0 when not set

  // ---- ServerSessions.cpp: sessions, broadcasts, folio and billing ------
  void AddSession(std::unique_ptr<IServerSession> session);
  void RemoveSession(IServerSession* session);
  // Frees a session that is still listed (hub code 0x8003).
  void FreeSession(uint32_t handle);
  size_t SessionCount();
  void Broadcast(int32_t key, int32_t context, const std::string& data, int32_t code);
  void SendToAllSessions(int32_t code, int32_t value, const std::string& text);
  void AddFolio(const std::string& text);
  void AddBilling(const std::string& text);
  bool FolioBillingBlock(std::string& out);

  // ---- TableCache (server/TableCache.h) ----------------------------------
  TTableHold Table(TServerTable table, int32_t projectId = 0);
  bool PostRecord(TDWDataSet* table) { return Tables->PostRecord(table); }
  void FlushAllTables();

  // ---- RecordCaches.cpp: cached records ----------------------------------
  bool GetUser(int32_t id, TEnumUser*& user);
  TEnumUser* ReadUserRow(TDWDataSet* table);
  bool FindUser(const std::string& name, const TGuid& serverId, TEnumUser*& user);
  bool ReleaseUser(TEnumUser*& user);
  bool SaveUser(TEnumUser& user, bool broadcast);
  int PurgeUsers(uint32_t age);

  bool GetFolder(int32_t id, TEnumFolder*& folder);
  TEnumFolder* ReadFolderRow(TDWDataSet* table);
  bool ReleaseFolder(TEnumFolder*& folder, bool freeNow = false);
  bool SaveFolder(TEnumFolder& folder, bool broadcast);
  int PurgeFolders(uint32_t age);

  bool GetProject(int32_t id, TEnumProject*& project);
  TEnumProject* ReadProjectRow(TDWDataSet* table);
  bool ReleaseProject(TEnumProject*& project, bool freeNow = false);
  bool SaveProject(TEnumProject& project, bool broadcast);
  int PurgeProjects(uint32_t age);
  static void FixProjectCategories(TEnumProject& project);

  TUserSession* GetUserSession(int32_t userId, int32_t sessionNo);
  TUserSession* ReadUserSessionRow(TDWDataSet* table);
  bool ReleaseUserSession(TUserSession*& session);
  bool SaveUserSession(TUserSession& session);
  int PurgeUserSessions(uint32_t age);

  // The statistics Gets always hand out an object (empty and cached when
  // the row has none) and tell whether the row had one.
  bool GetUserStats(int32_t userId, TUserStats*& stats);
  bool ReleaseUserStats(TUserStats*& stats);
  bool SaveUserStats(TUserStats& stats);
  int PurgeUserStats(uint32_t age);
  bool GetProjectStats(int32_t projectId, TProjectStats*& stats);
  bool ReleaseProjectStats(TProjectStats*& stats);
  bool SaveProjectStats(TProjectStats& stats);
  int PurgeProjectStats(uint32_t age);
  bool GetProjectUserStats(int32_t userId, int32_t projectId, TUserProjectStats*& stats);
  bool ReleaseProjectUserStats(TUserProjectStats*& stats);
  bool SaveProjectUserStats(TUserProjectStats& stats);
  int PurgeProjectUserStats(uint32_t age);

  // Where a statistics record is kept: a table, an index, the key of its row.
  struct TStatsRow {
    TServerTable Table;
    const char* Index;
    std::vector<TVariant> Key;
    std::vector<std::string> KeyFields;  // the columns a new row gets the key in
  };

  // Every cache, in the housekeeping's order.
  void PurgeCaches(uint32_t age);
  // Number of entries of each cache: users, folders, projects, sessions,
  // user, project and project-user statistics.
  std::vector<size_t> CacheSizes();

  // ---- RecordRows.cpp: single records without a cache --------------------
  bool GetTask(int32_t taskId, std::unique_ptr<TToDoListItem>& task);
  std::unique_ptr<TToDoListItem> ReadTaskRow(TDWDataSet* table);
  bool SaveTask(TToDoListItem& task, bool broadcast);
  bool ReadChatRow(TDWDataSet* table, TUserCommandChat& chat);
  bool SaveChat(int32_t projectId, TUserCommandChat& chat, bool broadcast);
  bool GetBriefcaseBlob(const TGuid& fileGuid, std::string& text);
  bool PutBriefcaseBlob(const TGuid& fileGuid, const std::string& text);
  bool UserNameOf(int32_t userId, std::string& name);
  bool UserFullNameOf(int32_t userId, std::string& fullName);
  bool FirstOrdinaryUser(TEnumUser*& user);
  bool LoadDefCategories(int32_t userId, std::string& text);
  bool SaveDefCategories(int32_t userId, const std::string& text);
  // The blob of the project-items row (project, category, item type); with
  // category -1 the blobs of every row of the project with that item type,
  // one after the other in category order. No row gives an empty text; false
  // only when the table cannot be acquired.
  bool LoadCategoryItems(int32_t projectId, int32_t categoryId, int32_t itemType, std::string& text);
  void FillConnectionsBatch(TConnectionBatch& batch);
  void FillTasksBatch(TTaskBatch& batch);

  // ---- FolderTree.cpp: folder nodes and projects -----------------------
  // The new node's id, 0 when it could not be made.
  int32_t CreateFolder(int32_t parentId, int32_t ownerId, uint8_t flags, const std::string& name, uint8_t kind);
  bool DeleteFolder(int32_t id);
  bool DeleteProject(int32_t id);
  bool DeleteProjectFiles(int32_t projectId);
  bool SaveProjectLimits(TEnumProject& project);
  bool FolderNameOf(int32_t id, std::string& name);
  std::string FolderPathOf(int32_t id);

  // ---- ServerConfigStore.cpp: Config.dat rows ---------------------------
  void SetDefaultConfig(TServerConfig& config);
  bool LoadConfig();
  bool SaveConfig();
  bool LoadPermissions();
  bool SavePermissions();
  bool LoadJournalState();
  bool SaveJournalState();
  bool LoadNoticeBoard(TServerNoticeBoard& board);
  bool SaveNoticeBoard(const TServerNoticeBoard& board);

  // ---- PermissionStore.cpp: permissions, workgroups, memberships --------
  int StorePermissions(const std::vector<TPermissionRec>& entries);
  void StoreGroups(std::vector<TGroupRec>& groups);
  void StoreMemberships(const std::vector<TPermUserGroupRec>& records);
  // Rights 15 in every category but blocked URLs, whose entry is removed;
  // also the personal rights of a project's owner.
  int GrantOwnerRights(int32_t principal, int32_t object);
  int GrantFolderAccess(int32_t principal, int32_t object);

  // ---- FirstRun.cpp: the database start-up -------------------------------
  void StartHousekeeping();
  void EnsureDefaultGroups();
  void EnsureGuestGroup();
  void EnsureGuestUser();
  void CreateFirstRunContent();
  void EnsureCommunity();
  void RepairProjectFlags();
  void RepairUserGuids();
  void LoadTasksIntoMonitor();

  // ---- UserAccounts.cpp: accounts, access times, user sessions ----------
  // Creates (id 0) or updates an account; `password` is the clear text
  // (stored hashed; empty keeps the stored one of an existing account).
  bool UpdateUser(TEnumUser& user, const std::string& password, const std::string& groups, bool adminMarker);
  bool SetUserPassword(int32_t userId, const std::string& password);
  static void AddRecentProject(TEnumUser& user, int32_t projectId);
  bool EnsureDefaultAccessTimes();
  TUserSession* OpenUserSession(int32_t userId, int32_t projectId);
  void CloseUserSession(TUserSession*& session);

  // ---- Housekeeping.cpp: the two timers ---------------------------------
  void TimerEvent(uintptr_t id);
  void Housekeeping();
  void RunToDoMonitor();
  void ArmToDoTimer();
  void CheckScheduledBackup();
  // The earliest scheduled moment not before `now` (local date-times);
  // 9999999.0 for a schedule without weekday bits.
  static double ComputeNextBackupTime(const TServerBackupConfig& schedule, double now);
  void RebroadcastConnections();
  void LogMemoryStatistics();
  static TMemoryStats TakeMemorySnapshot(uint32_t tick);
  // "2,048": whole number with "," between thousands, whatever the locale.
  static std::string ThousandsText(int64_t value);
  // "+2,048", "0", "-512".
  static std::string DifferenceText(int64_t value);

  // ---- ServerTimeSync.cpp: the Internet clock check ----------------------
  // Starts a check against the servers of the machine key "...\TimeServers";
  // 5080 while one runs. The result goes to the status log (kind 5); a
  // differing clock is set through the clock setter of core/onist.h.
  bool StartTimeSync();
  void TimeSyncEvent(void* sender, int32_t code, const std::string& text);
  bool TimeSyncRunning() const { return TimeSync != nullptr; }

  // ---- ServerChecks.cpp: disk space, listening, remote users ------------
  bool DiskSpaceOk();
  void CheckDiskSpace();
  // (Re)starts listening when the ports differ or the listener is idle;
  // whether it listens afterwards.
  bool StartListening(const std::string& ports);
  // Whether connections from other computers are taken (changed only when
  // it differs).
  void SetAcceptAll(bool all);
  void UpdateServerConfig(const TServerConfig& config);
  // The number of logged-on sessions from other computers, their lines in
  // `list`; -1 (error 7005) when the server thread did not answer in time.
  int GetRemoteUsers(std::vector<std::string>* list, int timeoutMs = 10000);
  int CollectRemoteUsers(std::vector<std::string>* list);

  // ---- AccountChanges.cpp: account and permission-list changes ----
  // Whether the user is a member of Administration (0x10000001).
  bool IsAdministrator(int32_t userId);
  // Sets or clears an account's deleted mark (user flag 0x0002) and the
  // deleted mark (0x02) of its own projects, announced as flag records:
  // users 0x8000 {u32 id, u16 flags}, projects 0x8100 {u32 id, u8 flags}
  // one after another.
  // Nothing, and no notice, for an unknown account or an unchanged mark;
  // false (error record set) only when the account could not be written.
  bool SetUserDeleted(int32_t userId, bool deleted);

  // ---- ServerConnect.cpp / ServerLogon.cpp: connect and logon ----
  // The stub table of every accepted connection (ThreadStart): a request
  // reaches a session only when the connection's listener lists it and it
  // is attached to that very connection.
  void InstallStubs();
  // Operation 1. A hello from another product (2103) or from a client older
  // than protocol version 16 (2104) gets 0x0B25 and nothing else: no
  // session, no key packet. Otherwise the session is made and listed, the
  // server information sent and the key packet queued.
  void ClientConnect(class TRPC& connection, const std::string& hello);
  // One server message on a connection that has no session; dropped when
  // the connection does not take it.
  void SendRawMessage(class TRPC& connection, int32_t code, const std::string& text, int32_t value = 0);
  // The connection with this handle closed: each of its sessions is
  // detached, 2159 goes to the status log for a logged-on user, and the
  // session is freed later through the hub (0x8003).
  void ConnectionLost(uint32_t connection);
  // The configuration as clients receive it (message 5): without the HTTPS key.
  std::string ClientConfigText();
  // Checks a login name and password in constant time; a non-empty new
  // password is stored (hashed). On success `user` is the cached record
  // with one reference for the caller; else null and the last error says
  // why (2106, 2107, 2108; 2130, 2131, 2139, 2140 for the guest template).
  bool Logon(const std::string& name, const std::string& password, TEnumUser*& user, const std::string& newPassword);
  // Create an account from a client's record and hand it back referenced:
  // the first administrator (only while NeedsAdministrator) or a guest
  // account (only while guest logins are allowed). Each writes its status line.
  bool LogonNewAdmin(const TEnumUser& requested, const std::string& password, TEnumUser*& user);
  bool LogonNewGuest(const TEnumUser& requested, const std::string& password, TEnumUser*& user);
  // True while Users.dat is empty or Administration has no member.
  bool NeedsAdministrator();
  void NoteLogoff(const TEnumUser& user);
  // Asks the program hosting the server to end (ServerClose); called on the
  // server thread. Set before Start.
  std::function<void()> OnCloseRequest;

  // ---- EnumFillers.cpp: enumeration fill routines ----
  // One step of a stream (server/AsyncStreams.h) each: under the server
  // lock, records from the stream's cursor into its batch list within its
  // budget. False (thread's error set) when the source cannot be read.
  bool FillPermissions(class TAsyncEnumPermissions& stream);
  bool FillGroups(class TAsyncEnumGroups& stream);
  bool FillUserGroups(class TAsyncEnumUserGroups& stream);
  bool FillProjects(class TAsyncEnumProjects& stream);
  bool FillFolders(class TAsyncEnumFolders& stream);  // id-range walk with gaps
  bool FillUsers(class TAsyncEnumUsers& stream);      // 20 a step

  // ---- ForumMail.cpp: forum reply mail ----
  // Mails the new reply `reply` to every recipient (user ids) with a quote of
  // the post it answers, `parent`: one mail each, addressed to that user
  // alone. A recipient, author, project or topic that is gone skips the
  // mail silently. Under the server lock.
  void SendForumReplyMails(const std::vector<int32_t>& recipients, int32_t projectId, const class TForumPost& parent,
                           const class TForumPost& reply);
  // The body lines of one such mail; parentBody is the text the parent's
  // note holds, parentAuthor the full name shown for the quote.
  std::vector<std::string> BuildForumReplyBody(const TEnumUser& author, const class TForumPost& reply,
                                               const class TForumPost& parent, const std::string& parentBody,
                                               const std::string& parentAuthor, const std::string& projectName,
                                               const std::string& topicText);

  // ---- NavigationHistory.cpp: navigation entries, bookmark rows, statistics ----
  // Row readers and writers on a table the caller holds (NavigationRows.cpp).
  // The writers return false, with the thread's error set, when the post
  // failed; nothing is then noted or broadcast.
  bool ReadBookmarkRow(TDWDataSet* table, class TEnumBookmark& bookmark);
  bool ReadNavRow(TDWDataSet* table, struct TEnumUrl& entry);
  bool AppendNavEntry(TDWDataSet* table, TEnumUrl& entry);
  // Bookmark rows of a project's BM.dat (same file). StoreBookmark
  // appends a bookmark with id 0 or an unknown id, else edits its row; a
  // null table means the project's own BM.dat.
  bool GetBookmark(int32_t projectId, int32_t bookmarkId, TEnumBookmark& bookmark);
  bool GetBookmarkByUrl(int32_t projectId, const std::string& url, TEnumBookmark& bookmark);
  bool StoreBookmark(TDWDataSet* table, int32_t projectId, bool& appended, bool broadcast, TEnumBookmark& bookmark);
  bool SaveBookmark(int32_t projectId, TEnumBookmark& bookmark, bool broadcast);
  // Merges visited pages into the project's link summary and history and
  // counts them (NavigationHistory.cpp); 2257 goes to `session` when the link
  // summary is full. The number of entries that reached the history.
  int AddSessionUrls(class TBrowserSClient* session, int32_t projectId, TUserSession& visit, class TEnumURLs& entries);
  // Stores the bookmarked ones of a list and counts them (NavigationHistory.cpp);
  // `visit` may be null.
  void AddBookmarkBlock(TEnumProject& project, int32_t userId, TUserSession* visit, class TEnumBookmarks& bookmarks);
  // Deletions (NavigationDelete.cpp). The Urls ones answer whether a row went.
  void DeletePendingUrls(TEnumProject& project, const std::vector<int32_t>& bookmarkIds);
  bool DeleteUrlsBefore(TEnumProject& project, double before, double offset);
  bool DeleteUrlsById(TEnumProject& project, const std::vector<int32_t>& ids);
  void DeleteLinksBefore(int32_t projectId, double before, double offset);
  // Statistics (ProjectStatsBook.cpp). CollectUserSessions leaves each
  // listed session referenced for the caller to release.
  void RecalcProjectStats(int32_t projectId);
  void CollectUserSessions(int32_t userId, std::vector<TUserSession*>& list, double from, double to, double offset);
  void GetUserSessionStats(int32_t userId, std::unique_ptr<TUserStats>& stats, double from, double to, double offset);
  // Fill routines of the navigation and blocked-URL streams (NavigationFillers.cpp):
  // false when the table cannot be read; the blocked-URL one sets the
  // stream's RowsRemain.
  bool FillUrls(class TAsyncUrls& stream);
  bool FillBannedUrls(class TAsyncBannedUrls& stream);

  // ---- ContentStore.cpp: resources, snippets, tours, blocked URLs, forum posts ----
  // (ContentStore.cpp: readers, finders, writers; TourSites.cpp: tours;
  // ForumThreads.cpp: forum posts; BlockedUrls.cpp: blocked URLs.)
  // Every blocked URL of the server lives in the table of this object.
  static constexpr int32_t kBannedUrlObject = 1;
  // Row readers: the table stands on the row. Id and last-change time come
  // from their columns, the rest from the blob; false when the blob is broken.
  bool ReadResourceRow(TDWDataSet* table, struct TEnumResource& resource);
  bool ReadSnippetRow(TDWDataSet* table, struct TEnumSnippet& snippet);
  bool ReadTourRow(TDWDataSet* table, class TEnumTour& tour);
  bool ReadBannedUrlRow(TDWDataSet* table, class TBannedURL& entry);
  bool ReadForumPostRow(TDWDataSet* table, class TForumPost& post);
  // Finders by id in the project's table; false when absent (resources: 2125).
  bool FindResource(int32_t projectId, int32_t id, struct TEnumResource& resource);
  bool FindSnippet(int32_t projectId, int32_t id, struct TEnumSnippet& snippet);
  bool FindTour(int32_t projectId, int32_t id, class TEnumTour& tour);
  bool FindForumPost(int32_t projectId, int32_t id, class TForumPost& post);
  // The resource and its stored file, open for reading (2127, 2126). The
  // stored name is reduced to its base name inside the project's "res" folder.
  bool OpenResourceFile(int32_t projectId, int32_t id, std::unique_ptr<class TFileStream>& file,
                        struct TEnumResource& resource);
  // Writers: the given table (or the project's own when null); a record with
  // a known id is edited, any other appended and given its new id (noted in
  // the journal). False when the row could not be written; then nothing is
  // broadcast. With broadcast: the record under its key, 0x000 new, 0x100 changed.
  bool SaveResource(TDWDataSet* table, int32_t projectId, bool broadcast, struct TEnumResource& resource);
  bool SaveSnippet(TDWDataSet* table, int32_t projectId, bool broadcast, struct TEnumSnippet& snippet);
  bool SaveTour(TDWDataSet* table, int32_t projectId, bool broadcast, class TEnumTour& tour);
  bool SaveBannedUrl(TDWDataSet* table, int32_t projectId, bool broadcast, class TBannedURL& entry);
  bool SaveForumPost(TDWDataSet* table, int32_t projectId, bool broadcast, class TForumPost& post);
  bool SaveResourceRow(int32_t projectId, struct TEnumResource& resource, bool broadcast);
  bool SaveTourRow(int32_t projectId, class TEnumTour& tour);            // with broadcast
  bool SaveForumPostRow(int32_t projectId, class TForumPost& post);      // with broadcast
  // (Rows are deleted by id with DeleteTourRow, DeleteBannedUrlRow and
  // DeleteForumRow of the ProjectFiling.cpp section.)
  // Tours. Modes: 0 restore, 1 mark deleted, 2 delete the row.
  bool SetTourDeleted(int32_t userId, int32_t projectId, int mode, class TEnumTour& tour);
  bool TouchTour(int32_t userId, int32_t projectId, class TEnumTour& tour);
  // Sites with SiteId 0 get new ids (written back); false for an unknown tour.
  bool UpdateTourSites(int32_t userId, int32_t projectId, std::vector<std::unique_ptr<struct TEnumTourSite>>& sites,
                       int32_t tourId);
  // The number of sites removed or moved; a pair whose index no longer holds
  // its id is skipped.
  int DeleteTourSites(int32_t userId, int32_t projectId, const std::vector<int32_t>& indexes,
                      const std::vector<uint16_t>& ids, int32_t tourId);
  int MoveTourSites(int32_t userId, int32_t projectId, int32_t target, const std::vector<int32_t>& indexes,
                    const std::vector<uint16_t>& ids, int32_t tourId);
  // Removes the sites whose bookmark, resource or snippet is gone; the number removed.
  int RemoveDanglingTourSites(class TEnumTour& tour, int32_t projectId);
  // Both clean every tour of the project and store the changed ones.
  void CheckProjectTours(int32_t projectId);
  void CleanProjectTours(int32_t projectId);
  // Forum posts. Modes as for tours; mode 2 removes the whole thread below.
  bool UpdateForumPost(int32_t userId, int32_t projectId, const std::string& noteText, class TForumPost& post);
  bool DeleteForumPost(int32_t userId, int32_t projectId, int mode, class TForumPost& post);
  bool DeleteForumReplies(int32_t userId, int32_t projectId, class TForumPost& post);
  // Blocked URLs (projectId: the table's object, kBannedUrlObject).
  bool UpdateBannedUrl(int32_t userId, int32_t projectId, class TBannedURL& entry);
  bool SetBannedUrlsDeleted(int32_t userId, int32_t projectId, const std::vector<int32_t>& ids, int mode);

  // ---- ProjectFiling.cpp: project creation, folder filing, item deletion, resource files ----
  // These trust their callers for rights; each holds the server lock.
  // Posts the table's pending row ("Error posting %s record - %s" on failure).
  bool PostRow(TDWDataSet* table) { return PostRecord(table); }
  // Makes the project's node and row (the project record receives the new
  // id) with its first content; flags are the caller's, applied before.
  // False (last error set) when the node or the row could not be stored.
  bool CreateProject(int32_t userId, TEnumProject& project, TUserSession* statsSession, int32_t flags,
                     int32_t templateId, const std::vector<int32_t>& groupIds, class TEnumResources& resources,
                     class TEnumSnippets& snippets, class TEnumBookmarks& bookmarks);
  // Adds (id 0), renames or moves a folder node; a new one receives its id.
  bool UpdateFolder(TEnumFolder& folder, int32_t userId);
  // Mode 0 restore, 1 mark, 2 remove from the bookmark list.
  void SetBookmarksDeletePending(int32_t userId, int32_t projectId, TUserSession* callerSession, int mode,
                                 const std::vector<int32_t>& ids);
  // Mode 0 restore, 1 mark, 2 delete file and row. False with 2158 or 2119.
  bool SetResourcesDeletePending(int32_t userId, int32_t projectId, int mode, const std::vector<int32_t>& ids);
  // Mode bits for StoreResourceFile.
  static constexpr int kStoreAsDocument = 1, kStoreReleaseLock = 4, kStoreKeepCounters = 8;
  // Writes the stream as the resource's file and stores its row.
  bool StoreResourceFile(TEnumProject& project, int32_t userId, TStream& source, int mode,
                         const std::string& categoryName, struct TEnumResource& resource);
  // Takes a bookmark out of the bookmark list; the row stays as a navigation entry.
  bool UnbookmarkRow(int32_t projectId, int32_t bookmarkId);
  // One row by id, its id broadcast with 0x200; an unknown id does nothing.
  bool DeleteResourceRow(int32_t projectId, int32_t resourceId);
  bool DeleteTourRow(int32_t projectId, int32_t tourId);
  bool DeleteSnippetRow(int32_t projectId, int32_t snippetId);
  bool DeleteBannedUrlRow(int32_t projectId, int32_t id);
  bool DeleteTaskRow(int32_t objectId, int32_t taskId);
  bool DeleteForumRow(int32_t projectId, int32_t postId);
  // Tests: resource and document file writes fail after this many bytes (-1: never).
  int64_t ResourceWriteLimit = -1;

  // ---- ProjectProperties.cpp: project properties, document list, limits, categories ----
  // Files an item under a category given by name (trimmed): the id of the
  // category with that name, or of a new one (next free id) which is noted
  // in the journal (kind 4), announced to the project's category streams
  // (key 13, ccAdd, the category as record type 60) and stored with the
  // project without a project notice. -1 for an empty name. False when the
  // project is unknown or could not be written. (ProjectCategories.cpp)
  bool FindOrAddCategory(int32_t projectId, const std::string& name, int32_t& categoryId);
  // One category change of a project (ProjectCategories.cpp): id 0 adds (or
  // finds) by name and sets `category` to the stored entry; a known id with
  // a name renames; a known id without a name deletes, moving its counters
  // to "Unknown" (category 0 is never deleted). The project is stored without
  // a project notice. False when the project is unknown or not written.
  bool UpdateCategory(int32_t projectId, TProjectCategoryRec& category);

  // ---- UserRows.cpp / ProjectOpen.cpp: per-user rows, access times, opening projects ----
  // Project-user rows (ProjectUsers.dat, one per project and user): the GUI
  // configuration text and the user-project state (block type 9), each kept
  // as the client sent it. Savers find or append the row and stamp
  // LastModified; false (error record set) when the row was not written.
  bool SaveGUIConfig(int32_t userId, int32_t projectId, const std::string& config);
  bool LoadGUIConfig(int32_t userId, int32_t projectId, std::string& config);  // false: no row
  bool SaveUserProjectBlob(int32_t userId, int32_t projectId, const std::string& blob);
  bool LoadUserProjectBlob(int32_t userId, int32_t projectId, std::string& blob);  // false: no row
  // The visit's measured time (and the pause time when not 0) of a stored
  // user-project state; nothing without one.
  bool SetUserProjectTimes(int32_t userId, int32_t projectId, double activeTime, double pauseTime);
  // Access-time rows (AccessTimes.dat; only project 0 is used). Load falls
  // back to the template row (user 0x20000006); `found` tells whether either
  // row existed. False only when the table could not be read.
  bool LoadAccessTimes(int32_t userId, int32_t projectId, struct TUserAccessTimes& times, bool* found = nullptr);
  // Writes the row of the record's own user and project; with notify the full
  // form reaches the access-time streams (kind 17) of that row's Id.
  bool SaveAccessTimes(struct TUserAccessTimes& times, bool notify);
  bool LoadAccessTimesId(int32_t userId, int32_t projectId, int32_t& id);  // false: no own row
  // Users.dat columns "Search" and "TextPad"; false when the user has no row
  // or it could not be written.
  bool LoadSearchSettings(int32_t userId, std::string& text);
  bool SaveSearchSettings(int32_t userId, const std::string& text);
  bool SaveTextPad(int32_t userId, TUserTextPad& pad);  // stamps pad.Saved with now (UTC)
  bool LoadTextPad(int32_t userId, TUserTextPad& pad);  // false: no user row or no pad stored
  // The opening checks. CheckAccessTime writes the user's local time (0 for
  // administrators, who always pass); both fail for a user with no rules.
  bool CheckAccessTime(int32_t userId, const TEnumProject& project, double& localTime);
  bool CanOpenPersonal(int32_t userId, const TEnumProject& project);

  // ---- ProjectSearch.cpp: searching projects ----
  // One step of a search (server/ProjectSearch.h): project after project,
  // until the step's hit or time limit or the end; then the touched results
  // categories are broadcast, and a search that reached its total limit is
  // done. Progress (0x0A00) goes out on the search's stream.
  void SearchStep(class TAsyncSearch& search);
  // The current project's items of one kind from the kind's cursor; false
  // when a limit stopped the walk.
  bool SearchBookmarks(TAsyncSearch& search);
  bool SearchSnippets(TAsyncSearch& search);
  bool SearchResources(TAsyncSearch& search);
  // Whether the current project is searched for the searching user.
  bool SearchEligible(TAsyncSearch& search);
  bool SearchMatchText(TAsyncSearch& search, const std::string& text);
  // Matches the user's full name; false for an unknown user.
  bool SearchMatchUser(TAsyncSearch& search, int32_t userId);
  // Empties the results project for a new search (SearchResults.cpp): its
  // snippets, bookmarks and resources ("searchclear", 0x300 under keys 10, 1
  // and 5) and its categories, which start again with 0 and 1.
  bool ClearSearchResults(int32_t projectId);

  // ---- CategoryTransfers.cpp: category changes and transfers ----
  // Each holds the server lock for the whole operation and trusts its caller
  // for rights. A false return leaves the reason (2155, 2156, 2157, 2244,
  // 2245) as the thread's last error; what was done before it stays done.
  void ChangeResourceCategory(int32_t projectId, int32_t categoryId, int32_t userId, const std::vector<int32_t>& ids);
  void ChangeBookmarkCategory(int32_t projectId, int32_t categoryId, int32_t userId, const std::vector<int32_t>& ids);
  void ChangeSnippetCategory(int32_t projectId, int32_t categoryId, int32_t userId, const std::vector<int32_t>& ids);
  bool TransferResources(int32_t userId, int32_t sourceId, bool move, const std::string& categoryName,
                         const std::vector<int32_t>& ids, int32_t categoryId, int32_t targetId);
  bool TransferBookmarks(class TBrowserSClient& session, int32_t userId, TUserSession* statsSession, bool move,
                         const std::string& categoryName, const std::vector<int32_t>& ids, int32_t categoryId,
                         int32_t targetId, int32_t sourceId);
  bool TransferSnippets(int32_t userId, int32_t sourceId, bool move, const std::string& categoryName,
                        const std::vector<int32_t>& ids, int32_t categoryId, int32_t targetId);
  // The number stored; with checkLimit it stops at the first snippet that
  // would pass the project's snippet limit.
  int AddSnippetBlock(int32_t projectId, int32_t userId, bool checkLimit, bool countInCategories,
                      class TEnumSnippets& list);
  // Mode 0 restore, 1 mark deleted-pending, 2 delete the rows.
  void SetSnippetsDeleted(int32_t userId, int32_t projectId, int mode, const std::vector<int32_t>& ids);
  bool UpdateSnippet(int32_t userId, int32_t projectId, const std::string& categoryName, struct TEnumSnippet& snippet);
  // Copies every tour of one project into another (project creation from a template).
  bool CopyTours(int32_t sourceId, int32_t targetId);
  // Fill routines of the snippet and tour streams (SnippetTourFillers.cpp).
  bool FillSnippets(class TAsyncEnumSnippets& stream);
  bool FillTours(class TAsyncEnumTours& stream);

  // ---- BookmarkOps.cpp: bookmark operations ----
  // One step of a bookmark stream: BM.dat by id from the stream's cursor,
  // rows the client holds unchanged passed over, with the stream's filter
  // only the deleted-pending ones (status 0x40). False when BM.dat cannot be read.
  bool FillBookmarks(class TAsyncEnumBookmarks& stream);
  // Merges a submission's comments into a stored bookmark: flag 4 appends
  // (the new id is the new count, noted in the journal), flag 2 replaces the
  // comment of that id (1 to count; others are ignored), both taking the
  // acting user as author. Under the project's author lock a differing text
  // of another user's comment is refused unless the user is the project's
  // author: false, with 2238 as the thread's last error; the rest is merged.
  bool MergeBookmarkComments(const TEnumProject& project, int32_t userId, class TEnumBookmark& stored,
                             const class TEnumBookmark& submitted);
  // The statistics of one bookmark just saved by `userId`: an already active
  // one notes its time, a newly active one is counted (P, U, T in a shared
  // project only, and the visit: `visit` when it is of this project, else
  // the user's latest visit when that is); with `asSession` the user's
  // overall statistics also take its time as their latest and count `visit`.
  void CountSavedBookmark(const TEnumProject& project, int32_t userId, TUserSession* visit, bool wasActive,
                          const class TEnumBookmark& row, bool asSession);

  // ---- ResourceOps.cpp: resource downloads, uploads and locks ----
  // The resource stream's fill routine: RES.dat of the stream's project in
  // id order with the client's cached range; with the stream's filter set
  // only resources marked deleted-pending (0x02).
  bool FillResources(class TAsyncEnumResources& stream);
  // The resource bytes one project may hold: the set limit, or 10000000
  // while limits are off.
  uint32_t ResourceBytesLimit() const;
  // Whether a file of `added` bytes fits beside the project's resources when
  // it replaces one of `replaced` bytes. False sets `code` as the thread's
  // last error, with the limit in MB and the advice for administrators or
  // for other users.
  bool CheckResourceSpace(const TEnumProject& project, int64_t replaced, int64_t added, int32_t userId,
                          uint16_t code);
  // 2223 as the last error (false) when another user than `userId` holds the
  // resource's edit lock.
  bool CheckResourceEditLock(const struct TEnumResource& resource, int32_t userId);
  // Locks (flag 0x20, lock user) or unlocks a resource for a user, saved with
  // notification; locking one's own locked resource changes nothing. False
  // with 2231 (author lock), 2224 (locked by another user), 2225 (only the
  // lock user or an administrator unlocks) or 2127 (no such resource).
  bool SetResourceLock(int32_t projectId, int32_t resourceId, int32_t userId, bool lock);

  // ---- TasksStats.cpp: tasks, bookmark flags, history deletion, statistics, billing ----
  // Each holds the server lock and trusts its caller for rights.
  // Tasks: the modifier becomes `userId`, the row is written with a notice
  // to the task streams of its project, the to-do monitor follows and its
  // timer is re-armed; the result of the write. SetTaskState's modes: 0
  // restore, 1 mark deleted (then as StoreTask), 2 delete the row, drop it
  // from the monitor and run the monitor once.
  bool StoreTask(int32_t userId, TToDoListItem& task);
  bool SetTaskState(int32_t userId, TToDoListItem& task, int mode);
  // Link-check records (17 bytes: i32 id, u8 flags, f64 time, u32 value) and
  // flag records (5 bytes: i32 id, u8 flags), `count` of them at `records`.
  // Each bookmark found takes the flags (the server's own bits 0x01 and 0x40
  // stay as stored), the user as link checker and modifier and the time now,
  // written without a notice; then the records as received go to the
  // project's bookmark streams in one bulk notice {u32 user, f64 now, u32
  // count, records}: 0x8100 for link checks, 0x8000 for flags.
  void StoreLinkChecks(int32_t userId, int32_t projectId, const uint8_t* records, int32_t count);
  void SetBookmarkFlags(int32_t userId, int32_t projectId, const uint8_t* records, int32_t count);
  // Navigation entries of the link summary (bookmark rows not bookmarked):
  // marked deleted-pending (0x40, modifier `userId`, time now, each with a
  // notice), or removed with their history (PurgeUrls), or removed by age
  // (DeleteOldEntries: LastModified + offset before the cut-off). A
  // bookmarked row is never touched by any of them.
  void MarkUrlsDeletePending(int32_t userId, int32_t projectId, const std::vector<int32_t>& ids);
  void PurgeUrls(TEnumProject& project, const std::vector<int32_t>& ids);
  void DeleteOldEntries(int32_t projectId, double offset, double cutOff);
  // Statistics. Personal time: the user's accumulated (and current, when
  // above 0) active time over the projects at and below the folder, and
  // those projects' entry seconds in days. The focus quotient over the
  // user's sessions in a period (ProjectStatsBook.cpp's window), 0 without
  // sessions. The summary (record type 48) of a user's stored state in a
  // project, zeros without one. RepairUserProjectTimes sets the accumulated
  // time, the pause time and the last-closed time of a stored state to 0
  // where they are not above 0, storing it when one changed.
  void CollectPersonalTime(int32_t userId, int32_t personalFolderId, TUserPersonalTime& time);
  float FocusQuotient(int32_t userId, double from, double to, double offset);
  void UserProjectSummary(int32_t userId, int32_t projectId, struct TUserProjectStatsBlob& summary);
  bool RepairUserProjectTimes(int32_t userId, int32_t projectId);
  // Billing files (BillingFiles.cpp), in "Billing/" of the database folder,
  // for projects with a billing reference. Kind 1: the active sessions
  // ("<ref>.dat"), kind 2: the finished ones ("<ref>.log"); the path is
  // empty when the project has none. A file is replaced by a new one written
  // beside it, synced and renamed over it. False (last error 7865) when a
  // file could not be written.
  std::string BillingFilePath(int32_t projectId, int kind);
  bool FormatBillingLine(const TUserSession& visit, bool& ok, std::string& line);
  bool UpdateBillingSession(const TUserSession& visit, bool keep);
  bool AppendBillingLog(const TUserSession& visit);
  // The visit's start in server local time: a test's replaced local clock
  // gives the zone, else the system's zone at that instant.
  double BillingLocalTime(double utc);

  // ---- SharedFolder.cpp: shared-folder browsing ----
  // Who asked for a place in the share folder, and how (flags of
  // server/SharedFolder.h). Rights are the caller's to check.
  struct TShareRequest {
    class TBrowserSClient& Session;
    uint32_t RequestId;
    int32_t Flags;
  };
  // The client's path as plain segments; false with 7880 or 2170.
  bool SplitSharePath(const std::string& path, std::vector<std::string>& segments);
  // Walks the segments inside the share folder and answers: a folder's
  // listing (0x8139) or a file's properties (0x8239) and its content as a
  // download on channel 57. False, with the thread's error set and nothing
  // sent, when the place cannot be reached or read.
  bool ResolveSharePath(const std::vector<std::string>& segments, const TShareRequest& request);
  bool ListShareFolder(const struct TShareTarget& folder, const TShareRequest& request);
  bool SendShareFile(const struct TShareTarget& file, const TShareRequest& request);

  // ---- Collaboration.cpp: folder deletion, chat, user commands, notice board, forum ----
  // Marks (mode 1), unmarks (0) or removes for good (2) a folder or project
  // node for the user; false with the reason as the thread's last error (an
  // unknown folder: false with none).
  bool DeleteFolder(int32_t id, int mode, int32_t userId);
  // Sessions that have the project open.
  int ProjectOpenCount(int32_t projectId);
  // Stamps, stores (chat lines of a project) and delivers a user command;
  // false when its sender session is gone.
  bool DeliverUserCommand(struct TUserCommandBlob& command);
  // Drops the target's connection (sender null: the operator).
  void DisconnectSession(class TBrowserSClient* sender, class TBrowserSClient& target);
  // The listed session with this handle, or null.
  class TBrowserSClient* SessionOfHandle(uint32_t handle);
  // Empties the project's chat table and tells the chat streams ("searchclear", 0x300).
  bool ClearChats(int32_t projectId);
  bool FillChats(class TAsyncChats& stream);
  bool FillForumPosts(class TAsyncEnumForumPosts& stream);

  // ---- ProjectExport.cpp: export files ----
  // Writes the project's export file into a temporary file and names it in
  // `fileName` (the caller sends and deletes it); false with the thread's
  // last error, no file left behind.
  bool ExportProject(const struct TExportRequest& request, std::string& fileName);
  // The body (section table and sections) at the stream's start; fills the
  // description as it goes.
  bool WriteProjectBody(TStream& s, struct TExportProjectInfo& info, const struct TExportRequest& request);

  // (JournalExport.cpp) The body of a journal export: the briefcase
  // project's journal file; fills the description as it goes.
  bool WriteJournalBody(TStream& s, struct TExportProjectInfo& info, const struct TExportRequest& request);

  // ---- ProjectImport.cpp: reading export files ----
  // Imports the request's file (server/ProjectImport.h): a project file
  // becomes a new project filed in the target folder (or the user's
  // briefcase), a journal file is replayed. False with the thread's last
  // error; a failed project import leaves nothing behind.
  bool ImportProject(const struct TImportProjectRequest& request, int32_t& newProjectId);
  // (ImportSections.cpp) The body of a project file (the stream at its
  // start, `version` from the file header) read into a new project; its id
  // in `newProjectId`. On failure everything it stored is removed again.
  bool ReadProjectBody(TStream& s, uint16_t version, struct TExportProjectInfo& info, int32_t& newProjectId,
                       const struct TImportProjectRequest& request);

  // ---- BriefcaseJournal.cpp: briefcase list and journal ----
  // The session whose request is being served on this thread (its
  // connection dispatching), or null; a replay's own connection first.
  class TBrowserSClient* DispatchingSession();
  // Removes each listed briefcase copy with its folder node, journal,
  // briefcase entry and permission entries; ids not in the briefcase list
  // are left alone. False with the first failure's error.
  bool DeleteBriefcases(const std::vector<int32_t>& ids);
  // Lets the journal (made without arguments) find this server.
  TJournalServerLink JournalLink{this};

  // ---- DatabaseBackups.cpp: backups and restore ----
  // One backup of the database folder into the backup folder (requester 0
  // and boScheduled for the schedule); false with the thread's error, or
  // false with no error while another backup runs.
  bool BackupDatabase(const std::string& text, int32_t requester, uint32_t kind);
  void UpdateBackupConfig(const TServerBackupConfig& schedule);
  // Checks the backup and queues RestoreDatabase on the server thread.
  bool RestoreBackup(int32_t backupId);
  // (DatabaseRestore.cpp) All or nothing: the backup over a copy of the
  // database in a staging folder beside it, every table checked, then the
  // folders swapped; every session ends and the tables are reopened. Any
  // failure leaves the old database serving and its sessions alive.
  bool RestoreDatabase(int32_t backupId);
  bool RestoreRunning = false;
  bool DeleteBackup(int32_t backupId);
  // The backup list for TAsyncEnumBackups, in id ranges.
  bool FillBackups(class TAsyncEnumBackups& stream);
  // The backup file's header, summary and archive directory, with every
  // entry name checked to stay inside the database folder.
  static bool CheckBackupFile(const std::string& path, TServerBackup* summary = nullptr);
  // Opens a backup file: header, summary and archive directory; false with
  // the thread's error (the file not opened, or invalid).
  static bool OpenBackupFile(TFileStream& file, const std::string& path, TServerBackup& summary,
                             class TCompressFiles& archive);
  // The restore's first step: `database` copied to `staging` (emptied
  // first) with the backup's entries written over it, then every table file
  // of the staged folder opened and checked. Nothing outside `staging` is
  // written; false with the thread's error.
  static bool StageRestore(const std::string& backupPath, const std::string& database, const std::string& staging);
  // The first free "ddMMMyyyyNN.dat" name of the day in `folder`; empty
  // when 00 to 99 are taken.
  static std::string NextBackupFileName(const std::string& folder, double localNow);
  bool BackupRunning = false;

  // ---- State (server thread; read elsewhere only under the lock) --------
  std::unique_ptr<TRPCServer> Listener;
  std::unique_ptr<TNist2> TimeSync;  // while a clock check runs
  std::unique_ptr<TTableCache> Tables;
  std::unique_ptr<TPermUserGroups> Memberships;
  std::unique_ptr<TPermissions> Permissions;
  std::unique_ptr<TPermissionGroups> Workgroups;
  std::unique_ptr<TFolioBillRead> FolioBilling;
  std::unique_ptr<TServerConfig> Config;
  std::unique_ptr<TServerBackupConfig> BackupConfig;
  bool BackupConfigChanged = false;
  std::unique_ptr<TServerBackups> Backups;
  std::unique_ptr<TBriefcaseJournal> Journal;
  std::unique_ptr<TMailQueue> MailQueue;
  std::unique_ptr<TToDoMonitor> ToDoMonitor;
  TServerStatus StatusLines;        // hook id 168
  TEnumConnections Connections;     // hook id 167
  TRPCServerInfo ServerInfo;
  double StartTime = 0;             // UTC
  double FirstStartDate = 0;        // local
  double NextBackupTime = 9999999.0;  // local
  int32_t GuestGroupId = 0;
  bool AllowRemote = false;
  TMemoryStats MemoryStats, MemoryBaseline;
  bool DiskWasOk = true;

 private:
  struct TThreadState;
  bool OpenLockFile();
  void CloseLockFile();
  void OnThreadStart();
  void OnThreadStop();
  bool WriteConfigRow(TDWDataSet* table, int32_t blobId, const std::string& blob);
  bool ReadConfigRow(TDWDataSet* table, int32_t blobId, std::string& blob);
  bool NewIdAllowed(TDWDataSet* table, int32_t id, bool users);
  void StoreGroupsLocked(std::vector<TGroupRec>& groups);
  template <class T>
  bool GetCachedRow(TRecordCache<int32_t, T>& cache, int32_t id, TServerTable which, const char* idField,
                    std::unique_ptr<T> (*fromRow)(TDWDataSet*), T*& out);
  template <class T>
  T* ReadCachedRow(TRecordCache<int32_t, T>& cache, TDWDataSet* table, const char* idField,
                   std::unique_ptr<T> (*fromRow)(TDWDataSet*));
  template <class T>
  bool ReleaseCachedRow(TRecordCache<int32_t, T>& cache, T*& object, bool freeNow);
  template <class Key, class R>
  bool GetCachedStats(TRecordCache<Key, R>& cache, const Key& key, const TStatsRow& row,
                      const std::function<void(R&)>& setKey, R*& stats);
  template <class R>
  bool SaveStatsRow(const TStatsRow& row, const R& stats, bool appendMissing);

  std::recursive_mutex fLock;
  std::string fDatabaseFolder, fBackupFolder, fShareFolder;
  int fLockFd = -1;
  std::unique_ptr<TMsgThread> fThread;
  std::unique_ptr<TThreadState> fState;  // hub, hidden window, timers: server thread only
  std::atomic<bool> fRunning{false}, fStarted{false}, fStartupDone{false};
  std::atomic<bool> fThreadStartOk{false};
  TDoErrorRec fThreadStartError;
  std::mutex fHubMutex;  // guards fState's hub against posts from other threads
  std::atomic<uint32_t> fWindowHandle{0};
  std::atomic<void*> fServerQThread{nullptr};
  std::vector<std::unique_ptr<IServerSession>> fSessions;

  TRecordCache<int32_t, TEnumUser> fUsers;
  TRecordCache<int32_t, TEnumFolder> fFolders;
  TRecordCache<int32_t, TEnumProject> fProjects;
  TRecordCache<TPairKey, TUserSession> fUserSessions;
  TRecordCache<int32_t, TUserStats> fUserStats;
  TRecordCache<int32_t, TProjectStats> fProjectStats;
  TRecordCache<TPairKey, TUserProjectStats> fProjectUserStats;
};
