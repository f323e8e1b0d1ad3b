// Account operations of a session: what a new account gets, who may change
// which account, the deleted mark and its flag records, passwords.
#include <fstream>
#include <sstream>

#include "SessionTestUtil.h"
#include "core/debug.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// Sends account requests through two logged-on sessions, the administrator root and the ordinary
// user olga, mostly aimed at a third account, pia. Requests run on the server thread through
// OnServer. A test then looks at up to three places: the stored record, the caller's message log
// for errors, and the notices kept by a recorder session, which stand for what other clients hear.
// Both logs go on filling until they are cleared, so a test that counts entries clears them first
// or relies on a fresh fixture.
std::string PackedIds(std::initializer_list<int32_t> ids) {
  std::string out;
  for (int32_t id : ids) out += IdText(id);
  return out;
}

// The error codes a session got on the error channel, in order.
std::vector<int> ErrorCodes(const TMessageLog& log) {
  // Checks each message while collecting: it must be on the error channel, and the code inside its
  // record must equal the message's own value. These are EXPECTs, so a bad message fails the test
  // but its value still enters the list.
  std::vector<int> codes;
  for (const TMessage& m : log.All()) {
    EXPECT_EQ(m.Code, chError);
    TDoErrorRec rec;
    EXPECT_TRUE(StrToErrorRec(m.Text, rec));
    EXPECT_EQ(rec.Code, m.Value);
    codes.push_back(m.Value);
  }
  return codes;
}

// Fixture with three accounts and two sessions. Pia has no session of her own; she is the account
// that others try to change.
class SessionAccounts : public SessionTest {
 protected:
  // The recorder joins last, so that creating the three accounts leaves nothing in Log. The test
  // of the new account counts its bkUsers notices without clearing first and needs this.
  void SetUp() override {
    SessionTest::SetUp();
    AdminId = NewUser("root", "root-pw", true);
    OlgaId = NewUser("olga", "olga-pw");
    PiaId = NewUser("pia", "pia-pw");
    Admin = LoggedOn(AdminId, AdminLog);
    Olga = LoggedOn(OlgaId, OlgaLog);
    AddRecorder(9000);
  }
  // Opens a session, binds it to the account and hands the session's message log back through the
  // reference parameter, so the caller can read it later.
  TRecordedSession* LoggedOn(int32_t id, std::shared_ptr<TMessageLog>& log) {
    TRecordedSession* session = NewSession(&log);
    SetSessionUser(session, id);
    return session;
  }
  TEnumUser Stored(int32_t id) { return StoredUser(id); }
  uint8_t ProjectFlags(int32_t id) {
    uint8_t flags = 0;
    OnServer([&] {
      TEnumProject* project = nullptr;
      // A failed ASSERT leaves only the lambda. For an unknown id the test is marked as failed and
      // the method still returns 0.
      ASSERT_TRUE(Server->GetProject(id, project)) << id;
      // The flags are copied out before the release, because the project must not be used after
      // it.
      flags = project->Flags;
      Server->ReleaseProject(project);
    });
    return flags;
  }
  // Gives the packed ids of the account's workgroups, or an empty string when it has no membership
  // record. The text is copied inside the server turn, so no pointer into the list leaves it.
  std::string GroupsOf(int32_t userId) {
    std::string groups;
    OnServer([&] {
      if (const TPermUserGroupRec* rec = Server->Memberships->FindUser(userId)) groups = rec->Groups;
    });
    return groups;
  }
  // Notices is guarded by Log->Lock, so emptying it takes the lock like any other access.
  void ClearNotices() {
    std::lock_guard<std::mutex> guard(Log->Lock);
    Log->Notices.clear();
  }
  // Returns a copy made under the lock, so callers can loop over it without holding the lock.
  std::vector<TNotice> AllNotices() {
    std::lock_guard<std::mutex> guard(Log->Lock);
    return Log->Notices;
  }

  int32_t AdminId = 0, OlgaId = 0, PiaId = 0;
  TRecordedSession *Admin = nullptr, *Olga = nullptr;
  std::shared_ptr<TMessageLog> AdminLog, OlgaLog;
};

