// The main window's access-time limits against a fake window on a test
// clock: records built here (the server's moment, the zone of Berlin with
// its summer time rule, grids with closed half hours) arrive as hub event 46
// under the current request id; the notices are answered by the scripted
// answerer, which can also deliver a new reply while a notice is showing.
#include "browser/session/AccessTimeGuard.h"

#include <gtest/gtest.h>

#include <QMessageBox>

#include "ProjectTestFakes.h"
#include "core/HookIds.h"
#include "server/RecordBlobs.h"
#include "server/TimeZonesTz.h"
#include "ui/forms/FBase.h"

namespace {

constexpr int32_t kGuardUser = 7;

// Takes UTC on a day in January 2025. Nothing here carries over midnight: Berlin hour 0 would
// arrive as hour -1 of the same day, so callers keep to hour 1 or later. A moment that can't be
// encoded fails the running test and comes back as 0.
double GuardMoment(int day, int hour, int minute) {
  TDateFields f;
  f.Year = 2025, f.Month = 1, f.Day = day, f.Hour = hour, f.Minute = minute;
  double t = 0;
  EXPECT_TRUE(TryEncodeDateTime(f, t));
  return t;
}

// Wednesday 8 January 2025 (day 3 of the grid), Berlin wall time; UTC is an
// hour behind in winter.
double BerlinWednesday(int hour, int minute) { return GuardMoment(8, hour - 1, minute); }

// The fixture is itself the guard's port, so whatever the guard arms or closes lands in Timers and
// Steps. Time moves only when a test advances Timers; the callback set in SetUp then leads back
// into the guard, which may show a notice before Advance returns.
class AccessGuard : public testing::Test, public IAccessTimePort {
 protected:
  void SetUp() override {
    // Must equal the user id in the records from Rules, since a reply for another user is ignored.
    Client.User.Id = kGuardUser;
    Project.Id = 5;
    Project.Kind = 3;
    Project.Name = "Apollo";
    Timers.OnTimer = [this](int id) {
      if (id == TAccessTimeGuard::kWarningTimer) Guard.AccessWarning();
      if (id == TAccessTimeGuard::kExpiryTimer) Guard.AccessExpired();
    };
  }
  // An answer left unused by one test must not reply to a notice of the next.
  void TearDown() override { ClearModalAnswers(); }

  // IAccessTimePort
  void SetTimer(int id, int ms) override { Timers.Set(id, ms); }
  void KillTimer(int id) override { Timers.Kill(id); }
  const TEnumProject* OpenProjectRecord() const override { return Open ? &Project : nullptr; }
  // Clearing Open makes OpenProjectRecord return null from here on, as after a real close.
  void CloseProject() override {
    Steps.push_back("CloseProject");
    Open = false;
  }
  void ShowNewProjectWizard() override { Steps.push_back("Wizard"); }

  // Rules for the user at the server's moment `utc`, every slot open but the
  // listed (day, slot) ones.
  static TUserAccessTimes Rules(double utc, std::initializer_list<std::pair<int, int>> closed, int32_t user = kGuardUser) {
    TUserAccessTimes rules;
    rules.UserId = user;
    rules.ServerUtcTime = utc;
    rules.TimeZoneName = "Europe/Berlin";
    // POSIX offsets count westward, so CET-1 is one hour ahead of UTC. The January dates used here
    // lie outside the March to October summer time, which is why one fixed hour is enough in
    // BerlinWednesday.
    EXPECT_TRUE(ParsePosixTimeZone("CET-1CEST,M3.5.0,M10.5.0/3", rules.TimeZone));
    // One bit per half hour, set meaning open. Closed slots are cut only from WorkTimes;
    // PersonalTimes stays fully open. Slot 24 starts at 12:00, slot 25 at 12:30 and slot 28 at
    // 14:00.
    rules.WorkTimes.fill(0xFF);
    rules.PersonalTimes.fill(0xFF);
    for (auto [day, slot] : closed) WeekMapSet(rules.WorkTimes, day, slot, false);
    return rules;
  }
  // A new request and its answer.
  void Answer(const TUserAccessTimes& rules) {
    // The request comes first because it changes the id; a reply under the previous id would be
    // dropped.
    Guard.RequestAccessTimes(true);
    Guard.AccessTimesEvent(chAccessTimes, Guard.RequestId(), RecordText(rules));
  }

  projtest::TTestTimers Timers;
  projtest::TRecordingBrowserClient Client;
  TEnumProject Project;
  bool Open = true;
  std::vector<std::string> Steps;
  // Declared last, so that the client and timers it works with are built before it and destroyed
  // after it.
  TAccessTimeGuard Guard{*this, Client};
};

}  // namespace

