/*
 * Runs a routine on another thread by posting the handle of a call record, and waits for the
 * outcome if asked. Call fills the record, enters it in the handle table and posts the handle. The
 * receiving thread hands it to ExecuteThreadCall, which takes the record, runs it and signals the
 * caller. Result and last error travel back inside the record. A call that cannot be delivered
 * returns 0 and leaves the "not processed" error from the caller's codes.
 */
#include "core/ThreadCall.h"

#include <fmt/printf.h>

#include <QThread>
#include <atomic>
#include <chrono>

#include "core/debug.h"
#include "platform/HandleTable.h"
#include "platform/Messages.h"

namespace {

constexpr int kDefaultStepMs = 5000;
std::atomic<int> gStepMs{kDefaultStepMs};
std::atomic<size_t> gLiveRecords{0};

// Counts the records alive (the handle table holds them as shared_ptrs).
struct TCallRecord : TCallMethodRec {
  TCallRecord() { ++gLiveRecords; }
  ~TCallRecord() { --gLiveRecords; }
};

std::string FormatException(const std::string& format, const std::string& what) {
  // The format is only known at run time and fmt throws when it does not suit the argument; the
  // message must still get through, so both texts are then simply joined.
  try {
    return fmt::sprintf(format, what);
  } catch (const std::exception&) {
    return format + " (" + what + ")";
  }
}

// Runs the routine on the calling thread with the executing side's rules.
void RunRecord(TCallMethodRec& rec) {
  // Drops any error left by earlier work, so that the one copied into the record at the end
  // belongs to this routine.
  ClearLastErr();
  try {
    // An empty routine counts as a successful call with result 0.
    rec.Result = rec.Proc ? rec.Proc(rec.Target, rec.Arg) : 0;
  } catch (const std::exception& e) {
    rec.Result = 0;
    SetLastErr(rec.Codes.Exception, 0, FormatException(rec.Codes.ExceptionFormat, e.what()));
  } catch (...) {
    rec.Result = 0;
    SetLastErr(rec.Codes.Exception, 0, FormatException(rec.Codes.ExceptionFormat, "unknown exception"));
  }
  rec.Error = LastErr();
}

void Signal(TCallMethodRec& rec, bool processed) {
  {
    // Done changes under the lock, so a waiter cannot check it, miss the notification and then go
    // to sleep.
    std::lock_guard<std::mutex> guard(rec.DoneLock);
    rec.Processed = processed;
    rec.Done = true;
  }
  rec.DoneCond.notify_all();
}

int32_t NotProcessed(const TThreadCallCodes& codes) {
  SetLastErr(codes.NotProcessed, 0, codes.NotProcessedText);
  return 0;
}

int32_t Call(QThread* thread, const std::function<bool(uint32_t, std::function<void()>)>& post,
             const TCallProc& proc, void* target, int32_t arg, const TThreadCallOptions& options) {
  // Waiting here would block the very thread that has to run the record.
  if (options.Wait && thread && thread == QThread::currentThread()) {
    // On the executing thread itself: run directly (a call without waiting
    // is posted all the same, and so deferred).
    TCallRecord rec;
    rec.Proc = proc;
    rec.Target = target;
    rec.Arg = arg;
    rec.Codes = options.Codes;
    RunRecord(rec);
    return rec.Result;
  }

  // Shared ownership: the caller's pointer keeps the record alive while it waits, even after the
  // executing side has let go of its own. Without waiting, the record lives on through the table.
  auto rec = std::make_shared<TCallRecord>();
  rec->Proc = proc;
  rec->Target = target;
  rec->Arg = arg;
  rec->HasDone = options.Wait;
  rec->Codes = options.Codes;
  const uint32_t handle = HandleAdd(std::static_pointer_cast<TCallMethodRec>(rec));
  if (handle == 0) return NotProcessed(options.Codes);

  // A message dropped undelivered releases the caller with "not processed".
  auto onDropped = [handle]() {
    if (std::shared_ptr<TCallMethodRec> dropped = HandleTake<TCallMethodRec>(handle)) Signal(*dropped, false);
  };
  // Nobody will execute a record whose post failed, so its handle is taken back.
  if (!post(handle, onDropped)) {
    HandleTake<TCallMethodRec>(handle);
    return NotProcessed(options.Codes);
  }
  if (!options.Wait) return 0;

  // The step sets how often the wait is logged and is no time limit: with 5000, lines report 5
  // secs, 10 secs and so on until Done is set.
  const int step = options.StepMs > 0 ? options.StepMs : ThreadCallStepMs();
  int64_t waitedMs = 0;
  {
    std::unique_lock<std::mutex> guard(rec->DoneLock);
    while (!rec->Done) {
      if (rec->DoneCond.wait_for(guard, std::chrono::milliseconds(step), [&] { return rec->Done; })) break;
      waitedMs += step;
      // Logging happens without the lock, so Signal is not held up; the loop condition checks Done
      // again once the lock is back.
      guard.unlock();
      DSA("Waiting for thread call %s (%d secs)", options.Name, static_cast<int>(waitedMs / 1000));
      guard.lock();
    }
  }
  if (!rec->Processed) return NotProcessed(options.Codes);
  TDoErrorRec& last = LastErr();
  // Overwrites the caller's last error even when the routine left none, just as if it had run
  // here.
  last = rec->Error;
  return rec->Result;
}

}  // namespace

