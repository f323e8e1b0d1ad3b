// The per-project registries: sharing by reference count, what the last
// release frees or keeps, and the project registry's channel-1 messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "ReplicaTestUtil.h"
#include "core/records/ProjectRecords.h"
#include "rpc/ClientRegistries.h"

using namespace replicatest;

namespace {

// Gives the registries a hub, a client that captures its requests and a folder for caches. Context
// and the namer point into the fixture, so registries are made as locals of a test and are gone
// before it.
class ClientRegistries : public testing::Test {
 protected:
  void SetUp() override {
    // The same hub serves as main hub and as the client's, so messages sent through the client and
    // events announced by the registries meet in one place.
    SetMainHub(&Hub);
    Client.SetHub(&Hub);
    Context = {&Client, &Hub, &Transfers, nullptr};
    Folder = FreshFolder("registry");
  }
  // The main hub is a global pointer; left set, it would point at a destroyed hub once the fixture
  // is gone.
  void TearDown() override { SetMainHub(nullptr); }
  // Builds names like those expected below: project 12 with the kind "bmark" gives
  // S93{G}12bmark.dat in the test's folder. The function holds the fixture's this, so it must not
  // outlive it.
  TCacheNamer Namer() {
    return [this](int32_t project, const std::string& kind) {
      return JoinPath(Folder, "S93{G}" + std::to_string(project) + kind + ".dat");
    };
  }
  // One project record wrapped in a versioned, tagged block, the form in which the server answers.
  // Fields that are not set here travel with their defaults.
  std::string ProjectText(int32_t id, const std::string& name, const std::string& keywords) {
    TEnumProject p;
    p.Id = id;
    p.Name = name;
    p.Keywords = keywords;
    std::string out;
    SaveBlockToStr(kRecordVersion, TEnumProject::Tag, [&p](TStream& s, uint16_t v) { p.WriteToStream(s, v); }, out);
    return out;
  }

  THooks Hub{MainHubFirst, MainHubLast};
  TCapturingClient Client;
  TDownloadStatus Transfers;
  TReplicaContext Context;
  std::string Folder;
};

TEST_F(ClientRegistries, BookmarkReplicasAreSharedAndFreedAfterTheLastRelease) {
  TClientBookmarks bookmarks(Context, Namer());
  TEnumBookmarks2* first = nullptr;
  TEnumBookmarks2* second = nullptr;
  // Acquire returns false when it had to make the object and true when it found one, so a caller
  // can tell whether the data is still to come.
  EXPECT_FALSE(bookmarks.Acquire(12, first));
  EXPECT_TRUE(bookmarks.Acquire(12, second));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->HookId, hidBookmarks);
  EXPECT_EQ(first->CacheFileName, JoinPath(Folder, "S93{G}12bmark.dat"));
  EXPECT_EQ(Client.Count(opBookmarkEnum), 1);  // one download for both

  TEnumBookmarks2* other = nullptr;
  EXPECT_FALSE(bookmarks.Acquire(3, other));
  EXPECT_EQ(bookmarks.Count(), 2);

  // The address belongs to no replica and must never be followed as one, so Release may do no more
  // than compare it with those held.
  TEnumBookmarks2* stranger = reinterpret_cast<TEnumBookmarks2*>(&Client);
  EXPECT_TRUE(bookmarks.Release(stranger));  // not held: only the reference goes
  EXPECT_EQ(stranger, nullptr);

  // Two references were taken, so the first release leaves one and the download goes on; only the
  // second ends it.
  EXPECT_TRUE(bookmarks.Release(first));
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(bookmarks.References(12), 1);
  EXPECT_EQ(Client.Count(opAsyncCancel), 0);
  EXPECT_TRUE(bookmarks.Release(second));
  EXPECT_EQ(bookmarks.Peek(12), nullptr);  // freed: its download cancelled, its cache closed
  EXPECT_EQ(Client.Count(opAsyncCancel), 1);
  // Closing the cache leaves its file on disk.
  EXPECT_TRUE(FileExists(JoinPath(Folder, "S93{G}12bmark.dat")));