TEST_F(AccessGuard, WhenTheWarningComes) {
  constexpr int64_t kHour = 3600000;
  // The warning is due five minutes before the next closed slot, but not sooner than 1000 ms from
  // the reply. From 12:00 to slot 28 are 7200000 ms, less 300000 gives 6900000. At 12:27 only
  // three minutes are left, and at 12:10 slot 24 is already closed, so both give 1000.
  struct TCase {
    const char* Name;
    double Utc;
    std::vector<std::pair<int, int>> Closed;
    bool Administrator;
    int Warning;  // -1: no timer
  } cases[] = {
      {"fully allowed", BerlinWednesday(12, 0), {}, false, -1},
      {"two hours left", BerlinWednesday(12, 0), {{3, 28}}, false, static_cast<int>(2 * kHour - 300000)},
      {"three minutes left: at once", BerlinWednesday(12, 27), {{3, 25}}, false, 1000},
      {"a slot without access", BerlinWednesday(12, 10), {{3, 24}}, false, 1000},
      {"Administration is never limited", BerlinWednesday(12, 10), {{3, 24}}, true, -1},
  };
  for (const auto& c : cases) {
    projtest::TRecordingBrowserClient client;
    client.User.Id = kGuardUser;
    if (c.Administrator) projtest::MakeAdministrationMember(client, kGuardUser);
    projtest::TTestTimers timers;
    // Each case has its own port, timers and guard, so no timer armed by one case can satisfy the
    // next.
    struct TPort : IAccessTimePort {
      projtest::TTestTimers& T;
      const TEnumProject& P;
      TPort(projtest::TTestTimers& t, const TEnumProject& p) : T(t), P(p) {}
      void SetTimer(int id, int ms) override { T.Set(id, ms); }
      void KillTimer(int id) override { T.Kill(id); }
      const TEnumProject* OpenProjectRecord() const override { return &P; }
      void CloseProject() override {}
      void ShowNewProjectWizard() override {}
    } port(timers, Project);
    TAccessTimeGuard guard(port, client);
    TUserAccessTimes rules = Rules(c.Utc, {});
    // Closed here because a vector can't be passed as the initializer_list that Rules takes.
    for (auto [day, slot] : c.Closed) WeekMapSet(rules.WorkTimes, day, slot, false);
    guard.RequestAccessTimes(true);
    const projtest::TApiCall* asked = client.Last("UserGetAccessTimes");
    // Holds for the Administration case too: a direct request is still sent, and the exemption
    // shows only in the reply arming no timer.
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->A, kGuardUser);
    EXPECT_EQ(asked->B, 0) << "project 0: every project";
    EXPECT_EQ(asked->C, guard.RequestId());
    guard.AccessTimesEvent(chAccessTimes, guard.RequestId(), RecordText(rules));
    EXPECT_EQ(timers.Interval(TAccessTimeGuard::kWarningTimer), c.Warning) << c.Name;
    EXPECT_FALSE(timers.Running(TAccessTimeGuard::kExpiryTimer)) << c.Name;
  }
}

TEST_F(AccessGuard, ThreeMinutesLeftWarnsThenClosesTheProjectFiveMinutesLaterAndOffersTheWizard) {
  Answer(Rules(BerlinWednesday(12, 27), {{3, 25}}));
  std::string warningCaption, warningText, expiredCaption, expiredText;
  // Scripted before the clock moves, because the notice opens and is answered inside Advance.
  AnswerNextModal([&](QDialog& form) {
    warningCaption = form.windowTitle().toStdString();
    warningText = static_cast<QMessageBox&>(form).text().toStdString();
    return QMessageBox::Ok;
  });
  Timers.Advance(1000);
  EXPECT_EQ(warningCaption, "Access Time Warning");
  EXPECT_EQ(warningText, "You have 5 minutes remaining before access expires...");
  EXPECT_FALSE(Timers.Running(TAccessTimeGuard::kWarningTimer));
  EXPECT_EQ(Timers.Interval(TAccessTimeGuard::kExpiryTimer), 300000);

  AnswerNextModal([&](QDialog& form) {
    expiredCaption = form.windowTitle().toStdString();
    expiredText = static_cast<QMessageBox&>(form).text().toStdString();
    return QMessageBox::Ok;
  });
  // One millisecond short of the expiry, to pin the limit from both sides.
  Timers.Advance(299999);
  EXPECT_TRUE(Steps.empty());
  Timers.Advance(1);
  EXPECT_EQ(expiredCaption, "Access Time Expired");
  EXPECT_EQ(expiredText, "Your access time has expired - project Apollo will be closed...");
  EXPECT_EQ(Steps, (std::vector<std::string>{"CloseProject", "Wizard"}));
  EXPECT_FALSE(Timers.Running(TAccessTimeGuard::kExpiryTimer));
}

