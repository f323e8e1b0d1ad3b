// The client's live copies of the server lists beside the bookmarks: each
// driven by the server messages fired on a hub as the client API fires them,
// with a client that keeps the requests it would send.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "core/records/EnumFolders.h"
#include "core/records/PermUserGroups.h"
#include "platform/Messages.h"
#include "rpc/ClientCache.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasGlobal.h"
#include "rpc/ReplicasProject.h"
#include "ReplicaTestUtil.h"

using namespace replicatest;

namespace {

// Drives the client's replicas with hand-made server messages and checks the requests they send,
// the entries they hold and the events they raise. The fixture joins one hub, one capturing client
// and one transfer list; Fire sends a message through that client to the bound replicas. Small
// builders make the records, and text helpers turn them into payloads. One table-driven test runs
// the common download sequence over every row of Cases, and the other tests cover what is
// particular to one class. A replica must be bound first, since the messages need its request id.
constexpr int32_t kTasksProject = 7;

// Wraps one record in a block with the given tag, the payload form of a single pushed entry. The
// record writes itself inside the callback, using the version the block passes in.
template <class R>
std::string ItemText(const R& rec, uint16_t tag) {
  std::string out;
  SaveBlockToStr(kRecordVersion, tag, [&rec](TStream& s, uint16_t v) { rec.WriteToStream(s, v); }, out);
  return out;
}

// The list block of a collection filled by `fill`.
template <class L, class F>
std::string ListText(F fill) {
  // The list writes its own block, so fill can set list-wide values besides adding entries, as the
  // navigation test does with MaxCount.
  L list;
  fill(list);
  TMemoryStream s;
  list.SaveToStream(s);
  return s.TakeData();
}

// An empty name becomes "folder" and the id, so entries made in bulk can still be told apart.
TEnumFolder Folder(int32_t id, int32_t parent = 0, const std::string& name = {}, uint8_t kind = fkFolder) {
  TEnumFolder f;
  f.Id = id;
  f.ParentId = parent;
  f.Kind = kind;
  f.Name = name.empty() ? "folder " + std::to_string(id) : name;
  f.Modified = 45000;
  return f;
}
TEnumUser User(int32_t id) {
  TEnumUser u;
  u.Id = id;
  u.UserName = "user" + std::to_string(id);
  return u;
}
TEnumUrl Url(int32_t id) {
  TEnumUrl u;
  u.Id = id;
  u.Url = "https://example.org/" + std::to_string(id);
  return u;
}
TEnumResource Resource(int32_t id, uint8_t flags = 0) {
  TEnumResource r;
  r.Id = id;
  r.Flags = flags;
  r.Modified = 45000;
  r.Description = "resource " + std::to_string(id);
  return r;
}
// The date is a parameter because the snippet test needs copies older and newer than the one held;
// the default 45000 lies below the dates it sends in messages.
TEnumSnippet Snippet(int32_t id, int32_t category = 1, double modified = 45000) {
  TEnumSnippet s;
  s.Id = id;
  s.CategoryId = category;
  s.Modified = modified;
  s.Caption = "snippet " + std::to_string(id);
  return s;
}
TForumPost Post(int32_t id) {
  TForumPost p;
  p.Id = id;
  p.Flags = fpTopic;
  p.Title = "topic " + std::to_string(id);
  p.Modified = 45000;
  return p;
}
TUserCommandChat Chat(int32_t id) {
  TUserCommandChat c;
  c.Id = id;
  c.Kind = 1;
  c.SenderId = 2;
  c.Payload = "line " + std::to_string(id);
  return c;
}
TBannedURL Banned(int32_t id) {
  TBannedURL b;
  b.Id = id;
  b.UrlPattern = "ads" + std::to_string(id);
  b.Modified = 45000;
  return b;
}
// The id is cut to 16 bits, so ids passed here have to stay below 65536 to remain distinct.
TProjectCategoryRec Category(int32_t id) {
  TProjectCategoryRec c;
  c.Id = static_cast<uint16_t>(id);
  c.Name = "category " + std::to_string(id);
  return c;
}
// The defaults suit the tasks row in Cases: that row binds user 3, so a task made from an id alone
// belongs to the bound user.
TToDoListItem Task(int32_t id, int32_t assignee = 3, int32_t project = kTasksProject, double created = 45000) {
  TToDoListItem t;
  t.Id = id;
  t.ProjectId = project;
  t.Assignee = assignee;
  t.Status = tsPending;
  t.Created = created;
  t.Description = "task " + std::to_string(id);
  return t;
}
// The session number takes the place of the id, so the ids the common test passes in make separate
// entries.
TEnumConnection Connection(int32_t session) {
  TEnumConnection c;
  c.Session = static_cast<uint32_t>(session);
  c.UserId = 3;
  return c;
}
TServerBackup Backup(int32_t id) {
  TServerBackup b;
  b.Id = id;
  b.Size = 100;
  return b;
}

// A pushed tour travels as its header under a tag of its own, written by WriteHeader. ItemText
// would call WriteToStream instead and does not fit here.
std::string TourHeaderText(int32_t id) {
  TEnumTour t;
  t.Id = id;
  t.Name = "tour " + std::to_string(id);
  std::string out;
  SaveBlockToStr(kRecordVersion, rtTourHeader, [&t](TStream& s, uint16_t v) { t.WriteHeader(s, v); }, out);
  return out;
}
// Unlike a pushed header, a chunk holds a whole tour list. AddNew returns an entry that the list
// owns, so it is filled in place.
std::string ToursText(std::initializer_list<int32_t> ids) {
  TEnumTours list;
  for (int32_t id : ids) {
    TEnumTour* t = list.AddNew();
    t->Id = id;
    t->Name = "tour " + std::to_string(id);
  }
  TMemoryStream s;
  list.SaveToStream(s);
  return s.TakeData();
}
// This list is wrapped in its block here, through WriteToStream, where ListText relies on the
// list's own SaveToStream.
std::string CategoriesText(std::initializer_list<int32_t> ids) {
  TProjectCategories list;
  for (int32_t id : ids) list.AddNew()->Assign(Category(id));
  std::string out;
  SaveBlockToStr(kRecordVersion, rtProjectCategories, [&list](TStream& s, uint16_t v) { list.WriteToStream(s, v); },
                 out);
  return out;
}

// One replica under test, whatever its class.
struct TDriver {
  // The closures hide the replica's class, so one loop can drive classes that start, stop and name
  // their request in different ways.
  std::function<int()> Count;
  std::function<uint32_t()> RequestId;
  std::function<void()> Stop;
  std::shared_ptr<void> Keep;  // the replica
};

// The start function runs before anything is returned, so the request has been sent by the time
// the caller looks. Each closure holds its own shared pointer, which keeps the replica alive as
// long as the driver.
template <class R>
TDriver Drive(std::shared_ptr<R> replica, std::function<void(R&)> start, std::function<void(R&)> stop,
              std::function<uint32_t(R&)> requestId) {
  start(*replica);
  TDriver d;
  d.Count = [replica] { return replica->Count(); };
  d.RequestId = [replica, requestId] { return requestId(*replica); };
  d.Stop = [replica, stop] { stop(*replica); };
  d.Keep = replica;
  return d;
}

// One row for the common test. Request is the operation expected on binding, Channel is combined
// with the message codes by "or", and HookId is where the events are heard.
struct TReplicaCase {
  const char* Name;
  uint16_t Request;
  int32_t Channel;
  int32_t HookId;
  int32_t WindowCode;   // the id-window message that starts the cache load; 0: none
  bool Completes;       // 0x0F00 after the last chunk
  bool PushTaken;       // a pushed record with the request id is taken
  uint32_t TransferKind;  // 0: no transfer-list entry
  // Compared only when TransferKind is not 0.
  const char* TransferText;
  // Makes and binds the replica in one step, so calling it already sends the request.
  std::function<TDriver(TReplicaContext)> Make;
  // Item gives the payload of one pushed record and Chunk that of a list with one entry; both take
  // the id to use.
  std::function<std::string(int32_t)> Item;
  std::function<std::string(int32_t)> Chunk;
};

// Some replicas hold their request id in a field and others return it from a method. This and
// MethodId give Drive the same form for both.
template <class R>
std::function<uint32_t(R&)> FieldId() {
  return [](R& r) { return r.RequestId; };
}
template <class R>
std::function<uint32_t(R&)> MethodId() {
  return [](R& r) { return r.RequestId(); };
}
// Binding to project 0 unbinds, so the same helper supplies both the start and the stop function.
// No cache file is named.
template <class R>
std::function<void(R&)> Bind(int32_t project) {
  return [project](R& r) { r.SetProject(project, {}); };
}

// A further replica joins the common test by adding a row; the loop itself names no class. Flags
// and codes in a row state where that replica departs from the common course.
std::vector<TReplicaCase> Cases() {
  std::vector<TReplicaCase> cases;
  // Completes is false because SetActive gets no cache file here, and without a cache table the
  // folder tree reports no completion.
  cases.push_back({"folders", opFolderEnum, chFolders, hidFolders, 0x8200, false, true, 0, "",
                   [](TReplicaContext c) {
                     return Drive<TEnumFolders2>(std::make_shared<TEnumFolders2>(c),
                                                 [](TEnumFolders2& r) { r.SetActive(true); },
                                                 [](TEnumFolders2& r) { r.SetActive(false); }, FieldId<TEnumFolders2>());
                   },
                   [](int32_t id) { return ItemText(Folder(id), rtFolder); },
                   [](int32_t id) { return ListText<TEnumFolders>([&](TEnumFolders& l) { l.AddNew()->Assign(Folder(id)); }); }});
  cases.push_back({"users", opUserEnum, chUsers, hidUsers, 0, true, true, 0, "",
                   [](TReplicaContext c) {
                     return Drive<TEnumUsers2>(std::make_shared<TEnumUsers2>(c), [](TEnumUsers2& r) { r.SetActive(true); },
                                               [](TEnumUsers2& r) { r.SetActive(false); }, MethodId<TEnumUsers2>());
                   },
                   [](int32_t id) { return ItemText(User(id), rtUser); },
                   [](int32_t id) { return ListText<TEnumUsers>([&](TEnumUsers& l) { l.AddNew()->Assign(User(id)); }); }});
  // PushTaken is false: an added entry is accepted only when the message value equals the number
  // of entries held, and the common test sends the request id with one entry held.
  cases.push_back({"navigation", opUrlEnum, chURLs, hidURLs, 0x8100, true, false, 9, "Downloading navigation history",
                   [](TReplicaContext c) {
                     return Drive<TEnumURLS2>(std::make_shared<TEnumURLS2>(c), Bind<TEnumURLS2>(kTasksProject),
                                              Bind<TEnumURLS2>(0), FieldId<TEnumURLS2>());
                   },
                   [](int32_t id) { return ItemText(Url(id), rtUrl); },
                   [](int32_t id) { return ListText<TEnumURLs>([&](TEnumURLs& l) { l.AddNew()->Assign(Url(id)); }); }});
  cases.push_back({"resources", opResourceEnum, chResources, hidResources, 0x8200, true, true, 6, "Downloading resource list",
                   [](TReplicaContext c) {
                     return Drive<TEnumResources2>(std::make_shared<TEnumResources2>(c), Bind<TEnumResources2>(kTasksProject),
                                                   Bind<TEnumResources2>(0), FieldId<TEnumResources2>());
                   },
                   [](int32_t id) { return ItemText(Resource(id), rtResource); },
                   [](int32_t id) {
                     return ListText<TEnumResources>([&](TEnumResources& l) { l.AddNew()->Assign(Resource(id)); });
                   }});
  cases.push_back({"snippets", opSnippetEnum, chSnippets, hidSnippets, 0x8200, true, true, 5, "Downloading snippets",
                   [](TReplicaContext c) {
                     return Drive<TEnumSnippets2>(std::make_shared<TEnumSnippets2>(c), Bind<TEnumSnippets2>(kTasksProject),
                                                  Bind<TEnumSnippets2>(0), FieldId<TEnumSnippets2>());
                   },
                   [](int32_t id) { return ItemText(Snippet(id), rtSnippet); },
                   [](int32_t id) {
                     return ListText<TEnumSnippets>([&](TEnumSnippets& l) { l.AddNew()->Assign(Snippet(id)); });
                   }});
  cases.push_back({"forum posts", opForumPostEnum, chForumPosts, hidForumPosts, 0x8100, true, true, 14, "Downloading forum posts",
                   [](TReplicaContext c) {
                     return Drive<TForumPosts2>(std::make_shared<TForumPosts2>(c), Bind<TForumPosts2>(kTasksProject),
                                                Bind<TForumPosts2>(0), FieldId<TForumPosts2>());
                   },
                   [](int32_t id) { return ItemText(Post(id), rtForumPost); },
                   [](int32_t id) { return ListText<TForumPosts>([&](TForumPosts& l) { l.AddNew()->Assign(Post(id)); }); }});
  cases.push_back({"chat", opChatEnum, chChats, hidChats, 0, true, true, 11, "Downloading project chat",
                   [](TReplicaContext c) {
                     return Drive<TUserCommandChats2>(std::make_shared<TUserCommandChats2>(c),
                                                      Bind<TUserCommandChats2>(kTasksProject), Bind<TUserCommandChats2>(0),
                                                      MethodId<TUserCommandChats2>());
                   },
                   [](int32_t id) { return ItemText(Chat(id), rtChatLine); },
                   [](int32_t id) {
                     return ListText<TUserCommandChats>([&](TUserCommandChats& l) { l.AddNew()->Assign(Chat(id)); });
                   }});
  cases.push_back({"blocked URLs", opBanUrlEnum, chBannedURLs, hidBannedURLs, 0, true, true, 13, "Downloading blocked URLs",
                   [](TReplicaContext c) {
                     return Drive<TBannedURLs2>(std::make_shared<TBannedURLs2>(c), Bind<TBannedURLs2>(1),
                                                Bind<TBannedURLs2>(0), MethodId<TBannedURLs2>());
                   },
                   [](int32_t id) { return ItemText(Banned(id), rtBannedUrl); },
                   [](int32_t id) { return ListText<TBannedUrls>([&](TBannedUrls& l) { l.AddNew()->Assign(Banned(id)); }); }});
  cases.push_back({"categories", opCategoryEnum, chCategories, hidCategories, 0, true, true, 0, "",
                   [](TReplicaContext c) {
                     return Drive<TProjectCategories2>(std::make_shared<TProjectCategories2>(c),
                                                       [](TProjectCategories2& r) { r.SetProject(kTasksProject); },
                                                       [](TProjectCategories2& r) { r.SetProject(0); },
                                                       MethodId<TProjectCategories2>());
                   },
                   [](int32_t id) { return CategoryToStr(Category(id)); },
                   [](int32_t id) { return CategoriesText({id}); }});
  // The pushed item is a header and the chunk a full list, so the two payloads come from different
  // helpers.
  cases.push_back({"tours", opToursEnum, chTours, hidTours, 0, true, true, 10, "Downloading tours",
                   [](TReplicaContext c) {
                     return Drive<TEnumTours2>(std::make_shared<TEnumTours2>(c),
                                               [](TEnumTours2& r) { r.SetProject(kTasksProject); },
                                               [](TEnumTours2& r) { r.SetProject(0); }, MethodId<TEnumTours2>());
                   },
                   [](int32_t id) { return TourHeaderText(id); }, [](int32_t id) { return ToursText({id}); }});
  // Started by naming a user and stopped through SetActive, since this replica can follow a user
  // as well as a project. User 3 is the default assignee of Task.
  cases.push_back({"tasks", opTodoEnum, chTasks, hidTasks, 0, true, true, 0, "",
                   [](TReplicaContext c) {
                     return Drive<TEnumTasks2>(std::make_shared<TEnumTasks2>(c), [](TEnumTasks2& r) { r.SetUser(3); },
                                               [](TEnumTasks2& r) { r.SetActive(false); }, MethodId<TEnumTasks2>());
                   },
                   [](int32_t id) { return ItemText(Task(id), rtToDoItem); },
                   [](int32_t id) {
                     return ListText<TToDoItemList>([&](TToDoItemList& l) { l.AddNew()->Assign(Task(id)); });
                   }});
  cases.push_back({"connections", opConnectionEnum, chConnections, hidConnections, 0, true, true, 0, "",
                   [](TReplicaContext c) {
                     return Drive<TEnumConnections2>(std::make_shared<TEnumConnections2>(c),
                                                     [](TEnumConnections2& r) { r.SetActive(true); },
                                                     [](TEnumConnections2& r) { r.SetActive(false); },
                                                     MethodId<TEnumConnections2>());
                   },
                   [](int32_t id) { return ItemText(Connection(id), rtConnection); },
                   [](int32_t id) {
                     return ListText<TEnumConnections>([&](TEnumConnections& l) { l.AddNew()->Assign(Connection(id)); });
                   }});
  cases.push_back({"backups", opBackupEnum, chBackups, hidServerBackups, 0, true, true, 12, "Downloading backup summaries",
                   [](TReplicaContext c) {
                     return Drive<TServerBackups2>(std::make_shared<TServerBackups2>(c),
                                                   [](TServerBackups2& r) { r.SetActive(true); },
                                                   [](TServerBackups2& r) { r.SetActive(false); },
                                                   MethodId<TServerBackups2>());
                   },
                   [](int32_t id) { return ItemText(Backup(id), rtServerBackup); },
                   [](int32_t id) {
                     return ListText<TServerBackups>([&](TServerBackups& l) { l.AddNew()->Assign(Backup(id)); });
                   }});
  return cases;
}

class FurtherReplicas : public ::testing::Test {
 protected:
  // The build number must be at least 23, or the forum row of the common test would see no request
  // at all.
  FurtherReplicas() : Hub(MainHubFirst, MainHubLast) {
    SetMainHub(&Hub);
    Client.SetHub(&Hub);
    Client.ServerInfo.Build = 120;
  }
  // Hub is destroyed right after this body, so the global pointer to it has to be cleared first.
  ~FurtherReplicas() override { SetMainHub(nullptr); }
  // The context holds plain pointers into the fixture, so replicas built from it must be gone
  // before the fixture is. Each test keeps them as locals.
  TReplicaContext Context() { return TReplicaContext{&Client, &Hub, &Transfers, &Folders}; }
  // Request ids are unsigned while the message value is signed; the cast lets callers pass the id
  // as the replica gives it.
  void Fire(int32_t code, uint32_t value, const std::string& text) {
    Client.SendMessage(code, static_cast<int32_t>(value), text);
  }
  // Each call goes through FreshFolder again, so tests that reopen a cache keep the returned path
  // in a variable.
  std::string CacheFile(const std::string& name) { return JoinPath(FreshFolder("replicas"), name + ".dat"); }

