// "Export Project as file" against the project server in the test process:
// what SetProject proposes and asks, the size labels, and the checks of OK,
// each driven by clicks and typing and answered box by box.
#include "documents/exchange/FExportProject.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ExchangeLive.h"
#include "core/FileUtils.h"
#include "core/TextUtils.h"
#include "core/records/BriefcaseList.h"
#include "core/records/EnumProject.h"
#include "documents/exchange/ExportJobs.h"
#include "platform/Paths.h"
#include "server/RecordBlobs.h"
#include "ui/forms/FileDialogs.h"

namespace exportdialogtest {

using namespace exchangelive;

// Replaces an edit's text as a user does: select all, type.
void Type(QLineEdit* edit, const std::string& text) {
  // The edits can arrive prefilled, as the file name does with its proposal, and keyClicks inserts
  // at the cursor, so the old text has to go first. With an empty text no key follows the Delete
  // and the edit stays blank.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, QString::fromStdString(text));
}

// Check boxes and radio buttons take clicks on their mark and caption only:
// the click goes near the left edge.
void Click(QWidget* widget) {
  // Half the width caps x, so the point stays inside a narrow widget: a width of 100 gives x = 8,
  // a width of 10 gives x = 5. Qt drops the click when the widget is disabled.
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(std::min(8, widget->width() / 2), widget->height() / 2));
}

// What one PressOk session came to. KeptOpen is read right after the click on OK, Accepted from
// the result of the modal run, so a refusal shows as KeptOpen without Accepted.
struct TOkOutcome {
  bool Accepted = false;
  bool KeptOpen = false;  // OK was refused and the dialog stayed
};

// A briefcase entry whose source project has the given name. That name is what the dialog proposes
// as the file: "Lens" becomes "Lens.KWZ". The source project id is fixed because no test here
// looks at it.
TBriefcaseItem BriefcaseItem(int32_t id, const std::string& name) {
  TBriefcaseItem item;
  item.Id = id;
  item.SourceProjectId = 77;
  item.SourceProjectName = name;
  return item;
}

// Gives each test a logged-on client and a target folder of its own, so files and folders made by
// one test cannot trigger the overwrite or create questions of another.
class ExportDialog : public TExchangeLive {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on the logon
    // and on Target without checking again.
    ASSERT_TRUE(LogOn());
    Target = testsupport::NewTempFolder("export-target");
    ASSERT_FALSE(Target.empty());
  }
  // Shows the form, runs the input, clicks OK with the boxes that follow
  // answered in turn (their texts kept); a refused OK is then cancelled.
  TOkOutcome PressOk(TExportForm& form, const std::function<void(TExportForm&)>& input,
                     const std::vector<int>& boxAnswers = {}) {
    // The modal run blocks until the dialog closes, so typing and clicking have to happen inside
    // the callback, and the callback has to be queued before RunModal starts. Its return value
    // ends the run.
    TOkOutcome outcome;
    AnswerNextModal([&](QDialog&) {
      input(form);
      // The answers are queued after the input has run. Dialogs that the input opens itself, such
      // as the file dialog behind Browse, would otherwise use up the answers meant for the boxes
      // of OK.
      for (int answer : boxAnswers) KeepBox(answer);
      Click(form.btnOk);
      // The click returns only when the OK handler has finished, message boxes included, so a form
      // that is still visible has refused. It is then rejected to end the modal run; a form that
      // closed passes on its own result.
      outcome.KeptOpen = form.isVisible();
      return outcome.KeptOpen ? int(QDialog::Rejected) : form.result();
    });
    outcome.Accepted = RunModal(&form) == QDialog::Accepted;
    return outcome;
  }
  std::string Target;
};

