/*
 * Checks when the default browser question comes and what its answers change. The fixture builds a
 * sandbox where oldbrowser.desktop handles text/html; a test queues one answer ahead of each
 * question it expects, then calls AfterLogon or TimerTick. What the box showed lands in Asked and
 * the flags sent back land in the port log, to be compared with the MIME default and Held.
 */
#include "browser/startup/DefaultBrowserCheck.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMessageBox>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/XdgSandbox.h"
#include "core/records/EnumUser.h"
#include "ui/forms/FBase.h"

namespace {

// User hands out the address of Account, so a test can change the flags between two calls on the
// same check; SentFlags keeps the updates in order.
class TDefaultBrowserPortLog : public IDefaultBrowserPort {
 public:
  TEnumUser* User() override { return &Account; }
  void SendUserUpdate(const TEnumUser& user) override { SentFlags.push_back(user.Flags); }
  TEnumUser Account;
  std::vector<uint16_t> SentFlags;
};

// What the question showed, and how the test answered it.
struct TAskedBox {
  std::string Text, CheckBoxText;
  bool Checked = false, CheckBoxEnabled = false;
};

// Queues the answer to the next modal form: a positive toggle ticks the check box, a negative one
// clears it, 0 leaves it. The state is noted before toggling, so Checked tells how the box opened.
// The lambda holds asked by reference, so the vector must outlive the queued answer.
void AnswerDefaultBrowserBox(std::vector<TAskedBox>& asked, int button, int toggle = 0) {
  AnswerNextModal([&asked, button, toggle](QDialog& form) {
    TAskedBox seen;
    auto* box = qobject_cast<QMessageBox*>(&form);
    if (box) seen.Text = box->text().toStdString();
    if (box && box->checkBox()) {
      QCheckBox* check = box->checkBox();
      seen.CheckBoxText = check->text().toStdString();
      seen.Checked = check->isChecked();
      seen.CheckBoxEnabled = check->isEnabled();
      // setChecked also works on a disabled box, so without the isEnabled test a fixed box could
      // be changed here, which a user cannot do.
      if (toggle && check->isEnabled()) check->setChecked(toggle > 0);
    }
    asked.push_back(seen);
    return button;
  });
}

}  // namespace

class DefaultBrowserCheckTest : public XdgSandbox {
 protected:
  void SetUp() override {
    XdgSandbox::SetUp();
    InstallEntry("oldbrowser.desktop", SomeProgram() + " %u");
    WriteText(UserList(), "[Default Applications]\ntext/html=oldbrowser.desktop;\n");
  }
  void TearDown() override {
    // Clearing also keeps a leftover answer from closing a box in the next test.
    EXPECT_EQ(ClearModalAnswers(), 0u) << "a question the test expected was not asked";
    XdgSandbox::TearDown();
  }
  TDefaultBrowserPortLog Port;
  std::vector<TAskedBox> Asked;
};

TEST_F(DefaultBrowserCheckTest, YesRegistersAndTheCheckBoxChangeIsSentOnce) {
  Port.Account.Flags = ufCheckDefaultBrowser | ufResumeProject;
  TDefaultBrowserCheck check(Port);
  // The -1 clears the ticked box, so ufCheckDefaultBrowser drops out of the two flags and the one
  // update carries ufResumeProject alone.
  AnswerDefaultBrowserBox(Asked, QMessageBox::Yes, -1);
  check.AfterLogon();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].Text, kDefaultBrowserQuestion);
  EXPECT_EQ(Asked[0].CheckBoxText, kDefaultBrowserCheckBox);
  EXPECT_TRUE(Asked[0].Checked);  // from the user's flag
  EXPECT_TRUE(Asked[0].CheckBoxEnabled);
  EXPECT_EQ(XdgMimeDefault("text/html"), kOurDesktopId);
  EXPECT_EQ(Port.SentFlags, std::vector<uint16_t>{ufResumeProject});
  EXPECT_FALSE(check.Held());

  // Now the default: nothing is asked again, nothing sent.
  check.AfterLogon();
  EXPECT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Port.SentFlags.size(), 1u);
}

