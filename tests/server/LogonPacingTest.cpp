// Logons whose passwords are checked off the server thread: a repeating
// caller's growing wait, which holds only that caller's answer; the busy
// answer of a full check queue.
#include <algorithm>

#include "SessionTestUtil.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"

using namespace servertest;
using namespace std::chrono;

namespace {

class LogonPacing : public SessionTest {
 protected:
  // One logon on the session, waited for; how long its answer took.
  milliseconds TimedLogon(TRecordedSession* session, const std::string& name, const std::string& password) {
    const auto start = steady_clock::now();
    OnServer([&] { session->Logon(name, password, ""); });
    return duration_cast<milliseconds>(steady_clock::now() - start);
  }
  // A logon started on the server thread without waiting for its answer.
  void StartLogon(TRecordedSession* session, const std::string& name, const std::string& password) {
    Server->RunInThread([&] {
      session->Logon(name, password, "");
      return 1;
    });
  }
  // Work on the server thread, waited for, while logons it did not start
  // may still be in flight (OnServer would wait for them too).
  void RunOnly(const std::function<void()>& work) {
    Server->RunInThread([&] {
      work();
      return 1;
    });
  }
  static TDoErrorRec ErrorOf(const TMessage& m) {
    TDoErrorRec rec;
    EXPECT_TRUE(StrToErrorRec(m.Text, rec));
    return rec;
  }
};

TEST_F(LogonPacing, EachFailureDoublesTheWaitOfTheNextAttemptAndTheRightPasswordWorksAfterIt) {
  NewUser("ann", "pw");
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);
  // A failure is noted after its logon was sent and before its answer
  // arrives here, however late on a busy machine: the next attempt waits its
  // delay from that moment, so the waits are measured from the sends.
  // "At once": a password check (a tenth of a second, more on a busy
  // machine), far below the two seconds a held attempt would wait here.
  const milliseconds atOnce = TLogonDelays::DelayAfter(4) / 2;
  auto sent = steady_clock::now();
  EXPECT_LT(TimedLogon(session, "ann", "wrong"), atOnce);
  for (int failures = 1; failures <= 3; ++failures) {
    const auto previousSent = sent;
    sent = steady_clock::now();
    const milliseconds waited = TimedLogon(session, "ann", "wrong");
    EXPECT_GE(steady_clock::now() - previousSent, TLogonDelays::DelayAfter(failures)) << failures;
    EXPECT_LT(waited, TLogonDelays::DelayAfter(failures) + seconds(2)) << failures;
  }
  // The count of the protocol goes on as before: the fourth failure in a row is refused.
  EXPECT_EQ(log->All().back().Code, kLogonRefused);
  EXPECT_EQ(ErrorOf(log->All().back()).Code, srverr::kWrongPassword);

  // While the right password waits its turn, everybody else is served.
  log->Clear();
  StartLogon(session, "ann", "pw");
  const auto served = steady_clock::now();
  Server->RunInThread([] { return 1; });
  EXPECT_LT(steady_clock::now() - served, atOnce);
  ASSERT_TRUE(WaitFor([&] { return Server->LogonsInFlight.load() == 0; }, 30000));
  EXPECT_GE(steady_clock::now() - sent, TLogonDelays::DelayAfter(4));
  ASSERT_FALSE(log->All().empty());
  EXPECT_EQ(log->All().front().Code, kLogonUser);

  // Success forgets the failures: the next wrong password is answered at once.
  EXPECT_LT(TimedLogon(session, "ann", "wrong"), atOnce);
  EXPECT_EQ(log->All().back().Code, kLogonMayStart);
}

TEST_F(LogonPacing, AnotherNameIsNotHeldByTheFailuresOfTheFirst) {
  NewUser("ann", "pw");
  NewUser("bob", "pw");
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);
  for (int i = 0; i < 3; ++i) TimedLogon(session, "ann", "wrong");
  log->Clear();
  // Held, bob would wait the second that ann's next attempt waits.
  EXPECT_LT(TimedLogon(session, "bob", "pw"), TLogonDelays::DelayAfter(3) / 2);
  EXPECT_EQ(log->All().front().Code, kLogonUser);
}

