/*
 * Runs the clock check as a chain of steps on the worker's message queue, so one thread handles
 * look-ups, connections, reads and timeouts without blocking. StartCheck fills a fresh TWorker,
 * starts the thread and posts the first step; Proc, OnTimer and OnSocket then lead back into Step
 * until it posts the finish. Reports travel the other way as records in the handle table, picked
 * up by the notification window. The result fields sit behind the worker's Lock, and the last
 * worker is kept after StopCheck, so they can still be read and applied.
 */
#include "core/onist.h"

#include <fmt/printf.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <mutex>

#include "core/ErrorRec.h"
#include "core/Resolver.h"
#include "core/Sockets.h"
#include "core/TextUtils.h"
#include "core/ThreadBlock.h"
#include "core/Threads.h"
#include "core/TimeUtils.h"
#include "platform/HandleTable.h"
#include "platform/Messages.h"

namespace {

constexpr uint32_t UM_STEP = 0x800;      // worker window: run step wParam
constexpr uint32_t UM_RESOLVED = 0x801;  // worker window: a look-up finished
constexpr uint32_t UM_NOTIFY = 0x803;    // notification window: lParam a THookRec's handle
constexpr uintptr_t kTimer = 1;

// Steps of the check (the waiting states are 1 resolving, 5 connecting and
// 8 reading).
enum : int { stNextServer = 0, stServerDone = 2, stFinished = 3, stConnect = 4, stPassDone = 6, stConnected = 7 };
enum : int { wtNone = 0, wtResolving = 1, wtConnecting = 5, wtReading = 8 };

const char* const kBuiltInServers[] = {"time.nist.gov",       "time-a-g.nist.gov",    "time-b-g.nist.gov",
                                       "time-c-g.nist.gov",   "time-d-g.nist.gov",    "time-a-wwv.nist.gov",
                                       "time-b-wwv.nist.gov"};

std::mutex gSetterLock;
TClockSetter gSetter;

// A message carries just integers, so the text travels in a record like this one and the message
// holds its handle.
struct THookRec {
  int32_t Code = 0;
  int32_t Data = 0;
  std::string Text;
};

// The system clock as a date-time, to the microsecond.
double NowPrecise() {
  using namespace std::chrono;
  // 86400e6 is the number of microseconds in a day, so 43200000000 of them make 0.5. A double near
  // 45000 days still resolves steps below one microsecond.
  return kUnixEpochDays +
         static_cast<double>(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 86400e6;
}

}  // namespace

struct TNist2::TWorker {
  // Shared with the starting thread.
  uint32_t NotifyTarget = 0;
  // Set by StopCheck and never cleared, since a new check gets a new worker. It is atomic because
  // both threads use it without Lock.
  std::atomic<bool> Stop{false};
  // Guards Valid, Difference, BestRoundTrip and ResultServer.
  std::mutex Lock;
  bool Valid = false;
  double Difference = 0;
  // In days, so the first reading wins unless it took a whole day.
  double BestRoundTrip = 1.0;
  std::string ResultServer;
  // Filled in before the thread starts and just read afterwards, so no lock is needed.
  std::vector<std::string> Servers;
  int ResolveMs = 10000, ConnectMs = 10000, ReadMs = 5000;

  // The worker thread's own.
  std::unique_ptr<TMsgTarget> Window;
  std::unique_ptr<TSocketEvents> Events;
  int Socket = -1;
  uint32_t Lookup = 0;
  size_t Index = 0;
  int Pass = 1;
  // The event the worker expects next. Handlers reset it to wtNone before acting, so a late socket
  // event, look-up answer or timer finds no match and is ignored.
  int Wait = wtNone;
  std::string Name;
  std::string Host;
  uint16_t Port = kTimePort;
  in_addr Address{};
  double T1 = 0;

