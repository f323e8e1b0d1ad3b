/*
 * Checks the status window at three levels: the bare window fed by setters and hub events, the
 * host that creates and frees it, and a connection machine that reaches the host through fake
 * ports. A button press ends as a code in a list, and the test itself hands that code to the
 * machine, so each half can be checked on its own. QPointer variables watch the window's lifetime,
 * as they turn null once the widget is destroyed.
 */
#include "browser/chrome/FStatusWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <vector>

#include "FakeConnectionPorts.h"
#include "browser/session/ConnectionPorts.h"
#include "core/HookIds.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/ohooks.h"
#include "ui/forms/WindowHelpers.h"

namespace {

class TPostedCodes : public IConnectionPoster {
 public:
  // Records the code and acts on nothing, so a test can compare the whole sequence and notice a
  // repeated or unwanted post.
  void PostConnectionEvent(int32_t code) override { Codes.push_back(code); }
  std::vector<int32_t> Codes;
};

}  // namespace

TEST(StatusWindow, TextIsPlainAndAmpersandShowsOnce) {
  TStatusWindow window;
  window.SetText("Tom & Jerry <b>server</b>");
  EXPECT_EQ(window.TextLabel()->text().toStdString(), "Tom & Jerry <b>server</b>");
  EXPECT_EQ(window.TextLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(window.TextLabel()->buddy(), nullptr);  // no mnemonic either
}

// Cancel posts crCancel; the title bar's close posts crStatusClosed only
// while offered and never closes the window by itself.
TEST(StatusWindow, HostWiresCancelAndCloseAndFreesTheWindow) {
  TPostedCodes poster;
  TStatusWindowHost host(nullptr, poster);
  host.Show();
  // Watched through QPointer because the host deletes the window in Hide; a raw pointer could not
  // be tested afterwards.
  QPointer<TStatusWindow> window = host.Window();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle().toStdString(), "Corvallumen Browser");
  auto* cancel = window->findChild<QPushButton*>("btnCancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->toolTip(), "Cancel the process");

  host.Set("Connecting", true, false);
  EXPECT_TRUE(window->CancelVisible());
  EXPECT_FALSE(window->SystemCloseOffered());
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  window->CancelButton()->click();
  // The close is not offered at this point, so it must add no code: the list still holds the one
  // crCancel from the click.
  window->close();
  EXPECT_EQ(poster.Codes, std::vector<int32_t>{crCancel});
  EXPECT_TRUE(window->isVisible());

  host.Set("Logged on", false, true);
  EXPECT_FALSE(window->CancelVisible());
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  // Qt hides a widget when its window flags change, so the window has to be shown again after the
  // close button is added.
  EXPECT_TRUE(window->isVisible());
  window->close();
  EXPECT_EQ(poster.Codes, (std::vector<int32_t>{crCancel, crStatusClosed}));
  EXPECT_TRUE(window) << "the machine frees it, not the close";

  host.Hide();
  EXPECT_FALSE(window);
  host.Hide();  // twice is harmless
  // With no window left, Set has nothing to write to and must simply return.
  host.Set("ignored", true, true);
}

namespace {

// The fake ports with a real status window behind the status operations.
class TPortsWithStatusWindow : public connection_fakes::TFakePorts {
 public:
  void ShowStatusWindow() override {
    // The base version still runs in each of these overrides, so the fake's own handling stays in
    // force and the real window is added to it.
    TFakePorts::ShowStatusWindow();
    Host.Show();
  }
  void HideStatusWindow() override {
    TFakePorts::HideStatusWindow();
    Host.Hide();
  }
  void SetStatusWindow(const std::string& text, bool cancelVisible, bool systemClose) override {
    TFakePorts::SetStatusWindow(text, cancelVisible, systemClose);
    Host.Set(text, cancelVisible, systemClose);
  }
  // The host posts to this same object, so the window's codes land in Posted. As a member it is
  // destroyed before the base part it refers to.
  TStatusWindowHost Host{nullptr, *this};
};

}  // namespace

// The window's Cancel leads out of connecting; its close, offered only in a
// session, takes it away; the hub hears +1 and -1 once each.
TEST(StatusWindow, ButtonsDriveTheMachine) {
  TPortsWithStatusWindow ports;
  TSettingsValues settings;
  settings.RemoteServer = "srv";
  TCmdLine noSwitches{std::vector<std::string>{}};
  TConnectionMachine machine(ports.Ports(), settings, noSwitches);
  machine.ConnectionStep(ciStep);
  ASSERT_EQ(machine.State(), csConnecting);
  QPointer<TStatusWindow> window = ports.Host.Window();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->Text(), "Corvallumen Browser starting");
  EXPECT_FALSE(window->CancelVisible());  // shown in state 0
  machine.ConnectionStep(ciProgress, 0, "Resolving srv");
  EXPECT_EQ(window->Text(), "Resolving srv");
  EXPECT_TRUE(window->CancelVisible());
  // While connecting the close is not offered, so nothing is posted and the window stays for the
  // Cancel click below.
  window->close();
  EXPECT_TRUE(ports.Posted.empty());
  window->CancelButton()->click();
  ASSERT_EQ(ports.Posted, std::vector<int32_t>{crCancel});
  // Posting does not run the machine here; the test delivers the code by hand, and only then does
  // the state change.
  machine.ConnectionMessage(ports.Posted.back());
  EXPECT_EQ(machine.State(), csDisconnectingToLogon);

  // In a session the window offers its close and no Cancel.
  TPortsWithStatusWindow sessionPorts;
  settings.Username = "ann";
  settings.Password = "pw";
  settings.AutoLogin = true;
  TConnectionMachine logged(sessionPorts.Ports(), settings, noSwitches);
  // These four inputs lead from the start to csLoggedOn. The window shown on the way is gone by
  // then, so the status call below has to bring up a new one.
  for (int32_t input : {ciStep, ciConnected, ciLogonPlease, ciLoggedOn}) logged.ConnectionStep(input);
  ASSERT_EQ(logged.State(), csLoggedOn);
  EXPECT_FALSE(sessionPorts.Host.Window());
  logged.ShowConnectionStatus("Tom & Jerry");
  window = sessionPorts.Host.Window();
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->CancelVisible());
  EXPECT_EQ(window->Text(), "Tom & Jerry");
  window->close();
  ASSERT_EQ(sessionPorts.Posted, std::vector<int32_t>{crStatusClosed});
  logged.ConnectionMessage(crStatusClosed);
  EXPECT_FALSE(window);
  // Each showing adds 1 and each hiding takes 1 away, so two windows that came and went give 0; a
  // missed or doubled hide would leave a remainder.
  EXPECT_EQ(sessionPorts.ModalStateSum, 0);
  EXPECT_EQ(sessionPorts.ModalDepth, 0);
}

