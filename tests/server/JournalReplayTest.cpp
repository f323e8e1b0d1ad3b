// Replaying a briefcase journal on the project's own server: ids mapped,
// each entry replayed once, errors collected, forged operations refused,
// the user checked as a live logon would be, and a request naming several
// projects' objects kept as the copy's own share.
#include <fmt/format.h>

#include <atomic>

#include "JournalTestUtil.h"
#include "core/FileHeader.h"
#include "core/records/EnumResources.h"
#include "core/records/Permissions.h"
#include "core/records/ToDoListItem.h"
#include "platform/Paths.h"
#include "rpc/BrowserClientIntf.h"
#include "server/PackedIds.h"

using namespace servertest;

namespace {

class JournalReplay : public JournalTest {
 protected:
  // Snippets of a project by content (server thread reads through FindSnippet).
  bool SourceSnippet(int32_t id, std::string& content) {
    bool found = false;
    OnServer([&] {
      TEnumSnippet snippet;
      found = Server->FindSnippet(Source, id, snippet);
      content = snippet.Content;
    });
    return found;
  }
  // The id the replay gave the object the copy named `oldId` (0: none).
  int32_t Mapped(const std::string& journal, int kind, int32_t oldId) {
    for (const TJournalIdRec& rec : StoredIdMap(journal))
      if (rec.Kind == kind && rec.OldId == oldId) return rec.NewId;
    return 0;
  }
};

TEST_F(JournalReplay, ANewSnippetIsMappedAndALongerFileReplaysOnlyItsNewEntries) {
  // The source already holds a snippet, so the replayed one gets another id.
  auto onSource = Open(Owner, Source);
  onSource->Send([&](IBrowserClient& c) { c.SnippetUpdate(Source, SnippetText("already there"), ""); });
  onSource.reset();
  auto live = Open(Owner, Copy);
  live->Send([&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("written away"), ""); });
  const std::string first = JournalBytes(Copy);
  std::vector<TJournalEntryView> entries;
  ASSERT_TRUE(ParseJournal(first, entries));
  ASSERT_EQ(entries.size(), 1u);
  const int32_t briefcaseId = entries[0].Ids.at(0).OldId;

  const TReplayResult replayed = Replay(first, Owner);
  ASSERT_TRUE(replayed.Ok) << replayed.Error.Text;
  EXPECT_EQ(replayed.ProjectId, Source);
  const int32_t mapped = Mapped(first, jkSnippet, briefcaseId);
  ASSERT_NE(mapped, 0);
  std::string content;
  ASSERT_TRUE(SourceSnippet(mapped, content));
  EXPECT_EQ(content, "written away");

  // The same file again: refused, nothing replayed.
  const TReplayResult again = Replay(first, Owner);
  EXPECT_FALSE(again.Ok);
  EXPECT_EQ(again.Error.Code, srverr::kJournalAlreadyImported);

  // A later change to that snippet reaches the new snippet; the first entry
  // is not replayed a second time.
  live->Send([&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("edited away", briefcaseId), ""); });
  const std::string longer = JournalBytes(Copy);
  ASSERT_EQ(longer.substr(0, first.size()), first);
  const TReplayResult more = Replay(longer, Owner);
  ASSERT_TRUE(more.Ok) << more.Error.Text;
  ASSERT_TRUE(SourceSnippet(mapped, content));
  EXPECT_EQ(content, "edited away");
  int snippets = 0;
  for (int32_t id = 1; id <= mapped + 3; ++id) snippets += SourceSnippet(id, content) ? 1 : 0;
  EXPECT_EQ(snippets, 2);  // the one already there and the replayed one
  // The briefcase copy keeps its own numbering.
  OnServer([&] {
    TEnumSnippet own;
    ASSERT_TRUE(Server->FindSnippet(Copy, briefcaseId, own));
    EXPECT_EQ(own.Content, "edited away");
  });
}

TEST_F(JournalReplay, AFileForAnotherServerOrWithoutEntriesIsRefused) {
  auto live = Open(Owner, Copy);
  live->Send([&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("elsewhere"), ""); });
  const std::string journal = JournalBytes(Copy);
  TReplayResult foreign;
  OnServer([&] {
    TExportProjectInfo info;
    info.HomeServerId = Server->Config->ServerId;
    info.HomeServerId.D4[7] ^= 0x55;
    TMemoryStream s(journal);
    Server->Journal->ReplayUserId = Owner;
    foreign.Ok = Server->Journal->Replay(s, 120, {}, {}, 0, foreign.ProjectId, info);
    foreign.Error = LastErr();
    Server->Journal->ReplayUserId = 0;
  });
  EXPECT_FALSE(foreign.Ok);
  EXPECT_EQ(foreign.Error.Code, srverr::kJournalOtherServer);
  EXPECT_TRUE(StoredIdMap(journal).empty());
  // Refused before anything ran: the file is still new to this server.
  const TReplayResult home = Replay(journal, Owner);
  EXPECT_TRUE(home.Ok) << home.Error.Text;

  const TReplayResult shortFile = Replay(journal.substr(0, 10), Owner);
  EXPECT_FALSE(shortFile.Ok);
  EXPECT_EQ(shortFile.Error.Code, srverr::kJournalEmpty);
}

