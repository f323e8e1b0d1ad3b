#include "server/OAutoSetup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/OCmdLine.h"
#include "core/debug.h"
#include "platform/Paths.h"

namespace {

std::string RunWith(std::vector<std::string> arguments) {
  const std::string log = JoinPath(DataDir(), "autosetup-trace.txt");
  OpenTraceLogAt(log);
  CmdLine().SetArguments(std::move(arguments));
  RunAutoSetup();
  CmdLine().UseProcessArguments();
  CloseTraceLog();
  std::ifstream in(log);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace

TEST(StartupAutoSetup, RecordsTheFileItRanWith) {
  EXPECT_NE(RunWith({"-u=/tmp/some setup.ini"}).find("RunAutoSetup file=/tmp/some setup.ini\r\n"),
            std::string::npos);
  EXPECT_EQ(RunWith({"-l", "project.kwx"}).find("RunAutoSetup"), std::string::npos);
}
