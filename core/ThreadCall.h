// Synchronous cross-thread calls: a call record
// `TCallMethodRec` {routine, target, argument, done event, error record,
// result} is handed to the thread that must run the routine; the caller
// blocks on a condition variable in steps (5000 ms) with a trace line per
// step, and never spins a nested event loop. The callee's last error is
// copied back into the caller's last error.
//
// Transport: the record travels as a 32-bit handle from the handle table
// (platform/HandleTable), never as an address:
//   - CallOnTarget posts message `msg` with lParam = the record's handle to a
//     hidden window (platform/Messages), whose procedure calls
//     ExecuteThreadCall(lParam);
//   - CallOnThread does the same with a thread message to a TMsgThread (the
//     socket thread: message 0x805 UM_CALLMETHOD);
//   - CallWith lets the caller post the handle any other way (the project
//     server: its hub code 0x8303 with the handle as data).
// A waiting call made on the executing thread itself runs directly (no post,
// no wait); a call without waiting is always posted, so it runs later. When the message is dropped undelivered (its target destroyed), the
// caller is released with the "not processed" error.
//
// Waiting callers keep no lock; the executing thread never waits for them.
// A call without waiting (Wait = false) returns 0 at once; the executing
// thread frees the record after running it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/ErrorRec.h"

class QThread;

// The routine: (target, argument) -> 32-bit result.
using TCallProc = std::function<int32_t(void* target, int32_t arg)>;

// Error codes and texts of one kind of thread call.
struct TThreadCallCodes {
  uint16_t NotProcessed = 1036;                                   // the record could not be handed over
  std::string NotProcessedText = "Thread call not processed";
  uint16_t Exception = 1037;                                      // the routine raised
  std::string ExceptionFormat = "Winsock thread call exception (%s)";  // with the exception's text
};
// The socket thread's codes (the defaults) and the project server's.
TThreadCallCodes SocketThreadCallCodes();
TThreadCallCodes ServerThreadCallCodes();  // 2146 / 2145 "Thread call exception (%s)"

struct TCallMethodRec {
  TCallProc Proc;
  void* Target = nullptr;
  int32_t Arg = 0;
  bool HasDone = false;          // a waiting caller: the "done event" below exists
  TDoErrorRec Error;             // the executing thread's last error after the call
  int32_t Result = 0;            // 0 when the routine raised
  TThreadCallCodes Codes;

  // The done event.
  std::mutex DoneLock;
  std::condition_variable DoneCond;
  bool Done = false;
  bool Processed = false;        // false: dropped undelivered
};

// Options of one call.
struct TThreadCallOptions {
  std::string Name;              // for the trace lines ("Waiting for thread call %s (%d secs)")
  bool Wait = true;              // false: post and return 0 at once
  int StepMs = 0;                // 0: the process-wide step (ThreadCallStepMs)
  TThreadCallCodes Codes;
};

// The length of one wait step (5000 ms); tests shorten it.
int ThreadCallStepMs();
void SetThreadCallStepMs(int ms);  // 0 or less restores 5000

// Runs proc(target, arg) on the thread of the hidden window `targetHandle`
// through message `msg` (lParam = the record's handle).
int32_t CallOnTarget(uint32_t targetHandle, uint32_t msg, const TCallProc& proc, void* target, int32_t arg,
                     const TThreadCallOptions& options = {});
// Runs it on the TMsgThread `threadId` through thread message `msg`.
int32_t CallOnThread(uint32_t threadId, uint32_t msg, const TCallProc& proc, void* target, int32_t arg,
                     const TThreadCallOptions& options = {});
// Runs it on `thread` (null: post without a direct-call check) by handing the
// record's handle to `post`, which returns false when it could not be handed
// over. The receiver calls ExecuteThreadCall(handle) on that thread.
int32_t CallWith(QThread* thread, const std::function<bool(uint32_t recordHandle)>& post, const TCallProc& proc,
                 void* target, int32_t arg, const TThreadCallOptions& options = {});

// On the executing thread: runs the call record known by `recordHandle`
// (clears the thread's last error, runs the routine, turns an exception into
// the record's exception error, copies the last error into the record,
// releases the waiting caller). False when the handle is not a call record.
bool ExecuteThreadCall(uint32_t recordHandle);

// Tests: the number of live call records (each is freed once done).
size_t LiveThreadCallRecords();
