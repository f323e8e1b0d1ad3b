// Detaching the client from its connection: every replica stops, the
// registries empty, the session is closed only when there is one, the cache
// is trimmed; the session's end is announced first, while the lists are
// still there.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/OSettings.h"
#include "core/RegistryLists.h"
#include "core/Streams.h"
#include "platform/Paths.h"
#include "rpc/CacheCloser.h"
#include "rpc/ClientSessionWatch.h"
#include "rpc/orpc.h"
#include "tests/rpc/ClientListsTestUtil.h"

namespace {

std::string OneEntry() {
  TMemoryStream s;
  WritePermissionRec(s, {1001, 5, pcBookmarks, prView});
  return s.TakeData();
}

// A client attached to a connection object, with its permission lists
// switched on and holding records, and what it sent so far forgotten.
class ClientDetach : public testing::Test {
 protected:
  TMainHubRecorder hub{hkPermissionsLoad};
  std::unique_ptr<TRPC> connection = std::make_unique<TRPC>();
  TKeepingClient client;

  // The request ids of everything started, to find their cancels.
  std::vector<uint32_t> running;
  std::string bigCacheFile;

  void SetUp() override {
    // A cache limit of one byte: the trim on detach deletes any cache file.
    WriteRegInteger("CacheLimit", 1);
    bigCacheFile = JoinPath(JoinPath(DataDir(), "Cache"), "SRV93{0}12bmark.dat");
    ForceDirectories(ExtractFileDir(bigCacheFile));
    std::ofstream(bigCacheFile) << std::string(100, 'x');
  }
  void TearDown() override { WriteRegInteger("CacheLimit", TSettings().CacheLimit); }
  static void WriteRegInteger(const std::string& name, int32_t value) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    ASSERT_TRUE(reg.WriteInteger(name, value));
  }

  void StartEverything() {
    client.ServerInfo.Build = kClientBuild;  // a server that has every list
    client.SetRPC(connection.get());
    client.Permissions.SetActive(true);
    client.Groups.SetActive(true);
    client.Memberships.SetActive(true);
    client.SendMessage(chPermissions, static_cast<int32_t>(client.Permissions.RequestId()), OneEntry());
    ASSERT_EQ(client.Permissions.Count(), 1);
    client.Folders.SetActive(true);
    client.Users.SetActive(true);
    client.Connections.SetActive(true);
    client.Tasks.SetUser(4);
    client.Tasks.SetActive(true);
    client.Backups.SetActive(true);
    client.Briefcase.SetActive(true);
    client.ServerStatus.SetActive(true);
    client.Tours.SetProject(12);
    client.BannedURLs.SetProject(12, "");
    TEnumBookmarks2* bookmarks = nullptr;
    client.Bookmarks.Acquire(12, bookmarks);
    TEnumProject* project = nullptr;
    client.Projects.Acquire(12, project);
    TProjectCategories2* categories = nullptr;
    client.Categories.Acquire(12, categories);
    TEnumURLS2* urls = nullptr;
    client.URLs.Acquire(12, urls);
    TEnumSnippets2* snippets = nullptr;
    client.Snippets.Acquire(12, 0, snippets);
    TEnumSnippets2* deletedSnippets = nullptr;
    client.Snippets.Acquire(12, 1, deletedSnippets);
    TEnumResources2* resources = nullptr;
    client.Resources.Acquire(12, resources);
    TUserCommandChats2* chats = nullptr;
    client.Chats.Acquire(12, chats);
    TForumPosts2* posts = nullptr;
    client.ForumPosts.Acquire(12, posts);
    running = {client.Permissions.RequestId(), client.Groups.RequestId(),   client.Memberships.RequestId(),
               client.Folders.RequestId,       client.Users.RequestId(),    client.Connections.RequestId(),
               client.Tasks.RequestId(),       client.Backups.RequestId(),  client.Briefcase.RequestId,
               client.ServerStatus.RequestId,
               client.Tours.RequestId(),       client.BannedURLs.RequestId(), bookmarks->RequestId,
               urls->RequestId,                snippets->RequestId,         deletedSnippets->RequestId,
               resources->RequestId,           chats->RequestId(),          categories->RequestId(),
               posts->RequestId};
    for (size_t i = 0; i < running.size(); ++i) ASSERT_NE(running[i], 0u) << "started thing " << i;
    client.Transfers.Add(this, 4, {}, {}, "a transfer");
    client.Sent.clear();
  }
  void ExpectEverythingStopped() {
    for (uint8_t active : {client.Permissions.Active, client.Groups.Active, client.Memberships.Active})
      EXPECT_EQ(active, 0);
    EXPECT_EQ(client.Permissions.Count(), 0);
    // Stopped lists no longer take their messages.
    client.SendMessage(chPermissions, static_cast<int32_t>(client.Permissions.RequestId()), OneEntry());
    EXPECT_EQ(client.Permissions.Count(), 0);
    for (bool active : {client.Folders.Active(), client.Users.Active(), client.Connections.Active(),
                        client.Tasks.Active(), client.Backups.Active(), client.Briefcase.Active(),
                        client.ServerStatus.Active()})
      EXPECT_FALSE(active);
    EXPECT_EQ(client.Tours.RequestId(), 0u);
    EXPECT_EQ(client.BannedURLs.RequestId(), 0u);
    for (int count : {client.Projects.Count(), client.Bookmarks.Count(), client.Categories.Count(),
                      client.URLs.Count(), client.Snippets.Count(), client.Resources.Count(), client.Chats.Count(),
                      client.ForumPosts.Count()})
      EXPECT_EQ(count, 0);
    EXPECT_EQ(client.Transfers.Count(), 0);
    WaitForCacheCloses();  // the trim runs after the closes, on their worker
    EXPECT_FALSE(FileExists(bigCacheFile));
    EXPECT_EQ(client.Connection(), nullptr);
  }
};

}  // namespace

