// A session's logon, its failures and their count, the guest template, the
// accounts a client may create while logging on, and logoff.
#include <algorithm>

#include "SessionTestUtil.h"
#include "core/records/NoticeBoard.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// Drives real sessions against a running server and judges them by the messages they send, the
// status lines, the notices other sessions get and the stored user rows. A typical step is Run,
// which empties the session's log, works on the server thread and hands back what arrived; Codes
// and ErrorOf then reduce those messages to something comparable. Every test changes server state
// through OnServer, and several reuse one session for a whole table of steps, so the failure count
// and the logged-on user carry over from step to step.
class Logon : public SessionTest {
 protected:
  // Runs one operation of the session on the server thread; its messages.
  std::vector<TMessage> Run(const std::shared_ptr<TMessageLog>& log, const std::function<void()>& work) {
    // Cleared first, so the returned messages belong to this operation alone. OnServer also waits
    // for logons still in flight, so an answer that depends on a password check has arrived when
    // the log is read.
    log->Clear();
    OnServer(work);
    return log->All();
  }
  static std::vector<int32_t> Codes(const std::vector<TMessage>& messages) {
    std::vector<int32_t> codes;
    for (const TMessage& m : messages) codes.push_back(m.Code);
    return codes;
  }
  static TDoErrorRec ErrorOf(const TMessage& m) {
    TDoErrorRec rec;
    EXPECT_TRUE(StrToErrorRec(m.Text, rec));
    return rec;
  }
  bool HasStatus(const std::string& text) {
    TStatusItemRec line;
    // Walks the lines from index 0 until GetItem reports that there is no more. The text must
    // match in full, and only the low four bits of Kind are compared with skLogon, so other bits
    // set in Kind do not hide a line.
    for (int i = 0; Server->StatusLines.GetItem(i, line); ++i)
      if (line.Text == text && (line.Kind & 0xF) == skLogon) return true;
    return false;
  }
  // Loads the account, applies the change and saves it in one visit to the server thread. The
  // pointer from GetUser is handed back with ReleaseUser, so the callback must not keep the
  // reference it receives. An ASSERT in here leaves the lambda, not the calling test.
  void ChangeUser(int32_t id, const std::function<void(TEnumUser&)>& change) {
    OnServer([&] {
      TEnumUser* user = nullptr;
      ASSERT_TRUE(Server->GetUser(id, user));
      change(*user);
      ASSERT_TRUE(Server->SaveUser(*user, false));
      Server->ReleaseUser(user);
    });
  }
  // Sets or clears the flag before the two Ensure calls, which run in both cases. Tests that need
  // the guest account's id or GuestGroupId ask for them after this call.
  void AllowGuests(bool allow) {
    OnServer([&] {
      if (allow)
        Server->Config->Flags |= scfAllowGuests;
      else
        Server->Config->Flags &= ~scfAllowGuests;
      Server->EnsureGuestGroup();
      Server->EnsureGuestUser();
    });
  }
  // Returns 0 when the name is not found, which the tests use as proof that a refused account was
  // not created.
  int32_t UserId(const std::string& name) {
    int32_t id = 0;
    OnServer([&] {
      TEnumUser* user = nullptr;
      if (Server->FindUser(name, Server->Config->ServerId, user)) id = user->Id;
      Server->ReleaseUser(user);
    });
    return id;
  }
  // The password field of the account's row in Users.dat, as stored.
  std::string StoredPassword(int32_t id) {
    // Reads the row through the table rather than through GetUser, so a test sees what was
    // written. The UserId index is selected first because FindKey is given an id. If the row is
    // missing the ASSERT records a failure and the result stays empty.
    std::string stored;
    OnServer([&] {
      TTableHold users = Server->Table(TServerTable::Users);
      users->SetIndexFieldNames("UserId");
      ASSERT_TRUE(users->FindKey({id}));
      TEnumUser row;
      ASSERT_TRUE(LoadTableBlob(users->GetFieldValue("Blob").AsString(), row));
      stored = row.Password;
    });
    return stored;
  }
  // Builds the record text a client sends with LogonNewUser; the password travels as a separate
  // argument. The full name is the name plus " Full", so "visitor" shows up in status lines as
  // "visitor Full".
  static std::string NewAccount(const std::string& name, uint16_t flags = 0) {
    TEnumUser user;
    user.UserName = name;
    user.FullName = name + " Full";
    user.Flags = flags;
    return RecordText(user);
  }
};

