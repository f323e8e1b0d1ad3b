// The bookmark replica against the server program: a real client API on a
// real connection over loopback TLS, a project of 20,000 bookmarks, the
// cache tables in this process's data folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReplicaTestUtil.h"
#include "platform/Paths.h"
#include "rpc/ClientCache.h"
#include "rpc/EnumBookmarks2.h"
#include "testsupport/LiveClient.h"

#ifdef CV_SERVER_PATH

using namespace testsupport;

namespace {

// Runs the bookmark replica through a full download, a cached start, a refused request and a push
// from another client. One server process, administrator client and project are built once for the
// suite, while each test connects its own client, binds a replica to the project and pumps
// messages until the state it waits for. Bookmarks added by one test stay for the next, so the
// exact counts rely on the tests running in the order written.
constexpr int kBookmarks = 20000;

// The index makes each URL distinct, so ranges that do not overlap never share one: first 20100
// and count 400 give site20100 to site20499.
std::vector<TEnumBookmark> NewBookmarks(int first, int count) {
  std::vector<TEnumBookmark> out;
  for (int i = first; i < first + count; ++i) {
    TEnumBookmark b;
    b.Url = "https://site" + std::to_string(i) + ".example/article";
    b.Description = "Live bookmark " + std::to_string(i);
    b.CategoryId = -1;
    out.push_back(b);
  }
  return out;
}

class LiveBookmarkReplica : public testing::Test {
 protected:
  // A failed assertion returns at once, so a server that does not start leaves Admin null, which
  // SetUp checks.
  static void SetUpTestSuite() {
    Server = new TServerProcess(JoinPath(DataDir(), "live-server"));
    ASSERT_TRUE(Server->Start()) << Server->Err();
    Admin = new TLiveClient;
    ASSERT_TRUE(Admin->ConnectAndCreateAdministrator(Server->Address(), "admin", "secret"));
    Project = Admin->NewProject("Twenty thousand");
    ASSERT_GT(Project, 0) << "errors: " << Admin->Errors().size();
    ASSERT_TRUE(Admin->AddBookmarks(Project, NewBookmarks(0, kBookmarks)));
  }
  static void TearDownTestSuite() {
    // The client goes before the server it is connected to.
    delete Admin;
    Admin = nullptr;
    delete Server;
    Server = nullptr;
  }
  void SetUp() override {
    if (!Admin) GTEST_SKIP() << "no live server";
    SetMainHub(&Hub);
  }
  // Hub is a member of the test object, so the global pointer must be cleared before the object
  // dies.
  void TearDown() override { SetMainHub(nullptr); }

  // The replica keeps pointers into the client, so callers declare the client first and it is
  // destroyed last.
  std::unique_ptr<TEnumBookmarks2> Replica(TLiveClient& client) {
    auto r = std::make_unique<TEnumBookmarks2>(TReplicaContext{&client.Api, &client.Hub(), nullptr, nullptr});
    r->HookId = hidBookmarks;
    r->Options.SliceIntervalMs = 1;
    return r;
  }
  std::string CacheFile(TLiveClient& client) { return client.Api.GetCacheFileName(Project, "bmark"); }
  // A complete download of the project into its cache, by a client of its own.
  void Warm() {
    TLiveClient client;
    ASSERT_TRUE(client.ConnectAndLogon(Server->Address(), "admin", "secret"));
    auto r = Replica(client);
    r->SetProject(Project, CacheFile(client));
    ASSERT_TRUE(Pump([&] { return r->IsComplete(); }));
  }

