// cvserver: the project server without any window.
//
// Runs TBrowserServer on the database folder of the data folder
// (CORVALLUMEN_HOME) until SIGTERM or SIGINT, or until an administrator's
// ServerClose asks it to end, then stops it in order. The
// switches are the program's: "ports" (listening ports), "httpports",
// "httpsports", "httpskey", "l" (trace log).
//
// Standard output, one line each: "READY <database folder>" once the
// database start-up has run, "STOPPED" after an orderly stop. A server that
// cannot start writes "ERROR <code>: <text>" to standard error and exits 2.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "core/ErrorRec.h"
#include "core/OCmdLine.h"
#include "core/TermSignal.h"
#include "core/debug.h"
#include "rpc/SocketThread.h"
#include "server/OBrowserServer.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TraceOn = CmdLine().HasSwitch("l");
  OpenTraceLog();
  int rc = 0;
  {
    TBrowserServer server;
    // Asked on the server thread; the loop ends on this thread, as on SIGTERM.
    server.OnCloseRequest = [&app] { QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection); };
    if (!server.Start(true)) {
      std::fprintf(stderr, "ERROR %d: %s\n", LastErr().Code, LastErr().Text.c_str());
      CloseTraceLog();
      return 2;
    }
    InstallTermHandler([&app](int) { app.quit(); });
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&] {
      if (!server.StartupDone()) return;
      ready.stop();
      std::printf("READY %s\n", server.DatabaseFolder().c_str());
      std::fflush(stdout);
    });
    ready.start(10);
    rc = app.exec();
    RemoveTermHandler();
    server.Stop();
  }
  FreeWinSockThread();
  std::printf("STOPPED\n");
  std::fflush(stdout);
  CloseTraceLog();
  return rc;
}