TEST_F(ClientDetach, WithASessionCancelsEveryRequestThenClosesTheSession) {
  client.SessionHandle = 0x5150;
  ASSERT_NO_FATAL_FAILURE(StartEverything());
  client.SetRPC(nullptr);

  ASSERT_FALSE(client.Sent.empty());
  // The session closes last, after every request was cancelled under it.
  EXPECT_EQ(client.Sent.back()->Function(), opCloseSession);
  EXPECT_EQ(client.Sent.back()->GetContext(), 0x5150u);
  std::vector<uint32_t> cancelled;
  for (size_t i = 0; i + 1 < client.Sent.size(); ++i) {
    ASSERT_EQ(client.Sent[i]->Function(), opAsyncCancel);
    EXPECT_EQ(client.Sent[i]->GetContext(), 0x5150u);
    cancelled.push_back(client.Sent[i]->GetU32());
  }
  for (uint32_t id : running)
    EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), id), cancelled.end()) << id;
  EXPECT_EQ(client.SessionHandle, 0u);
  ExpectEverythingStopped();

  // A second detach has nothing left to do.
  client.Sent.clear();
  client.SetRPC(nullptr);
  EXPECT_TRUE(client.Sent.empty());
}

TEST_F(ClientDetach, WithoutASessionSendsNothingAndStillStopsEverything) {
  ASSERT_NO_FATAL_FAILURE(StartEverything());
  client.SetRPC(nullptr);
  EXPECT_TRUE(client.Sent.empty());
  ExpectEverythingStopped();
  // Requests after the detach go out again as usual (and are lost detached).
  client.AsyncCancel(7);
  EXPECT_EQ(client.Functions(), (std::vector<uint16_t>{opAsyncCancel}));
}

TEST_F(ClientDetach, AttachingAgainFirstDetachesFromTheOldConnection) {
  client.SessionHandle = 9;
  ASSERT_NO_FATAL_FAILURE(StartEverything());
  auto second = std::make_unique<TRPC>();
  client.SetRPC(second.get());
  EXPECT_EQ(client.Sent.back()->Function(), opCloseSession);
  EXPECT_EQ(client.Permissions.Active, 0);
  EXPECT_EQ(client.Connection(), second.get());
  client.SetRPC(nullptr);
}

// The windows hear of a session's end before any list goes, once, however
// it ends (the log-off message, the detach), and of the next session once
// its logon is handled.
TEST_F(ClientDetach, TheSessionsEndIsAnnouncedOnceBeforeItsListsGoAndItsBeginAfterTheLogon) {
  client.SessionHandle = 0x5150;
  ASSERT_NO_FATAL_FAILURE(StartEverything());
  int ends = 0, begins = 0, permissionsAtEnd = -1, projectsAtEnd = -1;
  bool openAtEnd = true;
  TClientSessionWatch watch(
      client, nullptr,
      [&] {
        ++ends;
        permissionsAtEnd = client.Permissions.Count();
        projectsAtEnd = client.Projects.Count();
        openAtEnd = client.SessionOpen();
      },
      [&] { ++begins; });
  EXPECT_FALSE(client.SessionOpen());

  const int32_t loggedOn = chLogon | 0x8000, loggedOff = chLogon | 0x8200;
  client.SendMessage(loggedOn, 0, {});
  EXPECT_EQ(begins, 1);
  EXPECT_TRUE(client.SessionOpen());
  client.SetRPC(nullptr);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(permissionsAtEnd, 1) << "announced before the lists empty";
  EXPECT_EQ(projectsAtEnd, 1);
  EXPECT_FALSE(openAtEnd) << "nothing is acquired from the announcement on";
  client.SetRPC(nullptr);
  EXPECT_EQ(ends, 1) << "once";

  // The server's log-off ends the next session; the detach after it has
  // nothing more to announce.
  auto second = std::make_unique<TRPC>();
  client.SetRPC(second.get());
  client.SendMessage(loggedOn, 0, {});
  EXPECT_EQ(begins, 2);
  client.SendMessage(loggedOff, 0, {});
  EXPECT_EQ(ends, 2);
  EXPECT_FALSE(client.SessionOpen());
  client.SetRPC(nullptr);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(begins, 2);
}