// A name under attack holds up only itself: with six logons of ann from one
// address waiting out her long delay, bob from the same address is answered
// while every one of them still waits.
TEST_F(LogonPacing, AnotherNameFromTheAddressIsAnsweredWhileTheAttackedNameWaits) {
  NewUser("ann", "pw");
  NewUser("bob", "pw");
  RunOnly([&] {
    for (int i = 0; i < 8; ++i) Server->LogonDelays.NoteFailure("ann", "", TLogonDelays::TClock::now());
  });
  std::vector<std::shared_ptr<TMessageLog>> annLogs(6);
  std::vector<TRecordedSession*> annCallers;
  for (auto& log : annLogs) annCallers.push_back(NewSession(&log));
  std::shared_ptr<TMessageLog> bobLog;
  TRecordedSession* bob = NewSession(&bobLog);
  for (TRecordedSession* caller : annCallers) StartLogon(caller, "ann", "wrong");
  StartLogon(bob, "bob", "pw");
  ASSERT_TRUE(WaitFor([&] { return !bobLog->All().empty(); }, 20000)) << "bob waited behind ann";
  EXPECT_EQ(bobLog->All().front().Code, kLogonUser);
  for (auto& log : annLogs) EXPECT_TRUE(log->All().empty()) << "ann's logons still wait out her delay";
  // The callers leave: their checks go with them.
  RunOnly([&] {
    for (TRecordedSession* caller : annCallers) Server->FreeSession(caller->Handle());
  });
  ASSERT_TRUE(WaitFor([&] { return Server->LogonsInFlight.load() == 0; }, 30000));
}

// With the workers' queue full of checks that are due, a logon is answered
// "busy" - after a moment, so that a caller who asks again at once cannot
// spin on the answer - and nothing is counted against it.
TEST_F(LogonPacing, AFullCheckQueueAnswersBusyAfterAMomentAndCountsNoFailure) {
  NewUser("ann", "pw");
  NewUser("bob", "pw");
  std::shared_ptr<TMessageLog> logB;
  TRecordedSession* b = NewSession(&logB);
  FillPasswordChecks();
  const auto asked = steady_clock::now();
  StartLogon(b, "bob", "pw");
  EXPECT_TRUE(logB->All().empty()) << "not answered at once";
  ReleasePasswordChecks();
  ASSERT_TRUE(WaitFor([&] { return Server->LogonsInFlight.load() == 0; }, 30000));
  EXPECT_GE(steady_clock::now() - asked, TPasswordChecks::kBusyAnswerDelay);
  ASSERT_EQ(logB->All().size(), 1u);
  EXPECT_EQ(logB->All()[0].Code, kLogonMayStart);
  EXPECT_EQ(logB->All()[0].Value, srverr::kLogonBusy);
  EXPECT_EQ(ErrorOf(logB->All()[0]).Text, std::string("Login failed (") + srverr::kLogonBusyText + ") - try again");
  EXPECT_EQ(b->FailedLogons, 0);
  bool delayed = true;
  OnServer([&] { delayed = Server->LogonDelays.NotBefore("bob", "", steady_clock::now()) > steady_clock::now(); });
  EXPECT_FALSE(delayed) << "a busy answer grows no delay";
  // Once the queue has room, bob's logon goes through.
  logB->Clear();
  TimedLogon(b, "bob", "pw");
  EXPECT_EQ(logB->All().front().Code, kLogonUser);
}

// One address's attempts beyond its places wait in its line, holding no
// room in the workers' queue; a caller who leaves takes his check back at
// once, from the queue or from the line, and nobody is answered for him.
TEST_F(LogonPacing, AnAddressBeyondItsPlacesWaitsInLineAndALeavingCallersCheckIsDroppedAtOnce) {
  NewUser("ann", "pw");
  constexpr size_t kPlaces = TLogonLines::kPlacesPerAddress;
  std::vector<std::shared_ptr<TMessageLog>> logs(kPlaces + 2);
  std::vector<TRecordedSession*> callers;
  for (auto& log : logs) callers.push_back(NewSession(&log));
  // Each caller has failed once already (a name of its own that nobody
  // has): a connection's first attempt would take a place of its own.
  for (size_t c = 0; c < callers.size(); ++c) TimedLogon(callers[c], "nobody" + std::to_string(c), "wrong");
  for (auto& log : logs) log->Clear();
  // Without waiting for the answers, which do not come in this test.
  auto onServer = [&](const std::function<void()>& work) { RunOnly(work); };
  // Each caller tries a name of its own (one name has but one place), each
  // with a long wait: the checks stay parked for the whole test.
  auto nameOf = [](size_t i) { return "ann" + std::to_string(i); };
  onServer([&] {
    for (size_t c = 0; c < callers.size(); ++c)
      for (int i = 0; i < 8; ++i) Server->LogonDelays.NoteFailure(nameOf(c), "", TLogonDelays::TClock::now());
  });
  for (size_t c = 0; c < callers.size(); ++c) StartLogon(callers[c], nameOf(c), "wrong");
  size_t queued = 0, waiting = 0;
  auto look = [&] {
    onServer([&] {
      queued = Server->PasswordChecks->Queued();
      waiting = Server->LogonLines.Waiting("");  // in-process sessions have no peer address
    });
  };
  look();
  EXPECT_EQ(queued, kPlaces);
  EXPECT_EQ(waiting, 2u);
  EXPECT_EQ(Server->LogonsInFlight.load(), static_cast<int>(kPlaces));

  // A parked caller leaves: his check goes, the first in line takes its place.
  onServer([&] { Server->FreeSession(callers.front()->Handle()); });
  look();
  EXPECT_EQ(queued, kPlaces);
  EXPECT_EQ(waiting, 1u);
  // A waiting caller leaves: the line shortens, the queue stays.
  onServer([&] { Server->FreeSession(callers.back()->Handle()); });
  look();
  EXPECT_EQ(queued, kPlaces);
  EXPECT_EQ(waiting, 0u);
  EXPECT_EQ(Server->LogonsInFlight.load(), static_cast<int>(kPlaces));

  onServer([&] {
    for (size_t i = 1; i + 1 < callers.size(); ++i) Server->FreeSession(callers[i]->Handle());
  });
  look();
  EXPECT_EQ(queued, 0u);
  EXPECT_EQ(Server->LogonsInFlight.load(), 0);
  for (auto& log : logs) EXPECT_TRUE(log->All().empty()) << "nobody is answered for a caller who left";
}

