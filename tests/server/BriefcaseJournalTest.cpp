// The briefcase journal on the server: what is recorded and where, the
// journal export body, the state that survives a restart, the briefcase
// list's enumeration and the deletion of briefcase copies.
#include <fmt/format.h>

#include "JournalTestUtil.h"
#include "platform/Paths.h"
#include "server/ProjectExport.h"
#include "rpc/BrowserClientIntf.h"

using namespace servertest;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// cares about the difference has to check FileExists as well.
std::string FileBytes(const std::string& path) {
  TFileStream f(path, TFileStream::OpenRead);
  if (!f.IsOpen()) return {};
  std::string bytes(static_cast<size_t>(f.Size()), '\0');
  f.Read(bytes.data(), bytes.size());
  return bytes;
}

// Edits the source and the copy in turn and checks the disk after each stage. The source must
// never get a journal file, and the copy gets one only with its first change to project data.
TEST_F(JournalTest, OnlyChangesToABriefcaseCopyAreRecordedWithTheIdsTheyCreate) {
  auto onCopy = Open(Owner, Copy);
  auto onSource = Open(Owner, Source);
  onSource->Send([&](IBrowserClient& c) { c.SnippetUpdate(Source, SnippetText("on the source"), ""); });
  // Requests that change nothing of the project's data are not journaled.
  onCopy->Send([&](IBrowserClient& c) { c.UserGUI(Copy, "layout"); });
  std::string path, sourcePath;
  OnServer([&] {
    // Asking for the name does not create the file: both paths are known here, yet neither exists
    // in the checks that follow.
    path = Server->Journal->JournalFileName(Copy);
    sourcePath = Server->Journal->JournalFileName(Source);
  });
  EXPECT_FALSE(FileExists(sourcePath));
  EXPECT_FALSE(FileExists(path));

  onCopy->Send([&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("in the briefcase"), ""); });
  onCopy->Send([&](IBrowserClient& c) { c.ProjectLogBook(Copy, "noted"); });
  EXPECT_FALSE(FileExists(sourcePath));
  ASSERT_TRUE(FileExists(path));
  OnServer([&] { Server->Journal->CloseIdle(0); });  // flushes nothing: the file is unbuffered
  const std::string bytes = FileBytes(path);
  // Guards the header reads below, which would otherwise run past the end of a short file.
  ASSERT_GE(bytes.size(), kJournalHeaderSize);
  TMemoryStream head(bytes);
  // The header opens with a GUID, read here only to move past it. The source project's id comes
  // next, then the copy's.
  ReadGuid(head);
  EXPECT_EQ(ReadI32(head), Source);
  EXPECT_EQ(ReadI32(head), Copy);
  std::vector<TJournalEntryView> entries;
  ASSERT_TRUE(ParseJournal(bytes, entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Function, opSnippetUpdate);
  ASSERT_EQ(entries[0].Ids.size(), 1u);
  EXPECT_EQ(entries[0].Ids[0].Kind, jkSnippet);
  // OldId is the number the snippet got in the copy, which the FindSnippet call below confirms.
  // NewId stays 0 because no home server has replayed the entry yet.
  EXPECT_NE(entries[0].Ids[0].OldId, 0);
  EXPECT_EQ(entries[0].Ids[0].NewId, 0);
  TEnumSnippet stored;
  OnServer([&] { EXPECT_TRUE(Server->FindSnippet(Copy, entries[0].Ids[0].OldId, stored)); });
  EXPECT_EQ(stored.Content, "in the briefcase");
  EXPECT_EQ(entries[1].Function, opProjectLogBook);
  // A log book note creates no numbered object, so its entry carries no ids.
  EXPECT_TRUE(entries[1].Ids.empty());
  EXPECT_GT(entries[0].Time, 40000.0);
}

TEST_F(JournalTest, ARefusedRequestIsStillRecordedSoTheHomeServerRefusesItToo) {
  // The journal keeps the request as it came; the replay decides again.
  const int32_t stranger = NewUser("stranger");
  // The session is built directly and given only a user, without opening the copy first. The error
  // checked below proves the request was refused, and the entry without ids proves that it was
  // recorded and created nothing.
  auto live = std::make_unique<TLiveSession>(*this, *Server);
  live->SetUser(stranger);
  live->Send([&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("not allowed"), ""); });
  ASSERT_FALSE(live->Log->WithCode(chError).empty());
  std::vector<TJournalEntryView> entries;
  ASSERT_TRUE(ParseJournal(JournalBytes(Copy), entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].Ids.empty());
}