TEST_F(ExportDialog, SetProjectProposesTheFileAndShowsTheServersSizes) {
  TExportForm form(Api());
  form.SetProject(Lens);
  EXPECT_EQ(form.windowTitle().toStdString(), "Export Project as file");
  EXPECT_EQ(form.editExportFile->text().toStdString(), DefaultExportFolder() + "/Lens.KWX");
  EXPECT_TRUE(form.rdoExportProject->isChecked());
  EXPECT_TRUE(form.chkIncludeSnippets->isChecked() && form.chkIncludeResources->isChecked());
  EXPECT_FALSE(form.edtProjectPassword->isEnabled()) << "until encryption is ticked";
  EXPECT_TRUE(form.panelbriefcase->isHidden());
  // A nonzero id means the request is still out. The form sets it back to 0 when the reply
  // arrives, which is what the next line waits for before the labels are read.
  ASSERT_NE(form.LimitsRequestId(), 0u);
  ASSERT_TRUE(Pump([&] { return form.LimitsRequestId() == 0; })) << "the server answers the limits request";
  EXPECT_EQ(form.lblSnippetSize->text().toStdString(), "(0KB)");
  EXPECT_EQ(form.lblResourceSize->text().toStdString(), "(0KB uncompressed)");
  EXPECT_TRUE(Reported.empty());

  TExportForm proposed(Api());
  // The folder has to be set before SetProject, which builds the proposed path; the first form
  // left it unset and got the default export folder.
  proposed.ExportFolder = Target;
  proposed.SetProject(Lens);
  EXPECT_EQ(proposed.editExportFile->text().toStdString(), Target + "/Lens.KWX");
}

TEST_F(ExportDialog, AProposedFileStaysInTheExportFolderWhateverTheName) {
  // Names come from the server: a project's and a briefcase copy's source project's.
  for (const std::string name : {"../../etc/passwd", "a/b\\c", "..", "line\nbreak"}) {
    // Only the name in this client's folder tree is changed, which is where SetProject finds it.
    // The briefcase form gets the same name through its item instead.
    Api().Folders.FindById(Lens)->Name = name;
    TExportForm project(Api());
    project.ExportFolder = Target;
    project.SetProject(Lens);
    TBriefcaseItem item = BriefcaseItem(Lens, name);
    TExportForm journal(Api());
    journal.SetBriefcase(item);
    // The project form was given Target while the journal form was left with the default folder,
    // so each is paired with the folder it must stay in. The pairs hold pointers because widgets
    // cannot be copied.
    for (const auto& [form, folder] : {std::pair{&project, Target}, std::pair{&journal, DefaultExportFolder()}}) {
      const std::string proposed = form->editExportFile->text().toStdString();
      // Each check catches a different name. Pasted in unchanged, "../../etc/passwd" would move
      // the folder part away from the export folder, and ".." would give the file "...KWX", which
      // starts with a dot.
      EXPECT_EQ(ExtractFileDir(proposed), folder) << name;
      const std::string file = ExtractFileName(proposed);
      EXPECT_EQ(file.find('/'), std::string::npos) << name;
      EXPECT_NE(file.substr(0, 1), ".") << name;
    }
  }
}