TEST_F(Logon, ASuccessfulLogonSendsTheAccountAndTheSessionState) {
  const int32_t id = NewUser("ann", "pw");
  // Gives the server a notice board and the account a stored search before the logon. The accounts
  // made in the tests further down have neither, and their logon sequence lacks chSearchSettings
  // and chNoticeboard.
  OnServer([&] {
    TServerNoticeBoard board;
    board.NoticeText = "Welcome";
    ASSERT_TRUE(Server->SaveNoticeBoard(board));
    TTableHold users = Server->Table(TServerTable::Users);
    users->SetIndexFieldNames("UserId");
    ASSERT_TRUE(users->FindKey({id}));
    users->Edit();
    users->SetFieldValue("Search", std::string("stored search"));
    ASSERT_TRUE(Server->PostRecord(users.Get()));
  });
  AddRecorder(900);  // another session's connection list
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);

  auto sent = Run(log, [&] { session->Logon("ann", "pw", ""); });
  // The order counts as well as the set, since the checks below pick messages by position: 0 is
  // the account, 2 the search text, 4 the notice board.
  ASSERT_EQ(Codes(sent), (std::vector<int32_t>{kLogonUser, kFolioBillingLists, chSearchSettings, chBackupConfig,
                                               chNoticeboard}));
  TEnumUser user;
  ASSERT_TRUE(LoadRecordText(sent[0].Text, user));
  EXPECT_EQ(user.Id, id);
  EXPECT_EQ(user.UserName, "ann");
  EXPECT_EQ(sent[0].Text.find("$argon2id"), std::string::npos);  // no password, not even hashed
  EXPECT_EQ(sent[2].Text, "stored search");
  TServerNoticeBoard board;
  ASSERT_TRUE(LoadRecordText(sent[4].Text, board));
  EXPECT_EQ(board.NoticeText, "Welcome");

  EXPECT_TRUE(HasStatus("User ann Full logged in"));
  // The other session must hear of the logon exactly once, and the record it gets must name this
  // session's handle and the user's id.
  auto changes = NoticesOf(*Log, bkConnections, ccUpdate);
  ASSERT_EQ(changes.size(), 1u);
  TEnumConnection record;
  ASSERT_TRUE(LoadRecordText(changes[0].Data, record));
  EXPECT_EQ(record.Session, session->Handle());
  EXPECT_EQ(record.UserId, id);
  OnServer([&] {
    EXPECT_EQ(session->User->LogonCount, 1);
    EXPECT_EQ(Server->Connections.FindBySession(session->Handle())->UserId, id);
  });
}