TEST_F(JournalTest, TheExportBodyIsTheJournalFileAndItsErrorsSayWhy) {
  // Project is a function, so the id is read when the case runs. Both cases must come before the
  // first change to the copy, because the second relies on nothing having been recorded.
  struct TCase {
    const char* Name;
    std::function<int32_t()> Project;
    uint16_t Code;
  } cases[] = {
      {"not a briefcase copy", [&] { return Source; }, srverr::kJournalNotFound},
      {"nothing recorded yet", [&] { return Copy; }, srverr::kJournalEmpty},
  };
  for (const TCase& c : cases) {
    OnServer([&] {
      TMemoryStream out;
      EXPECT_FALSE(Server->Journal->CopyJournal(c.Project(), out)) << c.Name;
      EXPECT_EQ(LastErr().Code, c.Code) << c.Name;
      // A failed export must leave the output untouched, so that no partial body can be taken for
      // a journal.
      EXPECT_EQ(out.Size(), 0) << c.Name;
    });
  }
  auto live = Open(Owner, Copy);
  live->Send([&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("one"), ""); });
  std::string path;
  OnServer([&] { path = Server->Journal->JournalFileName(Copy); });
  const std::string body = JournalBytes(Copy);
  EXPECT_EQ(body, FileBytes(path));
  // Recording goes on after an export closed the file.
  live->Send([&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("two"), ""); });
  std::vector<TJournalEntryView> entries;
  ASSERT_TRUE(ParseJournal(JournalBytes(Copy), entries));
  EXPECT_EQ(entries.size(), 2u);
  // The later export starts with exactly the bytes of the earlier one: new entries are appended
  // and those already exported are not rewritten.
  EXPECT_EQ(JournalBytes(Copy).substr(0, body.size()), body);
}

// The request names an import user and a password. The user name must arrive in the export's info
// while the password field stays empty, and the body must equal the plain journal.
TEST_F(JournalTest, AJournalExportCarriesTheHomeServerAndNoPassword) {
  auto live = Open(Owner, Copy);
  live->Send([&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("exported"), ""); });
  TExportProjectInfo info;
  TMemoryStream body;
  OnServer([&] {
    TExportRequest request;
    request.ProjectId = Copy;
    request.Flags = efJournal | efJournalMark;
    request.UserId = Owner;
    request.ImportUserName = "owner";
    request.ImportPassword = "secret";
    ASSERT_TRUE(Server->WriteJournalBody(body, info, request)) << LastErr().Text;
  });
  EXPECT_EQ(body.Data(), JournalBytes(Copy));
  EXPECT_TRUE(info.ExportFlags & edJournal);
  EXPECT_TRUE(info.ExportFlags & 0x10);
  EXPECT_EQ(info.ImportUserName, "owner");
  EXPECT_TRUE(info.ImportPassword.empty());
  EXPECT_EQ(info.ProjectName, "Source Study");
  OnServer([&] {
    EXPECT_EQ(info.HomeServerId, Server->Config->ServerId);
    EXPECT_EQ(info.ServerName, Server->Config->ServerName);
    // The export also leaves its time on the copy's entry in the briefcase list.
    const TBriefcaseItem* item = Server->Journal->ItemById(Copy);
    ASSERT_NE(item, nullptr);
    EXPECT_GT(item->LastJournalExport, 40000.0);
  });
}

TEST_F(JournalTest, TheBriefcaseListAndReplayStateSurviveARestart) {
  auto live = Open(Owner, Copy);
  live->Send([&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("kept"), ""); });
  live.reset();
  // This text, taken before the restart, is used for both replays and as the reference for the
  // file's first bytes at the end.
  const std::string journal = JournalBytes(Copy);
  const TReplayResult first = Replay(journal, Owner);
  ASSERT_TRUE(first.Ok) << first.Error.Text;
  const std::vector<TJournalIdRec> map = StoredIdMap(journal);
  ASSERT_FALSE(map.empty());
  TBriefcaseItem before;
  // Copied by value, because the pointer belongs to a journal object that goes away when the
  // server stops.
  OnServer([&] { before = *Server->Journal->ItemById(Copy); });

  StopServer();
  StartServer();
  OnServer([&] {
    const TBriefcaseItem* item = Server->Journal->ItemById(Copy);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->SameStoredFields(before));
  });
  // The id map belongs to the replaying side. Finding the same new id after the restart shows that
  // it was read back from storage, and the refused replay below shows the same for the record of
  // the import.
  const std::vector<TJournalIdRec> mapAfter = StoredIdMap(journal);
  ASSERT_EQ(mapAfter.size(), map.size());
  EXPECT_EQ(mapAfter[0].NewId, map[0].NewId);
  const TReplayResult again = Replay(journal, Owner);
  EXPECT_FALSE(again.Ok);
  EXPECT_EQ(again.Error.Code, srverr::kJournalAlreadyImported);
  // Recording picks up the existing file.
  auto after = Open(Owner, Copy);
  after->Send([&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("after the restart"), ""); });
  std::vector<TJournalEntryView> entries;
  ASSERT_TRUE(ParseJournal(JournalBytes(Copy), entries));
  // One entry from before the restart and one from after it. The first 16 bytes are the header's
  // GUID, so an unchanged prefix means the old file was continued and not replaced.
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_EQ(JournalBytes(Copy).substr(0, 16), journal.substr(0, 16));
}