  // Declared first and therefore destroyed last, because Client keeps a pointer to it.
  THooks Hub;
  TCapturingClient Client;
  TDownloadStatus Transfers;
  TEnumFolders Folders;
};

}  // namespace

// Every replica: one request on binding; chunks with "more" ask for the next
// one exactly once each, the first also for one ahead; only messages carrying the request id count; the
// last chunk completes (the folder tree only with a cache table); stopping
// cancels the request and empties the list, after which nothing reaches it.
TEST_F(FurtherReplicas, EachReplicaFollowsTheDownloadModelWithItsDepartures) {
  for (const TReplicaCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    // All rows share one client, so the kept requests are cleared to make the counts below start
    // from zero.
    Client.Sent.clear();
    // Created before the replica, so that events raised during binding are caught too.
    TEventLog log(Hub, c.HookId);
    TDriver r = c.Make(Context());
    ASSERT_EQ(Client.Count(c.Request), 1);
    const uint32_t rid = r.RequestId();
    ASSERT_NE(rid, 0u);
    // Reading a request moves its position. The request id is the first field of every request in
    // the table.
    EXPECT_EQ(Client.Last(c.Request)->GetU32(), rid);
    // Only downloads with a kind put an entry in the transfer list; the others must leave it empty
    // from the start.
    if (c.TransferKind) {
      ASSERT_EQ(Transfers.Count(), 1);
      EXPECT_EQ(Transfers.GetItem(0)->Kind, c.TransferKind);
      EXPECT_EQ(Transfers.GetItem(0)->Text, c.TransferText);
    } else {
      EXPECT_EQ(Transfers.Count(), 0);
    }
    // The window 1 to 1000 covers the ids 5 to 8 used below. It arrives before the first chunk, as
    // the cache load depends on it.
    if (c.WindowCode) Fire(c.WindowCode | c.Channel, rid, Ints({1, 1000}));

    // The 0x20000 bit says that more chunks follow. The first such chunk brings two step requests,
    // one for the next chunk and one ahead.
    Fire(0x20700 | c.Channel, rid, c.Chunk(5));
    EXPECT_EQ(r.Count(), 1);
    EXPECT_EQ(Client.Count(opAsyncStep), 2);
    EXPECT_EQ(Client.Last(opAsyncStep)->GetU32(), rid);

    Fire(0x0000 | c.Channel, rid + 1000, c.Item(6));  // another request's
    EXPECT_EQ(r.Count(), 1);
    Fire(0x0000 | c.Channel, rid, c.Item(6));
    // A push during the download is merged at once: chunk entry 5 and pushed entry 6 make 2.
    // Navigation refuses the push and stays at 1.
    EXPECT_EQ(r.Count(), c.PushTaken ? 2 : 1);

    // Without the "more" bit this is the last chunk, so no further step is asked for and the count
    // of 2 stands.
    Fire(0x0700 | c.Channel, rid, c.Chunk(7));
    EXPECT_EQ(r.Count(), c.PushTaken ? 3 : 2);
    EXPECT_EQ(Client.Count(opAsyncStep), 2);
    EXPECT_EQ(log.Count(ccDownloadComplete), c.Completes ? 1 : 0);
    // The transfer entry goes away with the last chunk, also for replicas that report no
    // completion.
    EXPECT_EQ(Transfers.Count(), 0);

    r.Stop();
    // The cancel is sent although the download has ended, because the request also carries the
    // later changes and stays open until the replica stops.
    EXPECT_EQ(Client.Count(opAsyncCancel), 1);
    EXPECT_EQ(Client.Last(opAsyncCancel)->GetU32(), rid);
    EXPECT_EQ(r.Count(), 0);
    // The old request id must find no taker after the stop.
    Fire(0x0000 | c.Channel, rid, c.Item(8));
    EXPECT_EQ(r.Count(), 0);
    EXPECT_EQ(Transfers.Count(), 0);
  }
}

