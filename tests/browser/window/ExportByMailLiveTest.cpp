// "Export Project..." by e-mail in the assembled main window, logged on to
// its own server: "Send file by Email" chosen in the export dialog, the
// server's export file arrives as the attachment of the program's own
// composer, which sends it to the SMTP peer on 127.0.0.1.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "LoggedOnWindowTest.h"
#include "MailComposers.h"
#include "documents/exchange/FExportProject.h"
#include "testsupport/PythonPeers.h"

namespace {

class ExportByMailLive : public TLoggedOnWindowTest {
 protected:
  ExportByMailLive() : TLoggedOnWindowTest("export-by-mail") {}
  void TearDown() override {
    if (Window) FreeComposers(*Window);
    TLoggedOnWindowTest::TearDown();
  }
};

}  // namespace

TEST_F(ExportByMailLive, TheExportGoesThroughTheProgramsComposerToTheSmtpPeer) {
  testsupport::TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  OpenLoggedOnWindow();
  TBrowserClient& client = *Window->Client();
  MailThroughOwnComposer(*Window, peer.Server());
  const std::string name = client.Folders.FindById(Window->CurrentProjectId())->Name;
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());

  // The user picks "Send file by Email" and presses OK.
  bool mailOffered = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TExportForm&>(dialog);
    mailOffered = form.rdoEmailProject->isEnabled();
    QTest::mouseClick(form.rdoEmailProject, Qt::LeftButton, {}, QPoint(6, form.rdoEmailProject->height() / 2));
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return form.result();
  });
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectExport"));
  ASSERT_TRUE(RunUntil([&] { return OpenComposers(*Window).size() == 1; }));
  EXPECT_TRUE(mailOffered);
  EXPECT_EQ(ClearModalAnswers(), 0u);
  QPointer<TEmailMessageWindow> composer(OpenComposers(*Window)[0]);
  EXPECT_EQ(ComposerAttachments(*composer), std::vector<std::string>{name + ".KWX"});
  EXPECT_NE(composer->findChild<QLineEdit*>("edtSubject")->text().toStdString().find(name), std::string::npos);

  // Addressed and sent: the peer gets the export file as the attachment.
  composer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(composer.data()));
  QLineEdit* to = composer->findChild<QComboBox*>("cbTo")->lineEdit();
  to->setFocus();
  QTest::keyClicks(to, "bob@127.0.0.1");
  QTest::mouseClick(composer->findChild<QPushButton*>("btnSend"), Qt::LeftButton);
  const auto data = peer.WaitEvents("DATA");
  ASSERT_EQ(data.size(), 1u);
  // With the sender's blind copy: new accounts keep that option on.
  EXPECT_EQ(testsupport::Strings(data[0]["rcpt"].toArray()),
            (std::vector<std::string>{"bob@127.0.0.1", "admin@127.0.0.1"}));
  EXPECT_NE(data[0]["content"].toString().indexOf(QString::fromStdString(name + ".KWX")), -1);
  EXPECT_TRUE(RunUntil([&] { return composer.isNull(); })) << "sent: the composer frees itself";
}
