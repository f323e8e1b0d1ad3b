/*
 * Exercises THooks, a hub that maps event numbers to handlers and calls them on the thread that
 * owns it. A code carries the number in its low byte and change bits above it. Fire on the owner
 * thread calls at once, plain handlers first and then observers, which also get the sender. Fire
 * from another thread, and Post, put the event in a queue that empties when the owner processes
 * its messages. Handlers append to logs, which the tests compare with the expected calls and
 * order.
 */
#include "core/ohooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/debug.h"
#include "platform/Messages.h"

namespace {

// One recorded call. Sender stays null for plain handlers, since they are not told who fired;
// comparing it therefore also checks that an observer got the right one.
struct TCall {
  std::string Who;
  int32_t Code;
  intptr_t Data;
  std::string Text;
  void* Sender = nullptr;
  bool operator==(const TCall& o) const {
    return Who == o.Who && Code == o.Code && Data == o.Data && Text == o.Text && Sender == o.Sender;
  }
};
// Lets the test library print readable calls when a comparison fails. The code is shown in hex so
// that number and change bits can be told apart; the stream is set back to decimal for the data.
std::ostream& operator<<(std::ostream& os, const TCall& c) {
  return os << c.Who << "(" << std::hex << c.Code << std::dec << "," << c.Data << "," << c.Text << ")";
}

// Records each call under its own name plus a suffix for the method that ran, so a log shows both
// the object and the method. The log is borrowed and must outlive the listener.
class HookListener {
 public:
  explicit HookListener(std::string name, std::vector<TCall>* log) : fName(std::move(name)), fLog(log) {}
  virtual ~HookListener() = default;
  void OnHook(int32_t code, intptr_t data, const std::string& text) { fLog->push_back({fName, code, data, text}); }
  void OnOther(int32_t code, intptr_t data, const std::string& text) {
    fLog->push_back({fName + ".other", code, data, text});
  }
  void OnObserve(void* sender, int32_t code, intptr_t data, const std::string& text) {
    fLog->push_back({fName + ".obs", code, data, text, sender});
  }
  virtual void OnVirtual(int32_t code, intptr_t data, const std::string& text) {
    fLog->push_back({fName + ".virt", code, data, text});
  }

 protected:
  std::string fName;
  std::vector<TCall>* fLog;
};

// Adds handlers that throw, for testing that a failure does not stop the chain, and overrides
// OnVirtual to show which version a base class method pointer reaches.
class FailingListener : public HookListener {
 public:
  using HookListener::HookListener;
  void Throw(int32_t, intptr_t, const std::string&) { throw std::runtime_error("handler broke"); }
  void Throw2(void*, int32_t, intptr_t, const std::string&) { throw std::runtime_error("observer broke"); }
  void OnVirtual(int32_t code, intptr_t data, const std::string& text) override {
    fLog->push_back({fName + ".override", code, data, text});
  }
};

std::vector<TDoErrorRec>* gErrors = nullptr;

// Collects the errors that the hub reports. The handler is set for the current thread only, so
// fErrors sees what is raised on the test's own thread. The lambda captures nothing and reaches
// the vector through gErrors.
class HooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gErrors = &fErrors;
    SetThreadErrorHandler([](const TDoErrorRec& r) { gErrors->push_back(r); });
  }
  void TearDown() override {
    // The handler goes first, so that it cannot run with gErrors already null.
    SetThreadErrorHandler(nullptr);
    gErrors = nullptr;
  }
  std::vector<TDoErrorRec> fErrors;
  std::vector<TCall> fLog;
};

}  // namespace

TEST_F(HooksTest, FireOnOwnerThreadDeliversAtOncePlainThenObservers) {
  THooks hub(MainHubFirst, MainHubLast);
  HookListener a("a", &fLog), b("b", &fLog);
  // The observer is added before the plain handlers and still has to be called after them.
  hub.AddHook2(hkTabList, &b, &HookListener::OnObserve);
  hub.AddHook(hkTabList, &a, &HookListener::OnHook);
  hub.AddHook(hkTabList, &b, &HookListener::OnHook);
  int sender = 0;
  hub.FireFrom(&sender, hkTabList, 5, "x");
  std::vector<TCall> want = {{"a", hkTabList, 5, "x"}, {"b", hkTabList, 5, "x"}, {"b.obs", hkTabList, 5, "x", &sender}};
  EXPECT_EQ(fLog, want);
  // Firing a number without handlers is allowed and does nothing.
  hub.Fire(hkTabCaption, 1, "nobody");
  EXPECT_EQ(fLog.size(), 3u);
}

