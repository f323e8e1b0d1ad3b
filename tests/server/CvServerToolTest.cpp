// The cvserver program as a user meets it: a command line it cannot use is
// refused with its usage text before the data folder is touched, a port
// it cannot listen on ends it with an error line instead of "READY", and a
// damaged user table is reported on standard error at the start, with the
// set-up that makes a new administrator.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "ServerTestUtil.h"
#include "ToolRun.h"
#include "testsupport/LiveClient.h"
#include "testsupport/Loopback.h"
#include "testsupport/ServerProcess.h"
#include "platform/Paths.h"

using namespace servertest;

namespace {

// A loopback port some other program listens on.
struct TBusyPort {
  TBusyPort() : Fd(loopback::Listen(Port, 1)) {}
  ~TBusyPort() { ::close(Fd); }
  int Port = 0;
  int Fd;
};

class CvServerTool : public ServerTest {};

}  // namespace

TEST_F(CvServerTool, RefusesACommandLineItCannotUseWithoutTouchingTheDataFolder) {
  const std::string home = JoinPath(Home, "never-made");
  struct Case {
    QStringList Arguments;
    bool UsageOnStdout;  // asked for; a refusal goes to standard error
  };
  const Case cases[] = {
      {{"--help"}, true},
      {{"-h"}, true},
      {{"-port=5423"}, false},            // not a switch of the server
      {{"-lx"}, false},                   // "l" takes no value
      {{"-ports=127.0.0.1:5423", "5424"}, false},  // no plain arguments
      {{"-u=setup.ini"}, false},          // the program's set-up, not the server's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments.join(' ').toStdString());
    const TToolRun run = RunTool(CV_SERVER_PATH, c.Arguments, home);
    EXPECT_EQ(run.ExitCode, 2);
    const std::string& usage = c.UsageOnStdout ? run.Out : run.Err;
    EXPECT_EQ(usage.rfind("usage: cvserver ", 0), 0u) << usage;
    EXPECT_EQ((c.UsageOnStdout ? run.Err : run.Out), "");
    EXPECT_FALSE(DirectoryExists(home));
  }
}

TEST_F(CvServerTool, APortItCannotListenOnIsAnErrorAndNeverReady) {
  TBusyPort busy;
  const std::string busyAddress = "127.0.0.1:" + std::to_string(busy.Port);
  const std::string freeAddress = loopback::FreeAddress();
  struct Case {
    std::string Ports;
    int Code;
  };
  // None of the ports, and only some of them.
  for (const Case& c : {Case{busyAddress, 1040}, Case{freeAddress + ";" + busyAddress, 1041}}) {
    SCOPED_TRACE(c.Ports);
    const TToolRun run = RunTool(CV_SERVER_PATH, {QString::fromStdString("-ports=" + c.Ports)}, JoinPath(Home, "busy"));
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out.find("READY"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Err.rfind("ERROR " + std::to_string(c.Code) + ": ", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find(busyAddress), std::string::npos) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }

  // The same data folder serves once the port is free again.
  testsupport::TServerProcess server(JoinPath(Home, "busy"));
  ASSERT_TRUE(server.Start({"-ports=" + freeAddress})) << server.Err();
  EXPECT_TRUE(server.Stop());
}

TEST_F(CvServerTool, ADamagedUserTableIsReportedAtTheStartWithTheSetUpThatRepairsIt) {
  testsupport::TServerProcess server(JoinPath(Home, "damaged"));
  ASSERT_TRUE(server.Start()) << server.Err();
  {
    testsupport::TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(server.Address(), "boss", "boss-pw"));
  }
  ASSERT_TRUE(server.Stop());
  EXPECT_EQ(server.Err().find("WARNING"), std::string::npos) << server.Err();
  const std::string users = server.DbFolder() + "Users.dat";
  std::ofstream(users, std::ios::trunc);  // 0 bytes: no table at all

  struct Case {
    const char* Start;
    bool Replaced;  // told that the damaged file was replaced (this start replaced it)
  };
  // The lost accounts are told at every start until an administrator exists again.
  for (const Case& c : {Case{"the start that finds it", true}, Case{"the next start", false}}) {
    SCOPED_TRACE(c.Start);
    ASSERT_TRUE(server.Start()) << server.Err();
    EXPECT_TRUE(server.Stop());
    const std::string& err = server.Err();
    const size_t replaced = err.find("WARNING 7105: The table " + users + " was damaged");
    EXPECT_EQ(replaced != std::string::npos, c.Replaced) << err;
    if (c.Replaced) EXPECT_NE(err.find(users + ".bak", replaced), std::string::npos) << err;
    const size_t lost = err.find("WARNING 7104: The project database has lost its user accounts");
    ASSERT_NE(lost, std::string::npos) << err;
    const std::string line = err.substr(lost, err.find('\n', lost) - lost);
    EXPECT_NE(line.find("Restore the latest backup"), std::string::npos) << line;
    EXPECT_NE(line.find("corvallumen -u=FILE"), std::string::npos) << line;
  }
}
