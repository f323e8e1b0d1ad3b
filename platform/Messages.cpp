#include "platform/Messages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include <openssl/crypto.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/AwakeDispatcher.h"
#include "platform/HandleTable.h"
#include "platform/StallMarks.h"

namespace {

int MsgEventType() {
  static const int type = QEvent::registerEventType();
  return type;
}

// Wakes a thread's loop for one pass and carries nothing (WakeTargetThread).
int WakeEventType() {
  static const int type = QEvent::registerEventType();
  return type;
}

std::mutex gExceptionLock;
std::shared_ptr<TMsgExceptionHandler> gExceptionHandler;

thread_local uint32_t tCurrentThreadId = 0;

// Messages posted to one thread and not yet delivered or dropped: while
// there are any, the thread is awake or being woken.
using TPendingCount = std::atomic<int>;

std::shared_ptr<TPendingCount> ThreadPendingCount(QThread* thread) {
  static std::mutex lock;
  static std::map<QThread*, std::weak_ptr<TPendingCount>> counts;
  std::lock_guard<std::mutex> guard(lock);
  std::erase_if(counts, [](const auto& entry) { return entry.second.expired(); });
  std::weak_ptr<TPendingCount>& slot = counts[thread];
  std::shared_ptr<TPendingCount> count = slot.lock();
  if (!count) {
    count = std::make_shared<TPendingCount>(0);
    slot = count;
  }
  return count;
}

// One posted message. A message destroyed without having been delivered
// (its target was destroyed first) runs its drop callback.
class TMsgEvent : public QEvent {
 public:
  TMsgEvent(uint32_t msg, uintptr_t wParam, intptr_t lParam, std::function<void()> onDropped,
            std::shared_ptr<TPendingCount> pending)
      : QEvent(static_cast<QEvent::Type>(MsgEventType())),
        Msg(msg), WParam(wParam), LParam(lParam), OnDropped(std::move(onDropped)), Pending(std::move(pending)) {
    ++*Pending;
  }
  ~TMsgEvent() override {
    --*Pending;
    if (!Delivered && OnDropped) {
      try {
        OnDropped();
      } catch (...) {
      }
    }
  }
  uint32_t Msg;
  uintptr_t WParam;
  intptr_t LParam;
  std::function<void()> OnDropped;
  std::shared_ptr<TPendingCount> Pending;  // of the target's thread
  bool Delivered = false;
};

class TTargetObject;

}  // namespace

struct TMsgTarget::TCore {
  std::mutex M;                    // guards Obj against posting while destroying
  TTargetObject* Obj = nullptr;    // null once the target is destroyed
  std::atomic<bool> Closed{false};
  QThread* Thread = nullptr;
  std::shared_ptr<TPendingCount> ThreadPending;  // the messages on their way to Thread
  std::string Name;
  const char* StallName = nullptr;  // Name, lasting, for the stall watchdog's marks
  TMessageProc Proc;
  TMsgExceptionHandler OnException;
  int InProc = 0;                                  // owner thread only
  std::map<uintptr_t, int> Timers;                 // our id -> Qt timer id (owner thread only)
};

namespace {

void ReportException(TMsgTarget::TCore& core, const std::string& what, uint32_t msg, uintptr_t w, intptr_t l) {
  if (core.OnException) {
    try {
      core.OnException(what, msg, w, l);
    } catch (...) {
    }
    return;
  }
  std::shared_ptr<TMsgExceptionHandler> handler;
  {
    std::lock_guard<std::mutex> guard(gExceptionLock);
    handler = gExceptionHandler;
  }
  if (handler && *handler) {
    try {
      (*handler)(what, msg, w, l);
    } catch (...) {
    }
  }
}

void Invoke(TMsgTarget::TCore& core, uint32_t msg, uintptr_t w, intptr_t l) {
  if (!core.Proc) return;
  const TStallMark mark("message", core.StallName, msg);
  ++core.InProc;
  try {
    core.Proc(msg, w, l);
  } catch (const std::exception& e) {
    ReportException(core, e.what(), msg, w, l);
  } catch (...) {
    ReportException(core, "unknown exception", msg, w, l);
  }
  --core.InProc;
}

class TTargetObject : public QObject {
 public:
  explicit TTargetObject(std::shared_ptr<TMsgTarget::TCore> core) : fCore(std::move(core)) {
    if (!fCore->Name.empty()) setObjectName(QString::fromStdString(fCore->Name));
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == WakeEventType()) return true;
    if (e->type() == MsgEventType()) {
      auto* m = static_cast<TMsgEvent*>(e);
      if (fCore->Closed.load()) return true;  // dropped: the event's destructor reports it
      m->Delivered = true;
      std::shared_ptr<TMsgTarget::TCore> keep = fCore;  // the procedure may destroy the target
      Invoke(*keep, m->Msg, m->WParam, m->LParam);
      return true;
    }
    if (e->type() == QEvent::Timer) {
      if (fCore->Closed.load()) return true;
      int qtId = static_cast<QTimerEvent*>(e)->timerId();
      for (const auto& [id, q] : fCore->Timers) {
        if (q == qtId) {
          std::shared_ptr<TMsgTarget::TCore> keep = fCore;
          Invoke(*keep, WM_TIMER_MSG, id, 0);
          return true;
        }
      }
      return true;
    }
    return QObject::event(e);
  }

