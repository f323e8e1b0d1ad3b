/*
 * Checks the message layer in which any thread may post to a target or a worker thread, and
 * delivery happens later on the owner's thread. On the test's own thread messages move only while
 * ProcessMessages or ProcessMessagesUntil runs; a TMsgThread runs its own loop between Start and a
 * quit. The tests cover order and completeness under load, and what becomes of messages whose
 * receiver has gone: a post is refused, or its drop callback runs. Exceptions and timers follow.
 * Plain variables are shared where one thread uses them at a time; atomics and locks appear where
 * threads overlap.
 */
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/HandleTable.h"

namespace {

struct TRecv {
  uint32_t Msg;
  uintptr_t W;
  intptr_t L;
};

}  // namespace

TEST(Messages, PostedMessageReachesProcedureOnOwnerThread) {
  std::vector<TRecv> got;
  QThread* where = nullptr;
  // The procedure runs inside ProcessMessages on this same thread, so got and where need no lock.
  TMsgTarget target([&](uint32_t m, uintptr_t w, intptr_t l) {
    got.push_back({m, w, l});
    where = QThread::currentThread();
  });
  ASSERT_NE(target.Handle(), 0u);
  EXPECT_TRUE(target.IsOwnerThread());
  EXPECT_TRUE(IsMsgTarget(target.Handle()));
  EXPECT_EQ(MsgTargetThread(target.Handle()), QThread::currentThread());
  EXPECT_TRUE(PostMsg(target.Handle(), 0x801, 7, -9));
  EXPECT_TRUE(got.empty());  // posting never delivers in the caller's stack
  ProcessMessages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Msg, 0x801u);
  EXPECT_EQ(got[0].W, 7u);
  EXPECT_EQ(got[0].L, -9);
  EXPECT_EQ(where, QThread::currentThread());
}

TEST(Messages, OrderIsFifoAcrossTargetsOfOneThread) {
  std::vector<int> order;
  TMsgTarget a([&](uint32_t, uintptr_t w, intptr_t) { order.push_back(static_cast<int>(w)); });
  TMsgTarget b([&](uint32_t, uintptr_t w, intptr_t) { order.push_back(static_cast<int>(w)); });
  // Every third message (0, 3, 6 and so on) goes to b and the others to a. One queue per target
  // could deliver them as 0, 3, 6 and then 1, 2, 4; the numbers in w show that the thread keeps
  // one common order.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(PostMsg(i % 3 ? a.Handle() : b.Handle(), 0x800, i));
  // The result is not checked here: on a timeout the size check below fails.
  ProcessMessagesUntil([&] { return order.size() == 100; }, 5000);
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(Messages, FourThreadsTenThousandPostsEachArriveCompleteAndInOrder) {
  constexpr int kThreads = 4, kEach = 10000;
  std::vector<std::vector<intptr_t>> got(kThreads);
  // A plain counter is enough, as the target belongs to the test's thread. The count of refusals
  // is raised by the posters and has to be atomic.
  size_t total = 0;
  TMsgTarget target([&](uint32_t m, uintptr_t w, intptr_t l) {
    got[w].push_back(l);
    ++total;
  });
  std::atomic<int> refused{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        if (!PostMsg(target.Handle(), 0x810, static_cast<uintptr_t>(t), i)) ++refused;
    });
  // Nothing is delivered while the posters run, so 40000 messages pile up. A post must not wait
  // for the receiver, or this join would never return.
  for (auto& p : posters) p.join();
  EXPECT_EQ(refused.load(), 0);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return total == kThreads * kEach; }, 30000));
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(got[t].size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(got[t][i], i) << "thread " << t;
  }
}

TEST(Messages, FourThreadsPostToAWorkerThreadInOrder) {
  constexpr int kThreads = 4, kEach = 10000;
  std::vector<std::vector<intptr_t>> got(kThreads);
  std::atomic<int> total{0};
  TMsgThread::TOptions opt;
  opt.Name = "sink";
  // Runs on the sink's thread. The lists are read after Wait, when that thread has ended.
  opt.OnMessage = [&](uint32_t, uintptr_t w, intptr_t l) {
    got[w].push_back(l);
    ++total;
  };
  TMsgThread sink(opt);
  ASSERT_TRUE(sink.Start());
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostThreadMsg(sink.ThreadId(), 0x810, t, i));
    });
  for (auto& p : posters) p.join();
  ASSERT_TRUE(sink.PostQuit());  // after every message already queued
  ASSERT_TRUE(sink.Wait(30000));
  EXPECT_EQ(total.load(), kThreads * kEach);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(got[t].size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(got[t][i], i);
  }
}

