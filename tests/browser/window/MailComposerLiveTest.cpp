// The mail composer as a user reaches it: "&Email..." from the main
// window's menu, typed into, sent to the SMTP peer on 127.0.0.1.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "LoggedOnWindowTest.h"
#include "MailComposers.h"
#include "core/RegistryLists.h"
#include "testsupport/PythonPeers.h"

namespace {

class MailComposerLive : public TLoggedOnWindowTest {
 protected:
  MailComposerLive() : TLoggedOnWindowTest("mail-composer-live") {}

  // "&Email..." of the project menu's "Send" submenu, by clicks and keys.
  bool ChooseEmailItem() {
    if (!ChooseFromMenuBar("miProject", "miProjectSend")) return false;
    QMenu* send = Window->MainMenu().Menu("miProjectSend");
    QAction* email = Window->MainMenu().Item("miSendEmail");
    if (!RunUntil([&] { return QApplication::activePopupWidget() == send; })) return false;
    for (int step = 0; step < 8 && send->activeAction() != email; ++step) QTest::keyClick(send, Qt::Key_Down);
    if (send->activeAction() != email) return false;
    QTest::keyClick(send, Qt::Key_Return);
    return true;
  }
};

}  // namespace

TEST_F(MailComposerLive, EmailMenuOpensTheComposerWhichSendsAndRemembersTheRecipient) {
  testsupport::TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  OpenLoggedOnWindow();
  TBrowserClient& client = *Window->Client();
  MailThroughOwnComposer(*Window, peer.Server());
  client.User.Flags &= ~ufBlindCopyToSelf;  // no copy for the sender (new accounts ask for one)
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());

  ASSERT_TRUE(ChooseEmailItem());
  ASSERT_TRUE(RunUntil([&] { return OpenComposers(*Window).size() == 1; }));
  QPointer<TEmailMessageWindow> composer(OpenComposers(*Window)[0]);
  composer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(composer.data()));
  EXPECT_EQ(composer->findChild<QLineEdit*>("edtFrom")->text(), "Ada Admin <admin@127.0.0.1>");
  QLineEdit* to = composer->findChild<QComboBox*>("cbTo")->lineEdit();
  to->setFocus();
  QTest::keyClicks(to, "Bob Baker <bob@127.0.0.1>");
  QLineEdit* subject = composer->findChild<QLineEdit*>("edtSubject");
  subject->setFocus();
  QTest::keyClicks(subject, "Field notes");
  QPlainTextEdit* memo = composer->findChild<QPlainTextEdit*>("memoMessage");
  memo->setFocus();
  QTest::keyClicks(memo, "See you at the lab.");
  QTest::mouseClick(composer->findChild<QPushButton*>("btnSend"), Qt::LeftButton);

  const auto data = peer.WaitEvents("DATA");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(testsupport::Strings(data[0]["rcpt"].toArray()), std::vector<std::string>{"bob@127.0.0.1"});
  EXPECT_EQ(data[0]["mail_from"].toString(), "admin@127.0.0.1");
  ASSERT_TRUE(RunUntil([&] { return composer.isNull(); })) << "sent: the composer frees itself";
  EXPECT_TRUE(Window->ExtraWindows().empty());
  std::vector<std::string> history;
  LoadMRUList(HKEY_CURRENT_USER, EmailToHistoryKey(client.ServerConfig.ServerId, client.GetUserId()), history);
  EXPECT_EQ(history, std::vector<std::string>{"Bob Baker <bob@127.0.0.1>"});
}

// "Always send a blind copy to yourself (bcc)" of the Configuration dialog
// (the user flag it sets) sends the sender a copy of the mail written in the
// composer.
TEST_F(MailComposerLive, TheBlindCopyOptionSendsTheSenderACopy) {
  testsupport::TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  OpenLoggedOnWindow();
  MailThroughOwnComposer(*Window, peer.Server());
  Window->Client()->User.Flags |= ufBlindCopyToSelf;
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());

  ASSERT_TRUE(ChooseEmailItem());
  ASSERT_TRUE(RunUntil([&] { return OpenComposers(*Window).size() == 1; }));
  QPointer<TEmailMessageWindow> composer(OpenComposers(*Window)[0]);
  composer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(composer.data()));
  QLineEdit* to = composer->findChild<QComboBox*>("cbTo")->lineEdit();
  to->setFocus();
  QTest::keyClicks(to, "Bob Baker <bob@127.0.0.1>");
  QLineEdit* subject = composer->findChild<QLineEdit*>("edtSubject");
  subject->setFocus();
  QTest::keyClicks(subject, "Copy for me");
  QTest::mouseClick(composer->findChild<QPushButton*>("btnSend"), Qt::LeftButton);

  const auto data = peer.WaitEvents("DATA");
  ASSERT_EQ(data.size(), 1u);
  std::vector<std::string> recipients = testsupport::Strings(data[0]["rcpt"].toArray());
  std::sort(recipients.begin(), recipients.end());
  EXPECT_EQ(recipients, (std::vector<std::string>{"admin@127.0.0.1", "bob@127.0.0.1"}));
}
