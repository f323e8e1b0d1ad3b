// The cvclient program as a user meets it, against a real cvserver on
// 127.0.0.1: its usage text, error records as "ERROR <code>: <text>", the
// records a user meets first as readable fields (the raw hex only with
// -hex), a project, a bookmark and a resource given as fields, a script
// whose first line is its logon; and the tool's body in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>

#include "RemoteTestUtil.h"
#include "ToolRun.h"
#include "platform/Messages.h"
#include "rpc/ServerStubs.h"
#include "tools/cvclient/ScriptFields.h"
#include "tools/cvclient/ClientTool.h"

using namespace servertest;

namespace {

class CvClientTool : public AdminRemoteTest {
 protected:
  // The next line that starts with `prefix` (after the last one found),
  // waiting for it.
  static std::string LineOf(TClientProcess& client, const std::string& prefix) {
    std::optional<std::string> line = client.WaitLine(prefix);
    return line ? *line : "(no line \"" + prefix + "\")\n" + client.Transcript();
  }
};

}  // namespace

TEST(CvClientUsage, RefusesACommandLineItCannotUseWithTheUsageText) {
  const std::string home = JoinPath(DataDir(), "client-never-made");
  struct Case {
    QStringList Arguments;
    bool UsageOnStdout;  // asked for; a refusal goes to standard error
  };
  const Case cases[] = {
      {{"--help"}, true},
      {{"127.0.0.1:5423", "--help"}, true},
      {{}, false},                                  // no address
      {{"127.0.0.1:5423", "-raw"}, false},          // not a switch of the client
      {{"127.0.0.1:5423", "127.0.0.1:5424"}, false},  // one address only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments.join(' ').toStdString());
    const TToolRun run = RunTool(CV_CLIENT_PATH, c.Arguments, home);
    EXPECT_EQ(run.ExitCode, 2);
    const std::string& usage = c.UsageOnStdout ? run.Out : run.Err;
    EXPECT_EQ(usage.rfind("usage: cvclient HOST:PORT", 0), 0u) << usage;
    EXPECT_FALSE(DirectoryExists(home));
  }
}

TEST_F(CvClientTool, ANewUsersSessionReadsAsFields) {
  TClientProcess client(JoinPath(Home, "reader"));
  ASSERT_TRUE(client.Start(Address(), /*hex=*/false));
  // Sent at once, before the connection is up: the lines wait for it.
  client.Send("Logon admin wrong \"\"");
  client.Send("Logon admin secret \"\"");
  EXPECT_EQ(LineOf(client, "ERROR "), "ERROR 2107: Login failed (User \"admin\" using wrong password) - try again");
  EXPECT_EQ(LineOf(client, "MSG 8008 "), "MSG 8008 0 1 record");  // fields follow, not hex
  EXPECT_EQ(LineOf(client, "RECORD user "),
            "RECORD user Id=" + std::to_string(AdminId) +
                " UserName=\"admin\" FullName=\"Admin\" Email=\"\" Description=\"\" Flags=0x300");

  // A project and a bookmark given as fields; commas inside values stay.
  client.Send("ProjectCreate \"project=Lens designs, 2024,parent=1,description=Coatings\" \"\" \"\" \"\" \"\" 0 0 \"\"");
  const std::string created = LineOf(client, "MSG 800e ");
  std::smatch id;
  ASSERT_TRUE(std::regex_match(created, id, std::regex("MSG 800e (\\d+) -"))) << created << client.Transcript();
  const std::string project = id[1];
  client.Send("OpenProject " + project + " 2");
  client.Send("wait 14");
  client.Send("BookmarkProps " + project +
              " \"url=https://example.org/lens?a=1,2,title=Coatings, an overview,comment=Check claim 1\" Optics \"\"");
  client.Send("BookmarkGetByUrl 7 " + project + " https://example.org/lens?a=1,2");
  EXPECT_EQ(LineOf(client, "MSG 17 7 "), "MSG 17 7 1 record");
  const std::string bookmark = LineOf(client, "RECORD bookmark ");
  EXPECT_TRUE(std::regex_match(bookmark, std::regex("RECORD bookmark Id=\\d+ Url=\"https://example.org/lens\\?a=1,2\" "
                                                    "Title=\"Coatings, an overview\" Comment=\"Check claim 1\" "
                                                    "CategoryId=([2-9]|\\d\\d+) Keywords=\"\" CreatorId=" +
                                                    std::to_string(AdminId) + " Status=0x1")))
      << bookmark;

  for (const std::string& line : client.Lines()) EXPECT_NE(line.rfind("DROPPED", 0), 0u) << line;
  EXPECT_TRUE(client.Quit()) << client.Transcript();
}