TEST_F(JournalReplay, FailingEntriesAreListedByErrorWithTheirCountAndLaterEntriesStillRun) {
  auto live = Open(Owner, Copy);
  live->Send([&](IBrowserClient& c) {
    c.SnippetUpdate(Copy, SnippetText("before"), "");
    c.SnippetUpdate(Copy, "not a snippet record", "");
    c.SnippetDelete(Copy, std::string(4, '\x01'), 7);  // no such mode
    c.SnippetUpdate(Copy, "not a snippet record either", "");
    c.SnippetUpdate(Copy, SnippetText("after"), "");
  });
  const std::string journal = JournalBytes(Copy);
  std::vector<TJournalEntryView> entries;
  ASSERT_TRUE(ParseJournal(journal, entries));
  ASSERT_EQ(entries.size(), 5u);
  const TReplayResult result = Replay(journal, Owner);
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ(result.Error.Code, srverr::kJournalErrors);
  EXPECT_NE(result.Error.Text.find("Errors occurred whilst importing project change file:\r\n\r\n"), std::string::npos);
  EXPECT_NE(result.Error.Text.find("(2 instances)"), std::string::npos) << result.Error.Text;
  std::string content;
  for (const char* text : {"before", "after"}) {
    const int32_t oldId = entries[std::string(text) == "before" ? 0 : 4].Ids.at(0).OldId;
    const int32_t mapped = Mapped(journal, jkSnippet, oldId);
    ASSERT_NE(mapped, 0) << text;
    ASSERT_TRUE(SourceSnippet(mapped, content));
    EXPECT_EQ(content, text);
  }
  // Every entry was taken: the file is done with, errors and all.
  EXPECT_EQ(Replay(journal, Owner).Error.Code, srverr::kJournalAlreadyImported);
}

TEST_F(JournalReplay, ForgedOperationsOutsideTheJournaledOnesChangeNothingAndAreReported) {
  std::atomic<int> closeRequests{0};
  OnServer([&] { Server->OnCloseRequest = [&] { ++closeRequests; }; });
  std::string adminRecord;
  OnServer([&] {
    TEnumUser* owner = nullptr;
    ASSERT_TRUE(Server->GetUser(Owner, owner));
    TEnumUser changed = *owner;
    Server->ReleaseUser(owner);
    changed.FullName = "Taken Over";
    adminRecord = RecordText(changed);
  });
  const int32_t stranger = NewUser("stranger");
  TMemoryStream entry;
  TPermissionRec grant{stranger, Source, pcProjectAccess, 15};
  WritePermissionRec(entry, grant);
  const std::string grantText = entry.TakeData();
  TEnumUser newcomer;
  newcomer.UserName = "newcomer";
  const std::string newcomerRecord = RecordText(newcomer);
  const std::string journal = ForgedJournal(
      Source, Copy,
      {[](IBrowserClient& c) { c.ServerClose(); },
       [&](IBrowserClient& c) { c.LogonNewUser(newcomerRecord, "pw", 1); },
       [&](IBrowserClient& c) { c.PermissionsUpdate(1, grantText); },
       [&](IBrowserClient& c) { c.UserUpdate(adminRecord, "new-pw", ""); },
       [](IBrowserClient& c) { c.BackupRestore(1); },
       [&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("the one real change"), ""); }});
  // Replayed by an administrator: the forged requests would all pass their checks.
  const TReplayResult result = Replay(journal, Admin);
  EXPECT_FALSE(result.Ok);
  ASSERT_EQ(result.Error.Code, srverr::kJournalErrors);
  for (int op : {opServerClose, opLogonNewUser, opPermissionsUpdate, opUserUpdate, opBackupRestore})
    EXPECT_NE(result.Error.Text.find(fmt::sprintf(srverr::kJournalOperationRefusedText, op)), std::string::npos) << op;
  EXPECT_EQ(closeRequests.load(), 0);
  OnServer([&] {
    TEnumUser* user = nullptr;
    EXPECT_FALSE(Server->FindUser("newcomer", Server->Config->ServerId, user));
    ASSERT_TRUE(Server->GetUser(Owner, user));
    EXPECT_EQ(user->FullName, "owner Full");
    Server->ReleaseUser(user);
    TEnumUser* loggedOn = nullptr;
    EXPECT_TRUE(Server->Logon("owner", "secret", loggedOn, {}));
    if (loggedOn) Server->ReleaseUser(loggedOn);
    EXPECT_FALSE(Server->Permissions->HasEntry(stranger, Source));
    EXPECT_FALSE(Server->RestoreRunning);
  });
  // Only the real change was dispatched: Snippets of the source.
  std::string content;
  int found = 0;
  for (int32_t id = 1; id < 5; ++id) found += SourceSnippet(id, content) && content == "the one real change";
  EXPECT_EQ(found, 1);
}