  // Clear does not wait for references: the replica of project 3 goes although it was never
  // released, which makes the second cancel. The pointer in other is dead from here on.
  bookmarks.Clear();
  EXPECT_EQ(bookmarks.Count(), 0);
  EXPECT_EQ(Client.Count(opAsyncCancel), 2);
}

TEST_F(ClientRegistries, ProjectRecordsAreFetchedOnceKeptAndFilledFromTheirAnswer) {
  TClientProjects projects(Context);
  TEventLog log(Hub, hidProjects);
  std::vector<std::string> announced;
  // A second hook beside the log, because the log's codes do not show the text of the keyword
  // announcement. The address of announced serves as the hook's tag.
  Hub.AddHook2(hidProjects, MakeHookFn2(this, &announced, [&](void*, int32_t code, intptr_t, const std::string& s) {
                 if (code == kProjectKeywordsCode) announced.push_back(s);
               }));

  TEnumProject* project = nullptr;
  EXPECT_FALSE(projects.Acquire(5, project));
  ASSERT_NE(project, nullptr);
  // The id is known from the key, so it is there before any answer; the name stays empty until the
  // server's record arrives.
  EXPECT_EQ(project->Id, 5);
  ASSERT_EQ(Client.Count(opProjectEnum), 1);
  TRPCData* request = Client.Last(opProjectEnum);
  // The fields are read in the order they were written: the handle that answers will carry, then
  // the project's id.
  const uint32_t handle = request->GetU32();
  EXPECT_EQ(request->GetI32(), 5);
  EXPECT_EQ(handle, projects.HandleOf(project));

  // An answer under a value that is no record's handle is ignored.
  Client.SendMessage(0x0100 | chProjects, static_cast<int32_t>(handle + 1000), ProjectText(5, "Wrong", "x"));
  EXPECT_EQ(project->Name, "");
  // The server's stream of one project also carries the changes of the
  // others under its handle: another project's record is not this one's.
  Client.SendMessage(0x0100 | chProjects, static_cast<int32_t>(handle), ProjectText(6, "Other project", "x"));
  EXPECT_EQ(project->Name, "");
  EXPECT_TRUE(log.Codes().empty());
  Client.SendMessage(0x0100 | chProjects, static_cast<int32_t>(handle), ProjectText(5, "Optics", "lens, prism"));
  EXPECT_EQ(project->Name, "Optics");
  // The new keywords are announced between the two (0x8690: the projects hook, high byte 0x86).
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccPreUpdate, 0x8600, ccUpdate}));
  ASSERT_EQ(announced.size(), 1u);
  TProjectKeywords keywords;
  // The announcement carries a block of its own kind, which names the project beside the keywords,
  // so a listener needs no access to the record.
  ASSERT_TRUE(LoadBlockFromStr(announced[0], TProjectKeywords::Tag,
                               [&](TStream& s, uint16_t v) { keywords.ReadFromStream(s, v); }));
  EXPECT_EQ(keywords.ProjectId, 5u);
  EXPECT_EQ(keywords.Keywords, "lens, prism");
  // The same keywords again: no announcement.
  Client.SendMessage(0x0100 | chProjects, static_cast<int32_t>(handle), ProjectText(5, "Optics 2", "lens, prism"));
  EXPECT_EQ(announced.size(), 1u);

  // Released to no reference, it stays and comes back without a new fetch.
  TEnumProject* kept = project;
  EXPECT_TRUE(projects.Release(project));
  EXPECT_EQ(projects.FindProject(5), kept);
  // True although no reference was left: the record itself was still held, and the count of
  // requests stays at 1.
  EXPECT_TRUE(projects.Acquire(5, project));
  EXPECT_EQ(project, kept);
  EXPECT_EQ(Client.Count(opProjectEnum), 1);
  int index = -1;
  EXPECT_TRUE(projects.Find(5, index));
  EXPECT_EQ(index, 0);
}

