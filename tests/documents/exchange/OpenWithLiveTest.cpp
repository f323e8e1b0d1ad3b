// "Open With" through the resource edit manager against the server program:
// the desktop's applications for the resource's type offered in the
// chooser (the default first), one of them or a program picked with
// "Other..." started on the local copy, Cancel starting nothing. The
// desktop is a fake one: its entries run small test scripts that note the
// file they were given.
#include <sys/stat.h>

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "exchange/EditResourceLiveFixture.h"
#include "documents/exchange/FOpenWith.h"
#include "ui/forms/FileDialogs.h"

#ifdef CV_SERVER_PATH

using namespace editrestest;

namespace {

class OpenWithLive : public EditResourceLive {
 protected:
  void SetUp() override {
    EditResourceLive::SetUp();
    if (IsSkipped()) return;
    fRoot = JoinPath(DataDir(), "open-with");
    QDir(QString::fromStdString(fRoot)).removeRecursively();  // no note of an earlier test
    ForceDirectories(fRoot);
    // The test's entries are the user's: they come before any the system
    // has (whose folders also hold the MIME database, so they stay).
    Launcher.HandingOver();  // "Test editor": the default for plain text
    Entry("cvtest-reader.desktop", "Plain reader", "reader", "MimeType=text/plain;\n");
    Entry("cvtest-hidden.desktop", "Hidden reader", "hidden", "MimeType=text/plain;\nHidden=true\n");
    Entry("cvtest-pictures.desktop", "Picture viewer", "pictures", "MimeType=image/png;\n");
  }

  // A script that writes the file it got, and what it read there, to its note.
  std::string Script(const std::string& name) {
    const std::string script = JoinPath(fRoot, name + ".sh");
    PutFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + Note(name) + ".part'\ncat \"$1\" >> '" + Note(name) +
                        ".part'\nmv '" + Note(name) + ".part' '" + Note(name) + "'\n");
    ::chmod(script.c_str(), 0700);
    return script;
  }
  std::string Note(const std::string& name) const { return JoinPath(fRoot, name + ".note"); }
  void Entry(const std::string& id, const std::string& title, const std::string& name, const std::string& extra) {
    PutFile(JoinPath(DataDir(), "launcher/data/applications/" + id),
            "[Desktop Entry]\nType=Application\nName=" + title + "\nExec=" + Script(name) + " %f\n" + extra);
  }

  // The chooser: its rows noted, then `choose` acts in it.
  void AnswerChooser(const std::function<void(TOpenWithForm&)>& choose) {
    AnswerNextModal([this, choose](QDialog& dialog) {
      auto* form = qobject_cast<TOpenWithForm*>(&dialog);
      if (!form) {
        ADD_FAILURE() << "the chooser was expected, not " << dialog.windowTitle().toStdString();
        return int(QDialog::Rejected);
      }
      Rows.clear();
      for (int i = 0; i < form->List()->count(); ++i) Rows.push_back(form->List()->item(i)->text().toStdString());
      choose(*form);
      return form->result();
    });
  }
  static void ChooseRow(TOpenWithForm& form, int row) {
    QListWidget& list = *form.List();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
    QTest::mouseClick(form.OkButton(), Qt::LeftButton);
  }

  std::vector<std::string> Rows;

 private:
  std::string fRoot;
};

}  // namespace

TEST_F(OpenWithLive, TheChosenApplicationOpensTheLocalCopy) {
  StartManagers(A);
  LoadFolderTree();
  MA().ChooseApplication = ChooseOpenWithCommand;
  const TEnumResource notes = Store(A, "Notes", "notes.txt", Compressed(kNotes));
  AnswerChooser([](TOpenWithForm& form) { ChooseRow(form, 1); });
  MA().ResourceOpenWith(Project, &notes);
  ASSERT_TRUE(Pump([&] { return FileExists(Note("reader")) || !Errors.empty(); })) << testing::PrintToString(Rows);
  ASSERT_TRUE(Errors.empty()) << Errors[0].Text;
  // The default first; hidden entries and other types are not offered (the
  // system's own applications may follow).
  ASSERT_GE(Rows.size(), 2u);
  EXPECT_EQ(Rows[0], "Test editor (default)");
  EXPECT_EQ(Rows[1], "Plain reader");
  for (const char* left : {"Hidden reader", "Picture viewer"})
    EXPECT_EQ(std::count(Rows.begin(), Rows.end(), left), 0) << left;
  const std::string note = FileText(Note("reader"));
  const std::string copy = note.substr(0, note.find('\n'));
  EXPECT_EQ(ExtractFileName(copy), "notes.txt");
  EXPECT_EQ(note.substr(note.find('\n') + 1), kNotes);
  EXPECT_FALSE(FileExists(Note("hidden")));
}

TEST_F(OpenWithLive, OtherRunsAProgramFileAndCancelRunsNothing) {
  StartManagers(A);
  LoadFolderTree();
  MA().ChooseApplication = ChooseOpenWithCommand;
  const TEnumResource notes = Store(A, "Notes", "notes.txt", Compressed(kNotes));
  // "Other..." and a program file picked in the open dialog.
  const std::string program = Script("picked");
  AnswerChooser([&program](TOpenWithForm& form) {
    AnswerNextFileDialog(program);
    QTest::mouseClick(form.OtherButton(), Qt::LeftButton);
  });
  MA().ResourceOpenWith(Project, &notes);
  ASSERT_TRUE(Pump([&] { return FileExists(Note("picked")) || !Errors.empty(); }));
  ASSERT_TRUE(Errors.empty()) << Errors[0].Text;
  EXPECT_EQ(FileText(Note("picked")).substr(FileText(Note("picked")).find('\n') + 1), kNotes);
  MA().EndJob(MA().FindJob(notes.Id, Project));

  // Cancel: the job ends and nothing runs.
  Rows.clear();
  AnswerChooser([](TOpenWithForm& form) { QTest::mouseClick(form.findChild<QPushButton*>("btnCancel"), Qt::LeftButton); });
  MA().ResourceOpenWith(Project, &notes);
  ASSERT_TRUE(Pump([&] { return !Rows.empty() && MA().FindJob(notes.Id, Project) == nullptr; }));
  EXPECT_FALSE(FileExists(Note("reader")));
  EXPECT_TRUE(Errors.empty());
}

TEST_F(OpenWithLive, AProgramKeptAsAResourceIsNeverRun) {
  StartManagers(A);
  LoadFolderTree();
  MA().ChooseApplication = ChooseOpenWithCommand;
  const TEnumResource tool = Store(A, "Tool", "run.sh", Compressed("#!/bin/sh\ntouch /tmp/never\n"));
  MA().ResourceOpenWith(Project, &tool);
  ASSERT_TRUE(Pump([&] { return !Errors.empty(); }));
  EXPECT_NE(Errors[0].Text.find("never run"), std::string::npos) << Errors[0].Text;
  EXPECT_FALSE(FileExists(Note("reader")));
}

#endif
