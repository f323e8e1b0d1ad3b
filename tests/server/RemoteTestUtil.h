// End-to-end tests against the cvserver program: the server process on this
// test's data folder and a free loopback port, cvclient processes connected
// to it, the first administrator's logon, and the way a binary or empty
// field is written on a cvclient script line.
#pragma once

#include <fmt/format.h>

#include <memory>
#include <string>

#include "ClientProcess.h"
#include "ServerTestUtil.h"
#include "core/HookIds.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "server/ProjectAnswerCodes.h"
#include "server/RecordBlobs.h"

namespace servertest {

// A binary field as cvclient takes it.
inline std::string Hex(const std::string& bytes) {
  std::string out = "hex:";
  for (unsigned char ch : bytes) out += fmt::format("{:02x}", ch);
  return out;
}
// A word for an empty field ("" on the script line).
inline constexpr const char* kEmpty = "\"\"";

class RemoteTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    PrepareHome();
    if (HasFatalFailure()) return;
    // The process picks a free port, and another when one was taken first.
    Process = std::make_unique<testsupport::TServerProcess>(Home);
    ASSERT_TRUE(Process->Start()) << Process->Err();
    Port = Process->Port();
  }
  // What the data folder needs before the server program starts on it.
  virtual void PrepareHome() {}

  std::string Address() const { return "127.0.0.1:" + std::to_string(Port); }

  // A client whose hello was answered with `question` (0x8308 on an empty
  // database, 0x8108 once it has an administrator); each in a folder of its own.
  std::unique_ptr<TClientProcess> Connect(const std::string& name, int32_t question = 0x8108) {
    auto client = std::make_unique<TClientProcess>(JoinPath(Home, name + std::to_string(++Clients)));
    EXPECT_TRUE(client->Start(Address()));
    EXPECT_TRUE(client->WaitCode(question)) << client->Transcript();
    return client;
  }
  // The id of the logon answer's user record; 0 when the logon failed.
  static int32_t LogonUserId(TClientProcess& client) {
    std::optional<TClientMsg> answer = client.WaitChannel(chLogon);
    TEnumUser user;
    if (!answer || answer->Code != 0x8008 || !LoadRecordText(answer->Text, user)) return 0;
    return user.Id;
  }
  // Makes "admin" (password "secret") the first administrator through
  // `client`, connected with the 0x8308 question; his user id, 0 on failure.
  static int32_t LogonFirstAdministrator(TClientProcess& client) {
    client.Send("LogonNewUser user=admin,full=Admin secret 0");
    return LogonUserId(client);
  }
  // A client of `user` logged on with `password` (his id in `id`).
  std::unique_ptr<TClientProcess> LoggedOn(const std::string& user, const std::string& password, int32_t* id = nullptr) {
    auto client = Connect(user);
    client->Send("Logon " + user + " " + password + " \"\"");
    const int32_t userId = LogonUserId(*client);
    EXPECT_NE(userId, 0) << client->Transcript();
    if (id) *id = userId;
    return client;
  }

  // Makes the project the record describes through `client`; its id, 0
  // when the server refused it.
  static int32_t CreateProject(TClientProcess& client, const TEnumProject& project) {
    client.Send(fmt::format("ProjectCreate {} {} {} {} {} 0 0 {}", Hex(RecordText(project)), kEmpty, kEmpty, kEmpty,
                            kEmpty, kEmpty));
    std::optional<TClientMsg> created =
        client.WaitMsg([](const TClientMsg& m) { return m.Code == kProjectCreated || m.Code == chError; });
    return created && created->Code == kProjectCreated ? created->Value : 0;
  }
  // A new project `name` in the Work folder.
  static int32_t CreateProject(TClientProcess& client, const std::string& name) {
    TEnumProject project;
    project.ParentId = kWorkFolder;
    project.Name = name;
    project.Kind = fkProject;
    return CreateProject(client, project);
  }

  int Port = 0;
  int Clients = 0;
  std::unique_ptr<testsupport::TServerProcess> Process;
};

// The same with "admin" made the first administrator and logged on in a
// client of his own (Admin, his id in AdminId) before each test.
class AdminRemoteTest : public RemoteTest {
 protected:
  void SetUp() override {
    RemoteTest::SetUp();
    if (HasFatalFailure()) return;
    Admin = Connect("admin", 0x8308);
    AdminId = LogonFirstAdministrator(*Admin);
    ASSERT_NE(AdminId, 0) << Admin->Transcript();
  }

  std::unique_ptr<TClientProcess> Admin;
  int32_t AdminId = 0;
};

}  // namespace servertest