TEST_F(JournalReplay, TheUserIsCheckedBeforeAnythingIsDispatched) {
  auto live = Open(Owner, Copy);
  live->Send([&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("checked"), ""); });
  const std::string journal = JournalBytes(Copy);
  struct TCase {
    const char* Name;
    int32_t Importer;
    uint32_t Flags;
    std::string User, Password;
    uint16_t Code;
  } cases[] = {
      {"wrong password", Other, jfLoginFromRequest, "owner", "guess", srverr::kJournalWrongPassword},
      {"unknown user", Other, jfLoginFromRequest, "nobody", "pw", srverr::kJournalUserUnknown},
      {"no importing user", 0, 0, "", "", srverr::kJournalUserUnknown},
      {"external user by a non-administrator", Owner, jfExternalUser, "visitor", "", srverr::kJournalExternalNeedsAdmin},
      {"an external author the file does not name", Admin, jfExternalUser, "", "", srverr::kJournalExternalUserFailed},
  };
  for (const TCase& c : cases) {
    const TReplayResult result = Replay(journal, c.Importer, c.Flags, c.User, c.Password);
    EXPECT_FALSE(result.Ok) << c.Name;
    EXPECT_EQ(result.Error.Code, c.Code) << c.Name << ": " << result.Error.Text;
  }
  EXPECT_TRUE(StoredIdMap(journal).empty());
  // The right password replays it, as that user.
  const TReplayResult right = Replay(journal, Other, jfLoginFromRequest, "owner", "secret");
  EXPECT_TRUE(right.Ok) << right.Error.Text;
  EXPECT_FALSE(StoredIdMap(journal).empty());
}

