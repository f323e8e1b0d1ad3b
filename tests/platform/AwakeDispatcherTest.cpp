// A worker thread on TAwakeDispatcher (TMsgThread::TOptions::AwakeAfterWorkUs)
// must keep every promise of the message layer, and must really sleep once
// its awake span has passed.
#include "platform/AwakeDispatcher.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QThread>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Messages.h"

namespace {

using namespace std::chrono_literals;

// The awake span of 200 microseconds is far shorter than the pauses in these tests (1 ms and
// more), so a pause gives the worker time to fall asleep and the next event has to wake it.
TMsgThread::TOptions AwakeOptions(const char* name) {
  TMsgThread::TOptions opt;
  opt.Name = name;
  opt.AwakeAfterWorkUs = 200;
  return opt;
}

// Polls about once a millisecond. The condition is tested before the limit, so one that already
// holds returns true without sleeping. It runs on the calling thread while the worker changes the
// state, so it has to read atomics.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace

TEST(AwakeDispatcher, PostsFromFourThreadsArriveCompleteAndInOrder) {
  constexpr int kThreads = 4, kEach = 10000;
  // One list per poster, picked by the message's w. The worker alone appends to them, and the test
  // reads them after Wait, so they need no lock.
  std::vector<std::vector<intptr_t>> got(kThreads);
  std::atomic<int> total{0};
  TMsgThread::TOptions opt = AwakeOptions("awake-sink");
  opt.OnMessage = [&](uint32_t, uintptr_t w, intptr_t l) {
    got[w].push_back(l);
    ++total;
  };
  TMsgThread sink(opt);
  ASSERT_TRUE(sink.Start());
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        ASSERT_TRUE(PostThreadMsg(sink.ThreadId(), 0x810, t, i));
        if (i % 1000 == 0) std::this_thread::sleep_for(1ms);  // let it fall asleep now and then
      }
    });
  for (auto& p : posters) p.join();
  // The posters are joined, so the quit request queues behind all 40000 messages and none of them
  // can be cut off by it.
  ASSERT_TRUE(sink.PostQuit());
  ASSERT_TRUE(sink.Wait(30000));
  EXPECT_EQ(total.load(), kThreads * kEach);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(got[t].size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(got[t][i], i);
  }
}

TEST(AwakeDispatcher, APostWakesItFromSleep) {
  std::atomic<int> handled{0};
  TMsgThread::TOptions opt = AwakeOptions("awake-sleeper");
  opt.OnMessage = [&](uint32_t, uintptr_t, intptr_t) { ++handled; };
  TMsgThread worker(opt);
  ASSERT_TRUE(worker.Start());
  // Each round waits until the count equals i, so the next pause starts with an idle worker. Three
  // rounds show that it can fall asleep again after it was woken.
  for (int i = 1; i <= 3; ++i) {
    std::this_thread::sleep_for(20ms);  // far beyond the awake span
    ASSERT_TRUE(worker.Post(0x900));
    ASSERT_TRUE(WaitFor([&] { return handled.load() == i; }, 5000ms));
  }
}

TEST(AwakeDispatcher, SleepsOnceTheAwakeSpanHasPassed) {
  std::atomic<clockid_t> clock{0};
  TMsgThread::TOptions opt = AwakeOptions("awake-idle");
  // Runs on the worker, so pthread_self() names the thread whose processor time is measured. The
  // value 0 stands for "not set" and is checked after Start, which must therefore return after
  // this routine has run.
  opt.OnStart = [&] {
    clockid_t id;
    if (pthread_getcpuclockid(pthread_self(), &id) == 0) clock = id;
  };
  opt.OnMessage = [](uint32_t, uintptr_t, intptr_t) {};
  TMsgThread worker(opt);
  ASSERT_TRUE(worker.Start());
  ASSERT_NE(clock.load(), 0);
  ASSERT_TRUE(worker.Post(0x900));  // some work: the loop stays awake a moment
  // Start-up work and the awake span end in this pause, so they don't count in the measurement
  // below.
  std::this_thread::sleep_for(50ms);
  auto cpu = [&] {
    timespec t{};
    clock_gettime(clock.load(), &t);
    // In milliseconds: 1 s and 500000000 ns give 1500.0.
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
  };
  const double before = cpu();
  std::this_thread::sleep_for(300ms);
  // A loop that polled without sleeping would use up to 300 ms here; the limit is a tenth of that.
  EXPECT_LT(cpu() - before, 30.0);  // milliseconds of processor time: asleep, not polling
}

