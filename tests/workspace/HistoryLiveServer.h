// The project server in the test process on a free loopback port, shared by
// a suite of live history-view tests, and what those tests send: packed id
// lists. Client A is the administrator the first logon creates; B an
// account A makes and grants rights on A's project.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/OCmdLine.h"
#include "core/records/Permissions.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"

namespace historylive {

// Ids as the remote operations take them: 32-bit little-endian values.
inline std::string PackedIds(const std::vector<int32_t>& ids) {
  std::string out;
  for (int32_t id : ids)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(id) >> (8 * i)) & 0xFF));
  return out;
}

class THistoryLiveServer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = testsupport::NewTempFolder("history-live");
    ASSERT_TRUE(!folder.empty() && testsupport::UseDataFolder(folder));
    fPort = testsupport::ListenOnFreeLoopbackPort();
    fServer = new TBrowserServer;
    ASSERT_TRUE(testsupport::StartServer(*fServer)) << LastErr().Text;
  }
  static void TearDownTestSuite() {
    delete fServer;
    fServer = nullptr;
    CmdLine().UseProcessArguments();
  }
  static std::string Address() { return "127.0.0.1:" + std::to_string(fPort); }

  // A logs on as the administrator and makes the project; B logs on as a
  // new account with all rights of the given categories on it. The
  // project's id, 0 when a step failed.
  static int32_t AdminAndGuest(testsupport::TLiveClient& a, testsupport::TLiveClient& b, const std::string& project,
                               std::initializer_list<uint8_t> categories) {
    if (!a.ConnectAndCreateAdministrator(Address(), "admin", "secret")) return 0;
    const int32_t id = a.NewProject(project);
    if (id <= 0 || !a.NewAccount("bob", "bobpw") || !b.ConnectAndLogon(Address(), "bob", "bobpw")) return 0;
    for (uint8_t category : categories)
      if (!a.Grant(b.UserId, id, category, prAll)) return 0;
    return id;
  }

  static inline TBrowserServer* fServer = nullptr;
  static inline int fPort = 0;
};

}  // namespace historylive
