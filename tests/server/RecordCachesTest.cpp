// The record caches and the records they serve: counts and the idle purge,
// saving, folder nodes and projects, and what is broadcast.
#include <algorithm>
#include <fstream>

#include "ServerTestUtil.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// Fixture for these tests: a server whose clock reads Tick, so cached objects age only when a test
// adds to it. Server calls go through OnServer or RunInThread. Results are copied into locals of
// the test body and checked there, or checked inside the lambda, where a failed ASSERT leaves only
// the lambda and the test goes on. That is why such locals often start with a value the final
// check would reject.
class RecordCache : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // The server asks this function for its time, so the idle limits given to the purge calls are
    // measured in Tick's units and no test has to sleep.
    StartServer([this](TBrowserServer& s) { s.Clock.Ticks = [this] { return Tick.load(); }; });
    AddRecorder();
  }
  // Adds a user through UpdateUser and returns the id it wrote into the record, or 0 when it
  // refused. The lambda captures the record by reference, so the id is already there when the
  // return value is formed.
  int32_t NewUser(const std::string& name) {
    TEnumUser user;
    user.UserName = name;
    user.FullName = name + " Full";
    return Server->RunInThread([&] { return Server->UpdateUser(user, "secret", {}, false) ? user.Id : 0; });
  }
  std::atomic<uint32_t> Tick{1000};
};

