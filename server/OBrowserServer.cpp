// TBrowserServer: construction, folders, the lock file, start and stop, and
// the small lookups of the server object.
#include "server/OBrowserServer.h"

#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QThread>
#include <sodium.h>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <fmt/printf.h>

#include "core/FileHeader.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/NetworkNames.h"
#include "core/OSettings.h"
#include "core/ProductIds.h"
#include "core/TextCase.h"
#include "core/Threads.h"
#include "core/TimeUtils.h"
#include "core/debug.h"
#include "core/onist.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "rpc/RPCListener.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"
#include "server/ServerThreadState.h"
#include "server/TimeZonesTz.h"

namespace {

// Five minutes, handed to StopThread both by Stop and by a Start whose thread failed to come up.
constexpr int kStopWaitSeconds = 300;
// Goes out as ServerInfo.Build; the record format travels separately in FormatVersion.
constexpr uint16_t kProtocolVersion = 29;

// The folder members are joined to file names by plain concatenation, so each must end in a slash.
// A folder that has one is returned unchanged, and an empty one becomes "/", the file system root,
// so callers rule out empty input first.
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

// The id's four raw bytes in host order, not decimal digits: on a little-endian machine 1 becomes
// 01 00 00 00. The text can hold zero bytes, so handle it by its length.
std::string IdText(int32_t id) { return std::string(reinterpret_cast<const char*>(&id), sizeof id); }

TGuid MakeGuid() {
  uint8_t bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  // Keeps the low four random bits and forces the high ones: 0xB7 becomes 0x47 here, and in the
  // next byte 0xFF becomes 0xBF.
  bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);  // D3's high nibble: version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant
  return GuidFromBytes(reinterpret_cast<const char*>(bytes));
}

// The program folder becomes a single key name by dropping its separators, "/opt/app/" giving
// "optapp". A backslash left in would split it into nested registry keys.
std::string TServerCore::DatabasePathKey() {
  std::string folder = ProgramDir();
  std::string compact;
  for (char c : folder)
    if (c != '/' && c != '\\' && c != ':') compact += c;
  return std::string(kSettingsKey) + "\\" + compact;
}

// A missing key, a missing value and an empty value all fall through to the default folder under
// the data directory.
std::string TServerCore::ChooseDatabaseFolder() {
  TRegistry reg(HKEY_LOCAL_MACHINE);
  std::string path;
  if (reg.OpenKeyReadOnly(DatabasePathKey()) && reg.ReadString("dbpath", path) && !path.empty())
    return WithSlash(path);
  return WithSlash(JoinPath(DataDir(), "Projects.QDL"));
}

TServerCore::TServerCore() = default;
TServerCore::~TServerCore() = default;

TBrowserServer::TBrowserServer() {
  // The store accessors below dereference fOwner, so it is set before anything else in the
  // constructor can reach them.
  fOwner = this;
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure.
  if (sodium_init() < 0) DS("TBrowserServer: libsodium could not start");
  fDatabaseFolder = ChooseDatabaseFolder();
  ForceDirectories(fDatabaseFolder);
  fBackupFolder = WithSlash(JoinPath(DataDir(), "Backup.QDL"));
  ForceDirectories(fBackupFolder);
  // Stays under the data directory even when the registry moves the database elsewhere; unlike the
  // two folders above, it is not created here.
  fShareFolder = WithSlash(JoinPath(JoinPath(DataDir(), "Projects.QDL"), "Share"));
  Settings.Load();
  StartTime = NowUTC();

  ServerInfo.ComputerName = GetComputerNameStr();
  ServerInfo.ProductName = kProductName;
  ServerInfo.FormatVersion = kRecordVersion;
  ServerInfo.Build = kProtocolVersion;
  ServerInfo.Time = StartTime;
  ServerInfo.ProductId = kProductGuid;
  ServerInfo.VariantId = kProductSecondId;
  ServerInfo.VersionText = ProgramVersionText();

  StatusLines.HookId = hidServerStatus;
  StatusLog(skStartup, fmt::sprintf("Welcome to %s", kProductName));
  StatusLog(skStartup, fmt::sprintf("Server started %s", StartTimeText()));
  StatusLog(skStartup, fmt::sprintf("Issue %s", ProgramVersionText()));
  StatusLog(skStartup, fmt::sprintf("Project Database: %s", fDatabaseFolder));

  Config = std::make_unique<TServerConfig>();
  Backup = std::make_shared<TServerDatabaseBackup>(*this);  // the scheduled backup
  Importer = std::make_shared<TServerProjectImport>(*this);  // the first run's welcome project
  BackupConfig = std::make_unique<TServerBackupConfig>();
  Backups = std::make_unique<TServerBackups>();
  Connections.HookId = hidConnections;
}

