/*
 * Drives a TLogonForm through its own widgets and checks its captions, its trimming, the order of
 * its checks and its stored server history. A test fills the form, then calls CanClose or runs the
 * modal loop; answers for a dialog are queued with AnswerNextModal before the call that opens it.
 * The server history outlives the form: it is stored outside and has been written by the time the
 * form is destroyed.
 */
#include "browser/session/flogonuser.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/RegistryLists.h"
#include "ui/controls/CPassEdit.h"

namespace {

// Runs the checks and returns the message they showed ("" when none).
std::string LogonCheckMessage(TLogonForm& form, bool* passed = nullptr) {
  std::string shown;
  // The answer has to be queued first, because the message box runs its own loop inside CanClose
  // and the call returns only after the box is answered.
  AnswerNextModal([&shown](QDialog& box) {
    shown = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::Ok);
  });
  const bool ok = form.CanClose();
  if (passed) *passed = ok;
  // When the checks pass no box opens and the answer stays queued; dropping it keeps it from
  // answering a dialog of the next case.
  ClearModalAnswers();
  return shown;
}

}  // namespace

TEST(LogonForm, CaptionsHintsAndLimits) {
  TLogonForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "Login to Corvallumen Browser");
  EXPECT_EQ(form.toolTip().toStdString(), "Type your user name and password for login");
  EXPECT_EQ(form.rdoLocalComputer->text().toStdString(), "Connect to My Project Database");
  EXPECT_EQ(form.rdoLocalComputer->toolTip().toStdString(), "Click to connect directly to your computer");
  EXPECT_EQ(form.rdoRemoteComputer->text().toStdString(), "Connect to another project database");
  EXPECT_EQ(form.rdoRemoteComputer->toolTip().toStdString(), "Click to specify a different computer to connect to");
  EXPECT_EQ(form.lblServerHost->text().toStdString(), "Server");
  EXPECT_EQ(form.cbServerHost->currentText().toStdString(), "localhost");
  EXPECT_EQ(form.lblUser->text().toStdString(), "User Name");
  EXPECT_EQ(form.editUserName->toolTip().toStdString(), "Type your assigned user name");
  EXPECT_EQ(form.editUserName->maxLength(), 10);
  EXPECT_EQ(form.lblPassword->text().toStdString(), "Password");
  EXPECT_EQ(form.editPassword->toolTip().toStdString(), "Type your password");
  EXPECT_EQ(form.btnChangePassword->text().toStdString(), "&Change...");
  EXPECT_EQ(form.btnChangePassword->toolTip().toStdString(), "Change your password");
  EXPECT_EQ(form.lblNewPassword->text().toStdString(), "New Password");
  EXPECT_EQ(form.editNewPassword->toolTip().toStdString(),
            "Type your new password (case sensitive, up to 12 characters)");
  EXPECT_EQ(form.lblConfirmPassword->text().toStdString(), "Confirm New Password");
  EXPECT_EQ(form.editConfirmPassword->toolTip().toStdString(), "Retype password here to verify password");
  EXPECT_EQ(form.btnHelp->toolTip().toStdString(), "View help information about this dialog");
  // The casts give the braced list a single element type. Sixteen characters is also the longest
  // password ChecksInOrder sends through the form.
  for (QLineEdit* edit : {static_cast<QLineEdit*>(form.editPassword), static_cast<QLineEdit*>(form.editNewPassword),
                          static_cast<QLineEdit*>(form.editConfirmPassword)})
    EXPECT_EQ(edit->maxLength(), 16);
  // The section starts hidden, the change button waits for a password.
  EXPECT_FALSE(form.ChangingPassword());
  // isHidden is used because the form is never shown here: isVisible would be false for every
  // child, hidden or not.
  EXPECT_TRUE(form.editNewPassword->isHidden());
  EXPECT_FALSE(form.btnChangePassword->isEnabled());
  EXPECT_EQ(form.focusWidget(), form.editUserName);
}