// One session runs all the rows in order, so each row starts from the count the row before it left
// behind.
TEST_F(Logon, FailuresAreCountedPerNameAndTheCountRestartsAfterASuccess) {
  NewUser("ann", "pw");
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);
  const std::string wrong = "User \"ann\" using wrong password";
  struct TStep {
    const char* Name;
    const char* Password;
    int32_t Code;
    uint16_t Error;
    std::string Text;
  };
  // The first three rows fail as ann with counts 1, 2 and 3; the third is where kLogonMayStart
  // turns into kLogonRefused and the text starts to name the count. An empty password counts like
  // any wrong one, and "PW" shows that case matters. Two failures as bob stay at "try again"
  // because his count began at 1.
  const TStep steps[] = {
      {"ann", "bad", kLogonMayStart, 2107, "Login failed (" + wrong + ") - try again"},
      {"ann", "", kLogonMayStart, 2107, "Login failed (" + wrong + ") - try again"},
      {"ann", "PW", kLogonRefused, 2107, "Login failed 3 times in a row (" + wrong + ")."},
      {"ann", "bad", kLogonRefused, 2107, "Login failed 4 times in a row (" + wrong + ")."},
      {"bob", "pw", kLogonMayStart, 2106, "Login failed (User \"bob\" not known) - try again"},  // a new name starts again
      {"bob", "pw", kLogonMayStart, 2106, "Login failed (User \"bob\" not known) - try again"},
      {"ann", "pw", kLogonUser, 0, ""},
      {"ann", "bad", kLogonMayStart, 2107, "Login failed (" + wrong + ") - try again"},  // counted from 1 again
  };
  for (const TStep& step : steps) {
    auto sent = Run(log, [&] { session->Logon(step.Name, step.Password, ""); });
    ASSERT_FALSE(sent.empty()) << step.Name << "/" << step.Password;
    if (step.Code == kLogonUser) {
      // A successful logon sends several messages, so only the first is looked at here; the full
      // sequence has its own test.
      EXPECT_EQ(sent[0].Code, kLogonUser);
      continue;
    }
    // A failed logon of a logged-on session first logs it off.
    if (sent[0].Code == kLoggedOff) sent.erase(sent.begin());
    // Once a possible kLoggedOff is removed, a failure consists of one message. Its number appears
    // twice, in Value and inside the error record, and both must agree with the row.
    ASSERT_EQ(sent.size(), 1u) << step.Text;
    EXPECT_EQ(sent[0].Code, step.Code) << step.Text;
    EXPECT_EQ(sent[0].Value, step.Error) << step.Text;
    TDoErrorRec rec = ErrorOf(sent[0]);
    EXPECT_EQ(rec.Code, step.Error);
    EXPECT_EQ(rec.Text, step.Text);
  }
  // The status line carries the bare reason, without the "Login failed" wrapping or the count that
  // the client is shown.
  EXPECT_TRUE(HasStatus("ann login attempt failed (" + wrong + ")"));
  // The last row failed on a session that ann had just logged on to, so nobody may be left logged
  // on.
  EXPECT_EQ(session->User, nullptr);
}

TEST_F(Logon, DisabledAccountsAndTheGuestTemplateAreRefusedInTheirOrder) {
  const int32_t dis = NewUser("dis", "pw");
  ChangeUser(dis, [](TEnumUser& u) { u.Flags |= ufDisabled; });
  AllowGuests(true);
  // Looked up after AllowGuests(true), which makes sure that the template account exists.
  const int32_t guest = UserId("guest");
  ASSERT_NE(guest, 0);
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);
  struct TStep {
    // Runs before the row's logon to change the server's state; an empty function tests false and
    // is skipped.
    std::function<void()> Before;
    const char* Name;
    const char* Password;
    int32_t Code;
    uint16_t Error;
    std::string Text;  // inside the refusal's "Login failed ..." wrapping
  };
  // For dis the password is judged first: a wrong one gives 2107, and the disabled mark is told
  // only to a caller with the right one. The guest rows count 1 and 2, pass over an invitation,
  // then reach 3 and are refused. Rows share the session and the changes of earlier Before steps,
  // so they cannot be reordered freely.
  const TStep steps[] = {
      {{}, "dis", "pw", kLogonMayStart, 2108, "Please contact your Administrator, user \"dis\" has been disabled"},
      {{}, "dis", "bad", kLogonMayStart, 2107, "User \"dis\" using wrong password"},
      // The guest template with its password set: only that password invites.
      {{}, "guest", "nope", kLogonMayStart, 2131, "Wrong password for guest account creation"},
      {{}, "guest", "nope", kLogonMayStart, 2131, "Wrong password for guest account creation"},
      {{}, "guest", "tavne", kGuestMayBeCreated, 0, ""},
      // The invitation was not counted: this is the third failure, not the fourth.
      {{}, "guest", "nope", kLogonRefused, 2131, "Wrong password for guest account creation"},
      // Without a template password any password invites.
      {[&] { OnServer([&] { ASSERT_TRUE(Server->SetUserPassword(guest, "")); }); }, "guest", "anything",
       kGuestMayBeCreated, 0, ""},
      {[&] { AllowGuests(false); }, "guest", "anything", kLogonRefused, 2139,
       "Administrator has disabled the anonymous guest account login facility"},
      {[&] {
         // Guests are allowed again first, as the row before switched them off; otherwise the
         // refusal could not be put down to the disabled mark.
         AllowGuests(true);
         ChangeUser(guest, [](TEnumUser& u) { u.Flags |= ufDisabled; });
       },
       "guest", "", kLogonRefused, 2140, "Please contact your Administrator, user \"guest\" has been disabled"},
  };
  for (const TStep& step : steps) {
    if (step.Before) step.Before();
    auto sent = Run(log, [&] { session->Logon(step.Name, step.Password, ""); });
    ASSERT_EQ(sent.size(), 1u) << step.Text;
    EXPECT_EQ(sent[0].Code, step.Code) << step.Text;
    EXPECT_EQ(sent[0].Value, step.Error) << step.Text;
    // An invitation is no error: its Value is 0, as checked above, and it carries no error record
    // to parse.
    if (step.Code == kGuestMayBeCreated) {
      EXPECT_TRUE(sent[0].Text.empty());
      continue;
    }
    TDoErrorRec rec = ErrorOf(sent[0]);
    EXPECT_EQ(rec.Code, step.Error);
    // Searched for rather than compared, because the wrapping differs with the count: "- try
    // again" at first, "times in a row" from the third failure on.
    EXPECT_NE(rec.Text.find(step.Text), std::string::npos) << rec.Text;
  }
}

