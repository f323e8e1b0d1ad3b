// An in-process project server for fuzz targets that drive session
// operations: started once per process on the data folder the fuzz script
// gives (or a fresh temporary one), with the cheapest password hashing, a
// free loopback port, and one session logged on as a new account.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/Threads.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "platform/Paths.h"
#include "server/OBrowserSClient.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"

namespace fuzzserver {

// A session that keeps only whether it was refused on the error channel.
class TFuzzSession : public TBrowserSClient {
 public:
  explicit TFuzzSession(TBrowserServer& server) : TBrowserSClient(server, TRPCClientInfo{}) {}
  void SendMessage(int32_t code, int32_t, const std::string&) override {
    if (code == chError) Refused = true;
  }
  bool Refused = false;
};

struct TFuzzServer {
  TBrowserServer* Server = nullptr;  // left running until the process ends
  TFuzzSession* Session = nullptr;   // owned by the server's session list
  int32_t UserId = 0;
};

inline void Check(bool condition, const char* what) {
  if (condition) return;
  fprintf(stderr, "fuzz: %s\n", what);
  abort();
}

// A new account on the server thread; administrators join Administration.
inline int32_t NewAccount(TBrowserServer& server, const std::string& name, bool administrator) {
  TEnumUser user;
  user.UserName = name;
  user.FullName = name;
  const std::string groups = administrator ? IdText(kAdministrationGroup) : std::string();
  Check(server.UpdateUser(user, "pw", groups, false), "no account");
  return user.Id;
}

// A new session of type S (made from the server) on the server's list, set
// to the user as a logon would; call on the server thread.
template <class S>
S* AddUserSession(TBrowserServer& server, int32_t userId) {
  S* session = testsupport::AddUserSession<S>(server, userId);
  Check(session != nullptr, "user not cached");
  return session;
}

// A new project in the first folder, owned by the fuzzed account, which holds
// `rights` of `category` on it; call on the server thread.
inline int32_t NewProjectWithRights(TFuzzServer& w, const std::string& name, uint8_t category, uint8_t rights) {
  const int32_t project = w.Server->CreateFolder(1, w.UserId, 0, name, fkProject);
  Check(project != 0, "no project");
  w.Server->StorePermissions({{w.UserId, project, category, rights}});
  return project;
}

// Starts the server and logs the session on as `name` (call once).
inline TFuzzServer StartFuzzServer(const std::string& name, bool administrator) {
  const char* given = getenv("CORVALLUMEN_HOME");
  Check(testsupport::UseDataFolder(given ? given : testsupport::NewTempFolder("fuzz")), "no data folder");
  testsupport::ListenOnFreeLoopbackPort();
  // The server runs until the process ends. By then the application object
  // has gone and the socket thread no longer takes its quit, so its stop at
  // exit would wait 20 one-second steps for nothing: a short step ends the
  // run as soon as libFuzzer is done.
  SetStopThreadStepMs(10);
  TFuzzServer w;
  w.Server = new TBrowserServer();
  Check(testsupport::StartServer(*w.Server), "the server did not start");
  w.Server->RunInThread([&w, &name, administrator] {
    w.UserId = NewAccount(*w.Server, name, administrator);
    w.Session = AddUserSession<TFuzzSession>(*w.Server, w.UserId);
    return 1;
  });
  return w;
}

// For LLVMFuzzerInitialize, which runs before libFuzzer reads its flags:
// adds -detect_leaks=0 unless the command line sets the flag. The server
// world keeps what an input leaves in its caches (status lines, cached
// records, table blocks), so libFuzzer would take nearly every input for a
// leak, run it a second time and scan the whole heap after it, halving the
// rate or worse. Leaks are still reported once, when the run ends.
inline void LeakCheckAtTheEndOnly(int* argc, char*** argv) {
  static std::vector<char*> args;
  static char flag[] = "-detect_leaks=0";
  args.assign(*argv, *argv + *argc);
  for (char* arg : args)
    if (std::string(arg).rfind("-detect_leaks=", 0) == 0) return;
  args.push_back(flag);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
}

}  // namespace fuzzserver