TEST(LogonForm, SettersAndGettersTrim) {
  TLogonForm form;
  form.SetServer("  hall.example:6000 ");
  form.SetUserName(" ann ");
  form.editPassword->SetText(" pw ");
  EXPECT_EQ(form.GetServer(), "hall.example:6000");
  EXPECT_EQ(form.cbServerHost->currentText().toStdString(), "hall.example:6000");
  EXPECT_EQ(form.GetUserName(), "ann");
  EXPECT_EQ(form.GetPassword(), "pw");
  // Text typed into the box does not pass through SetServer, so GetServer has to trim on its own.
  form.cbServerHost->setEditText("  typed  ");
  EXPECT_EQ(form.GetServer(), "typed");
}

TEST(LogonForm, RadioButtonsEnableTheServerBox) {
  TLogonForm form;
  // Neither button is preselected, which is the state the Radio 0 case of ChecksInOrder depends
  // on.
  EXPECT_FALSE(form.rdoLocalComputer->isChecked());
  EXPECT_FALSE(form.rdoRemoteComputer->isChecked());
  form.SetLocal(true);
  EXPECT_TRUE(form.IsLocal());
  EXPECT_FALSE(form.cbServerHost->isEnabled());
  form.rdoRemoteComputer->setChecked(true);
  EXPECT_FALSE(form.IsLocal());
  EXPECT_FALSE(form.rdoLocalComputer->isChecked());
  EXPECT_TRUE(form.cbServerHost->isEnabled());
  EXPECT_TRUE(form.lblServerHost->isEnabled());
}

TEST(LogonForm, ClearingThePasswordClosesTheChangeSection) {
  TLogonForm form;
  form.editPassword->SetText("pw");
  EXPECT_TRUE(form.btnChangePassword->isEnabled());
  const int before = form.height();
  form.btnChangePassword->click();
  EXPECT_TRUE(form.ChangingPassword());
  EXPECT_FALSE(form.editNewPassword->isHidden());
  EXPECT_GT(form.height(), before);
  form.editNewPassword->SetText("new");
  EXPECT_EQ(form.GetNewPassword(), "new");
  // Emptying the password is enough to undo the section: it closes, the button is disabled again
  // and the new password typed before is no longer returned.
  form.editPassword->clear();
  EXPECT_FALSE(form.ChangingPassword());
  EXPECT_TRUE(form.editConfirmPassword->isHidden());
  EXPECT_FALSE(form.btnChangePassword->isEnabled());
  EXPECT_EQ(form.GetNewPassword(), "");
}

