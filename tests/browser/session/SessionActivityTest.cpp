// The user's activity, the modal bracket, the upload of the project times
// and the inactivity pause, against a fake window on a test clock and the
// client API with its requests recorded.
#include "browser/session/SessionActivity.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <memory>

#include "ProjectTestFakes.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumConnections.h"
#include "ui/forms/FBase.h"

namespace {

// The port, the recorded client and the connection record share this handle, so the session's own
// record can be told apart and the flag requests can be checked against it.
constexpr uint32_t kOwnSession = 42;

// The fixture is itself the port handed to the object under test. Its public fields are the
// window's state: a test changes one and the next call reads it, while timer, colour and activity
// calls are kept in the same fields for checking.
class Activity : public testing::Test, public ISessionActivityPort {
 protected:
  void SetUp() override {
    Client.User.Id = 7;
    Client.SessionHandle = kOwnSession;
    // Advancing the test clock fires timers through this callback, which sends each id to its
    // handler as a window's timer message would. Without it, Advance would move the time but run
    // no check and no upload.
    Timers.OnTimer = [this](int id) {
      if (id == TSessionActivity::kInactivityTimer) Watch.CheckInactivity();
      if (id == TSessionActivity::kUploadTimer) Watch.SendActiveTime();
    };
  }
  void TearDown() override { ClearModalAnswers(); }

  // Merges a record carrying the session's own handle and user id. The flags passed in are the
  // bits already set on the connection, which a pause has to keep.
  void AddOwnConnection(uint16_t flags = 0) {
    auto own = std::make_unique<TEnumConnection>();
    own->Session = kOwnSession;
    own->UserId = 7;
    own->StatusFlags = flags;
    Client.Connections.Merge(std::move(own));
  }

  // ISessionActivityPort
  void SetTimer(int id, int ms) override { Timers.Set(id, ms); }
  void KillTimer(int id) override { Timers.Kill(id); }
  bool CollaborationWindowActive() const override { return CollaborationActive; }
  bool ApplicationActive() const override { return AppActive; }
  bool LogonDialogActive() const override { return LogonActive; }
  int64_t LastInputStamp() const override { return LastInput; }
  int64_t SteadyNow() const override { return Timers.Now; }
  void ActivityChanged(bool active) override { Published.push_back(active); }
  void SetSecondHandColour(uint32_t rgb) override { SecondHand = rgb; }
  double ClockActiveTime() const override { return ActiveDays; }
  double ClockPausedTime() const override { return PausedDays; }
  bool UserProjectStateLoaded() const override { return StateLoaded; }

  projtest::TTestTimers Timers;
  projtest::TRecordingBrowserClient Client;
  bool CollaborationActive = false, AppActive = true, LogonActive = false, StateLoaded = true;
  int64_t LastInput = 0;
  double ActiveDays = 0, PausedDays = 0;
  uint32_t SecondHand = 0;
  std::vector<bool> Published;
  // Declared last because it holds references to the fixture and the client: the fields above are
  // built before it and destroyed after it.
  TSessionActivity Watch{*this, Client};
};

}  // namespace

// The first row satisfies the conditions together and each later row breaks exactly one, so a
// failing row names the condition that was ignored.
TEST_F(Activity, TheUserIsActiveOnlyWhenAllFiveConditionsHold) {
  struct TCase {
    const char* Name;
    bool Collaboration, Project, App, Suspended, Modal, Active;
  } cases[] = {
      {"all hold", false, true, true, false, false, true},
      {"collaboration window in front", true, true, true, false, false, false},
      {"no project", false, false, true, false, false, false},
      {"application inactive", false, true, false, false, false, false},
      {"system suspended", false, true, true, true, false, false},
      {"a modal dialog", false, true, true, false, true, false},
  };
  for (const auto& c : cases) {
    CollaborationActive = c.Collaboration;
    Client.CurrentProjectId = c.Project ? 5 : 0;
    AppActive = c.App;
    Watch.SetSystemSuspended(c.Suspended);
    // The bracket is opened before the check and closed at the end of the same row, so the modal
    // depth is 0 again for whatever row follows.
    if (c.Modal) Watch.BeginModal();
    EXPECT_EQ(Watch.IsUserActive(), c.Active) << c.Name;
    Watch.UpdateActivity();
    EXPECT_EQ(Published.back(), c.Active) << c.Name;
    if (c.Modal) Watch.EndModal();
  }
}

