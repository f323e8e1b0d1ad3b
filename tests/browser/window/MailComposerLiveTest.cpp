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

// Drives the menu and the composer with synthesized clicks and keys, then checks both ends: the
// envelope the SMTP peer received and the recipient history kept in the registry. The fixture adds
// the menu navigation to the logged-on window. Both cases run in one window against one peer, so
// the second starts from what the first left: its message, its history entry and no open composer.
class MailComposerLive : public TLoggedOnWindowTest {
 protected:
  MailComposerLive() : TLoggedOnWindowTest("mail-composer-live") {}

  // "&Email..." of the project menu's "Send" submenu, by clicks and keys.
  bool ChooseEmailItem() {
    if (!ChooseFromMenuBar("miProject", "miProjectSend")) return false;
    QMenu* send = Window->MainMenu().Menu("miProjectSend");
    QAction* email = Window->MainMenu().Item("miSendEmail");
    if (!RunUntil([&] { return QApplication::activePopupWidget() == send; })) return false;
    // The bound ends the search when the item can't be highlighted; the check after it then
    // reports failure instead of pressing Return on another item.
    for (int step = 0; step < 8 && send->activeAction() != email; ++step) QTest::keyClick(send, Qt::Key_Down);
    if (send->activeAction() != email) return false;
    QTest::keyClick(send, Qt::Key_Return);
    return true;
  }
};

}  // namespace

// "Always send a blind copy to yourself (bcc)" of the Configuration (the
// user flag it sets; new accounts have it) sends the sender a copy too.
TEST_F(MailComposerLive, EmailMenuOpensTheComposerWhichSendsAndRemembersTheRecipient) {
  testsupport::TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  OpenLoggedOnWindow();
  TBrowserClient& client = *Window->Client();
  MailThroughOwnComposer(*Window, peer.Server());
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());

  const struct {
    bool Copy;
    std::vector<std::string> Recipients;  // sorted
  } cases[] = {{false, {"bob@127.0.0.1"}}, {true, {"admin@127.0.0.1", "bob@127.0.0.1"}}};
  size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Copy ? "with a copy" : "without a copy");
    // Only this one bit changes; the user's other flags stay as they were.
    client.User.Flags = c.Copy ? (client.User.Flags | ufBlindCopyToSelf) : (client.User.Flags & ~ufBlindCopyToSelf);
    // The previous pass made its composer the active window, so the main window has to be
    // activated again before its menu is used.
    QApplication::setActiveWindow(Window.get());
    ASSERT_TRUE(ChooseEmailItem());
    ASSERT_TRUE(RunUntil([&] { return OpenComposers(*Window).size() == 1; }));
    // QPointer turns null when the window is destroyed, which lets the wait below see that without
    // touching a freed object.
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

    // The peer's events add up over the passes: the first waits for 1, the second for 2, and
    // back() is this pass's message.
    const auto data = peer.WaitEvents("DATA", ++sent);
    ASSERT_EQ(data.size(), sent);
    std::vector<std::string> recipients = testsupport::Strings(data.back()["rcpt"].toArray());
    std::sort(recipients.begin(), recipients.end());
    EXPECT_EQ(recipients, c.Recipients);
    EXPECT_EQ(data.back()["mail_from"].toString(), "admin@127.0.0.1");
    ASSERT_TRUE(RunUntil([&] { return composer.isNull(); })) << "sent: the composer frees itself";
    EXPECT_TRUE(Window->ExtraWindows().empty());
    std::vector<std::string> history;
    LoadMRUList(HKEY_CURRENT_USER, EmailToHistoryKey(client.ServerConfig.ServerId, client.GetUserId()), history);
    // The second pass expects the same single entry: sending to Bob again adds no duplicate, and
    // the blind copy's address isn't remembered.
    EXPECT_EQ(history, std::vector<std::string>{"Bob Baker <bob@127.0.0.1>"});
  }
}