TEST_F(ExportDialog, SizeLabelsFollowTheLimitsReplyAndTheProjectsUpdates) {
  // Sizes are cut down to whole units: 5000 / 1024 is 4.88 and shows as 4KB, 3145728 is exactly 3
  // * 1048576 and shows as 3MB. 500 bytes are less than one KB but not nothing, so they get "<1KB"
  // instead of "0KB".
  const struct {
    uint32_t Bytes;
    const char* Text;
  } sizes[] = {{0, "0KB"}, {500, "<1KB"}, {5000, "4KB"}, {3145728, "3MB"}};
  for (const auto& c : sizes) {
    TExportForm form(Api());
    form.SetProject(Lens);
    TProjectLimitsStatus limits;
    limits.SnippetBytes = c.Bytes;
    limits.ResourceBytes = c.Bytes;
    // The answer for the dialog's request, ahead of the server's own (which then finds none waiting).
    Client->Hub().Fire(chProjectLimits, form.LimitsRequestId(), RecordText(limits));
    EXPECT_EQ(form.lblSnippetSize->text().toStdString(), std::string("(") + c.Text + ")") << c.Bytes;
    EXPECT_EQ(form.lblResourceSize->text().toStdString(), std::string("(") + c.Text + " uncompressed)") << c.Bytes;
    // Sync lets the server's real reply come in. The fired reply has already used up the request
    // id, so the real one must be ignored; if it were taken, the labels would fall back to the 0KB
    // the server reports for this project.
    ASSERT_TRUE(Client->Sync());
    EXPECT_EQ(form.lblSnippetSize->text().toStdString(), std::string("(") + c.Text + ")") << "a later reply is not ours";
  }

  TExportForm form(Api());
  form.SetProject(Lens);
  // A failed limits request comes back under the same request id with the error record as its
  // text. It must be reported once, with the record's own text.
  TDoErrorRec failure;
  failure.Code = 5901;
  failure.Text = "limits unknown";
  Client->Hub().Fire(0x0B00 | chProjectLimits, form.LimitsRequestId(), ErrorRecToStr(failure));
  EXPECT_EQ(Reported, std::vector<std::string>{"limits unknown"});

  // An update of this project refreshes the labels; one of another project does not.
  TEnumProject other;
  other.Id = Lens + 1000;
  other.LimitsStatus.SnippetBytes = 9999999;
  // The record travels as an address in the data argument, so it has to outlive the handlers. Both
  // records here last until the end of the test.
  Client->Hub().FireFrom(nullptr, 0x0100 | hidProjects, reinterpret_cast<intptr_t>(&other));
  TEnumProject lens;
  lens.Id = Lens;
  // 2048 bytes are 2KB and 5 * 1048576 bytes are 5MB. The two values differ so that swapped labels
  // would be noticed.
  lens.LimitsStatus.SnippetBytes = 2048;
  lens.LimitsStatus.ResourceBytes = 5 * 1048576;
  Client->Hub().FireFrom(nullptr, 0x0100 | hidProjects, reinterpret_cast<intptr_t>(&lens));
  EXPECT_EQ(form.lblSnippetSize->text().toStdString(), "(2KB)");
  EXPECT_EQ(form.lblResourceSize->text().toStdString(), "(5MB uncompressed)");
}

TEST_F(ExportDialog, AnAuthorLockedProjectWarnsAndDisablesTheIncludeBoxes) {
  // The flag has to be on the tree node before SetProject runs, because the lock is looked at
  // there and not when OK is clicked.
  Api().Folders.FindById(Lens)->Flags |= 0x01;
  // The warning comes up during SetProject, outside any PressOk session, so its answer has to be
  // queued before the form is filled.
  KeepBox();
  TExportForm form(Api());
  form.SetProject(Lens);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Project is Author Locked (Project Properties) - author content cannot be "
                                            "changed outside this database, disable to allow editing."});
  for (QWidget* w : std::initializer_list<QWidget*>{form.chkIncludeSnippets, form.chkIncludeResources,
                                                    form.lblSnippetSize, form.lblResourceSize})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(ExportDialog, TheBriefcaseOnlyBoxShowsFromProtocol21) {
  // 20 and 21 lie on either side of the limit. The form is never shown here, so isVisible would be
  // false for both; isHidden tells whether the box itself was hidden.
  for (uint16_t protocol : {20, 21}) {
    Api().ServerInfo.Build = protocol;
    TExportForm form(Api());
    form.SetProject(Lens);
    EXPECT_EQ(form.chkImportBriefcaseOnly->isHidden(), protocol < 21) << protocol;
  }
}

