// TServerCore: the shared state of the project server and its core services.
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
// The server's rules live in concern classes (server/BookmarkStore.h,
// server/ResourceStore.h, ...), each a virtual base of TBrowserServer
// (server/OBrowserServer.h) on top of this core; a concern reaches another
// through the accessor of that concern below. Method bodies live in the
// files named in each section.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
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
#include "server/DiskGuard.h"
#include "server/AcceptPace.h"
#include "server/LogonDelays.h"
#include "server/LogonLines.h"
#include "server/OBriefcaseJournal.h"
#include "server/ODatabaseBackup.h"
#include "server/OMailQueue.h"
#include "server/OProjectImport.h"
#include "server/OToDoMonitor.h"
#include "server/PasswordChecks.h"
#include "server/PostPacing.h"
#include "server/RecordCaches.h"
#include "server/ServerCodes.h"
#include "server/ServerSession.h"
#include "server/ServerSettings.h"
#include "server/ServerTables.h"
#include "server/TableCache.h"

class THooks;
class TMsgTarget;
class TRPCData;
class TMsgThread;
class TRPCServer;
class TNist2;
class TBrowserServer;
class TRecordRows;
class TBookmarkStore;
class TCategoryTransfers;
class TResourceStore;
class TContentStore;
class TProjectTree;
class TNavigationStore;
class TUserStore;
class TCollaboration;
class TProjectExchange;
class TBackupStore;
class TServerControl;
class TTasksStats;
class TSearchRunner;

class TServerCore {
 public:
  // ---- OBrowserServer.cpp: the object, its folders, start and stop ------
  TServerCore();
  virtual ~TServerCore();
  TServerCore(const TServerCore&) = delete;
  TServerCore& operator=(const TServerCore&) = delete;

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
  // What the database start-up found that needs an administrator's hand:
  // a damaged table replaced by an empty one (7105), the user accounts or
  // the administrators lost (7104, naming the set-up that makes one). Each
  // also went to the status log. Complete once StartupDone.
  std::vector<TDoErrorRec> StartupWarnings();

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
  // Runs `work` on the server thread after `ms` milliseconds (dropped when
  // the thread stops first); false, doing nothing, off the server thread.
  bool RunLater(int ms, std::function<void()> work);
  // Timers of the server thread (ids 1 to 3); 0 kills.
  void SetTimer(int id, int ms);
  int TimerInterval(int id) const;  // 0 when not set

  // ---- ServerSessions.cpp: sessions, broadcasts, folio and billing ------
  void AddSession(std::unique_ptr<IServerSession> session);
  // Unlists a session as it is destroyed (called by its destructor); frees nothing.
  void RemoveSession(IServerSession* session);
  // Frees a session that is still listed (hub code 0x8003).
  void FreeSession(uint32_t handle);
  // The listed session with this handle, or null: every request looks its
  // session up, so the lookup must not grow with the number of sessions.
  IServerSession* FindSession(uint32_t handle);
  // Empties the list; the caller frees what it got (sessions leaving then
  // find themselves unlisted already).
  std::vector<std::unique_ptr<IServerSession>> TakeAllSessions();
  // A session's status-log stream opens (true) or ends (false): a status
  // line goes to the sessions that asked for the log, not to every one.
  void ListenToStatus(IServerSession* session, bool listening);
  size_t SessionCount();
  void Broadcast(int32_t key, int32_t context, const std::string& data, int32_t code);
  // The same for several records in a row, in one pass over the sessions.
  void BroadcastEach(int32_t key, int32_t context, const std::vector<std::string>& records, int32_t code);
  void SendToAllSessions(int32_t code, int32_t value, const std::string& text);
  void AddFolio(const std::string& text);
  void AddBilling(const std::string& text);
  bool FolioBillingBlock(std::string& out);

  // ---- TableCache (server/TableCache.h) ----------------------------------
  TTableHold Table(TServerTable table, int32_t projectId = 0);
  bool PostRecord(TDWDataSet* table) { return Tables->PostRecord(table); }
  // Posts the table's pending row ("Error posting %s record - %s" on failure).
  bool PostRow(TDWDataSet* table) { return PostRecord(table); }
  void FlushAllTables();

  // ---- DurableAnswers.cpp: answers only after their changes are written --
  // Makes the table cache of the database folder, its tables' change gate
  // the disk's (Disk), and looks at the disk.
  void OpenTableCache();
  // Changes of tables, or of the permission and configuration rows, that
  // are not yet written: an answer given now must wait for them.
  bool ChangesUnwritten();
  // Saves those rows, writes every table through (the process may die
  // after this, the answers stay true) and arms the sync. False when a
  // write failed: the changes stay in memory for the next write, changes
  // are refused meanwhile (Disk), and the clients whose requests made them
  // are told so before their answers (TakeUnsavedNotices).
  bool WriteChanges();
  // The sync timer: makes the written-through tables durable.
  void SyncTables();
  // After a request on `connection` was served (`changesBefore`:
  // Disk.Changes() before it): a request that changed something makes its
  // client wait for the next write's outcome.
  void NoteRequestServed(uint32_t connection, uint64_t changesBefore);
  // After a failed write: for each connection whose requests made changes
  // since the last write, the notice that they are not saved (7021); the
  // list is emptied.
  std::vector<std::pair<uint32_t, std::unique_ptr<TRPCData>>> TakeUnsavedNotices();
  // The disk timer (4, while changes are refused): looks at the free space
  // and writes the changes in memory again, so that changes are taken
  // again once the disk has room, without a restart.
  void CheckDisk();
  // Whether changes may be made, and why not (server/DiskGuard.h); its
  // gate is every cached table's change gate.
  TDiskGuard Disk;
  // Told each warning for an administrator as it is made (a disk below the
  // margin, a failed write), on the server thread; cvserver prints them on
  // standard error. Set before Start.
  std::function<void(const TDoErrorRec&)> OnWarning;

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