// The window follows one event at a time, and none after Follow(0); the
// closing change ends only a modal loop.
TEST(StatusWindow, FollowsOneEventAndClosesOnlyWhileModal) {
  THooks hub(MainHubFirst, MainHubLast);
  TStatusWindow window(nullptr, &hub);
  window.Follow(40);
  // Text for event n arrives under 0x8000 | n, here 0x8028 for 40. The closing change uses 0x8100
  // | n, so 0x8129 for 41.
  hub.Fire(0x8000 | 40, 0, "Copying 3 of 9");
  EXPECT_EQ(window.Text(), "Copying 3 of 9");
  window.Follow(41);
  hub.Fire(0x8000 | 40, 0, "old event");
  EXPECT_EQ(window.Text(), "Copying 3 of 9");
  hub.Fire(0x8000 | 41, 0, "new event");
  EXPECT_EQ(window.Text(), "new event");

  window.show();
  hub.Fire(0x8100 | 41);
  EXPECT_TRUE(window.isVisible());
  window.hide();

  int result = 0;
  // The callback runs inside the modal loop. It stores 2 if the event hid the window and 1 if not,
  // while 0 would mean it never ran. RunModal must return Accepted from the closing event, not the
  // Rejected returned here.
  AnswerNextModal([&](QDialog&) {
    hub.Fire(0x8100 | 41);
    result = window.isVisible() ? 1 : 2;
    return static_cast<int>(QDialog::Rejected);
  });
  EXPECT_EQ(RunModal(&window), QDialog::Accepted);
  EXPECT_EQ(result, 2);

  window.Follow(0);
  hub.Fire(0x8000 | 41, 0, "after");
  EXPECT_EQ(window.Text(), "new event");
  EXPECT_EQ(window.Following(), 0);
}

TEST(StatusWindow, DeclinesToOwnDialogs) {
  TStatusWindow window;
  EXPECT_TRUE(DeclinesDialogs(&window));
}

TEST(StatusWindow, HeightEndsFivePixelsBelowCancelOrBelowTheTextWithoutIt) {
  TStatusWindow window(nullptr, nullptr);
  window.SetText("Connecting to 127.0.0.1...");
  window.SetCancelVisible(true);
  window.show();
  QApplication::processEvents();
  // QRect::bottom() is the last row inside the button, so 1 is added to get the first row below
  // it. A button in rows 40 to 64 gives a height of 70.
  EXPECT_EQ(window.height(), window.CancelButton()->geometry().bottom() + 1 + 5);
  const int withCancel = window.height();
  window.SetCancelVisible(false);
  // The layout is adjusted through events, so they must run before the height is measured.
  QApplication::processEvents();
  EXPECT_LT(window.height(), window.CancelButton()->geometry().top()) << "the button's row is gone";
  EXPECT_LT(window.height(), withCancel);
  window.SetCancelVisible(true);
  QApplication::processEvents();
  EXPECT_EQ(window.height(), withCancel);
}