  static inline TServerProcess* Server = nullptr;
  static inline TLiveClient* Admin = nullptr;
  static inline int32_t Project = 0;
  THooks Hub{MainHubFirst, MainHubLast};
};

TEST_F(LiveBookmarkReplica, TwentyThousandArriveInChunksWithOneStepEachAndOneAheadAndFillTheCache) {
  TLiveClient client;
  ASSERT_TRUE(client.ConnectAndLogon(Server->Address(), "admin", "secret"));
  // With the old cache file removed before binding, the whole list has to come from the server.
  const std::string file = CacheFile(client);
  ::unlink(file.c_str());
  auto r = Replica(client);
  r->SetProject(Project, file);
  ASSERT_TRUE(Pump([&] { return r->IsComplete(); }));
  EXPECT_EQ(r->Count(), kBookmarks);
  EXPECT_EQ(r->MaxCount, kBookmarks);

  int withMore = 0, chunks = 0;
  for (const TLiveMsg& m : client.Api.Messages) {
    // The low 16 bits hold the message and its category; masking drops flags such as mcMoreChunks,
    // so chunks with and without them both count.
    if (m.Value != static_cast<int32_t>(r->RequestId) || (m.Code & 0xFFFF) != (scChunk | chBookmarks)) continue;
    ++chunks;
    withMore += (m.Code & mcMoreChunks) ? 1 : 0;
  }
  EXPECT_GT(chunks, 10);
  // Just the last chunk lacks the flag: 12 chunks would give a withMore of 11, and 12 steps below.
  EXPECT_EQ(withMore, chunks - 1);
  // One step for each chunk with more, and one asked ahead with the first:
  // the server ignores the step past the end, no chunk comes twice.
  EXPECT_EQ(client.Api.Steps, withMore + 1);
  EXPECT_EQ(r->CompleteEvents, 1);
  EXPECT_EQ(r->WindowLow, r->CacheLow);
  EXPECT_EQ(r->WindowHigh, r->CacheHigh);

  r->Unbind();
  std::unique_ptr<TDWTable> table;
  ASSERT_TRUE(OpenCacheTable(file, table));
  EXPECT_EQ(table->RecordCount(), kBookmarks + 1);  // and the header row
}

TEST_F(LiveBookmarkReplica, ANewClientShowsTheCachedRowsAfterTheKeepWindowBeforeTheDownloadEnds) {
  Warm();
  // Numbering starts past the cached range, so none of the 400 URLs matches a bookmark already
  // held.
  ASSERT_TRUE(Admin->AddBookmarks(Project, NewBookmarks(kBookmarks + 100, 400)));

  TLiveClient client;
  ASSERT_TRUE(client.ConnectAndLogon(Server->Address(), "admin", "secret"));
  // Set before SetProject, so that no step can slip out ahead of the hold.
  client.Api.HoldSteps = true;  // the download stops after its first chunk
  replicatest::TEventLog log(Hub, hidBookmarks);
  auto r = Replica(client);
  r->SetProject(Project, CacheFile(client));
  EXPECT_EQ(r->Count(), 0);
  ASSERT_TRUE(Pump([&] { return r->CacheLoaded; }));
  EXPECT_FALSE(r->DownloadComplete);
  // A lower bound, because the first chunk may already have added some of the 400 new bookmarks.
  EXPECT_GE(r->Count(), kBookmarks);
  EXPECT_EQ(r->KeepWindow.Low, 1);
  // The keep window came before any cached row: the first event is its purge
  // or the first slice, and the server's answer was in before it.
  ASSERT_FALSE(log.Events.empty());
  // Completion needs both the cache load and the download, and the download is still held.
  EXPECT_EQ(r->CompleteEvents, 0);

  client.Api.ReleaseSteps();
  ASSERT_TRUE(Pump([&] { return r->IsComplete(); }));
  EXPECT_EQ(r->Count(), kBookmarks + 400);
  EXPECT_EQ(r->CompleteEvents, 1);
  EXPECT_EQ(log.Count(ccDownloadComplete), 1);
}

TEST_F(LiveBookmarkReplica, ARefusedEnumerationShowsNothingFromTheCache) {
  Warm();
  ASSERT_TRUE(Admin->NewAccount("reader", "reader-pw"));
  TLiveClient client;
  ASSERT_TRUE(client.ConnectAndLogon(Server->Address(), "reader", "reader-pw"));
  // The grant needs the user id from the logon, and has to precede the request that SetProject
  // sends.
  ASSERT_TRUE(Admin->Grant(client.UserId, Project, pcBookmarks, 0));
  auto r = Replica(client);
  r->SetProject(Project, CacheFile(client));
  // Waits for DownloadComplete because IsComplete also needs the cache load, which a refusal never
  // starts.
  ASSERT_TRUE(Pump([&] { return r->DownloadComplete; }));
  ASSERT_TRUE(client.Sync());
  EXPECT_FALSE(client.Errors().empty());
  EXPECT_EQ(r->Count(), 0);
  EXPECT_FALSE(r->CacheLoaded);
  EXPECT_FALSE(r->IsComplete());
}

TEST_F(LiveBookmarkReplica, ABookmarkAddedByAnotherClientReachesTheReplicaAndItsCache) {
  TLiveClient client;
  ASSERT_TRUE(client.ConnectAndLogon(Server->Address(), "admin", "secret"));
  auto r = Replica(client);
  r->SetProject(Project, CacheFile(client));
  ASSERT_TRUE(Pump([&] { return r->IsComplete(); }));
  // Counted here rather than taken from kBookmarks, since earlier tests may have added to the
  // project.
  const int before = r->Count();

  TEnumBookmark added = NewBookmarks(900000, 1)[0];
  added.Url = "https://pushed.example/new";
  Admin->Api.BookmarkAdd(Project, RecordText(added));
  // The server assigns the id, so the URL is the one key known in advance.
  ASSERT_TRUE(Pump([&] { return r->IndexOfURL(added.Url) >= 0; }));
  EXPECT_EQ(r->Count(), before + 1);
  const int32_t id = r->GetItem(r->IndexOfURL(added.Url))->Id;
  EXPECT_EQ(r->CacheHigh, id);
  ASSERT_NE(r->CacheTable, nullptr);
  // FindKey searches the current index, so Id must be selected first.
  r->CacheTable->SetIndexFieldNames("Id");
  EXPECT_TRUE(r->CacheTable->FindKey({TVariant(id)}));
}

}  // namespace

#endif