TEST(AwakeDispatcher, TimersKeepTheirIntervalAndStopWhenKilled) {
  std::atomic<int> ticks{0};
  // Stays -1 until the first tick, which would fail the check for at least 19 below.
  std::atomic<int64_t> firstMs{-1};
  std::unique_ptr<TMsgTarget> target;
  std::chrono::steady_clock::time_point started;
  TMsgThread::TOptions opt = AwakeOptions("awake-timer");
  opt.OnMessage = [&](uint32_t m, uintptr_t, intptr_t) {
    if (m == 1) {
      // The target is made inside the worker's message routine because it belongs to the thread
      // that creates it, and its timer has to tick on the worker.
      target = std::make_unique<TMsgTarget>([&](uint32_t tm, uintptr_t, intptr_t) {
        if (tm != WM_TIMER_MSG) return;
        // The old count is compared, so the time is stored at the first tick alone. After the
        // third tick the count is 3 and the timer is killed from within its own procedure.
        if (ticks++ == 0)
          firstMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                        .count();
        if (ticks == 3) target->KillTimer(5);
      });
      // Taken before SetTimer, so the measured time can't come out shorter than the interval the
      // timer really waited.
      started = std::chrono::steady_clock::now();
      target->SetTimer(5, 20);
    }
    if (m == 2) target.reset();
  };
  TMsgThread worker(opt);
  ASSERT_TRUE(worker.Start());
  worker.Post(1);
  ASSERT_TRUE(WaitFor([&] { return ticks.load() >= 3; }, 5000ms));
  // Room for about five more ticks of 20 ms, had the timer not stopped.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ticks.load(), 3);
  // duration_cast drops the fraction, so 19.9 ms is stored as 19. The limit leaves room for that.
  EXPECT_GE(firstMs.load(), 19);
  // Destroys the target on its own thread. It is posted before the quit, since a message behind
  // the quit would not be handled.
  worker.Post(2);
  ASSERT_TRUE(worker.PostQuit());
  ASSERT_TRUE(worker.Wait(5000));
}

TEST(AwakeDispatcher, SocketNotifiersReportWhileTheSocketIsReady) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
  std::atomic<int> reads{0}, bytes{0};
  std::unique_ptr<QSocketNotifier> notifier;
  TMsgThread::TOptions opt = AwakeOptions("awake-socket");
  opt.OnMessage = [&](uint32_t m, uintptr_t, intptr_t) {
    if (m == 1) {
      // A socket notifier is served by the event dispatcher of the thread it lives in, so it must
      // be created on the worker.
      notifier = std::make_unique<QSocketNotifier>(pair[0], QSocketNotifier::Read);
      // Connected without a receiver object, the lambda runs directly on the thread that emits the
      // signal, here the worker.
      QObject::connect(notifier.get(), &QSocketNotifier::activated, [&] {
        // One byte per activation: the rest keeps the socket ready.
        char c;
        if (::read(pair[0], &c, 1) == 1) ++bytes;
        if (++reads == 3) notifier->setEnabled(false);
      });
    }
    if (m == 2) notifier.reset();
  };
  TMsgThread worker(opt);
  ASSERT_TRUE(worker.Start());
  worker.Post(1);
  // Gives the worker time to create the notifier and fall asleep, so the write below has to wake
  // it through the socket rather than through a message.
  std::this_thread::sleep_for(20ms);
  ASSERT_EQ(::write(pair[1], "abcde", 5), 5);
  ASSERT_TRUE(WaitFor([&] { return reads.load() >= 3; }, 5000ms));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(reads.load(), 3);  // disabled: no more reports although bytes wait
  EXPECT_EQ(bytes.load(), 3);
  // The notifier goes away on its own thread, and the worker has ended before the sockets are
  // closed, so no descriptor is closed while it is being watched.
  worker.Post(2);
  ASSERT_TRUE(worker.PostQuit());
  ASSERT_TRUE(worker.Wait(5000));
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(AwakeDispatcher, AnExitFromAnotherThreadEndsItsSleep) {
  TMsgThread::TOptions opt = AwakeOptions("awake-exit");
  opt.OnMessage = [](uint32_t, uintptr_t, intptr_t) {};
  TMsgThread worker(opt);
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(worker.Post(0x900));
  std::this_thread::sleep_for(20ms);  // asleep by now
  // No message is posted here: the exit call itself has to end the sleep, and its code 5 must come
  // back through ExitCode.
  worker.Thread()->exit(5);
  ASSERT_TRUE(worker.Wait(5000));
  EXPECT_EQ(worker.ExitCode(), 5);
}
