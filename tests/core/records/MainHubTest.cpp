// The main hub shared with another thread, as the built-in server shares the
// window's: the server thread announces connections and logoffs on it while
// the window (or a test) sets it and lets it go. No announcement may touch a
// hub after its owner let it go.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "platform/Messages.h"

namespace {

constexpr uint32_t kMainHubTestHook = hidConnections;

// Announces from its own thread, as the server thread does, until stopped.
class TAnnouncingThread {
 public:
  TAnnouncingThread()
      : fThread([this] {
          while (!fStop.load()) {
            AnnounceChange(this, kMainHubTestHook, ccUpdate, /*data*/ 1, "announced", /*queuedData*/ 2);
            PostToMainHub(nullptr, kMainHubTestHook | ccUpdate, 2, "posted");
            ++Rounds;
          }
        }) {}
  ~TAnnouncingThread() {
    fStop = true;
    fThread.join();
  }
  std::atomic<int> Rounds{0};

 private:
  std::atomic<bool> fStop{false};
  std::thread fThread;
};

}  // namespace

TEST(MainHub, AHubThatGoesWhileItIsTheMainHubStopsBeingItBeforeItIsFreed) {
  auto hub = std::make_unique<THooks>(MainHubFirst, MainHubLast);
  SetMainHub(hub.get());
  hub.reset();  // its owner forgot to clear the main hub first
  EXPECT_EQ(MainHub(), nullptr);
  // A thread announcing afterwards finds no hub instead of a freed one.
  std::thread([] {
    AnnounceChange(nullptr, kMainHubTestHook, ccUpdate, 1, "late", 2);
    PostToMainHub(nullptr, kMainHubTestHook | ccUpdate, 2, "late");
  }).join();
}

TEST(MainHub, HubsComeAndGoWhileAnotherThreadAnnouncesOnThem) {
  std::vector<intptr_t> delivered;
  int owner = 0;
  TAnnouncingThread server;
  for (int round = 0; round < 300; ++round) {
    auto hub = std::make_unique<THooks>(MainHubFirst, MainHubLast);
    hub->AddHook(kMainHubTestHook, MakeHookFn(&owner, nullptr, [&](int32_t code, intptr_t data, const std::string&) {
                   if (code == static_cast<int32_t>(kMainHubTestHook | ccUpdate)) delivered.push_back(data);
                 }));
    const int before = server.Rounds.load();
    SetMainHub(hub.get());
    ProcessMessagesUntil([&] { return server.Rounds.load() > before + 1; }, 60000);
    ProcessMessages();
    // Half the rounds let it go as the window does, half as a test fixture
    // that forgets to clear it.
    if (round % 2 == 0) SetMainHub(nullptr);
    hub.reset();
  }
  ASSERT_FALSE(delivered.empty());
  // From another thread only the data meant for a queued event arrives,
  // never the address-like data meant for the hub's own thread.
  for (intptr_t data : delivered) EXPECT_EQ(data, 2);
}
