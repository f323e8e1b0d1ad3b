// The Setup page's SMTP test against the real SMTP peer on 127.0.0.1: the
// wait window, the success box with its check box, the login through
// "Mail Authentication" and each message, in the order the user meets them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "collab/FConfig.h"
#include "collab/FConfigAuthDetails.h"
#include "core/OSettings.h"
#include "platform/Registry.h"
#include "testsupport/PythonPeers.h"
#include "ui/forms/FBase.h"

namespace {

using testsupport::TSmtpPeer;

// What the user answers in "Mail Authentication".
struct TLogin {
  const char* User;
  const char* Password;
  bool Ok;
};

class ConfigSmtp : public testing::Test {
 protected:
  ~ConfigSmtp() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused"; }

  // The next modal is the wait window; it closes when its session ends.
  void Wait() {
    AnswerNextModal([this](QDialog& dialog) {
      Seen.push_back("[" + dialog.windowTitle().toStdString() + "]");
      return static_cast<int>(QDialog::Rejected);  // not taken: the session decides
    });
  }
  // The next modal is a message box; `tick` ticks its check box first.
  void Box(bool tick = false) {
    AnswerNextModal([this, tick](QDialog& dialog) {
      auto& box = static_cast<QMessageBox&>(dialog);
      Seen.push_back(box.text().toStdString());
      if (box.checkBox()) {
        CheckBoxText = box.checkBox()->text().toStdString();
        if (tick) QTest::mouseClick(box.checkBox(), Qt::LeftButton);
      }
      return static_cast<int>(QMessageBox::Ok);
    });
  }
  // The next modal is "Mail Authentication": typed into, then OK (and, when
  // it stays open, Cancel) or Cancel.
  void Login(TLogin login) {
    AnswerNextModal([this, login](QDialog& dialog) {
      auto& form = static_cast<TAuthDetailsDialog&>(dialog);
      Seen.push_back("[" + dialog.windowTitle().toStdString() + "]");
      ShownUser = form.edtUsername->text().toStdString();
      for (auto [edit, text] : {std::pair{form.edtUsername, login.User}, std::pair{form.edtPassword, login.Password}}) {
        edit->clear();
        QTest::keyClicks(edit, text);
      }
      if (login.Ok) QTest::mouseClick(form.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
      if (form.isVisible()) QTest::mouseClick(form.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
      return static_cast<int>(QDialog::Rejected);
    });
  }
  // The test button clicked on a dialog showing `server`.
  void RunTest(const std::string& server) {
    TConfigForm form;
    form.SetSettings(&Settings);
    form.show();
    form.SelectPage(cpSetup);
    form.edtSMTPServer->setText(QString::fromStdString(server));
    QTest::mouseClick(form.btnSMTPTest, Qt::LeftButton);
    form.hide();
  }

  TSettings Settings;
  std::vector<std::string> Seen;
  std::string CheckBoxText;
  std::string ShownUser;
};

TEST_F(ConfigSmtp, EachOutcomeShowsItsMessage) {
  const std::string wait = "[Verify SMTP Server]", auth = "[Mail Authentication]";
  const std::string connected = "Successfully connected to your mail server \"%s\"";
  // The modals in the order they come: 'w' the wait window, 'b' a box, 't'
  // the success box with its check box ticked, 'l' the login dialog.
  struct TStep {
    char Kind;
    TLogin Login{};
  };
  struct TCase {
    const char* Label;
    QStringList Options;
    std::vector<TStep> Steps;
    std::vector<std::string> Expected;  // "%s" stands for the server text
  };
  const TLogin right{"mailer", "s3cret", true};
  const TCase cases[] = {
      {"connected, no login asked", {}, {{'w'}, {'b'}}, {wait, connected}},
      {"login accepted",
       {"--user", "mailer", "--password", "s3cret"},
       {{'w'}, {'t'}, {'w'}, {'l', right}, {'b'}},
       {wait, connected, wait, auth, "Login to mail server \"%s\" was successful"}},
      {"no login offered",
       {"--user", "mailer", "--password", "s3cret", "--mechs", "none"},
       {{'w'}, {'t'}, {'w'}, {'b'}},
       {wait, connected, wait, "Login unsupported by mail server \"%s\""}},
      {"only the plain greeting taken",
       {"--refuse-ehlo"},
       {{'w'}, {'t'}, {'w'}, {'b'}},
       {wait, connected, wait, "Login unsupported by mail server \"%s\""}},
      {"wrong password, then cancelled",
       {"--user", "mailer", "--password", "s3cret"},
       {{'w'}, {'t'}, {'w'}, {'l', {"mailer", "wrong", true}}, {'b'}, {'l', {"mailer", "", false}}},
       {wait, connected, wait, auth, "Login failed - please verify that your username and password are correct", auth}},
      {"empty user name, then cancelled",
       {"--user", "mailer", "--password", "s3cret"},
       {{'w'}, {'t'}, {'w'}, {'l', {"  ", "s3cret", true}}, {'b'}},
       {wait, connected, wait, auth, "Please enter a username"}},
  };
  for (const TCase& c : cases) {
    Seen.clear();
    CheckBoxText.clear();
    TSmtpPeer peer(c.Options);
    ASSERT_TRUE(peer.Started()) << peer.Error();
    const std::string server = peer.Server();
    for (const TStep& step : c.Steps) {
      if (step.Kind == 'w') Wait();
      if (step.Kind == 'b' || step.Kind == 't') Box(step.Kind == 't');
      if (step.Kind == 'l') Login(step.Login);
    }
    RunTest(server);
    std::vector<std::string> expected;
    for (std::string line : c.Expected) {
      if (const size_t at = line.find("%s"); at != std::string::npos) line.replace(at, 2, server);
      expected.push_back(line);
    }
    EXPECT_EQ(Seen, expected) << c.Label;
    EXPECT_EQ(CheckBoxText, "Login to mail server using your username && password") << c.Label;
    EXPECT_EQ(ClearModalAnswers(), 0u) << c.Label;
    // The greeting names the server text.
    const auto greetings = peer.Events("EHLO");
    ASSERT_FALSE(greetings.empty()) << c.Label;
    EXPECT_EQ(greetings[0]["arg"].toString().toStdString(), server) << c.Label;
  }
}

TEST_F(ConfigSmtp, AClosedPortIsAFailureToCommunicate) {
  std::string server;
  {
    TSmtpPeer gone;
    ASSERT_TRUE(gone.Started()) << gone.Error();
    server = gone.Server();
  }
  Wait();
  Box();
  RunTest(server);
  EXPECT_EQ(Seen, (std::vector<std::string>{"[Verify SMTP Server]",
                                            "Failed to successfully communicate with mail server \"" + server + "\""}));
}

TEST_F(ConfigSmtp, TheLoginIsRememberedForTheServerTyped) {
  TSmtpPeer peer({"--user", "mailer", "--password", "s3cret"});
  ASSERT_TRUE(peer.Started()) << peer.Error();
  const std::string server = peer.Server();
  // Stored for the server of the settings: offered in the dialog.
  Settings.SMTPServer = server;
  Settings.MailAuth.SetDetails(server, "mailer", true, "old");
  Wait();
  Box(true);
  Wait();
  Login({"mailer", "s3cret", true});
  Box();
  RunTest(server);
  EXPECT_EQ(ShownUser, "mailer");
  bool enabled = false;
  std::string user, password;
  Settings.MailAuth.GetForServer(server, enabled, user, password);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(user, "mailer");
  EXPECT_EQ(password, "s3cret");
  // Saved with the settings, enciphered: the password is not in the file in the clear.
  ASSERT_TRUE(Settings.Save());
  std::ifstream file(RegistryFilePath(HKEY_CURRENT_USER), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
  TSettings reread;
  reread.Load();
  reread.MailAuth.GetForServer(server, enabled, user, password);
  EXPECT_EQ(password, "s3cret");
}

}  // namespace
