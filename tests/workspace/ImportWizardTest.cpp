// The import wizard offscreen on a client logged on to the project server
// in this process: what page 1 shows and asks for each kind of file (files
// written by the server's own container writer, their headers rewritten to
// older versions), its checks in order, page 2's destinations and checks,
// and the arguments handed to the import jobs. Buttons are clicked and
// fields typed through QTest; boxes are answered by the scripted answerer.
#include "documents/exchange/OExportProject.h"
#include "workspace/FImportProject.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FolderDialogsLive.h"
#include "HubEventLog.h"
#include "core/HookIds.h"
#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "rpc/CollectionDisplay.h"
#include "server/ProjectExport.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/controls/CPassEdit.h"
#include "workspace/FProjectProps.h"
#include "workspace/ProjectsSeams.h"

namespace {

using namespace folderdialogs;

// A file as the writer makes it, with its header's version rewritten.
struct TImportFileTraits {
  // The constructor is not explicit, so the case tables can write a file as a braced list: {} is a
  // plain file of the current format, {48} changes just the version, and longer lists fill the
  // rest in order.
  TImportFileTraits(uint16_t version = kExportFormatVersion, uint32_t flags = 0, std::string userName = {},
                  bool otherServer = false, std::string password = {})
      : Version(version), Flags(flags), UserName(std::move(userName)), OtherServer(otherServer),
        Password(std::move(password)) {}
  uint16_t Version;
  // The enciphered bit is left out here, because WriteFile adds it when Password is not empty.
  uint32_t Flags;
  std::string UserName;  // the protected file's or change file's name
  bool OtherServer;      // the description names another server
  std::string Password;  // enciphered with it when set
};

class ImportWizard : public TFolderDialogLive {
 protected:
  // Runs once for the suite, so the tests share these server objects. Later tests count on them:
  // bob is the account without administrator rights, and the project "Optics" inside the folder
  // "Imports" is what the duplicate-title check on page 2 runs into.
  static void SetUpTestSuite() {
    TFolderDialogLive::SetUpTestSuite();
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address(), "admin", "secret"));
    ASSERT_TRUE(admin.NewAccount("bob", "bobpw"));
    Imports = NewTopicFolder(admin, kWork, "Imports");
    Existing = admin.NewProject("Optics", Imports);
    ASSERT_TRUE(Imports > 0 && Existing > 0);
    LastMade = Existing;
  }
  void SetUp() override {
    ASSERT_TRUE(LogOn());
    // Page 1 weighs the file's version against this number. With 30 a file of the current format
    // goes through without a version box; the version cases set 22 instead, so every test starts
    // again from 30.
    fClient->Api.ServerInfo.Build = 30;
    Recorder.Imports.clear();
    SetProjectsServices(&Recorder);
    fFolder = NewTempFileName("impwiz");
    ::unlink(fFolder.c_str());
    // mkdir fails if anything exists under the name, so the name is unlinked first. The result of
    // unlink is not checked, as it may find nothing to remove.
    ASSERT_EQ(::mkdir(fFolder.c_str(), 0700), 0);
  }
  // Both settings are global and would outlast the test: the services pointer leads to this
  // fixture's Recorder, and the error handlers capture vectors local to a test body. They are
  // reset before the base class tears down, so nothing raised there reaches them.
  void TearDown() override {
    SetProjectsServices(nullptr);
    SetGlobalErrorHandler(nullptr);
    TFolderDialogLive::TearDown();
  }
  // What the wizard hands to the import jobs.
  struct TImportRecorder : IProjectsServices {
    // Returning true tells the wizard that the import was taken, so it closes as accepted. No job
    // runs; the copied request is what the tests look at.
    bool ImportFile(TBrowserClient&, const TImportFileRequest& request) override {
      Imports.push_back(request);
      return true;
    }
    std::vector<TImportFileRequest> Imports;
  } Recorder;

  // Builds a whole container through the server's writer and then changes its bytes, so apart from
  // the version the file is what the writer produces. The title, description and exporter are the
  // same in every file, and the tests compare the wizard's fields with these literals. A second
  // call with the same name overwrites the first file.
  std::string WriteFile(const TImportFileTraits& traits, const std::string& name = "p.kwx") {
    TExportProjectInfo info;
    info.Title = "Optics import";
    info.Description = "Lenses and lasers";
    info.CreatedBy = "Ann Exporter";
    info.Created = 46000.5;
    info.ExportFlags = traits.Flags | (traits.Password.empty() ? 0 : edEnciphered);
    info.ImportUserName = traits.UserName;
    info.HomeServerId = fClient->Api.ServerConfig.ServerId;
    // Flipping one bit of the id's last byte gives an id that is certain to differ from the
    // connected server's, whatever that id is.
    if (traits.OtherServer) info.HomeServerId.D4[7] ^= 1;
    TMemoryStream body(std::string(100, 'b')), out;
    EXPECT_TRUE(WriteExportContainer(out, 46000.5, info, body, kDefaultExportKeyText, traits.Password));
    std::string bytes = out.TakeData();
    // The version lies in bytes 95 and 96, low byte first: 113 becomes 0x71, 0x00. It is patched
    // after writing because the writer is given no version, so the rest of an "old" file still has
    // the current layout.
    bytes[95] = static_cast<char>(traits.Version & 0xFF);
    bytes[96] = static_cast<char>(traits.Version >> 8);
    return WriteBytes(bytes, name);
  }
  std::string WriteBytes(const std::string& bytes, const std::string& name) {
    const std::string path = fFolder + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the caller gets the path and opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  std::unique_ptr<TImportProjectForm> Open(const std::string& path) {
    auto form = std::make_unique<TImportProjectForm>(fClient->Api, fClient->Hub());
    form->SetImportFile(path);
    form->show();
    return form;
  }
  // Goes through key events, as a user's typing would, instead of setText. The old text is
  // selected and deleted first, so an empty string leaves the field empty rather than untouched.
  static void Type(QLineEdit* edit, const std::string& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  // Clicks Next or Finish, whichever shows.
  static void Forward(TImportProjectForm& form) {
    QTest::mouseClick(form.btnNext->isVisible() ? form.btnNext : form.btnFinish, Qt::LeftButton);
  }

  // Imports is the id of the shared destination folder; Recorder.Imports is something else, the
  // list of requests. Both ids are static because SetUpTestSuite fills them before any fixture
  // object exists.
  static inline int32_t Imports = 0, Existing = 0;
  std::string fFolder;
};

TEST_F(ImportWizard, PageOneShowsWhatTheFileSaysAndOffersWhatItAllows) {
  struct TCase {
    const char* Name;
    TImportFileTraits Spec;
    bool Readable;     // title and description as the file has them
    // DatabaseEnabled is compared only in rows where Radios is true, so its value in the version
    // 48 row has no effect. BriefcaseChecked also takes part in the expected read-only state of
    // the title.
    bool Radios, DatabaseEnabled, BriefcaseChecked;
    bool PasswordAsked, ProtectionAsked;
    // Finish is expected to be the exact opposite of Next. The briefcase row has Next hidden
    // because such an import needs no destination page.
    bool NextShown;
  } const cases[] = {
      {"plain", {}, true, true, true, false, false, false, true},
      {"briefcase only", {kExportFormatVersion, edNoReExport}, true, true, false, true, false, false, false},
      {"version 48", {48}, false, false, false, false, false, false, true},
      {"enciphered, protected", {kExportFormatVersion, edLogin, "ann", false, "secret1"}, true, true, true, false,
       true, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto form = Open(WriteFile(c.Spec));
    EXPECT_EQ(form->editProjectFile->text(), "p.kwx");
    EXPECT_EQ(form->editProjectTitle->text().toStdString(), c.Readable ? "Optics import" : "(unknown)");
    EXPECT_EQ(form->editProjectDesc->text().toStdString(), c.Readable ? "Lenses and lasers" : "(unknown)");
    EXPECT_EQ(form->lblCreated->isVisible(), c.Readable);
    if (c.Readable) {
      // The export time in local time.
      EXPECT_EQ(form->lblCreated->text().toStdString(),
                "Ann Exporter on " + FormatLocalDateTime("ddmmmyyyy hh:nn:ss", 46000.5));
    }
    EXPECT_EQ(form->rdoDatabase->isVisible(), c.Radios);
    EXPECT_EQ(form->rdoBriefcase->isVisible(), c.Radios);
    if (c.Radios) {
      EXPECT_EQ(form->rdoDatabase->isEnabled(), c.DatabaseEnabled);
      EXPECT_EQ(form->rdoBriefcase->isChecked(), c.BriefcaseChecked);
    }
    // The title can be edited only when it was read from the file and the import goes to the
    // database. Plain file: !true || false gives editable; briefcase only: !true || true gives
    // read-only; version 48: !false gives read-only, so "(unknown)" cannot be typed over.
    EXPECT_EQ(form->editProjectTitle->isReadOnly(), !c.Readable || c.BriefcaseChecked);
    EXPECT_EQ(form->editPassword->isVisible(), c.PasswordAsked);
    EXPECT_EQ(form->editProtectedName->isVisible(), c.ProtectionAsked);
    EXPECT_EQ(form->editProtectedPassword->isVisible(), c.ProtectionAsked);
    // No password ever comes from the file.
    EXPECT_TRUE(form->editProtectedName->text().isEmpty());
    EXPECT_TRUE(form->editProtectedPassword->text().isEmpty());
    // The import user belongs to change files, and no row here sets edJournal.
    EXPECT_FALSE(form->editImportUser->isVisible());
    EXPECT_EQ(form->btnNext->isVisible(), c.NextShown);
    EXPECT_EQ(form->btnFinish->isVisible(), !c.NextShown);
  }
}

TEST_F(ImportWizard, PageOneChecksInOrderAndStaysOnAFailure) {
  const std::string encrypted = WriteFile({kExportFormatVersion, edLogin, "ann", false, "secret1"}, "e.kwx");
  struct TCase {
    const char* Name;
    std::string Path;
    // The rows show the order of the checks. The two rows with a bad file password also leave the
    // protected password empty, yet the box speaks of the file password, so that one is checked
    // first. WriteFile stores just the user name for the protection, so "Ann" against "ann" is
    // refused on letter case.
    std::string Password, ProtectedName, ProtectedPassword;
    // With 22 the rows bracket the accepted versions: 120 is refused outright, 113 and 48 ask
    // whether to go on, and 114 passes without a box. 113 and 114 pin the edge between asking and
    // passing.
    uint16_t ServerBuild;
    // The value -1 stands for a row that expects no box; no answerer is installed for it and Box
    // is empty.
    int Answer;  // of the box
    std::string Box;
    int PageAfter;
  } const cases[] = {
      {"folder path", fFolder + "/", "", "", "", 30, QMessageBox::Ok, "Select a project file to import", 1},
      {"short password", encrypted, "abc", "ann", "", 30, QMessageBox::Ok, "Password must be 4 to 16 characters", 1},
      {"wrong password", encrypted, "wrong1", "ann", "", 30, QMessageBox::Ok,
       "Password invalid, contact person who exported this project", 1},
      {"another name", encrypted, "secret1", "Ann", "x", 30, QMessageBox::Ok,
       "This project is protected by a different username or password", 1},
      {"version 120, protocol 22", WriteFile({}, "v120.kwx"), "", "", "", 22, QMessageBox::Ok,
       "Import file is from a later project version (120) - a later server is required", 1},
      {"version 113, No", WriteFile({113}, "v113.kwx"), "", "", "", 22, QMessageBox::No,
       "Import file was created by an earlier project version (113) - continue import?", 1},
      {"version 113, Yes", WriteFile({113}, "v113.kwx"), "", "", "", 22, QMessageBox::Yes,
       "Import file was created by an earlier project version (113) - continue import?", 2},
      {"version 48, Yes", WriteFile({48}, "v48.kwx"), "", "", "", 22, QMessageBox::Yes,
       "Import file was created by an earlier project version (48) - continue import?", 2},
      {"version 114", WriteFile({114}, "v114.kwx"), "", "", "", 22, -1, "", 2},
      {"right password and name", encrypted, "secret1", "ann", "annpw", 30, -1, "", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fClient->Api.ServerInfo.Build = c.ServerBuild;
    auto form = Open(c.Path);
    // Fields are typed into only when the page shows them; the plain and old files ask for neither
    // password nor name, and their rows leave these strings empty.
    if (form->editPassword->isVisible()) Type(form->editPassword, c.Password);
    if (form->editProtectedName->isVisible()) {
      Type(form->editProtectedName, c.ProtectedName);
      Type(form->editProtectedPassword, c.ProtectedPassword);
    }
    std::vector<std::string> boxes;
    if (c.Answer >= 0) {
      // The answerer has to be in place before the click, because a modal box keeps Forward from
      // returning until somebody answers it.
      AnswerNextModal([&boxes, &c](QDialog& box) {
        boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
        return c.Answer;
      });
    }
    Forward(*form);
    EXPECT_EQ(boxes, c.Box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Box});
    EXPECT_EQ(form->Page(), c.PageAfter);
    EXPECT_TRUE(Recorder.Imports.empty()) << "nothing imported from page 1 of a database import";
  }
}

TEST_F(ImportWizard, AnUnreadableFileIsReportedAndLeavesNothingRead) {
  std::vector<TDoErrorRec> errors;
  SetGlobalErrorHandler([&errors](const TDoErrorRec& e) { errors.push_back(e); });
  std::string random(20, '\0');
  // A fixed sequence, so each run writes the same bytes: 11, 48, 85 and so on, cut to one byte,
  // with 714 for the last index stored as 202. Twenty bytes end well before the version field at
  // 95.
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>(i * 37 + 11);
  const std::string path = WriteBytes(random, "random.kwx");
  auto form = Open(path);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().Code, kExportHeadUnreadable);
  // rfind with start position 0 matches at the beginning only, so this is a prefix test. The
  // reason in the brackets is left open.
  EXPECT_EQ(errors.back().Text.rfind("Unable to open file '" + path + "' (", 0), 0u) << errors.back().Text;
  std::vector<std::string> boxes;
  KeepBox(boxes);
  Forward(*form);
  EXPECT_EQ(boxes, std::vector<std::string>{"Select a project file to import"});
  // A cut file: the same, nothing read past its end.
  errors.clear();
  // Takes a good enciphered file and keeps its first 120 bytes. That is past the version field at
  // 95 and 96 but still inside the head, as the same error code shows. The list was emptied
  // before, so the report can only come from this file.
  std::ifstream whole(WriteFile({kExportFormatVersion, 0, "", false, "secret1"}), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(whole)), {});
  auto cut = Open(WriteBytes(bytes.substr(0, 120), "cut.kwx"));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().Code, kExportHeadUnreadable);
}

