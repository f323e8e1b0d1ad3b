// Statistics, active time, billing and connection flags end to end: the
// cvserver program on a fresh database and cvclient processes over loopback
// TLS. A visit of a project with a billing reference leaves its line in the
// active-sessions file while the user works and moves it to the finished-
// sessions file when the project is closed; the statistics answers keep
// their brackets on the wire; a status change reaches another client.
#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "RemoteTestUtil.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "core/records/UserProjectBlob.h"
#include "core/records/UserStats.h"
#include "rpc/BrowserClientIntf.h"
#include "server/RecordBlobs.h"
#include "TestFiles.h"
#include "server/ProjectAnswerCodes.h"

using namespace servertest;

namespace {


std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find("\r\n", from);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(from, end - from));
    from = end + 2;
  }
  return out;
}

class StatsRemote : public AdminRemoteTest {
 protected:
  static std::vector<TClientMsg> Matching(TClientProcess& client, const std::function<bool(const TClientMsg&)>& match) {
    std::vector<TClientMsg> out;
    for (const TClientMsg& m : client.Messages())
      if (match(m)) out.push_back(m);
    return out;
  }
  // Everything the client asked for before now has been handled.
  static void Sync(TClientProcess& client) {
    static int32_t counter = 0;
    const int32_t value = ++counter;
    client.Send(fmt::format("Echo 0x0117 {} sync", value));
    ASSERT_TRUE(client.WaitMsg([&](const TClientMsg& m) { return m.Code == 0x0117 && m.Value == value; }))
        << client.Transcript();
  }
  int32_t NewProject(const std::string& name, const std::string& billingRef) {
    TEnumProject project;
    project.ParentId = kWorkFolder;
    project.Name = name;
    project.Kind = fkProject;
    project.BillingRef = billingRef;
    return CreateProject(*Admin, project);
  }
};

TEST_F(StatsRemote, AVisitsBillingLineMovesFromActiveToFinishedWhenItCloses) {
  const int32_t project = NewProject("Ledger", "Client:7/B");
  ASSERT_NE(project, 0) << Admin->Transcript();
  Admin->Send(fmt::format("OpenProject {} 2", project));
  ASSERT_TRUE(Admin->WaitCode(kOpened)) << Admin->Transcript();
  Admin->Send(fmt::format("UserProjectSave {} {}", project, Hex(RecordText(TUserProjectBlob{}))));
  Admin->Send(fmt::format("UserActiveTimeUpdate {} {} 0.5 0", AdminId, project));
  Sync(*Admin);
  const std::string folder = JoinPath(JoinPath(Home, "Projects.QDL"), "Billing") + "/";
  std::vector<std::string> active = Lines(ReadFile(folder + "Client-7-B.dat"));
  ASSERT_EQ(active.size(), 10u) << ReadFile(folder + "Client-7-B.dat");
  EXPECT_EQ(active[0], "!Begin a line comment with a \"!\" character");
  EXPECT_EQ(active[7], "!User name\tFull name\tBilling Info.\tProject\tStart time\tDuration\tFolio Ref.");
  EXPECT_EQ(active[9].rfind("admin\tAdmin\t$0.00 per 15 minute(s)\tLedger\t", 0), 0u) << active[9];
  EXPECT_EQ(active[9].substr(active[9].size() - 11), "\t12:00:00\t-");

  Admin->Send("OpenProject 0 2");
  Sync(*Admin);
  std::vector<std::string> finished = Lines(ReadFile(folder + "Client-7-B.log"));
  ASSERT_EQ(finished.size(), 6u) << ReadFile(folder + "Client-7-B.log");
  EXPECT_EQ(finished[3], active[7]);
  EXPECT_EQ(finished[5], active[9]);
  EXPECT_EQ(Lines(ReadFile(folder + "Client-7-B.dat")).size(), 9u);  // the header only
}

TEST_F(StatsRemote, StatisticsBracketsAndStatusFlagsReachClients) {
  Admin->Send("ConnectionEnum 34 0");
  ASSERT_TRUE(Admin->WaitMsg([](const TClientMsg& m) { return (m.Code & 0xFFFF) == (scChunk | chConnections); }));
  auto other = Connect("second");
  std::optional<std::string> session = other->WaitLine("SESSION ");
  ASSERT_TRUE(session) << other->Transcript();
  const uint32_t handle = static_cast<uint32_t>(std::stoul(session->substr(8)));
  other->Send("Logon admin secret \"\"");
  ASSERT_TRUE(other->WaitCode(0x8008)) << other->Transcript();
  other->Send(fmt::format("SessionStatsGet 77 {} 0 0 0", AdminId));
  std::optional<TClientMsg> end = other->WaitMsg([](const TClientMsg& m) { return m.Code == 0x051F; });
  ASSERT_TRUE(end) << other->Transcript();
  auto answer = Matching(*other, [](const TClientMsg& m) { return (m.Code & 0xFF) == 0x1F && m.Value == 77; });
  ASSERT_EQ(answer.size(), 3u);
  EXPECT_EQ(answer[0].Code, 0x041F);
  EXPECT_EQ(answer[0].Text, "beginUpdate");
  TFocusQuotient quotient;
  ASSERT_TRUE(LoadRecordText(answer[1].Text, quotient));
  EXPECT_EQ(quotient.UserId, AdminId);
  EXPECT_EQ(answer[2].Text, "endUpdate");

  other->Send("ConnectionSetFlags 12345 3");
  std::optional<TClientMsg> flags =
      Admin->WaitMsg([](const TClientMsg& m) { return m.Code == (0x8000 | chConnections) && m.Text.size() == 8; });
  ASSERT_TRUE(flags) << Admin->Transcript();
  TMemoryStream s(flags->Text);
  EXPECT_EQ(ReadU32(s), handle);  // the sender's own session, not the one named
  EXPECT_EQ(ReadU32(s), 3u);
}

}  // namespace
