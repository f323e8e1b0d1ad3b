// A server in the test process shared by every test of a suite: started
// on a fresh data folder and a free loopback port when the suite begins,
// stopped when it ends.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/ErrorRec.h"
#include "core/OCmdLine.h"
#include "server/OBrowserServer.h"
#include "testsupport/InProcessServer.h"

class TSuiteServerTest : public testing::Test {
 protected:
  // `folderName` names the suite's data folder in the temporary folder.
  static void StartSuiteServer(const char* folderName) {
    ASSERT_TRUE(testsupport::PrepareServer(folderName, fPort));
    fServer = new TBrowserServer;
    ASSERT_TRUE(testsupport::StartServer(*fServer)) << LastErr().Text;
  }
  static void TearDownTestSuite() {
    delete fServer;
    fServer = nullptr;
    CmdLine().UseProcessArguments();
  }
  static std::string Address() { return "127.0.0.1:" + std::to_string(fPort); }

  static inline TBrowserServer* fServer = nullptr;
  static inline int fPort = 0;
};