TEST_F(ExportDialog, OkRefusesAShortPasswordOnly) {
  // Three characters are refused and four accepted, and 30 pass as well. "  ab  " is six
  // characters long but only two without its outer blanks, so the length is taken from the trimmed
  // text.
  const struct {
    std::string Typed;
    bool Accepted;
  } cases[] = {{"abc", false}, {"abcd", true}, {std::string(30, 'x'), true}, {"  ab  ", false}};
  for (const auto& c : cases) {
    Boxes.clear();
    TExportForm form(Api());
    form.SetProject(Lens);
    const TOkOutcome outcome = PressOk(
        form,
        [&](TExportForm& f) {
          Type(f.editExportFile, Target + "/pw.KWX");
          // The box is ticked first because the password edit is disabled until then, and a
          // disabled edit takes no keys.
          Click(f.chkProjectPassword);
          Type(f.edtProjectPassword, c.Typed);
        },
        c.Accepted ? std::vector<int>{} : std::vector<int>{QMessageBox::Ok});
    EXPECT_EQ(outcome.Accepted, c.Accepted) << c.Typed;
    EXPECT_EQ(outcome.KeptOpen, !c.Accepted) << c.Typed;
    if (c.Accepted) {
      EXPECT_TRUE(Boxes.empty());
      EXPECT_TRUE(form.Encrypt);
      // The password is kept exactly as typed.
      EXPECT_EQ(form.Password, c.Typed);
    } else {
      EXPECT_EQ(Boxes, std::vector<std::string>{"Password must be between 4 and 16 characters (case sensitive)"});
    }
  }
}

TEST_F(ExportDialog, EmailNeedsTheOutgoingMailServer) {
  for (const std::string server : {"", "127.0.0.1"}) {
    Boxes.clear();
    TExportForm form(Api());
    form.SmtpServer = server;
    form.SetProject(Lens);
    // Starts as true so that the check below fails if the input never runs.
    bool fileBoxEnabled = true;
    const TOkOutcome outcome = PressOk(form, [&](TExportForm& f) {
      Click(f.rdoEmailProject);
      // Read inside the session, straight after the click on the radio button, because the change
      // must come from choosing email and not from OK.
      fileBoxEnabled = f.editExportFile->isEnabled() || f.btnBrowse->isEnabled();
    }, server.empty() ? std::vector<int>{QMessageBox::Ok} : std::vector<int>{});
    EXPECT_FALSE(fileBoxEnabled) << "the file name belongs to the file destination";
    EXPECT_EQ(outcome.Accepted, !server.empty());
    if (server.empty())
      EXPECT_EQ(Boxes, std::vector<std::string>{"Email setup incomplete (Outgoing (SMTP) Mail Server)\r\n\r\nSee View "
                                                "menu (Corehall Configuration Setup tab)"});
    else
      EXPECT_EQ(form.Destination, TExportForm::edEmail);
  }
}

TEST_F(ExportDialog, OkAddsTheExtensionMakesTheFolderAndAsksBeforeReplacing) {
  // A name without extension gets ".KWX", in briefcase mode too.
  for (bool briefcase : {false, true}) {
    TExportForm form(Api());
    if (briefcase)
      form.SetBriefcase(BriefcaseItem(Lens, "Lens"));
    else
      form.SetProject(Lens);
    // No answer is queued for either pass. Target exists, and OK only settles the name without
    // writing a file, so the second pass finds no out.KWX to ask about.
    const TOkOutcome outcome = PressOk(form, [&](TExportForm& f) { Type(f.editExportFile, Target + "/out"); });
    EXPECT_TRUE(outcome.Accepted) << briefcase;
    EXPECT_EQ(form.FileName, Target + "/out.KWX") << briefcase;
  }

  // A missing folder: No keeps the dialog with the name selected; Yes makes it.
  const std::string missing = Target + "/new/sub";
  // No has to come first: it leaves the folder missing, so the Yes pass is asked the same
  // question. Two levels are missing, "new" and "sub", and Yes must create both.
  for (int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
    Boxes.clear();
    TExportForm form(Api());
    form.SetProject(Lens);
    QWidget* focus = nullptr;
    std::string selected;
    const TOkOutcome outcome = PressOk(
        form,
        [&](TExportForm& f) {
          Type(f.editExportFile, missing + "/x.KWX");
          // Takes the focus off the name edit before OK, so that finding it there afterwards shows
          // the refusal put it back.
          f.btnOk->setFocus();
        },
        {answer});
    // The form is closed by now, but focusWidget still gives the child that last received the
    // focus in this window, so it can be read after the session.
    focus = form.focusWidget();
    selected = form.editExportFile->selectedText().toStdString();
    EXPECT_EQ(Boxes, std::vector<std::string>{"Path '" + missing + "' does not exist - create?"});
    if (answer == QMessageBox::No) {
      EXPECT_TRUE(outcome.KeptOpen);
      EXPECT_FALSE(DirectoryExists(missing));
      EXPECT_EQ(focus, form.editExportFile);
      EXPECT_EQ(selected, missing + "/x.KWX");
    } else {
      EXPECT_TRUE(outcome.Accepted);
      EXPECT_TRUE(DirectoryExists(missing));
    }
  }

  // An existing file: asked; No keeps the dialog, Yes accepts.
  const std::string existing = Target + "/exists.KWX";
  // The temporary stream is closed at the end of the statement, so the file is on disk before the
  // check below.
  std::ofstream(existing) << "old";
  ASSERT_TRUE(FileExists(existing));
  for (int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
    Boxes.clear();
    TExportForm form(Api());
    form.SetProject(Lens);
    const TOkOutcome outcome = PressOk(form, [&](TExportForm& f) { Type(f.editExportFile, existing); }, {answer});
    EXPECT_EQ(Boxes, std::vector<std::string>{"Specified export file exists - overwrite?"});
    EXPECT_EQ(outcome.Accepted, answer == QMessageBox::Yes);
    EXPECT_EQ(outcome.KeptOpen, answer == QMessageBox::No);
  }
}

