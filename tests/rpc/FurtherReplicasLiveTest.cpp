// The folder tree, user and category replicas against the server program:
// a real client API on a real connection over loopback TLS.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ReplicaTestUtil.h"
#include "platform/Paths.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasGlobal.h"
#include "rpc/ReplicasProject.h"
#include "rpc/TlsIdentity.h"
#include "testsupport/LiveClient.h"

#ifdef CV_SERVER_PATH

using namespace testsupport;

namespace {

class LiveFurtherReplicas : public testing::Test {
 protected:
  void SetUp() override {
    // The server's certificate gets pinned for its port: leave the pin file
    // as it was for the tests that read it.
    std::ifstream pins(PinFilePath(), std::ios::binary);
    fHadPins = pins.good();
    std::stringstream text;
    text << pins.rdbuf();
    fPins = text.str();
    SetMainHub(&Hub);
    // A data folder per test: each makes the server's administrator.
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    Server = std::make_unique<TServerProcess>(JoinPath(DataDir(), "live-further-replicas-" + test));
    ASSERT_TRUE(Server->Start()) << Server->Err();
    ASSERT_TRUE(Admin.ConnectAndCreateAdministrator(Server->Address(), "admin", "secret"));
  }
  void TearDown() override {
    SetMainHub(nullptr);
    if (fHadPins)
      std::ofstream(PinFilePath(), std::ios::binary | std::ios::trunc) << fPins;
    else
      std::remove(PinFilePath().c_str());
  }
  TReplicaContext Context() { return TReplicaContext{&Admin.Api, &Admin.Hub(), nullptr, nullptr}; }

  THooks Hub{MainHubFirst, MainHubLast};
  std::unique_ptr<TServerProcess> Server;
  TLiveClient Admin;
  bool fHadPins = false;
  std::string fPins;
};

}  // namespace

// Each replica downloads its list to completion, then follows what another
// request of the same client changes on the server.
TEST_F(LiveFurtherReplicas, DownloadThenFollowTheServersChanges) {
  replicatest::TEventLog userEvents(Hub, hidUsers);
  TEnumUsers2 users(Context());
  users.SetActive(true);
  TEnumFolders2 folders(Context());
  folders.Options.SliceIntervalMs = 1;
  folders.SetActive(true, Admin.Api.GetCacheFileName(1, "folders"));
  ASSERT_TRUE(Pump([&] { return userEvents.Count(ccDownloadComplete) == 1 && folders.IsComplete(); }));
  EXPECT_NE(users.FindByName("admin"), nullptr);
  EXPECT_NE(folders.FindById(kWorkFolder), nullptr);

  const int32_t project = Admin.NewProject("Replicated");
  ASSERT_GT(project, 0);
  ASSERT_TRUE(Pump([&] { return folders.FindById(project) != nullptr; }));
  EXPECT_EQ(folders.GetName(project), "Replicated");

  ASSERT_TRUE(Admin.NewAccount("bob", "pw"));
  ASSERT_TRUE(Pump([&] { return users.FindByName("bob") != nullptr; }));

  // The server answers the category request with one complete list (0x0900).
  replicatest::TEventLog categoryEvents(Hub, hidCategories);
  TProjectCategories2 categories(Context());
  categories.SetProject(project);
  ASSERT_TRUE(Pump([&] { return categoryEvents.Count(ccLoaded) == 1; }));
  EXPECT_GT(categories.Count(), 0);

  // Stopped replicas hear nothing more.
  users.SetActive(false);
  EXPECT_EQ(users.Count(), 0);
  ASSERT_TRUE(Admin.NewAccount("carol", "pw"));
  EXPECT_EQ(users.FindByName("carol"), nullptr);
}

// A client with a hub of its own (the main hub is another): the project
// lists and the project record it holds hear the server on that hub.
TEST_F(LiveFurtherReplicas, TheClientsOwnProjectListsHearTheServerOnItsOwnHub) {
  ASSERT_NE(&Admin.Hub(), MainHub());
  const int32_t project = Admin.NewProject("Own hub");
  ASSERT_GT(project, 0);
  TEnumBookmarks2* bookmarks = nullptr;
  TEnumProject* record = nullptr;
  Admin.Api.Bookmarks.Acquire(project, bookmarks);
  Admin.Api.Projects.Acquire(project, record);
  ASSERT_TRUE(bookmarks && record);
  EXPECT_TRUE(Pump([&] { return bookmarks->IsComplete(); })) << "the bookmark download ends";
  EXPECT_TRUE(Pump([&] { return record->Name == "Own hub"; })) << "the project record arrives";
  Admin.Api.Bookmarks.Release(bookmarks);
  Admin.Api.Projects.Release(record);
}

// What the client answers of its open project and of itself: a work project,
// a personal one, the community project and none, each with its folder node;
// and its own row in the server's list of connections.
TEST_F(LiveFurtherReplicas, TheClientAnswersForItsOpenProjectAndItsOwnConnection) {
  TBrowserClient& api = Admin.Api;
  api.Folders.SetActive(true, api.GetCacheFileName(1, "folders"));
  api.Connections.SetActive(true);
  const int32_t work = Admin.NewProject("Work one");
  const int32_t personal = Admin.NewProject("Mine", kWorkFolder, 0x04);
  ASSERT_GT(work, 0);
  ASSERT_GT(personal, 0);
  ASSERT_TRUE(Pump([&] { return api.Folders.IsComplete() && api.Folders.FindById(personal) != nullptr; }));
  ASSERT_TRUE(Pump([&] { return api.GetOwnConnection() != nullptr; })) << "the server lists this session";
  EXPECT_EQ(api.GetOwnConnection()->Session, api.SessionHandle);

  TEnumProject* workRecord = nullptr;
  TEnumProject* personalRecord = nullptr;
  api.Projects.Acquire(work, workRecord);
  api.Projects.Acquire(personal, personalRecord);
  ASSERT_TRUE(workRecord && personalRecord);
  ASSERT_TRUE(Pump([&] { return workRecord->Name == "Work one" && personalRecord->Name == "Mine"; }));
  const int32_t community = work + 1000;  // a community project of another id than both
  api.ServerConfig.CommunityFolderId = static_cast<uint32_t>(community);
  struct TCase {
    int32_t Open;
    bool Work, Community;
  };
  for (const TCase& c : {TCase{0, false, false}, TCase{work, true, false}, TCase{personal, false, false},
                         TCase{community, false, true}}) {
    SCOPED_TRACE(c.Open);
    api.CurrentProjectId = c.Open;
    EXPECT_EQ(api.IsWorkProject(), c.Work);
    EXPECT_EQ(api.IsPersonalProject(), !c.Work);
    EXPECT_EQ(api.IsCommunityProject(), c.Community);
    const TEnumFolder* node = api.GetCurrentFolder();
    EXPECT_EQ(node ? node->Id : 0, c.Open == work || c.Open == personal ? c.Open : 0);
  }
  api.CurrentProjectId = 0;
  api.Projects.Release(workRecord);
  api.Projects.Release(personalRecord);
  api.Connections.SetActive(false);
  api.Folders.SetActive(false);
}

#endif
