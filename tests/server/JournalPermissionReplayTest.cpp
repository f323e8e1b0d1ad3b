// The permission matrix's refusals inside a journal replay: a change file
// carrying a request the replaying user may not make is refused as the live
// request is, with the same error, and changes nothing.
#include <regex>

#include "JournalTestUtil.h"
#include "PermissionMatrix.h"

namespace {

// The codes of the refusals a session heard (error channel, or an error
// record on an operation's own channel).
std::set<int> RefusalCodes(const std::vector<TMessage>& heard) {
  std::set<int> codes;
  for (const TMessage& m : heard) {
    TDoErrorRec rec;
    if (m.Code == chError)
      codes.insert(m.Value);
    else if ((m.Code & 0xFF00) == scFailed && StrToErrorRec(m.Text, rec))
      codes.insert(rec.Code);
  }
  return codes;
}

// The codes a replay's error list names ("Error %d: ..." or "Error %d (%d instances): ...").
std::set<int> ListedCodes(const std::string& text) {
  std::set<int> codes;
  static const std::regex line("Error (\\d+)[ :]");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
    codes.insert(std::stoi((*it)[1].str()));
  return codes;
}

class JournalPermissionReplay : public PermissionMatrix {};

TEST_F(JournalPermissionReplay, RefusedRequestsAreRefusedAlikeWhenReplayedFromAChangeFile) {
  const TSeed seed = Seed();
  // The replay opens the project first, so its user may open it and no more.
  const int32_t opener = NewUser("opener");
  OnServer([&] {
    Server->StorePermissions({{opener, seed.Shared, pcProjectAccess, static_cast<uint8_t>(prView | prModify)},
                              {opener, seed.Personal, pcProjectAccess, static_cast<uint8_t>(prView | prModify)}});
  });
  // What opening a project and logging off write, and the replay's own state.
  std::set<std::string> visits = {"Users.dat", "UserSessions.dat", "UserProjects.dat", "Config.dat", "Briefcase.dat",
                                  "ProjectStats.dat", "UserStats.dat", "ProjectUserStats.dat", "AccessTimes.dat",
                                  "ProjectUsers.dat"};
  int compared = 0;
  uint8_t tag = 0;
  for (const TPermissionRow& row : Rows()) {
    if (!row.Call || !IsJournaledOperation(row.Op)) continue;
    SCOPED_TRACE(fmt::format("operation {}", row.Op));
    // Live, with the project open.
    std::shared_ptr<TMessageLog> log;
    TRecordedSession* session = NewSession(&log);
    SetSessionUser(session, opener);
    OnServer([&] {
      session->OpenProject(seed.Shared, 1);
      session->OpenProject(seed.Shared, 2);
    });
    log->Clear();
    const std::string liveBefore = Dump();
    OnServer([&] { row.Call(*session, seed); });
    const std::string liveAfter = Dump();
    const std::set<int> live = RefusalCodes(log->All());
    OnServer([&] { Server->FreeSession(session->Handle()); });
    std::set<std::string> allowed = visits;
    allowed.insert(row.MayChange.begin(), row.MayChange.end());
    // Only requests the live session was refused, without a change, are compared.
    if (live.empty() || DumpWithout(liveBefore, allowed) != DumpWithout(liveAfter, allowed)) continue;

    const std::string journal = ForgedJournal(seed.Shared, 999999, {[&](IBrowserClient& c) { row.Call(c, seed); }}, ++tag);
    const std::string before = Dump();
    TDoErrorRec error;
    bool ok = true;
    OnServer([&] {
      TExportProjectInfo info;
      info.HomeServerId = Server->Config->ServerId;
      TMemoryStream s(journal);
      int32_t project = 0;
      Server->Journal->ReplayUserId = opener;
      ok = Server->Journal->Replay(s, 120, {}, {}, 0, project, info);
      error = LastErr();
      Server->Journal->ReplayUserId = 0;
    });
    const std::string after = Dump();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.Code, srverr::kJournalErrors);
    EXPECT_EQ(ListedCodes(error.Text), live) << error.Text;
    const std::string kept = DumpWithout(before, allowed), now = DumpWithout(after, allowed);
    EXPECT_TRUE(kept == now) << "the replay changed the database:" << DumpDifference(kept, now);
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