TEST(Messages, PostingToAGoneTargetIsRefused) {
  uint32_t handle;
  {
    TMsgTarget target([](uint32_t, uintptr_t, intptr_t) {});
    // The handle is a plain number and outlives the target, so each function must find out for
    // itself that the target is gone.
    handle = target.Handle();
  }
  EXPECT_FALSE(PostMsg(handle, 0x800));
  EXPECT_FALSE(IsMsgTarget(handle));
  EXPECT_EQ(MsgTargetThread(handle), nullptr);
  EXPECT_FALSE(PostMsg(0, 0x800));
  EXPECT_FALSE(PostMsg(0xFFFFFF00u, 0x800));
  // A handle of something that is not a target is refused too.
  uint32_t other = HandleAdd(std::make_shared<int>(5));
  EXPECT_FALSE(PostMsg(other, 0x800));
  // The int was a live entry up to here, so the refusal above came from its type and not from an
  // unknown handle.
  HandleRemove(other);
}

TEST(Messages, WakingATargetsThreadDeliversNothing) {
  std::vector<uint32_t> got;
  TMsgTarget target([&](uint32_t m, uintptr_t, intptr_t) { got.push_back(m); });
  // Once with an empty queue and once behind a message: neither wake may reach the procedure as a
  // message or swallow the post between them.
  EXPECT_TRUE(WakeTargetThread(target.Handle()));
  EXPECT_TRUE(PostMsg(target.Handle(), 0x801));
  EXPECT_TRUE(WakeTargetThread(target.Handle()));
  ProcessMessages();
  EXPECT_EQ(got, std::vector<uint32_t>{0x801});
  uint32_t gone;
  {
    TMsgTarget other([](uint32_t, uintptr_t, intptr_t) {});
    gone = other.Handle();
  }
  EXPECT_FALSE(WakeTargetThread(gone));
  EXPECT_FALSE(WakeTargetThread(0));
}

TEST(Messages, DestroyingATargetDropsItsPendingMessages) {
  int delivered = 0, dropped = 0, otherDelivered = 0;
  TMsgTarget other([&](uint32_t, uintptr_t, intptr_t) { ++otherDelivered; });
  {
    TMsgTarget target([&](uint32_t, uintptr_t, intptr_t) { ++delivered; });
    for (int i = 0; i < 10; ++i) {
      // The last argument is called when the message is thrown away undelivered. The posts
      // alternate between both targets, so the destructor has to pick its own messages out of a
      // mixed queue.
      ASSERT_TRUE(PostMsg(target.Handle(), 0x800, i, 0, [&] { ++dropped; }));
      ASSERT_TRUE(PostMsg(other.Handle(), 0x800));
    }
  }
  // Counted before any processing: the destructor itself runs the drop callbacks. The count is
  // checked again at the end, because no message may be dropped twice.
  EXPECT_EQ(dropped, 10);
  ProcessMessages();
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(otherDelivered, 10);
  EXPECT_EQ(dropped, 10);
}

TEST(Messages, TargetMayDestroyItselfInItsProcedure) {
  std::unique_ptr<TMsgTarget> target;
  int calls = 0, dropped = 0;
  target = std::make_unique<TMsgTarget>([&](uint32_t, uintptr_t, intptr_t) {
    ++calls;
    // Destroys the target while its procedure is on the stack, so the count is raised first and
    // nothing after this uses the target. The second message is still queued and ends in its drop
    // callback.
    target.reset();
  });
  uint32_t h = target->Handle();
  ASSERT_TRUE(PostMsg(h, 0x800));
  ASSERT_TRUE(PostMsg(h, 0x800, 0, 0, [&] { ++dropped; }));
  // Waits for the drop and not for the call, since the drop is the later of the two.
  ProcessMessagesUntil([&] { return dropped == 1; }, 2000);
  ProcessMessages();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(dropped, 1);
  EXPECT_FALSE(PostMsg(h, 0x800));
}