// The folder tree reports its download complete only with a cache table:
// the id window (0x8200) starts the cache load, and the tree answers path,
// name and home-user questions; 0x8100 sets node flags.
TEST_F(FurtherReplicas, FolderTreeCompletesOnlyWithACacheTableAndAnswersPaths) {
  TEventLog log(Hub, hidFolders);
  TEnumFolders2 tree(Context());
  tree.Options.SliceIntervalMs = 1;
  tree.SetActive(true, CacheFile("folders"));
  ASSERT_NE(tree.CacheTable, nullptr);
  Fire(0x8200 | chFolders, tree.RequestId, Ints({1, 1000}));
  EXPECT_EQ(tree.KeepWindow.Low, 0);  // zeroed after use
  // The three folders form one branch, Top over alice over Research, which the path and home-user
  // checks below climb.
  Fire(0x0700 | chFolders, tree.RequestId, ListText<TEnumFolders>([](TEnumFolders& l) {
         l.AddNew()->Assign(Folder(1, 0, "Top"));
         TEnumFolder home = Folder(2, 1, "alice", fkUserHome);
         home.OwnerId = 9;
         l.AddNew()->Assign(home);
         l.AddNew()->Assign(Folder(3, 2, "Research"));
       }));
  // The load advances while messages are processed, so the test has to run the loop; the limit
  // makes a load that does not end a failure instead of a hang.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return tree.CacheLoaded; }, 10000));
  EXPECT_EQ(log.Count(ccDownloadComplete), 1);
  EXPECT_EQ(tree.GetPath(3), "Top\\alice\\Research");
  EXPECT_EQ(tree.GetPath(99), "<Unknown>");
  EXPECT_EQ(tree.GetName(2), "alice");
  // The search climbs from Research to its parent, the home folder owned by 9. Top has no home
  // folder at or above it, which gives 0.
  EXPECT_EQ(tree.GetHomeUserId(3), 9);
  EXPECT_EQ(tree.GetHomeUserId(1), 0);

  // The payload is the folder's id as four bytes followed by one byte of flags, here 0x02 for
  // deleted. The byte is appended by hand because Ints writes whole integers only.
  std::string flags = Ints({3});
  flags += '\x02';
  const int updates = log.Count(ccUpdate);
  Fire(0x8100 | chFolders, tree.RequestId, flags);
  EXPECT_TRUE(tree.FindById(3)->IsDeleted());
  EXPECT_EQ(log.Count(ccUpdate), updates + 1);
  Fire(0x8100 | chFolders, tree.RequestId, flags);  // unchanged: no event
  EXPECT_EQ(log.Count(ccUpdate), updates + 1);

  // Restarting runs a new request; stopping empties the tree.
  const uint32_t first = tree.RequestId;
  tree.SetActive(true, CacheFile("folders"));
  // A new id keeps late messages of the first request out of the restarted tree.
  EXPECT_NE(tree.RequestId, first);
  EXPECT_EQ(Client.Count(opFolderEnum), 2);
  tree.SetActive(false);
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_FALSE(tree.Active());
}

