// The client API's own steps: server messages onto the hub, trace lines
// without passwords, the close of a session on detach; requests byte for
// byte and their trace lines.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "core/HookIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "platform/Paths.h"
#include "core/records/EnumResources.h"
#include "rpc/BrowserClient.h"
#include "rpc/PacketCapturingClient.h"

namespace {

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
  TPacketCapturingClient client;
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
  TPacketCapturingClient client;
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
    TPacketCapturingClient client;
    ASSERT_EQ(SharedFiles(), &client.SharedFiles);
    client.SessionHandle = 12;
    SharedFiles()->SendRequest(5, "manuals/a.pdf", 1);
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
    // The web-search table goes to the server as given; the client's own
    // table follows the change the hub brings (event 39), as for any other.
    client.ServerInfo.Build = 4;
    client.UserSearchSettings("settings");
    ASSERT_EQ(client.Sent.size(), 2u);
    EXPECT_EQ(client.Sent[1]->Function(), opUserSearchSettings);
    EXPECT_EQ(client.SearchSettings.Count(), 0) << "not read here";
  }
  EXPECT_EQ(SharedFiles(), nullptr);
}

// The export and import jobs live above the client: a factory makes them
// for each client when first asked, and they then take the messages of
// their two channels before the hub sees them.
TEST(BrowserClient, ExportJobsComeFromTheInstalledFactoryAndTakeTheirChannels) {
  struct TJobsRecorder : IExportProjectJobs {
    void Receive(int32_t code, int32_t value, const std::string&) override { Codes.push_back({code, value}); }
    std::vector<std::pair<int32_t, int32_t>> Codes;
  };
  int made = 0;
  TExportProjects::SetFactory([&made](TBrowserClient&) {
    ++made;
    return std::make_unique<TJobsRecorder>();
  });
  {
    THooks hub(MainHubFirst, MainHubLast);
    TBrowserClient client;
    client.SetHub(&hub);
    client.SendMessage(0x0712, 3, "before");  // no jobs yet: nothing to answer
    EXPECT_EQ(made, 0);
    auto* jobs = dynamic_cast<TJobsRecorder*>(client.ExportProjects.Jobs());
    ASSERT_NE(jobs, nullptr);
    EXPECT_EQ(client.ExportProjects.Jobs(), jobs) << "one per client";
    for (int32_t code : {0x0712, 0x8013, 0x0707, 0x0B13}) client.SendMessage(code, 4, "x");
    EXPECT_EQ(jobs->Codes, (std::vector<std::pair<int32_t, int32_t>>{{0x0712, 4}, {0x8013, 4}, {0x0B13, 4}}));
  }
  TExportProjects::SetFactory(nullptr);
  TBrowserClient withoutFactory;
  EXPECT_EQ(withoutFactory.ExportProjects.Jobs(), nullptr);
  EXPECT_EQ(made, 1);
}

// Whole packets as the protocol lays them out (length, tag, context, then the
// fields in the list's order): what the operation list generates must stay
// byte for byte what clients and servers of this protocol exchange.
TEST(BrowserClient, RequestsAreTheProtocolsBytes) {
  TPacketCapturingClient client;
  client.SessionHandle = 0x1234;
  client.ServerInfo.Build = kClientBuild;
  const uint8_t link[kLinkCheckRecordSize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  struct TCase {
    const char* Name;
    std::function<void()> Call;
    const char* Hex;
  };
  const TCase cases[] = {
      {"Logon", [&] { client.Logon("alice", "pw", ""); },
       "1d00000003303412000005000000616c69636502000000707700000000"},
      {"BookmarkUpdate", [&] { client.BookmarkUpdate(1, 2, "d", "c", 3); },
       "2000000011303412000001000000020000000100000064010000006303000000"},
      {"BookmarkVerify", [&] { client.BookmarkVerify(7, 1, link); },
       "230000003a303412000007000000010000000102030405060708090a0b0c0d0e0f1011"},
      {"UserGetAccessTimes", [&] { client.UserGetAccessTimes(-1, 2, 3, 1); },
       "170000006b3034120000ffffffff020000000300000001"},
      {"DeleteUrls", [&] { client.DeleteUrls(4, 45000.5, 0.25, std::string("\x01\0\0\0\xff\xff\xff\xff", 8)); },
       "2a000000733034120000040000000000000010f9e540000000000000d03f0800000001000000ffffffff"},
  };
  for (const TCase& c : cases) {
    client.Sent.clear();
    c.Call();
    ASSERT_EQ(client.Sent.size(), 1u) << c.Name;
    std::string hex;
    for (unsigned char b : client.Sent[0]->Bytes()) hex += fmt::format("{:02x}", b);
    EXPECT_EQ(hex, c.Hex) << c.Name;
  }
}

// Each wire type shows in the trace as the list types it: records and id
// lists by size, date-times as the time of day, spans in seconds, flags as
// words; operations the list keeps quiet leave no line.
TEST(BrowserClient, TraceLinesShowEachFieldAsItsWireType) {
  const std::string path = JoinPath(DataDir(), "client-trace-types.txt");
  OpenTraceLogAt(path);
  TraceOn = true;
  TPacketCapturingClient client;
  client.ServerInfo.Build = kClientBuild;
  client.DeleteUrls(4, 45000.5, 1.0 / 24, std::string(8, '\0'));
  client.BookmarkAdd(3, "record");
  client.UserGetAccessTimes(1, 2, 3, 0);
  client.ForumPostEnum(1, 2, 0.25, 3, 4, 5);
  client.PointerMove(10, 20);
  TraceOn = false;
  CloseTraceLog();
  const std::string log = ReadAll(path);
  EXPECT_NE(log.find("TBrowserClient.DeleteUrls(projectId=4,dt=12:00:00,uctdiff=3600,ids=8 bytes)"), std::string::npos)
      << log;
  EXPECT_NE(log.find("TBrowserClient.BookmarkAdd(projectid=3,blob=6 bytes)"), std::string::npos);
  EXPECT_NE(log.find("TBrowserClient.UserGetAccessTimes(userId=1,projectId=2,data=3,async=FALSE)"), std::string::npos);
  EXPECT_NE(log.find("TBrowserClient.ForumPostEnum(requestId=1,projectId=2,lastModified=0.250,flags=3,firstId=4,lastId=5)"),
            std::string::npos);
  EXPECT_EQ(log.find("PointerMove"), std::string::npos);
}
