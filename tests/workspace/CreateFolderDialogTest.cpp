// The create-folder dialog offscreen on a client logged on to the project
// server in this process: the checks of OK in their order (names typed into
// the name box, OK clicked, the boxes answered by the scripted answerer),
// renaming a folder to its own name in another case, and the parent's path.
#include "workspace/FCreateFolder.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "FolderDialogsLive.h"
#include "ui/controls/EllipsisLabel.h"

namespace {

using namespace folderdialogs;

class CreateFolderDialog : public TFolderDialogLive {
 protected:
  static void SetUpTestSuite() {
    TFolderDialogLive::SetUpTestSuite();
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address(), "admin", "secret"));
    Patents = NewTopicFolder(admin, kWork, "Patents");
    Sub = NewTopicFolder(admin, Patents, "Sub");
    Other = NewTopicFolder(admin, Patents, "Other");
    RAndD = NewTopicFolder(admin, kWork, "R&D");
    Filed = admin.NewProject("Filed", Patents);
    ASSERT_TRUE(Patents && Sub && Other && RAndD && Filed > 0);
    LastMade = Filed;
  }

  // Runs the dialog on the parent (and the edited folder): types `name`
  // over the name box and clicks OK; each box is kept. True when OK closed it.
  bool RunWith(int32_t parent, int32_t edited, const std::string& name, std::vector<TBox>& boxes,
               std::string& accepted, bool& nameFocused) {
    TCreateFolderForm form(fClient->Api);
    form.SetParentFolder(parent);
    if (edited) form.SetFolder(edited);
    AnswerNextModal([&](QDialog&) {
      form.editName->selectAll();
      QTest::keyClick(form.editName, Qt::Key_Delete);
      QTest::keyClicks(form.editName, QString::fromStdString(name));
      KeepBox(boxes);
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      nameFocused = form.focusWidget() == form.editName;
      if (boxes.empty()) ClearModalAnswers();  // OK closed it: the box answer is not used
      return int(QDialog::Rejected);
    });
    const bool ok = RunModal(&form) == QDialog::Accepted;
    accepted = form.FolderName();
    return ok;
  }

  static inline int32_t Patents = 0, Sub = 0, Other = 0, RAndD = 0, Filed = 0;
};

TEST_F(CreateFolderDialog, OkChecksTheNameInOrder) {
  ASSERT_TRUE(LogOn());
  const std::string kFolderTaken = "A folder titled '%s' already exists under the parent folder 'Patents'";
  auto taken = [&](const char* format, const std::string& name) {
    std::string text = format;
    return text.replace(text.find("%s"), 2, name);
  };
  struct TCase {
    const char* Name;
    std::string Typed;
    int32_t Edited;
    std::string Box;  // empty: accepted
    std::string Accepted;
  } const cases[] = {
      {"blanks only", "   ", 0, "Enter a folder name", ""},
      {"a backslash", "a\\b", 0, "Folder name cannot contain the '\\' character", ""},
      {"a blank and a backslash", " \\", 0, "Folder name cannot contain the '\\' character", ""},
      {"a topic folder's name in another case", "SUB", 0, taken(kFolderTaken.c_str(), "SUB"), ""},
      {"a project's name", "filed",
       0, "A project titled 'filed' already exists under the parent folder 'Patents'", ""},
      {"a sibling's name while renaming", "other", Sub, taken(kFolderTaken.c_str(), "other"), ""},
      {"a slash is a letter like others", "a/b", 0, "", "a/b"},
      {"blanks around are trimmed", "  Claims  ", 0, "", "Claims"},
      {"its own name in another case", "sUB", Sub, "", "sUB"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TBox> boxes;
    std::string accepted;
    bool nameFocused = false;
    const bool ok = RunWith(Patents, c.Edited, c.Typed, boxes, accepted, nameFocused);
    if (c.Box.empty()) {
      EXPECT_TRUE(ok);
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(accepted, c.Accepted);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(boxes, (std::vector<TBox>{{c.Box, QMessageBox::Critical}}));
      EXPECT_TRUE(nameFocused);
      EXPECT_EQ(accepted, "");
    }
  }
}

TEST_F(CreateFolderDialog, ShowsTheParentsPathAndTheEditedName) {
  ASSERT_TRUE(LogOn());
  TBrowserClient& api = fClient->Api;
  TCreateFolderForm form(api);
  EXPECT_EQ(form.windowTitle(), "Create Topic Folder");
  EXPECT_EQ(form.HelpContext(), 31000);
  EXPECT_EQ(form.editName->maxLength(), 25);
  EXPECT_EQ(form.lblParentPath->Caption(), "Parent Path");
  form.SetParentFolder(999999);
  EXPECT_EQ(form.lblParentPath->Caption(), "Parent Path") << "an unknown parent leaves the label";
  form.SetParentFolder(RAndD);
  // The label takes "&" as a mark: the folder's own is doubled and shows as one.
  const QString path = QString::fromStdString(api.Folders.GetPath(RAndD));
  ASSERT_TRUE(path.endsWith("R&D"));
  EXPECT_EQ(form.lblParentPath->Caption(), QString(path).replace("&", "&&"));
  EXPECT_TRUE(form.lblParentPath->ShowAccelChar) << "so \"&&\" is drawn as one \"&\"";
  form.SetParentFolder(Patents);
  form.SetFolder(Sub);
  EXPECT_EQ(form.editName->text(), "Sub");
}

TEST_F(CreateFolderDialog, AskingForANewFolderNameEndsWithTheNameOrNothing) {
  ASSERT_TRUE(LogOn());
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    AnswerNextModal([ok](QDialog& dialog) {
      auto& form = dynamic_cast<TCreateFolderForm&>(dialog);
      QTest::keyClicks(form.editName, " Spectra ");
      QTest::mouseClick(ok ? form.btnOk : form.btnCancel, Qt::LeftButton);
      return int(QDialog::Rejected);
    });
    std::string name = "before";
    EXPECT_EQ(TCreateFolderForm::AskNewFolderName(fClient->Api, nullptr, Patents, name), ok);
    EXPECT_EQ(name, ok ? "Spectra" : "before");
  }
}

}  // namespace