// An account known by name only (mark 0x0004, as an import makes one,
// without a password) logs on with no password, nor takes one of its own;
// one that gave itself a password while that was possible is refused too.
// A password an administrator sets makes it an ordinary account.
TEST_F(Logon, AnAccountKnownByNameOnlyLogsOnOnlyOnceGivenAPassword) {
  const int32_t ghost = NewUser("ghost", "pw");
  const int32_t taken = NewUser("taken", "Own-pick1");
  // Assigns the flags instead of adding to them, so ufDeleted is the only one left, and empties
  // the password. The account taken below keeps its password and its other flags, which makes it
  // the case of someone who had already picked one.
  ChangeUser(ghost, [](TEnumUser& u) {
    u.Flags = ufDeleted;
    u.Password.clear();
  });
  ChangeUser(taken, [](TEnumUser& u) { u.Flags |= ufDeleted; });
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);
  struct TStep {
    const char* Name;
    const char* Password;
    const char* NewPassword;
    uint16_t Error;
  } steps[] = {
      {"ghost", "", "", 2108},      {"ghost", "", "Mine-now1", 2108}, {"ghost", "anything", "", 2107},
      {"taken", "Own-pick1", "", 2108},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(std::string(step.Name) + "/" + step.Password + "/" + step.NewPassword);
    auto sent = Run(log, [&] { session->Logon(step.Name, step.Password, step.NewPassword); });
    ASSERT_EQ(sent.size(), 1u);
    // The exact code is left open because ghost fails three times in a row, and the third failure
    // is answered with a different code from the first two.
    EXPECT_NE(sent[0].Code, kLogonUser);
    EXPECT_EQ(sent[0].Value, step.Error);
  }
  // Still empty, so the new password offered in the second row was not stored along the way.
  EXPECT_EQ(StoredPassword(ghost), "");

  OnServer([&] {
    // The recorder joins just before the password is set, so the single notice expected below
    // comes from that change and not from the setup.
    AddRecorder(900);  // another session's users list
    ASSERT_TRUE(Server->SetUserPassword(ghost, "Given-1"));
  });
  OnServer([&] {
    TEnumUser* user = nullptr;
    ASSERT_TRUE(Server->GetUser(ghost, user));
    // Setting a password also takes the ufDeleted mark away; this is what turns the account into
    // an ordinary one.
    EXPECT_EQ(user->Flags & ufDeleted, 0);
    Server->ReleaseUser(user);
  });
  EXPECT_EQ(NoticesOf(*Log, bkUsers, ccUpdate).size(), 1u) << "the lists hear of the account";
  EXPECT_EQ(Run(log, [&] { session->Logon("ghost", "Given-1", ""); })[0].Code, kLogonUser);
}