// The request's own flags must have no effect on a new account, and the side effects of creation
// (folders, entries, access row) must all be there.
TEST_F(SessionAccounts, AnAdministratorsNewAccountGetsFlags0380FoldersEntriesAndAccessRow) {
  TEnumUser user;
  user.UserName = "quinn";
  user.FullName = "Quinn Q";
  // Flags that differ from the expected 0x0380, so a server that took them from the request would
  // fail the check below.
  user.Flags = 0x1234 | ufGuest;
  OnServer([&] { Admin->UserUpdate(RecordText(user), "qu1nn-pw", PackedIds({kAdministrationGroup})); });
  EXPECT_TRUE(AdminLog->All().empty());

  TEnumUser sent;
  // The caller gets no answer with the new id, so the test learns it from the notice: sent.Id is
  // the key for every check that follows.
  std::vector<TNotice> users = NoticesOf(*Log, bkUsers);
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].Code, ccUpdate);
  ASSERT_TRUE(LoadRecordText(users[0].Data, sent));
  EXPECT_EQ(sent.UserName, "quinn");
  EXPECT_EQ(sent.Password, "");  // the record clients get has no password

  TEnumUser stored = Stored(sent.Id);
  EXPECT_EQ(stored.Flags, 0x0380);
  EXPECT_TRUE(CheckPassword("qu1nn-pw", stored.Password));
  // rfind with start position 0 can match only at the beginning, so this is a prefix test: the
  // stored password is an argon2id hash, not the text that was sent.
  EXPECT_EQ(stored.Password.rfind("$argon2id$", 0), 0u);
  EXPECT_GT(stored.HomeFolderId, 0);
  EXPECT_GT(stored.SearchFolderId, 0);
  EXPECT_GT(stored.ScrapbookFolderId, 0);
  EXPECT_GT(stored.BriefcaseFolderId, 0);
  // Rests on ids being handed out in a fixed order during creation: with a Personal folder of 120
  // the first project would be 124. Creating another item between them would break this line and
  // the bookmark check below.
  EXPECT_EQ(stored.RecentProjects[0], stored.PersonalFolderId + 4);  // "My First Project"
  EXPECT_EQ(GroupsOf(sent.Id), PackedIds({kAdministrationGroup}));
  OnServer([&] {
    const TPermissions& p = *Server->Permissions;
    EXPECT_EQ(p.Find(sent.Id, kTemplateProject, pcProjectAccess)->Rights, prView | prModify);
    EXPECT_EQ(p.Find(sent.Id, stored.PersonalFolderId + 4, pcBookmarks)->Rights, 15);
    TTableHold times = Server->Table(TServerTable::AccessTimes);
    // FindKey takes its values in the order of these index fields, so the index must be set first
    // and {0, sent.Id} means ProjectId 0 with the new UserId.
    times->SetIndexFieldNames("ProjectId;UserId");
    EXPECT_TRUE(times->FindKey({0, sent.Id}));
  });
}

// The password travels as an argument beside the record. An empty one means "leave it", while the
// other fields of the same request are still stored.
TEST_F(SessionAccounts, AnEmptyPasswordKeepsTheStoredOneAndAFullPasswordReplacesIt) {
  TEnumUser pia = Stored(PiaId);
  pia.Email = "pia@example.test";
  OnServer([&] { Admin->UserUpdate(RecordText(pia), "", {}); });
  EXPECT_TRUE(CheckPassword("pia-pw", Stored(PiaId).Password));
  EXPECT_EQ(Stored(PiaId).Email, "pia@example.test");

  // pia still holds the Password value read at the start, so this also shows that the separate
  // argument wins over what the record object carries.
  OnServer([&] { Admin->UserUpdate(RecordText(pia), "pia-new", {}); });
  EXPECT_TRUE(CheckPassword("pia-new", Stored(PiaId).Password));
  EXPECT_FALSE(CheckPassword("pia-pw", Stored(PiaId).Password));

  OnServer([&] { Admin->UserChangePassword(PiaId, "pia-third"); });
  EXPECT_TRUE(CheckPassword("pia-third", Stored(PiaId).Password));
  EXPECT_TRUE(AdminLog->All().empty());
  // Log has not been cleared since the fixture was set up, so this covers the notices of all three
  // operations above.
  for (const TNotice& n : AllNotices()) EXPECT_EQ(n.Data.find("$argon2id$"), std::string::npos) << n.Key;
}

