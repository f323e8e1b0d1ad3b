// The projects window's export dialog on a client logged on to the project
// server in this process: the choices made by clicks and typing come back
// as the window's export answers; Cancel gives none.
#include "workspace/ExportAnswersDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <string>

#include "FolderDialogsLive.h"
#include "documents/exchange/FExportProject.h"
#include "workspace/ProjectsSeams.h"

namespace exportanswerstest {

using namespace folderdialogs;

class ExportAnswersDialog : public TFolderDialogLive {
 protected:
  // The base set-up comes first because Address() needs the running server. LastMade is what LogOn
  // waits for in the client's folder tree, so setting it to the project ensures the dialog is
  // opened on a project the client already knows.
  static void SetUpTestSuite() {
    TFolderDialogLive::SetUpTestSuite();
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address(), "admin", "secret"));
    Prism = admin.NewProject("Prism");
    ASSERT_GT(Prism, 0);
    LastMade = Prism;
  }
  // Clicks near the left edge at mid-height, where the indicator is drawn; the centre of a wide
  // check box or radio button can lie beyond its label, where a click does nothing.
  static void Tick(QWidget* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }
  static inline int32_t Prism = 0;
};

TEST_F(ExportAnswersDialog, TheChoicesComeBackAsTheWindowsAnswers) {
  ASSERT_TRUE(LogOn());
  const std::string folder = testsupport::NewTempFolder("export-answers");
  // The last case cancels, so its first three values are never read.
  const struct {
    bool Email, Encrypt, Snippets, Ok;
  } cases[] = {{false, true, false, true}, {true, false, true, true}, {false, false, true, false}};
  for (const auto& c : cases) {
    std::string caption;
    AnswerNextModal([&](QDialog& dialog) {
      auto& form = static_cast<TExportForm&>(dialog);
      caption = form.windowTitle().toStdString();
      if (!c.Ok) return int(QDialog::Rejected);
      // Selecting everything first makes the typed path replace whatever the box holds instead of
      // being added to it.
      QTest::keyClick(form.editExportFile, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(form.editExportFile, QString::fromStdString(folder + "/prism.KWX"));
      if (c.Email) Tick(form.rdoEmailProject);
      if (c.Encrypt) {
        Tick(form.chkProjectPassword);
        QTest::keyClicks(form.edtProjectPassword, "pw12");
      }
      // Snippets are included when the dialog opens, so the box is clicked only to turn them off;
      // clicking it for a wanted true would clear it.
      if (!c.Snippets) Tick(form.chkIncludeSnippets);
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      // Passes on the result the OK click set, so a form that OK did not accept is not reported as
      // accepted.
      return form.result();
    });
    TExportAnswers answers;
    EXPECT_EQ(AskExportAnswers(nullptr, fClient->Api, Prism, "127.0.0.1", answers), c.Ok);
    EXPECT_EQ(caption, "Export Project as file");
    if (!c.Ok) continue;
    EXPECT_EQ(answers.ToEmail, c.Email);
    EXPECT_EQ(answers.FileName, folder + "/prism.KWX");
    // Nothing in the script touches the resources or logon-protection choices, so these two
    // expectations hold the dialog to its initial settings.
    EXPECT_TRUE(answers.Resources);
    EXPECT_EQ(answers.Snippets, c.Snippets);
    EXPECT_EQ(answers.Encrypted, c.Encrypt);
    EXPECT_EQ(answers.Password, c.Encrypt ? "pw12" : "");
    EXPECT_FALSE(answers.LogonProtected);
  }
}

}  // namespace exportanswerstest