// Hashing a password to store it takes a worker as a comparison does: with
// the only place of the queue taken, a new account and a password change
// are answered busy at once and change nothing; once there is room, both
// are hashed by the worker and stored.
TEST_F(LogonPacing, NewAccountsAndPasswordChangesAreHashedByTheWorkersAndAnsweredBusyWhenTheyAreFull) {
  std::shared_ptr<TMessageLog> firstLog;
  TRecordedSession* first = NewSession(&firstLog);
  TEnumUser wish;
  wish.UserName = "first";
  wish.FullName = "First Administrator";
  auto fillTheQueue = [&] { FillPasswordChecks(); };
  auto letGo = [&] { ReleasePasswordChecks(); };
  fillTheQueue();
  RunOnly([&] { first->LogonNewUser(RecordText(wish), "admin-pw", 0); });
  ASSERT_EQ(firstLog->All().size(), 1u);
  EXPECT_EQ(firstLog->All()[0].Code, kNeedsFirstAdmin);
  EXPECT_EQ(firstLog->All()[0].Value, srverr::kLogonBusy);
  EXPECT_EQ(ErrorOf(firstLog->All()[0]).Text, std::string("Login failed (") + srverr::kLogonBusyText + ") - try again");
  bool needs = false;
  RunOnly([&] { needs = Server->NeedsAdministrator(); });
  EXPECT_TRUE(needs) << "nothing was made";

  letGo();
  ASSERT_TRUE(WaitFor([&] { return Server->LogonsInFlight.load() == 0; }, 30000));
  firstLog->Clear();
  OnServer([&] { first->LogonNewUser(RecordText(wish), "admin-pw", 0); });
  ASSERT_FALSE(firstLog->All().empty());
  EXPECT_EQ(firstLog->All().front().Code, kLogonUser);
  ASSERT_NE(first->User, nullptr);
  const int32_t adminId = first->User->Id;

  // A password change meets the same rules.
  fillTheQueue();
  firstLog->Clear();
  RunOnly([&] { first->UserChangePassword(adminId, "changed-pw"); });
  ASSERT_EQ(firstLog->All().size(), 1u);
  EXPECT_EQ(firstLog->All()[0].Code & 0xFF, chError);
  EXPECT_EQ(firstLog->All()[0].Value, srverr::kLogonBusy);
  letGo();
  ASSERT_TRUE(WaitFor([&] { return Server->LogonsInFlight.load() == 0; }, 30000));
  std::shared_ptr<TMessageLog> checkLog;
  TRecordedSession* check = NewSession(&checkLog);
  TimedLogon(check, "first", "admin-pw");
  EXPECT_EQ(checkLog->All().front().Code, kLogonUser) << "the busy change left the password alone";

  firstLog->Clear();
  OnServer([&] { first->UserChangePassword(adminId, "changed-pw"); });
  for (const TMessage& m : firstLog->All()) EXPECT_NE(m.Code & 0xFF, chError) << m.Text;
  checkLog->Clear();
  TimedLogon(check, "first", "changed-pw");  // logs the earlier logon off first
  const std::vector<TMessage> answers = checkLog->All();
  EXPECT_TRUE(std::any_of(answers.begin(), answers.end(), [](const TMessage& m) { return m.Code == kLogonUser; }));
}

}  // namespace