TBrowserServer::~TBrowserServer() {
  try {
    // The server thread is stopped before the lists and configuration it works with are torn down.
    Stop();
    if (TraceOn) DS("Server Shutdown 1");
    StatusLines.Clear();
    // The sessions are moved to a local list first, because a session's destructor itself leaves
    // the server's session list. It also removes its connection record, so this comes before
    // Connections is cleared.
    std::vector<std::unique_ptr<IServerSession>> sessions = TakeAllSessions();
    sessions.clear();
    if (TraceOn) DS("Server Shutdown 2");
    Connections.Clear();
    if (TraceOn) DS("Server Shutdown 3");
    Config.reset();
    BackupConfig.reset();
    Backups.reset();
  } catch (const std::exception& e) {
    if (TraceOn) DSA("Server Shutdown error %s", e.what());
  }
  // Outside the try so that it runs even after an exception; when Stop has already released the
  // lock, it does nothing.
  CloseLockFile();
}

// Each concern is a base of the one server object that owns this core.
TRecordRows& TServerCore::RecordRows() { return *fOwner; }
TBookmarkStore& TServerCore::BookmarkStore() { return *fOwner; }
TCategoryTransfers& TServerCore::CategoryTransfers() { return *fOwner; }
TResourceStore& TServerCore::ResourceStore() { return *fOwner; }
TContentStore& TServerCore::ContentStore() { return *fOwner; }
TProjectTree& TServerCore::ProjectTree() { return *fOwner; }
TNavigationStore& TServerCore::NavigationStore() { return *fOwner; }
TUserStore& TServerCore::UserStore() { return *fOwner; }
TCollaboration& TServerCore::Collaboration() { return *fOwner; }
TProjectExchange& TServerCore::ProjectExchange() { return *fOwner; }
TBackupStore& TServerCore::BackupStore() { return *fOwner; }
TServerControl& TServerCore::ServerControl() { return *fOwner; }
TTasksStats& TServerCore::TasksStats() { return *fOwner; }
TSearchRunner& TServerCore::SearchRunner() { return *fOwner; }

// The claim on the database folder is the flock, not the file's existence, so a db.lck left behind
// by a crash does not block the next start.
bool TServerCore::OpenLockFile() {
  const std::string path = fDatabaseFolder + "db.lck";
  // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which would hold
  // the lock after this process closed its own.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string why;
    SysErrorText(errno, why);
    SetLastErr(srverr::kLockFileError, 0, fmt::sprintf(srverr::kLockFileErrorText, path, why));
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, since close may overwrite errno before it is examined.
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      SetLastErr(srverr::kDatabaseLocked, 0, fmt::sprintf(srverr::kDatabaseLockedText, fDatabaseFolder));
    } else {
      std::string why;
      SysErrorText(err, why);
      SetLastErr(srverr::kLockFileError, 0, fmt::sprintf(srverr::kLockFileErrorText, path, why));
    }
    return false;
  }
  fLockFd = fd;
  return true;
}

void TServerCore::CloseLockFile() {
  if (fLockFd < 0) return;
  ::close(fLockFd);  // releases the flock
  fLockFd = -1;
}

// Calling it while the thread exists returns true and leaves AllowRemote as it was. The lock is
// taken before the thread is made, so a refused folder starts nothing.
bool TServerCore::Start(bool allowRemote) {
  if (fThread) return true;
  if (!OpenLockFile()) return false;
  AllowRemote = allowRemote;
  // Cleared for each attempt; a true left from an earlier run would hide a failed start in the
  // check below.
  fThreadStartOk = false;
  TMsgThread::TOptions options;
  options.Name = "Server";
  options.OnStart = [this] { OnThreadStart(); };
  options.OnStop = [this] { OnThreadStop(); };
  options.OnException = [](const std::string& what, uint32_t msg, uintptr_t w, intptr_t l) {
    DoError(srverr::kThreadException, 0,
            fmt::sprintf(srverr::kThreadExceptionText, msg, static_cast<int64_t>(w), static_cast<int64_t>(l), what));
  };
  fThread = std::make_unique<TMsgThread>(std::move(options));
  fThread->Start();  // returns once ThreadStart has run on the new thread
  if (!fThreadStartOk) {
    // Copied before the thread is torn down and put into LastErr last, so that errors set during
    // the cleanup cannot replace the real reason.
    TDoErrorRec failure = fThreadStartError;
    StopThread("server", fThread, kStopWaitSeconds);
    fThread.reset();
    CloseLockFile();
    LastErr() = failure;
    return false;
  }
  fRunning = true;
  return true;
}

