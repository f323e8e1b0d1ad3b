// The database start-up: the first-run content of an empty database, what a
// second start leaves alone, guest accounts, and the repairs that run only
// with the trace switch.
#include <algorithm>
#include <tuple>

#include "ServerTestUtil.h"
#include "core/debug.h"
#include "core/records/UserAccessTimes.h"

using namespace servertest;

namespace {

class FirstRun : public ServerTest {};

using TFolderRow = std::tuple<int64_t, std::string, int32_t, int, int>;  // id, name, parent, kind, flags

// The id comes from the row's column, the other fields from the record in its blob. The folder
// path must end with its separator, because the file name is appended directly.
std::vector<TFolderRow> Folders(const std::string& db) {
  std::vector<TFolderRow> out;
  for (const TRow& row : ReadRows(db + "Folders.dat", "FolderID")) {
    TEnumFolder f = BlobOf<TEnumFolder>(row);
    out.emplace_back(row.at("FolderID").AsInteger(), f.Name, f.ParentId, f.Kind, f.Flags);
  }
  return out;
}

// A whole list is stored as the blob of one Config row. Without a row of that id the result is an
// empty list and no failure, so callers check the count or look for entries.
template <class List>
List ConfigList(const std::string& db, int64_t id) {
  List list;
  for (const TRow& row : ReadRows(db + "Config.dat"))
    if (row.at("BlobID").AsInteger() == id) {
      TMemoryStream s(row.at("Blob").AsString());
      EXPECT_TRUE(list.LoadFromStream(s));
    }
  return list;
}

std::vector<std::pair<int32_t, std::string>> Groups(const std::string& db) {
  std::vector<std::pair<int32_t, std::string>> out;
  TPermissionGroups groups = ConfigList<TPermissionGroups>(db, 3);
  for (int i = 0; i < groups.Count(); ++i) out.emplace_back(groups.GetItem(i)->Id, groups.GetItem(i)->Name);
  return out;
}

TEST_F(FirstRun, AnEmptyDatabaseGetsItsFirstFoldersGroupsAndRights) {
  // The server runs as a process of its own on a folder that does not exist beforehand, and is
  // stopped before its table files are read.
  testsupport::TServerProcess server(JoinPath(Home, "proc"));
  ASSERT_TRUE(server.Start()) << server.Err();
  ASSERT_TRUE(server.Stop());
  const std::string db = server.DbFolder();

  // The parents form a small tree: 3 and 5 lie under 1, and 4 lies under 3. Only 4 and 5, the
  // project and the community, have a row in the projects table as well.
  std::vector<TFolderRow> expected{{1, "Work", 0, fkTop0, 0},          {2, "Users", 0, fkTop1, 0},
                                   {3, "Sample Projects", 1, fkFolder, 0}, {4, "Sample", 3, fkProject, 32},
                                   {5, "Community", 1, fkCommunity, 0}};
  EXPECT_EQ(Folders(db), expected);
  std::vector<int64_t> projects;
  for (const TRow& row : ReadRows(db + "Projects.dat", "ProjectId")) projects.push_back(row.at("ProjectID").AsInteger());
  EXPECT_EQ(projects, (std::vector<int64_t>{4, 5}));

  auto groups = Groups(db);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], std::make_pair(kAdministrationGroup, std::string("Administration")));
  EXPECT_EQ(groups[1].second, "My Workgroup");
  // The workgroup's id is read from the database, as the test fixes only that of the
  // administration group.
  const int32_t mine = groups[1].first;

  TPermissions rights = ConfigList<TPermissions>(db, 2);
  struct Want {
    int32_t Principal, Object;
    uint8_t Category, Rights;
  };
  // A selection, not the full list: further entries in the stored rights do not fail the test.
  // Each one must match in its rights exactly, so an additional bit is an error too.
  const Want wants[] = {
      {kTemplateGroup, kTemplateProject, pcProjectAccess, 9}, {kTemplateGroup, kTemplateProject, pcExport, 15},
      {kTemplateGroup, 3, pcProjectAccess, 11},               {kTemplateGroup, 4, pcProjectAccess, 11},
      {kTemplateGroup, 4, pcSnippets, 15},                    {mine, 3, pcProjectAccess, 11},
      {mine, 4, pcBookmarks, 15},                             {mine, kTemplateProject, pcProjectAccess, 9},
      {kEveryone, 5, pcResources, 15},                        {kEveryone, 5, pcProjectAccess, 1},
  };
  for (const Want& w : wants) {
    const TPermissionRec* found = rights.Find(w.Principal, w.Object, w.Category);
    ASSERT_NE(found, nullptr) << std::hex << w.Principal << " " << w.Object << " " << int(w.Category);
    EXPECT_EQ(found->Rights, w.Rights);
  }
  EXPECT_EQ(rights.Find(kTemplateGroup, kTemplateProject, pcBlockedUrls), nullptr);

  std::vector<TRow> times = ReadRows(db + "AccessTimes.dat");
  ASSERT_EQ(times.size(), 1u);
  EXPECT_EQ(times[0].at("UserID").AsInteger(), 0x20000006);
  EXPECT_EQ(times[0].at("ProjectID").AsInteger(), 0);
  TUserAccessTimes access = BlobOf<TUserAccessTimes>(times[0]);
  // All 7 * 48 = 336 slots of the week must be open in both maps.
  for (int day = 0; day < 7; ++day)
    for (int slot = 0; slot < 48; ++slot) {
      EXPECT_TRUE(WeekMapAllows(access.WorkTimes, day, slot));
      EXPECT_TRUE(WeekMapAllows(access.PersonalTimes, day, slot));
    }

  // A second start adds nothing.
  ASSERT_TRUE(server.Start()) << server.Err();
  ASSERT_TRUE(server.Stop());
  EXPECT_EQ(Folders(db), expected);
  EXPECT_EQ(Groups(db).size(), 2u);
  EXPECT_EQ(ReadRows(db + "AccessTimes.dat").size(), 1u);
}