TEST_F(HooksTest, CodeWithSubBitsReachesTheNumbersHandlersWithTheFullCode) {
  THooks hub(1, 225);
  HookListener a("a", &fLog);
  hub.AddHook(hidBookmarks, &a, &HookListener::OnHook);
  // 0x0300 + 148 is 0x394: the low byte 0x94 is 148 and picks the handlers, while the handler is
  // given the whole code.
  hub.Fire(0x0300 + 148, 0, "");
  hub.Fire(hidBookmarks | ccPreClear | 0x20000, 9, "t");
  ASSERT_EQ(fLog.size(), 2u);
  EXPECT_EQ(fLog[0].Code, 0x0300 + 148);
  EXPECT_EQ(fLog[1].Code, 148 | 0x1100 | 0x20000);
  EXPECT_EQ(HookNumber(fLog[1].Code), 148);
  // HookChange leaves out just the low byte: 0x1100 with 0x20000 gives 0x21100, so bits above the
  // lowest 16 survive as well.
  EXPECT_EQ(HookChange(fLog[1].Code), 0x21100);
}

// The hub holds the numbers 1 to 3, so both neighbours, 0 and 4, are tried. Subscribing to them
// adds nothing, and posting one does not even enter the queue.
TEST_F(HooksTest, OutOfRangeNumbersAreIgnored) {
  THooks hub(1, 3);
  HookListener a("a", &fLog);
  hub.AddHook(0, &a, &HookListener::OnHook);
  hub.AddHook(4, &a, &HookListener::OnHook);
  EXPECT_EQ(hub.HookCount(0), 0u);
  EXPECT_EQ(hub.HookCount(4), 0u);
  hub.AddHook(shServer, &a, &HookListener::OnHook);
  // The range check looks at the low byte only: 0x8304 is number 4 and is dropped, while 0x8303
  // below is number 3 and arrives.
  hub.Fire(0x83 << 8 | 4, 0, "");
  hub.Post(4, 0, "");
  EXPECT_EQ(hub.QueuedCount(), 0u);
  hub.Fire(0x8300 | shServer, 7, "");
  ASSERT_EQ(fLog.size(), 1u);
  EXPECT_EQ(fLog[0].Code, 0x8303);
}

// A handler is identified by object and method together. Adding the same pair again is ignored, so
// a repeated subscription does not lead to repeated calls. Plain handlers and observers are
// separate lists, each with this rule.
TEST_F(HooksTest, DoubleAddHookGivesOneCall) {
  THooks hub(1, 225);
  HookListener a("a", &fLog), b("b", &fLog);
  hub.AddHook(10, &a, &HookListener::OnHook);
  hub.AddHook(10, &a, &HookListener::OnHook);
  hub.AddHook(10, &a, &HookListener::OnOther);  // another method of the same object is another handler
  hub.AddHook(10, &b, &HookListener::OnHook);   // the same method of another object too
  hub.AddHook2(10, &a, &HookListener::OnObserve);
  hub.AddHook2(10, &a, &HookListener::OnObserve);
  EXPECT_EQ(hub.HookCount(10), 3u);
  EXPECT_EQ(hub.HookCount2(10), 1u);
  hub.Fire(10, 1, "");
  std::vector<std::string> who;
  for (auto& c : fLog) who.push_back(c.Who);
  // Plain handlers run in the order they were added, and a repeated add does not move the first
  // one back.
  EXPECT_EQ(who, (std::vector<std::string>{"a", "a.other", "b", "a.obs"}));
}