TEST(Messages, PostingAndDestroyingRaceSafely) {
  // Posters hammer a handle while the owner creates and destroys targets:
  // every accepted post is either delivered or dropped, never both, and
  // nothing crashes.
  std::atomic<uint32_t> current{0};
  std::atomic<bool> stop{false};
  std::atomic<long> accepted{0}, refused{0}, dropped{0};
  // Not atomic: delivery happens on the test's thread, which also creates and destroys the
  // targets.
  long delivered = 0;
  std::vector<std::thread> posters;
  for (int t = 0; t < 3; ++t)
    posters.emplace_back([&] {
      while (!stop) {
        // The handle is read first and used afterwards, so its target may die in between. At the
        // start it is 0, which is refused.
        if (PostMsg(current.load(), 0x800, 0, 0, [&] { ++dropped; }))
          ++accepted;
        else
          ++refused;
      }
    });
  for (int round = 0; round < 300; ++round) {
    auto target = std::make_unique<TMsgTarget>([&](uint32_t, uintptr_t, intptr_t) { ++delivered; });
    current = target->Handle();
    // Odd rounds deliver what has arrived so far; in even rounds nothing is processed before the
    // target goes. Posts from the pause below are still queued at the reset, so drops happen in
    // both kinds of round.
    if (round % 2) ProcessMessages();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    target.reset();
  }
  stop = true;
  for (auto& p : posters) p.join();
  // The posters have ended, so after this no accepted message can still be waiting and the sum
  // below is final.
  ProcessMessages();
  EXPECT_GT(accepted.load(), 0);
  // For example, 500 accepted posts may split into 120 delivered and 380 dropped. A lost message
  // makes the sum too small, one handled twice makes it too large.
  EXPECT_EQ(delivered + dropped.load(), accepted.load());
}

TEST(Messages, WorkerThreadRunsStartRoutinePostsToItselfAndQuits) {
  std::mutex lock;
  std::vector<uint32_t> seen;
  QThread* startThread = nullptr;
  QThread* msgThread = nullptr;
  uint32_t idInside = 0;
  bool stopped = false;
  TMsgThread::TOptions opt;
  opt.Name = "worker";
  // Written without a lock and read right after Start, which must therefore return only when this
  // routine has run.
  opt.OnStart = [&] { startThread = QThread::currentThread(); };
  opt.OnStop = [&] { stopped = true; };
  opt.OnMessage = [&](uint32_t m, uintptr_t w, intptr_t) {
    std::lock_guard<std::mutex> g(lock);
    msgThread = QThread::currentThread();
    seen.push_back(m);
    idInside = CurrentMsgThreadId();
    if (m == 0x900) PostThreadMsg(CurrentMsgThreadId(), 0x901);  // to itself
    // The messages form a chain: 0x900 posts 0x901, and 0x901 posts the quit. The quit's w, here
    // 3, becomes the exit code.
    if (m == 0x901) PostThreadMsg(CurrentMsgThreadId(), WM_QUIT_MSG, 3);
  };
  auto worker = std::make_unique<TMsgThread>(opt);
  EXPECT_EQ(worker->ThreadId(), 0u);
  ASSERT_TRUE(worker->Start());
  // A second start of a running thread is refused, and its id stays valid.
  EXPECT_FALSE(worker->Start());
  uint32_t id = worker->ThreadId();
  ASSERT_NE(id, 0u);
  EXPECT_EQ(startThread, worker->Thread());
  EXPECT_NE(startThread, QThread::currentThread());
  EXPECT_EQ(CurrentMsgThreadId(), 0u);  // the test's thread is no TMsgThread
  ASSERT_TRUE(worker->Post(0x900));
  ASSERT_TRUE(worker->Wait(5000));
  EXPECT_FALSE(worker->IsRunning());
  EXPECT_EQ(worker->ExitCode(), 3);
  EXPECT_TRUE(stopped);
  {
    std::lock_guard<std::mutex> g(lock);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x900, 0x901}));
    EXPECT_EQ(msgThread, worker->Thread());
    EXPECT_EQ(idInside, id);
  }
  // The TMsgThread object still exists, so it is the end of the loop that makes the id invalid.
  EXPECT_FALSE(PostThreadMsg(id, 0x900));  // the loop has ended
  worker.reset();
}

TEST(Messages, WorkerDestructorQuitsARunningThread) {
  TMsgThread::TOptions opt;
  opt.Name = "idle";
  auto worker = std::make_unique<TMsgThread>(opt);
  ASSERT_TRUE(worker->Start());
  EXPECT_TRUE(worker->IsRunning());
  worker.reset();  // posts quit and waits
  SUCCEED();
}

