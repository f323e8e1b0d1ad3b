// cvclient: a scriptable client of the project server, without windows, for
// tests, benchmarks and trying the server by hand.
//
//   cvclient host:port [-hex] [-l]
//
// It connects (TLS; the server's certificate is pinned on first use in the
// data folder, CORVALLUMEN_HOME), sends the hello once connected and takes
// the session handle from the server information, as the main window does.
// Then it runs the commands it reads line by line from standard input:
//   <Operation> <fields...>  one request through the client API, e.g.
//                            `Logon admin secret ""` or `Echo 0x117 5 hi`;
//                            the fields as tools/cvclient/ScriptFields.h reads
//                            them. `Connect` sends the hello again,
//                            `CloseSession` ends the session as the client
//                            API does when it detaches.
//   wait <target> [ms]       holds the commands that follow until a message
//                            or event arrives (default 10000 ms): `0x8308` a
//                            whole code in hex, `37` a channel (decimal, up to
//                            255), `connected`, `closed`. What arrived since
//                            the last wait counts; each arrival satisfies one
//                            wait only.
//   sleep <ms>
//   quit                     also at the end of the input
//   # a comment; blank lines are skipped
// Lines wait until the server information has come (or the connection
// ended), so a script may start with its logon.
//
// Standard output, one line each, flushed at once:
//   CONNECTED                       CLOSED <error code> <error text>
//   MSG <code hex> <value> <text>   the text as tools/cvclient/MessageLines.h
//                                   says; with -hex always in hex ("-" when
//                                   empty), as it came
//   ERROR <code>: <text>            an error record the message carried
//   RECORD <kind> <Field>=<value>.. a record the message carried
//   SESSION <handle hex>            the handle the requests now carry
//   WAITED <target>                 TIMEOUT <target>
//   DROPPED <function>              the connection did not take a request
//   ERROR <text>                    a line that could not be run
// Exit code 0 after quit (or SIGTERM); 2 with the usage text for "--help"
// or a command line it cannot use.
#include <QCoreApplication>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/OCmdLine.h"
#include "core/TermSignal.h"
#include "core/debug.h"
#include "rpc/CacheCloser.h"
#include "rpc/SocketThread.h"
#include "tools/ToolSwitches.h"
#include "tools/cvclient/ClientTool.h"
#include "tools/cvclient/ScriptInput.h"

namespace {

constexpr int kExitBadUsage = 2;

constexpr const char* kUsage =
    "usage: cvclient HOST:PORT [-hex] [-l]\n"
    "Connects to a project server (TLS; its certificate is pinned on first use in the\n"
    "data folder, $CORVALLUMEN_HOME) and runs the commands read from standard input:\n"
    "  <Operation> <fields...>   a remote operation by name, fields separated by blanks,\n"
    "                            \"...\" for a field with blanks, \"\" for an empty one;\n"
    "                            e.g. Logon admin secret \"\"\n"
    "                            a record as fields: \"url=URL,title=TEXT,comment=TEXT\" (bookmark),\n"
    "                            \"project=NAME,parent=FOLDER ID\", \"user=NAME,full=TEXT,email=ADDRESS\"\n"
    "                            \"resource=TEXT,file=NAME,size=STORED BYTES\" (then AsyncData chunks)\n"
    "  wait <0xCODE|channel|connected|closed> [ms]   hold until that message arrives\n"
    "  sleep <ms>                quit                # comment\n"
    "Prints CONNECTED, SESSION <handle>, MSG <code> <value> <text> per server message,\n"
    "ERROR <code>: <text> for every error record and RECORD <kind> <fields> for users,\n"
    "projects, folders, bookmarks, categories, resources and tasks.\n"
    "  -hex   show every message's text in hex as it came\n"
    "  -l     write a detailed trace log (cvclientdebug.txt in the data folder)\n";

void Out(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string address;
  CmdLine().FindParam("", 1, address);
  if (!ToolArgumentsUsable({{"hex", false}, {"l", false}}, 1) || address.empty()) {
    std::fputs(kUsage, CmdLine().HelpAsked() ? stdout : stderr);
    return kExitBadUsage;
  }
  // Without standard input the script is empty; /dev/null in its place
  // keeps the first descriptor the tool opens from being read as the script.
  if (::fcntl(STDIN_FILENO, F_GETFD) < 0) ::open("/dev/null", O_RDONLY);
  QCoreApplication app(argc, argv);
  TraceOn = CmdLine().HasSwitch("l");
  if (TraceOn) OpenTraceLog();

  int rc = 0;
  {
    TClientTool tool(address, CmdLine().HasSwitch("hex"), Out, [] { QCoreApplication::quit(); });
    // The script is read on this thread, in the loop: when the tool ends,
    // no reader of its input is left running beside the exit handlers.
    TScriptInput input(
        STDIN_FILENO, [&tool](std::string line) { tool.AddLine(std::move(line)); }, [&tool] { tool.EndOfInput(); });
    InstallTermHandler([&tool](int) { tool.Quit(); });
    tool.Start();
    input.Start();
    rc = app.exec();
    input.Stop();
    RemoveTermHandler();
  }
  // The tool's other threads end here, before the exit handlers run: the
  // worker that closes the cache (the session's end handed it the cache
  // folder's trim) and the socket thread.
  EndCacheCloser();
  FreeWinSockThread();
  if (TraceOn) CloseTraceLog();
  return rc;
}
