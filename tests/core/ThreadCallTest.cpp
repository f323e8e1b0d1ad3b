/*
 * Checks calls that are handed to another thread as a message carrying a record handle, with the
 * result and the last error coming back to the caller. A worker from StartCallThread passes the
 * handle to ExecuteThreadCall while the caller waits inside CallOnThread, CallOnTarget or CallWith
 * until it is released. The cases cover success, exceptions, targets that are gone, calls without
 * waiting, tracing and many callers at once. The count of live records is shared between tests, so
 * many of them end by polling NoRecordsLeft: a record left behind would also disturb a later test.
 */
#include "core/ThreadCall.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/debug.h"
#include "platform/Messages.h"
#include "TestFiles.h"

namespace {

constexpr uint32_t UM_CALLMETHOD = 0x805;

// A socket-thread stand-in: runs every 0x805 thread message as a call.
std::unique_ptr<TMsgThread> StartCallThread(const std::string& name) {
  TMsgThread::TOptions opt;
  opt.Name = name;
  opt.OnMessage = [](uint32_t msg, uintptr_t, intptr_t l) {
    // The handle travels in the last message parameter as an intptr_t and is cut back to its 32
    // bits here.
    if (msg == UM_CALLMETHOD) ExecuteThreadCall(static_cast<uint32_t>(l));
  };
  auto thread = std::make_unique<TMsgThread>(opt);
  thread->Start();
  return thread;
}

// The executing thread lets go of a record just after it released the caller.
bool NoRecordsLeft() {
  // Gives up after 1000 sleeps of at least 1 ms, so a leaked record makes the test fail instead of
  // hang.
  for (int i = 0; i < 1000 && LiveThreadCallRecords() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return LiveThreadCallRecords() == 0;
}

}  // namespace

TEST(ThreadCall, RunsOnTheTargetThreadAndCopiesTheErrorBack) {
  auto worker = StartCallThread("WinSock");
  QThread* ranOn = nullptr;
  int target = 40;
  // The caller starts with error 1. The routine must not see it, and 77 must have replaced it
  // after the call.
  SetLastErr(1, 0, "before");
  int32_t r = CallOnThread(worker->ThreadId(), UM_CALLMETHOD,
                           [&](void* t, int32_t arg) {
                             // Writing to the test's locals by reference works because
                             // CallOnThread does not return before the routine has run.
                             ranOn = QThread::currentThread();
                             EXPECT_EQ(LastErr().Code, 0);  // cleared before the routine
                             SetLastErr(77, 3, "callee's error");
                             return *static_cast<int*>(t) + arg;
                           },
                           &target, 2);
  // 40 comes through the target pointer and 2 through the argument, so 42 shows that both arrived.
  EXPECT_EQ(r, 42);
  EXPECT_EQ(ranOn, worker->Thread());
  EXPECT_EQ(LastErr().Code, 77);
  EXPECT_EQ(LastErr().Flags, 3);
  EXPECT_EQ(LastErr().Text, "callee's error");
  EXPECT_TRUE(NoRecordsLeft());
}

TEST(ThreadCall, ASuccessfulCallClearsTheCallersError) {
  auto worker = StartCallThread("WinSock");
  SetLastErr(9, 0, "old");
  int32_t r = CallOnThread(worker->ThreadId(), UM_CALLMETHOD, [](void*, int32_t a) { return a * 2; }, nullptr, 21);
  EXPECT_EQ(r, 42);
  EXPECT_EQ(LastErr().Code, 0);
  EXPECT_EQ(LastErr().Text, "");
}

TEST(ThreadCall, AnExceptionBecomesTheCallsErrorWithResultZero) {
  auto worker = StartCallThread("WinSock");
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void.
  int32_t r = CallOnThread(worker->ThreadId(), UM_CALLMETHOD,
                           [](void*, int32_t) -> int32_t { throw std::runtime_error("socket gone"); }, nullptr, 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(LastErr().Code, 1037);
  EXPECT_EQ(LastErr().Text, "Winsock thread call exception (socket gone)");

  TThreadCallOptions server;
  server.Codes = ServerThreadCallCodes();
  // An int is no std::exception and has no message, hence "unknown exception". The server code set
  // also changes the code from 1037 to 2145 and the wording of the text.
  r = CallOnThread(worker->ThreadId(), UM_CALLMETHOD, [](void*, int32_t) -> int32_t { throw 3; }, nullptr, 0, server);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(LastErr().Code, 2145);
  EXPECT_EQ(LastErr().Text, "Thread call exception (unknown exception)");
}

TEST(ThreadCall, AThreadThatIsGoneIsNotProcessed) {
  auto worker = StartCallThread("WinSock");
  // The id must be read while the thread object still exists; the call below then names a thread
  // that has ended.
  uint32_t id = worker->ThreadId();
  worker.reset();
  bool ran = false;
  int32_t r = CallOnThread(id, UM_CALLMETHOD, [&](void*, int32_t) { ran = true; return 1; }, nullptr, 0);
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(ran);
  EXPECT_EQ(LastErr().Code, 1036);
  EXPECT_EQ(LastErr().Text, "Thread call not processed");
  TThreadCallOptions server;
  server.Codes = ServerThreadCallCodes();
  // Target 0 fails in the same way, with 2146 where the default code set gives 1036.
  CallOnTarget(0, UM_CALLMETHOD, [&](void*, int32_t) { return 1; }, nullptr, 0, server);
  EXPECT_EQ(LastErr().Code, 2146);
  EXPECT_TRUE(NoRecordsLeft());
}

TEST(ThreadCall, ACallOnTheTargetsOwnThreadRunsDirectly) {
  int handled = 0;
  TMsgTarget target([&](uint32_t msg, uintptr_t, intptr_t l) {
    ++handled;
    ExecuteThreadCall(static_cast<uint32_t>(l));
  });
  int32_t r = CallOnTarget(target.Handle(), UM_CALLMETHOD, [](void*, int32_t a) { return a + 1; }, nullptr, 4);
  EXPECT_EQ(r, 5);
  EXPECT_EQ(handled, 0);  // no message, no nested loop
  // Draining the queue shows that no message was left behind for later either.
  ProcessMessages();
  EXPECT_EQ(handled, 0);
}

TEST(ThreadCall, ACallWithoutWaitingReturnsAtOnceAndRunsLater) {
  auto worker = StartCallThread("WinSock");
  // The routine writes to this after CallOnThread has returned, so the variable must outlive the
  // worker's handling of the call. The Wait below makes sure of that.
  std::atomic<int> ran{0};
  TThreadCallOptions noWait;
  noWait.Wait = false;
  int32_t r = CallOnThread(worker->ThreadId(), UM_CALLMETHOD, [&](void*, int32_t a) { ran = a; return 9; }, nullptr,
                           6, noWait);
  // Nobody waited for the routine, so the result is 0 and its 9 is lost.
  EXPECT_EQ(r, 0);
  // The test relies on the worker handling the call, which was posted first, before this quit ends
  // its loop.
  worker->PostQuit();
  worker->Wait(5000);
  EXPECT_EQ(ran.load(), 6);
  EXPECT_TRUE(NoRecordsLeft());
}

TEST(ThreadCall, WaitingIsTracedInSteps) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char dir[] = "/tmp/cvcall-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/calldebug.txt";
  OpenTraceLogAt(path);
  auto worker = StartCallThread("WinSock");
  TThreadCallOptions opt;
  opt.Name = "slow";
  opt.StepMs = 20;
  int32_t r = CallOnThread(worker->ThreadId(), UM_CALLMETHOD,
                           [](void*, int32_t) {
                             std::this_thread::sleep_for(std::chrono::milliseconds(150));
                             return 8;
                           },
                           nullptr, 0, opt);
  EXPECT_EQ(r, 8);
  // The process-wide step applies when the call names none.
  SetThreadCallStepMs(500);
  EXPECT_EQ(ThreadCallStepMs(), 500);
  opt.StepMs = 0;
  opt.Name = "stepped";
  r = CallOnThread(worker->ThreadId(), UM_CALLMETHOD,
                   [](void*, int32_t) {
                     // With steps of 500 ms, a routine of 1200 ms is still running after 500 and
                     // 1000 ms, which gives the lines for 0 and 1 secs.
                     std::this_thread::sleep_for(std::chrono::milliseconds(1200));
                     return 9;
                   },
                   nullptr, 0, opt);
  // Zero brings back the default of 5000 ms, and keeps the 500 from reaching later tests.
  SetThreadCallStepMs(0);
  EXPECT_EQ(ThreadCallStepMs(), 5000);
  EXPECT_EQ(r, 9);
  CloseTraceLog();
  const std::string log = ReadFile(path);
  EXPECT_NE(log.find("Waiting for thread call slow (0 secs)"), std::string::npos) << log;
  EXPECT_NE(log.find("Waiting for thread call stepped (0 secs)"), std::string::npos) << log;
  EXPECT_NE(log.find("Waiting for thread call stepped (1 secs)"), std::string::npos) << log;
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

TEST(ThreadCall, TheWaitingCallerIsReleasedWhenTheTargetIsDestroyed) {
  // The target lives on this thread, which does not deliver messages while
  // the caller on another thread waits; destroying the target drops the call.
  auto target = std::make_unique<TMsgTarget>([](uint32_t, uintptr_t, intptr_t l) {
    ExecuteThreadCall(static_cast<uint32_t>(l));
  });
  std::atomic<bool> ran{false};
  // Starting at -1 tells "never stored" apart from the 0 that a dropped call returns.
  std::atomic<int> code{-1};
  std::atomic<int32_t> result{-1};
  std::thread caller([&] {
    TThreadCallOptions opt;
    opt.StepMs = 10;
    result = CallOnTarget(target->Handle(), UM_CALLMETHOD, [&](void*, int32_t) { ran = true; return 5; }, nullptr, 0,
                          opt);
    code = LastErr().Code;
  });
  while (LiveThreadCallRecords() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // A live record means the caller has already read target->Handle(), so the reset below cannot
  // race with that read. The sleep adds three of its 10 ms steps so that it is well into its wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  target.reset();
  caller.join();
  EXPECT_FALSE(ran.load());
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(code.load(), 1036);
  EXPECT_TRUE(NoRecordsLeft());
}

TEST(ThreadCall, CallWithACustomPost) {
  // The project server hands the record over through its hub (code 0x8303):
  // any transport that carries the handle will do.
  auto worker = StartCallThread("Server");
  TThreadCallOptions opt;
  opt.Codes = ServerThreadCallCodes();
  // CallWith gets the thread that will run the routine and a function that delivers the handle;
  // that function's bool tells whether the delivery worked.
  int32_t r = CallWith(
      worker->Thread(), [&](uint32_t h) { return worker->Post(UM_CALLMETHOD, 0, h); },
      [](void*, int32_t a) {
        SetLastErr(2001, 0, "server says");
        return a;
      },
      nullptr, 12, opt);
  EXPECT_EQ(r, 12);
  EXPECT_EQ(LastErr().Code, 2001);
  // A delivery that reports false ends the call at once with result 0 and the "not processed"
  // code, and its record must be freed too.
  r = CallWith(worker->Thread(), [](uint32_t) { return false; }, [](void*, int32_t a) { return a; }, nullptr, 1, opt);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(LastErr().Code, 2146);
  EXPECT_TRUE(NoRecordsLeft());
  // Handles that belong to no record are refused with false.
  EXPECT_FALSE(ExecuteThreadCall(0));
  EXPECT_FALSE(ExecuteThreadCall(0xFFFFFFF0u));
}

TEST(ThreadCall, ManyCallersAtOnce) {
  auto worker = StartCallThread("WinSock");
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&, t] {
      // Each caller blocks on one call at a time, so up to four calls compete for the one worker.
      for (int i = 0; i < 500; ++i) {
        int32_t r = CallOnThread(worker->ThreadId(), UM_CALLMETHOD,
                                 [](void*, int32_t a) {
                                   SetLastErr(static_cast<uint16_t>(a % 1000), 0, "e");
                                   return a;
                                 },
                                 nullptr, t * 1000 + i);
        // The argument is unique to each call, so a result given to the wrong caller shows up.
        // Thread 2 with i = 7 sends 2007 and expects 2007 back with error code 7.
        if (r != t * 1000 + i || LastErr().Code != (t * 1000 + i) % 1000) ++wrong;
      }
    });
  for (auto& c : callers) c.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_TRUE(NoRecordsLeft());
}