// Removal takes no number: one call drops the handler from every number it was added to. The
// first, a middle and the last number of the range are used to check that the search covers both
// ends.
TEST_F(HooksTest, RemoveHookRemovesFromEveryNumber) {
  THooks hub(1, 225);
  HookListener a("a", &fLog), b("b", &fLog);
  for (int n : {2, 148, 225}) {
    hub.AddHook(n, &a, &HookListener::OnHook);
    hub.AddHook(n, &b, &HookListener::OnHook);
    hub.AddHook2(n, &a, &HookListener::OnObserve);
  }
  // Each removal touches its own list only, so the plain handler and the observer of the same
  // object must be removed separately.
  hub.RemoveHook(&a, &HookListener::OnHook);
  hub.RemoveHook2(&a, &HookListener::OnObserve);
  for (int n : {2, 148, 225}) {
    EXPECT_EQ(hub.HookCount(n), 1u);
    EXPECT_EQ(hub.HookCount2(n), 0u);
    hub.Fire(n, n, "");
  }
  ASSERT_EQ(fLog.size(), 3u);
  for (auto& c : fLog) EXPECT_EQ(c.Who, "b");
  hub.RemoveHook(&a, &HookListener::OnHook);  // not subscribed: nothing happens
}

// The method pointer is taken from the base class, yet the call must reach the override of the
// actual object. The same pointer with the same object also has to be recognised as a duplicate
// and found again for removal.
TEST_F(HooksTest, VirtualMethodsAndDerivedObjects) {
  THooks hub(1, 225);
  FailingListener f("f", &fLog);
  HookListener h("h", &fLog);
  hub.AddHook(20, &f, &HookListener::OnVirtual);
  hub.AddHook(20, &h, &HookListener::OnVirtual);
  hub.AddHook(20, &f, &HookListener::OnVirtual);
  EXPECT_EQ(hub.HookCount(20), 2u);
  hub.Fire(20, 0, "");
  ASSERT_EQ(fLog.size(), 2u);
  EXPECT_EQ(fLog[0].Who, "f.override");
  EXPECT_EQ(fLog[1].Who, "h.virt");
  hub.RemoveHook(&f, &HookListener::OnVirtual);
  EXPECT_EQ(hub.HookCount(20), 1u);
}

// An exception from a handler is caught for each call, turned into an error report, and the chain
// goes on. Plain handlers report 6100 and observers 6101; each throwing handler stands before a
// working one, which must still be called.
TEST_F(HooksTest, ThrowingHandlerIsReportedAs6100AndTheNextStillRuns) {
  THooks hub(1, 225);
  FailingListener f("f", &fLog);
  HookListener next("next", &fLog);
  hub.AddHook(148, &f, &FailingListener::Throw);
  hub.AddHook(148, &next, &HookListener::OnHook);
  hub.AddHook2(148, &f, &FailingListener::Throw2);
  hub.AddHook2(148, &next, &HookListener::OnObserve);
  int sender = 0;
  hub.FireFrom(&sender, 0x0100 | 148, 77, "hello");
  ASSERT_EQ(fLog.size(), 2u);
  EXPECT_EQ(fLog[0].Who, "next");
  EXPECT_EQ(fLog[1].Who, "next.obs");
  ASSERT_EQ(fErrors.size(), 2u);
  EXPECT_EQ(fErrors[0].Code, 6100);
  EXPECT_EQ(fErrors[0].Flags, 0);
  // The code address is known only at run time, so the expected name is built from the same event
  // description that the hub used.
  THookEvent h = MakeHookEvent(&f, &FailingListener::Throw);
  const std::string name = fmt::sprintf("%s.$%p", h.ClassName, h.CodeAddr);
  EXPECT_NE(name.find("FailingListener.$0x"), std::string::npos) << name;
  // The code is printed in hex and the data in decimal: 0x0100 with 148 is $194. Of the event text
  // only the length appears, 5 for hello.
  EXPECT_EQ(fErrors[0].Text,
            "Hook failed event=" + name + " c=$194 data=77 s=5 bytes exception handler broke ");
  EXPECT_EQ(fErrors[1].Code, 6101);
  THookEvent2 h2 = MakeHookEvent2(&f, &FailingListener::Throw2);
  EXPECT_EQ(fErrors[1].Text, fmt::sprintf("Hook failed event2=%s.$%p sender=$%p code=$194 data=77 s=5 bytes exception "
                                          "observer broke ",
                                          h2.ClassName, h2.CodeAddr, static_cast<void*>(&sender)));
}