// The navigation cache header holds the four id marks only, and the next
// binding asks from them; single entries are taken only under the value rule.
TEST_F(FurtherReplicas, NavigationCacheHeaderHoldsFourIntegersAndSingleEntriesFollowTheValueRule) {
  const std::string file = CacheFile("navhist");
  {
    // The block ends this replica before the next one opens the same file, so the marks asked from
    // below can only come from the cache.
    TEnumURLS2 urls(Context());
    urls.SetProject(kTasksProject, file);
    Fire(0x8100 | chURLs, urls.RequestId, Ints({1, 1000}));
    Fire(0x0700 | chURLs, urls.RequestId,
         ListText<TEnumURLs>([](TEnumURLs& l) {
           for (int32_t id : {3, 4, 5}) l.AddNew()->Assign(Url(id));
           l.MaxCount = 40;
         }));
    EXPECT_EQ(urls.Count(), 3);
    EXPECT_EQ(urls.MaxCount, 40);  // read after the entries
    // The marks follow the entries received, 3 to 5, and not the window 1 to 1000 the server
    // announced.
    EXPECT_EQ(urls.WindowLow, 3);
    EXPECT_EQ(urls.WindowHigh, 5);
  }
  TEnumURLS2 again(Context());
  again.SetProject(kTasksProject, file);
  TRPCData* request = Client.Last(opUrlEnum);
  ASSERT_NE(request, nullptr);
  // The fields must be read in the order they were written: request id, project, a date, a byte,
  // then the marks.
  EXPECT_EQ(request->GetU32(), again.RequestId);
  EXPECT_EQ(request->GetI32(), kTasksProject);
  EXPECT_EQ(request->GetF64(), 0.0);
  EXPECT_EQ(request->GetU8(), 0);
  // The lowest and highest ids stored by the first replica.
  EXPECT_EQ(request->GetI32(), 3);
  EXPECT_EQ(request->GetI32(), 5);
  ASSERT_NE(again.CacheTable, nullptr);
  // The header lies in the same table as the entries, under key -1, apart from the positive ids
  // used here.
  ASSERT_TRUE(again.CacheTable->FindKey({TVariant(static_cast<int64_t>(-1))}));
  // Stays -1 if the callback is not reached, so a block that fails to open cannot pass for an
  // empty header.
  int64_t headerBytes = -1;
  EXPECT_TRUE(LoadBlockFromStr(again.CacheTable->GetFieldValueByIndex(1).AsString(), 261,
                               [&](TStream& s, uint16_t) { headerBytes = s.Remaining(); }));
  // Four marks of 4 bytes each; the block's own framing is already taken off when the callback
  // counts.
  EXPECT_EQ(headerBytes, 16);

  // Single entries: an add needs the value to equal the entries held, an
  // update a value below it (and both the request id).
  const uint32_t rid = again.RequestId;
  // The value of a single entry has to be the request id and also equal the number of entries
  // held. Filling the list with as many entries as the id's value makes both true: with id 4,
  // entries 1001 to 1004 are sent.
  Fire(0x0700 | chURLs, rid, ListText<TEnumURLs>([&](TEnumURLs& l) {
         for (uint32_t i = 1; i <= rid; ++i) l.AddNew()->Assign(Url(static_cast<int32_t>(1000 + i)));
       }));
  ASSERT_EQ(again.Count(), static_cast<int>(rid));
  // The count equals the request id here, so this entry is accepted. It raises the count by one,
  // which is why the same value is refused for the next entry.
  Fire(0x0000 | chURLs, rid, ItemText(Url(5000), rtUrl));
  EXPECT_EQ(again.Count(), static_cast<int>(rid) + 1);
  Fire(0x0000 | chURLs, rid, ItemText(Url(5001), rtUrl));  // value no longer the count
  EXPECT_EQ(again.Count(), static_cast<int>(rid) + 1);
  TEnumUrl changed = Url(1001);
  changed.Title = "changed";
  changed.Time = 1;  // older, yet the incoming entry wins
  // An update needs a value below the count, and the count now stands one above the request id.
  Fire(0x0100 | chURLs, rid, ItemText(changed, rtUrl));
  EXPECT_EQ(again.FindById(1001)->Title, "changed");
  // 0x8000 deletes packed ids.
  Fire(0x8000 | chURLs, rid, Ints({1001, 1002}));
  EXPECT_EQ(again.FindById(1001), nullptr);
  EXPECT_EQ(again.FindById(1002), nullptr);
}