// Replayed as its external author, a journal acts as an account of the
// other server (this server's id with the last bit of its last byte
// inverted), named as the file (or, with the flag, the request) says: made
// on the first replay, found again by the next, and never the local account
// that happens to have the same name, which stays as it was.
TEST_F(JournalReplay, AnExternalAuthorIsAnAccountOfTheOtherServerMadeOnceBesideTheLocalNamesake) {
  struct TCase {
    const char* Name;
    uint32_t Flags;
    std::string RequestUser, FileUser;
    int32_t Namesake;  // the local account of that name
    std::string NamesakePassword;
  } cases[] = {
      {"named by the file", jfExternalUser, "", "owner", Owner, "secret"},
      {"named by the request", jfExternalUser | jfLoginFromRequest, "other", "owner", Other, "pw"},
  };
  TGuid foreign;
  OnServer([&] {
    foreign = Server->Config->ServerId;
    foreign.D4[7] ^= 1;
  });
  struct TAccount {
    int32_t Id = 0;
    std::string Name, FullName, Email, Password;
    TGuid Home;
    uint16_t Flags = 0;
    bool operator==(const TAccount&) const = default;
  };
  auto account = [&](const std::string& name, const TGuid& home) {
    TAccount found;
    OnServer([&] {
      TEnumUser* user = nullptr;
      if (!Server->FindUser(name, home, user)) return;
      found = {user->Id, user->UserName, user->FullName, user->Email, user->Password, user->HomeServerId, user->Flags};
      Server->ReleaseUser(user);
    });
    return found;
  };
  auto accounts = [&] {
    int32_t count = 0;
    OnServer([&] { count = Server->Table(TServerTable::Users)->RecordCount(); });
    return count;
  };
  auto landed = [&](const std::string& text) {
    int found = 0;
    std::string content;
    for (int32_t id = 1; id < 20; ++id) found += SourceSnippet(id, content) && content == text;
    return found;
  };
  Described.CreatedBy = "Away Author";
  Described.CreatorEmail = "away@example.org";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    OnServer([&] { Server->Journal->DeleteJournal(Copy); });  // a new journal file, new to this server
    Described.ImportUserName = c.FileUser;
    const std::string author = c.RequestUser.empty() ? c.FileUser : c.RequestUser;
    const TAccount namesakeBefore = account(author, Server->Config->ServerId);
    ASSERT_EQ(namesakeBefore.Id, c.Namesake);

    auto live = Open(Owner, Copy);
    live->Send([&](IBrowserClient& cl) { cl.SnippetUpdate(Copy, SnippetText(std::string(c.Name) + ", first"), ""); });
    const std::string first = JournalBytes(Copy);
    const TReplayResult replayed = Replay(first, Admin, c.Flags, c.RequestUser, "");
    ASSERT_TRUE(replayed.Ok) << replayed.Error.Code << " " << replayed.Error.Text;
    EXPECT_EQ(landed(std::string(c.Name) + ", first"), 1);
    const TAccount external = account(author, foreign);
    ASSERT_NE(external.Id, 0) << "no account under the other server's id";
    EXPECT_NE(external.Id, c.Namesake);
    EXPECT_EQ(external.Home, foreign);
    EXPECT_EQ(external.FullName, "Away Author");
    EXPECT_EQ(external.Email, "away@example.org");
    EXPECT_TRUE(external.Flags & 0x0004);
    OnServer([&] { EXPECT_TRUE(Server->Permissions->HasRight(external.Id, Source, pcSnippets, 15)); });

    // More changes in the same file: the account is found, not made again
    // (nor does the replay stop for a new account's password).
    const int32_t before = accounts();
    live->Send([&](IBrowserClient& cl) { cl.SnippetUpdate(Copy, SnippetText(std::string(c.Name) + ", second"), ""); });
    TReplayPassword step;
    const TReplayResult again = ReplayRun(JournalBytes(Copy), Admin, c.Flags, c.RequestUser, "", step);
    EXPECT_FALSE(step.Stopped());
    ASSERT_TRUE(again.Ok) << again.Error.Code << " " << again.Error.Text;
    EXPECT_EQ(landed(std::string(c.Name) + ", second"), 1);
    EXPECT_EQ(accounts(), before);
    EXPECT_EQ(account(author, foreign), external);

    EXPECT_EQ(account(author, Server->Config->ServerId), namesakeBefore) << "the local namesake changed";
    OnServer([&] {
      TEnumUser* loggedOn = nullptr;
      EXPECT_TRUE(Server->Logon(author, c.NamesakePassword, loggedOn, {})) << "the local namesake lost its logon";
      if (loggedOn) Server->ReleaseUser(loggedOn);
    });
  }
}

TEST_F(JournalReplay, AUserWithoutRightsOnTheSourceIsRefusedAsALiveSessionWouldBe) {
  const int32_t stranger = NewUser("stranger");
  auto live = Open(Owner, Copy);
  live->Send([&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("not for strangers"), ""); });
  const TReplayResult result = Replay(JournalBytes(Copy), stranger);
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ(result.Error.Code, srverr::kJournalErrors);
  std::string content;
  for (int32_t id = 1; id < 5; ++id) EXPECT_FALSE(SourceSnippet(id, content)) << id;
}

