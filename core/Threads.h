// Thread utilities: ending a worker thread with a bounded,
// retryable wait (StopThread), and freeing an object with a traced failure
// (FreeAndNilTraced).
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "core/ErrorRec.h"
#include "core/debug.h"
#include "platform/Messages.h"

// Asked when a thread did not end within the given seconds: true waits as
// long again (Retry), false gives up (Cancel). The GUI installs one that shows
// StopThreadQuestion(name, seconds) in a message box captioned
// StopThreadCaption with a warning icon and Retry / Cancel; headless code
// installs its own answer. Without a policy StopThread gives up.
using TStopThreadPolicy = std::function<bool(const std::string& name, int seconds)>;
void SetStopThreadPolicy(TStopThreadPolicy policy);  // empty: the default (give up)

// "Thread %s did not end within %d secs.  Retry the wait ?"
std::string StopThreadQuestion(const std::string& name, int seconds);
inline constexpr const char* StopThreadCaption = "Thread shutdown";

// The length of one wait step (1000 ms); tests shorten it. The "secs" of the
// trace lines and of the limit count steps.
void SetStopThreadStepMs(int ms);  // 0 or less restores 1000

// Ends a worker thread that runs a message loop: nothing when `thread` is
// empty. Otherwise posts the quit message, then waits in steps of one second
// (trace "Waiting for thread %s (%d secs)" after each); when `seconds` steps
// have passed, traces "Waiting for thread timeout" and asks the policy: retry
// starts a new wait of the same length, give-up stops waiting. Then traces
// "Thread %s stopped" and clears `thread`. Trace lines (also "Stopping thread
// %s" at the start) only when TraceOn is set. A thread that did not end keeps
// running without an owner (its object is deliberately never freed). Returns
// whether the thread ended. Call it on the thread that owns the worker, never
// on the worker itself.
bool StopThread(const std::string& name, std::unique_ptr<TMsgThread>& thread, int seconds);

// An exception handler for platform/Messages (SetMsgExceptionHandler, or a
// TMsgThread's OnException) that reports through DoError with `code` and the
// text made by `format` from the message number, wParam, lParam and the
// exception's text, e.g. the socket thread's 1033
// "Exception msg=%d wParam=%d lParam=%d (%s)".
TMsgExceptionHandler MsgErrorReporter(uint16_t code, std::string format);

// Frees the object when the reference is not empty and clears the reference.
// When freeing raises (a destructor declared noexcept(false), or a deleter
// that throws), and TraceOn is set, writes "Exception freeing object %s (%s)"
// with the exception's message and `name`; the exception is raised again. The
// reference is empty afterwards either way.
void TraceFreeFailure(const std::string& name, const std::exception_ptr& error);

template <class T, class D>
void FreeAndNilTraced(std::unique_ptr<T, D>& ref, const std::string& name) {
  if (!ref) return;
  T* object = ref.release();
  try {
    if constexpr (std::is_same_v<D, std::default_delete<T>>)
      delete object;
    else
      ref.get_deleter()(object);
  } catch (...) {
    TraceFreeFailure(name, std::current_exception());
    throw;
  }
}

template <class T>
void FreeAndNilTraced(T*& ref, const std::string& name) {
  if (!ref) return;
  T* object = ref;
  ref = nullptr;
  try {
    delete object;
  } catch (...) {
    TraceFreeFailure(name, std::current_exception());
    throw;
  }
}