TEST_F(Logon, ANewPasswordGivenAtLogonReplacesTheOldOne) {
  const int32_t id = NewUser("ann", "pw");
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);
  EXPECT_EQ(Run(log, [&] { session->Logon("ann", "pw", "pw2"); })[0].Code, kLogonUser);
  const std::string stored = StoredPassword(id);
  // rfind with position 0 can match only at the very start, so this is a test for the prefix.
  // Together with the next line it shows that a hash was stored and not the new password itself.
  EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(stored.find("pw2"), std::string::npos);

  auto sent = Run(log, [&] { session->Logon("ann", "pw", ""); });
  // The session is still logged on from the first step, so the failed attempt logs it off before
  // it is answered.
  ASSERT_EQ(Codes(sent), (std::vector<int32_t>{kLoggedOff, kLogonMayStart}));
  EXPECT_EQ(sent[1].Value, 2107);
  // The failed attempt left nobody logged on, so no kLoggedOff comes first and message 0 is
  // already the account.
  EXPECT_EQ(Run(log, [&] { session->Logon("ann", "pw2", ""); })[0].Code, kLogonUser);
}

TEST_F(Logon, LogoffSendsItsReasonAndTheConnectionRecord) {
  NewUser("ann", "pw");
  AddRecorder(900);
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);
  // Without a user, Logoff is silent: no kLoggedOff is sent to the session.
  EXPECT_TRUE(Run(log, [&] { session->Logoff(); }).empty());  // nobody to log off

  struct TCase {
    TDoErrorRec Reason;
  };
  // The reason must reach the client unchanged, both when it is empty and when it has a number and
  // a text.
  const TCase cases[] = {{TDoErrorRec{}}, {TDoErrorRec{2159, 0, "Connection lost"}}};
  for (const TCase& c : cases) {
    Run(log, [&] { session->Logon("ann", "pw", ""); });
    {
      // The logon just made sent a connection notice of its own. It is dropped here, under the
      // lock that guards the list, so that the one notice counted below is the logoff's.
      std::lock_guard<std::mutex> guard(Log->Lock);
      Log->Notices.clear();
    }
    auto sent = Run(log, [&] { session->LogoffWithReason(c.Reason); });
    ASSERT_EQ(Codes(sent), (std::vector<int32_t>{kLoggedOff}));
    TDoErrorRec reason = ErrorOf(sent[0]);
    EXPECT_EQ(reason.Code, c.Reason.Code);
    EXPECT_EQ(reason.Text, c.Reason.Text);
    EXPECT_EQ(session->User, nullptr);
    auto changes = NoticesOf(*Log, bkConnections, ccUpdate);
    ASSERT_EQ(changes.size(), 1u);
    TEnumConnection record;
    ASSERT_TRUE(LoadRecordText(changes[0].Data, record));
    // The connection itself remains after a logoff; the other sessions see it with user id 0.
    EXPECT_EQ(record.UserId, 0);
  }
  EXPECT_TRUE(HasStatus("User ann Full logged off"));
}

