/*
 * Ends worker threads with a bounded wait that can be retried, and turns exceptions into trace
 * lines or error reports. StopThread posts the quit message, waits in steps, and at the limit asks
 * the installed policy through AskRetry whether to go on. The policy, the step length and the list
 * of given-up threads are shared by the whole process; the first and last have a mutex each, the
 * step is atomic.
 */
#include "core/Threads.h"

#include <fmt/printf.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kDefaultStopStepMs = 1000;
std::atomic<int> gStopStepMs{kDefaultStopStepMs};

std::mutex gPolicyLock;
std::shared_ptr<TStopThreadPolicy> gPolicy;

// Threads that did not end when their owner gave up: kept, never freed (a
// running QThread must not be destroyed).
std::mutex gAbandonedLock;
std::vector<TMsgThread*>* gAbandoned = new std::vector<TMsgThread*>;

bool AskRetry(const std::string& name, int seconds) {
  std::shared_ptr<TStopThreadPolicy> policy;
  {
    // Copied under the lock and called after it is released, so a policy that waits for an answer
    // blocks no SetStopThreadPolicy, and replacing it meanwhile cannot destroy the running one.
    std::lock_guard<std::mutex> guard(gPolicyLock);
    policy = gPolicy;
  }
  if (!policy || !*policy) return false;
  try {
    return (*policy)(name, seconds);
  } catch (...) {
    return false;
  }
}

}  // namespace

void SetStopThreadPolicy(TStopThreadPolicy policy) {
  std::lock_guard<std::mutex> guard(gPolicyLock);
  gPolicy = policy ? std::make_shared<TStopThreadPolicy>(std::move(policy)) : nullptr;
}

std::string StopThreadQuestion(const std::string& name, int seconds) {
  return fmt::sprintf("Thread %s did not end within %d secs.  Retry the wait ?", name, seconds);
}

void SetStopThreadStepMs(int ms) { gStopStepMs = ms > 0 ? ms : kDefaultStopStepMs; }

bool StopThread(const std::string& name, std::unique_ptr<TMsgThread>& thread, int seconds) {
  if (!thread) return true;
  if (TraceOn) DSA("Stopping thread %s", name);
  thread->PostQuit(0);
  bool ended = false;
  int count = 0;
  for (;;) {
    std::this_thread::yield();
    if (thread->Wait(gStopStepMs.load())) {
      ended = true;
      break;
    }
    ++count;
    if (TraceOn) DSA("Waiting for thread %s (%d secs)", name, count);
    // With seconds = 3 the question comes after the third failed wait; zero or less still gets one
    // wait first.
    if (count >= seconds) {
      if (TraceOn) DS("Waiting for thread timeout");
      if (!AskRetry(name, seconds)) break;
      count = 0;
    }
  }
  if (TraceOn) DSA("Thread %s stopped", name);
  if (ended) {
    thread.reset();
  } else {
    std::lock_guard<std::mutex> guard(gAbandonedLock);
    gAbandoned->push_back(thread.release());
  }
  return ended;
}

void TraceFreeFailure(const std::string& name, const std::exception_ptr& error) {
  if (!TraceOn) return;
  std::string what = "unknown exception";
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  DSA("Exception freeing object %s (%s)", what, name);
}

TMsgExceptionHandler MsgErrorReporter(uint16_t code, std::string format) {
  return [code, format = std::move(format)](const std::string& what, uint32_t msg, uintptr_t w, intptr_t l) {
    std::string text;
    try {
      text = fmt::sprintf(format, msg, static_cast<long long>(w), static_cast<long long>(l), what);
    } catch (const std::exception&) {
      // A format that does not fit its arguments makes fmt throw; the exception's text is still
      // reported.
      text = format + " (" + what + ")";
    }
    DoError(code, 0, text);
  };
}