// Resources: the completion carries "EnumEnd" and the project id; 0x8100 is
// a notification for a held resource only; 0x8000 toggles the deletion mark.
TEST_F(FurtherReplicas, ResourcesCompleteWithEnumEndAndNotifyOnlyHeldIds) {
  TEventLog log(Hub, hidResources);
  TEnumResources2 res(Context());
  res.SetProject(kTasksProject, {});
  Fire(0x8200 | chResources, res.RequestId, Ints({1, 1000}));
  Fire(0x0700 | chResources, res.RequestId, ListText<TEnumResources>([](TEnumResources& l) {
         l.AddNew()->Assign(Resource(4));
         l.AddNew()->Assign(Resource(6));
       }));
  ASSERT_EQ(log.Count(ccDownloadComplete), 1);
  // The log's counter looks at codes only, so text and data are read from the event itself.
  for (const TEvent& e : log.Events)
    if (e.Code == ccDownloadComplete) {
      EXPECT_EQ(e.Text, "EnumEnd");
      EXPECT_EQ(e.Data, kTasksProject);
    }

  // Counts all events, not one code, so that an unknown id is shown to raise nothing whatever.
  const size_t before = log.Events.size();
  Fire(0x8100 | chResources, res.RequestId, Ints({99}));
  EXPECT_EQ(log.Events.size(), before);
  Fire(0x8100 | chResources, res.RequestId, Ints({4}));
  ASSERT_EQ(log.Events.size(), before + 1);
  EXPECT_EQ(log.Events.back().Code, ccKindSpecific1);
  // The event carries the address of the held resource, not a copy of it or its id.
  EXPECT_EQ(log.Events.back().Data, reinterpret_cast<intptr_t>(res.FindById(4, 0)));

  // The first byte says whether to set or clear the mark, then come the number 2 and the ids 4 and
  // 6.
  Fire(0x8000 | chResources, res.RequestId, TBytes().U8(1).I32(2).I32(4).I32(6).Str());
  EXPECT_EQ(res.FindById(4, 0)->Flags & 0x02, 0x02);
  EXPECT_EQ(res.FindById(6, 0)->Flags & 0x02, 0x02);
  const int updates = log.Count(ccUpdate);
  Fire(0x8000 | chResources, res.RequestId, TBytes().U8(1).I32(1).I32(4).Str());  // already marked
  // Setting a mark that is already there raises no update.
  EXPECT_EQ(log.Count(ccUpdate), updates);
  // A count the bytes cannot hold changes nothing.
  Fire(0x8000 | chResources, res.RequestId, TBytes().U8(0).I32(1000).I32(4).Str());
  // The refused message asked to clear the mark. It announced 1000 ids but held only one, so not
  // even the id that was present is acted on.
  EXPECT_EQ(res.FindById(4, 0)->Flags & 0x02, 0x02);
}

