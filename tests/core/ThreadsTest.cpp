/*
 * Checks how message threads are stopped within a time limit and how objects are freed with a
 * trace. StopThread waits step by step, asks the installed policy when the limit is reached, and
 * then either waits again or lets go of the thread. The tests therefore use one thread that ends
 * at once and one whose handler blocks on a mutex. The fixture traces into a new temporary
 * directory and changes process-wide settings, which TearDown has to put back.
 */
#include "core/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/debug.h"
#include "TestFiles.h"

namespace {

// A worker that does not end while its gate is closed: its handler blocks.
struct TStubbornWorker {
  // The order of the members matters: Gate must exist before Hold locks it, and Thread comes last
  // so that it is destroyed before the mutex its handler uses.
  std::mutex Gate;
  std::unique_lock<std::mutex> Hold{Gate};
  std::unique_ptr<TMsgThread> Thread;
  TStubbornWorker() {
    TMsgThread::TOptions opt;
    opt.Name = "stubborn";
    opt.OnMessage = [this](uint32_t m, uintptr_t, intptr_t) {
      // The guard lives only as long as this if statement. The handler blocks until Hold lets go,
      // then frees the mutex at once and returns to its loop.
      if (m == 1) std::lock_guard<std::mutex> g(Gate);
    };
    Thread = std::make_unique<TMsgThread>(opt);
    Thread->Start();
    Thread->Post(1);
  }
  void Release() {
    // A std::mutex must be unlocked by the thread that locked it, so call this on the thread that
    // built the worker. The check allows a second call, since unlocking a lock that is not held
    // throws.
    if (Hold.owns_lock()) Hold.unlock();
  }
};

class ThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(mkdtemp(fDir), nullptr);
    fPath = std::string(fDir) + "/threadsdebug.txt";
    OpenTraceLogAt(fPath);
    TraceOn = true;
    // Short steps keep the time-outs in these tests from taking whole seconds.
    SetStopThreadStepMs(20);
  }
  void TearDown() override {
    SetStopThreadStepMs(0);
    // The policies installed by the tests capture locals by reference, so none may stay installed
    // after its test.
    SetStopThreadPolicy(nullptr);
    TraceOn = false;
    CloseTraceLog();
    std::system(("rm -rf '" + std::string(fDir) + "'").c_str());
  }
  std::string Log() { return ReadFile(fPath); }
  char fDir[32] = "/tmp/cvthreads-XXXXXX";
  std::string fPath;
};

}  // namespace

TEST_F(ThreadsTest, StopThreadEndsACooperativeThread) {
  TMsgThread::TOptions opt;
  opt.Name = "nice";
  auto thread = std::make_unique<TMsgThread>(opt);
  ASSERT_TRUE(thread->Start());
  int asked = 0;
  // The counter proves that the policy is not consulted when the thread ends within the limit.
  SetStopThreadPolicy([&](const std::string&, int) { ++asked; return false; });
  EXPECT_TRUE(StopThread("nice", thread, 20));
  EXPECT_EQ(thread, nullptr);
  EXPECT_EQ(asked, 0);
  const std::string log = Log();
  EXPECT_NE(log.find("Stopping thread nice"), std::string::npos) << log;
  EXPECT_NE(log.find("Thread nice stopped"), std::string::npos) << log;
  EXPECT_EQ(log.find("Waiting for thread timeout"), std::string::npos) << log;
}

TEST_F(ThreadsTest, StopThreadOnNothingDoesNothing) {
  std::unique_ptr<TMsgThread> none;
  // An empty pointer counts as stopped: the answer is true and nothing is traced.
  EXPECT_TRUE(StopThread("none", none, 1));
  EXPECT_EQ(Log().find("Stopping thread none"), std::string::npos);
}

TEST_F(ThreadsTest, ARefusingThreadAsksThePolicyAndGivesUp) {
  auto* worker = new TStubbornWorker;  // never freed: its abandoned thread may still use it
  std::vector<std::pair<std::string, int>> asked;
  SetStopThreadPolicy([&](const std::string& name, int secs) {
    asked.push_back({name, secs});
    return false;
  });
  EXPECT_FALSE(StopThread("stubborn", worker->Thread, 2));
  EXPECT_EQ(worker->Thread, nullptr);  // no owner any more
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, "stubborn");
  EXPECT_EQ(asked[0].second, 2);
  const std::string log = Log();
  EXPECT_NE(log.find("Waiting for thread stubborn (1 secs)"), std::string::npos) << log;
  EXPECT_NE(log.find("Waiting for thread stubborn (2 secs)"), std::string::npos) << log;
  EXPECT_EQ(log.find("Waiting for thread stubborn (3 secs)"), std::string::npos) << log;
  EXPECT_NE(log.find("Waiting for thread timeout"), std::string::npos) << log;
  // This line is written after giving up as well, so only the return value tells whether the
  // thread really ended.
  EXPECT_NE(log.find("Thread stubborn stopped"), std::string::npos) << log;
  worker->Release();  // the abandoned thread ends by itself later
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(ThreadsTest, RetryWaitsAsLongAgain) {
  auto worker = std::make_unique<TStubbornWorker>();
  int asked = 0;
  SetStopThreadPolicy([&](const std::string&, int) {
    // The first "yes" is given with the gate still closed, so a second limit runs out. The second
    // opens the gate, and the third wait sees the thread end, hence two questions.
    if (++asked == 2) worker->Release();  // the second retry succeeds
    return true;
  });
  EXPECT_TRUE(StopThread("stubborn", worker->Thread, 1));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(worker->Thread, nullptr);
}

