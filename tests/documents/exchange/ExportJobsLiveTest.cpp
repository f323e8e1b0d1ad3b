// The export and import jobs against the project server in this process,
// over loopback TLS: exports written to files, imported again into a folder
// and into the briefcase, protected files opened with the right and a wrong
// password, stops and refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QMessageBox>
#include <fstream>
#include <memory>
#include <string>

#include "ExchangeScript.h"
#include "core/OCmdLine.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/Permissions.h"
#include "core/records/RecordCollection.h"
#include "server/OBrowserServer.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"

namespace exportjobslive {

using exchangetest::AnswerBox;
using testsupport::kWorkFolder;
using testsupport::Pump;
using testsupport::TLiveClient;

// True for a folder as well as for a file, since only the success of stat counts.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}
// -1 tells a missing file from an empty one, which gives 0. A check for a minimum size therefore
// fails when the file is not there.
int64_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// One server and one project "Lens" serve the whole suite, while each test gets its own file
// folder, error list and clients. Projects imported by one test stay in the database for the next,
// so tests compare ids or counts taken during their own run.
class ExportJobsLive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testsupport::PrepareServer("exportjobs"));
    Address = "127.0.0.1:" + std::to_string(testsupport::ListenOnFreeLoopbackPort());
    Server = new TBrowserServer;
    ASSERT_TRUE(testsupport::StartServer(*Server)) << LastErr().Text;
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address, "admin", "secret"));
    // Bob is given no rights on "Lens"; the refusal tests depend on that.
    ASSERT_TRUE(admin.NewAccount("bob", "bobpw"));
    Lens = admin.NewProject("Lens");
    ASSERT_GT(Lens, 0);
    // Enough bookmarks with comments for an export file of many chunks.
    std::vector<TEnumBookmark> bookmarks(1500);
    for (size_t i = 0; i < bookmarks.size(); ++i) {
      // The factor only spreads the numbers: bookmark 1 gets 7919 and bookmark 2 gets 15838, so no
      // two addresses are the same.
      bookmarks[i].Url = "http://127.0.0.1/lens/" + std::to_string(i * 7919) + ".html";
      bookmarks[i].Description = "Lens page " + std::to_string(i) + " on grinding and polishing glass";
    }
    ASSERT_TRUE(admin.AddBookmarks(Lens, bookmarks));
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
    // Puts the process's own arguments back for the suites that run after this one.
    CmdLine().UseProcessArguments();
  }
  void SetUp() override {
    // A fatal failure in SetUpTestSuite can return before the server is made, which leaves the
    // pointer null.
    ASSERT_NE(Server, nullptr);
    Files = testsupport::NewTempFolder("exportfiles");
    InstallExportProjectJobs();
    SetGlobalErrorHandler([this](const TDoErrorRec& rec) { Errors.push_back(rec); });
  }
  void TearDown() override {
    // The error handler holds this fixture, which is destroyed after the test, and the main hub
    // belongs to a client that went with the test body. Both have to be let go here, and unused
    // box answers must not reach the next test.
    SetGlobalErrorHandler(nullptr);
    SetMainHub(nullptr);
    ClearModalAnswers();
  }
  // A client logged on with its folder tree loaded and its jobs.
  std::unique_ptr<TLiveClient> LogOn(const std::string& name, const std::string& password, bool seesLens = true) {
    // The latest logon owns the main hub, so a second client in one test takes it over from the
    // first. Pass seesLens as false for a user without rights on the project: the node would never
    // come and the wait would fail.
    auto client = std::make_unique<TLiveClient>();
    EXPECT_TRUE(client->ConnectAndLogon(Address, name, password));
    client->Api.User.Id = client->UserId;
    client->Api.User.UserName = name;
    SetMainHub(&client->Hub());
    client->Api.Folders.SetActive(true);
    if (seesLens) EXPECT_TRUE(Pump([&] { return client->Api.Folders.FindById(Lens) != nullptr; }));
    return client;
  }
  std::vector<uint16_t> ErrorCodes() const {
    std::vector<uint16_t> codes;
    for (const TDoErrorRec& e : Errors) codes.push_back(e.Code);
    return codes;
  }
  // Exports "Lens" to the file and waits for the end; the box's text.
  std::string ExportLens(TLiveClient& client, const std::string& file, uint32_t flags) {
    TExportProjectJobs& jobs = *ExportProjectJobs(client.Api);
    std::string shown;
    // The answer has to be queued before the start, because the closing box comes up while Pump
    // runs. The text stays empty when no box was shown.
    AnswerBox(QMessageBox::Ok, &shown);
    EXPECT_TRUE(jobs.ExportProjectToFile(Lens, flags, file, 0, ""));
    EXPECT_TRUE(Pump([&] { return jobs.JobCount() == 0; }));
    return shown;
  }
  // Imports the file and waits for the end, answering the question; the
  // new project's id from the open request (0 when none came).
  int32_t Import(TLiveClient& client, const std::string& file, int32_t parent, uint16_t flags, const std::string& user,
                 const std::string& password, int answer, std::string* question) {
    TExportProjectJobs& jobs = *ExportProjectJobs(client.Api);
    int32_t opened = 0;
    // The address of the tag, together with the fixture, identifies the hook. That is why
    // RemoveHook below can find it with an empty function.
    static const char kTag = 0;
    client.Hub().AddHook(chProjectOpen, MakeHookFn(this, &kTag, [&](int32_t code, intptr_t data, const std::string&) {
                           if (code == 0x820E) opened = static_cast<int32_t>(data);
                         }));
    AnswerBox(answer, question);
    EXPECT_TRUE(jobs.ImportFile(parent, "Lens copy", "imported", file, {}, "", flags, user, password));
    EXPECT_TRUE(Pump([&] { return jobs.JobCount() == 0; }));
    // The open request may arrive after the job count has dropped to 0, so this waits a little
    // longer, but only if the question was shown and answered with Yes. A timeout is not a failure
    // here; the caller gets 0.
    if (answer == QMessageBox::Yes && !question->empty()) Pump([&] { return opened != 0; });
    // The hook writes to a local variable, so it has to go before this method returns.
    client.Hub().RemoveHook(MakeHookFn(this, &kTag, {}));
    return opened;
  }

  static inline TBrowserServer* Server = nullptr;
  static inline std::string Address;
  static inline int32_t Lens = 0;
  std::string Files;
  std::vector<TDoErrorRec> Errors;
};