TEST_F(Logon, TheFirstAdministratorIsMadeOnlyWhileThereIsNone) {
  std::shared_ptr<TMessageLog> logA, logB;
  TRecordedSession* a = NewSession(&logA);
  TRecordedSession* b = NewSession(&logB);
  bool needs = false;
  OnServer([&] { needs = Server->NeedsAdministrator(); });
  EXPECT_TRUE(needs);

  // The guest template the server makes itself leaves the database new,
  // but its name may not be taken.
  AllowGuests(true);
  OnServer([&] { needs = Server->NeedsAdministrator(); });
  EXPECT_TRUE(needs);
  // Mode 0 asks for the first administrator. A refusal comes back as kNeedsFirstAdmin with the
  // reason in Value, so the client can ask again.
  auto sent = Run(logA, [&] { a->LogonNewUser(NewAccount("guest"), "x", 0); });
  ASSERT_EQ(Codes(sent), (std::vector<int32_t>{kNeedsFirstAdmin}));
  EXPECT_EQ(sent[0].Value, 2123);
  EXPECT_EQ(ErrorOf(sent[0]).Text, "Login failed (User \"guest\" already exists) - try again");

  // A client may not make its first account disabled or a guest template,
  // nor hand it projects.
  TEnumUser wish;
  wish.UserName = "root";
  wish.FullName = "root Full";
  wish.Flags = ufDisabled | ufGuest;
  // 4242 stands for a project the client has no claim to. It is planted in one recent slot and as
  // the home folder, and the checks below look for it in the account the server sends back.
  wish.RecentProjects[3] = 4242;
  wish.HomeFolderId = 4242;
  sent = Run(logA, [&] { a->LogonNewUser(RecordText(wish), "rootpw", 0); });
  ASSERT_EQ(Codes(sent), (std::vector<int32_t>{kLogonUser, kFolioBillingLists, chBackupConfig}));
  TEnumUser root;
  ASSERT_TRUE(LoadRecordText(sent[0].Text, root));
  EXPECT_EQ(root.UserName, "root");
  EXPECT_EQ(root.Flags & (ufDisabled | ufGuest), 0);
  EXPECT_NE(root.HomeFolderId, 4242);
  EXPECT_EQ(std::count(root.RecentProjects.begin(), root.RecentProjects.end(), 4242), 0);
  bool isAdmin = false;
  OnServer([&] {
    // Asked of the server by the id from the reply, so being logged on is not taken as proof of
    // the rights.
    isAdmin = Server->IsAdministrator(root.Id);
    needs = Server->NeedsAdministrator();
  });
  EXPECT_TRUE(isAdmin);
  EXPECT_FALSE(needs);
  EXPECT_EQ(a->User->Id, root.Id);
  EXPECT_TRUE(HasStatus("New administrator root Full logged on"));
  EXPECT_EQ(StoredPassword(root.Id).rfind("$argon2id$", 0), 0u);

  // From now on nobody makes himself an administrator.
  sent = Run(logB, [&] { b->LogonNewUser(NewAccount("mallory"), "x", 0); });
  ASSERT_EQ(Codes(sent), (std::vector<int32_t>{kNeedsFirstAdmin}));
  // The code is the same as for the earlier refusal over the taken name; Value tells the two
  // apart.
  EXPECT_EQ(sent[0].Value, srverr::kAdministratorExists);
  EXPECT_EQ(UserId("mallory"), 0);
  EXPECT_EQ(b->User, nullptr);
  EXPECT_TRUE(HasStatus(std::string("New administrator mallory Full login attempt failed (") +
                        srverr::kAdministratorExistsText + ")"));

  struct TCase {
    std::string Record;
    uint16_t Mode;
    int32_t Code;
    uint16_t Error;  // 0: whatever the record reader says
  };
  // The answer's code follows the mode asked for: kNeedsFirstAdmin for 0, kGuestMayBeCreated for
  // 2, and plain chLogon for the unknown modes 1 and 3.
  const TCase refused[] = {
      {NewAccount("eve"), 1, chLogon, srverr::kNewAccountKindUnknown},
      {NewAccount("eve"), 3, chLogon, srverr::kNewAccountKindUnknown},
      {NewAccount("eve"), 2, kGuestMayBeCreated, srverr::kGuestNotOffered},
      {"not a record", 0, kNeedsFirstAdmin, 0},
  };
  for (const TCase& c : refused) {
    sent = Run(logB, [&] { b->LogonNewUser(c.Record, "x", c.Mode); });
    ASSERT_EQ(sent.size(), 1u) << c.Mode;
    EXPECT_EQ(sent[0].Code, c.Code) << c.Mode;
    if (c.Error) {
      EXPECT_EQ(sent[0].Value, c.Error) << c.Mode;
    } else {
      EXPECT_NE(sent[0].Value, 0);
    }
  }
  EXPECT_EQ(UserId("eve"), 0);
}

