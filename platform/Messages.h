// The message layer: our stand-in for hidden windows and thread messages, on
// QtCore.
//
// A target (a "hidden window") is a QObject living on the thread that
// created it; it is known to other threads only by a 32-bit handle from the
// handle table. Posting puts a message {number, wParam, lParam} into the
// target thread's Qt event queue at normal priority, so the messages of one
// thread are delivered in posting order across all its targets (FIFO, like a
// window thread's queue). A target's procedure runs on its own thread, from
// that thread's event loop (QThread::exec, QCoreApplication::exec or
// processEvents).
//
// Lifetime: posting to a handle whose target is gone returns false;
// destroying a target drops its pending messages (each dropped message runs
// its drop callback, if it has one). Posting and destroying race safely: a
// post either lands before the destruction (and is dropped by it) or is
// refused. A target must be destroyed on its own thread; it may destroy
// itself from inside its own procedure.
//
// Threads: TMsgThread runs a named worker thread with its own event loop: a
// start routine on the new thread (e.g. to set its trace name), then the loop,
// which delivers its thread messages (messages posted to the thread's id, a
// handle like a target's) to its thread procedure, until the quit message.
//
// This layer knows nothing of core/: exceptions raised by procedures are
// handed to a callback that core installs (SetMsgExceptionHandler).
#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QThread;

// Message numbers of the layer itself.
constexpr uint32_t WM_QUIT_MSG = 0x0012;   // ends a TMsgThread's loop (wParam = exit code)
constexpr uint32_t WM_TIMER_MSG = 0x0113;  // a target's timer (wParam = timer id)
constexpr uint32_t WM_USER_MSG = 0x0400;   // first free number (the program uses 0x800 and up)

// A target's (or a thread's) message procedure.
using TMessageProc = std::function<void(uint32_t msg, uintptr_t wParam, intptr_t lParam)>;
// Receives an exception that escaped a procedure: its text and the message.
using TMsgExceptionHandler = std::function<void(const std::string& what, uint32_t msg, uintptr_t wParam, intptr_t lParam)>;

// Process-wide handler for exceptions that escape a procedure (core installs
// one that reports the error); without one they are swallowed. A target or a
// thread can have its own (TMsgTarget::SetExceptionHandler).
void SetMsgExceptionHandler(TMsgExceptionHandler handler);

// A hidden window: created on (and owned by) the calling thread.
class TMsgTarget {
 public:
  explicit TMsgTarget(TMessageProc proc, std::string name = {});
  ~TMsgTarget();  // on the owner thread: refuses further posts, drops pending messages
  TMsgTarget(const TMsgTarget&) = delete;
  TMsgTarget& operator=(const TMsgTarget&) = delete;

  uint32_t Handle() const { return fHandle; }
  const std::string& Name() const;
  QThread* Thread() const;         // the owner thread
  bool IsOwnerThread() const;      // whether the calling thread owns the target
  void SetExceptionHandler(TMsgExceptionHandler handler);  // owner thread, before use

  // Refuses further posts at once and drops the messages already queued
  // (their drop callbacks run); the procedure gets no more messages. The
  // destructor does this too.
  void Close();

  // Timers (owner thread): every ms milliseconds a WM_TIMER_MSG with wParam =
  // id is delivered to the procedure. Setting an existing id restarts it.
  bool SetTimer(uintptr_t id, int ms);
  bool KillTimer(uintptr_t id);

  struct TCore;  // shared with the handle table and the Qt object

 private:
  std::shared_ptr<TCore> fCore;
  uint32_t fHandle = 0;
};

// Posts a message to a target (or a thread id). False when the handle is not
// a live target (0, unknown, destroyed, or its thread's loop has ended).
// onDropped, when given, runs if the message is dropped undelivered (the
// target destroyed first); it runs on the thread that drops it.
bool PostMsg(uint32_t handle, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0,
             std::function<void()> onDropped = {});
// Wakes the owner thread of a live target without a message: its loop makes
// one pass, and nothing reaches the procedure (nothing is done while
// messages are on their way to the thread: it is awake or being woken). For
// a caller that will post to the target shortly and knows that the thread
// takes longer to wake than the message takes to prepare. False when the
// handle is not a live target.
bool WakeTargetThread(uint32_t handle);
// Whether the handle is a live target or thread.
bool IsMsgTarget(uint32_t handle);
// The owner thread of a live target or thread; null for any other handle.
QThread* MsgTargetThread(uint32_t handle);
// Thread messages: the same as PostMsg, to a thread id of a TMsgThread.
inline bool PostThreadMsg(uint32_t threadId, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0,
                          std::function<void()> onDropped = {}) {
  return PostMsg(threadId, msg, wParam, lParam, std::move(onDropped));
}
// The thread id of the calling thread when it is a running TMsgThread, else 0.
uint32_t CurrentMsgThreadId();

// Delivers the calling thread's pending posted messages (tests, and a GUI
// thread that waits): runs the Qt event loop until nothing is left or
// maxMs have passed.
void ProcessMessages(int maxMs = 0);
// Runs the calling thread's event loop until pred() is true or maxMs passed;
// returns pred().
bool ProcessMessagesUntil(const std::function<bool()>& pred, int maxMs);

// A named worker thread with its own message loop.
class TMsgThread {
 public:
  struct TOptions {
    std::string Name;                   // the thread's name (also the Qt object name)
    std::function<void()> OnStart;      // on the new thread, before the loop (e.g. set the trace name)
    std::function<void()> OnStop;       // on the thread, after the loop and its target are gone
                                        // (then the TLS library's state of the thread goes too)
    TMessageProc OnMessage;             // thread messages other than WM_QUIT_MSG
    TMsgExceptionHandler OnException;   // for the thread's procedure (else the process-wide one)
    // > 0: the loop stays awake (polls without sleeping) this many
    // microseconds after each piece of work (platform/AwakeDispatcher.h),
    // for a thread whose next work usually comes sooner than a wake-up.
    int AwakeAfterWorkUs = 0;
  };
  explicit TMsgThread(TOptions options);
  // When still running: posts the quit message and waits without limit (use
  // StopThread of core/Threads for a bounded wait). Never call it on the
  // thread itself.
  ~TMsgThread();
  TMsgThread(const TMsgThread&) = delete;
  TMsgThread& operator=(const TMsgThread&) = delete;

  // Starts the thread and returns when its loop can take messages (OnStart
  // has run and ThreadId() is valid). False when it was started before, or
  // when the system refused a new thread.
  bool Start();
  uint32_t ThreadId() const { return fThreadId.load(); }
  const std::string& Name() const { return fOptions.Name; }
  QThread* Thread() const;

  bool Post(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0, std::function<void()> onDropped = {});
  // Asks the loop to end (the quit message, after the messages already queued).
  bool PostQuit(int exitCode = 0);
  // Waits up to ms milliseconds (negative: without limit) for the thread to
  // end; true when it has ended (or never started).
  bool Wait(int ms);
  bool IsRunning() const;
  int ExitCode() const { return fExitCode.load(); }

  class TQThread;

 private:
  TOptions fOptions;
  std::unique_ptr<TQThread> fThread;
  std::atomic<uint32_t> fThreadId{0};
  std::atomic<int> fExitCode{0};
  bool fStarted = false;
};
