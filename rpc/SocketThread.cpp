/*
 * Keeps one socket thread for the process and runs routines on it. NeedWinSockThread creates it on
 * demand; CallOnWinSockThread and PostToWinSockThread then send it UM_CALLMETHOD, which its
 * message handler passes to ExecuteThreadCall. The first waits for the routine's result, the
 * second returns at once. After FreeWinSockThread the next such call starts a new thread.
 */
#include "rpc/SocketThread.h"

#include <fmt/printf.h>

#include <QCoreApplication>
#include <QThread>
#include <cerrno>
#include <mutex>
#include <stdexcept>

#include "core/ErrorRec.h"
#include "core/ThreadBlock.h"
#include "core/Threads.h"
#include "platform/Messages.h"
#include "rpc/RPCErrors.h"

namespace {

// Guards gThread and gPostRoutine. It is held while the thread starts, so two first callers cannot
// create two threads.
std::mutex gLock;
std::unique_ptr<TWinSockThread> gThread;
bool gPostRoutine = false;

// After socket work the next piece usually follows within tens of
// microseconds (the dispatch thread's answer to a packet just handed on, the
// peer's reply to one just sent), sooner than a sleeping thread wakes; so
// the loop keeps polling this long before it sleeps.
constexpr int kAwakeAfterWorkUs = 200;

}  // namespace

TWinSockThread::TWinSockThread() {
  TMsgThread::TOptions options;
  options.Name = "WinSock";
  options.OnStart = [] {
    SetTraceName("WinSock");
    // Socket work stays behind the user interface where the system honours it.
    QThread::currentThread()->setPriority(QThread::LowestPriority);
  };
  options.OnMessage = [](uint32_t msg, uintptr_t, intptr_t l) {
    if (msg == UM_CALLMETHOD) ExecuteThreadCall(static_cast<uint32_t>(l));
  };
  options.OnStop = [] { ClearLastErr(); };
  options.AwakeAfterWorkUs = kAwakeAfterWorkUs;
  options.OnException = MsgErrorReporter(erSocketThreadException, rpctext::SocketThreadException);
  fThread = std::make_unique<TMsgThread>(std::move(options));
}

TWinSockThread::~TWinSockThread() { StopThread("winsock", fThread, 20); }

bool TWinSockThread::Start() {
  if (!fThread->Start() || fThread->ThreadId() == 0) {
    SetLastErr(erThreadCallNotProcessed, 0, fmt::sprintf("Error on API call %s (%d)", "pthread_create", EAGAIN));
    return false;
  }
  return true;
}

uint32_t TWinSockThread::ThreadId() const { return fThread ? fThread->ThreadId() : 0; }
QThread* TWinSockThread::Thread() const { return fThread ? fThread->Thread() : nullptr; }
bool TWinSockThread::IsCurrentThread() const { return Thread() && QThread::currentThread() == Thread(); }

int32_t TWinSockThread::CallOnThread(int32_t arg, const TCallProc& proc, void* target, const std::string& name) {
  TThreadCallOptions options;
  options.Name = name;
  options.Codes = SocketThreadCallCodes();
  return ::CallOnThread(ThreadId(), UM_CALLMETHOD, proc, target, arg, options);
}

bool NeedWinSockThread() {
  std::lock_guard<std::mutex> guard(gLock);
  if (gThread) return true;
  auto thread = std::make_unique<TWinSockThread>();
  if (!thread->Start()) return false;
  // Stored only once it runs: a failed start leaves gThread null, and the next call tries again.
  gThread = std::move(thread);
  // Registered once, even when the thread is freed and started again. Without a Qt application
  // object there is nothing to register with.
  if (!gPostRoutine && QCoreApplication::instance()) {
    qAddPostRoutine(FreeWinSockThread);
    gPostRoutine = true;
  }
  return true;
}

TWinSockThread* WinSockThread() {
  std::lock_guard<std::mutex> guard(gLock);
  return gThread.get();
}

// The pointer is taken under the lock but the thread is destroyed after its release: the stop can
// take a while, and a routine still running may need gLock through WinSockThread.
void FreeWinSockThread() {
  std::unique_ptr<TWinSockThread> thread;
  {
    std::lock_guard<std::mutex> guard(gLock);
    thread = std::move(gThread);
  }
}

int32_t CallOnWinSockThread(const std::function<int32_t()>& routine, const std::string& name) {
  if (!NeedWinSockThread()) return 0;
  // Looked up anew and checked, because FreeWinSockThread may have run since the line above.
  TWinSockThread* thread = WinSockThread();
  if (!thread) {
    SetLastErr(erThreadCallNotProcessed, 0, "Thread call not processed");
    return 0;
  }
  // Capturing by reference is enough here, because the call waits until the routine is done.
  return thread->CallOnThread(0, [&routine](void*, int32_t) { return routine(); }, nullptr, name);
}

bool PostToWinSockThread(std::function<void()> routine, const std::string& name) {
  if (!NeedWinSockThread()) return false;
  TWinSockThread* thread = WinSockThread();
  if (!thread) return false;
  TThreadCallOptions options;
  options.Name = name;
  // The caller does not wait, so the routine is moved into the lambda and lives on after this
  // function returns.
  options.Wait = false;
  options.Codes = SocketThreadCallCodes();
  ::CallOnThread(
      thread->ThreadId(), UM_CALLMETHOD,
      [routine = std::move(routine)](void*, int32_t) {
        routine();
        return 1;
      },
      nullptr, 0, options);
  return true;
}

// Reads errno, as SetApiCallError does, so nothing that may change it should run between the
// failed call and this one.
void RaiseApiError(const std::string& text) {
  throw std::runtime_error(fmt::sprintf("error %d on %s", errno, text));
}

void SetApiCallError(uint16_t code, uint16_t subCode, const std::string& apiName) {
  SetLastErr(code, subCode, fmt::sprintf("Error on API call %s (%d)", apiName, errno));
}