 private:
  std::shared_ptr<TMsgTarget::TCore> fCore;
};

}  // namespace

void SetMsgExceptionHandler(TMsgExceptionHandler handler) {
  std::lock_guard<std::mutex> guard(gExceptionLock);
  gExceptionHandler = handler ? std::make_shared<TMsgExceptionHandler>(std::move(handler)) : nullptr;
}

// ---------------------------------------------------------------------------
// TMsgTarget

TMsgTarget::TMsgTarget(TMessageProc proc, std::string name) : fCore(std::make_shared<TCore>()) {
  fCore->Thread = QThread::currentThread();
  fCore->ThreadPending = ThreadPendingCount(fCore->Thread);
  fCore->Name = std::move(name);
  if (!fCore->Name.empty()) fCore->StallName = LastingName(fCore->Name);
  fCore->Proc = std::move(proc);
  fCore->Obj = new TTargetObject(fCore);
  fHandle = HandleAdd(fCore);
}

TMsgTarget::~TMsgTarget() {
  TTargetObject* obj;
  {
    std::lock_guard<std::mutex> guard(fCore->M);
    obj = fCore->Obj;
    fCore->Obj = nullptr;
    fCore->Closed = true;
  }
  HandleRemove(fHandle);
  if (!obj) return;
  const bool own = QThread::currentThread() == fCore->Thread;
  if (own) {
    for (const auto& [id, q] : fCore->Timers) obj->killTimer(q);
    fCore->Timers.clear();
  }
  if (own && fCore->InProc == 0) {
    delete obj;  // drops the pending messages
  } else if (!own && fCore->Thread && fCore->Thread->isFinished()) {
    delete obj;  // nobody delivers on a finished thread
  } else {
    obj->deleteLater();  // inside its own procedure, or from another thread
  }
}

void TMsgTarget::Close() {
  TTargetObject* obj;
  {
    std::lock_guard<std::mutex> guard(fCore->M);
    if (fCore->Closed) return;
    fCore->Closed = true;
    obj = fCore->Obj;
  }
  // No post can land any more; drop what is queued (only the owner thread
  // may touch the queue of its object safely while it delivers).
  if (obj && IsOwnerThread()) QCoreApplication::removePostedEvents(obj, MsgEventType());
}

const std::string& TMsgTarget::Name() const { return fCore->Name; }
QThread* TMsgTarget::Thread() const { return fCore->Thread; }
bool TMsgTarget::IsOwnerThread() const { return QThread::currentThread() == fCore->Thread; }
void TMsgTarget::SetExceptionHandler(TMsgExceptionHandler handler) { fCore->OnException = std::move(handler); }

bool TMsgTarget::SetTimer(uintptr_t id, int ms) {
  if (!IsOwnerThread() || !fCore->Obj || ms < 0) return false;
  KillTimer(id);
  int q = fCore->Obj->startTimer(ms);
  if (q == 0) return false;
  fCore->Timers[id] = q;
  return true;
}

bool TMsgTarget::KillTimer(uintptr_t id) {
  if (!IsOwnerThread() || !fCore->Obj) return false;
  auto it = fCore->Timers.find(id);
  if (it == fCore->Timers.end()) return false;
  fCore->Obj->killTimer(it->second);
  fCore->Timers.erase(it);
  return true;
}

// ---------------------------------------------------------------------------
// Posting

namespace {

// Qt's queue of the receiver's thread takes the event under Qt's own lock.
// A call of its own, never inlined, so that a race checker's report on that
// queue names this hand-over: Qt is not built with the checker, and its own
// frames show in such a report without names (scripts/tsan.supp).
[[gnu::noinline]] void HandToQtQueue(QObject* receiver, QEvent* event) {
  QCoreApplication::postEvent(receiver, event, Qt::NormalEventPriority);
}

}  // namespace

bool PostMsg(uint32_t handle, uint32_t msg, uintptr_t wParam, intptr_t lParam, std::function<void()> onDropped) {
  std::shared_ptr<TMsgTarget::TCore> core = HandleLookup<TMsgTarget::TCore>(handle);
  if (!core) return false;
  std::lock_guard<std::mutex> guard(core->M);
  if (!core->Obj || core->Closed) return false;
  if (core->Thread && core->Thread->isFinished()) return false;
  HandToQtQueue(core->Obj, new TMsgEvent(msg, wParam, lParam, std::move(onDropped), core->ThreadPending));
  return true;
}

bool WakeTargetThread(uint32_t handle) {
  std::shared_ptr<TMsgTarget::TCore> core = HandleLookup<TMsgTarget::TCore>(handle);
  if (!core) return false;
  std::lock_guard<std::mutex> guard(core->M);
  if (!core->Obj || core->Closed) return false;
  if (core->Thread && core->Thread->isFinished()) return false;
  if (core->ThreadPending->load() > 0) return true;  // a message on its way wakes it anyway
  HandToQtQueue(core->Obj, new QEvent(static_cast<QEvent::Type>(WakeEventType())));
  return true;
}