// Snippets: marking for deletion hides (0x0200) but keeps the snippet with
// flag 0x80; unmarking fires 0x0100 and 0x1700; category texts carry the
// previous category.
TEST_F(FurtherReplicas, SnippetDeletionMarkAndCategoryTexts) {
  TEventLog log(Hub, hidSnippets);
  TEnumSnippets2 snip(Context());
  snip.SetProject(kTasksProject, {});
  Fire(0x0700 | chSnippets, snip.RequestId, ListText<TEnumSnippets>([](TEnumSnippets& l) {
         l.AddNew()->Assign(Snippet(1, 5));
         l.AddNew()->Assign(Snippet(2, 5));
       }));
  log.Events.clear();
  // The payload is the mark byte, the modifier's id 8, the date, the number of ids and then the
  // ids. Here snippet 1 is marked.
  Fire(0x8000 | chSnippets, snip.RequestId, TBytes().U8(1).I32(8).F64(46000).I32(1).I32(1).Str());
  // Views are told of a deletion while the replica still holds the snippet, so a handler may find
  // it there.
  EXPECT_EQ(log.Codes(), std::vector<int32_t>({ccDelete}));
  ASSERT_NE(snip.FindById(1), nullptr);
  EXPECT_EQ(snip.FindById(1)->Flags & sfDeletedPending, sfDeletedPending);
  EXPECT_EQ(snip.FindById(1)->ModifierId, 8);
  log.Events.clear();
  // The same layout with 0 clears the mark. Update comes before undeleted, and the check fixes
  // that order.
  Fire(0x8000 | chSnippets, snip.RequestId, TBytes().U8(0).I32(8).F64(46001).I32(1).I32(1).Str());
  EXPECT_EQ(log.Codes(), std::vector<int32_t>({ccUpdate, ccUndeleted}));
  EXPECT_EQ(snip.FindById(1)->Flags & sfDeletedPending, 0);

  log.Events.clear();
  // The new category 9 comes first, then modifier, date, count and the id of snippet 2.
  Fire(0x8100 | chSnippets, snip.RequestId, TBytes().I32(9).I32(8).F64(46002).I32(1).I32(2).Str());
  ASSERT_EQ(log.Events.size(), 1u);
  // The text names category 5, which the snippet has left, since the record itself already shows
  // 9.
  EXPECT_EQ(log.Events[0].Text, Ints({5}));
  EXPECT_EQ(snip.FindById(2)->CategoryId, 9);

  // A pushed copy with another category names the held one's, also when the
  // held copy is newer and stays; the same category gives no text.
  log.Events.clear();
  // Date 1.0 is older than the 46002 set above, so the held copy stays in category 9. The event
  // still comes, with 9 as its text, because the pushed copy says 3.
  Fire(0x0100 | chSnippets, snip.RequestId, ItemText(Snippet(2, 3, 1.0), rtSnippet));
  ASSERT_EQ(log.Count(ccUpdate), 1);
  EXPECT_EQ(log.Events.back().Text, Ints({9}));
  EXPECT_EQ(snip.FindById(2)->CategoryId, 9);
  // This copy is newer but in the same category, so there is no previous one to name.
  Fire(0x0100 | chSnippets, snip.RequestId, ItemText(Snippet(2, 9, 47000), rtSnippet));
  EXPECT_EQ(log.Events.back().Text, "");
}

// Forum posts are asked for only from servers of second version 23 on.
TEST_F(FurtherReplicas, ForumPostsAreRequestedOnlyFromServerVersion23) {
  // 22 and 23 lie on both sides of the limit.
  struct {
    uint16_t Build;
    int Requests;
  } cases[] = {{22, 0}, {23, 1}, {120, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Build);
    Client.Sent.clear();
    // Has to be set before SetProject, where it is decided whether to send the request.
    Client.ServerInfo.Build = c.Build;
    TForumPosts2 posts(Context(), true);
    posts.SetProject(kTasksProject, {});
    EXPECT_EQ(Client.Count(opForumPostEnum), c.Requests);
    if (c.Requests) {
      TRPCData* request = Client.Last(opForumPostEnum);
      // These three reads only move past the request id, the project and the date to reach the
      // flag that the constructor's second argument set.
      request->GetU32();
      request->GetI32();
      request->GetF64();
      EXPECT_EQ(request->GetI32(), 1);  // the deleted list
    }
  }
}

// The chat keeps a whole-file cache: a reopened project asks only for the
// lines above the highest one stored, and the stored lines appear when the
// server's window arrives; a damaged file is dropped and all lines asked for.
TEST_F(FurtherReplicas, ChatCacheAsksOnlyForNewerLinesAndShowsCachedOnesInTheWindow) {
  const std::string file = CacheFile("chat");
  {
    // Leaving the block ends the replica, after which its lines are expected in the file.
    TUserCommandChats2 chat(Context());
    chat.SetProject(kTasksProject, file);
    EXPECT_EQ(Client.Last(opChatEnum)->GetU32(), chat.RequestId());
    // Last returns the kept request itself, so reading goes on where the previous read stopped.
    // This skips the project; the 0.0 after it means that no line is stored yet.
    Client.Last(opChatEnum)->GetI32();
    EXPECT_EQ(Client.Last(opChatEnum)->GetF64(), 0.0);
    Fire(0x8100 | chChats, chat.RequestId(), Ints({0, INT32_MAX}));
    Fire(0x0700 | chChats, chat.RequestId(), ListText<TUserCommandChats>([](TUserCommandChats& l) {
           for (int32_t id : {1, 2, 3}) l.AddNew()->Assign(Chat(id));
         }));
    EXPECT_TRUE(chat.DownloadComplete());
    EXPECT_EQ(chat.HighestId, 3);
  }
  std::vector<int32_t> stored;
  uint32_t highest = 0;
  // The file is read without a replica, to check what it holds. An assertion in the callback
  // leaves only the callback, and the comparisons after it catch lines that were not read.
  ASSERT_TRUE(LoadCacheFile(file, kFileTypeChatCache, [&](TStream& s, uint16_t) {
    TUserCommandChats lines;
    ASSERT_TRUE(TUserCommandChats2::ReadCachePayload(s, lines, highest));
    for (const auto& line : lines.Items()) stored.push_back(line->Id);
  }));
  EXPECT_EQ(highest, 3u);
  EXPECT_EQ(stored, std::vector<int32_t>({1, 2, 3}));

  TUserCommandChats2 chat(Context());
  chat.SetProject(kTasksProject, file);
  TRPCData* request = Client.Last(opChatEnum);
  request->GetU32();
  EXPECT_EQ(request->GetI32(), kTasksProject);
  // The highest stored line, 3, travels as a floating-point number in the field where other lists
  // send a date.
  EXPECT_EQ(request->GetF64(), 3.0);
  EXPECT_EQ(chat.Count(), 0);  // nothing before the server accepted
  Fire(0x8100 | chChats, chat.RequestId(), Ints({2, 3}));
  ASSERT_EQ(chat.Count(), 2);
  EXPECT_EQ(chat.GetItem(0)->Id, 2);
  Fire(0x0700 | chChats, chat.RequestId(), ListText<TUserCommandChats>([](TUserCommandChats& l) {
         l.AddNew()->Assign(Chat(4));
       }));
  EXPECT_EQ(chat.Count(), 3);
  // Unbound before the file is overwritten, so that this replica's own save does not come after
  // the damage and undo it.
  chat.SetProject(0, {});

  // A damaged file: dropped, and every line asked for.
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a cache file at all"; }
  TUserCommandChats2 fresh(Context());
  fresh.SetProject(kTasksProject, file);
  request = Client.Last(opChatEnum);
  request->GetU32();
  request->GetI32();
  EXPECT_EQ(request->GetF64(), 0.0);
  // The file cannot be opened because binding removed it, and nothing has been saved since.
  EXPECT_FALSE(std::ifstream(file).good());
}

