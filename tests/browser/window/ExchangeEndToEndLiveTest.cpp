// A project carried to another server and its changes brought home, as two
// users do it. A works in the assembled main window on its own server: the
// project "Lens" (bookmarks, two resources, snippets) leaves through
// Project > "Export Project..." as an enciphered file. B, a user of a second
// server (the server program in a process of its own), is a live client
// with the exchange jobs and the resource edit manager: B imports the file
// into the briefcase, edits a resource with the test launcher, saves it back
// and exports the project's changes from "My Briefcase". A imports the
// change file and finds B's edit in the project. On a display (xvfb-run,
// label "xvfb") the question about the changed resource is captured.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LoggedOnWindowTest.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumSnippets.h"
#include "core/records/RecordCollection.h"
#include "documents/OnDisplayShots.h"
#include "documents/exchange/EditResourceLiveFixture.h"
#include "documents/exchange/ExportJobs.h"
#include "documents/exchange/FBriefcase.h"
#include "documents/exchange/FExportProject.h"
#include "documents/exchange/OExportProject.h"
#include "platform/Paths.h"
#include "rpc/ReplicasCached.h"
#include "testsupport/ServerProcess.h"
#include "ui/adapters/BriefcaseRVProxy.h"
#include "ui/adapters/ReportModel.h"
#include "ui/adapters/ReportView.h"