TThreadCallCodes SocketThreadCallCodes() { return TThreadCallCodes{}; }

TThreadCallCodes ServerThreadCallCodes() {
  TThreadCallCodes codes;
  codes.NotProcessed = 2146;
  codes.NotProcessedText = "Thread call not processed";
  codes.Exception = 2145;
  codes.ExceptionFormat = "Thread call exception (%s)";
  return codes;
}

int ThreadCallStepMs() { return gStepMs.load(); }
// Zero or a negative value brings back the default of 5000 ms.
void SetThreadCallStepMs(int ms) { gStepMs = ms > 0 ? ms : kDefaultStepMs; }

int32_t CallOnTarget(uint32_t targetHandle, uint32_t msg, const TCallProc& proc, void* target, int32_t arg,
                     const TThreadCallOptions& options) {
  QThread* thread = MsgTargetThread(targetHandle);
  // Without a thread behind the target nothing is posted and no record is made.
  if (!thread) return NotProcessed(options.Codes);
  return Call(
      thread,
      [&](uint32_t handle, std::function<void()> onDropped) {
        return PostMsg(targetHandle, msg, 0, static_cast<intptr_t>(handle), std::move(onDropped));
      },
      proc, target, arg, options);
}

int32_t CallOnThread(uint32_t threadId, uint32_t msg, const TCallProc& proc, void* target, int32_t arg,
                     const TThreadCallOptions& options) {
  // The thread id itself serves as the message target.
  return CallOnTarget(threadId, msg, proc, target, arg, options);
}

int32_t CallWith(QThread* thread, const std::function<bool(uint32_t recordHandle)>& post, const TCallProc& proc,
                 void* target, int32_t arg, const TThreadCallOptions& options) {
  // The callback for dropped messages is not passed on, so after post returns true a waiting
  // caller depends on ExecuteThreadCall being run with this handle.
  return Call(
      thread, [&](uint32_t handle, std::function<void()>) { return post(handle); }, proc, target, arg, options);
}

bool ExecuteThreadCall(uint32_t recordHandle) {
  std::shared_ptr<TCallMethodRec> rec = HandleTake<TCallMethodRec>(recordHandle);
  // The handle no longer leads to a record, for instance because the dropped-message path took it
  // first; nothing is run or signalled.
  if (!rec) return false;
  RunRecord(*rec);
  Signal(*rec, true);
  return true;
}

size_t LiveThreadCallRecords() { return gLiveRecords.load(); }