TEST_F(ExportDialog, BrowseProposesTheModesFileAndTakesTheChoice) {
  const struct {
    bool Briefcase;
    const char* Title;
    const char* Name;
  } cases[] = {{false, "Export Corvallumen Browser project file to...", "Lens.KWX"},
               {true, "Export Corvallumen Browser project briefcase journal to...", "Lens.KWZ"}};
  for (const auto& c : cases) {
    TExportForm form(Api());
    form.ExportFolder = Target;
    if (c.Briefcase)
      form.SetBriefcase(BriefcaseItem(Lens, "Lens"));
    else
      form.SetProject(Lens);
    std::string title, proposed, folder;
    TOkOutcome outcome = PressOk(form, [&](TExportForm& f) {
      // Queued inside the input because the file dialog opens while the export dialog is already
      // running. This callback only looks at the dialog and rejects it.
      AnswerNextModal([&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        title = files.windowTitle().toStdString();
        // value(0) gives an empty string when nothing is selected, so a missing proposal fails the
        // name check below instead of reading past the list.
        proposed = files.selectedFiles().value(0).toStdString();
        folder = files.directory().absolutePath().toStdString();
        return int(QDialog::Rejected);
      });
      Click(f.btnBrowse);  // looked at, cancelled
      // The second click shows that cancelling left the form usable. The picked name already has
      // an extension and is kept as it is, .KWX even in briefcase mode.
      AnswerNextFileDialog(Target + "/picked.KWX");
      Click(f.btnBrowse);  // chosen
    });
    EXPECT_TRUE(outcome.Accepted);
    EXPECT_EQ(title, c.Title);
    EXPECT_EQ(ExtractFileName(proposed), c.Name);
    EXPECT_EQ(folder, Target);
    EXPECT_EQ(form.FileName, Target + "/picked.KWX");
  }
}