namespace exchangeendtoend {

using editrestest::Compressed;
using editrestest::DownloadResource;
using editrestest::FileText;
using editrestest::PlainContent;
using editrestest::PutFile;
using editrestest::TTestLauncher;
using editrestest::UploadResource;
using testsupport::TLiveClient;

constexpr const char* kNotes = "Grinding notes\nstart with 80 grit\n";
constexpr const char* kBsLine = "polished on the second server\n";
constexpr uint16_t kImportIntoBriefcase = 0x01;  // as the import wizard asks for the briefcase
constexpr uint16_t kImportChangeFile = 0x02;     // as the import wizard imports a change file

// Bytes that do not compress: a resource of many export chunks.
std::string Noise(size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

bool Exists(const std::string& path) { return FileExists(path); }

// The newest revision of the resource `wanted` picks in a list just read from the server.
TEnumResource LatestResource(TLiveClient& c, int32_t project, const std::function<bool(const TEnumResource&)>& wanted) {
  TEnumResources2 list(TReplicaContext{&c.Api, &c.Hub(), nullptr, nullptr});
  list.SetProject(project, {});
  TEnumResource found;
  if (testsupport::Pump([&] { return list.IsComplete(); }))
    for (int i = 0; i < list.Count(); ++i) {
      const TEnumResource* r = list.GetItem(i);
      if (wanted(*r) && r->Revision >= found.Revision) found = *r;
    }
  list.SetProject(0, {});
  return found;
}
TEnumResource ResourceNamed(TLiveClient& c, int32_t project, const std::string& name) {
  return LatestResource(c, project, [&](const TEnumResource& r) { return r.Description == name; });
}

class ExchangeEndToEnd : public TLoggedOnWindowTest {
 protected:
  ExchangeEndToEnd() : TLoggedOnWindowTest("exchange-end-to-end") {}
  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    for (const char* name : kLauncherVariables)
      if (const char* value = std::getenv(name)) fLauncherEnv.emplace_back(name, value);
  }
  void TearDown() override {
    // B's manager goes while its hub is the main hub, as it was made.
    if (B) {
      if (fWindowHub) SetMainHub(&B->Hub());
      B->Api.EditResources.SetWork(nullptr);
      B->Disconnect();
    }
    if (fWindowHub) SetMainHub(fWindowHub);
    // The test launcher's desktop set-up goes with the test.
    for (const char* name : kLauncherVariables) unsetenv(name);
    for (const auto& [name, value] : fLauncherEnv) setenv(name.c_str(), value.c_str(), 1);
    TLoggedOnWindowTest::TearDown();
  }

  // "Lens" in A's work folder with bookmarks, two resources and snippets,
  // made by A's own account from a second connection.
  int32_t MakeLens(TLiveClient& a) {
    const int32_t lens = a.NewProject("Lens");
    EXPECT_GT(lens, 0);
    std::vector<TEnumBookmark> bookmarks(40);
    for (size_t i = 0; i < bookmarks.size(); ++i) {
      bookmarks[i].Url = "http://127.0.0.1/lens/" + std::to_string(i) + ".html";
      bookmarks[i].Description = "Lens page " + std::to_string(i);
    }
    EXPECT_TRUE(a.AddBookmarks(lens, bookmarks));
    EXPECT_GT(UploadResource(a, lens, "Notes", "notes.txt", Compressed(kNotes)), 0);
    EXPECT_GT(UploadResource(a, lens, "Scan", "scan.bmp", Compressed(Noise(400000))), 0);
    a.Api.OpenProject(lens, 2);
    for (const char* text : {"a convex lens bends light inwards", "a concave lens spreads it"}) {
      TEnumSnippet snippet;
      snippet.Content = text;
      a.Api.SnippetUpdate(lens, RecordText(snippet), "");
    }
    EXPECT_TRUE(a.Sync());
    return lens;
  }

  // Answers the next box with `answer`, keeping its text.
  void KeepBox(int answer) {
    AnswerNextModal([this, answer](QDialog& box) {
      if (auto* message = qobject_cast<QMessageBox*>(&box)) Boxes.push_back(message->text().toStdString());
      return answer;
    });
  }

  // Fills the export dialog by clicks and keys: resources and snippets in,
  // enciphered with the password; `file` typed over the proposal unless empty.
  void AnswerExportDialog(const std::string& password, const std::string& file = {}) {
    AnswerNextModal([this, password, file](QDialog& dialog) {
      auto& form = static_cast<TExportForm&>(dialog);
      Proposed.push_back(form.editExportFile->text().toStdString());
      for (QCheckBox* box : {form.chkIncludeResources, form.chkIncludeSnippets, form.chkProjectPassword})
        if (!box->isChecked()) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
      IncludesTicked = form.chkIncludeResources->isChecked() && form.chkIncludeSnippets->isChecked() &&
                       form.chkProjectPassword->isChecked();
      form.edtProjectPassword->setFocus();
      QTest::keyClicks(form.edtProjectPassword, QString::fromStdString(password));
      if (!file.empty()) {
        QTest::keyClick(form.editExportFile, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.editExportFile, QString::fromStdString(file));
      }
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      return form.result();
    });
  }

  static constexpr const char* kLauncherVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
  std::vector<std::pair<std::string, std::string>> fLauncherEnv;
  THooks* fWindowHub = nullptr;
  std::unique_ptr<TLiveClient> B;
  std::vector<std::string> Boxes;     // the texts of the boxes answered
  std::vector<std::string> Proposed;  // the file names the export dialogs proposed
  bool IncludesTicked = false;
};

TEST_F(ExchangeEndToEnd, AProjectGoesToASecondServersBriefcaseAndItsChangesComeHome) {
  OpenLoggedOnWindow();
  fWindowHub = MainHub();
  TLiveClient a;
  ASSERT_TRUE(a.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t lens = MakeLens(a);
  ASSERT_GT(lens, 0);
  const TEnumResource notesAtHome = ResourceNamed(a, lens, "Notes");
  ASSERT_GT(notesAtHome.Id, 0);
  const TEnumResource scanAtHome = ResourceNamed(a, lens, "Scan");
  ASSERT_TRUE(OpenProject(lens));
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());

  // A: Project > "Export Project...", filled in and confirmed; the success box.
  TBrowserClient& home = *Window->Client();
  TExportProjectJobs& homeJobs = *ExportProjectJobs(home);
  const std::string kwx = JoinPath(DefaultExportFolder(), "Lens.KWX");
  AnswerExportDialog("pw12");
  KeepBox(QMessageBox::Yes);  // a new data folder has no exports folder yet
  KeepBox(QMessageBox::Ok);
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectExport"));
  ASSERT_TRUE(RunUntil([&] { return Boxes.size() == 2 && homeJobs.JobCount() == 0; }));
  EXPECT_EQ(Proposed, std::vector<std::string>{kwx}) << "the proposed folder and name";
  EXPECT_TRUE(IncludesTicked);
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Path '" + DefaultExportFolder() + "' does not exist - create?",
                                             "Project 'Work\\Lens' exported successfully"}));
  ASSERT_TRUE(Exists(kwx));
  const std::string exported = FileText(kwx);
  EXPECT_GT(exported.size(), 400000u) << "the resources went with it";

  // A second export, stopped from the transfer list at its first chunk, leaves no file.
  const std::string stopped = JoinPath(testsupport::NewTempFolder("stopped-export"), "Stopped.KWX");
  AnswerExportDialog("pw12", stopped);
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectExport"));
  ASSERT_TRUE(RunUntil([&] { return !homeJobs.Exports().empty() && homeJobs.Exports().front()->Written > 0; }));
  EXPECT_LT(homeJobs.Exports().front()->Written, homeJobs.Exports().front()->TotalSize);
  home.Transfers.Cancel(home.Transfers.GetItem(0)->Owner);
  ASSERT_TRUE(RunUntil([&] { return homeJobs.JobCount() == 0; }));
  EXPECT_FALSE(Exists(stopped));
  EXPECT_FALSE(Exists(stopped + ".part"));
  EXPECT_EQ(FileText(kwx), exported) << "the finished export is left alone";
  EXPECT_EQ(Boxes.size(), 2u) << "no success box for a stopped export";

  // B, on a server of its own, imports the file into the briefcase and opens it.
  testsupport::TServerProcess second(JoinPath(DataDir(), "second-server"));
  ASSERT_TRUE(second.Start()) << second.Err();
  // B's resource edit manager listens on B's hub: the one B's client was
  // made with listens on the main hub of that moment, A's, and goes while
  // that hub is still the main one.
  B = std::make_unique<TLiveClient>();
  B->Api.EditResources.SetWork(nullptr);
  SetMainHub(&B->Hub());
  B->Api.EditResources.SetWork(std::make_unique<TEditResourcesManager>(B->Api));
  ASSERT_TRUE(B->ConnectAndCreateAdministrator(second.Address(), "bea", "beapw"));
  B->Api.User.Id = B->UserId;
  B->Api.User.UserName = "bea";
  B->Api.Folders.SetActive(true);
  TExportProjectJobs& awayJobs = *ExportProjectJobs(B->Api);
  int32_t opened = 0;
  static const char kOpenTag = 0;
  B->Hub().AddHook(chProjectOpen, MakeHookFn(this, &kOpenTag, [&](int32_t code, intptr_t data, const std::string&) {
                     if (code == 0x820E) opened = static_cast<int32_t>(data);
                   }));
  KeepBox(QMessageBox::Yes);
  ASSERT_TRUE(awayJobs.ImportFile(0, "Lens", "", kwx, {}, "pw12", kImportIntoBriefcase, "", ""));
  ASSERT_TRUE(RunUntil([&] { return awayJobs.JobCount() == 0 && opened != 0; }));
  B->Hub().RemoveHook(MakeHookFn(this, &kOpenTag, {}));
  ASSERT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(Boxes[2], "Project successfully imported - open imported project now?");

  // "My Briefcase" lists it as a copy of A's project.
  std::unique_ptr<IExportJobs> briefcaseJobs = NewExportJobs(B->Api);
  TBriefcaseForm briefcase(B->Api, briefcaseJobs.get());
  briefcase.resize(620, 380);
  briefcase.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&briefcase));
  const TReportModel& rows = briefcase.Adapter().Model();
  ASSERT_TRUE(RunUntil([&] {
    const TBriefcaseItem* item = B->Api.Briefcase.ItemById(opened);
    return item && rows.Contains(item);
  }));
  const TBriefcaseItem& copy = *B->Api.Briefcase.ItemById(opened);
  EXPECT_EQ(copy.SourceProjectId, lens);
  EXPECT_EQ(copy.SourceProjectName, "Lens");
  EXPECT_EQ(copy.OwnerUserId, B->UserId);

  // B edits "Notes" with the test launcher: the changed file is saved back.
  TTestLauncher launcher;
  launcher.Waiting();
  TEditResourcesManager& edits = *TEditResourcesManager::Of(B->Api);
  const TEnumResource notesAway = ResourceNamed(*B, opened, "Notes");
  ASSERT_GT(notesAway.Id, 0);
  KeepBox(QMessageBox::Ok);  // "Edit 'Notes' with the application ..."
  edits.DownloadAndEdit(opened, &notesAway, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  ASSERT_TRUE(RunUntil([&] {
    const TEditResource* job = edits.FindJob(notesAway.Id, opened);
    return job && job->State == ersEditing;
  }));
  const std::string local = edits.FindJob(notesAway.Id, opened)->LocalCopy;
  EXPECT_EQ(FileText(local), kNotes);
  std::string changedQuestion;
  bool pictured = false;
  AnswerNextModal([&](QDialog& box) {
    changedQuestion = static_cast<QMessageBox&>(box).text().toStdString();
    if (ondisplay::OnDisplay()) {
      const QImage shot = ondisplay::Capture(box);
      ondisplay::SaveArtefact(shot, "resource-changed-question.png");
      // The question's text, its check box (a work project keeps the lock)
      // and its three buttons are drawn.
      auto& question = static_cast<QMessageBox&>(box);
      const auto dark = [](QRgb c) { return qGray(c) < 110; };
      const auto inked = [&](const QWidget* w, int least) {
        return w && ondisplay::CountPixels(shot, QRect(w->mapTo(&box, QPoint(0, 0)), w->size()), dark) > least;
      };
      pictured = ondisplay::CountPixels(shot, shot.rect(), dark) > 400 && inked(question.checkBox(), 100) &&
                 question.buttons().size() == 3;
      for (QAbstractButton* button : question.buttons()) pictured = pictured && inked(button, 10);
    }
    return int(QMessageBox::Yes);
  });
  PutFile(local, std::string(kNotes) + kBsLine);
  // The user comes back to the program, which looks at the copies being edited.
  edits.StartChangeCheck();
  ASSERT_TRUE(RunUntil([&] { return !changedQuestion.empty(); }));
  EXPECT_EQ(changedQuestion.rfind("Resource 'Notes' has changed.", 0), 0u) << changedQuestion;
  if (ondisplay::OnDisplay()) EXPECT_TRUE(pictured) << "the question's text and buttons on the picture";
  ASSERT_TRUE(RunUntil([&] { return PlainContent(DownloadResource(*B, opened, notesAway.Id)) ==
                                    std::string(kNotes) + kBsLine; }));
  launcher.Release();
  ASSERT_TRUE(RunUntil([&] { return edits.Jobs().empty(); }));

  // "Export Project Changes..." on the selected row writes Lens.KWZ.
  const QModelIndex row = rows.IndexOf(B->Api.Briefcase.ItemById(opened), 1);
  QTest::mouseClick(briefcase.rvBriefcases->viewport(), Qt::LeftButton, {},
                    briefcase.rvBriefcases->visualRect(row).center());
  ASSERT_EQ(briefcase.Adapter().Selected(), B->Api.Briefcase.ItemById(opened));
  std::string proposedChanges;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TExportForm&>(dialog);
    proposedChanges = form.editExportFile->text().toStdString();
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return form.result();
  });
  const size_t boxesBefore = Boxes.size();
  KeepBox(QMessageBox::Ok);
  QTest::mouseClick(briefcase.btnExport, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return Boxes.size() > boxesBefore && briefcaseJobs && ExportProjectJobs(B->Api)->JobCount() == 0; }));
  const std::string kwz = JoinPath(DefaultExportFolder(), "Lens.KWZ");
  EXPECT_EQ(proposedChanges, kwz);
  ASSERT_TRUE(Exists(kwz)) << Boxes.back();
  briefcase.close();

  // A imports the change file into its own server and finds B's edit.
  SetMainHub(fWindowHub);
  const size_t boxesAtHome = Boxes.size();
  KeepBox(QMessageBox::No);
  ASSERT_TRUE(homeJobs.ImportFile(0, "", "", kwz, {}, "", kImportChangeFile, "", ""));
  ASSERT_TRUE(RunUntil([&] { return homeJobs.JobCount() == 0 && Boxes.size() > boxesAtHome; }));
  EXPECT_EQ(Boxes.back(), "Project successfully imported - open imported project now?");
  // The replayed edit replaces the resource, named for the user it was
  // replayed as (A, who imported the change file without B's logon).
  const TEnumResource notesNow =
      LatestResource(a, lens, [&](const TEnumResource& r) { return r.Id == notesAtHome.Id; });
  EXPECT_EQ(notesNow.Description, "Notes (user admin)");
  EXPECT_EQ(PlainContent(DownloadResource(a, lens, notesNow.Id)), std::string(kNotes) + kBsLine);
  const TEnumResource scanNow = ResourceNamed(a, lens, "Scan");
  EXPECT_EQ(scanNow.Id, scanAtHome.Id) << "the resource B left alone stays as it was";
  EXPECT_EQ(scanNow.Size, scanAtHome.Size);
}

}  // namespace exchangeendtoend