TEST_F(ThreadsTest, WithoutAPolicyStopThreadGivesUp) {
  auto* worker = new TStubbornWorker;  // never freed: its abandoned thread may still use it
  SetStopThreadPolicy(nullptr);
  // Having no policy works like a policy that answers no.
  EXPECT_FALSE(StopThread("stubborn", worker->Thread, 1));
  worker->Release();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(ThreadsTest, NoTraceLinesWithoutTraceOn) {
  // The log file stays open, so it is this switch alone that holds the lines back.
  TraceOn = false;
  TMsgThread::TOptions opt;
  opt.Name = "quiet";
  auto thread = std::make_unique<TMsgThread>(opt);
  thread->Start();
  EXPECT_TRUE(StopThread("quiet", thread, 5));
  EXPECT_EQ(Log().find("quiet"), std::string::npos);
}

TEST(Threads, QuestionText) {
  EXPECT_EQ(StopThreadQuestion("winsock", 20), "Thread winsock did not end within 20 secs.  Retry the wait ?");
  EXPECT_STREQ(StopThreadCaption, "Thread shutdown");
}

namespace {
struct TCounted {
  static inline int Alive = 0;
  TCounted() { ++Alive; }
  ~TCounted() { --Alive; }
};
struct TFailing {
  // Destructors are noexcept by default, and a throw would then end the program. This lets the
  // exception reach FreeAndNilTraced.
  ~TFailing() noexcept(false) { throw std::runtime_error("cannot free"); }
};
}  // namespace

TEST_F(ThreadsTest, FreeAndNilTracedFreesAndClears) {
  auto p = std::make_unique<TCounted>();
  EXPECT_EQ(TCounted::Alive, 1);
  FreeAndNilTraced(p, "counted");
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(TCounted::Alive, 0);
  FreeAndNilTraced(p, "counted");  // empty: nothing
  TCounted* raw = new TCounted;
  FreeAndNilTraced(raw, "raw");
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(TCounted::Alive, 0);
}

TEST_F(ThreadsTest, FreeAndNilTracedTracesAndRethrows) {
  auto p = std::make_unique<TFailing>();
  EXPECT_THROW(FreeAndNilTraced(p, "the settings"), std::runtime_error);
  // The pointer must be empty although the destructor threw, or its owner would try to free the
  // object again.
  EXPECT_EQ(p, nullptr);
  TFailing* raw = new TFailing;
  // Switching the trace off drops the log line but not the rethrow.
  TraceOn = false;
  EXPECT_THROW(FreeAndNilTraced(raw, "untraced"), std::runtime_error);
  EXPECT_EQ(raw, nullptr);
  const std::string log = Log();
  EXPECT_NE(log.find("Exception freeing object cannot free (the settings)"), std::string::npos) << log;
  EXPECT_EQ(log.find("untraced"), std::string::npos) << log;
}

TEST(Threads, MsgErrorReporterReportsThroughDoError) {
  std::vector<TDoErrorRec> got;
  TMsgThread::TOptions opt;
  opt.Name = "WinSock";
  // The error handler is set per thread, so it is installed from the worker's own start hook. The
  // worker fills the vector, which is read only after Wait has seen the thread end.
  opt.OnStart = [&] { SetThreadErrorHandler([&](const TDoErrorRec& r) { got.push_back(r); }); };
  opt.OnException = MsgErrorReporter(1033, "Exception msg=%d wParam=%d lParam=%d (%s)");
  opt.OnMessage = [](uint32_t m, uintptr_t, intptr_t) {
    if (m == 0x805) throw std::runtime_error("bad call");
  };
  TMsgThread thread(opt);
  ASSERT_TRUE(thread.Start());
  thread.Post(0x805, 3, -4);
  thread.Post(0x806);  // the loop goes on after the exception
  thread.PostQuit();
  ASSERT_TRUE(thread.Wait(5000));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Code, 1033);
  // 0x805 is 2053 in decimal, and the last parameter keeps its sign.
  EXPECT_EQ(got[0].Text, "Exception msg=2053 wParam=3 lParam=-4 (bad call)");
}
