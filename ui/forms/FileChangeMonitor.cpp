/*
 * Watches paths on a thread of its own and posts a message to the registered windows when one
 * changes. Public calls are carried to that thread and run there, so the watch list and the Qt
 * watcher need no lock. A watch ends with its first change, and a caller who wants to hear of the
 * next one must add it again. The monitor is shared, and its thread is stopped when the last
 * holder lets go.
 */
#include "ui/forms/FileChangeMonitor.h"

#include <QFileSystemWatcher>
#include <QString>
#include <algorithm>
#include <mutex>
#include <vector>

#include "core/ThreadBlock.h"
#include "core/ThreadCall.h"
#include "core/Threads.h"
#include "platform/HandleTable.h"
#include "platform/Messages.h"

namespace {

// The thread message that carries a call record to the monitor's thread.
constexpr uint32_t UM_MONITOR_CALL = 0x0800;
// How long the last release waits for the thread.
constexpr int kStopSeconds = 10;

struct TChangeTarget {
  uint32_t Window;
  uint32_t Message;
  int32_t Param;
};

// Targets that ask for the same path and filter share one item, and with it one handle.
struct TFileChangeItem {
  std::string Path;
  uint8_t Filter = 0;
  uint32_t Handle = 0;
  std::vector<TChangeTarget> Targets;
};

// Everything the monitor's thread owns; made and freed on that thread.
struct TMonitorState {
  std::unique_ptr<QFileSystemWatcher> Watcher;
  std::vector<std::shared_ptr<TFileChangeItem>> Watches;

  // Watches with different filters can share a path, which the Qt watcher holds only once.
  bool PathWatched(const std::string& path) const {
    return std::any_of(Watches.begin(), Watches.end(), [&](const auto& w) { return w->Path == path; });
  }

  void EndWatch(size_t index) {
    // The path is copied because erasing the item may free it, and it is still needed to see
    // whether another watch uses it.
    const std::string path = Watches[index]->Path;
    THandleTable::Global().Remove(Watches[index]->Handle);
    Watches.erase(Watches.begin() + static_cast<std::ptrdiff_t>(index));
    if (!PathWatched(path)) Watcher->removePath(QString::fromStdString(path));
  }

  // The folder changed: every watch on it tells its targets once and ends.
  void Fired(const QString& changed) {
    const std::string path = changed.toStdString();
    // Runs backwards because EndWatch erases the current entry; only entries already visited move
    // down.
    for (size_t i = Watches.size(); i-- > 0;) {
      if (Watches[i]->Path != path) continue;
      // Casting the parameter through uint32_t avoids sign extension: -1 is sent as 0xFFFFFFFF on
      // 64-bit systems too. The watch may already have ended when the message is read.
      for (const TChangeTarget& target : Watches[i]->Targets)
        PostMsg(target.Window, target.Message, static_cast<uintptr_t>(static_cast<uint32_t>(target.Param)),
                static_cast<intptr_t>(Watches[i]->Handle));
      EndWatch(i);
    }
  }

  // Returns 0 when the path cannot be watched. Registering the same target twice stores it twice,
  // so it gets two messages and needs two removals.
  uint32_t Add(const std::string& path, uint8_t filter, const TChangeTarget& target) {
    for (const auto& watch : Watches)
      if (watch->Path == path && watch->Filter == filter) {
        watch->Targets.push_back(target);
        return watch->Handle;
      }
    // addPath also fails for a path it already holds, so it is called only for a new one.
    if (!PathWatched(path) && !Watcher->addPath(QString::fromStdString(path))) return 0;
    auto watch = std::make_shared<TFileChangeItem>();
    watch->Path = path;
    watch->Filter = filter;
    watch->Targets.push_back(target);
    watch->Handle = THandleTable::Global().Add(watch);
    Watches.push_back(watch);
    return watch->Handle;
  }

  // Drops one target and ends the watch with the last. If a handle has targets with parameters 5
  // and 7, removing 5 keeps the watch and removing 7 then ends it. An unknown handle, such as that
  // of a watch that has fired, is ignored.
  void Remove(uint32_t handle, int32_t param) {
    for (size_t i = 0; i < Watches.size(); ++i) {
      if (Watches[i]->Handle != handle) continue;
      auto& targets = Watches[i]->Targets;
      const auto found = std::find_if(targets.begin(), targets.end(), [&](const TChangeTarget& t) { return t.Param == param; });
      if (found != targets.end()) targets.erase(found);
      if (targets.empty()) EndWatch(i);
      return;
    }
  }

