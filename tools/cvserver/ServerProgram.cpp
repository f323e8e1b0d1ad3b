// The body of cvserver, the project server without any window (and of the
// server tests' helper that runs it with failing writes).
//
//   cvserver [-ports=LIST] [-httpports=LIST | -httpsports=LIST] [-httpskey=TEXT] [-l]
//
// Runs TBrowserServer on the database folder of the data folder
// (CORVALLUMEN_HOME) until SIGTERM or SIGINT, or until an administrator's
// ServerClose asks it to end, then stops it in order. The switches are the
// program's: "ports" (listening ports, kept in the database for the next
// start), "httpports", "httpsports", "httpskey", "l" (trace log).
//
// Standard output, one line each: "READY <database folder>" once the
// database start-up has run and every port listens, "STOPPED" after an
// orderly stop. A server that cannot start, or cannot listen on one of its
// ports, writes "ERROR <code>: <text>" to standard error and exits 2. What
// the start-up found for an administrator to repair (a damaged table
// replaced, the accounts lost) goes to standard error before READY, one
// "WARNING <code>: <text>" line each; the server serves all the same. So
// does, whenever it happens, what makes the server refuse changes: its
// disk below the free space it keeps, a write of its tables that failed.
// "--help", an unknown switch or a plain argument print the usage text and
// exit 2 before anything touches the data folder.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <string>

#include "core/ErrorRec.h"
#include "core/OCmdLine.h"
#include "core/TermSignal.h"
#include "core/debug.h"
#include "rpc/RPCListener.h"
#include "rpc/SocketThread.h"
#include "server/OBrowserServer.h"
#include "tools/ToolSwitches.h"
#include "tools/cvserver/ServerProgram.h"

namespace {

constexpr int kExitFailed = 2;

constexpr const char* kUsage =
    "usage: cvserver [-ports=LIST] [-httpports=LIST | -httpsports=LIST] [-httpskey=TEXT] [-l]\n"
    "Runs the project server without any window on the data folder ($CORVALLUMEN_HOME,\n"
    "else the per-user XDG data folder) until SIGTERM or SIGINT.\n"
    "  -ports=LIST       listening ports, e.g. 5423 or 127.0.0.1:5423;5424 (default 5423;\n"
    "                    the list is kept in the database for the next start)\n"
    "  -httpports=LIST   ports of the web view of the server (-httpsports: with TLS)\n"
    "  -httpskey=TEXT    key of the web view's TLS certificate\n"
    "  -l                write a detailed trace log (cvserverdebug.txt in the data folder)\n"
    "Prints \"READY <database folder>\" when it serves and \"STOPPED\" after it stopped;\n"
    "\"ERROR <code>: <text>\" on standard error and exit status 2 when it cannot serve.\n";

// "<kind> <code>: <text>" on standard error, the text on one line.
void PrintError(const TDoErrorRec& error, const char* kind = "ERROR") {
  std::string text = error.Text;
  for (char& ch : text)
    if (ch == '\r' || ch == '\n') ch = ' ';
  for (size_t p; (p = text.find("  ")) != std::string::npos;) text.erase(p, 1);
  std::fprintf(stderr, "%s %d: %s\n", kind, error.Code, text.c_str());
}

}  // namespace

int RunServerProgram(int argc, char** argv) {
  const std::vector<TToolSwitch> switches = {
      {"ports", true}, {"httpports", true}, {"httpsports", true}, {"httpskey", true}, {"l", false}};
  if (!ToolArgumentsUsable(switches, 0)) {
    std::fputs(kUsage, CmdLine().HelpAsked() ? stdout : stderr);
    return kExitFailed;
  }
  QCoreApplication app(argc, argv);
  TraceOn = CmdLine().HasSwitch("l");
  OpenTraceLog();
  int rc = 0;
  {
    TBrowserServer server;
    server.OnWarning = [](const TDoErrorRec& warning) {
      PrintError(warning, "WARNING");
      std::fflush(stderr);
    };
    // Asked on the server thread; the loop ends on this thread, as on SIGTERM.
    server.OnCloseRequest = [&app] { QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection); };
    if (!server.Start(true)) {
      PrintError(LastErr());
      CloseTraceLog();
      return kExitFailed;
    }
    InstallTermHandler([&app](int) { app.quit(); });
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&] {
      if (!server.StartupDone()) return;
      ready.stop();
      // A server its clients cannot reach on every port asked for is no
      // server for the script that started it.
      TDoErrorRec listenError;
      server.RunInThread([&] {
        if (server.Listener) listenError = server.Listener->ListenError();
        return 0;
      });
      if (listenError.Code != 0) {
        PrintError(listenError);
        app.exit(kExitFailed);
        return;
      }
      for (const TDoErrorRec& warning : server.StartupWarnings()) PrintError(warning, "WARNING");
      std::fflush(stderr);
      std::printf("READY %s\n", server.DatabaseFolder().c_str());
      std::fflush(stdout);
    });
    ready.start(10);
    rc = app.exec();
    RemoveTermHandler();
    server.Stop();
  }
  FreeWinSockThread();
  if (rc != kExitFailed) {
    std::printf("STOPPED\n");
    std::fflush(stdout);
  }
  CloseTraceLog();
  return rc;
}
