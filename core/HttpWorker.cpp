/*
 * Connects libcurl's multi-socket interface to the Qt event loop of a worker thread. libcurl
 * reports through SocketChanged and TimerChanged what it waits for, these set up notifiers and a
 * timer, and when one fires Drive lets libcurl proceed and hands finished transfers to their
 * handlers. The multi handle, the maps and the Qt objects belong to the worker thread and are used
 * without a lock; other threads enter through Run, which posts to the Context object. Open must
 * have succeeded before tasks are accepted.
 */
#include "core/HttpWorker.h"

#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "platform/Messages.h"

namespace {

// Several workers may start at the same time on different threads; call_once makes the later ones
// wait until the global setup is complete.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct THttpWorker::TImpl {
  std::unique_ptr<TMsgThread> Thread;
  // Atomic because other threads read it in Start, Started and Run while the worker sets it.
  std::atomic<bool> Ready{false};
  // Worker thread only from here on.
  QObject* Context = nullptr;
  QTimer* Timer = nullptr;
  CURLM* Multi = nullptr;
  // The notifiers are children of Context; the map only points to them.
  std::map<curl_socket_t, std::pair<QSocketNotifier*, QSocketNotifier*>> Notifiers;  // read, write
  // Holds each transfer from Add until it ends or is removed; the easy handles stay the property
  // of the caller.
  std::map<CURL*, TDone> Transfers;

  // Runs on the worker thread, so the objects made here belong to that thread's event loop. Ready
  // is set last, when everything a task may use exists; without a multi handle it stays false.
  void Open() {
    InitCurlOnce();
    Multi = curl_multi_init();
    if (!Multi) return;
    Context = new QObject;
    Timer = new QTimer(Context);
    Timer->setSingleShot(true);
    QObject::connect(Timer, &QTimer::timeout, Context, [this] { Drive(CURL_SOCKET_TIMEOUT, 0); });
    curl_multi_setopt(Multi, CURLMOPT_SOCKETFUNCTION, &TImpl::SocketChanged);
    curl_multi_setopt(Multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(Multi, CURLMOPT_TIMERFUNCTION, &TImpl::TimerChanged);
    curl_multi_setopt(Multi, CURLMOPT_TIMERDATA, this);
    Ready = true;
  }

  void Close() {
    Ready = false;
    // The handles leave while the context and timer still exist, since libcurl may call
    // SocketChanged or TimerChanged during removal.
    for (auto& [easy, done] : Transfers) curl_multi_remove_handle(Multi, easy);
    Transfers.clear();
    Notifiers.clear();  // their objects go with the context
    delete Context;
    Context = nullptr;
    if (Multi) curl_multi_cleanup(Multi);
    Multi = nullptr;
  }

  void Drive(curl_socket_t socket, int events) {
    int running = 0;
    curl_multi_socket_action(Multi, socket, events, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(Multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      // The handle and the result are copied now, because the message is no longer valid once the
      // handle has been removed.
      CURL* easy = msg->easy_handle;
      const CURLcode result = msg->data.result;
      auto found = Transfers.find(easy);
      if (found == Transfers.end()) continue;
      // The entry and the handle are gone before the handler runs, so it may free the handle or
      // add it again.
      TDone done = std::move(found->second);
      Transfers.erase(found);
      curl_multi_remove_handle(Multi, easy);
      if (done) done(easy, result);
    }
  }

  static int SocketChanged(CURL*, curl_socket_t socket, int what, void* user, void*) {
    auto* self = static_cast<TImpl*>(user);
    auto retire = [](QSocketNotifier*& notifier) {
      if (!notifier) return;
      notifier->setEnabled(false);
      // libcurl can call this from Drive, which may be running inside this notifier's own signal;
      // deleting it at once would destroy the sender during its emission.
      notifier->deleteLater();
      notifier = nullptr;
    };
    if (what == CURL_POLL_REMOVE) {
      auto found = self->Notifiers.find(socket);
      if (found != self->Notifiers.end()) {
        retire(found->second.first);
        retire(found->second.second);
        self->Notifiers.erase(found);
      }
      return 0;
    }
    auto& [reader, writer] = self->Notifiers[socket];
    auto watch = [&](QSocketNotifier*& notifier, QSocketNotifier::Type type, int events, bool on) {
      if (!on) {
        // An unwanted direction is only disabled, ready to be enabled again when libcurl changes
        // direction.
        if (notifier) notifier->setEnabled(false);
        return;
      }
      if (notifier) return notifier->setEnabled(true);
      notifier = new QSocketNotifier(socket, type, self->Context);
      QObject::connect(notifier, &QSocketNotifier::activated, self->Context,
                       [self, socket, events] { self->Drive(socket, events); });
    };
    watch(reader, QSocketNotifier::Read, CURL_CSELECT_IN, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    watch(writer, QSocketNotifier::Write, CURL_CSELECT_OUT, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
    return 0;
  }

  // A negative timeout means no timer is wanted. Zero still goes through the timer, because
  // libcurl must not be called again from within its callback. The cap of 2^30 ms, about 12 days,
  // keeps the value within an int.
  static int TimerChanged(CURLM*, long timeoutMs, void* user) {
    auto* self = static_cast<TImpl*>(user);
    if (timeoutMs < 0)
      self->Timer->stop();
    else
      self->Timer->start(static_cast<int>(std::min<long>(timeoutMs, 1 << 30)));
    return 0;
  }
};

THttpWorker::THttpWorker(std::string threadName) : fImpl(std::make_unique<TImpl>()) {
  TMsgThread::TOptions options;
  options.Name = std::move(threadName);
  TImpl* impl = fImpl.get();
  options.OnStart = [impl] { impl->Open(); };
  options.OnStop = [impl] { impl->Close(); };
  fImpl->Thread = std::make_unique<TMsgThread>(std::move(options));
}

THttpWorker::~THttpWorker() { Stop(); }

void THttpWorker::Stop() {
  fImpl->Thread.reset();  // the loop ends, OnStop closes the transfers
}

// False after Stop too, as the thread object is gone and cannot be started again.
bool THttpWorker::Start() {
  if (!fImpl->Thread || !fImpl->Thread->Start()) return false;
  return fImpl->Ready;
}

bool THttpWorker::Started() const { return fImpl->Ready; }

// Queued even when called on the worker itself, so a task never runs nested inside the current
// one.
bool THttpWorker::Run(std::function<void()> task) {
  if (!fImpl->Ready || !fImpl->Context) return false;
  return QMetaObject::invokeMethod(fImpl->Context, std::move(task), Qt::QueuedConnection);
}

bool THttpWorker::Add(CURL* easy, TDone done) {
  if (!fImpl->Multi || curl_multi_add_handle(fImpl->Multi, easy) != CURLM_OK) return false;
  // Recording after the add is early enough: completion is only reported by Drive, which runs
  // later from the event loop.
  fImpl->Transfers[easy] = std::move(done);
  return true;
}

void THttpWorker::Remove(CURL* easy) {
  // The erase count makes this a no-op for a handle that has already finished or was never added.
  if (fImpl->Transfers.erase(easy) > 0) curl_multi_remove_handle(fImpl->Multi, easy);
}

int THttpWorker::Running() const { return static_cast<int>(fImpl->Transfers.size()); }