TEST_F(ExportJobsLive, ExportedFileImportsIntoAFolderAndIntoTheBriefcase) {
  auto admin = LogOn("admin", "secret");
  const std::string file = Files + "/Lens.KWX";
  EXPECT_EQ(ExportLens(*admin, file, 0x06), "Project 'Work\\Lens' exported successfully");
  EXPECT_GT(SizeOf(file), 4096) << "many chunks";
  // While an export runs its data goes to the ".part" name, which must be gone once the export has
  // finished.
  EXPECT_FALSE(Exists(file + ".part"));
  EXPECT_GT(admin->Api.Steps, 1);
  EXPECT_TRUE(Errors.empty());

  struct TCase {
    const char* Name;
    int32_t Parent;
    uint16_t Flags;
  };
  // The import goes into a folder with a parent id and no flag, and into the briefcase with parent
  // 0 and flag 0x01.
  for (const TCase& c : {TCase{"into Work", kWorkFolder, 0}, TCase{"into the briefcase", 0, 0x01}}) {
    SCOPED_TRACE(c.Name);
    std::string question;
    const int32_t opened = Import(*admin, file, c.Parent, c.Flags, "", "", QMessageBox::Yes, &question);
    EXPECT_EQ(question, "Project successfully imported - open imported project now?");
    ASSERT_GT(opened, 0);
    EXPECT_NE(opened, Lens);
    // The new node reaches the client's tree in a message of its own, possibly after the open
    // request, so it is waited for.
    ASSERT_TRUE(Pump([&] { return admin->Api.Folders.FindById(opened) != nullptr; }));
    EXPECT_EQ(admin->Api.Folders.FindById(opened)->Name, "Lens copy");
    if (c.Parent == kWorkFolder) EXPECT_EQ(admin->Api.Folders.FindById(opened)->ParentId, kWorkFolder);
    EXPECT_EQ(admin->Api.Transfers.Count(), 0);
  }
  EXPECT_TRUE(Errors.empty());
}

