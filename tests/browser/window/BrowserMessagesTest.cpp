// The main window's messages, timers and hub events.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <thread>

#include "WindowFirstUser.h"
#include "WindowTestSupport.h"
#include "analysis/EncryptedPage.h"
#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/window/WindowChrome.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/MessageDlgRequest.h"
#include "ui/forms/WindowTimers.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "documents/crypt/FDecryptURLPassword.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "rpc/orpc.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/controls/EllipsisLabel.h"

namespace {

// Builds a started window for each test, with a manual clock for its timers. Tests feed the window
// through Hub() or HandleMessage and read the effects from Calls(), the log of what reached the
// logic.
class BrowserMessages : public testing::Test {
 protected:
  void SetUp() override {
    TBrowserForm::TOptions options;
    options.Clock = &clock;
    window = std::make_unique<TTestBrowserWindow>(false, std::move(options));
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Form().StartupContinued(); }, 10000));
    // Forgets the calls made during start-up, so that tests can compare the whole list.
    window->Calls.clear();
  }
  void TearDown() override {
    window.reset();
    ProcessMessages();
  }
  TBrowserForm& Form() { return *window->Form; }
  THooks& Hub() { return Form().Hooks(); }
  std::vector<std::string>& Calls() { return window->Calls; }

  // Declared before the window, and so destroyed after it, because the window's options keep a
  // pointer to this clock.
  TManualTimerClock clock;
  std::unique_ptr<TTestBrowserWindow> window;
};

// Packs a server configuration into the text form in which it arrives with chServerConfig. The
// report interval travels in the BillingUnitMinutes field; the other fields keep their defaults.
std::string ReportIntervalConfigText(uint32_t reportMinutes) {
  TServerConfig config;
  config.BillingUnitMinutes = reportMinutes;
  std::string text;
  SaveBlockToStr(kRecordVersion, TServerConfig::Tag,
                 [&](TStream& s, uint16_t version) { config.WriteToStream(s, version); }, text);
  return text;
}

}  // namespace

// Pins both the set and the order of the window's subscriptions, so adding, dropping or moving one
// means changing this list too.
TEST_F(BrowserMessages, FortySixSubscriptionsInOrder) {
  const std::vector<int32_t> expected = {157, 49,  185, 189, 159, 5,   37,  8,   14,  27,  13,  15,
                                         24,  39,  46,  51,  29,  174, 192, 128, 129, 144, 201, 193,
                                         199, 143, 137, 161, 165, 166, 147, 169, 148, 182, 130, 142,
                                         203, 205, 207, 214, 216, 225, 217, 167, 218, 219};
  EXPECT_EQ(Form().SubscriptionOrder(), expected);
  // The hub counts its two kinds of handler separately, and a subscription may be of either kind,
  // hence the sum.
  for (int32_t number : expected)
    EXPECT_GE(Hub().HookCount(number) + Hub().HookCount2(number), 1u) << number;
}

// Follows one window through a series of errors, where each step builds on the last: the open
// project, the question still showing and the section the viewer was left on.
TEST_F(BrowserMessages, ErrorEventsByCodeAndProject) {
  DoError(2202, 0, "Too many entries");  // no project open: nothing
  EXPECT_EQ(Form().LastShownBox().Kind, TBrowserForm::TBoxKind::None);
  Form().SetCurrentProjectId(3);
  DoError(2202, 0, "Too many & more");
  ASSERT_EQ(Form().LastShownBox().Kind, TBrowserForm::TBoxKind::Question);
  EXPECT_EQ(Form().LastShownBox().Text, "Error 2202: Too many & more");
  // Kept for comparison: the same pointer after the second error means that no new box replaced
  // this one.
  QMessageBox* question = Form().LastBoxWidget();
  DoError(2257, 0, "Old entries");  // one question at a time
  EXPECT_EQ(Form().LastBoxWidget(), question);
  question->button(QMessageBox::Yes)->click();
  ProcessMessages();
  ASSERT_NE(Form().Viewer(), nullptr);
  EXPECT_EQ(Form().Viewer()->FirstPage().Section(), kSectionHistory) << "Yes leads to the navigation history";
  DoError(2257, 0, "Old entries");  // the first question has gone
  ASSERT_NE(Form().LastBoxWidget(), nullptr);
  EXPECT_EQ(Form().LastShownBox().Text, "Error 2257: Old entries");
  Form().LastBoxWidget()->button(QMessageBox::No)->click();
  ProcessMessages();
  EXPECT_EQ(Form().Viewer()->FirstPage().Section(), kSectionHistory) << "No leads nowhere";
  DoError(5010, erfInformation, "Bare text");
  EXPECT_EQ(Form().LastShownBox().Kind, TBrowserForm::TBoxKind::Information);
  EXPECT_EQ(Form().LastShownBox().Text, "Bare text");
  Form().LastBoxWidget()->close();
  // A server's error record arrives as event 49 and is reported.
  TDoErrorRec rec;
  rec.Code = 2110;
  rec.Text = "Server says no";
  Hub().Fire(chError, 0, ErrorRecToStr(rec));
  EXPECT_EQ(Form().LastShownBox().Text, "Error 2110: Server says no");
  Form().LastBoxWidget()->close();
  Hub().Fire(chError, 0, "garbage");  // unreadable: traced only
  // LastShownBox keeps the last text after its box has closed, so an unchanged text means that the
  // unreadable record opened none.
  EXPECT_EQ(Form().LastShownBox().Text, "Error 2110: Server says no");
}