// A resource given as fields goes up as the window's uploads do: its
// record, then its stored bytes in chunks. The project's list shows it
// under its name, unlocked, and a download brings the same bytes back.
TEST_F(CvClientTool, AResourceGivenAsFieldsIsStoredWithItsBytes) {
  TClientProcess client(JoinPath(Home, "uploader"));
  ASSERT_TRUE(client.Start(Address()));
  client.Send("Logon admin secret \"\"");
  client.Send("ProjectCreate \"project=Lens,parent=1\" \"\" \"\" \"\" \"\" 0 0 \"\"");
  std::smatch found;
  const std::string created = LineOf(client, "MSG 800e ");
  ASSERT_TRUE(std::regex_match(created, found, std::regex("MSG 800e (\\d+) .*"))) << created << client.Transcript();
  const std::string project = found[1];
  client.Send("OpenProject " + project + " 2");
  client.Send("wait 14");
  // A stored stream: method 0, its length, the bytes as they are.
  const std::string text = "Lens notes, first draft\n";
  std::string stored(1, '\0');
  for (int shift = 0; shift < 32; shift += 8) stored += static_cast<char>((text.size() >> shift) & 0xFF);
  stored += text;
  client.Send("ResourcePut 5 " + project + " \"resource=Lens notes, draft,file=notes.txt,size=" +
              std::to_string(stored.size()) + ",creator=" + std::to_string(AdminId) + "\" \"\" 0");
  client.Send("wait 0x8010");
  client.Send("AsyncData 5 hex:" + BytesToHex(stored));
  client.Send("AsyncData 5 \"\"");
  const std::string put = LineOf(client, "MSG f10 5 ");
  ASSERT_TRUE(std::regex_match(put, found, std::regex("MSG f10 5 ([0-9a-f]{8})"))) << put << client.Transcript();
  std::string idBytes;
  ASSERT_TRUE(HexToBytes(found[1], idBytes));
  int32_t id = 0;
  std::memcpy(&id, idBytes.data(), 4);
  ASSERT_GT(id, 0);

  // The server names the stored file itself and counts its own bytes.
  client.Send("ResourceEnum 7 " + project + " 0 0 0 0");
  EXPECT_TRUE(std::regex_match(LineOf(client, "RECORD resource "),
                               std::regex("RECORD resource Id=" + std::to_string(id) +
                                          " Description=\"Lens notes, draft\" FileName=\"[^\"]+\" Size=\\d+ "
                                          "Revision=\\d+ CategoryId=\\d+ LockedBy=0 Flags=0x0")))
      << client.Transcript();
  client.Send("ResourceGet 8 " + project + " " + std::to_string(id) + " 0");
  std::string chunk;
  EXPECT_TRUE(client.WaitFor([&] {
    for (const std::string& line : client.Lines())
      if (std::regex_match(line, found, std::regex("MSG [0-9a-f]*707 8 ([0-9a-f]+)"))) {
        chunk = found[1].str();
        return true;
      }
    return false;
  })) << client.Transcript();
  EXPECT_EQ(chunk, BytesToHex(stored)) << "the bytes as they were sent";
  client.Send("AsyncStep 8 0");
  for (const std::string& line : client.Lines()) EXPECT_NE(line.rfind("DROPPED", 0), 0u) << line;
  EXPECT_TRUE(client.Quit()) << client.Transcript();
}

TEST_F(CvClientTool, WithHexTheTextComesAsItCameAndTheFieldsStill) {
  Admin->Send("Logon admin wrong \"\"");
  std::optional<std::string> hexLine = Admin->WaitLine("MSG 8108 2107 ");
  ASSERT_TRUE(hexLine) << Admin->Transcript();
  TClientMsg msg;
  ASSERT_TRUE(ParseClientMsg(*hexLine, msg)) << *hexLine;
  TDoErrorRec error;
  ASSERT_TRUE(StrToErrorRec(msg.Text, error));
  EXPECT_EQ(error.Code, 2107);
  EXPECT_EQ(LineOf(*Admin, "ERROR 2107: "), "ERROR 2107: " + error.Text);
}

// The tool's body in this process: a server message that comes before the
// tool has heard that its connection is up (the two arrive on different
// paths) is handled all the same; the server information in it lets the
// waiting script run. Handled only once that event had come, it was
// dropped, and the script waited for ever.
TEST(CvClientToolBody, TheServerInformationBeforeTheConnectedEventLetsTheScriptRun) {
  std::vector<std::string> out;
  TClientTool tool("127.0.0.1:9", /*hex=*/false, [&out](const std::string& line) { out.push_back(line); }, {});
  tool.AddLine("NoSuchOperation");
  EXPECT_TRUE(out.empty());  // the script waits for the server information

  TRPCServerInfo info;
  info.Build = kClientBuild;
  info.Session = 0x4d2;
  std::unique_ptr<TRPCData> packet = ServerMessagePacket(chConnect, 0, RecordText(info));
  ASSERT_TRUE(tool.Connection().DispatchNow(*packet)) << LastErr().Text;
  EXPECT_EQ(tool.SessionHandle(), 0x4d2u);
  const std::string ran = "ERROR unknown operation NoSuchOperation";
  EXPECT_TRUE(ProcessMessagesUntil([&] { return std::find(out.begin(), out.end(), ran) != out.end(); }, 15000));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].rfind("MSG 25 0 ", 0), 0u) << out[0];
  EXPECT_EQ(out[1], "SESSION 4d2");
  EXPECT_EQ(out[2], ran);
}
