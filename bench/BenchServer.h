// A benchmark's own server, started in this process on a fresh data folder
// and listening on a free loopback port.
#pragma once

#include <memory>
#include <string>

#include "core/ErrorRec.h"
#include "core/OSettings.h"
#include "platform/Registry.h"
#include "server/OBrowserServer.h"
#include "testsupport/InProcessServer.h"

class TBenchServer {
 public:
  // False with `Why` set when the data folder or the server could not be made.
  bool Start(const std::string& name) {
    int port = 0;
    if (!testsupport::PrepareServer(name, port)) {
      Why = "no data folder";
      return false;
    }
    fAddress = "127.0.0.1:" + std::to_string(port);
    LiftPostPace();
    // A server takes its folders when it is made: only now, after the data
    // folder has moved to the fresh one.
    fServer = std::make_unique<TBrowserServer>();
    if (!testsupport::StartServer(*fServer)) {
      Why = LastErr().Text.empty() ? std::string("the server did not start") : LastErr().Text;
      return false;
    }
    return true;
  }
  const std::string& Address() const { return fAddress; }
  TBrowserServer& Server() { return *fServer; }
  std::string Why;

 private:
  // A benchmark fills its server with chat lines and forum posts far faster
  // than any user posts: the server's pace of posts (machine settings read
  // when the server is made) is lifted to its highest.
  static void LiftPostPace() {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(kSettingsKey, true)) return;
    reg.WriteInteger("PostsPerSecond", 1000);
    reg.WriteInteger("PostBurst", 10000);
  }

  std::unique_ptr<TBrowserServer> fServer;
  std::string fAddress;
};