  void Post(int32_t code, const std::string& text) {
    auto rec = std::make_shared<THookRec>();
    rec->Code = code;
    rec->Text = text;
    const uint32_t handle = HandleAdd(rec);
    // When posting fails, no window will fetch the record, so it is taken out of the table here
    // instead of staying there.
    if (!PostMsg(NotifyTarget, UM_NOTIFY, 0, handle, [handle] { HandleTake<THookRec>(handle); }))
      HandleTake<THookRec>(handle);
  }
  template <typename... Args>
  void Progress(const char* format, const Args&... args) {
    Post(ncProgress, fmt::sprintf(format, args...));
  }
  // Queues the step instead of calling it, so the current handler ends first and Proc can still
  // drop the step once Stop is set.
  void PostStep(int step) { PostMsg(Window->Handle(), UM_STEP, static_cast<uintptr_t>(step)); }

  void CloseSocket() {
    // The watcher goes before the descriptor is closed, so it is not left watching a number the
    // system may reuse for another socket.
    Events.reset();
    ::CloseSocket(Socket);
    Socket = -1;
  }

  // Runs on the worker thread as it stops. The timer and the look-up both refer to the window, so
  // they are cancelled before it is destroyed.
  void Shutdown() {
    if (Window) Window->KillTimer(kTimer);
    if (Lookup) CancelHostLookup(Lookup);
    Lookup = 0;
    CloseSocket();
    Window.reset();
  }

  void Proc(uint32_t msg, uintptr_t w, intptr_t l) {
    if (Stop) return;
    if (msg == UM_STEP) {
      Step(static_cast<int>(w));
    } else if (msg == UM_RESOLVED && Wait == wtResolving && static_cast<uint32_t>(w) == Lookup) {
      // Comparing the id above drops a late answer to a look-up that was already given up.
      Window->KillTimer(kTimer);
      Lookup = 0;
      Wait = wtNone;
      std::vector<in_addr> addresses;
      int error = static_cast<int>(l);
      if (error != 0 || !TakeHostLookup(static_cast<uint32_t>(w), addresses, error)) {
        Progress("Error resolving server %s (%d)", Name, error);
        PostStep(stServerDone);
        return;
      }
      Address = addresses.front();
      PostStep(stConnect);
    } else if (msg == WM_TIMER_MSG && w == kTimer) {
      OnTimer();
    }
  }

  // The wait decides what a timeout costs: a look-up or connection that stays silent gives up the
  // server, while missing data costs just this pass.
  void OnTimer() {
    Window->KillTimer(kTimer);
    const int wait = Wait;
    Wait = wtNone;
    if (wait == wtResolving) {
      Progress("Timed out resolving server %s", Name);
      CancelHostLookup(Lookup);
      Lookup = 0;
      PostStep(stServerDone);
    } else if (wait == wtConnecting) {
      Progress("Timed out connecting to server %s", Name);
      CloseSocket();
      PostStep(stServerDone);
    } else if (wait == wtReading) {
      Progress("Timed out waiting for data from server %s", Name);
      CloseSocket();
      PostStep(stPassDone);
    }
  }

  void OnSocket(int event) {
    if (Stop) return;
    if (Wait == wtConnecting && event == seWrite) {
      Window->KillTimer(kTimer);
      Wait = wtNone;
      // A socket also turns writable when its connection fails, so the pending error decides which
      // of the two happened.
      if (const int error = PendingSocketError(Socket); error != 0) {
        Progress("Connection to server %s failed (%d)", Name, error);
        CloseSocket();
        PostStep(stPassDone);
        return;
      }
      // A connected socket stays writable, so this watch would keep reporting while the worker
      // waits for data.
      Events->WatchWrite(false);
      Step(stConnected);
    } else if (Wait == wtReading && event == seRead) {
      Window->KillTimer(kTimer);
      Wait = wtNone;
      uint8_t bytes[4];
      const ssize_t n = ::recv(Socket, bytes, sizeof bytes, 0);
      // Saved at once, because the calls below may change errno before it is reported.
      const int error = errno;
      // Taken before the socket is closed and any text is built, so that work does not lengthen
      // the measured round trip.
      const double t2 = NowPrecise();
      CloseSocket();
      if (n < 0)
        Progress("Error reading data from server %s (%d)", Name, error);
      else if (n == 0)
        Progress("Connection to server %s closed (%d)", Name, 0);
      else if (n < 4)
        Progress("Error reading enough data from server %s", Name);
      else
        Evaluate(bytes, t2);
      PostStep(stPassDone);
    }
  }