TEST_F(ExportDialog, BriefcaseModeNeedsTheImportLogonWhenAuthenticating) {
  // The user name is checked before the password, and both count as missing when only blanks are
  // left: " " is refused as a password. Without authentication both may stay empty.
  const struct {
    bool Authenticate;
    const char* User;
    const char* Password;
    const char* Refusal;  // null: accepted
  } cases[] = {{true, "", "", "User Name field must be specified"},
               {true, "  ann  ", " ", "Password field must be specified"},
               {true, " ann ", "annpw", nullptr},
               {false, "", "", nullptr}};
  for (const auto& c : cases) {
    Boxes.clear();
    TExportForm form(Api());
    form.SetBriefcase(BriefcaseItem(Lens, "Lens"));
    EXPECT_EQ(form.windowTitle().toStdString(), "Export Project Briefcase Journal as file");
    EXPECT_EQ(form.editExportFile->text().toStdString(), DefaultExportFolder() + "/Lens.KWZ");
    EXPECT_TRUE(form.panelnormal->isHidden());
    QWidget* focus = nullptr;
    const TOkOutcome outcome = PressOk(form, [&](TExportForm& f) {
      Type(f.editExportFile, Target + "/journal.KWZ");
      if (c.Authenticate) Click(f.chkUserAccount);
      Type(f.editBriefcaseUsername, c.User);
      Type(f.editBriefcasePassword, c.Password);
      f.btnOk->setFocus();
    }, c.Refusal ? std::vector<int>{QMessageBox::Ok} : std::vector<int>{});
    focus = form.focusWidget();
    EXPECT_EQ(outcome.Accepted, c.Refusal == nullptr) << c.User;
    if (c.Refusal) {
      EXPECT_EQ(Boxes, std::vector<std::string>{c.Refusal});
      // The focus goes to the field that was refused. An empty user name expects the user name
      // edit; "  ann  " still holds text after trimming, so the password edit is expected.
      EXPECT_EQ(focus, *c.User && Trim(c.User) != "" ? form.editBriefcasePassword : form.editBriefcaseUsername);
    } else if (c.Authenticate) {
      // The blanks typed around " ann " are gone.
      EXPECT_EQ(form.ImportUserName, "ann");
      EXPECT_EQ(form.ImportPassword, "annpw");
    }
  }
}

TEST_F(ExportDialog, WithoutViewRightsEachMissingRightIsAskedInTurn) {
  ASSERT_TRUE(LogOn("bob", "bobpw"));
  // Makes sure bob really lacks the three rights. With one of them granted its question would not
  // come, and the queued answers would go to the wrong boxes.
  for (uint8_t category : {pcBookmarks, pcSnippets, pcResources})
    ASSERT_FALSE(Api().Permissions.HasRight(BobId, Lens, category, prView));
  const std::string advice = "\r\n\r\nIf required, contact your Administrator with above details.";
  const std::string bookmarks =
      "Bookmark [view] privilege required for exporting bookmarks (including project document) in project 'Lens' - "
      "continue?" + advice;
  const std::string snippets = "Snippet [view] privilege required for exporting snippets in project 'Lens' - continue?" + advice;
  const std::string resources =
      "Resource [view] privilege required for exporting resources in project 'Lens' - continue?" + advice;
  // Bookmarks are asked about in each case, snippets and resources only while their box is ticked.
  // The first No ends the questions: Yes then No with both boxes ticked asks about bookmarks and
  // snippets and never reaches resources.
  const struct {
    bool Snippets, Resources;
    std::vector<int> Answers;
    bool Accepted;
    std::vector<std::string> Asked;
  } cases[] = {
      {true, true, {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes}, true, {bookmarks, snippets, resources}},
      {true, true, {QMessageBox::Yes, QMessageBox::No}, false, {bookmarks, snippets}},
      {true, true, {QMessageBox::No}, false, {bookmarks}},
      {false, false, {QMessageBox::Yes}, true, {bookmarks}},
      {false, true, {QMessageBox::Yes, QMessageBox::No}, false, {bookmarks, resources}},
  };
  for (const auto& c : cases) {
    Boxes.clear();
    TExportForm form(Api());
    form.SetProject(Lens);
    const TOkOutcome outcome = PressOk(form, [&](TExportForm& f) {
      Type(f.editExportFile, Target + "/rights.KWX");
      // SetProject leaves both include boxes ticked, so one click unticks.
      if (!c.Snippets) Click(f.chkIncludeSnippets);
      if (!c.Resources) Click(f.chkIncludeResources);
    }, c.Answers);
    EXPECT_EQ(outcome.Accepted, c.Accepted);
    EXPECT_EQ(outcome.KeptOpen, !c.Accepted);
    EXPECT_EQ(Boxes, c.Asked);
  }
}