// The lock is released last, so another process cannot claim the folder while this thread is still
// being stopped. A second call finds no thread and returns.
void TServerCore::Stop() {
  if (!fThread) return;
  fRunning = false;
  StopThread("server", fThread, kStopWaitSeconds);
  fThread.reset();
  CloseLockFile();
}

void TServerCore::DeleteProjectItemsFile() {
  const std::string path = fDatabaseFolder + TableSpec(TServerTable::ProjectItems).FileName;
  // Unlinking does not affect a descriptor already open on the file; only a later open sees it
  // gone.
  if (FileExists(path)) ::unlink(path.c_str());
}

std::string TServerCore::StartTimeText() const {
  double local = UTCToLocal(StartTime);
  return FormatStatusDate(local) + fmt::format(":{:02d}", DecodeDateTime(local).Second);
}

// Without a configuration the answer is sixteen zero bytes rather than an empty string, keeping
// the length of a binary GUID.
std::string TServerCore::ServerGuidText() const { return Config ? GuidToBytes(Config->ServerId) : std::string(16, '\0'); }

std::string TServerCore::ProjectFilePath(int32_t projectId, const std::string& fileName) const {
  // The leading :: selects the free function, which the member of the same name would otherwise
  // hide.
  return ::ProjectFilePath(fDatabaseFolder, projectId, fileName);
}

std::string TServerCore::ResourceFilePath(int32_t projectId, const std::string& fileName) const {
  return ::ResourceFilePath(fDatabaseFolder, projectId, fileName);
}

// Gives an empty hold with the thread's error set when there are no tables, so callers test the
// result before using it.
TTableHold TServerCore::Table(TServerTable table, int32_t projectId) {
  if (!Tables) {
    SetLastErr(srverr::kServerNotRunning, 0, srverr::kServerNotRunningText);
    return {};
  }
  return Tables->Acquire(table, projectId);
}

void TServerCore::FlushAllTables() {
  if (Tables) Tables->FlushAllTables();
}

void TServerCore::ScanBackups() {
  if (!Backups) return;
  DIR* dir = ::opendir(fBackupFolder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    // The length test comes first because size() - 4 would wrap around for a shorter name such as
    // "..".
    if (name.size() < 4 || !SameText(name.substr(name.size() - 4), ".dat")) continue;
    std::string path = fBackupFolder + name;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    TFileStream file(path, TFileStream::OpenRead);
    if (!file.IsOpen()) continue;
    TFileHeader header;
    auto backup = std::make_unique<TServerBackup>();
    // The block is read only when the header fits, as && stops at the first failure.
    bool fits = CheckFileHeader(file, "", kFileTypeBackup, 120, header) &&
                LoadBlock(file, TServerBackup::Tag, [&](TStream& s, uint16_t v) { backup->ReadFromStream(s, v); });
    ClearLastErr();  // a file that is no backup of ours is skipped silently
    if (!fits) continue;
    // The path is where the file was found just now, set before Merge takes ownership of the
    // record.
    backup->BackupFile = path;
    Backups->Merge(std::move(backup));
  }
  ::closedir(dir);
}

std::vector<std::string> TServerCore::GetAdministrators() {
  std::vector<std::string> ids;
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold users = Table(TServerTable::Users);
  if (!users || users->RecordCount() == 0 || !Memberships) return ids;
  std::vector<std::string> members;
  Memberships->GetMembers(kAdministrationGroup, &members);
  // A membership outlives the row of an account that was lost: only the
  // accounts that exist are administrators.
  users->SetIndexFieldNames("UserId");
  for (const std::string& id : members) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    // The whole text must be a number: "12x" stops before its end and is dropped, as is an empty
    // id.
    if (error == std::errc() && end == id.data() + id.size() && users->FindKey({value})) ids.push_back(id);
  }
  return ids;
}

// The payload is eight bytes, the session handle and then the flags, each in host order. A session
// without a connection record is ignored.
void TServerCore::BroadcastConnectionFlags(uint32_t session, uint32_t flags) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  const TEnumConnection* rec = Connections.FindBySession(session);
  if (!rec) return;
  std::string data(8, '\0');
  uint32_t handle = rec->Session;
  std::memcpy(data.data(), &handle, 4);
  std::memcpy(data.data() + 4, &flags, 4);
  Broadcast(bkConnections, 0, data, ccNote0);
}

void TServerCore::GetTimeZones(TEnumTimeZones& zones) { ReadSystemTimeZones(zones); }