  // ---- UserIdFloor.cpp: what the tables remember of accounts ------------
  // The highest user id any database table, membership or right refers to
  // (the guest template's row counted only when asked; the tables of every
  // project as well when asked: a new account's id must be above them, while
  // telling a new database needs only the projects' own records).
  int32_t HighestUserIdReferenced(bool withGuestTemplate, bool withProjectTables = false);
  // Whether the database has or had accounts (not counting the guest
  // template): false only for a new database.
  bool DatabaseHadUsers();
  // The id of an account about to be added to `users`: above every id the
  // table ever gave and every id the other tables refer to.
  int32_t NextUserId(TDWDataSet* users);
  // Another database (a start, a restore): both are looked up again.
  void ForgetAccountHistory();

  // ---- AccountChanges.cpp: administrators ----
  // Whether the user is a member of Administration (0x10000001).
  bool IsAdministrator(int32_t userId);

  // ---- OBrowserServer.cpp: the whole server and its concerns ----
  TBrowserServer& Server() { return *fOwner; }
  TRecordRows& RecordRows();
  TBookmarkStore& BookmarkStore();
  TCategoryTransfers& CategoryTransfers();
  TResourceStore& ResourceStore();
  TContentStore& ContentStore();
  TProjectTree& ProjectTree();
  TNavigationStore& NavigationStore();
  TUserStore& UserStore();
  TCollaboration& Collaboration();
  TProjectExchange& ProjectExchange();
  TBackupStore& BackupStore();
  TServerControl& ServerControl();
  TTasksStats& TasksStats();
  TSearchRunner& SearchRunner();

  // ---- Hooks for the hosting program ----
  // Asks the program hosting the server to end (ServerClose); called on the
  // server thread. Set before Start.
  std::function<void()> OnCloseRequest;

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
  // Logon password checks run here, never on the server thread (made by
  // ThreadStart, stopped first by ThreadStop).
  std::unique_ptr<TPasswordChecks> PasswordChecks;
  TLogonDelays LogonDelays;
  TLogonLines LogonLines;  // each peer address's places with PasswordChecks
  // The turns of new connections from addresses that keep leaving without
  // having logged on.
  TAcceptPace AcceptPace;
  // Logons handed to PasswordChecks whose answer has not been sent yet.
  std::atomic<int> LogonsInFlight{0};
  // Each account's pace of posts over all its sessions, by user id (one
  // bucket per account that has posted, so as many as there are accounts).
  std::map<int32_t, TPostPacing> AccountPosts;
  // Each account's pace of large requests in bytes, the same way.
  std::map<int32_t, TPostPacing> AccountLargeRequests;

 protected:
  struct TThreadState;
  bool OpenLockFile();
  void CloseLockFile();
  void OnThreadStart();
  void OnThreadStop();
  bool WriteConfigRow(TDWDataSet* table, int32_t blobId, const std::string& blob);
  bool ReadConfigRow(TDWDataSet* table, int32_t blobId, std::string& blob);
  bool NewIdAllowed(TDWDataSet* table, int32_t id, bool users);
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
  std::unordered_map<uint32_t, IServerSession*> fSessionIndex;  // fSessions by handle
  std::unordered_map<uint32_t, int> fStatusListeners;  // open status-log streams by session handle
  bool fHadUsers = false;     // DatabaseHadUsers, once found
  std::vector<TDoErrorRec> fStartupWarnings;
  std::vector<uint32_t> fChangers;  // connections whose requests changed something since the last write
  // A change of the disk's state (Disk): traced, in the status log, to OnWarning.
  void ReportDiskState(const TDoErrorRec& report);
  // Permission or configuration rows changed in memory, saved by the next write.
  bool RowsUnsaved();
  int32_t fUserIdFloor = -1;  // NextUserId's floor; -1 until looked up

  TRecordCache<int32_t, TEnumUser> fUsers;
  TRecordCache<int32_t, TEnumFolder> fFolders;
  TRecordCache<int32_t, TEnumProject> fProjects;
  TRecordCache<TPairKey, TUserSession> fUserSessions;
  TRecordCache<int32_t, TUserStats> fUserStats;
  TRecordCache<int32_t, TProjectStats> fProjectStats;
  TRecordCache<TPairKey, TUserProjectStats> fProjectUserStats;
  TBrowserServer* fOwner = nullptr;  // set by TBrowserServer
};