// The blocked-URL replica writes its "bu" file itself (f64 latest change,
// then the list) and shows the cached entries of the server's window.
TEST_F(FurtherReplicas, BlockedUrlsWriteAndReadTheirCacheFile) {
  const std::string file = CacheFile("bu");
  {
    TBannedURLs2 bu(Context());
    bu.SetProject(1, file);
    Fire(0x0700 | chBannedURLs, bu.RequestId(), ListText<TBannedUrls>([](TBannedUrls& l) {
           l.AddNew()->Assign(Banned(10));
           l.AddNew()->Assign(Banned(11));
         }));
    // Newer than the two entries of the chunk, and sent by itself, to show that a pushed change
    // also moves the latest date written to the file.
    TBannedURL later = Banned(12);
    later.Modified = 46000;
    Fire(0x0000 | chBannedURLs, bu.RequestId(), ItemText(later, rtBannedUrl));
    EXPECT_EQ(bu.Count(), 3);
  }
  double latest = 0;
  int entries = 0;
  ASSERT_TRUE(LoadCacheFile(file, kFileTypeBlockedUrlCache, [&](TStream& s, uint16_t) {
    TBannedUrls list;
    // The date stands before the list and must be read first, or the list would start eight bytes
    // too early.
    latest = ReadF64(s);
    ASSERT_TRUE(list.LoadFromStream(s));
    entries = list.Count();
  }));
  EXPECT_EQ(latest, 46000);
  EXPECT_EQ(entries, 3);

  TBannedURLs2 bu(Context());
  bu.SetProject(1, file);
  // Cached entries stay hidden until the server's window arrives, which for this list is message
  // 0x8000.
  EXPECT_EQ(bu.Count(), 0);
  Fire(0x8000 | chBannedURLs, bu.RequestId(), Ints({10, 11}));
  EXPECT_EQ(bu.Count(), 2);
  EXPECT_NE(bu.FindById(11), nullptr);
  EXPECT_EQ(bu.FindById(12), nullptr);  // outside the server's window
  bu.SetProject(0, {});

  // A damaged file shows nothing, is dropped, and the download fills the list.
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << "damaged"; }
  TBannedURLs2 again(Context());
  again.SetProject(1, file);
  Fire(0x8000 | chBannedURLs, again.RequestId(), Ints({10, 11}));
  // The window alone shows nothing, since the damaged file supplied no entries to pick from.
  EXPECT_EQ(again.Count(), 0);
  EXPECT_FALSE(std::ifstream(file).good());
  Fire(0x0700 | chBannedURLs, again.RequestId(), ListText<TBannedUrls>([](TBannedUrls& l) {
         l.AddNew()->Assign(Banned(10));
       }));
  EXPECT_EQ(again.Count(), 1);
}

// Tours: sites pushed into a tour (0x8000/0x8100), moved (0x8300) and
// deleted (0x8200); counts beyond the bytes change nothing.
TEST_F(FurtherReplicas, TourSitesMergeMoveAndDelete) {
  // Changes to sites are reported under an id of their own and not under that of the tours.
  TEventLog sites(Hub, hidTourSites);
  TEnumTours2 tours(Context());
  tours.SetProject(kTasksProject);
  Fire(0x0700 | chTours, tours.RequestId(), ToursText({4}));
  // Builds the payload for adding or changing sites: tour 4, the number of sites, then one block
  // for each site. All sites of a call get the same address.
  auto siteBlocks = [](std::initializer_list<uint16_t> ids, const std::string& url) {
    TBytes b;
    b.I32(4).I32(static_cast<int32_t>(ids.size()));
    std::string out = b.Str();
    for (uint16_t id : ids) {
      TEnumTourSite site;
      site.SiteId = id;
      site.ItemKind = 1;
      site.Url = url;
      out += ItemText(site, rtTourSite);
    }
    return out;
  };
  // Looks the tour up again on each call, so it reads the present sequence and keeps no pointer
  // across messages.
  auto order = [&] {
    std::vector<int> ids;
    for (const auto& s : tours.FindById(4)->Sites) ids.push_back(s->SiteId);
    return ids;
  };
  Fire(0x8000 | chTours, tours.RequestId(), siteBlocks({1, 2, 3}, "a"));
  EXPECT_EQ(order(), std::vector<int>({1, 2, 3}));
  EXPECT_GT(sites.Count(ccAdd), 0);
  Fire(0x8100 | chTours, tours.RequestId(), siteBlocks({2}, "b"));
  // Site 2 was already held, so it is replaced where it stands, at index 1.
  EXPECT_EQ(tours.FindById(4)->Sites[1]->Url, "b");

  // After tour 4 and a count of 1, site 3 goes from index 2 to index 0, which turns 1, 2, 3 into
  // 3, 1, 2.
  Fire(0x8300 | chTours, tours.RequestId(), TBytes().I32(4).I32(1).I32(3).I32(2).I32(0).Str());
  EXPECT_EQ(order(), std::vector<int>({3, 1, 2}));
  // Names site 1 together with its present index 1; the others close up.
  Fire(0x8200 | chTours, tours.RequestId(), TBytes().I32(4).I32(1).I32(1).I32(1).Str());
  EXPECT_EQ(order(), std::vector<int>({3, 2}));
  // Announces 50 sites but holds a single pair, so site 3 stays although it is named correctly.
  Fire(0x8200 | chTours, tours.RequestId(), TBytes().I32(4).I32(50).I32(3).I32(0).Str());
  EXPECT_EQ(order(), std::vector<int>({3, 2}));
}