// An error ends what the status bar said was under way, also when it shows
// no box (a project limit while no project is open).
TEST_F(BrowserMessages, AnErrorClearsTheStatusText) {
  ASSERT_NE(Form().Chrome(), nullptr);
  // The reference stays bound to the live panel, so later reads see each change to its text.
  const TWebStatusPanel& status = Form().Chrome()->StatusBar().Panels().Items(TBrowserStatusPanels::kStatusText);
  const struct {
    int32_t Code;
    bool Box;
  } cases[] = {{2110, true}, {2202, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    Form().Chrome()->SetStatusText("Creating project 'Demo'...");
    // Makes sure there is a text to clear; without this the check after the error could pass on a
    // panel that was empty from the start.
    ASSERT_EQ(status.Text(), "Creating project 'Demo'...");
    DoError(c.Code, 0, "Refused");
    EXPECT_TRUE(status.Text().isEmpty());
    if (c.Box) {
      ASSERT_NE(Form().LastBoxWidget(), nullptr);
      Form().LastBoxWidget()->close();
    }
  }
}

// The server refuses posts sent too fast one by one: the first refusal of
// a burst shows its box, the others add none while it shows.
TEST_F(BrowserMessages, PostsSentTooFastAreSaidOnceWhileTheBoxShows) {
  // One record is sent four times: the first opens a box, the next two meet it open, and the last
  // comes after it has closed.
  TDoErrorRec rec;
  rec.Code = 7908;
  rec.Text = "You are sending too fast";
  Hub().Fire(chError, 0, ErrorRecToStr(rec));
  ASSERT_EQ(Form().LastShownBox().Kind, TBrowserForm::TBoxKind::Error);
  EXPECT_EQ(Form().LastShownBox().Text, "Error 7908: You are sending too fast");
  QMessageBox* box = Form().LastBoxWidget();
  ASSERT_NE(box, nullptr);
  Hub().Fire(chError, 0, ErrorRecToStr(rec));
  Hub().Fire(chError, 0, ErrorRecToStr(rec));
  EXPECT_EQ(Form().LastBoxWidget(), box);
  box->close();
  ProcessMessages();
  Hub().Fire(chError, 0, ErrorRecToStr(rec));
  // Needed beside the next check, because a null pointer would also differ from the old box.
  EXPECT_NE(Form().LastBoxWidget(), nullptr);
  EXPECT_NE(Form().LastBoxWidget(), box) << "a refusal after the box closed shows again";
  Form().LastBoxWidget()->close();
}

// Each event adds its data to the depth, which stops at zero. From 2, a step of -5 gives 0 and not
// -3, so the later +1 disables the window again at depth 1.
TEST_F(BrowserMessages, ModalDepthNeverGoesBelowZero) {
  Form().show();
  const struct {
    intptr_t Data;
    int Depth;
    bool Enabled;
  } steps[] = {{0, 0, true}, {-1, 0, true}, {1, 1, false}, {2, 3, false}, {-1, 2, false},
               {-5, 0, true}, {-1, 0, true}, {1, 1, false}, {-1, 0, true}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Data);
    Hub().Fire(hkModalState, s.Data);
    EXPECT_EQ(Form().ModalDepth(), s.Depth);
    // The windows follow as the loop turns.
    ProcessMessages();
    EXPECT_EQ(Form().isEnabled(), s.Enabled);
  }
}