TEST(Messages, MessagesQueuedAfterQuitAreDropped) {
  std::atomic<int> handled{0}, dropped{0};
  std::mutex gate;
  // Taken before the worker starts, so message 1 is sure to block and the two posts after it are
  // queued while it is being handled.
  std::unique_lock<std::mutex> hold(gate);
  TMsgThread::TOptions opt;
  opt.Name = "late";
  opt.OnMessage = [&](uint32_t m, uintptr_t, intptr_t) {
    // The guard lives for this if statement alone: the handler waits for the gate and lets go of
    // it at once.
    if (m == 1) std::lock_guard<std::mutex> g(gate);  // blocks until released
    ++handled;
  };
  TMsgThread worker(opt);
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(worker.Post(1));
  ASSERT_TRUE(worker.PostQuit());
  // Accepted although a quit is already queued, because the loop has not reached it yet.
  // Acceptance is no promise of delivery: the message ends in its drop callback.
  ASSERT_TRUE(worker.Post(2, 0, 0, [&] { ++dropped; }));
  hold.unlock();
  ASSERT_TRUE(worker.Wait(5000));
  EXPECT_EQ(handled.load(), 1);
  EXPECT_EQ(dropped.load(), 1);
}

TEST(Messages, ExceptionsGoToTheHandlerAndTheLoopGoesOn) {
  std::vector<std::string> reports;
  std::vector<uint32_t> msgs;
  int after = 0;
  TMsgTarget target([&](uint32_t m, uintptr_t, intptr_t) {
    if (m == 1) throw std::runtime_error("bad message");
    // An int has no message text, so the handler gets "unknown exception", while the runtime_error
    // passes on its own text.
    if (m == 2) throw 42;
    ++after;
  });
  target.SetExceptionHandler([&](const std::string& what, uint32_t m, uintptr_t, intptr_t) {
    reports.push_back(what);
    msgs.push_back(m);
  });
  PostMsg(target.Handle(), 1);
  PostMsg(target.Handle(), 2);
  PostMsg(target.Handle(), 3);
  // Message 3 comes last and raises the count only if the loop survived both throws, so both
  // reports are complete by then.
  ProcessMessagesUntil([&] { return after == 1; }, 2000);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(reports, (std::vector<std::string>{"bad message", "unknown exception"}));
  EXPECT_EQ(msgs, (std::vector<uint32_t>{1, 2}));
}

TEST(Messages, ProcessWideExceptionHandler) {
  std::string report;
  SetMsgExceptionHandler([&](const std::string& what, uint32_t m, uintptr_t w, intptr_t l) {
    report = what + "/" + std::to_string(m) + "/" + std::to_string(w) + "/" + std::to_string(l);
  });
  TMsgTarget target([](uint32_t, uintptr_t, intptr_t) { throw std::runtime_error("oops"); });
  PostMsg(target.Handle(), 5, 6, 7);
  ProcessMessagesUntil([&] { return !report.empty(); }, 2000);
  // The handler refers to the local string report and is valid for the whole process, so it must
  // be removed before this test returns.
  SetMsgExceptionHandler(nullptr);
  EXPECT_EQ(report, "oops/5/6/7");
}

TEST(Messages, TimersTickUntilKilled) {
  int ticks = 0;
  uintptr_t lastId = 0;
  TMsgTarget target([&](uint32_t m, uintptr_t w, intptr_t) {
    if (m == WM_TIMER_MSG) {
      ++ticks;
      lastId = w;
    }
  });
  // Timer 7 ticks every 5 ms, and its number arrives as w.
  ASSERT_TRUE(target.SetTimer(7, 5));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return ticks >= 3; }, 5000));
  EXPECT_EQ(lastId, 7u);
  EXPECT_TRUE(target.KillTimer(7));
  EXPECT_FALSE(target.KillTimer(7));
  int now = ticks;
  // The condition never holds, so messages are processed for the full 50 ms, enough for ten ticks
  // of a timer that still ran.
  ProcessMessagesUntil([] { return false; }, 50);
  EXPECT_EQ(ticks, now);
}

TEST(Messages, TimersRunOnAWorkerThread) {
  std::atomic<int> ticks{0};
  std::unique_ptr<TMsgTarget> target;
  TMsgThread::TOptions opt;
  opt.Name = "timer";
  opt.OnMessage = [&](uint32_t m, uintptr_t, intptr_t) {
    if (m == 1) {
      target = std::make_unique<TMsgTarget>([&](uint32_t tm, uintptr_t, intptr_t) {
        if (tm == WM_TIMER_MSG && ++ticks == 3) {
          // Destroys the target, and with it the timer, inside the timer's own procedure. The quit
          // after it uses the thread's id and nothing that belongs to the target.
          target.reset();
          PostThreadMsg(CurrentMsgThreadId(), WM_QUIT_MSG);
        }
      });
      // Set from the worker's message routine, so target and timer belong to that thread and tick
      // in its loop.
      target->SetTimer(1, 2);
    }
  };
  TMsgThread worker(opt);
  ASSERT_TRUE(worker.Start());
  worker.Post(1);
  ASSERT_TRUE(worker.Wait(5000));
  EXPECT_EQ(ticks.load(), 3);
}