// A task for everyone (assignee 0x20000001) reaches the replica of every
// user and is pending for each member.
TEST_F(FurtherReplicas, TaskForEveryoneReachesEveryUser) {
  Folders.AddNew()->Assign(Folder(kTasksProject, 0, "Project", fkProject));
  TPermUserGroups members;
  // Both users are put in the group that the task is assigned to; membership, not their own id,
  // makes the task theirs.
  for (int32_t user : {3, 4}) {
    TPermUserGroupRec rec;
    rec.UserId = user;
    rec.AddGroup(kAllUsers);
    members.Merge(rec);
  }
  // Two replicas on one client have separate requests, so every message below has to be sent once
  // for each id.
  TEnumTasks2 alice(Context()), bob(Context());
  alice.SetUser(3);
  bob.SetUser(4);
  ASSERT_EQ(Client.Count(opTodoEnum), 2);
  TToDoListItem everyone = Task(21, kAllUsers);
  everyone.Due = 1e7;
  for (TEnumTasks2* r : {&alice, &bob}) {
    // An empty last chunk ends the download, so the task then arrives as a later change.
    Fire(0x0700 | chTasks, r->RequestId(), ListText<TToDoItemList>([](TToDoItemList&) {}));
    Fire(0x0000 | chTasks, r->RequestId(), ItemText(everyone, rtToDoItem));
  }
  ASSERT_EQ(alice.Count(), 1);
  ASSERT_EQ(bob.Count(), 1);
  // Gives the current user and the memberships that are used to decide whether a group's task
  // concerns someone.
  SetToDoCurrentUser(3, &members);
  EXPECT_EQ(alice.FindLatest(3), alice.FindById(21));
  EXPECT_EQ(bob.FindLatest(4), bob.FindById(21));
  // The task's project is made the open one, so the task counts under the current project and not
  // under the others.
  Client.CurrentProjectId = kTasksProject;
  int current = 0, other = 0;
  alice.CountDue(3, current, other);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(other, 0);
  // The membership list is a local of this test, so the pointer to it is withdrawn before the list
  // goes away.
  SetToDoCurrentUser(0, nullptr);

  // 0x8100 and 0x8200 reach the views as they came.
  TEventLog log(Hub, hidTasks);
  // The text is no valid record, which shows that it is passed on unread; the code reaches the
  // view without the channel.
  Fire(0x8200 | chTasks, alice.RequestId(), "note");
  ASSERT_EQ(log.Events.size(), 1u);
  EXPECT_EQ(log.Events[0].Code, 0x8200);
  EXPECT_EQ(log.Events[0].Text, "note");
}

// Bound to a project (the deleted-items log), the task replica names its
// stream by the project and keeps only that project's tasks, deleted ones
// included, from the download and from single changes; a task moved to
// another project leaves.
TEST_F(FurtherReplicas, ProjectBoundTasksKeepOnlyTheirProject) {
  TEnumTasks2 log(Context());
  log.SetProject(kTasksProject);
  TRPCData* request = Client.Last(opTodoEnum);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->GetU32(), log.RequestId());
  EXPECT_EQ(request->GetI32(), kTasksProject);
  // Binding again to the same project is no restart: the request count stays at 1.
  log.SetProject(kTasksProject);
  EXPECT_EQ(Client.Count(opTodoEnum), 1);

  TToDoListItem deleted = Task(31);
  deleted.Status = tsDeleted;
  // Of the three tasks, number 32 belongs to project 8 and is left out. Number 31 is deleted and
  // stays, as the log needs it.
  Fire(0x0700 | chTasks, log.RequestId(), ListText<TToDoItemList>([&](TToDoItemList& l) {
         l.AddNew()->Assign(deleted);
         l.AddNew()->Assign(Task(32, 3, kTasksProject + 1));
         l.AddNew()->Assign(Task(33));
       }));
  ASSERT_EQ(log.Count(), 2);
  EXPECT_TRUE(log.FindById(31)->IsDeleted());
  EXPECT_EQ(log.FindById(32), nullptr);

  Fire(0x0000 | chTasks, log.RequestId(), ItemText(Task(34, 3, kTasksProject + 1), rtToDoItem));
  EXPECT_EQ(log.FindById(34), nullptr);
  // The update moves task 33 to project 8, so the replica drops it and only task 31 remains.
  Fire(0x0100 | chTasks, log.RequestId(), ItemText(Task(33, 3, kTasksProject + 1), rtToDoItem));
  EXPECT_EQ(log.FindById(33), nullptr);
  EXPECT_EQ(log.Count(), 1);

  // Kept before unbinding, because the cancel and the late message below are checked against the
  // old id.
  const uint32_t rid = log.RequestId();
  log.SetProject(0);
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(Client.Last(opAsyncCancel)->GetU32(), rid);
  Fire(0x0000 | chTasks, rid, ItemText(Task(35), rtToDoItem));
  EXPECT_EQ(log.Count(), 0);
}

// A tour entry names the record it points to in the current project's lists.
TEST_F(FurtherReplicas, TourSitesNameTheirTargetsInTheCurrentProject) {
  TEnumTours2 tours(Context());
  TEnumBookmarks bookmarks;
  bookmarks.AddNew()->Assign(Bookmark(5, "https://a.example/", 45000));
  bookmarks.GetItem(0)->Description = "A page";
  TEnumResources resources;
  resources.AddNew()->Assign(Resource(6));
  TEnumSnippets snippets;
  snippets.AddNew()->Assign(Snippet(7));
  // The lists are lent by pointer and filled directly, so the lookup is tested without any
  // download.
  tours.Bookmarks = &bookmarks;
  tours.Resources = &resources;
  tours.Snippets = &snippets;
  struct {
    uint8_t Kind;
    uint32_t Id;
    const char* Caption;
    // The kind chooses the list to search: 1 bookmarks, 2 resources, 3 snippets. An id that is not
    // found and a kind without a list both give image 2 and no caption.
    int32_t Image;
  } cases[] = {{1, 5, "A page", 8}, {2, 6, "resource 6", 16}, {3, 7, "snippet 7", 36}, {1, 99, "", 2}, {4, 5, "", 2}};
  Client.CurrentProjectId = kTasksProject;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    TEnumTourSite site;
    site.ItemKind = c.Kind;
    site.ItemId = c.Id;
    // Starts with a text, so that a failed lookup must be seen to clear it.
    std::string caption = "stale";
    const void* item = tours.GetSiteItem(site, caption);
    EXPECT_EQ(caption, c.Caption);
    EXPECT_EQ(item != nullptr, std::string(c.Caption) != "");
    EXPECT_EQ(tours.SiteImageIndex(site), c.Image);
  }
  Client.CurrentProjectId = 0;
  TEnumTourSite site;
  site.ItemKind = 3;
  site.ItemId = 7;
  // Snippet 7 gave image 36 above. With no project open it is not looked up, although its list is
  // still attached.
  EXPECT_EQ(tours.SiteImageIndex(site), 2);
}