TEST_F(FirstRun, ADeletedWorkgroupIsNotMadeAgain) {
  StartServer();
  OnServer([&] {
    int at = Server->Workgroups->IndexOfName("My Workgroup");
    ASSERT_GE(at, 0);
    // An entry with the group's id and an empty name removes the group. The restart then meets a
    // database that is no longer empty and must leave it with one group.
    std::vector<TGroupRec> gone{{Server->Workgroups->GetItem(at)->Id, "", 0, ""}};
    Server->StoreGroups(gone);
  });
  StopServer();
  StartServer();
  int count = 0;
  OnServer([&] { count = Server->Workgroups->Count(); });
  EXPECT_EQ(count, 1);
}

TEST_F(FirstRun, GuestLoginsBringTheGuestsGroupAndTheGuestAccount) {
  StartServer();
  OnServer([&] {
    // The flag has to be saved before the restart, because the group and the account are made
    // during start-up.
    Server->Config->Flags |= scfAllowGuests;
    Server->Config->Changed = 1;
    Server->SaveConfig();
  });
  StopServer();
  StartServer();
  int32_t guests = 0;
  uint16_t flags = 0;
  std::string stored;
  OnServer([&] {
    guests = Server->GuestGroupId;
    TEnumUser* guest = nullptr;
    ASSERT_TRUE(Server->FindUser("guest", Server->Config->ServerId, guest));
    // Flags and password are copied before the mark is cleared and the record released, so the
    // checks below see what the start made.
    flags = guest->Flags;
    stored = guest->Password;
    // An account "guest" that lost its mark gets it back at the next start.
    guest->Flags &= static_cast<uint16_t>(~ufGuest);
    Server->SaveUser(*guest, false);
    Server->ReleaseUser(guest);
  });
  EXPECT_NE(guests, 0);
  EXPECT_TRUE(flags & ufGuest);
  // Searching backwards from position 0 can match only at the very beginning, which makes this a
  // prefix test.
  EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
  EXPECT_TRUE(CheckPassword("tavne", stored));
  StopServer();
  StartServer();
  OnServer([&] {
    // The second start must find the group it made before and not add another under a new id.
    EXPECT_EQ(Server->GuestGroupId, guests);
    TEnumUser* guest = nullptr;
    ASSERT_TRUE(Server->FindUser("guest", Server->Config->ServerId, guest));
    EXPECT_TRUE(guest->Flags & ufGuest);
    Server->ReleaseUser(guest);
  });
}