TEST_F(ImportWizard, ChangeFilesAndBriefcaseImportsFinishOnPageOne) {
  struct TCase {
    const char* Name;
    TImportFileTraits Spec;
    // Ticking the box also lifts the need for a password: the same file with an empty password is
    // refused without the tick and accepted with it.
    bool TickNewUser;
    std::string ImportPassword;
    std::string Box;  // empty: the import starts
    // The flags expected in the request, 0 where no import starts. The rows show the bits: 1 for a
    // briefcase import, 2 for a change file, 4 added when it acts as the named user, 8 added for a
    // new external user. A change file with the tick thus sends 2 | 4 | 8 = 14.
    uint16_t Flags;
  } const cases[] = {
      {"change file of another server", {kExportFormatVersion, edJournal, "ann", true}, false, "x",
       "This project change file is for a project from a different server.\r\n\r\nUpdate your login to the server the "
       "project was exported from",
       0},
      {"change file, no password", {kExportFormatVersion, edJournal, "ann"}, false, "", "Import User Password missing",
       0},
      {"change file naming ann", {kExportFormatVersion, edJournal, "ann"}, false, "annpw", "", 2 | 4},
      {"change file, a new external user", {kExportFormatVersion, edJournal, "ann"}, true, "", "", 2 | 4 | 8},
      {"change file not acting as its user", {kExportFormatVersion, edJournal | edJournalMark, "ann"}, false, "", "",
       2},
      {"briefcase import of this server's file", {kExportFormatVersion, edNoReExport}, false, "",
       "Project is from this project database - use the Briefcase to import external projects and export changes", 0},
      {"briefcase import of another server's file", {kExportFormatVersion, edNoReExport, "", true}, false, "", "", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Recorder.Imports.clear();
    const std::string path = WriteFile(c.Spec, "c.kwz");
    auto form = Open(path);
    // A change file asks for its user unless edJournalMark is set too. The row with both flags
    // therefore shows no user fields and must send an empty name and password, although the file
    // names ann.
    const bool asksUser = (c.Spec.Flags & edJournal) && !(c.Spec.Flags & edJournalMark);
    EXPECT_EQ(form->editImportUser->isVisible(), asksUser);
    EXPECT_TRUE(form->btnFinish->isVisible());
    if (asksUser) {
      EXPECT_EQ(form->editImportUser->text(), "ann");
      EXPECT_TRUE(form->editImportPassword->text().isEmpty());
      EXPECT_TRUE(form->chkNewUser->isVisible()) << "the administrator may make an external user";
      Type(form->editImportPassword, c.ImportPassword);
      // A check box reacts on its indicator and label, not over its whole width, so the click goes
      // near the left edge instead of the default centre.
      if (c.TickNewUser) QTest::mouseClick(form->chkNewUser, Qt::LeftButton, {}, QPoint(5, 5));
    }
    std::vector<std::string> boxes;
    if (!c.Box.empty()) KeepBox(boxes);
    Forward(*form);
    if (!c.Box.empty()) {
      EXPECT_EQ(boxes, std::vector<std::string>{c.Box});
      EXPECT_TRUE(Recorder.Imports.empty());
      continue;
    }
    ASSERT_EQ(Recorder.Imports.size(), 1u);
    const TImportFileRequest& sent = Recorder.Imports[0];
    EXPECT_EQ(sent.Flags, c.Flags);
    EXPECT_EQ(sent.ParentId, 0);
    EXPECT_EQ(sent.Path, path);
    EXPECT_TRUE(sent.Groups.empty());
    // A change file belongs to an existing project, so no title goes with it; a briefcase import
    // sends the title and description that page 1 shows. ParentId stays 0 and Groups empty for
    // both, since page 2 is where those are chosen.
    if (c.Flags & 2) {
      EXPECT_TRUE(sent.Title.empty());
      EXPECT_EQ(sent.ImportUserName, asksUser ? "ann" : "");
      EXPECT_EQ(sent.ImportUserPassword, asksUser ? c.ImportPassword : "");
    } else {
      EXPECT_EQ(sent.Title, "Optics import");
      EXPECT_EQ(sent.Description, "Lenses and lasers");
    }
    EXPECT_EQ(form->result(), QDialog::Accepted);
  }
  // Bob is no administrator: the server would refuse an external user.
  ASSERT_TRUE(LogOn("bob", "bobpw"));
  auto form = Open(WriteFile({kExportFormatVersion, edJournal, "ann"}, "c.kwz"));
  EXPECT_TRUE(form->editImportUser->isVisible());
  EXPECT_FALSE(form->chkNewUser->isVisible());
}

// The import jobs refuse a file they cannot open: the wizard says why and
// stays, with what it shows, for another try.
TEST_F(ImportWizard, AnImportTheJobsRefuseLeavesTheWizardOpen) {
  // The recorder accepts every request, so it is taken out and the real jobs are installed to get
  // a refusal.
  SetProjectsServices(nullptr);  // the program's own import jobs
  InstallExportProjectJobs();
  std::vector<TDoErrorRec> errors;
  SetGlobalErrorHandler([&errors](const TDoErrorRec& e) { errors.push_back(e); });
  const std::string path = WriteFile({kExportFormatVersion, edNoReExport, "", true}, "gone.kwz");
  auto form = Open(path);
  ASSERT_TRUE(form->btnFinish->isVisible());
  const QString title = form->editProjectTitle->text();
  // The order matters: page 1 has already read the file, so its checks pass and Finish is offered,
  // and the job is the first to find it gone.
  ASSERT_EQ(::unlink(path.c_str()), 0) << "the file goes before Finish";
  Forward(*form);
  ASSERT_EQ(errors.size(), 1u) << "the refusal is reported";
  EXPECT_NE(errors[0].Text.find("gone.kwz"), std::string::npos) << errors[0].Text;
  EXPECT_TRUE(form->isVisible()) << "the wizard stays";
  EXPECT_EQ(form->editProjectTitle->text(), title);
}

TEST_F(ImportWizard, PageTwoChecksTheDestinationAndHandsOverTheImport) {
  const std::string path = WriteFile({kExportFormatVersion, edLogin, "ann", false, "secret1"});
  auto form = Open(path);
  Type(form->editPassword, "secret1");
  Type(form->editProtectedName, "ann");
  Type(form->editProtectedPassword, "annpw");
  // The title equals that of the project already in "Imports", which sets up the duplicate-title
  // refusal further down.
  Type(form->editProjectTitle, "Optics");
  Forward(*form);
  ASSERT_EQ(form->Page(), 2);
  EXPECT_TRUE(form->btnPrev->isVisible());
  EXPECT_TRUE(form->btnFinish->isVisible());
  EXPECT_FALSE(form->btnNext->isVisible());
  // The destination filter over the tree.
  TLiveClient& A = *fClient;
  const int32_t personal = HomeNode(A.Api, A.UserId, fkPersonal);
  struct TRow {
    const char* Name;
    int32_t Id;
    int32_t State;
  } const rows[] = {
      {"work root", kWork, fsGrey},
      {"users root", kUsers, fsGrey},
      {"own briefcase", HomeNode(A.Api, A.UserId, fkBriefcase), fsHidden},
      {"topic folder", Imports, fsSelectable},
      {"project in it", Existing, fsGrey},
      {"own personal folder", personal, fsSelectable},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Declared anew for each row, so the state compared is what the filter wrote for this node and
    // not the result of the row before.
    int32_t state = -1;
    const TEnumFolder* node = A.Api.Folders.FindById(row.Id);
    ASSERT_NE(node, nullptr);
    form->DestinationFilter(*node, state);
    EXPECT_EQ(state, row.State);
  }

  // The checks in order; each keeps page 2.
  struct TStep {
    const char* Name;
    // The steps share one form, and a click stays in force afterwards. After the last step
    // "Imports" is still selected, and the duplicate-title check below builds on that.
    int32_t Click;  // 0: none
    int Answer;
    std::string Box;
  } const steps[] = {
      {"nothing selected", 0, QMessageBox::Ok, "Select a destination parent folder"},
      {"the work root", kWork, QMessageBox::Ok, "You cannot use this as the destination folder"},
      {"no workgroups, No", Imports, QMessageBox::No,
       "No workgroups selected for access to this project\r\n(you can also use your Personal folder for private "
       "projects)\r\n\r\nContinue?"},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    if (step.Click != 0) ClickTreeNode(form->tvProjects, form->DestinationTree(), step.Click);
    std::vector<TBox> boxes;
    KeepBox(boxes, step.Answer);
    Forward(*form);
    // Exactly one box per step: a failed check, or a No to the question, ends the attempt before
    // the later checks. That is why the duplicate title is not reported in the third step.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, step.Box);
    EXPECT_EQ(form->Page(), 2);
  }
  EXPECT_TRUE(form->lbGroups->isEnabled());
  std::vector<TBox> boxes;
  // Two answers are queued for one click: Yes to the question about workgroups, then Ok to the
  // duplicate-title refusal that now follows it.
  KeepBox(boxes, QMessageBox::Yes);
  KeepBox(boxes, QMessageBox::Ok);
  Forward(*form);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Text, "A project titled 'Optics' already exists under the parent folder 'Imports'");
  EXPECT_TRUE(Recorder.Imports.empty());

  // Back without checks, another title, into the personal folder: no
  // workgroups are asked for or sent.
  QTest::mouseClick(form->btnPrev, Qt::LeftButton);
  ASSERT_EQ(form->Page(), 1);
  // Only the title is typed again. The passwords and the name entered before must survive the way
  // back, since page 1 runs its checks once more and the request below expects them.
  Type(form->editProjectTitle, "Optics 2");
  Forward(*form);
  ASSERT_EQ(form->Page(), 2);
  ClickTreeNode(form->tvProjects, form->DestinationTree(), personal);
  EXPECT_FALSE(form->lbGroups->isEnabled());
  Forward(*form);
  ASSERT_EQ(Recorder.Imports.size(), 1u);
  // Flags and Groups are left at their defaults on purpose: this is a database import, and a
  // personal folder takes no workgroups.
  TImportFileRequest expected;
  expected.ParentId = personal;
  expected.Title = "Optics 2";
  expected.Description = "Lenses and lasers";
  expected.Path = path;
  expected.Password = "secret1";
  expected.ImportUserName = "ann";
  expected.ImportUserPassword = "annpw";
  EXPECT_TRUE(Recorder.Imports[0] == expected);
  EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(ImportWizard, TheTreeMenuOffersWhatTheNodeAllows) {
  auto form = Open(WriteFile({}));
  Forward(*form);
  ASSERT_EQ(form->Page(), 2);
  ClickTreeNode(form->tvProjects, form->DestinationTree(), Imports);
  QMenu* menu = form->menuProjectTreeview;
  // The menu sets its actions for the selected node when this signal comes. Emitting it by hand
  // does that without opening the popup, which would wait for a user.
  Q_EMIT menu->aboutToShow();
  std::vector<std::string> enabled;
  for (QAction* action : menu->actions())
    if (action->isEnabled() && !action->text().isEmpty()) enabled.push_back(action->text().toStdString());
  EXPECT_EQ(enabled, (std::vector<std::string>{"&Open", "&New", "&Delete...", "P&roperties..."}));
  // Open asks the main window to open the node (posted on the hub).
  THubEvents heard(fClient->Hub(), {chProjectOpen});
  menu->findChild<QAction*>("miOpen")->trigger();
  ASSERT_TRUE(Pump([&] { return !heard.Events.empty(); }));
  // The log keeps the code as fired, with the sub-code in the second byte: 0x820E is 0x0E with
  // sub-code 0x82, so both parts are compared.
  EXPECT_EQ(heard.Events[0].Code, 0x820E);
  EXPECT_EQ(heard.Events[0].Data, Imports);
  // Delete of a folder with a live child is refused with its reason.
  std::vector<std::string> boxes;
  KeepBox(boxes);
  menu->findChild<QAction*>("miDelete")->trigger();
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "Cannot delete \"Imports\" - either delete or move children folders and projects before trying again"});
}