// The checks in their order: the first failing one speaks and takes the focus.
TEST(LogonForm, ChecksInOrder) {
  // A row fills the whole form, so a check speaks only if those before it pass. Blanks count as
  // missing: a user name of two blanks fails like an empty one. A local project skips the server
  // check, so Radio 1 with a blank server passes. The confirmation is compared with its blanks, so
  // "fresh " and "fresh" differ.
  struct TCase {
    int Radio;  // 0 none, 1 local, 2 remote
    const char* Server;
    const char* User;
    const char* Password;
    bool Change;
    const char* NewPassword;
    const char* Confirm;
    const char* Message;  // "" when the checks pass
    const char* Focus;
  } cases[] = {
      {0, "x", "ann", "pw", false, "", "", "Select a project database to connect to", "rdoLocalComputer"},
      {2, "   ", "ann", "pw", false, "", "", "Specify a server to connect to", "cbServerHost"},
      {1, "   ", "ann", "pw", false, "", "", "", ""},
      {1, "", "  ", "pw", false, "", "", "Enter your assigned User Name", "editUserName"},
      {2, "hall", "ann", " ", false, "", "", "Enter your User Password", "editPassword"},
      {1, "", "ann", "pw", true, " ", "x", "Enter a new password", "editNewPassword"},
      {1, "", "ann", "pw", true, "fresh", " ", "Confirm your new password", "editConfirmPassword"},
      {1, "", "ann", "pw", true, "fresh ", "fresh", "Your new password was not confirmed - please re-enter",
       "editConfirmPassword"},
      {1, "", "ann", "pw", true, "abcdefghijklm", "abcdefghijklm", "", ""},
      {1, "", "ann", "pw", true, "abcdefghijklmnop", "abcdefghijklmnop", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    TLogonForm form;
    // SetLocal would check one of the buttons, so Radio 0 skips it to keep both unchecked.
    if (c.Radio) form.SetLocal(c.Radio == 1);
    form.cbServerHost->setEditText(c.Server);
    form.editUserName->setText(c.User);
    form.editPassword->SetText(c.Password);
    // The section is opened after the password is set, as an empty password closes it.
    form.SetChangePassword(c.Change);
    form.editNewPassword->SetText(c.NewPassword);
    form.editConfirmPassword->SetText(c.Confirm);
    bool passed = false;
    EXPECT_EQ(LogonCheckMessage(form, &passed), c.Message);
    EXPECT_EQ(passed, *c.Message == 0);
    if (*c.Focus) {
      ASSERT_NE(form.focusWidget(), nullptr);
      EXPECT_EQ(form.focusWidget()->objectName().toStdString(), c.Focus);
    }
    // The 13 and 16 character passwords must come back whole, neither cut nor trimmed.
    if (passed && c.Change) {
      EXPECT_EQ(form.GetNewPassword(), c.NewPassword);
    }
  }
}

// OK stays open while a check fails; the dialog's loop runs through RunModal.
TEST(LogonForm, OkClosesOnlyWhenTheChecksPass) {
  std::string shown;
  TLogonForm form;
  // The outer answer runs once RunModal has shown the dialog; it queues the inner answer just
  // before the click that makes the message box appear.
  AnswerNextModal([&shown](QDialog& dialog) {
    auto& logon = static_cast<TLogonForm&>(dialog);
    logon.SetLocal(true);
    AnswerNextModal([&shown](QDialog& box) {
      shown = static_cast<QMessageBox&>(box).text().toStdString();
      return static_cast<int>(QMessageBox::Ok);
    });
    logon.btnOK->click();
    // The first click fails on the empty user name and must leave the dialog open for the second.
    EXPECT_TRUE(logon.isVisible());
    logon.SetUserName("ann");
    logon.editPassword->SetText("pw");
    logon.btnOK->click();
    return static_cast<int>(QDialog::Accepted);
  });
  EXPECT_EQ(RunModal(&form), QDialog::Accepted);
  EXPECT_EQ(shown, "Enter your assigned User Name");
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

TEST(LogonForm, CancelClosesWithoutChecks) {
  TLogonForm form;
  // The form is left empty, which would fail the checks, and no answer for a message box is
  // queued.
  AnswerNextModal([](QDialog& dialog) {
    static_cast<TLogonForm&>(dialog).btnCancel->click();
    return static_cast<int>(QDialog::Rejected);
  });
  EXPECT_EQ(RunModal(&form), QDialog::Rejected);
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

// The last 16 servers, newest first; the 17th drops the oldest, a repeat
// (in any case) moves up.
TEST(LogonForm, ServerHistoryKeepsSixteen) {
  // A form is built and destroyed for each name, as the history is read back only after the form
  // is gone. Seventeen names against sixteen places leave server17 down to server2.
  for (int i = 1; i <= 17; ++i) {
    TLogonForm form;
    form.SetServer("server" + std::to_string(i));
  }
  std::vector<std::string> history;
  ASSERT_TRUE(LoadMRUList(HKEY_LOCAL_MACHINE, kServerHistoryKey, history));
  ASSERT_EQ(history.size(), 16u);
  EXPECT_EQ(history.front(), "server17");
  EXPECT_EQ(history.back(), "server2");
  {
    TLogonForm form;
    EXPECT_EQ(form.cbServerHost->count(), 16);
    EXPECT_EQ(form.cbServerHost->itemText(0).toStdString(), "server17");
    // server5 is already stored, so the entry moves to the front in its new spelling; the size
    // stays 16 and server2 stays last.
    form.SetServer("SERVER5");
  }
  ASSERT_TRUE(LoadMRUList(HKEY_LOCAL_MACHINE, kServerHistoryKey, history));
  EXPECT_EQ(history.size(), 16u);
  EXPECT_EQ(history.front(), "SERVER5");
  EXPECT_EQ(history.back(), "server2");
  {
    TLogonForm form;
    // A new name typed without SetServer is stored too, trimmed, and pushes out server2.
    form.cbServerHost->setEditText("  typed.example  ");
  }
  ASSERT_TRUE(LoadMRUList(HKEY_LOCAL_MACHINE, kServerHistoryKey, history));
  EXPECT_EQ(history.front(), "typed.example");
  EXPECT_EQ(history.back(), "server3");
}
