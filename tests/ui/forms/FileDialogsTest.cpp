// The program's open and save dialogs offscreen: Qt's own widgets run
// through RunModal, answered by script as a user would (the name typed, the
// accept button clicked), their questions the program's boxes; real files
// in a temporary folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "ui/forms/FBase.h"
#include "ui/forms/FileDialogs.h"

namespace {

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Answers the next box with `button`, keeping its text.
void AnswerFileBox(std::vector<std::string>& texts, int button) {
  AnswerNextModal([&texts, button](QDialog& box) {
    texts.push_back(static_cast<QMessageBox&>(box).text().toStdString());
    return button;
  });
}

class FileDialogs : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Folder.isValid()); }
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used"; }
  std::string PathOf(const char* name) const { return QDir(Folder.path()).filePath(name).toStdString(); }

  QTemporaryDir Folder;
};

}  // namespace

TEST_F(FileDialogs, FiltersInTheProgramsFormBecomeQtNameFilters) {
  struct TCase {
    const char* Filter;
    QStringList Expected;
  };
  const TCase cases[] = {
      {"All Files (*.*)|*.*", {"All Files (*)"}},
      {"Text files (*.txt)|*.txt|Pages|*.htm;*.html", {"Text files (*.txt)", "Pages (*.htm *.html)"}},
      {"", {"All Files (*)"}},
      {"Odd|", {"Odd (*)"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(FileDialogNameFilters(c.Filter), c.Expected) << c.Filter;
}

TEST_F(FileDialogs, OpenReturnsAnExistingFileOnly) {
  const std::string file = PathOf("data.csv");
  ASSERT_TRUE(WriteFileBytes(QString::fromStdString(file), "1,2\n"));
  TFileDialogOptions options;
  options.Title = "Import Project Resource";
  options.Filter = "All Files (*.*)|*.*";
  options.Folder = Folder.path().toStdString();

  // The dialog is the program's own, titled and filtered as asked.
  std::string path;
  QString title;
  QStringList filters;
  bool nonNative = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto& files = static_cast<QFileDialog&>(dialog);
    title = files.windowTitle();
    filters = files.nameFilters();
    nonNative = files.testOption(QFileDialog::DontUseNativeDialog);
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(ChooseOpenFile(options, path));
  EXPECT_EQ(title, "Import Project Resource");
  EXPECT_EQ(filters, QStringList{"All Files (*)"});
  EXPECT_TRUE(nonNative);

  AnswerNextFileDialog(file);
  ASSERT_TRUE(ChooseOpenFile(options, path));
  EXPECT_EQ(path, file);

  // A name typed that is no file: the program's box, and no choice.
  std::vector<std::string> texts;
  AnswerNextFileDialog(PathOf("missing.csv"));
  AnswerFileBox(texts, QMessageBox::Ok);
  path.clear();
  EXPECT_FALSE(ChooseOpenFile(options, path));
  EXPECT_TRUE(path.empty());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "missing.csv\nFile not found.\nPlease verify the correct file name was given.");
}

TEST_F(FileDialogs, SaveProposesASafeNameAndAsksBeforeReplacing) {
  TFileDialogOptions options;
  options.Title = "Save Resource As...";
  options.Filter = "All Files (*.*)|*.*";
  options.FileName = "../notes: draft?.txt";

  // No folder given: the documents folder; the name proposed is safe.
  QString proposed, folder;
  AnswerNextModal([&](QDialog& dialog) {
    auto& files = static_cast<QFileDialog&>(dialog);
    if (auto* name = files.findChild<QLineEdit*>("fileNameEdit")) proposed = name->text();
    folder = files.directory().absolutePath();
    return int(QDialog::Rejected);
  });
  std::string path;
  EXPECT_FALSE(ChooseSaveFile(options, path));
  EXPECT_EQ(proposed, "notes  draft .txt");
  EXPECT_EQ(folder, QDir(QString::fromStdString(DocumentsFolder())).absolutePath());

  // A new file is taken at once.
  options.Folder = Folder.path().toStdString();
  AnswerNextFileDialog(PathOf("new.txt"));
  ASSERT_TRUE(ChooseSaveFile(options, path));
  EXPECT_EQ(path, PathOf("new.txt"));

  // An existing one only when the user agrees to replace it.
  ASSERT_TRUE(WriteFileBytes(QString::fromStdString(PathOf("old.txt")), "old"));
  std::vector<std::string> texts;
  AnswerNextFileDialog(PathOf("old.txt"));
  AnswerFileBox(texts, QMessageBox::No);
  path.clear();
  EXPECT_FALSE(ChooseSaveFile(options, path));
  AnswerNextFileDialog(PathOf("old.txt"));
  AnswerFileBox(texts, QMessageBox::Yes);
  ASSERT_TRUE(ChooseSaveFile(options, path));
  EXPECT_EQ(path, PathOf("old.txt"));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "old.txt already exists.\nDo you want to replace it?");
  EXPECT_EQ(texts[1], texts[0]);

  // A folder that is not there is no place to save.
  AnswerNextFileDialog(PathOf("nowhere/new.txt"));
  AnswerFileBox(texts, QMessageBox::Ok);
  EXPECT_FALSE(ChooseSaveFile(options, path));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2].rfind(PathOf("nowhere"), 0), 0u) << texts[2];
}