TEST_F(AccessGuard, AReplyLiftingTheLimitClosesTheShowingWarningWithCancel) {
  Answer(Rules(BerlinWednesday(12, 10), {{3, 24}}));
  int result = 0;
  AnswerNextModal([&](QDialog&) {
    EXPECT_NE(Guard.ShowingNotice(), nullptr);
    // Runs nested inside the warning's own modal call, so the guard handles a reply while its
    // timer handler is still waiting for the notice.
    Answer(Rules(BerlinWednesday(12, 11), {}));  // the administrator opened the week meanwhile
    result = Guard.ShowingNotice() ? Guard.ShowingNotice()->result() : -1;
    // The Cancel set by the reply has to outlast this Ok, otherwise the expiry timer would start.
    return QMessageBox::Ok;
  });
  Timers.Advance(1000);
  EXPECT_EQ(result, QMessageBox::Cancel);
  EXPECT_FALSE(Timers.Running(TAccessTimeGuard::kWarningTimer));
  EXPECT_FALSE(Timers.Running(TAccessTimeGuard::kExpiryTimer)) << "Cancel: no expiry follows";
  Timers.Advance(600000);
  EXPECT_TRUE(Steps.empty());
}

TEST_F(AccessGuard, OlderRepliesOtherUsersAndUnreadableRecordsChangeNothing) {
  projtest::TReportedErrors reported;
  Guard.RequestAccessTimes(true);
  const uint32_t older = Guard.RequestId();
  Guard.RequestAccessTimes(true);
  // Would warn after 1000 ms if accepted, so a timer that isn't running proves the reply was
  // dropped.
  const TUserAccessTimes closed = Rules(BerlinWednesday(12, 10), {{3, 24}});
  Guard.AccessTimesEvent(chAccessTimes, older, RecordText(closed));
  EXPECT_FALSE(Timers.Running(TAccessTimeGuard::kWarningTimer)) << "an older request's answer";
  Guard.AccessTimesEvent(chAccessTimes, Guard.RequestId(), RecordText(Rules(BerlinWednesday(12, 10), {{3, 24}}, 99)));
  EXPECT_FALSE(Timers.Running(TAccessTimeGuard::kWarningTimer)) << "another user's times";
  const std::string bytes = RecordText(closed);
  for (const std::string& bad : {std::string("garbage"), bytes.substr(0, bytes.size() / 2), std::string()}) {
    Guard.AccessTimesEvent(chAccessTimes, Guard.RequestId(), bad);
    EXPECT_FALSE(Timers.Running(TAccessTimeGuard::kWarningTimer));
  }
  // One error for each unreadable record; the outdated reply and the other user's were dropped
  // without a report.
  EXPECT_EQ(reported.Errors.size(), 3u);
  // The same id still works, so unreadable replies don't use up the request.
  Guard.AccessTimesEvent(chAccessTimes, Guard.RequestId(), RecordText(closed));
  EXPECT_EQ(Timers.Interval(TAccessTimeGuard::kWarningTimer), 1000);

  Open = false;  // no project open: nothing to limit
  Guard.AccessTimesEvent(chAccessTimes, Guard.RequestId(), RecordText(Rules(BerlinWednesday(12, 0), {{3, 28}})));
  // The warning armed just before must be gone as well: a reply without an open project still
  // stops the running timer.
  EXPECT_FALSE(Timers.Running(TAccessTimeGuard::kWarningTimer));
}

TEST_F(AccessGuard, AMembershipChangeKillsBothTimersAndAsksAgain) {
  Answer(Rules(BerlinWednesday(12, 10), {{3, 24}}));
  AnswerNextModal(QMessageBox::Ok);
  Timers.Advance(1000);
  ASSERT_TRUE(Timers.Running(TAccessTimeGuard::kExpiryTimer));
  Answer(Rules(BerlinWednesday(12, 0), {{3, 28}}));  // a new answer while expiry runs arms no warning
  EXPECT_FALSE(Timers.Running(TAccessTimeGuard::kExpiryTimer)) << "a new answer kills both timers first";
  EXPECT_TRUE(Timers.Running(TAccessTimeGuard::kWarningTimer));

  // Counted from here, so that the requests made by Answer don't matter below.
  const int asked = Client.Count("UserGetAccessTimes");
  Guard.MembershipsEvent(0x0100 | hidMemberships, 0, {});
  // The client only records the new request and no reply is delivered, so nothing arms the timers
  // again.
  EXPECT_FALSE(Timers.Running(TAccessTimeGuard::kWarningTimer));
  EXPECT_FALSE(Timers.Running(TAccessTimeGuard::kExpiryTimer));
  ASSERT_EQ(Client.Count("UserGetAccessTimes"), asked + 1);
  EXPECT_EQ(Client.Last("UserGetAccessTimes")->X, 0) << "asked again synchronously";

  Guard.MembershipsEvent(0x0F00 | hidMemberships, 0, {});
  ASSERT_EQ(Client.Count("UserGetAccessTimes"), asked + 2);
  EXPECT_EQ(Client.Last("UserGetAccessTimes")->X, 1) << "the end of the download asks asynchronously";

  // Joined before the event, as the guard decides while handling it whether to ask.
  projtest::MakeAdministrationMember(Client, kGuardUser);
  Guard.MembershipsEvent(0x0000 | hidMemberships, 0, {});
  EXPECT_EQ(Client.Count("UserGetAccessTimes"), asked + 2) << "Administration is not asked";
}