TEST_F(FirstRun, RepairsRunOnlyWithTheTraceSwitch) {
  StartServer();
  // SaveUser fills in the new id; 0 stands for a failed save and stops the test below.
  int32_t id = Server->RunInThread([&] {
    TEnumUser user;
    user.UserName = "old";
    return Server->SaveUser(user, false) ? user.Id : 0;  // no user GUID, no server GUID
  });
  ASSERT_GT(id, 0);
  auto guidOf = [&] {
    TGuid guid{};
    OnServer([&] {
      // With the caches emptied first, the user is read again from the stored table, so the GUID
      // seen is the one on disk.
      Server->PurgeCaches(0);
      TEnumUser* user = nullptr;
      ASSERT_TRUE(Server->GetUser(id, user));
      guid = user->UserGuid;
      Server->ReleaseUser(user);
    });
    return guid;
  };
  StopServer();
  StartServer();
  EXPECT_EQ(guidOf(), TGuid{});
  StopServer();
  // The switch is global, so it is on only while the server starts, when the repairs run, and is
  // off again before anything else happens.
  TraceOn = true;
  StartServer();
  TraceOn = false;
  EXPECT_NE(guidOf(), TGuid{});
  bool logged = false;
  TStatusItemRec line;
  // The loop has no count of its own; GetItem ends it by returning false past the last line.
  for (int i = 0; Server->StatusLines.GetItem(i, line); ++i) logged = logged || line.Text == "Creating userguid for user old";
  EXPECT_TRUE(logged);
}

}  // namespace

namespace {

// Notes the id of each task handed to it. The list belongs to the test and is only pointed to, so
// it can be read from outside while the server holds the monitor.
struct TListMonitor : TToDoMonitor {
  explicit TListMonitor(std::vector<int32_t>* watched) : Watched(watched) {}
  void Watch(const TToDoListItem& task) override { Watched->push_back(task.Id); }
  // 0 while nothing is watched, else 5000, a value the test can recognise when it comes back
  // through TimerInterval.
  int NextInterval() override { return Watched->empty() ? 0 : 5000; }
  std::vector<int32_t>* Watched;
};

TEST_F(FirstRun, StoredTasksOfLiveFoldersAreHandedToTheMonitor) {
  StartServer();
  OnServer([&] {
    TEnumFolder* sample = nullptr;
    ASSERT_TRUE(Server->GetFolder(4, sample));
    sample->Flags |= ffDeleted;
    Server->SaveFolder(*sample, false);
    Server->ReleaseFolder(sample);
    // The new tasks get the ids 1 to 4 in this order: 1 and 4 in folder 5, 2 in the deleted folder
    // 4, and 3 in folder 777, which does not exist.
    for (int32_t folder : {5, 4, 777, 5}) {
      TToDoListItem task;
      task.ProjectId = folder;
      ASSERT_TRUE(Server->SaveTask(task, false));
    }
  });
  StopServer();
  std::vector<int32_t> watched;
  // The factory has to be in place before start-up goes on, since that is when the stored tasks
  // are handed over.
  StartServer([&](TBrowserServer& s) {
    s.MakeToDoMonitor = [&](TMailQueue* mail) { return std::make_unique<TListMonitor>(&watched); };
  });
  EXPECT_EQ(watched, (std::vector<int32_t>{1, 4}));  // not the deleted folder's, not the unknown one's
  EXPECT_EQ(Server->RunInThread([&] { return Server->TimerInterval(2); }), 5000);
}

}  // namespace
