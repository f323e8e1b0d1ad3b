// The hub-event convention every view adapter shares: sender filtering,
// nested brackets, one OnChange per batch, one registration per adapter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "ui/adapters/HubAdapter.h"

namespace {

// Writes each callback it gets into Steps as a short text, so a test can check both which
// callbacks ran and their order by comparing one vector. The begin and end steps also carry
// UpdateDepth() as read inside the callback, which shows that the depth has already been raised
// when BeginUpdate runs and already lowered when EndUpdate runs.
class TRecordingAdapter : public THubAdapter {
 public:
  using THubAdapter::THubAdapter;
  // Shutdown has to run in this destructor: once the base destructor is reached, virtual calls no
  // longer come to these overrides and Steps is gone.
  ~TRecordingAdapter() override { Shutdown(); }
  std::vector<std::string> Steps;

 protected:
  void ItemAdded(intptr_t data) override { Steps.push_back("add " + std::to_string(data)); }
  void ItemUpdated(intptr_t data) override { Steps.push_back("update " + std::to_string(data)); }
  void ItemDeleted(intptr_t data) override { Steps.push_back("delete " + std::to_string(data)); }
  void Cleared() override { Steps.push_back("clear"); }
  void BeginUpdate() override { Steps.push_back("begin " + std::to_string(UpdateDepth())); }
  void EndUpdate() override { Steps.push_back("end " + std::to_string(UpdateDepth())); }
  void Loaded() override { Steps.push_back("loaded"); }
  void OtherChange(int32_t change, intptr_t, const std::string&) override {
    Steps.push_back("other " + std::to_string(change));
  }
  void CategoryDeleted(int32_t id) override { Steps.push_back("category delete " + std::to_string(id)); }
};

struct HubAdapterTest : ::testing::Test {
  // The hub is declared before the adapter that keeps its address, so it is built first and
  // destroyed last.
  THooks hub{MainHubFirst, MainHubLast};
  // Only the addresses of these integers count; they stand for senders, and their values are not
  // read.
  int mine = 0, other = 0, categories = 0;
  TRecordingAdapter adapter{&hub};
  int changes = 0;
  void SetUp() override {
    adapter.OnChange = [this](THubAdapter& a, const void* c) {
      EXPECT_EQ(&a, &adapter);
      // A change is reported either for the attached collection or, after Detach, with a null
      // pointer, and by then Collection() must be null as well.
      EXPECT_TRUE(c == &mine || (c == nullptr && !a.Collection()));
      ++changes;
    };
  }
};

// Attaching the same collection twice runs the whole sequence again, clear then loaded, and raises
// OnChange each time, yet the hub still holds one hook per id. A second registration would deliver
// each event twice.
TEST_F(HubAdapterTest, AttachingEmptiesReplaysLoadedAndRegistersOnce) {
  adapter.Attach(&mine, hidBookmarks, &categories);
  adapter.Attach(&mine, hidBookmarks, &categories);
  EXPECT_EQ(hub.HookCount2(hidBookmarks), 1u);
  EXPECT_EQ(hub.HookCount2(hidCategories), 1u);
  EXPECT_EQ(adapter.Steps, (std::vector<std::string>{"clear", "loaded", "clear", "loaded"}));
  EXPECT_EQ(changes, 2);
  adapter.Detach();
  EXPECT_EQ(changes, 3);  // detaching is heard too: the window's counts go
  EXPECT_EQ(hub.HookCount2(hidBookmarks), 0u);
  EXPECT_EQ(hub.HookCount2(hidCategories), 0u);
}

TEST_F(HubAdapterTest, OtherSendersAndOtherListsAreIgnored) {
  adapter.Attach(&mine, hidBookmarks, &categories);
  adapter.Steps.clear();
  // Attach has itself raised OnChange, so the count restarts here to cover only the events fired
  // below.
  changes = 0;
  hub.FireFrom(&other, hidBookmarks | ccUpdate, 7);
  hub.FireFrom(&other, hidCategories | ccDelete, 5);
  EXPECT_TRUE(adapter.Steps.empty());
  EXPECT_EQ(changes, 0);
  // The same category event that was ignored from another sender gets through once it comes from
  // the pointer given to Attach as the third argument.
  hub.FireFrom(&categories, hidCategories | ccDelete, 5);
  EXPECT_EQ(adapter.Steps, (std::vector<std::string>{"category delete 5"}));
}

TEST_F(HubAdapterTest, NestedBracketsRaiseOnChangeOnceAtTheOutermostEnd) {
  adapter.Attach(&mine, hidBookmarks);
  adapter.Steps.clear();
  changes = 0;
  hub.FireFrom(&mine, hidBookmarks | ccBeginUpdate);
  hub.FireFrom(&mine, hidBookmarks | ccBeginUpdate);
  // These updates arrive at depth 2, so each is recorded as a step but none raises OnChange. The
  // inner end lowers the depth to 1 and stays quiet too; only the end that reaches 0 reports.
  for (int i = 0; i < 500; ++i) hub.FireFrom(&mine, hidBookmarks | ccUpdate, i);
  hub.FireFrom(&mine, hidBookmarks | ccEndUpdate);
  EXPECT_EQ(changes, 0);
  hub.FireFrom(&mine, hidBookmarks | ccEndUpdate);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(adapter.Steps.front(), "begin 1");
  EXPECT_EQ(adapter.Steps[1], "begin 2");
  // Steps holds 2 begins, 500 updates and 2 ends, 504 in all, so size() - 2 is the inner end.
  EXPECT_EQ(adapter.Steps[adapter.Steps.size() - 2], "end 1");
  EXPECT_EQ(adapter.Steps.back(), "end 0");
  // A stray end never takes the depth below zero.
  hub.FireFrom(&mine, hidBookmarks | ccEndUpdate);
  EXPECT_EQ(adapter.UpdateDepth(), 0);
  // The stray end still raises OnChange, taking the count from 1 to 2, although the depth stays at
  // 0.
  EXPECT_EQ(changes, 2);
}

TEST_F(HubAdapterTest, DispatchMasksTheHookIdAndPassesOtherCodesOn) {
  adapter.Attach(&mine, hidBookmarks);
  adapter.Steps.clear();
  // Calling CollectionEvent directly goes round the hub, so an id the adapter never registered,
  // 0x77, can be passed; the event is still read as a delete.
  adapter.CollectionEvent(&mine, 0x77 | ccDelete, 3, {});
  adapter.CollectionEvent(&mine, hidBookmarks | ccPreClear, 0, {});
  adapter.CollectionEvent(&mine, hidBookmarks | ccDownloadComplete, 0, {});
  // The numbers are the change codes with the hook id bits removed: 4352 is 0x1100 and 3840 is
  // 0x0F00.
  EXPECT_EQ(adapter.Steps, (std::vector<std::string>{"delete 3", "other 4352", "other 3840"}));
}

TEST_F(HubAdapterTest, LifeHandlersStayUntilTheAdapterGoes) {
  int heard = 0;
  {
    TRecordingAdapter life(&hub);
    life.ListenAlways(hidPermissions, 0, [&](void*, int32_t, intptr_t, const std::string&) { ++heard; });
    life.ListenAlways(hidMemberships, 1, [&](void*, int32_t, intptr_t, const std::string&) { ++heard; });
    // Detach must leave the ListenAlways handlers in place. They also hear &other, a sender this
    // adapter was never attached to.
    life.Detach();
    hub.FireFrom(&other, hidPermissions | ccUpdate);
    hub.FireFrom(&other, hidMemberships | ccUpdate);
    EXPECT_EQ(heard, 2);
  }
  EXPECT_EQ(hub.HookCount2(hidPermissions), 0u);
  EXPECT_EQ(hub.HookCount2(hidMemberships), 0u);
}

}  // namespace
