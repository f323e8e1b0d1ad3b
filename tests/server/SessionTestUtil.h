// Helpers of the session tests: a session of the in-process server whose
// messages are recorded instead of sent, and accounts to log it on with.
#pragma once

#include "ServerTestUtil.h"
#include "server/OBrowserSClient.h"

namespace servertest {

// A network session without a connection that keeps every message it sends.
class TMessageLog {
 public:
  void Add(int32_t code, int32_t value, const std::string& text) {
    std::lock_guard<std::mutex> guard(fLock);
    fMessages.push_back({code, value, text});
  }
  std::vector<TMessage> All() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fMessages;
  }
  // Messages with this code (-1: any), in order.
  std::vector<TMessage> WithCode(int32_t code) const {
    std::vector<TMessage> out;
    for (const TMessage& m : All())
      if (code < 0 || m.Code == code) out.push_back(m);
    return out;
  }
  // Messages on this channel (the code's low byte).
  std::vector<TMessage> OnChannel(int32_t channel) const {
    std::vector<TMessage> out;
    for (const TMessage& m : All())
      if ((m.Code & 0xFF) == channel) out.push_back(m);
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(fLock);
    fMessages.clear();
  }

 private:
  mutable std::mutex fLock;
  std::vector<TMessage> fMessages;
};

class TRecordedSession : public TBrowserSClient {
 public:
  TRecordedSession(TBrowserServer& server, std::shared_ptr<TMessageLog> log)
      : TBrowserSClient(server, TestClientInfo()), Log(std::move(log)) {}
  void SendMessage(int32_t code, int32_t value, const std::string& text) override { Log->Add(code, value, text); }

  static TRPCClientInfo TestClientInfo() {
    TRPCClientInfo info;
    info.ComputerName = "tester";
    info.ProductName = "Corvallumen Browser";
    info.FormatVersion = 120;
    info.Build = 29;
    return info;
  }
  std::shared_ptr<TMessageLog> Log;
};

// A server test with sessions: each session is created on the server thread
// and added to the server's session list, which owns it.
class SessionTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    StartServer();
  }
  // A new session and its message log.
  TRecordedSession* NewSession(std::shared_ptr<TMessageLog>* log = nullptr) {
    auto messages = std::make_shared<TMessageLog>();
    if (log) *log = messages;
    TRecordedSession* raw = nullptr;
    OnServer([&] {
      auto session = std::make_unique<TRecordedSession>(*Server, messages);
      raw = session.get();
      Server->AddSession(std::move(session));
    });
    return raw;
  }
  // A new account (id 0 creates one); administrators join Administration.
  int32_t NewUser(const std::string& name, const std::string& password = "pw", bool administrator = false) {
    TEnumUser user;
    user.UserName = name;
    user.FullName = name + " Full";
    int32_t id = 0;
    OnServer([&] {
      const std::string groups = administrator ? IdText(kAdministrationGroup) : std::string();
      ASSERT_TRUE(Server->UpdateUser(user, password, groups, false)) << LastErr().Text;
      id = user.Id;
    });
    return id;
  }
  // The loopback port the server listens on.
  int ListenPort() {
    std::string ports;
    OnServer([&] { ports = Server->Listener->Ports(); });
    return std::stoi(ports.substr(ports.rfind(':') + 1));
  }
  // A new work project of the owner, who holds the owner's rights in it; its id.
  int32_t NewProjectOf(int32_t ownerId, const std::string& name) {
    int32_t id = 0;
    OnServer([&] {
      id = Server->CreateFolder(0, ownerId, 0, name, fkProject);
      ASSERT_GT(id, 0) << LastErr().Text;
      TEnumProject project;
      project.Id = id;
      project.Kind = fkProject;
      project.Name = name;
      project.OwnerId = ownerId;
      ASSERT_TRUE(Server->SaveProject(project, false)) << LastErr().Text;
      Server->GrantOwnerRights(ownerId, id);
    });
    return id;
  }
  // Puts a user on the session as a logon would, without messages.
  void SetSessionUser(TRecordedSession* session, int32_t userId) {
    OnServer([&] {
      TEnumUser* user = nullptr;
      ASSERT_TRUE(Server->GetUser(userId, user));
      session->SetUser(user);
      session->Connection.UserId = static_cast<uint16_t>(userId);
    });
  }
  // Password checks of one worker and a queue of one, the workers held and
  // that one room taken by a check that is due and of the first standing:
  // the next check due is refused busy, until ReleasePasswordChecks.
  void FillPasswordChecks() {
    OnServer([&] {
      Server->PasswordChecks = std::make_unique<TPasswordChecks>(Server->Settings, 1, 1);
      Server->PasswordChecks->Hold(true);
      TPasswordCheck filler = TPasswordCheck::HashOf("filler");
      filler.FirstAttempt = true;  // every check ranks behind it, even a first attempt
      Server->PasswordChecks->Submit(filler);
    });
  }
  // The workers go on; returns once the filler has left the queue.
  void ReleasePasswordChecks() {
    OnServer([&] { Server->PasswordChecks->Hold(false); });
    EXPECT_TRUE(WaitFor([&] { return Server->PasswordChecks->Queued() == 0; }, 30000));
  }
  // The bookmark count of a project's statistics (-1 when it has none).
  int32_t StatsBookmarkCount(int32_t project) {
    int32_t n = -1;
    OnServer([&] {
      TProjectStats* stats = nullptr;
      Server->GetProjectStats(project, stats);
      n = stats->BookmarkCount;
      Server->ReleaseProjectStats(stats);
    });
    return n;
  }
};

}  // namespace servertest