// A table of attempts: each row changes one thing in a copy of the target's record and says
// whether the caller may do it.
TEST_F(SessionAccounts, OnlyAdministratorsChangeOtherAccountsOrPrivileges) {
  struct Case {
    const char* What;
    bool ByAdmin;
    int32_t Target;  // 0: a new account
    std::function<void(TEnumUser&)> Change;
    std::string Groups;  // "=" keeps the target's memberships
    bool Allowed;
  };
  // For the row that changes only the workgroups and leaves the record as it is.
  auto keep = [](TEnumUser&) {};
  const Case cases[] = {
      {"own names and preferences", false, OlgaId,
       [](TEnumUser& u) {
         u.UserName = "olga2";
         u.FullName = "Olga Renamed";
         // Flipping the bits with XOR guarantees a real change whatever the stored preferences
         // are; OR might change nothing.
         u.Flags ^= ufTightFocus | ufBlindCopyToSelf;
         u.TabFontSize = 3;
       },
       "=", true},
      {"own guest flag", false, OlgaId, [](TEnumUser& u) { u.Flags |= ufGuest; }, "=", false},
      {"own disabled flag", false, OlgaId, [](TEnumUser& u) { u.Flags |= ufDisabled; }, "=", false},
      {"own share right", false, OlgaId, [](TEnumUser& u) { u.Flags |= 0x8000; }, "=", false},
      {"own billing charge", false, OlgaId, [](TEnumUser& u) { u.BillingUnitCost = 0.5f; }, "=", false},
      {"own Personal folder", false, OlgaId, [](TEnumUser& u) { u.PersonalFolderId = 1; }, "=", false},
      {"own workgroups", false, OlgaId, keep, PackedIds({kAdministrationGroup}), false},
      {"another account", false, PiaId, [](TEnumUser& u) { u.FullName = "Pia Hijacked"; }, "=", false},
      {"a new account", false, 0, [](TEnumUser& u) { u.UserName = "sneaky"; }, "", false},
      {"another account's privileges", true, PiaId, [](TEnumUser& u) { u.Flags |= 0x8000; },
       PackedIds({kAdministrationGroup}), true},
      {"a new account", true, 0, [](TEnumUser& u) { u.UserName = "fresh"; }, "", true},
  };
  // Rows run in order against the same accounts, so an allowed change stays in place for the rows
  // after it. The record and the snapshot are therefore read afresh in each round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TEnumUser user;
    if (c.Target) user = Stored(c.Target);
    c.Change(user);
    // Resolves "=" to the target's present memberships, so that such a row sends unchanged
    // workgroups and is judged by its record alone.
    const std::string groups = c.Groups == "=" ? GroupsOf(c.Target) : c.Groups;
    const TEnumUser before = c.Target ? Stored(c.Target) : TEnumUser{};
    const std::string groupsBefore = GroupsOf(c.Target);
    // Both message logs and the notices are emptied after the snapshots, so whatever is found
    // below was caused by this row's request.
    AdminLog->Clear();
    OlgaLog->Clear();
    ClearNotices();
    TRecordedSession* caller = c.ByAdmin ? Admin : Olga;
    OnServer([&] { caller->UserUpdate(RecordText(user), "", groups); });
    std::vector<int> errors = ErrorCodes(c.ByAdmin ? *AdminLog : *OlgaLog);
    if (c.Allowed) {
      EXPECT_TRUE(errors.empty());
      EXPECT_FALSE(NoticesOf(*Log, bkUsers).empty());
      // A new account has no id known beforehand, so for target 0 the notice checked above is the
      // only evidence of success.
      if (c.Target) {
        EXPECT_EQ(Stored(c.Target).UserName, user.UserName);
      }
    } else {
      // Exactly one error is expected, even where a request touches several protected things.
      EXPECT_EQ(errors, std::vector<int>{srverr::kAdministratorRequired});
      EXPECT_TRUE(AllNotices().empty());
      if (c.Target) {
        // The whole record is compared, not just the changed field, so a partly applied request
        // would show up here.
        EXPECT_EQ(Stored(c.Target), before);
        EXPECT_EQ(GroupsOf(c.Target), groupsBefore);
      }
    }
  }
  // The table checked only the code; this checks the text. The name 'pia Full' in it also shows
  // that the refused row "Pia Hijacked" was never stored.
  TDoErrorRec refusal;
  const std::string piaRecord = RecordText(Stored(PiaId));
  OnServer([&] { Olga->UserUpdate(piaRecord, "", {}); });
  ASSERT_TRUE(StrToErrorRec(OlgaLog->All().back().Text, refusal));
  EXPECT_EQ(refusal.Text,
            "Administrator [modify] privilege required for user 'pia Full'.\r\n\r\n"
            "If required, contact your Administrator with above details.");
}