TEST_F(JournalReplay, AnUploadIntoTheCopyIsKeptWithItsFileAndLaterChangesReachTheNewResource) {
  auto live = Open(Owner, Copy);
  TEnumResource record;
  record.Description = "road map";
  record.FileName = "map.txt";
  const std::string content = "first chunk|second chunk";
  record.Size = static_cast<int32_t>(content.size());
  live->Send([&](IBrowserClient& c) {
    c.ResourcePut(5, Copy, RecordText(record), "", 0);
    c.AsyncData(5, "first chunk|");
    c.AsyncData(5, "second chunk");
    c.AsyncData(5, "");
  });
  // One entry, the commit, with the copy's new resource noted.
  std::vector<TJournalEntryView> entries;
  ASSERT_TRUE(ParseJournal(JournalBytes(Copy), entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(live->Log->WithCode(0x0F10).size(), 1u) << "the upload is stored";
  EXPECT_EQ(entries[0].Function, opResourcePutCommit);
  int32_t copyId = 0;
  for (const TJournalIdRec& rec : entries[0].Ids)
    if (rec.Kind == jkResource) copyId = rec.OldId;
  ASSERT_GT(copyId, 0);
  // A later change names the resource by the copy's id.
  TEnumResource changed;
  changed.Id = copyId;
  changed.Description = "road map, annotated";
  changed.FileName = "map.txt";
  live->Send([&](IBrowserClient& c) { c.ResourceUpdate(Copy, RecordText(changed), ""); });
  const std::string journal = JournalBytes(Copy);
  ASSERT_TRUE(ParseJournal(journal, entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].Function, opResourceUpdate);

  const TReplayResult result = Replay(journal, Owner);
  ASSERT_TRUE(result.Ok) << result.Error.Text;
  const int32_t homeId = Mapped(journal, jkResource, copyId);
  ASSERT_GT(homeId, 0);
  OnServer([&] {
    TEnumResource stored;
    ASSERT_TRUE(Server->FindResource(Source, homeId, stored));
    EXPECT_EQ(stored.Description, "road map, annotated");
    TFileStream file(Server->ResourceFilePath(Source, stored.FileName), TFileStream::OpenRead);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_EQ(file.Size(), static_cast<int64_t>(kFileHeaderSize + content.size()));
    std::string bytes(content.size(), '\0');
    file.SetPosition(kFileHeaderSize);
    ReadBuffer(file, bytes.data(), bytes.size());
    EXPECT_EQ(bytes, content);
  });
}

// A deletion made from every project at once (no project open) is kept in
// the briefcase copy's journal as the copy's own share of the ids, which the
// replay maps to the tasks it made at home.
TEST_F(JournalReplay, ATaskDeletionAcrossProjectsIsJournaledAsTheCopysShareAndReplayedOnTheMappedTask) {
  auto live = Open(Owner, Copy);
  TToDoListItem made;
  made.Assignor = Owner;
  made.Assignee = Owner;
  made.Description = "written in the briefcase";
  made.Status = tsPending;
  live->Send([&](IBrowserClient& c) { c.TodoUpdate(Copy, RecordText(made)); });
  std::vector<TJournalEntryView> entries;
  ASSERT_TRUE(ParseJournal(JournalBytes(Copy), entries));
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_EQ(entries[0].Ids.size(), 1u);
  const int32_t copyTask = entries[0].Ids[0].OldId;
  TToDoListItem atHome = made;
  atHome.ProjectId = Source;
  atHome.Description = "kept at home";
  OnServer([&] { ASSERT_TRUE(Server->StoreTask(Owner, atHome)); });

  auto noProject = std::make_unique<TLiveSession>(*this, *Server);
  noProject->SetUser(Owner);
  noProject->Send([&](IBrowserClient& c) { c.TodoDelete(PackIds({atHome.Id, copyTask}), 1); });
  EXPECT_TRUE(noProject->Log->WithCode(chError).empty());
  auto statusOf = [&](int32_t id) {
    std::unique_ptr<TToDoListItem> task;
    OnServer([&] { Server->GetTask(id, task); });
    return task ? task->Status : -1;
  };
  EXPECT_EQ(statusOf(atHome.Id), tsDeleted);
  EXPECT_EQ(statusOf(copyTask), tsDeleted);
  const std::string journal = JournalBytes(Copy);
  ASSERT_TRUE(ParseJournal(journal, entries));
  ASSERT_EQ(entries.size(), 2u);
  ASSERT_EQ(entries[1].Function, opTodoDelete);
  wire::TReader reader{*entries[1].Request};
  const auto [ids, flags] = wire::GetFields(reader, TOperation<opTodoDelete>::Fields{});
  EXPECT_EQ(ids, PackIds({copyTask})) << "only the copy's own task";
  EXPECT_EQ(flags, 1);
  std::string sourcePath;
  OnServer([&] { sourcePath = Server->Journal->JournalFileName(Source); });
  EXPECT_FALSE(FileExists(sourcePath)) << "the home project keeps no journal";

  // Home again: the copy's task is purged here, so the replay makes it anew,
  // and the home task is restored, so any stray id would show.
  noProject->Send([&](IBrowserClient& c) {
    c.TodoDelete(PackIds({copyTask}), 2);
    c.TodoDelete(PackIds({atHome.Id}), 0);
  });
  ASSERT_EQ(statusOf(copyTask), -1);
  const TReplayResult result = Replay(journal, Owner);
  ASSERT_TRUE(result.Ok) << result.Error.Text;
  const int32_t homeId = Mapped(journal, jkTask, copyTask);
  ASSERT_GT(homeId, 0);
  std::unique_ptr<TToDoListItem> replayed;
  OnServer([&] { Server->GetTask(homeId, replayed); });
  ASSERT_TRUE(replayed);
  EXPECT_EQ(replayed->ProjectId, Source);
  EXPECT_EQ(replayed->Description, "written in the briefcase");
  EXPECT_EQ(replayed->Status, tsDeleted);
  EXPECT_EQ(statusOf(atHome.Id), tsPending);
}

}  // namespace