  void Clear() {
    while (!Watches.empty()) EndWatch(Watches.size() - 1);
  }
};

class TFileChangeMonitor : public IFileChangeMonitor {
 public:
  TFileChangeMonitor() {
    TMsgThread::TOptions options;
    options.Name = "FileChange";
    options.OnStart = [this] {
      SetTraceName("FileChange");
      fState = std::make_unique<TMonitorState>();
      // The watcher is created here so that it belongs to the monitor's thread. As it is also the
      // context object of both connections, Fired runs on that thread as well.
      fState->Watcher = std::make_unique<QFileSystemWatcher>();
      TMonitorState* state = fState.get();
      QObject::connect(fState->Watcher.get(), &QFileSystemWatcher::directoryChanged, fState->Watcher.get(),
                       [state](const QString& path) { state->Fired(path); });
      QObject::connect(fState->Watcher.get(), &QFileSystemWatcher::fileChanged, fState->Watcher.get(),
                       [state](const QString& path) { state->Fired(path); });
    };
    options.OnMessage = [](uint32_t msg, uintptr_t, intptr_t l) {
      if (msg == UM_MONITOR_CALL) ExecuteThreadCall(static_cast<uint32_t>(l));
    };
    options.OnStop = [this] {
      if (!fState) return;
      // Clearing takes the handles out of the global table, which destroying the state alone would
      // not do.
      fState->Clear();
      fState.reset();
    };
    fThread = std::make_unique<TMsgThread>(std::move(options));
  }

  // The thread is stopped in the destructor's body, while the members that its stop handler uses
  // still exist.
  ~TFileChangeMonitor() override { StopThread("FileChange", fThread, kStopSeconds); }

  bool Start() { return fThread->Start(); }
  uint32_t ThreadId() const { return fThread ? fThread->ThreadId() : 0; }

  bool Add(const std::string& path, uint8_t filter, uint32_t window, uint32_t message, int32_t param,
           uint32_t& handle) override {
    handle = 0;
    if (path.empty()) return false;
    const TChangeTarget target{window, message, param};
    // The handle travels as a signed number and is cast back, so a value with the top bit set
    // returns unchanged. An empty path was refused above without a call to the thread.
    handle = static_cast<uint32_t>(Call("FileChange.Add", [&] { return static_cast<int32_t>(fState->Add(path, filter, target)); }));
    return handle != 0;
  }

  void Remove(uint32_t handle, int32_t param) override {
    Call("FileChange.Remove", [&] {
      fState->Remove(handle, param);
      return 1;
    });
  }

  void Clear() override {
    Call("FileChange.Clear", [&] {
      fState->Clear();
      return 1;
    });
  }

  size_t WatchCount() override {
    return static_cast<size_t>(Call("FileChange.Count", [&] { return static_cast<int32_t>(fState->Watches.size()); }));
  }

 private:
  // The routine is captured by reference, which relies on CallOnThread returning only once it has
  // the result.
  int32_t Call(const char* name, const std::function<int32_t()>& routine) {
    TThreadCallOptions options;
    options.Name = name;
    return CallOnThread(ThreadId(), UM_MONITOR_CALL, [&routine](void*, int32_t) { return routine(); }, this, 0, options);
  }

  std::unique_ptr<TMsgThread> fThread;
  std::unique_ptr<TMonitorState> fState;  // touched only on the monitor's thread
};

std::mutex gMonitorLock;
// Being weak, this does not keep the monitor alive; only its callers do.
std::weak_ptr<TFileChangeMonitor> gMonitor;

}  // namespace

// The lock covers both the lookup and the start, so two callers at once cannot start two threads.
// After a failed start nothing is stored, and the next call tries again.
std::shared_ptr<IFileChangeMonitor> GetFileChangeMonitor() {
  std::lock_guard<std::mutex> guard(gMonitorLock);
  if (auto monitor = gMonitor.lock()) return monitor;
  auto monitor = std::make_shared<TFileChangeMonitor>();
  if (!monitor->Start()) return nullptr;
  gMonitor = monitor;
  return monitor;
}

// Gives 0 when no monitor is alive and never starts one.
uint32_t FileChangeMonitorThreadId() {
  std::lock_guard<std::mutex> guard(gMonitorLock);
  auto monitor = gMonitor.lock();
  return monitor ? monitor->ThreadId() : 0;
}