// A modal state that ends before the loop turns (work done in one go, such
// as closing the tabs) leaves the window as it was, its focus too; one that
// lasts disables the windows shown as it began, and not a window shown
// since (the dialog it is for).
TEST_F(BrowserMessages, AModalStateDisablesTheWindowsShownAsItBeganOnceTheLoopTurns) {
  Form().show();
  Form().Viewer()->UrlBox().setFocus();
  ProcessMessages();
  QWidget* address = Form().focusWidget();
  ASSERT_NE(address, nullptr);
  ProcessMessages();
  ASSERT_EQ(Form().focusWidget(), address);
  // Begins and ends the modal state with no loop turn between, so the window is not disabled and
  // the address box does not lose its focus.
  Hub().Fire(hkModalState, 1);
  Hub().Fire(hkModalState, -1);
  ProcessMessages();
  EXPECT_TRUE(Form().isEnabled());
  EXPECT_EQ(Form().focusWidget(), address) << "the address box kept the focus";

  Hub().Fire(hkModalState, 1);
  QDialog dialog;
  // Shown after the state began but before the loop turns, which is the moment when a careless
  // choice of windows would disable the dialog as well.
  dialog.show();
  ProcessMessages();
  EXPECT_FALSE(Form().isEnabled());
  EXPECT_TRUE(dialog.isEnabled()) << "the dialog shown in the modal state takes input";
  Hub().Fire(hkModalState, -1);
  // Checked without turning the loop: the end of a modal state enables the window at once.
  EXPECT_TRUE(Form().isEnabled());
}

TEST_F(BrowserMessages, ExtraWindowsAreListedOnce) {
  QWidget composer;
  // Listing the same widget twice leaves one entry, so the single removal has nothing left behind;
  // the second removal below finds no entry and changes nothing.
  for (int n = 0; n < 2; ++n) Form().HandleMessage(TBrowserForm::WM_EXTRA_WINDOW, 1, reinterpret_cast<intptr_t>(&composer));
  EXPECT_EQ(Form().ExtraWindows().size(), 1u);
  for (int n = 0; n < 2; ++n) Form().HandleMessage(TBrowserForm::WM_EXTRA_WINDOW, 0, reinterpret_cast<intptr_t>(&composer));
  EXPECT_TRUE(Form().ExtraWindows().empty());
}

TEST_F(BrowserMessages, TimersReachTheirOwnersAndForeignIdsNothing) {
  TSeamLog seams;
  // One interval for seven timers lets a single advance of the clock make them all due. The four
  // calls expected come from 1, 4, 5 and 7.
  for (uintptr_t id : {1, 4, 5, 6, 7, 8, 10}) Form().Timers().Set(id, 1000);
  // Delivers a tick for an id without an owner, which must leave no trace in the calls.
  Form().Timers().Deliver(3);  // the window never starts 3
  clock.Advance(1000);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"ReportProjectTime", "AccessTimeWarning", "AccessTimeExpiry",
                                               "InactivityCheck"}));
  // Timer 6 runs the default-browser check, which asks only enforced users (DefaultBrowserCheckTest).
  // Timer 8 blinks the site-items glyph; timer 10 (the drag-hover) ends at its tick.
  EXPECT_TRUE(seams.Names.empty());
  EXPECT_TRUE(Form().Timers().IsSet(8));
  EXPECT_FALSE(Form().Timers().IsSet(10));
}