// Three callers' cases in a row: one's own account, someone else's without the privilege, and
// someone else's as administrator. The stored hash is checked after each one.
TEST_F(SessionAccounts, PasswordsChangeForOnesOwnAccountOrByAnAdministrator) {
  OnServer([&] { Olga->UserChangePassword(OlgaId, "olga-own"); });
  EXPECT_TRUE(OlgaLog->All().empty());
  EXPECT_TRUE(CheckPassword("olga-own", Stored(OlgaId).Password));

  OnServer([&] { Olga->UserChangePassword(PiaId, "taken-over"); });
  EXPECT_EQ(ErrorCodes(*OlgaLog), std::vector<int>{srverr::kAdministratorRequired});
  EXPECT_TRUE(CheckPassword("pia-pw", Stored(PiaId).Password));

  OnServer([&] { Admin->UserChangePassword(PiaId, "reset-by-admin"); });
  EXPECT_TRUE(CheckPassword("reset-by-admin", Stored(PiaId).Password));
  // No account has this id. An administrator passes the privilege check and so gets to hear that
  // the user was not found.
  OnServer([&] { Admin->UserChangePassword(4242, "nobody"); });
  EXPECT_EQ(ErrorCodes(*AdminLog), std::vector<int>{srverr::kUserNotFound});
  EXPECT_TRUE(AllNotices().empty());  // a password change is never announced
}

