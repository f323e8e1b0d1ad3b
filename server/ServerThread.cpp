// TBrowserServer: the server thread, its hub and hidden window, thread calls
// and the status log.
//
// The thread is a TMsgThread named "Server": ThreadStart runs before its loop
// (Start waits for it), ThreadStop after the loop ended. The hidden window
// receives the two timers and the thread calls; the hub (events 1 to 3)
// delivers the server's own events. Thread calls travel as a message of the
// hidden window, so a call still queued when the thread stops is released
// with 2146 instead of waiting for ever.
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <fmt/printf.h>

#include <map>

#include "core/HookIds.h"
#include "core/ThreadBlock.h"
#include "core/Threads.h"
#include "core/TimeUtils.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/onist.h"
#include "platform/Messages.h"
#include "rpc/RPCListener.h"
#include "server/RecordBlobs.h"
#include "server/ServerControl.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"
#include "server/ServerThreadState.h"
#include "server/TableFileChecks.h"

namespace {

constexpr uint32_t kThreadCallMessage = 0x8303;  // hidden window: lParam = the call record's handle
// The largest packet taken from a connection that has not logged on.
constexpr uint32_t kPacketLimitBeforeLogon = 16 * 1024;
// What may wait for one client before it is dropped: a client that keeps up
// never has more than a few seconds of a busy project's changes waiting
// (its chat lines are left out past 1 MiB already).
constexpr size_t kSendLimitPerClient = 8 * 1024 * 1024;

}  // namespace

// ---------------------------------------------------------------------------
// Clock

