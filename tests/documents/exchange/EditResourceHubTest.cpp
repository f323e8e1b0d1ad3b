// The resource edit manager subscribes on the main hub of the moment it is
// made. Another hub may be made the main one before the manager goes (a
// second client in one process, a second main window): the manager must
// still leave its own hub, or that hub calls a freed object.
#include <gtest/gtest.h>

#include <memory>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "documents/exchange/OEditResource.h"
#include "rpc/BrowserClient.h"

TEST(EditResourceHub, TheManagerLeavesTheHubItJoinedThoughAnotherIsMainNow) {
  THooks* const before = MainHub();
  THooks joined(MainHubFirst, MainHubLast);
  const size_t subscribedBefore = joined.HookCount2(hidResources);
  {
    THooks later(MainHubFirst, MainHubLast);
    TBrowserClient client;
    client.EditResources.SetWork(nullptr);
    SetMainHub(&joined);
    auto manager = std::make_unique<TEditResourcesManager>(client);
    EXPECT_EQ(joined.HookCount2(hidResources), subscribedBefore + 1);
    SetMainHub(&later);
    manager.reset();
    EXPECT_EQ(joined.HookCount2(hidResources), subscribedBefore) << "left the hub it joined";
    SetMainHub(nullptr);
  }
  // A manager whose hub went first does not touch it.
  {
    TBrowserClient client;
    client.EditResources.SetWork(nullptr);
    auto gone = std::make_unique<THooks>(MainHubFirst, MainHubLast);
    SetMainHub(gone.get());
    auto manager = std::make_unique<TEditResourcesManager>(client);
    SetMainHub(nullptr);
    gone.reset();
    manager.reset();
  }
  SetMainHub(before);
}