// Deleting only sets a mark: the account's disabled flag and bit 0x02 on two of its folders. Other
// sessions get short flag records, and only when the mark really changes.
TEST_F(SessionAccounts, DeleteAndEnableSendFlagRecordsOnlyWhenTheMarkChanges) {
  // Taken before the first step and never refreshed, so it is the unmarked baseline for every
  // comparison below.
  const TEnumUser pia = Stored(PiaId);
  // Builds the expected user notice: the packed id followed by the two flag bytes just as they lie
  // in memory.
  auto flagRecord = [](int32_t id, uint16_t flags) {
    std::string text = IdText(id);
    text.append(reinterpret_cast<const char*>(&flags), 2);
    return text;
  };
  // Builds the expected project notice: the Search folder first, then the Scrapbook, each as a
  // packed id and one flags byte. The order matters, as the whole text is compared.
  auto projectRecords = [&](uint8_t flags) {
    std::string text;
    for (int32_t id : {pia.SearchFolderId, pia.ScrapbookFolderId}) text += IdText(id) + std::string(1, char(flags));
    return text;
  };
  const uint8_t searchFlags = ProjectFlags(pia.SearchFolderId);
  // Both folders must start with equal flags, because searchFlags serves as the baseline for both.
  ASSERT_EQ(searchFlags, ProjectFlags(pia.ScrapbookFolderId));

  struct Step {
    const char* What;
    std::function<void()> Op;
    bool Deleted;  // the mark afterwards
    bool Sends;
  };
  // Each step starts from the mark the previous one left, so the order is part of the test:
  // "delete again" sends nothing only because "delete" came just before it.
  const Step steps[] = {
      {"delete", [&] { Admin->UserDelete(PiaId, 1); }, true, true},
      {"delete again", [&] { Admin->UserDelete(PiaId, 1); }, true, false},
      {"enable", [&] { Admin->UserEnable(PiaId); }, false, true},
      {"enable again", [&] { Admin->UserEnable(PiaId); }, false, false},
      {"delete", [&] { Admin->UserDelete(PiaId, 1); }, true, true},
      {"undelete through delete 0", [&] { Admin->UserDelete(PiaId, 0); }, false, true},
      {"delete 0 of an unmarked account", [&] { Admin->UserDelete(PiaId, 0); }, false, false},
      {"unknown account", [&] { Admin->UserDelete(4242, 1); }, false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    ClearNotices();
    OnServer(step.Op);
    // Holds for the unknown account too: here deleting an id that does not exist is passed over
    // without an error, unlike changing its password.
    EXPECT_TRUE(AdminLog->All().empty());
    // The mark is added to the baseline and taken away again without touching other bits. Folder
    // flags of 0x01, for example, would become 0x03 when marked and return to 0x01.
    const uint16_t flags = step.Deleted ? pia.Flags | ufDisabled : pia.Flags;
    const uint8_t projects = step.Deleted ? searchFlags | 0x02 : searchFlags;
    EXPECT_EQ(Stored(PiaId).Flags, flags);
    EXPECT_EQ(ProjectFlags(pia.SearchFolderId), projects);
    EXPECT_EQ(ProjectFlags(pia.ScrapbookFolderId), projects);
    std::vector<TNotice> notices = AllNotices();
    if (!step.Sends) {
      EXPECT_TRUE(notices.empty());
      continue;
    }
    ASSERT_EQ(notices.size(), 2u);  // no whole user or project record
    EXPECT_EQ(notices[0].Key, bkUsers);
    EXPECT_EQ(notices[0].Code, ccNote0);
    EXPECT_EQ(notices[0].Data, flagRecord(PiaId, flags));
    EXPECT_EQ(notices[1].Key, bkProjects);
    EXPECT_EQ(notices[1].Code, ccNote1);
    EXPECT_EQ(notices[1].Data, projectRecords(projects));
  }
}

// Delete and enable have refusal codes of their own, and a refused request must neither change the
// mark nor be announced.
TEST_F(SessionAccounts, DeleteAndEnableAreRefusedToOrdinaryUsers) {
  const TEnumUser pia = Stored(PiaId);
  OnServer([&] { Olga->UserDelete(PiaId, 1); });
  OnServer([&] { Admin->UserDelete(PiaId, 1); });
  // Drops the notices of the administrator's delete just above, so that only Olga's later requests
  // could fill the log.
  ClearNotices();
  OnServer([&] { Olga->UserEnable(PiaId); });
  OnServer([&] { Olga->UserDelete(4242, 1); });  // unknown: no answer at all

  std::vector<TMessage> messages = OlgaLog->All();
  // Three requests from Olga but two answers: the refused delete and the refused enable.
  ASSERT_EQ(messages.size(), 2u);
  TDoErrorRec rec;
  ASSERT_TRUE(StrToErrorRec(messages[0].Text, rec));
  EXPECT_EQ(rec.Code, srverr::kDeleteUserRefused);
  EXPECT_EQ(rec.Text,
            "Administrator [delete] privilege required for user 'pia Full'.\r\n\r\n"
            "If required, contact your Administrator with above details.");
  ASSERT_TRUE(StrToErrorRec(messages[1].Text, rec));
  EXPECT_EQ(rec.Code, srverr::kEnableUserRefused);
  EXPECT_EQ(rec.Text,
            "Administrator [modify] privilege required for user 'pia Full'.\r\n\r\n"
            "If required, contact your Administrator with above details.");
  EXPECT_TRUE(AllNotices().empty());
  EXPECT_EQ(Stored(PiaId).Flags, pia.Flags | ufDisabled);  // still as the administrator left it
}

// A session without a user gets silence, not a refusal: no error message, no notice and no change
// for any of the five requests.
TEST_F(SessionAccounts, NothingHappensWithoutALoggedOnUser) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* anonymous = NewSession(&log);
  const TEnumUser before = Stored(PiaId);
  // Its id stays 0, which asks for a new account, while the copy of pia's record below asks to
  // change an existing one.
  TEnumUser fresh;
  fresh.UserName = "ghost";
  TEnumUser changed = before;
  changed.FullName = "Changed";
  ClearNotices();
  OnServer([&] {
    anonymous->UserUpdate(RecordText(fresh), "pw", {});
    anonymous->UserUpdate(RecordText(changed), "pw", {});
    anonymous->UserDelete(PiaId, 1);
    anonymous->UserEnable(PiaId);
    anonymous->UserChangePassword(PiaId, "pw");
  });
  EXPECT_TRUE(log->All().empty());
  EXPECT_TRUE(AllNotices().empty());
  EXPECT_EQ(Stored(PiaId), before);
  // Starts as true, so the final check can pass only if FindUser ran and reported that there is no
  // such user.
  bool ghost = true;
  OnServer([&] {
    TEnumUser* any = nullptr;
    ghost = Server->FindUser("ghost", Server->Config->ServerId, any);
    Server->ReleaseUser(any);
  });
  EXPECT_FALSE(ghost);
}