// Firing the event with 1 opens a bracket and with -1 closes one, so the depth here runs 1, 2, 1,
// 0 and then stays at 0.
TEST_F(Activity, TheModalBracketStopsAndRestartsTheUploadTimerThroughTheModalStateEvent) {
  // An interval of 2 means two units of 30 seconds, hence the 60000 ms expected below.
  Watch.SetActiveTimeInterval(2);
  Client.CurrentProjectId = 5;
  Watch.StartUploadTimer();
  THooks hub(MainHubFirst, MainHubLast);
  hub.AddHook(hkModalState, &Watch, &TSessionActivity::ModalStateEvent);
  hub.Fire(hkModalState, 1);
  EXPECT_FALSE(Timers.Running(TSessionActivity::kUploadTimer));
  EXPECT_EQ(Watch.ModalDepth(), 1);
  EXPECT_FALSE(Published.back());
  // Nests a second bracket. The first -1 then brings the depth from 2 to 1, and the upload timer
  // already runs again although a dialog is still open.
  hub.Fire(hkModalState, 1);
  hub.Fire(hkModalState, -1);
  EXPECT_EQ(Timers.Interval(TSessionActivity::kUploadTimer), 60000) << "restarted by every EndModal";
  hub.Fire(hkModalState, -1);
  EXPECT_EQ(Watch.ModalDepth(), 0);
  EXPECT_TRUE(Published.back());
  // An unmatched close must not take the depth below 0, or the next dialog would only bring it
  // back to 0 and the user would count as active behind it.
  hub.Fire(hkModalState, -1);
  EXPECT_EQ(Watch.ModalDepth(), 0) << "-1 at 0 stays 0";

  // Removes the timer left running by the last close, so that a timer seen at the end could only
  // come from the EndModal made without a project.
  Timers.Kill(TSessionActivity::kUploadTimer);
  Client.CurrentProjectId = 0;
  Watch.BeginModal();
  Watch.EndModal();
  EXPECT_FALSE(Timers.Running(TSessionActivity::kUploadTimer)) << "no project: not restarted";
}

TEST_F(Activity, UploadIntervalFollowsTheServersSetting) {
  // The setting counts half minutes: 15 gives 450000 ms. Above 20 it is held at 600000, and 0 or a
  // negative number falls back to 450000. INT32_MAX has to be capped before the multiplication,
  // since the product would not fit in 32 bits.
  const std::pair<int32_t, int> cases[] = {{1, 30000}, {15, 450000}, {20, 600000}, {21, 600000},
                                           {0, 450000}, {-3, 450000}, {INT32_MAX, 600000}};
  for (auto [n, ms] : cases) {
    Watch.SetActiveTimeInterval(n);
    EXPECT_EQ(Watch.ActiveTimeInterval(), ms) << n;
  }
}

TEST_F(Activity, ActiveTimeIsUploadedOnlyWithTheStateAndNeverAsZero) {
  Client.CurrentProjectId = 5;
  ActiveDays = 0;
  PausedDays = 0.25;
  Watch.SendActiveTime();
  const projtest::TApiCall* sent = Client.Last("UserActiveTimeUpdate");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->A, 7);
  EXPECT_EQ(sent->B, 5);
  // Times are in days, so one second is 1/86400.
  EXPECT_DOUBLE_EQ(sent->X, 1.0 / 86400) << "an active time of 0 goes up as one second";
  EXPECT_DOUBLE_EQ(sent->Y, 0.25);
  ActiveDays = 0.5;
  Watch.SendActiveTime();
  EXPECT_DOUBLE_EQ(Client.Last("UserActiveTimeUpdate")->X, 0.5);

  // Two sends that must be dropped: first with a project but no loaded state, then with the state
  // but no project. The count stays at the two uploads made above.
  StateLoaded = false;
  Watch.SendActiveTime();
  Client.CurrentProjectId = 0;
  StateLoaded = true;
  Watch.SendActiveTime();
  EXPECT_EQ(Client.Count("UserActiveTimeUpdate"), 2);

  double active = 0, open = 0;
  // The open time is the active time plus the paused time: 0.5 + 0.25 = 0.75 days.
  Watch.GetSessionTimes(active, open);
  EXPECT_DOUBLE_EQ(active, 0.5);
  EXPECT_DOUBLE_EQ(open, 0.75);
}