// Two gets of one id share one object, and each needs its own release. The idle limit is
// inclusive: released at tick 1000, the user stays at 120999 (idle 119999) and goes at 121000
// (idle 120000).
TEST_F(RecordCache, SharedObjectsAreCountedAndPurgedOnlyWhenIdleLongEnough) {
  int32_t id = NewUser("carla");
  ASSERT_GT(id, 0);
  OnServer([&] {
    // Drops what creating the user left in the cache, so that the size of 1 checked below comes
    // from the two gets alone.
    Server->PurgeCaches(0);
    TEnumUser *a = nullptr, *b = nullptr;
    ASSERT_TRUE(Server->GetUser(id, a));
    ASSERT_TRUE(Server->GetUser(id, b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(Server->CacheSizes()[0], 1u);
    // A limit of 0 would purge anything idle, so a result of 0 shows that the two holds alone keep
    // the object.
    EXPECT_EQ(Server->PurgeUsers(0), 0);  // in use
    // The release takes the pointer by reference and nulls it. One hold is left through b, so the
    // object's idle time cannot start yet.
    Server->ReleaseUser(a);
    EXPECT_EQ(a, nullptr);
    Server->ReleaseUser(b);
    Tick += 119999;
    EXPECT_EQ(Server->PurgeUsers(120000), 0);
    Tick += 1;
    EXPECT_EQ(Server->PurgeUsers(120000), 1);
    EXPECT_EQ(Server->CacheSizes()[0], 0u);
  });
}

// A release is matched by object, not by id: the copy carries the cached user's id, yet releasing
// it returns false and leaves the count alone. The caller's pointer is nulled all the same.
TEST_F(RecordCache, ReleasingAnObjectThatIsNotTheCachedOneChangesNothing) {
  int32_t id = NewUser("dora");
  OnServer([&] {
    TEnumUser* cached = nullptr;
    ASSERT_TRUE(Server->GetUser(id, cached));
    TEnumUser copy;
    copy.Id = id;
    TEnumUser* foreign = &copy;
    EXPECT_FALSE(Server->ReleaseUser(foreign));
    EXPECT_EQ(foreign, nullptr);
    EXPECT_EQ(Server->PurgeUsers(0), 0);  // still held once
    EXPECT_TRUE(Server->ReleaseUser(cached));
  });
}

// The two writers treat an id without a row differently. SaveUser fails and announces nothing;
// SaveFolder appends a row under the given id and announces it as an addition, not as an update.
TEST_F(RecordCache, SavingUnknownIdsUsersAreRefusedFoldersAppended) {
  bool userSaved = true, folderSaved = false;
  OnServer([&] {
    TEnumUser ghost;
    ghost.Id = 4321;
    ghost.UserName = "ghost";
    userSaved = Server->SaveUser(ghost, true);
    TEnumFolder folder;
    folder.Id = 77;
    folder.Name = "given id";
    folderSaved = Server->SaveFolder(folder, true);
  });
  EXPECT_FALSE(userSaved);
  EXPECT_TRUE(folderSaved);
  EXPECT_TRUE(NoticesOf(*Log, bkUsers).empty());
  ASSERT_EQ(NoticesOf(*Log, bkFolders, ccAdd).size(), 1u);
  EXPECT_EQ(NoticesOf(*Log, bkFolders, ccAdd)[0].Context, 77);
  std::string name;
  OnServer([&] { Server->FolderNameOf(77, name); });
  EXPECT_EQ(name, "given id");
}

// False here means "no row", not "no object": the caller still gets an empty record with its owner
// filled in. That record is counted in the cache like a loaded one, so it has to be released too.
TEST_F(RecordCache, StatisticsWithoutARowAreHandedOutEmpty) {
  bool found = true;
  int32_t owner = 0;
  OnServer([&] {
    TUserStats* stats = nullptr;
    found = Server->GetUserStats(999, stats);
    ASSERT_NE(stats, nullptr);
    owner = stats->OwnerId;
    EXPECT_EQ(Server->CacheSizes()[4], 1u);
    Server->ReleaseUserStats(stats);
  });
  EXPECT_FALSE(found);
  EXPECT_EQ(owner, 999);
}

TEST_F(RecordCache, AScrapbookProjectGetsItsThreeCategories) {
  int32_t id = Server->RunInThread([&] { return Server->CreateFolder(1, 0, 0, "Scraps", fkScrapbook); });
  ASSERT_GT(id, 0);
  std::vector<std::pair<int, std::string>> categories;
  OnServer([&] {
    TEnumProject* project = nullptr;
    ASSERT_TRUE(Server->GetProject(id, project));
    for (int i = 0; i < project->Categories.Count(); ++i)
      categories.emplace_back(project->Categories.GetItem(i)->Id, project->Categories.GetItem(i)->Name);
    EXPECT_EQ(project->Kind, fkScrapbook);
    Server->ReleaseProject(project);
    // The parent's list of children must contain the new folder as well; a project missing there
    // could be loaded by id but not found by walking down from its parent.
    TEnumFolder* parent = nullptr;
    ASSERT_TRUE(Server->GetFolder(1, parent));
    EXPECT_GE(parent->Children.IndexOf(id), 0);
    Server->ReleaseFolder(parent);
  });
  // The order is that of the project's own list, which is not sorted by id: 1 comes before 0.
  std::vector<std::pair<int, std::string>> expected{{1, "Unknown"}, {0, "Unbookmarked navigation list"}, {2, "Unsorted"}};
  EXPECT_EQ(categories, expected);
  EXPECT_EQ(NoticesOf(*Log, bkProjects, ccAdd).size(), 1u);
}

// The setup gives the project something in each place the deletion has to clear: a permission, two
// open tables, a row in the shared ProjectUsers table and a file in its resource folder.
TEST_F(RecordCache, DeletingAProjectFolderRemovesItsRowsFilesAndRights) {
  int32_t id = Server->RunInThread([&] { return Server->CreateFolder(1, 0, 0, "Doomed", fkProject); });
  ASSERT_GT(id, 0);
  OnServer([&] {
    Server->StorePermissions({{kEveryone, id, pcBookmarks, prView}});
    // Its tables are open in the cache when it goes.
    ASSERT_TRUE(Server->Table(TServerTable::Bookmarks, id));
    ASSERT_TRUE(Server->Table(TServerTable::Nav, id));
    TTableHold pu = Server->Table(TServerTable::ProjectUsers);
    pu->Append();
    pu->SetFieldValue("ProjectID", id);
    pu->SetFieldValue("UserID", 5);
    ASSERT_TRUE(Server->PostRecord(pu.Get()));
  });
  ASSERT_TRUE(FileExists(DbFolder() + std::to_string(id) + "BM.dat"));
  std::string res = DbFolder() + std::to_string(id) + "res/";
  ForceDirectories(res);
  // The temporary stream closes at the end of the statement, so the file is complete and no longer
  // open when the folder is deleted.
  std::ofstream(res + "file.bin") << "x";
  // Forgets the notices of the setup, so the counts below belong to the deletion alone.
  Log->Notices.clear();

  bool deleted = Server->RunInThread([&] { return Server->DeleteFolder(id) ? 1 : 0; });
  EXPECT_TRUE(deleted) << LastErr().Text;
  EXPECT_FALSE(FileExists(DbFolder() + std::to_string(id) + "BM.dat"));
  EXPECT_FALSE(FileExists(DbFolder() + std::to_string(id) + "Nav.dat"));
  EXPECT_FALSE(FileExists(res + "file.bin"));
  EXPECT_FALSE(Server->Tables->IsOpen(DbFolder() + std::to_string(id) + "BM.dat"));  // closed before deletion
  EXPECT_EQ(NoticesOf(*Log, bkFolders, ccDelete).size(), 1u);
  EXPECT_EQ(NoticesOf(*Log, bkProjects, ccDelete).size(), 1u);
  EXPECT_EQ(NoticesOf(*Log, bkPermissions, ccNote1).size(), 1u);
  EXPECT_EQ(NoticesOf(*Log, bkFolders, ccDelete)[0].Data, IdText(id));
  bool hasRights = true, hasProject = true;
  OnServer([&] {
    hasRights = Server->Permissions->HasEntry(kEveryone, id);
    TEnumProject* project = nullptr;
    hasProject = Server->GetProject(id, project);
  });
  EXPECT_FALSE(hasRights);
  EXPECT_FALSE(hasProject);
  // The rows are read straight from the files next, so the server is stopped first and no longer
  // has these tables in use.
  StopServer();
  for (const TRow& row : ReadRows(DbFolder() + "ProjectUsers.dat")) EXPECT_NE(row.at("ProjectID").AsInteger(), id);
  for (const TRow& row : ReadRows(DbFolder() + "Folders.dat")) EXPECT_NE(row.at("FolderID").AsInteger(), id);
}

// The path is built from the folder upward, with names joined by a backslash; the root, id 0, adds
// no name. An id without a folder gives a fixed text instead of an empty path.
TEST_F(RecordCache, FolderPathsWalkUpToTheRoot) {
  std::string path, unknown;
  OnServer([&] {
    int32_t a = Server->CreateFolder(0, 0, 0, "A", fkFolder);
    int32_t b = Server->CreateFolder(a, 0, 0, "B", fkFolder);
    path = Server->FolderPathOf(b);
    unknown = Server->FolderPathOf(60000);
  });
  EXPECT_EQ(path, "A\\B");
  EXPECT_EQ(unknown, "<Unknown>");
}

TEST_F(RecordCache, IdsBeyondSixteenBitsAreRefused) {
  int32_t made = -1;
  uint16_t code = 0;
  OnServer([&] {
    TEnumFolder last;
    // 65535 is the largest id that fits in 16 bits. With it taken, the next folder would need
    // 65536, so CreateFolder returns 0 and leaves its reason in LastErr, which is read before
    // another call can replace it.
    last.Id = 65535;
    last.Name = "last";
    ASSERT_TRUE(Server->SaveFolder(last, false));
    made = Server->CreateFolder(1, 0, 0, "one too many", fkFolder);
    code = LastErr().Code;
  });
  EXPECT_EQ(made, 0);
  EXPECT_EQ(code, srverr::kFolderIdTooLarge);
}

TEST_F(RecordCache, TasksForEveryoneReachEveryUser) {
  struct Task {
    int32_t Assignor, Assignee;
  };
  const int32_t group = 0x10000005;
  OnServer([&] {
    // The group list is packed as four bytes per id, low byte first: 05 00 00 10 is 0x10000005,
    // the group above. The explicit length is needed because the text holds zero bytes.
    Server->StoreMemberships({{30, std::string("\x05\x00\x00\x10", 4)}});
    // The tasks get ids 1 to 5 in this order. A user sees a task assigned to everyone, to himself
    // or to a group of his, and also one he assigned to somebody else: task 5 goes to user 40 but
    // is seen by its assignor, 31.
    for (Task t : {Task{1, kAllUsers}, Task{1, 30}, Task{1, 31}, Task{1, group}, Task{31, 40}}) {
      TToDoListItem task;
      task.ProjectId = 4;
      task.Assignor = t.Assignor;
      task.Assignee = t.Assignee;
      ASSERT_TRUE(Server->SaveTask(task, true));
    }
  });
  auto seen = [&](int32_t user) {
    std::vector<int32_t> ids;
    OnServer([&] {
      TTaskBatch batch;
      batch.UserId = user;
      Server->FillTasksBatch(batch);
      // MaxCount is the number of tasks stored, not of those this user may see: it is 5 even for
      // user 99, who gets one.
      EXPECT_EQ(batch.List.MaxCount, 5);
      for (int i = 0; i < batch.List.Count(); ++i) ids.push_back(batch.List.GetItem(i)->Id);
    });
    // Sorted because the test is about which tasks arrive, not about their order.
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  EXPECT_EQ(seen(30), (std::vector<int32_t>{1, 2, 4}));  // everyone's, own, own group's
  EXPECT_EQ(seen(31), (std::vector<int32_t>{1, 3, 5}));  // everyone's, own, created
  EXPECT_EQ(seen(99), (std::vector<int32_t>{1}));
  EXPECT_EQ(NoticesOf(*Log, bkTasks, ccAdd).size(), 5u);
}

}  // namespace

namespace {

TEST_F(RecordCache, AUserSessionRecordIsOpenedCountedAndClosed) {
  int32_t id = NewUser("ivo");
  uint16_t counter = 0, project = 0;
  uint8_t flags = 0;
  double started = 0, ended = 0;
  OnServer([&] {
    EXPECT_EQ(Server->OpenUserSession(0, 4), nullptr);
    EXPECT_EQ(Server->OpenUserSession(9999, 4), nullptr);
    // The project id is kept in 16 bits, so 0x12345 is stored as 0x2345.
    TUserSession* session = Server->OpenUserSession(id, 0x12345);
    ASSERT_NE(session, nullptr);
    counter = session->SessionNo;
    project = session->ProjectId;
    flags = session->SessionFlags;
    started = session->StartTime;
    Server->CloseUserSession(session);
    EXPECT_EQ(session, nullptr);
    // Throws the closed session out of the cache. Without this the next get could return the same
    // object, and the end time would not show that the row was written.
    Server->PurgeCaches(0);
    TUserSession* again = Server->GetUserSession(id, counter);
    ended = again->EndTime;
    Server->ReleaseUserSession(again);
  });
  EXPECT_EQ(counter, 1);  // the user's first session
  EXPECT_EQ(project, 0x2345);
  EXPECT_EQ(flags & 1, 1);
  EXPECT_GT(started, 0);
  EXPECT_GE(ended, started);  // read back from its row
}

// Codes are trimmed, compared without regard to case, and ignored when empty. So "  F-100 " is
// announced as "F-100", "f-100" counts as known, and four calls give two messages.
TEST_F(RecordCache, NewFolioAndBillingCodesAreAnnouncedOnce) {
  OnServer([&] {
    Server->AddFolio("  F-100 ");
    Server->AddFolio("f-100");
    Server->AddBilling("B-7");
    Server->AddBilling("");
  });
  std::lock_guard<std::mutex> guard(Log->Lock);
  ASSERT_EQ(Log->Messages.size(), 2u);
  EXPECT_EQ(Log->Messages[0].Code, 0x800F);
  EXPECT_EQ(Log->Messages[0].Text, "F-100");
  EXPECT_EQ(Log->Messages[1].Code, 0x810F);
  EXPECT_EQ(Log->Messages[1].Text, "B-7");
}

}  // namespace

namespace {

TEST_F(RecordCache, SingleRecordsWithoutACache) {
  int32_t first = NewUser("jan"), second = NewUser("kai");
  OnServer([&] {
    // Briefcase blobs by file GUID, stored unchanged.
    TGuid file{0x1234, 5, 6, {7, 8, 9, 10, 11, 12, 13, 14}};
    std::string text;
    EXPECT_FALSE(Server->GetBriefcaseBlob(file, text));
    EXPECT_TRUE(Server->PutBriefcaseBlob(file, std::string("a\0b", 3)));
    // A second put under the same GUID replaces the blob. The zero byte inside checks that the
    // text is not cut at it.
    EXPECT_TRUE(Server->PutBriefcaseBlob(file, std::string("c\0d", 3)));
    ASSERT_TRUE(Server->GetBriefcaseBlob(file, text));
    EXPECT_EQ(text, std::string("c\0d", 3));

    // Default categories live in the user's row only.
    EXPECT_TRUE(Server->SaveDefCategories(second, "Patents\r\nPapers"));
    EXPECT_FALSE(Server->SaveDefCategories(4444, "nobody"));
    ASSERT_TRUE(Server->LoadDefCategories(second, text));
    EXPECT_EQ(text, "Patents\r\nPapers");
    EXPECT_FALSE(Server->LoadDefCategories(4444, text));

    // The first user not marked deleted, only while other computers are refused.
    TEnumUser* user = nullptr;
    ASSERT_TRUE(Server->GetUser(first, user));
    // This changes the shared cached object itself; the save then writes it to the row, without a
    // broadcast. FirstOrdinaryUser must now pass over this user and return the next one.
    user->Flags |= ufDeleted;
    Server->SaveUser(*user, false);
    Server->ReleaseUser(user);
    ASSERT_TRUE(Server->FirstOrdinaryUser(user));
    EXPECT_EQ(user->Id, second);
    Server->ReleaseUser(user);

    // Chat lines: a new line is added, a known one changed.
    TUserCommandChat chat;
    chat.SenderId = first;
    chat.Payload = "hello";
    ASSERT_TRUE(Server->SaveChat(6, chat, true));
    // The save writes the new id back into the record. That id makes the second save change the
    // same line instead of adding another.
    EXPECT_EQ(chat.Id, 1);
    chat.Payload = "hello again";
    ASSERT_TRUE(Server->SaveChat(6, chat, true));
    TTableHold chats = Server->Table(TServerTable::ProjectChats, 6);
    EXPECT_EQ(chats->RecordCount(), 1);
    TUserCommandChat read;
    chats->First();
    ASSERT_TRUE(Server->ReadChatRow(chats.Get(), read));
    EXPECT_EQ(read.Payload, "hello again");
  });
  EXPECT_EQ(NoticesOf(*Log, bkChats, ccAdd).size(), 1u);
  EXPECT_EQ(NoticesOf(*Log, bkChats, ccUpdate).size(), 1u);
  EXPECT_EQ(NoticesOf(*Log, bkChats)[0].Context, 6);
}

// Each fill adds up to BatchSize records to the same batch and carries on where the last one
// stopped. Size 2 over five records gives totals of 2, 4 and 5, and a further call adds nothing;
// -1 takes all at once, and 0 takes none.
TEST_F(RecordCache, ConnectionRecordsAreHandedOutInBatches) {
  OnServer([&] {
    for (uint32_t session = 1; session <= 5; ++session) {
      TEnumConnection rec;
      rec.Session = session;
      Server->Connections.AddCopy(rec);
    }
  });
  struct Case {
    int32_t Batch;
    std::vector<int> Steps;  // records after each step
  };
  const Case cases[] = {{2, {2, 4, 5, 5}}, {-1, {5, 5}}, {0, {0, 0}}};
  for (const Case& c : cases) {
    // One batch serves all steps of a case, since the wanted counts are running totals.
    TConnectionBatch batch;
    batch.BatchSize = c.Batch;
    for (int want : c.Steps) {
      OnServer([&] { Server->FillConnectionsBatch(batch); });
      EXPECT_EQ(batch.List.Count(), want) << c.Batch;
      EXPECT_EQ(batch.List.MaxCount, 5);
    }
  }
}

}  // namespace

namespace {

// A writer whose post fails (the table may not grow) reports false,
// announces nothing, and leaves its table as the last good post left it.
TEST_F(RecordCache, AFailedPostReturnsFalseBroadcastsNothingAndKeepsTheTable) {
  int32_t userId = NewUser("lena");
  int32_t folderId = Server->RunInThread([&] {
    TEnumFolder folder;
    folder.Name = "kept";
    return Server->SaveFolder(folder, false) ? folder.Id : 0;
  });
  ASSERT_GT(userId, 0);
  ASSERT_GT(folderId, 0);
  // One table under test: the row to change, the kind of notice its writer sends, and a save whose
  // text length decides how much room the record needs.
  struct TCase {
    TServerTable Table;
    const char* IdField;
    int32_t Id;
    int32_t Key;
    std::function<bool(const std::string&)> Save;
  };
  const std::vector<TCase> cases = {
      {TServerTable::Folders, "FolderId", folderId, bkFolders,
       [&](const std::string& name) {
         TEnumFolder folder;
         folder.Id = folderId;
         folder.Name = name;
         return Server->SaveFolder(folder, true);
       }},
      {TServerTable::Users, "UserId", userId, bkUsers,
       [&](const std::string& fullName) {
         TEnumUser user;
         user.Id = userId;
         user.UserName = "lena";
         user.FullName = fullName;
         return Server->SaveUser(user, true);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(TableSpec(c.Table).FileName);
    // Creating the records may already have sent notices of this kind, so the final check compares
    // with this count and not with zero.
    size_t noticesBefore = NoticesOf(*Log, c.Key).size();
    OnServer([&] {
      std::string blobBefore;
      int32_t rowsBefore = 0;
      {
        TTableHold t = Server->Table(c.Table);
        ASSERT_TRUE(t);
        // FindKey searches the index chosen here, so the id field has to be selected first.
        t->SetIndexFieldNames(c.IdField);
        ASSERT_TRUE(t->FindKey({c.Id}));
        blobBefore = t->GetFieldValue("Blob").AsString();
        rowsBefore = t->RecordCount();
        // Earlier posts stay unflushed: the failure must not put them at risk.
        TIOFaultPlan::SetBlockLimit(t->NumBlocks());
      }
      bool saved = c.Save(std::string(64 * 1024, 'x'));  // needs blocks the table may not add
      TDoErrorRec error = LastErr();
      // The limit is lifted before the first check, and nothing between setting and lifting it can
      // leave the lambda early by an ASSERT. A limit left in place would make later posts fail as
      // well. The error was copied beforehand.
      TIOFaultPlan::SetBlockLimit(0);
      EXPECT_FALSE(saved);
      EXPECT_EQ(error.Code, 6015);
      // rfind from position 0 tests for a prefix, so whatever follows the table's file name in the
      // message is free.
      EXPECT_EQ(error.Text.rfind("Error posting " + std::string(TableSpec(c.Table).FileName), 0), 0u) << error.Text;

      // The table stays open and consistent, with every earlier post.
      EXPECT_TRUE(Server->Tables->IsOpen(TablePath(Server->DatabaseFolder(), c.Table)));
      {
        TTableHold t = Server->Table(c.Table);
        ASSERT_TRUE(t);
        std::string report;
        EXPECT_TRUE(t->CheckIntegrity(report)) << report;
        EXPECT_EQ(t->RecordCount(), rowsBefore);
        t->SetIndexFieldNames(c.IdField);
        ASSERT_TRUE(t->FindKey({c.Id}));
        // The row must still hold its old blob; a partly written new one would show here even if
        // the row count were right.
        EXPECT_EQ(t->GetFieldValue("Blob").AsString(), blobBefore);
      }
      // And takes the next change as usual; closed and reopened, the file
      // holds every row.
      EXPECT_TRUE(c.Save("after"));
      // Closing makes the next Table call open the file again, so the checks after it see what is
      // on disk and not what was held in memory. The hold above has ended by then.
      EXPECT_TRUE(Server->Tables->CloseTables({TablePath(Server->DatabaseFolder(), c.Table)}));
      {
        TTableHold t = Server->Table(c.Table);
        ASSERT_TRUE(t);
        std::string report;
        EXPECT_TRUE(t->CheckIntegrity(report)) << report;
        EXPECT_EQ(t->RecordCount(), rowsBefore);
      }
    });
    std::vector<TNotice> notices = NoticesOf(*Log, c.Key);
    // Exactly one more notice: the failed save sent none and the good one sent an update.
    ASSERT_EQ(notices.size(), noticesBefore + 1);
    EXPECT_EQ(notices.back().Code, ccUpdate);
    EXPECT_EQ(notices.back().Context, c.Id);
  }
}

}  // namespace
