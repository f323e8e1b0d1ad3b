// Wrong-password logons in a loop from anonymous connections against the
// server program, while logged-on clients work: every request of theirs is
// answered, and the flooders are slowed down by their growing wait.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Paths.h"
#include "testsupport/LiveClient.h"

#ifdef CV_SERVER_PATH

// Named one by one: a unit of the unity build shares this file's namespace.
using testsupport::TLiveClient;
using testsupport::TServerProcess;
using testsupport::kEchoCode;

namespace {

constexpr int kReaders = 8;
constexpr int kFlooders = 4;

// An anonymous connection that answers every logon answer with another
// wrong-password logon while `flooding`.
struct TFlooder {
  TLiveClient Client;
  int Attempts = 0;
  std::vector<int32_t> Answers;

  void Start(const std::string& address, const bool& flooding) {
    static const char tag = 0;
    ASSERT_TRUE(Client.Connect(address));
    Client.Hub().AddHook(chLogon, MakeHookFn(this, &tag, [this, &flooding](int32_t code, intptr_t, const std::string&) {
                           Answers.push_back(code);
                           if (flooding) Send();
                         }));
    Send();
  }
  void Send() {
    ++Attempts;
    Client.Api.Logon("admin", "not the password", "");
  }
};

}  // namespace

TEST(LogonFlood, LoggedOnClientsAreAnsweredWhileWrongPasswordsArriveInALoop) {
  TServerProcess server(JoinPath(DataDir(), "flood-server"));
  ASSERT_TRUE(server.Start()) << server.Err();
  TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndCreateAdministrator(server.Address(), "admin", "secret"));
  std::vector<std::unique_ptr<TLiveClient>> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.push_back(std::make_unique<TLiveClient>());
    ASSERT_TRUE(readers.back()->ConnectAndLogon(server.Address(), "admin", "secret"));
  }

  bool flooding = true;
  std::vector<std::unique_ptr<TFlooder>> flooders;
  for (int i = 0; i < kFlooders; ++i) {
    flooders.push_back(std::make_unique<TFlooder>());
    flooders.back()->Start(server.Address(), flooding);
  }
  // A bounded loop of a few seconds: every echo of every reader comes back.
  int echoes = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < end)
    for (auto& reader : readers) {
      ASSERT_TRUE(reader->Sync()) << "echo " << echoes << " not answered";
      ++echoes;
    }
  flooding = false;
  EXPECT_GT(echoes, kReaders);

  int attempts = 0;
  for (auto& f : flooders) {
    // The last attempt may still wait its turn: leaving drops it.
    f->Client.Disconnect();
    EXPECT_GE(f->Answers.size() + 1, static_cast<size_t>(f->Attempts));
    for (int32_t code : f->Answers) EXPECT_TRUE(code == 0x8108 || code == 0x8408) << std::hex << code;
    attempts += f->Attempts;
  }
  // The server still serves its logged-on clients after the flooders left.
  for (auto& reader : readers) EXPECT_TRUE(reader->Sync());
  // Without the growing wait two workers would check a hundred and more in
  // these seconds; with it the pair (admin, this address) gets a few.
  EXPECT_LT(attempts, 40);
}

TEST(LogonFlood, RequestsSentBehindALogonAreAnsweredAfterIt) {
  TServerProcess server(JoinPath(DataDir(), "order-server"));
  ASSERT_TRUE(server.Start()) << server.Err();
  TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndCreateAdministrator(server.Address(), "admin", "secret"));
  TLiveClient client;
  ASSERT_TRUE(client.Connect(server.Address()));
  // The echo goes out before the logon's password has been checked.
  client.Api.Logon("admin", "secret", "");
  ASSERT_TRUE(client.Sync());
  int logon = -1, echo = -1;
  for (size_t i = 0; i < client.Api.Messages.size(); ++i) {
    if (client.Api.Messages[i].Code == 0x8008 && logon < 0) logon = static_cast<int>(i);
    if (client.Api.Messages[i].Code == kEchoCode && echo < 0) echo = static_cast<int>(i);
  }
  ASSERT_GE(logon, 0);
  EXPECT_LT(logon, echo);
}

#endif