// The 25 items added here, ids 1000 to 1024, and the fixture's Copy make the 26 expected at the
// end. The list is put together from however many chunks the server chooses to send.
TEST_F(JournalTest, TheBriefcaseListIsEnumeratedInChunks) {
  OnServer([&] {
    for (int32_t id = 1000; id < 1025; ++id) AddBriefcaseItem(id, Other, 77);
  });
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);
  SetSessionUser(session, Other);
  OnServer([&] { session->BriefcaseEnum(42, 0); });
  TBriefcaseList received;
  // Each round reads the chunks logged so far, clears the log so that none is merged twice, and
  // asks for the next step. Ten rounds are the limit, so a server that always announces more
  // cannot hang the test.
  for (int step = 0; step < 10; ++step) {
    // Stays false when a round brings no chunk, which also ends the loop.
    bool more = false;
    for (const TMessage& m : log->OnChannel(chBriefcase)) {
      if ((m.Code & 0xFF00) != scChunk) continue;
      EXPECT_EQ(m.Value, 42);
      LoadBlockFromStr(m.Text, rtBriefcaseList, [&](TStream& s, uint16_t v) { received.MergeFromStream(s, v); });
      more = (m.Code & mcMoreChunks) != 0;
    }
    log->Clear();
    if (!more) break;
    OnServer([&] { session->AsyncStep(42, 1); });
  }
  EXPECT_EQ(received.Count(), 26);
  ASSERT_NE(received.ItemById(Copy), nullptr);
  EXPECT_EQ(received.ItemById(Copy)->SourceProjectId, Source);
}

TEST_F(JournalTest, BriefcaseDeleteTakesOnlyOnesOwnClosedCopies) {
  auto recorded = Open(Owner, Copy);
  recorded->Send([&](IBrowserClient& c) { c.SnippetUpdate(Copy, SnippetText("to go"), ""); });
  // Closed before the cases run: a copy open in another session is refused as in use, which would
  // spoil the last case.
  recorded.reset();
  std::string path;
  OnServer([&] { path = Server->Journal->JournalFileName(Copy); });
  ASSERT_TRUE(FileExists(path));
  // The order matters. Three cases aim at Copy, and the one that really deletes it has to be last.
  struct TCase {
    const char* Name;
    int32_t Caller;
    std::function<int32_t()> Target;
    bool OpenElsewhere;
    uint16_t Refusal;  // 0: deleted
  } cases[] = {
      {"not a briefcase copy", Owner, [&] { return Source; }, false, srverr::kBriefcaseUnknown},
      {"another user's copy", Other, [&] { return Copy; }, false, srverr::kBriefcaseNotOwn},
      {"open in another session", Owner, [&] { return Copy; }, true, srverr::kBriefcaseInUse},
      {"one's own closed copy", Owner, [&] { return Copy; }, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Lives for one case only, so the copy held open for the third case is closed again by the
    // time the fourth deletes it.
    std::unique_ptr<TLiveSession> holder;
    if (c.OpenElsewhere) holder = Open(Other, c.Target());
    auto live = std::make_unique<TLiveSession>(*this, *Server);
    live->SetUser(c.Caller);
    const int32_t target = c.Target();
    live->Send([&](IBrowserClient& cl) { cl.BriefcaseDelete(target); });
    const std::vector<TMessage> errors = live->Log->WithCode(chError);
    OnServer([&] {
      TEnumProject* project = nullptr;
      const bool exists = Server->GetProject(target, project);
      // Only a project that was found has to be released.
      if (exists) Server->ReleaseProject(project);
      if (c.Refusal) {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].Value, c.Refusal);
        EXPECT_TRUE(exists);
      } else {
        EXPECT_TRUE(errors.empty());
        EXPECT_FALSE(exists);
        EXPECT_EQ(Server->Journal->ItemById(target), nullptr);
      }
    });
  }
  // The journal file goes together with the copy, after having existed through the three refusals.
  EXPECT_FALSE(FileExists(path));
}

// The administrator is not the copy's owner either, yet gets no refusal, unlike the other user in
// the test above.
TEST_F(JournalTest, AnAdministratorMayDeleteAnotherUsersCopy) {
  auto live = std::make_unique<TLiveSession>(*this, *Server);
  live->SetUser(Admin);
  live->Send([&](IBrowserClient& c) { c.BriefcaseDelete(Copy); });
  EXPECT_TRUE(live->Log->WithCode(chError).empty());
  OnServer([&] { EXPECT_EQ(Server->Journal->ItemById(Copy), nullptr); });
}

}  // namespace