TEST_F(ExportJobsLive, AProtectedFileAsksForItsUsersNameAndPassword) {
  auto admin = LogOn("admin", "secret");
  const std::string file = Files + "/Protected.KWX";
  // 0x16 is the 0x06 of the plain export plus 0x10, which makes the import ask for a user name and
  // password.
  ExportLens(*admin, file, 0x16);
  ASSERT_TRUE(Exists(file));
  struct TCase {
    const char* Name;
    int32_t Parent;
    uint16_t Flags;
    std::string Password;
    bool Imported;
  };
  const std::vector<TCase> cases = {
      {"database, right password", kWorkFolder, 0, "secret", true},
      {"database, wrong password", kWorkFolder, 0, "guess", false},
      {"briefcase, right password", 0, 0x01, "secret", true},
      {"briefcase, wrong password", 0, 0x01, "guess", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Errors.clear();
    // Taken before the import so that a refused one can be shown to add no node.
    const size_t nodes = admin->Api.Folders.Count();
    std::string question;
    const int32_t opened = Import(*admin, file, c.Parent, c.Flags, "admin", c.Password, QMessageBox::Yes, &question);
    if (c.Imported) {
      EXPECT_EQ(question, "Project successfully imported - open imported project now?");
      EXPECT_TRUE(Errors.empty());
      ASSERT_GT(opened, 0);
      EXPECT_TRUE(Pump([&] { return admin->Api.Folders.FindById(opened) != nullptr; }));
    } else {
      EXPECT_EQ(question, "") << "no question for a refused import";
      EXPECT_EQ(opened, 0);
      EXPECT_EQ(ErrorCodes(), (std::vector<uint16_t>{7965}));
      // A refused import never shows its question, so the Yes queued by Import is still waiting
      // and would answer a later box.
      ClearModalAnswers();
      // Any folder update the server had sent would be in after this, so the count below cannot
      // pass merely by being early.
      ASSERT_TRUE(admin->Sync());
      EXPECT_EQ(admin->Api.Folders.Count(), nodes) << "nothing stored";
    }
  }
}

TEST_F(ExportJobsLive, StoppedOrRefusedExportsLeaveNoFile) {
  auto admin = LogOn("admin", "secret");
  TExportProjectJobs& jobs = *ExportProjectJobs(admin->Api);
  const std::string file = Files + "/Stopped.KWX";
  // The first chunk is in and the server waits for the next request: stop.
  admin->Api.HoldSteps = true;
  ASSERT_TRUE(jobs.ExportProjectToFile(Lens, 0x06, file, 0, ""));
  ASSERT_TRUE(Pump([&] { return !jobs.Exports().empty() && jobs.Exports().front()->Written > 0; }));
  // Shows that the stop hits a half-done export. This needs a file larger than one chunk, which
  // the 1500 bookmarks provide.
  EXPECT_LT(jobs.Exports().front()->Written, jobs.Exports().front()->TotalSize);
  admin->Api.Transfers.Cancel(admin->Api.Transfers.GetItem(0)->Owner);
  ASSERT_TRUE(Pump([&] { return jobs.JobCount() == 0; }));
  // The held requests now go out for a job that no longer exists. Sync then waits for the server,
  // so a late reply would still be caught by the checks below.
  admin->Api.ReleaseSteps();
  ASSERT_TRUE(admin->Sync());
  EXPECT_FALSE(Exists(file));
  EXPECT_FALSE(Exists(file + ".part"));
  EXPECT_EQ(admin->Api.Transfers.Count(), 0);
  EXPECT_TRUE(Errors.empty());

  // A user without the export right: the server refuses, the job ends.
  auto bob = LogOn("bob", "bobpw", false);
  TExportProjectJobs& bobsJobs = *ExportProjectJobs(bob->Api);
  // The start itself succeeds; the refusal comes later from the server and ends the job.
  ASSERT_TRUE(bobsJobs.ExportProjectToFile(Lens, 0x06, file, 0, ""));
  ASSERT_TRUE(Pump([&] { return bobsJobs.JobCount() == 0; }));
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_FALSE(Exists(file));
  EXPECT_FALSE(Exists(file + ".part"));
}

// The server refuses the import before any upload (Bob may not add to
// Lens): the job ends with the refusal shown, instead of waiting for ever.
TEST_F(ExportJobsLive, ARefusedImportEndsItsJobWithTheRefusal) {
  const std::string file = Files + "/Refused.KWX";
  // The content is not a real export file, which does not matter because the refusal comes before
  // any of it is uploaded.
  std::ofstream(file, std::ios::binary) << std::string(5000, 'k');
  auto bob = LogOn("bob", "bobpw", false);
  TExportProjectJobs& jobs = *ExportProjectJobs(bob->Api);
  ASSERT_TRUE(jobs.ImportFile(Lens, "Not mine", "", file, {}, "", 0, "", ""));
  ASSERT_TRUE(Pump([&] { return jobs.JobCount() == 0; })) << "the job still waits";
  EXPECT_EQ(ErrorCodes(), (std::vector<uint16_t>{2301}));
  EXPECT_EQ(bob->Api.Transfers.Count(), 0);
  // A wait cursor left behind by the ended job would show up here.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The job took its file back: the same file may be imported again.
  ASSERT_TRUE(jobs.ImportFile(Lens, "Not mine", "", file, {}, "", 0, "", ""));
  ASSERT_TRUE(Pump([&] { return jobs.JobCount() == 0; }));
}

}  // namespace exportjobslive