bool IsMsgTarget(uint32_t handle) {
  std::shared_ptr<TMsgTarget::TCore> core = HandleLookup<TMsgTarget::TCore>(handle);
  return core && !core->Closed.load();
}

QThread* MsgTargetThread(uint32_t handle) {
  std::shared_ptr<TMsgTarget::TCore> core = HandleLookup<TMsgTarget::TCore>(handle);
  return core && !core->Closed.load() ? core->Thread : nullptr;
}

uint32_t CurrentMsgThreadId() { return tCurrentThreadId; }

void ProcessMessages(int maxMs) {
  QCoreApplication::sendPostedEvents();
  if (maxMs > 0)
    QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
  else
    QCoreApplication::processEvents();
}

bool ProcessMessagesUntil(const std::function<bool()>& pred, int maxMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (pred()) return true;
    if (clock.elapsed() >= maxMs) return pred();
    QThread::usleep(200);
  }
}

// ---------------------------------------------------------------------------
// TMsgThread

class TMsgThread::TQThread : public QThread {
 public:
  explicit TQThread(TMsgThread* owner) : fOwner(owner) {}

  void WaitStarted() {
    std::unique_lock<std::mutex> guard(fLock);
    fCond.wait(guard, [this] { return fStarted; });
  }

 protected:
  void run() override {
    const TOptions& opt = fOwner->fOptions;
    if (opt.OnStart) {
      try {
        opt.OnStart();
      } catch (...) {
      }
    }
    int rc = 0;
    {
      TMsgTarget* self = nullptr;
      TMsgTarget target(
          [&opt, &self](uint32_t msg, uintptr_t w, intptr_t l) {
            if (msg == WM_QUIT_MSG) {
              // Like a window thread leaving its loop on WM_QUIT: whatever
              // is still queued for the thread is never handled.
              self->Close();
              QThread::currentThread()->exit(static_cast<int>(w));
              return;
            }
            if (opt.OnMessage) opt.OnMessage(msg, w, l);
          },
          opt.Name);
      self = &target;
      if (opt.OnException) target.SetExceptionHandler(opt.OnException);
      tCurrentThreadId = target.Handle();
      fOwner->fThreadId = target.Handle();
      {
        std::lock_guard<std::mutex> guard(fLock);
        fStarted = true;
      }
      fCond.notify_all();
      rc = exec();
      tCurrentThreadId = 0;
    }  // the thread's target goes: messages still queued are dropped
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fOwner->fExitCode = rc;
    if (opt.OnStop) {
      try {
        opt.OnStop();
      } catch (...) {
      }
    }
    // The TLS library keeps state per thread (its error queue, its random
    // generators) and frees it in a handler at the thread's exit, which runs
    // after a waiter's QThread::wait() has returned: Qt's threads are
    // detached. At a program's end that handler ran beside the library's own
    // clean-up of the same state (a double free as a tool quit), so the
    // state goes here, before the thread says it has ended.
    OPENSSL_thread_stop();
  }

 private:
  TMsgThread* fOwner;
  std::mutex fLock;
  std::condition_variable fCond;
  bool fStarted = false;
};

TMsgThread::TMsgThread(TOptions options) : fOptions(std::move(options)) {}

TMsgThread::~TMsgThread() {
  if (!fThread) return;
  if (fThread->isRunning()) {
    PostQuit(0);
    fThread->wait();
  }
}

bool TMsgThread::Start() {
  if (fStarted) return false;
  fStarted = true;
  fThread = std::make_unique<TQThread>(this);
  if (!fOptions.Name.empty()) fThread->setObjectName(QString::fromStdString(fOptions.Name));
  if (fOptions.AwakeAfterWorkUs > 0) {
    auto dispatcher = std::make_unique<TAwakeDispatcher>(fOptions.AwakeAfterWorkUs);
    if (dispatcher->IsValid()) fThread->setEventDispatcher(dispatcher.release());  // the thread owns it
  }
  fThread->start();
  // The system refused a thread: nothing will ever signal the start. Qt
  // frees a thread's dispatcher as the thread ends, so one that never ran
  // leaves ours to us.
  if (!fThread->isRunning() && !fThread->isFinished()) {
    delete fThread->eventDispatcher();
    return false;
  }
  fThread->WaitStarted();
  return true;
}

QThread* TMsgThread::Thread() const { return fThread.get(); }

bool TMsgThread::Post(uint32_t msg, uintptr_t wParam, intptr_t lParam, std::function<void()> onDropped) {
  return PostMsg(fThreadId.load(), msg, wParam, lParam, std::move(onDropped));
}

bool TMsgThread::PostQuit(int exitCode) { return Post(WM_QUIT_MSG, static_cast<uintptr_t>(exitCode), 0); }

bool TMsgThread::Wait(int ms) {
  if (!fThread) return true;
  if (ms < 0) return fThread->wait(QDeadlineTimer(QDeadlineTimer::Forever));
  return fThread->wait(QDeadlineTimer(ms));
}

bool TMsgThread::IsRunning() const { return fThread && fThread->isRunning(); }