TEST_F(SessionAccounts, UnreadableRequestsAreAnsweredWithAnError) {
  TEnumUser pia = Stored(PiaId);
  struct Case {
    const char* What;
    std::string Blob, Groups;
    // A value of -1 accepts any code except 0, for the row where only the fact of an error
    // matters.
    int Code;
  };
  // The first row breaks the record itself. The second sends a good record with workgroup bytes
  // that do not divide into whole ids.
  const Case cases[] = {
      {"a cut record", RecordText(pia).substr(0, 12), {}, -1},
      {"groups of 5 bytes", RecordText(pia), std::string(5, '\x01'), srverr::kRequestRecordInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    AdminLog->Clear();
    ClearNotices();
    OnServer([&] { Admin->UserUpdate(c.Blob, "", c.Groups); });
    std::vector<int> errors = ErrorCodes(*AdminLog);
    // An ASSERT, because errors[0] is read next and must exist.
    ASSERT_EQ(errors.size(), 1u);
    if (c.Code >= 0) {
      EXPECT_EQ(errors[0], c.Code);
    } else {
      EXPECT_NE(errors[0], 0);
    }
    EXPECT_TRUE(AllNotices().empty());
  }
}

// Runs one account creation and one password change with tracing on, then searches the trace file,
// the notices and the status lines for both passwords and for the hash prefix.
TEST_F(SessionAccounts, PasswordsAppearInNoTraceLineAndNoNotice) {
  const std::string log = JoinPath(Home, "accounts-trace.txt");
  OpenTraceLogAt(log);
  TraceOn = true;
  TEnumUser user;
  user.UserName = "tracy";
  OnServer([&] {
    Admin->UserUpdate(RecordText(user), "Zebra-Crossing-1", {});
    Olga->UserChangePassword(OlgaId, "Zebra-Crossing-2");
  });
  // Tracing stops and the file is closed before it is read, so that everything written has reached
  // the file.
  TraceOn = false;
  CloseTraceLog();
  std::ifstream in(log);
  std::stringstream all;
  all << in.rdbuf();
  const std::string trace = all.str();
  // These two checks prove that the call was traced and its password masked. Without them an empty
  // trace file would pass the search below.
  EXPECT_NE(trace.find("TBrowserSClient.UserUpdate("), std::string::npos);
  EXPECT_NE(trace.find("password=****"), std::string::npos);
  for (const char* secret : {"Zebra-Crossing-1", "Zebra-Crossing-2", "$argon2id$"}) {
    EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
    for (const TNotice& n : AllNotices()) EXPECT_EQ(n.Data.find(secret), std::string::npos) << secret;
    OnServer([&] {
      TStatusItemRec line;
      for (int i = 0; Server->StatusLines.GetItem(i, line); ++i) EXPECT_EQ(line.Text.find(secret), std::string::npos);
    });
  }
}

}  // namespace