  // Takes the server's time, sent high byte first, to belong to the middle of the interval T1 to
  // t2. With T1 at 10:00:00.0, t2 at 10:00:00.4 and a server time of 10:00:05, the difference is
  // 4.8 seconds, held in days. A slower reading than the best one changes nothing.
  void Evaluate(const uint8_t* bytes, double t2) {
    const uint32_t seconds = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    const double roundTrip = t2 - T1;
    std::lock_guard<std::mutex> guard(Lock);
    if (roundTrip < BestRoundTrip) {
      BestRoundTrip = roundTrip;
      ResultServer = Name;
      Difference = TimeProtocolToDateTime(seconds) - (T1 + t2) / 2;
      Valid = true;
    }
  }

  bool HasResult() {
    std::lock_guard<std::mutex> guard(Lock);
    return Valid;
  }

  void Step(int step) {
    switch (step) {
      case stNextServer:
        // An empty server list also ends here, so the check finishes without a result.
        if (Index >= Servers.size()) {
          Step(stFinished);
          return;
        }
        // Name keeps the whole entry, port included, for the progress lines and the result; Host
        // and Port are what the connection uses.
        Name = Servers[Index];
        SplitHostPort(Name, kTimePort, Host, Port);
        Pass = 1;
        if (ParseDottedIPv4(Host, Address)) {
          Step(stConnect);
          return;
        }
        Progress("Resolving server %s", Name);
        Lookup = StartHostLookup(Host, Window->Handle(), UM_RESOLVED);
        if (Lookup == 0) {
          Progress("Unable to resolve server %s", Name);
          PostStep(stServerDone);
          return;
        }
        Wait = wtResolving;
        Window->SetTimer(kTimer, ResolveMs);
        return;
      case stServerDone:
        ++Index;
        // With two servers and no reading, Index goes from 0 to 1 and the second is tried; after
        // that it is 2 and the check finishes.
        PostStep(!HasResult() && Index < Servers.size() ? stNextServer : stFinished);
        return;
      case stFinished:
        Post(ncFinished, {});
        return;
      case stConnect: {
        Socket = OpenTcpSocket();
        if (Socket < 0) {
          Post(ncNetworkError, ErrorRecToStr(TDoErrorRec{5078, 0, fmt::sprintf("Time check unable to create socket (%d)", errno)}));
          Step(stFinished);
          return;
        }
        Events = std::make_unique<TSocketEvents>(Socket, [this](int event) { OnSocket(event); });
        const sockaddr_in to = MakeSockAddr(Address, Port);
        // The socket does not block, so success at once is the rare case; EINPROGRESS below is the
        // normal one, and OnSocket completes it.
        if (::connect(Socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
          Step(stConnected);
          return;
        }
        if (errno != EINPROGRESS) {
          Progress("Unable to start connection to server %s (%d)", Name, errno);
          CloseSocket();
          PostStep(stServerDone);
          return;
        }
        Progress("Contacting Internet Time Server %s (pass %d)", Name, Pass);
        Wait = wtConnecting;
        Events->WatchWrite(true);
        Window->SetTimer(kTimer, ConnectMs);
        return;
      }
      case stPassDone:
        // Passes 1 and 2 lead to another connection to the same address. After the third, a
        // reading from any pass ends the check, otherwise the next server is tried.
        ++Pass;
        if (Pass <= 3)
          PostStep(stConnect);
        else
          PostStep(HasResult() ? stFinished : stServerDone);
        return;
      case stConnected:
        // The clock starts once the connection stands, so the time spent connecting is not part of
        // the round trip.
        T1 = NowPrecise();
        Wait = wtReading;
        Events->WatchRead(true);
        Window->SetTimer(kTimer, ReadMs);
        return;
      default:
        return;
    }
  }
};

double TimeProtocolToDateTime(uint32_t seconds) {
  // Counts below 2^31 belong to the era that began on 2036-02-07 06:28:16.
  const double since1900 = seconds >= 0x80000000u ? static_cast<double>(seconds) : static_cast<double>(seconds) + 4294967296.0;
  // The 2.0 is 1900-01-01 counted from 1899-12-30. A count of 0 becomes 4294967296 / 86400 + 2,
  // about 49712.27, which is in 2036; 0x80000000 gives about 24857.13, in January 1968.
  return since1900 / 86400.0 + 2.0;
}

bool SetSystemClock(double utc) {
  int64_t ms = 0;
  if (!DateTimeToUnixMs(utc, ms)) {
    // No system call has failed at this point, so EINVAL stands in as the error number.
    SetLastErr(5077, 0, fmt::sprintf("Time check cannot change the system time (%d)", EINVAL));
    return false;
  }
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ms / 1000);
  // The remainder becomes nanoseconds: 1500 ms gives 1 second and 500000000 ns.
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000;
  if (::clock_settime(CLOCK_REALTIME, &ts) != 0) {
    SetLastErr(5077, 0, fmt::sprintf("Time check cannot change the system time (%d)", errno));
    return false;
  }
  return true;
}

void SetClockSetter(TClockSetter setter) {
  std::lock_guard<std::mutex> guard(gSetterLock);
  gSetter = std::move(setter);
}

bool LoadTimeServerList(TRegRoot root, const std::string& keyPath, std::vector<std::string>& list) {
  list.clear();
  TRegistry reg(root);
  if (!reg.OpenKey(keyPath, true)) return false;
  for (int i = 0;; ++i) {
    std::string value;
    if (!reg.ReadString(fmt::sprintf("ts%d", i), value)) break;
    value = Trim(value);
    if (value.empty()) break;
    list.push_back(value);
  }
  if (list.empty()) {
    int i = 0;
    for (const char* server : kBuiltInServers) {
      list.emplace_back(server);
      reg.WriteString(fmt::sprintf("ts%d", i++), server);
    }
  }
  return true;
}

void ClockResultText(bool valid, double difference, double roundTrip, bool& differs, std::string& text) {
  differs = false;
  if (!valid) {
    text = "Time difference could not be calculated - try again later";
    return;
  }
  // Differences are in days, so 0.00001 (0.864 seconds) counts as agreement, while exactly one
  // second does not.
  if (std::fabs(difference) * 86400.0 < 1.0) {
    text = "PC Time and Internet Server Time agree within 1 second";
    return;
  }
  differs = true;
  // The server's time may belong to any moment of the round trip, so half of it is the
  // uncertainty: 0.4 seconds gives 0.2.
  text = fmt::sprintf(difference > 0 ? "Your PC time is %s slow (\xC2\xB1%.1f sec)" : "Your PC time is %s fast (\xC2\xB1%.1f sec)",
                      FormatDuration(difference), roundTrip * 86400.0 / 2);
}

// An idle worker from the start lets the getters use fWorker without a null test before the first
// check.
TNist2::TNist2() : fWorker(std::make_shared<TWorker>()) {}

TNist2::~TNist2() { StopCheck(); }

bool TNist2::StartCheck() {
  // The thread outlives the finished notification, so a new check needs StopCheck first.
  if (fThread) return false;
  fWindow = std::make_unique<TMsgTarget>(
      [this](uint32_t msg, uintptr_t, intptr_t l) {
        if (msg != UM_NOTIFY) return;
        std::shared_ptr<THookRec> rec = HandleTake<THookRec>(static_cast<uint32_t>(l));
        if (rec && OnNotify) OnNotify(this, rec->Code, rec->Data, rec->Text);
      },
      "TNist2.MainWndProc");
  auto worker = std::make_shared<TWorker>();
  worker->NotifyTarget = fWindow->Handle();
  worker->Servers = Servers;
  worker->ResolveMs = fResolveMs;
  worker->ConnectMs = fConnectMs;
  worker->ReadMs = fReadMs;
  fWorker = worker;

  TMsgThread::TOptions options;
  options.Name = "Nist";
  // The thread keeps its state alive by itself, even if it had to be
  // abandoned by a stop that gave up waiting.
  options.OnStart = [worker] {
    SetTraceName("Nist");
    // The window's callback holds a plain pointer: the worker owns the window, and a shared
    // pointer here would make a cycle that keeps both alive.
    worker->Window = std::make_unique<TMsgTarget>(
        [w = worker.get()](uint32_t msg, uintptr_t wp, intptr_t lp) { w->Proc(msg, wp, lp); }, "TNist2.ThreadWndProc");
  };
  options.OnStop = [worker] {
    worker->Shutdown();
    ClearLastErr();
  };
  fThread = std::make_unique<TMsgThread>(std::move(options));
  if (!fThread->Start() || !worker->Window) {
    SetLastErr(5079, 0, fmt::sprintf("Time check unable to initialize socket (%d)", EAGAIN));
    // Dropping both lets a later StartCheck try again.
    fThread.reset();
    fWindow.reset();
    return false;
  }
  worker->PostStep(stNextServer);
  return true;
}

void TNist2::StopCheck() {
  if (!fThread) return;
  // Set before the wait, so steps still queued are ignored and the thread can end sooner.
  fWorker->Stop = true;
  StopThread("nist", fThread, 5000);
  fWindow.reset();
}

void TNist2::GetResultText(bool& differs, std::string& text) const {
  if (fWorker->Stop) {
    differs = false;
    text.clear();
    return;
  }
  std::lock_guard<std::mutex> guard(fWorker->Lock);
  ClockResultText(fWorker->Valid, fWorker->Difference, fWorker->BestRoundTrip, differs, text);
}

bool TNist2::SetPCTime() {
  double difference;
  {
    std::lock_guard<std::mutex> guard(fWorker->Lock);
    difference = fWorker->Difference;
  }
  // Zero means there is no reading yet or the difference was already applied.
  if (difference == 0) return false;
  TClockSetter setter;
  {
    // The setter is copied so that it runs without the lock held.
    std::lock_guard<std::mutex> guard(gSetterLock);
    setter = gSetter;
  }
  // Uses the time now, not that of the reading: a difference of 4.8 seconds applied at 10:01:00
  // sets 10:01:04.8.
  const double target = NowPrecise() + difference;
  if (!(setter ? setter(target) : SetSystemClock(target))) return false;
  {
    std::lock_guard<std::mutex> guard(fWorker->Lock);
    // Keeps a second call from moving the clock twice. Valid stays true, so the result text then
    // reports agreement.
    fWorker->Difference = 0;
  }
  if (OnNotify) OnNotify(this, ncProgress, 0, "PC Time changed to Internet Server Time");
  return true;
}

bool TNist2::Valid() const {
  std::lock_guard<std::mutex> guard(fWorker->Lock);
  return fWorker->Valid;
}

double TNist2::Difference() const {
  std::lock_guard<std::mutex> guard(fWorker->Lock);
  return fWorker->Difference;
}

double TNist2::BestRoundTrip() const {
  std::lock_guard<std::mutex> guard(fWorker->Lock);
  return fWorker->BestRoundTrip;
}

std::string TNist2::ResultServer() const {
  std::lock_guard<std::mutex> guard(fWorker->Lock);
  return fWorker->ResultServer;
}

// StartCheck copies these values, so a check already running keeps its old ones.
void TNist2::SetTimeouts(int resolveMs, int connectMs, int readMs) {
  fResolveMs = resolveMs;
  fConnectMs = connectMs;
  fReadMs = readMs;
}