// Follows the same failure into the trace file. The log is closed before the file is read, so that
// what was written is there to be found.
TEST_F(HooksTest, FailedHandlerIsWrittenToTheTraceLog) {
  char dir[] = "/tmp/cvhooks-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/hooksdebug.txt";
  OpenTraceLogAt(path);
  {
    THooks hub(1, 225);
    FailingListener f("f", &fLog);
    hub.AddHook(30, &f, &FailingListener::Throw);
    // 0x4200 with 30 is 0x421e, and the negative data value must come out signed.
    hub.Fire(0x4200 | 30, -3, "");
  }
  CloseTraceLog();
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_NE(all.str().find("ERROR 6100: Hook failed event=(anonymous namespace)::FailingListener.$0x"), std::string::npos) << all.str();
  EXPECT_NE(all.str().find(" c=$421e data=-3 s=0 bytes exception handler broke \r\n"), std::string::npos) << all.str();
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

TEST_F(HooksTest, HandlerNameWithoutClassName) {
  THooks hub(1, 225);
  int owner = 0;
  // MakeHookFn takes an owner and a tag as the identity of a free function or lambda. The tag is
  // used here only as an address to be printed and is not read through.
  const void* tag = reinterpret_cast<const void*>(0x1234);
  hub.AddHook(40, MakeHookFn(&owner, tag, [](int32_t, intptr_t, const std::string&) { throw std::logic_error("x"); }));
  hub.Fire(40, 1, "ab");
  ASSERT_EQ(fErrors.size(), 1u);
  // Without a class name the report falls back to the owner's address, so the text has two
  // pointers. Number 40 appears as $28.
  EXPECT_EQ(fErrors[0].Text, fmt::sprintf("Hook failed event=$%p.$%p c=$28 data=1 s=2 bytes exception x ",
                                          static_cast<const void*>(&owner), tag));
  // A non-standard exception is reported too.
  hub.AddHook(41, MakeHookFn(&owner, tag, [](int32_t, intptr_t, const std::string&) { throw 5; }, "TLambda"));
  // An int is thrown here, so there is no what() text to rely on; the check therefore covers only
  // the start of the message.
  hub.Fire(41, 0, "");
  ASSERT_EQ(fErrors.size(), 2u);
  EXPECT_EQ(fErrors[1].Text.rfind("Hook failed event=TLambda.$", 0), 0u) << fErrors[1].Text;
}

TEST_F(HooksTest, FireFromAWorkerReturnsAtOnceAndDeliversLaterOnTheOwner) {
  THooks hub(1, 225);
  std::thread::id deliveredOn;
  std::vector<int32_t> codes;
  int owner;
  // The handler writes to plain variables without a lock. That works because it runs on the owner
  // thread, and the test reads them there as well.
  hub.AddHook(50, MakeHookFn(&owner, nullptr, [&](int32_t code, intptr_t, const std::string&) {
                codes.push_back(code);
                deliveredOn = std::this_thread::get_id();
              }));
  std::thread worker([&] {
    EXPECT_FALSE(hub.IsOwnerThread());
    hub.Fire(0x100 | 50, 1, "w1");
    hub.Fire(0x200 | 50, 2, "w2");
    // Nobody listens to 99, but this is not known until delivery, so the event still takes a place
    // in the queue and is counted among the three.
    hub.Fire(0x200 | 99, 2, "queued, dropped at delivery");
    EXPECT_TRUE(codes.empty());  // nothing delivered in the worker's stack
  });
  worker.join();
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(hub.QueuedCount(), 3u);
  ProcessMessagesUntil([&] { return hub.QueuedCount() == 0; }, 5000);
  EXPECT_EQ(codes, (std::vector<int32_t>{0x100 | 50, 0x200 | 50}));
  EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

// Hub events and ordinary messages to another target share one posting order on the thread.
// Handling all hub events as one batch would put fire2 or post3 before msg2.
TEST_F(HooksTest, QueuedEventsKeepPostingOrderWithOtherMessages) {
  THooks hub(1, 225);
  std::vector<std::string> order;
  int owner;
  hub.AddHook(60, MakeHookFn(&owner, nullptr,
                             [&](int32_t, intptr_t, const std::string& text) { order.push_back(text); }));
  TMsgTarget other([&](uint32_t, uintptr_t w, intptr_t) { order.push_back("msg" + std::to_string(w)); });
  PostMsg(other.Handle(), 0x801, 1);
  hub.Post(60, 0, "post1");
  // Joining at once fixes the worker's place in the order, between post1 and the second message.
  std::thread([&] { hub.Fire(60, 0, "fire2"); }).join();
  PostMsg(other.Handle(), 0x801, 2);
  hub.Post(60, 0, "post3");
  ProcessMessagesUntil([&] { return order.size() == 5; }, 5000);
  EXPECT_EQ(order, (std::vector<std::string>{"msg1", "post1", "fire2", "msg2", "post3"}));
}

// Compares the two ways of sending from inside a handler. Fire nests and runs the whole chain
// before it returns; Post waits until the thread processes messages again.
TEST_F(HooksTest, PostOnOwnerDeliversOnlyAfterTheCurrentChainReturned) {
  THooks hub(1, 225);
  std::vector<std::string> order;
  int owner;
  hub.AddHook(70, MakeHookFn(&owner, reinterpret_cast<void*>(1), [&](int32_t code, intptr_t, const std::string&) {
                order.push_back("first " + std::to_string(code >> 8));
                // Only the plain code 70 sends more; the nested and posted codes have change bits
                // set, so the handler does not call itself without end.
                if (code == 70) {
                  hub.Post(0x100 | 70);  // queued
                  hub.Fire(0x200 | 70);  // nested: delivered before this Fire returns
                }
              }));
  // Both handlers have the same owner, so different tags are needed; with equal ones the second
  // would be taken for a duplicate and ignored.
  hub.AddHook(70, MakeHookFn(&owner, reinterpret_cast<void*>(2), [&](int32_t code, intptr_t, const std::string&) {
                order.push_back("second " + std::to_string(code >> 8));
              }));
  hub.Fire(70);
  // Fire(70) starts with first 0, whose nested Fire gives first 2 and second 2; then the outer
  // chain goes on with second 0. The posted event is still missing here.
  EXPECT_EQ(order, (std::vector<std::string>{"first 0", "first 2", "second 2", "second 0"}));
  ProcessMessages();
  EXPECT_EQ(order, (std::vector<std::string>{"first 0", "first 2", "second 2", "second 0", "first 1", "second 1"}));
}

// Events still queued when the hub goes away must not be delivered, whether they came from the
// owner or from a worker. The handle is kept to show that posting to it fails afterwards.
TEST_F(HooksTest, DestroyingTheHubDropsQueuedEvents) {
  int calls = 0;
  int owner;
  uint32_t handle;
  {
    THooks hub(1, 225);
    handle = hub.Handle();
    hub.AddHook(80, MakeHookFn(&owner, nullptr, [&](int32_t, intptr_t, const std::string&) { ++calls; }));
    hub.Post(80);
    std::thread([&] { hub.Fire(80); }).join();
    EXPECT_EQ(hub.QueuedCount(), 2u);
  }
  ProcessMessages();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(PostMsg(handle, THooks::DeliverMessage));
}

TEST_F(HooksTest, SubscribingAndUnsubscribingDuringDeliveryIsSafe) {
  THooks hub(1, 225);
  std::vector<std::string> order;
  int o1, o2, o3, o4;
  THookEvent late = MakeHookFn(&o4, nullptr, [&](int32_t, intptr_t, const std::string&) { order.push_back("late"); });
  // The first handler removes itself and the third, and adds a new one.
  hub.AddHook(90, MakeHookFn(&o1, nullptr, [&](int32_t, intptr_t, const std::string&) {
                order.push_back("one");
                // Only the Key matters for a removal, so the function itself may be null. This
                // handler removes itself and goes on using its captures, so the hub has to keep
                // the running function alive until it returns.
                hub.RemoveHook(MakeHookFn(&o1, nullptr, nullptr).Key);
                hub.RemoveHook(MakeHookFn(&o3, nullptr, nullptr).Key);
                hub.AddHook(90, late);
              }));
  hub.AddHook(90, MakeHookFn(&o2, nullptr, [&](int32_t, intptr_t, const std::string&) { order.push_back("two"); }));
  hub.AddHook(90, MakeHookFn(&o3, nullptr, [&](int32_t, intptr_t, const std::string&) { order.push_back("three"); }));
  // The list starts as one, two, three and ends as two, late. Which handlers this first pass still
  // reaches is not checked; only the list it leaves behind is.
  hub.Fire(90);
  // Handlers shift down after the removal; every call stays inside the array.
  EXPECT_EQ(hub.HookCount(90), 2u);
  order.clear();
  hub.Fire(90);
  EXPECT_EQ(order, (std::vector<std::string>{"two", "late"}));
  // A handler that clears the whole number while it runs.
  hub.AddHook(91, MakeHookFn(&o1, nullptr, [&](int32_t, intptr_t, const std::string&) {
                hub.RemoveHook(MakeHookFn(&o1, nullptr, nullptr).Key);
                hub.RemoveHook(MakeHookFn(&o2, nullptr, nullptr).Key);
              }));
  hub.AddHook(91, MakeHookFn(&o2, nullptr, [&](int32_t, intptr_t, const std::string&) { order.push_back("x"); }));
  // After both removals the list is empty while its loop is still running, so the loop must not
  // count on the length it started with.
  hub.Fire(91);
  EXPECT_EQ(hub.HookCount(91), 0u);
}

// Four workers send 10000 numbered events each. None may be lost, and each worker's events must
// arrive in the order sent; the order between workers is left open.
TEST_F(HooksTest, ManyWorkersPostCompleteAndInEachThreadsOrder) {
  THooks hub(1, 225);
  constexpr int kThreads = 4, kEach = 10000;
  std::vector<std::vector<intptr_t>> got(kThreads);
  int owner;
  // The bits above the number carry the worker's index, so code >> 8 finds the right list: worker
  // 2 sends 0x264 and lands in got[2]. Only the owner thread appends, so no lock is needed.
  hub.AddHook2(100, MakeHookFn2(&owner, nullptr, [&](void* sender, int32_t code, intptr_t data, const std::string&) {
                 got[code >> 8].push_back(data);
               }));
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) hub.FireFrom(nullptr, (t << 8) | 100, i, "");
    });
  for (auto& w : workers) w.join();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return hub.QueuedCount() == 0; }, 30000));
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(got[t].size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(got[t][i], i);
  }
}