TEST_F(ExportDialog, TheChoicesStartTheExportWithTheirFlags) {
  // The briefcase-only box, clicked below, is hidden for builds under 21.
  Api().ServerInfo.Build = 21;
  // Keeps the arguments of each start, so the flags can be compared without a real export. The
  // entries come in the order of the four blocks below.
  TRecordingExportJobs jobs;
  {
    TExportForm form(Api());
    form.SetProject(Lens);
    ASSERT_TRUE(PressOk(form, [&](TExportForm& f) {
                  Type(f.editExportFile, Target + "/all.KWX");
                  Click(f.chkProjectPassword);
                  Type(f.edtProjectPassword, "pw12");
                  Click(f.chkProtect);
                  Click(f.chkImportBriefcaseOnly);
                }).Accepted);
    ASSERT_TRUE(StartExport(form, jobs));
  }
  {
    TExportForm form(Api());
    form.SetProject(Lens);
    ASSERT_TRUE(PressOk(form, [&](TExportForm& f) {
                  Type(f.editExportFile, Target + "/bare.KWX");
                  Click(f.chkIncludeSnippets);
                  Click(f.chkIncludeResources);
                }).Accepted);
    ASSERT_TRUE(StartExport(form, jobs));
  }
  const TBriefcaseItem item = BriefcaseItem(Lens, "Lens");
  {
    TExportForm form(Api());
    form.SetBriefcase(item);
    ASSERT_TRUE(PressOk(form, [&](TExportForm& f) {
                  Type(f.editExportFile, Target + "/j.KWZ");
                  Click(f.chkProjectPassword);
                  Type(f.edtProjectPassword, "pw12");
                  Click(f.chkUserAccount);
                  Type(f.editBriefcaseUsername, "ann");
                  Type(f.editBriefcasePassword, "annpw");
                }).Accepted);
    ASSERT_TRUE(StartExport(form, jobs));
  }
  {
    TExportForm form(Api());
    form.SmtpServer = "127.0.0.1";
    form.SetBriefcase(item);
    ASSERT_TRUE(PressOk(form, [&](TExportForm& f) { Click(f.rdoEmailProject); }).Accepted);
    ASSERT_TRUE(StartExport(form, jobs));
  }
  ASSERT_EQ(jobs.Started.size(), 4u);
  const TStartedExport& all = jobs.Started[0];
  EXPECT_FALSE(all.Email);
  EXPECT_EQ(all.Project, Lens);
  // All six bits together are 0x5F. The bare export below keeps only 0x02, so the other five come
  // from the two include boxes, the password, the protection and the briefcase-only box.
  EXPECT_EQ(all.Flags, 0x02u | 0x01 | 0x04 | 0x08 | 0x10 | 0x40);
  EXPECT_EQ(all.File, Target + "/all.KWX");
  EXPECT_EQ(all.Password, "pw12");
  EXPECT_EQ(all.LastModified, 0);
  EXPECT_EQ(jobs.Started[1].Flags, 0x02u);
  EXPECT_EQ(jobs.Started[1].Password, "");
  const TStartedExport& journal = jobs.Started[2];
  // 0x20 appears in both briefcase exports and in neither project export. 0x08 is shared with the
  // first export, the other one that has a password.
  EXPECT_EQ(journal.Flags, 0x20u | 0x08);
  EXPECT_EQ(journal.File, Target + "/j.KWZ");
  EXPECT_EQ(journal.User, "ann");
  EXPECT_EQ(journal.UserPassword, "annpw");
  const TStartedExport& mailed = jobs.Started[3];
  EXPECT_TRUE(mailed.Email);
  // No account was ticked for this one, and it carries 0x80, which the journal with ann's logon
  // does not.
  EXPECT_EQ(mailed.Flags, 0x20u | 0x80) << "not credited to an import account";
}

}  // namespace exportdialogtest