// The client API makes its registries before the main window sets the main
// hub: the project registry follows channel 1 from its first fetch on.
TEST_F(ClientRegistries, AProjectRegistryMadeBeforeTheHubStillHearsItsAnswers) {
  // Takes back the main hub that SetUp installed, to build the registry while there is none. The
  // client keeps its own link to the hub, so messages still travel.
  SetMainHub(nullptr);
  TClientProjects projects(TReplicaContext{&Client, nullptr, nullptr, nullptr});
  SetMainHub(&Hub);
  TEnumProject* project = nullptr;
  // The first fetch is where the registry starts to listen. Had it tried only when it was made,
  // the answer below would be lost and the name would stay empty.
  projects.Acquire(8, project);
  const uint32_t handle = Client.Last(opProjectEnum)->GetU32();
  Client.SendMessage(0x0100 | chProjects, static_cast<int32_t>(handle), ProjectText(8, "Late hub", ""));
  EXPECT_EQ(project->Name, "Late hub");
}

TEST_F(ClientRegistries, ChannelOneFlagsUsageAndForwardedMessages) {
  TClientProjects projects(Context);
  TEnumProject* a = nullptr;
  TEnumProject* b = nullptr;
  projects.Acquire(5, a);
  projects.Acquire(9, b);
  TEventLog log(Hub, hidProjects);

  // Flags: {id, flags} x 3, one project unknown; in one begin/end pair.
  Client.SendMessage(0x8100 | chProjects, 0, TBytes().I32(5).U8(0x04).I32(77).U8(1).I32(9).U8(0x02).Str());
  // Each item takes five bytes, an id and a flags byte. Project 77 is not held, so it is skipped
  // without an update of its own and without upsetting the reading of project 9 after it.
  EXPECT_EQ(a->Flags, 0x04);
  EXPECT_EQ(b->Flags, 0x02);
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccBeginUpdate, ccUpdate,
                                               ccUpdate, ccEndUpdate}));

  // Usage: id, modifier, time, the limits block.
  TProjectLimitsStatus limits;
  std::string limitsBlock;
  SaveBlockToStr(kRecordVersion, TProjectLimitsStatus::Tag, [&](TStream& s, uint16_t v) { limits.WriteToStream(s, v); },
                 limitsBlock);
  log.Events.clear();
  // The fixed part is 4 + 4 + 8 = 16 bytes, and the limits block follows directly behind it.
  Client.SendMessage(0x8300 | chProjects, 0, TBytes().I32(9).I32(31).F64(47000.25).Str() + limitsBlock);
  EXPECT_EQ(b->ModifierId, 31);
  EXPECT_EQ(b->LastModified, 47000.25);
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccPreUpdate, ccUpdate}));
  // A usage message cut short changes nothing.
  log.Events.clear();
  // The text ends after the modifier, at 8 bytes. Modifier 32 could be read, but it must not be
  // stored before the rest has proved complete, so 31 stays.
  Client.SendMessage(0x8300 | chProjects, 0, TBytes().I32(9).I32(32).Str());
  EXPECT_EQ(b->ModifierId, 31);
  EXPECT_TRUE(log.Events.empty());

  // Forwarded unchanged under the registry's hook id.
  for (int32_t sub : {0x8200, 0x8500, 0x8600, 0x8700, 0x8800, 0x8900}) {
    log.Events.clear();
    // 123 is passed through as the event's data, just as the text is; the registry does not look
    // for a record under it.
    Client.SendMessage(sub | chProjects, 123, "payload");
    ASSERT_EQ(log.Events.size(), 1u) << std::hex << sub;
    EXPECT_EQ(log.Events[0].Code, sub);
    EXPECT_EQ(log.Events[0].Data, 123);
    EXPECT_EQ(log.Events[0].Text, "payload");
  }
}

