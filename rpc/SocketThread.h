// The socket thread: one per process ("WinSock" in the trace log), created
// on first use. Every socket of every connection and listener is opened,
// watched, read, written and closed on it; other threads never touch a
// socket, they run a routine on this thread and wait for it (CallOnThread:
// thread message 0x805, the caller waiting in 5000 ms steps and getting the
// routine's last error back).
//
// Nothing blocks the thread: sockets are non-blocking and watched through
// the Qt event loop (core/Sockets.h), host names are looked up on the
// resolver thread (core/Resolver.h). Its loop stays awake for a short while
// after each piece of work (platform/AwakeDispatcher.h), so that a packet
// queued or an answer arriving right after costs no wake-up.
//
// Starting it can fail (the system refuses a thread): NeedWinSockThread then
// returns false with the error, and every call onto the thread fails with
// it instead of waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ThreadCall.h"

class QThread;
class TMsgThread;

// Messages of the socket thread and of the socket windows on it.
constexpr uint32_t UM_WINSOCK = 0x800;       // socket window: a socket event
constexpr uint32_t UM_HOSTRESOLVED = 0x801;  // socket window: a host look-up finished
constexpr uint32_t UM_SENDPENDING = 0x803;   // socket window: the send queue got a packet
constexpr uint32_t UM_RESUMEREAD = 0x804;    // socket window: the receive queue has room again
constexpr uint32_t UM_CALLMETHOD = 0x805;    // thread message: run a TCallMethodRec

class TWinSockThread {
 public:
  TWinSockThread();
  ~TWinSockThread();  // bounded stop ("winsock", 20 seconds)
  TWinSockThread(const TWinSockThread&) = delete;
  TWinSockThread& operator=(const TWinSockThread&) = delete;

  // False (and the thread's last error) when the thread did not start.
  bool Start();
  uint32_t ThreadId() const;
  QThread* Thread() const;
  bool IsCurrentThread() const;

  // Runs proc(target, arg) on the socket thread and returns its result; the
  // caller's last error becomes the routine's. 1036 when it cannot be handed
  // over, 1037 when it raised. Never call it from a routine on the thread.
  int32_t CallOnThread(int32_t arg, const TCallProc& proc, void* target, const std::string& name = {});

 private:
  std::unique_ptr<TMsgThread> fThread;
};

// Creates and starts the thread when it does not exist; false with the
// thread's last error when it cannot be started (the next call tries again).
bool NeedWinSockThread();
// The running thread, or null.
TWinSockThread* WinSockThread();
// Stops and frees it: at the process's final clean-up, after every user of
// sockets is gone (also run when the Qt application object goes).
void FreeWinSockThread();

// Runs a routine on the socket thread (starting the thread when needed).
int32_t CallOnWinSockThread(const std::function<int32_t()>& routine, const std::string& name);
// Hands a routine to the socket thread without waiting for it; false when
// there is no thread to take it.
bool PostToWinSockThread(std::function<void()> routine, const std::string& name);

// Raises an exception "error %d on %s" with errno and the text.
[[noreturn]] void RaiseApiError(const std::string& text);
// Sets the thread's last error: code, sub-code and "Error on API call %s (%d)"
// with the call's name and errno.
void SetApiCallError(uint16_t code, uint16_t subCode, const std::string& apiName);
