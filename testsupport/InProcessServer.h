// The project server inside a test, benchmark or fuzz process: the one way
// they all start it.
//
//   testsupport::PrepareServer("mytest");  // or UseDataFolder + ListenOnFreeLoopbackPort
//   TBrowserServer server;  // takes its folders when made: after the data folder
//   if (!testsupport::StartServer(server)) ...;  // LastErr() says why
//   server.RunInThread([&] { auto* s = testsupport::AddUserSession<TMySession>(server, userId); ... return 1; });
//
// A data folder set up here has the cheapest password hashing: accounts are
// made by the caller, and hashing is not what it checks or measures. Only
// 127.0.0.1 is ever listened on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/records/EnumUser.h"
#include "server/OBrowserServer.h"

namespace testsupport {

// A new empty folder "cv-<name>-XXXXXX" in $TMPDIR (else /tmp), removed when
// the process ends; "" when it cannot be made.
std::string NewTempFolder(const std::string& name);

// Makes `folder` the process's data folder (created when missing): the
// environment, the registry files, the cheapest password hashing and no tip
// of the day at a window's first project. Call
// before the server object is made. False when the folder cannot be made.
bool UseDataFolder(const std::string& folder);

// "-ports=127.0.0.1:<a port free right now>".
std::string FreePortsSwitch();

// Sets the process's command line to that switch alone, so that the next
// server started listens on a free loopback port; the port.
int ListenOnFreeLoopbackPort();

// The set-up of a process that runs one server of its own: a new temporary
// data folder named after `name` (UseDataFolder) and a free loopback port
// (ListenOnFreeLoopbackPort). False when the folder cannot be made.
bool PrepareServer(const std::string& name);
// The same, giving the port.
bool PrepareServer(const std::string& name, int& port);

// Starts the server on the data folder and command line in place and waits,
// running this thread's events, until its start-up has run. False (the
// thread's last error set) when it did not start or did not finish within
// `timeoutMs`.
bool StartServer(TBrowserServer& server, int timeoutMs = 60000);

// A new session of type S (made from the server) on the server's list, set
// to the user as a logon would; call on the server thread. Null when the
// user is not there.
template <class S>
S* AddUserSession(TBrowserServer& server, int32_t userId) {
  auto owned = std::make_unique<S>(server);
  S* session = owned.get();
  server.AddSession(std::move(owned));
  TEnumUser* cached = nullptr;
  if (!server.GetUser(userId, cached)) return nullptr;
  session->SetUser(cached);
  return session;
}

}  // namespace testsupport