// The tree's "P&roperties..." on a project: the dialog sends the edited
// record, and the keywords are announced only when they changed (else the
// open pages would be rated again for nothing).
TEST_F(ImportWizard, TheTreesProjectPropertiesAnnounceOnlyChangedKeywords) {
  auto form = Open(WriteFile({}));
  Forward(*form);
  ASSERT_EQ(form->Page(), 2);
  struct TCase {
    const char* What;
    std::string Description;   // typed over the old one
    std::string KeywordsTyped;  // appended to the keywords; empty: untouched
    size_t Announced;
  };
  // The rows build on each other on one project. The second retypes the first's description, so
  // just the keywords change; the third changes the description while the keywords stay as the
  // second left them. Its 0 shows that having keywords is not enough to announce them.
  const TCase cases[] = {
      {"the description alone", "Lenses ground by hand", "", 0},
      {"a keyword added", "Lenses ground by hand", "laser", 1},
      {"the description again", "Lenses and lasers", "", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ClickTreeNode(form->tvProjects, form->DestinationTree(), Existing);
    THubEvents heard(fClient->Hub(), {hkProjectKeywords});
    std::string sentDescription;
    // Installed before the menu action, since the dialog is modal and the trigger returns only
    // once it has closed. The handler waits for OK to be enabled before it types, then returns the
    // result that the click produced.
    AnswerNextModal([&](QDialog& dialog) {
      auto& props = static_cast<TProjectPropertiesForm&>(dialog);
      EXPECT_TRUE(Pump([&] { return props.btnOk->isEnabled(); }));
      props.editDescription->setFocus();
      Type(props.editDescription, c.Description);
      if (!c.KeywordsTyped.empty()) {
        props.memoKeywords->setFocus();
        // Ctrl+End puts the cursor behind the existing keywords, so the typed word is added to
        // them.
        QTest::keyClick(props.memoKeywords, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(props.memoKeywords, QString::fromStdString(c.KeywordsTyped));
      }
      QTest::mouseClick(props.btnOk, Qt::LeftButton);
      return props.result();
    });
    Q_EMIT form->menuProjectTreeview->aboutToShow();
    form->menuProjectTreeview->findChild<QAction*>("miProperties")->trigger();
    // The server's answer brings the record that was sent back to the client.
    ASSERT_TRUE(Pump([&] {
      const TEnumProject* held = fClient->Api.Projects.FindProject(Existing);
      return held && held->Description == c.Description;
    }));
    // The events are counted after this step and not as soon as the description matches, so that a
    // late announcement still counts against the rows that expect none.
    ASSERT_TRUE(fClient->Sync());
    EXPECT_EQ(heard.Events.size(), c.Announced);
  }
}

// Page 1 of a protected, enciphered file on a real X display (xvfb-run,
// label "xvfb"), saved as test-artefacts/import-page1.png.
class ImportWizardOnDisplay : public ImportWizard {};

// Counts the pixels in the band that differ from the background. The band is cut to the picture
// first, because pixel() needs coordinates inside the image; a band wholly outside gives 0.
int InkInImportBand(const QImage& picture, const QRect& band, QRgb background) {
  const QRect r = band.intersected(picture.rect());
  int ink = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (picture.pixel(x, y) != background) ++ink;
  return ink;
}

TEST_F(ImportWizardOnDisplay, PageOneOfAProtectedEncipheredFile) {
  // Both variables must be set, as the test grabs a real screen; an ordinary offscreen run skips
  // it.
  if (!std::getenv("CV_ON_DISPLAY") || !std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
  auto form = Open(WriteFile({kExportFormatVersion, edLogin, "ann", false, "secret1"}, "Optics.kwx"));
  form->move(0, 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  Type(form->editPassword, "secret1");
  Type(form->editProtectedName, "ann");
  QTest::qWait(300);  // painted
  // Grabs the whole screen and cuts out the window with its frame. The form was moved to the
  // corner so that it starts on the screen, and the wait before gives it time to paint.
  QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(form->frameGeometry());
  ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  EXPECT_TRUE(picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/import-page1.png"), "PNG"));
  // Turns a widget's place in the form into its place in the picture, which begins at the frame's
  // corner. With a frame 4 pixels wide at the left and 24 high at the top, a widget at (10, 20) is
  // found at (14, 44).
  auto inShot = [&](const QWidget* w) {
    return QRect(w->mapTo(form.get(), QPoint(0, 0)) + (form->geometry().topLeft() - form->frameGeometry().topLeft()),
                 w->size());
  };
  const QRgb base = form->editProjectTitle->palette().color(QPalette::Base).rgb();
  // The title, the exporter line and the masked password are drawn.
  EXPECT_GT(InkInImportBand(picture, inShot(form->editProjectTitle), base), 40);
  // The label lies on the window's colour and not on the Base colour of the edit fields, so it is
  // compared with another background.
  EXPECT_GT(InkInImportBand(picture, inShot(form->lblCreated), form->palette().color(QPalette::Window).rgb()), 20);
  EXPECT_GT(InkInImportBand(picture, inShot(form->editPassword), base), 40);
  EXPECT_TRUE(form->editProtectedName->isVisible());
}

}  // namespace