TEST_F(HooksTest, HubOnAWorkerThreadDeliversThere) {
  // The server's hub lives on the server thread.
  std::unique_ptr<THooks> hub;
  // The handler writes these on the server thread while the test reads them on its own, hence the
  // atomics.
  std::atomic<int> calls{0};
  std::atomic<bool> onWorker{false};
  int owner;
  TMsgThread::TOptions opt;
  opt.Name = "Server";
  opt.OnStart = [&] {
    // The hub is created inside OnStart so that the server thread becomes its owner. The test uses
    // hub right after Start returns and so depends on OnStart having finished by then.
    hub = std::make_unique<THooks>(ServerHubFirst, ServerHubLast);
    hub->AddHook(shServer, MakeHookFn(&owner, nullptr, [&](int32_t code, intptr_t, const std::string&) {
                   onWorker = hub->IsOwnerThread();
                   // The second event ends the server's message loop, which lets Wait succeed
                   // below; with only one event delivered it would time out.
                   if (++calls == 2) PostThreadMsg(CurrentMsgThreadId(), WM_QUIT_MSG);
                 }));
  };
  opt.OnStop = [&] { hub.reset(); };
  TMsgThread server(opt);
  ASSERT_TRUE(server.Start());
  hub->Fire(0x8300 | shServer);
  hub->Post(0x8500 | shServer);
  ASSERT_TRUE(server.Wait(5000));
  EXPECT_EQ(calls.load(), 2);
  EXPECT_TRUE(onWorker.load());
}

// Fixes the numeric values, so that an entry inserted in the middle of a list cannot shift the
// others unnoticed. The hook numbers fit in the low byte and the change codes start above it,
// which is what lets the two be combined with a bitwise or.
TEST(HooksIds, CatalogueValues) {
  EXPECT_EQ(chProjects, 1);
  EXPECT_EQ(chError, 49);
  EXPECT_EQ(chSharedFiles, 57);
  EXPECT_EQ(hkProjectKeywords, 128);
  EXPECT_EQ(hkShowError, 157);
  EXPECT_EQ(hkConnection, 159);
  EXPECT_EQ(hkSnippetSelected, 225);
  EXPECT_EQ(shTaskMonitor, 1);
  EXPECT_EQ(shServer, 3);
  EXPECT_EQ(ccClear, 0x300);
  EXPECT_EQ(ccPreClear, 0x1100);
  EXPECT_EQ(ccCategoryNameChanged, 0x8000);
  EXPECT_EQ(hidBookmarks, 148);
}