// A registry keyed on a pair holds one object per pair; descending order.
TEST_F(ClientRegistries, KeysOfOneProjectAreDistinctObjectsInDescendingOrder) {
  struct TThing {
    std::pair<int32_t, int32_t> Key;
  };
  int created = 0;
  // The factory runs only for a key that has no object yet, so created counts the objects made.
  // The whole pair is the key: {4, 0} and {4, 1} share a project but not an object.
  TClientRegistry<TThing, std::pair<int32_t, int32_t>> registry(
      [&](const std::pair<int32_t, int32_t>& key) {
        ++created;
        return std::make_unique<TThing>(TThing{key});
      },
      false, false);
  TThing* live = nullptr;
  TThing* deleted = nullptr;
  TThing* lower = nullptr;
  EXPECT_FALSE(registry.Acquire({4, 0}, live));
  EXPECT_FALSE(registry.Acquire({4, 1}, deleted));
  EXPECT_FALSE(registry.Acquire({2, 0}, lower));
  EXPECT_NE(live, deleted);
  EXPECT_EQ(created, 3);
  std::pair<int32_t, int32_t> key;
  // The way back from an object to its key, found by address.
  ASSERT_TRUE(registry.KeyOf(deleted, key));
  EXPECT_EQ(key, std::make_pair(4, 1));
  EXPECT_EQ(registry.Peek({4, 1}), deleted);
  EXPECT_EQ(registry.Peek({2, 0}), lower);
  // Peek only looks: {3, 0} falls between keys that are held, yet the answer is null and nothing
  // is created.
  EXPECT_EQ(registry.Peek({3, 0}), nullptr);
}

}  // namespace

#ifdef CV_HAVE_CLIENT_REPLICA_KINDS
namespace {

TEST_F(ClientRegistries, TheLiveAndTheDeletedSnippetListOfAProjectAreTwoObjects) {
  TClientSnippets snippets(Context, Namer());
  TEnumSnippets2* live = nullptr;
  TEnumSnippets2* deleted = nullptr;
  TEnumSnippets2* uncached = nullptr;
  TEnumSnippets2* again = nullptr;
  // The second argument is part of the key and ends up in the list's Flags. With 0, 1 and 2 the
  // one project has three lists.
  EXPECT_FALSE(snippets.Acquire(4, 0, live));
  EXPECT_FALSE(snippets.Acquire(4, 1, deleted));
  EXPECT_FALSE(snippets.Acquire(4, 2, uncached));
  EXPECT_TRUE(snippets.Acquire(4, 1, again));
  EXPECT_NE(live, deleted);
  EXPECT_EQ(deleted, again);
  EXPECT_EQ(deleted->Flags, 1);
  EXPECT_EQ(live->CacheFileName, JoinPath(Folder, "S93{G}4snip.dat"));
  // An empty name means this list has no cache file, even though the registry was given a namer.
  EXPECT_EQ(uncached->CacheFileName, "");
  EXPECT_EQ(snippets.Count(), 3);
  // Both pointers refer to the same list, so the first release only lowers its count and the
  // second frees it: 3 lists become 2.
  snippets.Release(again);
  snippets.Release(deleted);
  EXPECT_EQ(snippets.Count(), 2);
}

TEST_F(ClientRegistries, EveryKindNamesItsCacheAndHookId) {
  TClientResources resources(Context, Namer());
  TClientURLs urls(Context, Namer());
  TClientForumPosts posts(Context, Namer());
  TEnumResources2* r = nullptr;
  TEnumURLS2* u = nullptr;
  TForumPosts2* p = nullptr;
  resources.Acquire(6, r);
  urls.Acquire(6, u);
  posts.Acquire(6, p);
  EXPECT_EQ(r->CacheFileName, JoinPath(Folder, "S93{G}6res.dat"));
  EXPECT_EQ(r->HookId, hidResources);
  EXPECT_EQ(u->CacheFileName, JoinPath(Folder, "S93{G}6navhist.dat"));
  EXPECT_EQ(u->HookId, hidURLs);
  EXPECT_EQ(p->CacheFileName, JoinPath(Folder, "S93{G}6forum.dat"));
  EXPECT_EQ(p->HookId, hidForumPosts);
  // The only reference goes, and with it the replica, unlike the categories below.
  resources.Release(r);
  EXPECT_EQ(resources.Count(), 0);

  // Made without a namer, as the project registry is, and like it keeps its objects when nobody
  // refers to them.
  TClientCategories categories(Context);
  TProjectCategories2* c = nullptr;
  EXPECT_FALSE(categories.Acquire(6, c));
  TProjectCategories2* kept = c;
  categories.Release(c);
  EXPECT_EQ(categories.Peek(6), kept);  // stays after the last release
}

}  // namespace
#endif