uint32_t TServerClock::TickNow() const {
  if (Ticks) return Ticks();
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
double TServerClock::Local() const { return LocalNow ? LocalNow() : UTCToLocal(NowUTC()); }
double TServerClock::Utc() const { return UtcNow ? UtcNow() : NowUTC(); }
double TServerClock::UtcAfter(double previous) const { return StampAfter(Utc(), previous); }
double TServerClock::StampAfter(double now, double previous) {
  return std::max(now, previous + 1.0 / static_cast<double>(kMsPerDay));
}

// ---------------------------------------------------------------------------
// The thread

void TServerCore::OnThreadStart() {
  SetTraceName("Server");
  SetThreadErrorHandler([this](const TDoErrorRec& rec) { ReportErrorRecord(rec); });
  fServerQThread = QThread::currentThread();
  {
    std::lock_guard<std::mutex> guard(fHubMutex);
    fState = std::make_unique<TThreadState>();
  }
  fState->Window = std::make_unique<TMsgTarget>(
      [this](uint32_t msg, uintptr_t w, intptr_t l) {
        if (msg == WM_TIMER_MSG)
          ServerControl().TimerEvent(w);
        else if (msg == kThreadCallMessage)
          ExecuteThreadCall(static_cast<uint32_t>(l));
      },
      "TBrowserServer");
  fState->Window->SetExceptionHandler([](const std::string& what, uint32_t, uintptr_t, intptr_t) {
    DoError(srverr::kWindowException, 0, fmt::sprintf(srverr::kWindowExceptionText, what));
  });
  fState->Later = std::make_unique<QObject>();
  fWindowHandle = fState->Window->Handle();
  bool ok = false;
  try {
    ok = ThreadStart();
  } catch (const std::exception& e) {
    SetLastErr(srverr::kThreadException, 0, fmt::sprintf("TBrowserServer.ThreadStart (%s)", e.what()));
  }
  if (!ok) {
    fThreadStartError = LastErr();
    if (fThreadStartError.Code == 0) fThreadStartError.Code = srverr::kServerNotRunning;
    if (fThreadStartError.Text.empty()) fThreadStartError.Text = srverr::kServerNotRunningText;
  }
  fThreadStartOk = ok;
}

void TServerCore::OnThreadStop() {
  if (TraceOn) DS("Server Thread stopping 1");
  try {
    ThreadStop();
  } catch (const std::exception& e) {
    DSA("TBrowserServer.ThreadStop exception (%s)", e.what());
  }
  if (TraceOn) DS("Server Thread stopping 2");
  fWindowHandle = 0;
  {
    std::lock_guard<std::mutex> guard(fHubMutex);
    if (fState) {
      fState->Window.reset();  // drops queued calls: their callers get 2146
      fState->Later.reset();
    }
    fState.reset();
  }
  fServerQThread = nullptr;
  if (TraceOn) DS("Server Thread stopping 3");
  SetThreadErrorHandler(nullptr);
  ClearLastErr();
  SetTraceName("");
}

bool TServerCore::IsServerThread() const {
  void* thread = fServerQThread.load();
  return thread && thread == QThread::currentThread();
}

bool TServerCore::ThreadStart() {
  if (TraceOn) DS("TBrowserServer.ThreadStart()");
  // The constructor's configuration objects are made again below.
  Config.reset();
  BackupConfig.reset();
  Backups.reset();
  {
    std::lock_guard<std::mutex> guard(fHubMutex);
    fState->Hub = std::make_unique<THooks>(ServerHubFirst, ServerHubLast);
  }
  fState->Hub->AddHook(shServer, this, &TServerCore::HookEvent);
  Listener = std::make_unique<TRPCServer>(fState->Hub.get());
  Listener->SetKeyText(Settings.RPCKeyText);
  // Before its logon a caller sends a hello, a logon or an echo, each a few
  // hundred bytes: nothing larger is taken from it.
  Listener->SetFirstPacketLimit(kPacketLimitBeforeLogon);
  Listener->SetSendLimit(kSendLimitPerClient);
  // Large requests are read only while what all connections hold queued
  // stays within the setting (rpc/orpc.h).
  Listener->SetQueueLimit(Settings.ConnectionQueuesBytes);
  // A caller that connects, guesses and hangs up again and again waits for
  // its turns (server/AcceptPace.h) before its handshakes.
  // Only those taken up or waiting take turns: one closed at once takes none.
  Listener->SetAcceptWait(
      [this](const std::string& address) { return AcceptPace.WaitMs(address, TAcceptPace::TClock::now()); },
      [this](const std::string& address) { AcceptPace.Book(address, TAcceptPace::TClock::now()); });
  // A caller who leaves without ever having logged on (a guess refused,
  // unanswered, a hello never sent, a connection sent away) makes the
  // address's next connections wait their turns once it keeps doing so.
  Listener->SetAbandoned(
      [this](const std::string& address) { AcceptPace.NoteAbandoned(address, TAcceptPace::TClock::now()); });
  // Connections that have not logged on are bounded per address, in all
  // (below the open-file limit) and in time (rpc/RPCListener.h).
  Listener->SetLogonBounds({Settings.ConnectionsBeforeLogonPerAddress, Settings.ConnectionsBeforeLogonRoom(),
                            static_cast<int>(Settings.LogonSeconds * 1000)});
  Listener->SetTellRefusal([this](TRPC& connection, TRPCServer::TRefusal why, size_t bound) {
    return ServerControl().TellRefusal(connection, why, bound);
  });
  Listener->SetCommit([this] { return ChangesUnwritten(); }, [this] { return WriteChanges(); },
                      [this] { return TakeUnsavedNotices(); });
  ServerControl().InstallStubs();
  // Before anything reads a table, as a table or as a file (a backup).
  for (const auto& [path, reason] : tablefiles::RollBackCrashedTables(fDatabaseFolder))
    ReportError(
        TDoErrorRec{srverr::kTableNotRolledBack, 0, fmt::sprintf(srverr::kTableNotRolledBackText, path, reason)});
  OpenTableCache();
  ForgetAccountHistory();
  PasswordChecks =
      std::make_unique<TPasswordChecks>(Settings, Settings.LogonCheckThreads, Settings.LogonQueueLimit, &LogonDelays);
  Memberships = std::make_unique<TPermUserGroups>();
  Permissions = std::make_unique<TPermissions>();
  Permissions->Groups = Memberships.get();
  Workgroups = std::make_unique<TPermissionGroups>();
  MailQueue = MakeMailQueue ? MakeMailQueue() : std::make_unique<TMailQueue>(*this, *fState->Hub);
  ToDoMonitor =
      MakeToDoMonitor ? MakeToDoMonitor(MailQueue.get()) : std::make_unique<TToDoMonitor>(MailQueue.get(), this);
  FolioBilling = std::make_unique<TFolioBillRead>();
  FolioBilling->LoadFiles(fDatabaseFolder);
  Config = std::make_unique<TServerConfig>();
  BackupConfig = std::make_unique<TServerBackupConfig>();
  Backups = std::make_unique<TServerBackups>();
  Backups->HookId = hidServerBackups;
  Journal = MakeJournal ? MakeJournal() : std::make_unique<TBriefcaseJournal>();
  SetDefaultConfig(*Config);
  // Without its configuration table the database cannot work at all.
  if (!LoadConfig()) return false;
  NextBackupTime = ServerControl().ComputeNextBackupTime(*BackupConfig, Clock.Local());
  ScanBackups();
  // The database start-up is queued before the listener can queue its first
  // connection, so no request is served before it.
  PostHub(shcDatabaseStartup);
  ServerControl().SetAcceptAll(AllowRemote && !(Config->Flags & scfLocalOnly));
  ServerControl().StartListening(Config->ServerPorts);
  fStarted = true;
  return true;
}

bool TServerCore::ThreadStop() {
  if (TraceOn) DS("TBrowserServer.ThreadStop()");
  auto step = [](int n) {
    if (TraceOn) DSA("Server Thread stopping 1.%d", n);
  };
  step(1);
  if (PasswordChecks) PasswordChecks->Stop();  // a hash still running ends first
  TimeSync.reset();
  step(2);
  if (fStarted) ServerControl().LogMemoryStatistics();
  step(3);
  if (Tables) {
    SavePermissions();
    SaveConfig();
    SaveJournalState();
    if (FolioBilling) FolioBilling->SaveFiles();
    FlushAllTables();
  }
  step(4);
  SetTimer(1, 0);
  SetTimer(2, 0);
  step(5);
  {
    // Taken out of the list first: a session leaving takes itself out of it.
    std::lock_guard<std::recursive_mutex> guard(fLock);
    std::vector<std::unique_ptr<IServerSession>> sessions = TakeAllSessions();
    while (!sessions.empty()) sessions.pop_back();
  }
  step(6);  // projects lose their cached mark as their cache frees them (step 10)
  step(7);
  if (Tables) Tables->CloseAll();
  step(8);
  if (Backups) Backups->Clear();
  {
    std::lock_guard<std::recursive_mutex> guard(fLock);
    step(9);
    fUsers.Clear();
    step(10);
    fProjects.Clear();
    step(11);
    fFolders.Clear();
    step(12);
    fUserSessions.Clear();
    step(13);
    step(14);
    fProjectStats.Clear();
    step(15);
    fUserStats.Clear();
    step(16);
    fProjectUserStats.Clear();
    step(17);
  }
  step(18);
  Tables.reset();
  FolioBilling.reset();
  Permissions.reset();
  Workgroups.reset();
  Memberships.reset();
  ToDoMonitor.reset();
  step(19);
  MailQueue.reset();
  step(20);
  Journal.reset();
  PasswordChecks.reset();
  step(21);
  Listener.reset();
  step(22);
  {
    std::lock_guard<std::mutex> guard(fHubMutex);
    if (fState && fState->Hub) {
      fState->Hub->RemoveHook(this, &TServerCore::HookEvent);
      fState->Hub.reset();
    }
  }
  fStarted = false;
  fStartupDone = false;
  if (TraceOn) DSA("TBrowserServer.ThreadStop=%s", BoolText[1]);
  return true;
}

// ---------------------------------------------------------------------------
// Hub, timers, thread calls

bool TServerCore::PostHub(int32_t code, intptr_t data, const std::string& text) {
  std::lock_guard<std::mutex> guard(fHubMutex);
  if (!fState || !fState->Hub) return false;
  fState->Hub->Post(code, data, text);
  return true;
}

void TServerCore::HookEvent(int32_t code, intptr_t data, const std::string& text) {
  switch (code) {
    case shcFreeSession: FreeSession(static_cast<uint32_t>(data)); break;
    case shcConnectionLost: ServerControl().ConnectionLost(static_cast<uint32_t>(data)); break;
    case shcDatabaseStartup: ServerControl().StartHousekeeping(); break;
    case shcThreadCall: ExecuteThreadCall(static_cast<uint32_t>(data)); break;
    case shcErrorRecord: {
      TDoErrorRec rec;
      if (StrToErrorRec(text, rec)) ReportErrorRecord(rec);
      break;
    }
    case shcStatusLine: StatusLog(static_cast<uint32_t>(data), text); break;
    default: break;
  }
}

bool TServerCore::RunLater(int ms, std::function<void()> work) {
  if (!fState || !fState->Later || !IsServerThread()) return false;
  QTimer::singleShot(ms, fState->Later.get(), std::move(work));
  return true;
}

void TServerCore::SetTimer(int id, int ms) {
  if (!fState || !fState->Window || !IsServerThread()) return;
  if (ms > 0) {
    if (fState->Window->SetTimer(static_cast<uintptr_t>(id), ms)) fState->TimerMs[id] = ms;
  } else {
    fState->Window->KillTimer(static_cast<uintptr_t>(id));
    fState->TimerMs.erase(id);
  }
}

int TServerCore::TimerInterval(int id) const {
  if (!fState) return 0;
  auto it = fState->TimerMs.find(id);
  return it == fState->TimerMs.end() ? 0 : it->second;
}

int32_t TServerCore::CallInThread(int32_t arg, bool wait, const TCallProc& proc, void* object) {
  TThreadCallCodes codes = ServerThreadCallCodes();
  uint32_t window = fWindowHandle.load();
  if (!window || !fRunning) {
    SetLastErr(codes.NotProcessed, 0, codes.NotProcessedText);
    return 0;
  }
  if (wait && IsServerThread()) {
    // The thread would wait for itself.
    DS("ASSERT TBrowserServer.CallInThread waits on the server thread");
    SetLastErr(srverr::kWaitOnOwnThread, 0, fmt::sprintf(srverr::kWaitOnOwnThreadText, "CallInThread"));
    return 0;
  }
  TThreadCallOptions options;
  options.Name = "server";
  options.Wait = wait;
  options.Codes = codes;
  return CallOnTarget(window, kThreadCallMessage, proc, object, arg, options);
}

int32_t TServerCore::RunInThread(const std::function<int32_t()>& work) {
  return CallInThread(0, true, [&work](void*, int32_t) { return work(); }, nullptr);
}

// ---------------------------------------------------------------------------
// Status log

void TServerCore::StatusLog(uint32_t kind, const std::string& text) {
  if (TraceOn) DSA("Server Status %s", text);
  if (text.empty()) return;
  std::lock_guard<std::recursive_mutex> guard(fLock);
  size_t start = 0;
  bool first = true;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    TStatusItemRec item;
    item.Kind = first ? kind : (kind | kStatusNoTime);
    item.Text = line;
    item.Time = Clock.Utc();
    StatusLines.Log(item);
    // Only the listed sessions that asked for the log hear of it (a session
    // that is going is no longer listed, though its stream is not yet gone).
    const std::string record = RecordText(item);
    std::vector<IServerSession*> listeners;
    for (const auto& [handle, streams] : fStatusListeners)
      if (IServerSession* session = FindSession(handle)) listeners.push_back(session);
    for (IServerSession* session : listeners) session->NotifyAsync(bkStatus, 0, record, ccAdd);
    first = false;
    if (end == std::string::npos) break;
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    if (start == text.size()) break;  // a final line end ends the text
  }
}

void TServerCore::ReportErrorRecord(const TDoErrorRec& rec) {
  StatusLog(skError, fmt::sprintf("Error %d: %s", rec.Code, rec.Text));
}