TEST_F(Logon, AGuestAccountNeedsTheTemplatesInvitationOnThatSession) {
  AllowGuests(true);
  int32_t guests = 0;
  OnServer([&] { guests = Server->GuestGroupId; });
  ASSERT_NE(guests, 0);
  std::shared_ptr<TMessageLog> log, otherLog;
  TRecordedSession* session = NewSession(&log);
  TRecordedSession* other = NewSession(&otherLog);

  auto sent = Run(log, [&] { session->LogonNewUser(NewAccount("visitor"), "v", 2); });
  // A refused guest account comes back under the same code as an invitation. The difference is in
  // Value, which is 0 for an invitation and an error number here.
  ASSERT_EQ(Codes(sent), (std::vector<int32_t>{kGuestMayBeCreated}));
  EXPECT_EQ(sent[0].Value, srverr::kGuestNotOffered);

  ASSERT_EQ(Codes(Run(log, [&] { session->Logon("guest", "tavne", ""); })), (std::vector<int32_t>{kGuestMayBeCreated}));
  // The invitation belongs to the session that received it.
  sent = Run(otherLog, [&] { other->LogonNewUser(NewAccount("intruder"), "i", 2); });
  EXPECT_EQ(sent[0].Value, srverr::kGuestNotOffered);

  sent = Run(log, [&] { session->LogonNewUser(NewAccount("visitor"), "v", 2); });
  ASSERT_EQ(Codes(sent), (std::vector<int32_t>{kLogonUser, kFolioBillingLists, chBackupConfig}));
  const int32_t visitor = UserId("visitor");
  ASSERT_NE(visitor, 0);
  // The new account must land in the guest group, not merely exist.
  OnServer([&] { EXPECT_TRUE(Server->Memberships->IsMember(visitor, guests)); });
  EXPECT_TRUE(HasStatus("New guest user visitor Full logged in"));

  // One invitation, one account.
  sent = Run(log, [&] { session->LogonNewUser(NewAccount("visitor2"), "v", 2); });
  // The visitor is still logged on, so the second request logs him off before it is refused; the
  // refusal is therefore message 1.
  ASSERT_EQ(Codes(sent), (std::vector<int32_t>{kLoggedOff, kGuestMayBeCreated}));
  EXPECT_EQ(sent[1].Value, srverr::kGuestNotOffered);

  // An invitation outlived by the guest setting is worth nothing.
  Run(log, [&] { session->Logon("guest", "tavne", ""); });
  // Switched off between invitation and use. The refusal then gives kGuestsNotAllowed rather than
  // kGuestNotOffered, which shows that the setting is looked at again when the account is asked
  // for.
  AllowGuests(false);
  sent = Run(log, [&] { session->LogonNewUser(NewAccount("late"), "l", 2); });
  ASSERT_EQ(Codes(sent), (std::vector<int32_t>{kGuestMayBeCreated}));
  EXPECT_EQ(sent[0].Value, srverr::kGuestsNotAllowed);
  EXPECT_EQ(UserId("late"), 0);
  EXPECT_EQ(UserId("intruder"), 0);
}

// A replay session has no client: its failed logon only counts in the report.
class ReplayLogon : public SessionTest {
 protected:
  // Stores each counted text in a vector it shares with the fixture, so the texts can still be
  // read when the journal is gone.
  struct TCountingJournal : TBriefcaseJournal {
    explicit TCountingJournal(std::shared_ptr<std::vector<std::string>> texts) : Texts(std::move(texts)) {}
    void CountError(const std::string& text) override { Texts->push_back(text); }
    std::shared_ptr<std::vector<std::string>> Texts;
  };
  void SetUp() override {
    // Starts from ServerTest::SetUp and starts the server itself, in order to put its own
    // MakeJournal in place through the callback. Each journal made gets the same Counted vector.
    ServerTest::SetUp();
    StartServer([this](TBrowserServer& server) {
      server.MakeJournal = [this] { return std::make_unique<TCountingJournal>(Counted); };
    });
  }
  std::shared_ptr<std::vector<std::string>> Counted = std::make_shared<std::vector<std::string>>();
};

TEST_F(ReplayLogon, AFailedLogonIsCountedWithItsText) {
  OnServer([&] {
    // The null TRPC pointer makes this a session without a client; the cast gives the null its
    // pointer type. The session ends with this lambda, while the counted text is checked
    // afterwards.
    auto replay = std::make_unique<TBrowserSClient>(*Server, static_cast<TRPC*>(nullptr));
    replay->Logon("nobody", "x", "");
    EXPECT_EQ(replay->User, nullptr);
  });
  ASSERT_EQ(Counted->size(), 1u);
  TDoErrorRec rec;
  ASSERT_TRUE(StrToErrorRec(Counted->front(), rec));
  EXPECT_EQ(rec.Code, srverr::kUserNotKnown);
  // Unlike the first failure of a client's session, the text has no "- try again", as there is
  // nobody to try.
  EXPECT_EQ(rec.Text, "Login failed (User \"nobody\" not known)");
}

}  // namespace
