// What the export and briefcase dialog tests share: the project server in
// the test process on a free loopback port, its administrator "admin" with
// the work project "Lens", a second account "bob" without rights on it, and
// a client logged on as the main window has it (folder tree, memberships
// and rights loaded, its hub the main hub). Message boxes are answered by
// script and their texts kept.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/OCmdLine.h"
#include "core/ohooks.h"
#include "core/records/BriefcaseList.h"
#include "core/records/Permissions.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "documents/exchange/ExportJobs.h"
#include "documents/exchange/FExportProject.h"
#include "ui/forms/FBase.h"

namespace exchangelive {

using testsupport::Pump;
using testsupport::TLiveClient;

// What an export was started with, as the dialogs hand it on.
struct TStartedExport {
  bool Email = false;
  int32_t Project = 0;
  uint32_t Flags = 0;
  std::string File, Password, User, UserPassword;
  double LastModified = -1;
};

class TRecordingExportJobs : public IExportJobs {
 public:
  bool ExportProjectToFile(int32_t projectId, uint32_t flags, const std::string& fileName, double lastModified,
                           const std::string& password, const std::string& user,
                           const std::string& userPassword) override {
    Started.push_back({false, projectId, flags, fileName, password, user, userPassword, lastModified});
    return true;
  }
  bool ExportProjectToEmail(int32_t projectId, uint32_t flags, double lastModified, const std::string& password,
                            const std::string& user, const std::string& userPassword) override {
    Started.push_back({true, projectId, flags, {}, password, user, userPassword, lastModified});
    return true;
  }
  std::vector<TStartedExport> Started;
};

class TExchangeLive : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = testsupport::NewTempFolder("exchange-live");
    ASSERT_TRUE(!folder.empty() && testsupport::UseDataFolder(folder));
    fPort = testsupport::ListenOnFreeLoopbackPort();
    fServer = new TBrowserServer;
    ASSERT_TRUE(testsupport::StartServer(*fServer)) << LastErr().Text;
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address(), "admin", "secret"));
    Lens = admin.NewProject("Lens");
    ASSERT_GT(Lens, 0);
    ASSERT_TRUE(admin.NewAccount("bob", "bobpw"));
    TLiveClient bob;
    ASSERT_TRUE(bob.ConnectAndLogon(Address(), "bob", "bobpw"));
    BobId = bob.UserId;
    // Bob sees the project, and nothing of what is in it.
    ASSERT_TRUE(admin.Grant(BobId, Lens, pcProjectAccess, prView));
  }
  static void TearDownTestSuite() {
    delete fServer;
    fServer = nullptr;
    CmdLine().UseProcessArguments();
  }
  static std::string Address() { return "127.0.0.1:" + std::to_string(fPort); }

  void TearDown() override {
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used";
    LogOff();
  }

  // Logs the user on with the folder tree (Lens in it) and the rights loaded.
  bool LogOn(const std::string& user = "admin", const std::string& password = "secret") {
    LogOff();
    Client = std::make_unique<TLiveClient>();
    TLiveClient& A = *Client;
    if (!A.ConnectAndLogon(Address(), user, password)) return false;
    A.Api.User.Id = A.UserId;
    SetMainHub(&A.Hub());
    SetThreadErrorHandler([this](const TDoErrorRec& error) { Reported.push_back(error.Text); });
    A.Api.Folders.SetActive(true);
    A.Api.Memberships.SetActive(true);
    A.Api.Permissions.SetActive(true);
    return Pump([&] { return A.Api.Folders.FindById(Lens) && A.Api.Permissions.Count() > 0; }) && A.Sync();
  }
  void LogOff() {
    if (Client) Client->Disconnect();
    Client.reset();
    SetThreadErrorHandler(nullptr);
    SetMainHub(nullptr);
  }
  TBrowserClient& Api() { return Client->Api; }

  // Answers the next box with `answer`, keeping its text.
  void KeepBox(int answer = QMessageBox::Ok) {
    AnswerNextModal([this, answer](QDialog& box) {
      Boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return answer;
    });
  }

  // Puts an item into the server's briefcase list and tells the clients,
  // as an import into the briefcase does.
  static void PutOnServer(const TBriefcaseItem& item) {
    fServer->RunInThread([&] {
      std::lock_guard guard(fServer->ServerLock());
      fServer->Journal->Merge(item);
      fServer->Broadcast(bkBriefcase, 0, RecordText(item), ccUpdate);
      return 1;
    });
  }
  static bool OnServer(int32_t id) {
    bool there = false;
    fServer->RunInThread([&] {
      std::lock_guard guard(fServer->ServerLock());
      there = fServer->Journal->ItemById(id) != nullptr;
      return 1;
    });
    return there;
  }
  // A project of this user's briefcase: a real project of the server, so
  // that deleting it deletes something.
  TBriefcaseItem NewCopy(const std::string& name) {
    TBriefcaseItem item;
    item.Id = Client->NewProject(name);
    item.OwnerUserId = Client->UserId;
    item.SourceProjectId = 4711;
    item.SourceProjectName = name;
    item.SourceServerName = "home.example";
    item.SourceServerGUID = HomeServer();
    item.SourceExportTime = 46000;
    return item;
  }
  static TGuid HomeServer() {
    TGuid g;
    g.D1 = 0x5EED;
    g.D4[0] = 7;
    return g;
  }

  static inline TBrowserServer* fServer = nullptr;
  static inline int fPort = 0;
  static inline int32_t Lens = 0;
  static inline int32_t BobId = 0;
  std::unique_ptr<TLiveClient> Client;
  std::vector<std::string> Boxes;     // the texts of the boxes answered
  std::vector<std::string> Reported;  // the errors reported
};

}  // namespace exchangelive