// Sends four readable configurations and one unreadable one. Each readable one must reach the
// logic and then be announced through hkServerConfigChanged; the unreadable one ends in an error
// box.
TEST_F(BrowserMessages, ServerConfigurationHandsOnTheReportIntervalAndSetsTheUserTitle) {
  std::vector<const void*> changed;
  Hub().AddHook2(hkServerConfigChanged, MakeHookFn2(this, nullptr, [&](void* sender, int32_t, intptr_t, const std::string&) {
                   changed.push_back(sender);
                 }));
  // The interval itself is the activity watcher's (SessionActivityTest); the
  // window hands on what the server sent, past the signed range as negative.
  const struct {
    uint32_t Minutes;
    // The interval is unsigned on the wire and signed in the call: 0xFFFFFFFD is 4294967293, which
    // as a 32-bit signed number is -3.
    const char* Call;
  } cases[] = {{0, "SetActiveTimeInterval 0"}, {20, "SetActiveTimeInterval 20"},
               {0xFFFFFFFD, "SetActiveTimeInterval -3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Minutes);
    Calls().clear();
    Hub().Fire(chServerConfig, 0, ReportIntervalConfigText(c.Minutes));
    EXPECT_EQ(Calls(), std::vector<std::string>{c.Call});
  }
  EXPECT_EQ(Form().UserTitle(), "User");
  // With a server elsewhere the title gains the host, but the change shows only once the next
  // configuration arrives.
  window->Logic->LocalServer = false;
  Hub().Fire(chServerConfig, 0, ReportIntervalConfigText(2));
  EXPECT_EQ(Form().UserTitle(), "User@far.example");
  // Three from the table and one for the title. The sender is the client's own configuration, so
  // listeners can read the new values from it.
  EXPECT_EQ(changed.size(), 4u);
  EXPECT_EQ(changed.back(), &Form().Client()->ServerConfig);
  Calls().clear();
  Hub().Fire(chServerConfig, 0, "\x01\x02");  // unreadable: reported, nothing changes
  EXPECT_EQ(changed.size(), 4u);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(Form().LastShownBox().Kind, TBrowserForm::TBoxKind::Error);
}

// The client's user has Id 12. Its update and its addition each pass on 25 minutes, giving two
// equal calls; the record with Id 13 and its 40 minutes must leave no call.
TEST_F(BrowserMessages, OnlyTheOwnUsersRecordMovesTheIdleLimit) {
  Form().Client()->User.Id = 12;
  TEnumUser own, other;
  own.Id = 12;
  own.IdleMinutes = 25;
  other.Id = 13;
  other.IdleMinutes = 40;
  // The hub data is the address of the record, which therefore has to stay alive while the
  // handlers run.
  Hub().Fire(hidUsers | ccUpdate, reinterpret_cast<intptr_t>(&own));
  Hub().Fire(hidUsers | ccAdd, reinterpret_cast<intptr_t>(&own));
  Hub().Fire(hidUsers | ccUpdate, reinterpret_cast<intptr_t>(&other));
  Hub().Fire(hidUsers | ccPreUpdate, reinterpret_cast<intptr_t>(&own));  // the old values
  Hub().Fire(hidUsers | ccDelete, 0, "\x0c\0\0\0");
  Hub().Fire(hidUsers | ccLoaded, 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetInactivityMinutes 25", "SetInactivityMinutes 25"}));
}

TEST_F(BrowserMessages, AWorkerThreadAsksTheUserThroughTheWindow) {
  std::vector<std::string> asked;
  // Queued before the worker starts, so that the answer is ready when the box opens on the GUI
  // thread.
  AnswerWindowBox(asked, QMessageBox::No);
  int answer = -1;
  bool done = false;
  std::thread worker([&] {
    answer = AskUserFromThread(Hub(), "Replace the file?", TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No);
    done = true;
  });
  // The worker blocks until the user has answered, and the box needs this loop to open. Joining
  // first would leave both threads waiting for each other.
  EXPECT_TRUE(ProcessMessagesUntil([&] { return done; }, 10000));
  worker.join();
  EXPECT_EQ(answer, QMessageBox::No);
  EXPECT_EQ(asked, (std::vector<std::string>{"Replace the file?"}));
}

TEST_F(BrowserMessages, StatusPanelFiveFollowsTheServerProtocol) {
  // The panel appears from build 19 on: 18 and 15 give width 0. Build 29 also gives 19, which
  // shows that the width is fixed and not taken from the build.
  for (auto [build, width] : {std::pair{19, 19}, std::pair{18, 0}, std::pair{29, 19}, std::pair{15, 0}}) {
    Form().Client()->ServerInfo.Build = static_cast<uint16_t>(build);
    Hub().Fire(hkServerInfo);
    EXPECT_EQ(Form().StatusPanel5Width(), width) << build;
  }
}

// Sends one event after another and compares the full log, so a lost, doubled or reordered event
// fails. High bits stay in the number handed on: chProjectOpen is 0x0e and arrives with 0x8200 as
// 0x820e.
TEST_F(BrowserMessages, SessionEventsAreForwardedToTheirOwners) {
  // Modal state events are recorded on request; without this the last two entries would be
  // missing.
  window->Logic->RecordModalState = true;
  Form().CloseProject(5);  // 0x0809 then 0x080A as direct calls
  // Closing project 5 also leads to an OpenProject call, closing project 0 does not.
  Form().CloseProject(0);
  Form().HandleMessage(TBrowserForm::WM_CONNECTION_EVENT, 0x81A3, 0);
  Hub().FireFrom(Form().Connection(), hkConnection | 0x100, 2, "up");
  // Same event, other sender: connection events count when they come from the window's own
  // connection, so this text must not appear in the log.
  Hub().FireFrom(this, hkConnection | 0x100, 2, "someone else's");
  Hub().Fire(chConnect, 4, "info");
  Hub().Fire(chLogon | 0x8000, 1, "");
  Hub().Fire(chProjectOpen | 0x8200, 9, "");
  Hub().Fire(27, 0, "");
  Hub().Fire(chAccessTimes, 0, "");
  Hub().Fire(hidMemberships | 0x100, 0, "");
  Hub().Fire(hkUserBusy | 0x8000, 0, "");
  Form().HandleMessage(TBrowserForm::WM_REFRESH_STATUS, 0, 0);
  Hub().Fire(hidProjects | 0x8100, 0, "");
  Hub().Fire(hkModalState, 1);
  Hub().Fire(hkModalState, -1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "CloseProject 5", "OpenProject 5", "CloseProject 0", "Step 0x81a3 0 ", "Step 0x19f 2 up",
                         "Step 0x25 4 info", "Step 0x8008 1 ", "ProjectOpenEvent 0x820e", "UserProjectStateEvent 0x1b",
                         "AccessTimesEvent 0x2e", "MembershipsEvent 0x182", "UserBusyEvent 0x80bd", "UpdateActivity",
                         "ProjectRecordEvent 0x8190", "ModalStateEvent 1", "ModalStateEvent -1"}));
}