TEST_F(Activity, IdleUpToTheLimitPausesTheSessionBehindTheNotice) {
  // Bit 2 is set beforehand to show that the pause touches bit 0 alone: 0x0004 becomes 0x0005 and
  // then 0x0004 again.
  AddOwnConnection(0x0004);
  Client.CurrentProjectId = 5;
  Client.User.IdleMinutes = 2;
  Watch.ArmInactivityTimer(2);
  EXPECT_EQ(Timers.Interval(TSessionActivity::kInactivityTimer), 20000);

  std::string caption, text;
  bool pausedWhileShowing = false, activeWhileShowing = true;
  int suspendedWhileShowing = 0;
  int32_t flagsWhileShowing = 0;
  // The notice is modal, so the paused state exists only while this callback runs. The values are
  // copied out here and checked after the timer call has returned.
  AnswerNextModal([&](QDialog& form) {
    caption = form.windowTitle().toStdString();
    text = static_cast<QMessageBox&>(form).text().toStdString();
    pausedWhileShowing = Watch.PausedForInactivity();
    activeWhileShowing = Watch.IsUserActive();
    suspendedWhileShowing = Watch.Watcher().SuspendCount();
    flagsWhileShowing = static_cast<int32_t>(Client.Last("ConnectionSetFlags")->B);
    return QMessageBox::Ok;
  });
  // Five ticks of 20 seconds make 100 seconds idle, below the limit of 2 minutes: the second hand
  // changes colour but no flags are sent.
  Timers.Advance(100000);
  EXPECT_EQ(Client.Count("ConnectionSetFlags"), 0);
  EXPECT_EQ(SecondHand, TSessionActivity::kAqua);
  Timers.Advance(20000);  // 120 s idle
  EXPECT_EQ(caption, "Inactivity Timeout");
  EXPECT_EQ(text, "Your project session/billing time is paused...");
  EXPECT_TRUE(pausedWhileShowing);
  EXPECT_FALSE(activeWhileShowing);
  EXPECT_EQ(suspendedWhileShowing, 2) << "by the check and by the pause";
  EXPECT_EQ(flagsWhileShowing, 0x0005);
  // One request sets the flag when the notice opens, the other clears it when the notice closes.
  ASSERT_EQ(Client.Count("ConnectionSetFlags"), 2);
  EXPECT_EQ(Client.Last("ConnectionSetFlags")->A, kOwnSession);
  EXPECT_EQ(Client.Last("ConnectionSetFlags")->B, 0x0004) << "closing the notice clears bit 0";
  EXPECT_FALSE(Watch.PausedForInactivity());
  EXPECT_EQ(Watch.Watcher().SuspendCount(), 0);
  EXPECT_TRUE(Published.back());

  // Moving the input stamp up to the present restarts the idle count, so the next tick sees only
  // 20 seconds and turns the hand silver.
  LastInput = Timers.Now;  // a key press
  Timers.Advance(20000);
  EXPECT_EQ(SecondHand, TSessionActivity::kSilver);
}

// Each row removes one precondition of the notice. The colour depends on idle time alone: silver
// at 20 seconds, aqua at 40.
TEST_F(Activity, NoNoticeWithoutALimitOrAnActiveUserButTheSecondHandTurnsAqua) {
  AddOwnConnection();
  Client.CurrentProjectId = 5;
  struct TCase {
    const char* Name;
    int32_t Minutes;
    bool Logon, Collaboration;
    int32_t User;
  } cases[] = {
      {"limit 0", 0, false, false, 7},
      {"the logon dialog is active", 2, true, false, 7},
      {"the collaboration window is in front", 2, false, true, 7},
      {"nobody logged on", 2, false, false, 0},
  };
  for (const auto& c : cases) {
    Client.User.IdleMinutes = c.Minutes;
    Client.User.Id = c.User;
    LogonActive = c.Logon;
    CollaborationActive = c.Collaboration;
    // Starts each row with no idle time; otherwise the time advanced in the row before would make
    // its first tick aqua.
    LastInput = Timers.Now;
    SecondHand = 0;
    Watch.ArmInactivityTimer(c.Minutes);
    Timers.Advance(20000);
    EXPECT_EQ(SecondHand, TSessionActivity::kSilver) << c.Name;
    Timers.Advance(20000);
    EXPECT_EQ(SecondHand, TSessionActivity::kAqua) << c.Name;
    // Brings the idle time to 240 seconds, twice the 2-minute limit, so a notice that was merely
    // late would show up as well.
    Timers.Advance(200000);
    EXPECT_EQ(Client.Count("ConnectionSetFlags"), 0) << c.Name;
    EXPECT_EQ(ClearModalAnswers(), 0u) << c.Name;
    Watch.DisarmInactivityTimer();
    EXPECT_FALSE(Timers.Running(TSessionActivity::kInactivityTimer));
  }
}

TEST_F(Activity, UserBusyPausesAndResumesAlsoWithoutAConnectionRecord) {
  Watch.ArmInactivityTimer(10);
  // The high byte carries the request and the low byte the hook id: 0x80 pauses and 0x81 resumes.
  Watch.UserBusyEvent(0x8000 | hkUserBusy, 0, {});
  EXPECT_EQ(Watch.Watcher().SuspendCount(), 1) << "no connection record: still suspended";
  EXPECT_EQ(Client.Count("ConnectionSetFlags"), 0);
  Watch.UserBusyEvent(0x8100 | hkUserBusy, 0, {});
  Watch.UserBusyEvent(0x8100 | hkUserBusy, 0, {});
  EXPECT_EQ(Watch.Watcher().SuspendCount(), 0) << "Resume at 0 stays 0";

  // With a record present the same pair of events also sends the flags, bit 0 set by the pause and
  // cleared by the resume.
  AddOwnConnection();
  Watch.UserBusyEvent(0x8000 | hkUserBusy, 0, {});
  EXPECT_EQ(Client.Last("ConnectionSetFlags")->B, 1);
  Watch.UserBusyEvent(0x8100 | hkUserBusy, 0, {});
  EXPECT_EQ(Client.Last("ConnectionSetFlags")->B, 0);
}
