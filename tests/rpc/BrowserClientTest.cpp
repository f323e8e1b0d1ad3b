// The client API's own steps: server messages onto the hub, trace lines
// without passwords, the close of a session on detach.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/HookIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "platform/Paths.h"
#include "core/records/EnumResources.h"
#include "rpc/BrowserClient.h"

namespace {

class TCapturingClient : public TBrowserClient {
 public:
  std::vector<std::unique_ptr<TRPCData>> Sent;
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    Sent.push_back(std::move(packet));
    return true;
  }
};

struct TFired {
  void* Sender;
  int32_t Code;
  intptr_t Data;
  std::string Text;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(BrowserClient, ServerMessagesAreFiredUnderTheirChannelWithTheCodeUnchanged) {
  THooks hub(1, 255);
  std::vector<TFired> fired;
  int tag = 0;
  for (int32_t channel : {chBookmarks, chBookmarkProps})
    hub.AddHook2(channel, MakeHookFn2(&fired, &tag, [&](void* sender, int32_t code, intptr_t data, const std::string& text) {
                   fired.push_back({sender, code, data, text});
                 }));
  TBrowserClient client;
  client.SetHub(&hub);
  client.SendMessage(0x10702, 7, "chunk");
  client.SendMessage(0x0117, 5, "echo");
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].Sender, &client);
  EXPECT_EQ(fired[0].Code, 0x10702);
  EXPECT_EQ(fired[0].Data, 7);
  EXPECT_EQ(fired[0].Text, "chunk");
  EXPECT_EQ(fired[1].Code, 0x0117);
}

TEST(BrowserClient, TraceLinesNeverCarryPasswords) {
  const std::string path = JoinPath(DataDir(), "client-trace.txt");
  OpenTraceLogAt(path);
  TraceOn = true;
  TCapturingClient client;
  client.ServerInfo.Build = kClientBuild;
  client.Logon("alice", "s3cret-one", "s3cret-two");
  client.UserChangePassword(4, "s3cret-three");
  client.ExportProject(1, 2, 0.5, 0x10, "auth", "s3cret-four", "bob", "s3cret-five");
  client.UserDelete(9, 1);
  TraceOn = false;
  CloseTraceLog();
  const std::string log = ReadAll(path);
  EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
  EXPECT_NE(log.find("TBrowserClient.Logon(username=alice,password=****,newpassword=****)"), std::string::npos);
  EXPECT_NE(log.find("TBrowserClient.UserChangePassword(userId=4,password=****)"), std::string::npos);
  EXPECT_NE(log.find("importusername=bob,importpassword=****)"), std::string::npos);
  EXPECT_NE(log.find("TBrowserClient.UserDelete(id=9,delete=TRUE)"), std::string::npos);
}

TEST(BrowserClient, RequestsCarryTheSessionHandleAndTheHelloGoesWithout) {
  TCapturingClient client;
  client.Connect();
  client.SessionHandle = 0x1234;
  client.Echo(1, 2, "x");
  ASSERT_EQ(client.Sent.size(), 2u);
  EXPECT_EQ(client.Sent[0]->Function(), opConnect);
  EXPECT_EQ(client.Sent[0]->GetContext(), 0u);
  TRPCClientInfo hello;
  ASSERT_TRUE(hello.FromHello(client.Sent[0]->GetStr()));
  EXPECT_EQ(hello.Build, kClientBuild);
  EXPECT_EQ(hello.FormatVersion, 120);
  EXPECT_EQ(hello.ProductName, "Corvallumen Browser");
  EXPECT_EQ(client.Sent[1]->GetContext(), 0x1234u);
}

TEST(BrowserClient, DetachedRequestsAreDroppedQuietly) {
  TBrowserClient client;  // no connection
  client.SessionHandle = 5;
  client.Echo(1, 2, "x");
  client.SetRPC(nullptr);
  EXPECT_EQ(client.SessionHandle, 5u);  // nothing attached, nothing to close
}

// The services live with the client: the shared-files service is published
// while its client lives, sends its requests through it, and each service
// claims only its own channels.
TEST(BrowserClient, OwnsItsServicesAndPublishesTheSharedFiles) {
  EXPECT_EQ(SharedFiles(), nullptr);
  {
    TCapturingClient client;
    ASSERT_EQ(SharedFiles(), &client.SharedFiles);
    client.SessionHandle = 12;
    SharedFiles()->Request(5, "manuals/a.pdf", 1);
    ASSERT_EQ(client.Sent.size(), 1u);
    EXPECT_EQ(client.Sent[0]->Function(), opSharedFileRequest);
    EXPECT_TRUE(client.SharedFiles.Takes(0x0739));
    EXPECT_FALSE(client.SharedFiles.Takes(0x0707));
    EXPECT_TRUE(client.EditResources.Takes(0x0707));
    EXPECT_TRUE(client.EditResources.Takes(0x0110));
    // No resource record carries an icon image: the icon is a new, empty one.
    TEnumResource resource;
    resource.Description = "Drawing";
    std::unique_ptr<TResourceIcon> icon = client.EditResources.ResourceIcon(resource);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Width, 0);
    EXPECT_EQ(icon->Height, 0);
    EXPECT_TRUE(client.ExportProjects.Takes(0x0513));
    EXPECT_FALSE(client.ExportProjects.Takes(0x0139));
    client.UserSearchSettings("settings");
    EXPECT_EQ(client.SearchSettings.Blob, "settings");
  }
  EXPECT_EQ(SharedFiles(), nullptr);
}