TEST_F(BrowserMessages, TheWizardAfterLogonArmsTheInactivityTimerWhileLoggedOn) {
  // Turned down while logged on with no project open: the last project is
  // asked for (it arrives during the next offer's loop) and the timer armed.
  AnswerAfterLogonWizard();
  AnswerAfterLogonWizard();
  window->Logic->RecordActivity = false;
  window->Logic->State = kStateLoggedOn;
  Form().HandleMessage(TBrowserForm::WM_WIZARD_AFTER_LOGON, 0, 0);
  // In this state the second offer must not arm the timer, so ArmInactivityTimer stands once in
  // the list. Its loop still delivers the project event left by the first offer.
  window->Logic->State = 9;
  Form().HandleMessage(TBrowserForm::WM_WIZARD_AFTER_LOGON, 0, 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"ArmInactivityTimer", "ProjectOpenEvent 0x820e"}));
  EXPECT_EQ(ClearModalAnswers(), 0u) << "both offers were shown";
}

// A page load's password question (hub 166) is asked by the window's
// dialog: OK keeps the typed password for the run and answers 1, Cancel
// answers 2 and keeps nothing.
TEST_F(BrowserMessages, ThePasswordQuestionOfAnEncryptedPage) {
  // The password list is shared by the whole run, so it is emptied here and again at the end to
  // keep tests apart.
  DecryptPasswords().Clear();
  const struct {
    const char* Typed;
    Qt::Key Closing;
    int Answer;
  } cases[] = {{"s3cret", Qt::Key_Return, 1}, {"other", Qt::Key_Escape, 2}};
  const std::string url = "qdlhttp://127.0.0.1:8080/p.htm";
  for (const auto& c : cases) {
    std::string file;
    // Runs while the dialog is open: it notes the address shown, types the password and closes
    // with the case's key.
    AnswerNextModal([&](QDialog& dialog) {
      auto& form = static_cast<TDecryptURLPasswordForm&>(dialog);
      file = form.lblFileName->Caption().toStdString();
      QTest::keyClicks(form.editPassword, c.Typed);
      QTest::keyClick(form.editPassword, c.Closing);
      return form.result();
    });
    // Starts as the Cancel answer, so the 1 expected in the first case has to be written by the
    // handler.
    int answer = 2;
    // The handler writes its answer through this address, which works because the event returns
    // after the dialog has closed.
    Hub().FireFrom(nullptr, hkDecryptPassword, reinterpret_cast<intptr_t>(&answer), url);
    EXPECT_EQ(answer, c.Answer) << c.Typed;
    EXPECT_EQ(file, url);
  }
  // Checked after both cases: the accepted password is there and the cancelled one was not added.
  EXPECT_EQ(DecryptPasswords().Items(), (std::vector<std::string>{"s3cret"}));
  EXPECT_EQ(ClearModalAnswers(), 0u);
  DecryptPasswords().Clear();
}