TEST_F(DefaultBrowserCheckTest, NoChangesNothingButTheFlagTheUserTicked) {
  TDefaultBrowserCheck check(Port);
  AnswerDefaultBrowserBox(Asked, QMessageBox::No);
  check.AfterLogon();
  EXPECT_EQ(Asked.size(), 1u);
  EXPECT_FALSE(Asked[0].Checked);
  EXPECT_TRUE(Port.SentFlags.empty());  // the box unchanged: nothing to send
  EXPECT_EQ(XdgMimeDefault("text/html"), "oldbrowser.desktop");

  AnswerDefaultBrowserBox(Asked, QMessageBox::No, +1);
  check.AfterLogon();
  // The tick is sent although the answer was No: the check box and the button take effect
  // independently.
  EXPECT_EQ(Port.SentFlags, std::vector<uint16_t>{ufCheckDefaultBrowser});
  EXPECT_EQ(XdgMimeDefault("text/html"), "oldbrowser.desktop");
}

TEST_F(DefaultBrowserCheckTest, EnforcedUsersAreAskedWithTheBoxFixedAndANoHoldsUntilTheNextLogon) {
  Port.Account.Flags = kUserFlagDefaultBrowserEnforced;
  TDefaultBrowserCheck check(Port);
  AnswerDefaultBrowserBox(Asked, QMessageBox::No, -1);
  check.AfterLogon();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_TRUE(Asked[0].Checked);
  EXPECT_FALSE(Asked[0].CheckBoxEnabled);
  EXPECT_TRUE(check.Held());
  EXPECT_TRUE(Port.SentFlags.empty());  // the fixed box is not the user's choice

  // The 10-second timer does not ask while the No holds.
  for (int n = 0; n < 3; ++n) check.TimerTick();
  EXPECT_EQ(Asked.size(), 1u);

  // A new logon asks again; Yes registers, and the timer finds nothing to do.
  AnswerDefaultBrowserBox(Asked, QMessageBox::Yes);
  check.AfterLogon();
  EXPECT_EQ(Asked.size(), 2u);
  EXPECT_EQ(XdgMimeDefault("text/html"), kOurDesktopId);
  check.TimerTick();
  EXPECT_EQ(Asked.size(), 2u);
}

TEST_F(DefaultBrowserCheckTest, TheTimerAsksOnlyEnforcedUsers) {
  Port.Account.Flags = ufCheckDefaultBrowser;
  TDefaultBrowserCheck check(Port);
  check.TimerTick();
  EXPECT_TRUE(Asked.empty());
  // The same check object picks up the new flags at its next tick, with no logon in between.
  Port.Account.Flags = kUserFlagDefaultBrowserEnforced;
  AnswerDefaultBrowserBox(Asked, QMessageBox::No);
  check.TimerTick();
  EXPECT_EQ(Asked.size(), 1u);
}

TEST_F(DefaultBrowserCheckTest, AFailedRegistrationIsReportedAndHoldsLikeANo) {
  // The system's list names the old browser; the user's own list is damaged.
  WriteText(Path("sysconfig/mimeapps.list"), "[Default Applications]\ntext/html=oldbrowser.desktop;\n");
  const std::string damaged = "[Default Applications]\nbroken line\n";
  WriteText(UserList(), damaged);
  std::vector<TDoErrorRec> errors;
  // The handler refers to the local vector errors, so it is removed before the assertions, where a
  // failing ASSERT would leave the test early.
  SetThreadErrorHandler([&errors](const TDoErrorRec& rec) { errors.push_back(rec); });
  Port.Account.Flags = kUserFlagDefaultBrowserEnforced;
  TDefaultBrowserCheck check(Port);
  AnswerDefaultBrowserBox(Asked, QMessageBox::Yes);
  check.AfterLogon();
  // An enforced user would be asked again here if the failed Yes did not hold; no second answer is
  // queued.
  check.TimerTick();
  SetThreadErrorHandler({});
  EXPECT_EQ(Asked.size(), 1u);
  EXPECT_TRUE(check.Held());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, kDefaultBrowserDamagedList);
  EXPECT_EQ(ReadText(UserList()), damaged);
}
