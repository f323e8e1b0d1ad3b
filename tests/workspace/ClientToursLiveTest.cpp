// The client API's own tour list (the one the history window shows) follows
// the tours another user makes: client A, which fires the server's messages
// on a hub of its own, binds its Tours to the project; B makes a tour of
// two bookmarks. The tour reaches A's list, and its entries name A's
// bookmarks, whichever hub is the process's main one (where the windows
// hear collection events).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HistoryLiveServer.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasProject.h"

namespace {

using testsupport::Pump;
using testsupport::TLiveClient;

class ClientToursLive : public historylive::THistoryLiveServer {};

struct TMainHubCase {
  const char* Name;
  bool ClientsOwn;  // the main hub is A's own hub (else a window's beside it)
};

const TMainHubCase kMainHubs[] = {{"the client's own hub", true}, {"a window's hub", false}};

TEST_F(ClientToursLive, AnotherUsersTourReachesTheClientsOwnTourList) {
  TLiveClient a, b;
  const int32_t project = AdminAndGuest(a, b, "Field notes",
                                        {pcProjectAccess, pcProjectProperties, pcBookmarks, pcSnippets});
  ASSERT_GT(project, 0);
  historylive::TResearcher researcher{b, project};

  // A follows the project's lists as its windows would (the main hub A's
  // own meanwhile); A's own tour list is bound in each case.
  THooks windowHub{MainHubFirst, MainHubLast};  // outlives the replicas
  historylive::TProjectReplicas replicas(a, project);
  ASSERT_TRUE(Pump([&] { return replicas.Complete(); }));
  ASSERT_TRUE(researcher.VisitsThreePages());
  ASSERT_TRUE(researcher.BookmarksTwoPages());
  ASSERT_TRUE(Pump([&] { return replicas.Bookmarks.Count() >= 2; }))
      << replicas.Bookmarks.Count() << " bookmarks, complete " << replicas.Bookmarks.IsComplete();
  TEnumBookmarks2& bookmarks = replicas.Bookmarks;
  TEnumTours2& tours = a.Api.Tours;
  int made = 0;  // tours B made in the cases before
  for (const TMainHubCase& c : kMainHubs) {
    SCOPED_TRACE(c.Name);
    SetMainHub(c.ClientsOwn ? &a.Hub() : &windowHub);
    const int before = made++;
    tours.Bookmarks = &bookmarks;
    tours.SetProject(project);
    // The existing tours come first; what follows arrives live.
    ASSERT_TRUE(Pump([&] { return tours.Count() == before; }));
    ASSERT_TRUE(a.Sync());
    ASSERT_TRUE(researcher.MakesATour(bookmarks.GetItem(0)->Id, bookmarks.GetItem(1)->Id));
    ASSERT_TRUE(Pump([&] {
      return tours.Count() == before + 1 && tours.GetItem(before)->Sites.size() == 2;
    })) << tours.Count() << " tours in A's own list";
    std::vector<std::string> captions;
    for (const auto& site : tours.GetItem(before)->Sites) {
      std::string caption;
      EXPECT_NE(tours.GetSiteItem(*site, caption), nullptr);
      captions.push_back(caption);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{bookmarks.GetItem(0)->Description, bookmarks.GetItem(1)->Description}));
    tours.SetProject(0);
    tours.Bookmarks = nullptr;
  }
  SetMainHub(&a.Hub());  // the replicas let go where they announce
}

}  // namespace
