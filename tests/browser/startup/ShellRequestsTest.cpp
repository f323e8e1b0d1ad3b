/*
 * Checks how requests from the shell are carried out and how a later start turns its arguments
 * into such requests. A request pairs a topic with a line of the form kind:target. With a project
 * open it becomes a call on the port at once; without one the target joins the waiting lists, and
 * an import also triggers ImportWaitingFiles when the user is logged on.
 */
#include "browser/startup/ShellRequests.h"

#include <gtest/gtest.h>

#include <QDir>
#include <ostream>
#include <string>
#include <vector>

#include "browser/startup/StartupFiles.h"
#include "core/OCmdLine.h"

// Readable in failures.
inline void PrintTo(const TShellMacro& macro, std::ostream* os) { *os << macro.Topic << " " << macro.Line; }

namespace {

// Calls records the actions as text in the order they came. WaitingFiles returns a reference to
// Files, so the lists that the requests fill can be read here directly.
class TShellPortLog : public IShellRequestPort {
 public:
  bool ProjectOpen() const override { return Project; }
  bool LoggedOn() const override { return Logged; }
  void OpenInNewTab(const std::string& document) override { Calls.push_back("tab " + document); }
  void ShowImportWizard(const std::string& file) override { Calls.push_back("wizard " + file); }
  void ImportWaitingFiles() override { Calls.push_back("0x080B"); }
  TCommandLineFiles& WaitingFiles() override { return Files; }

  bool Project = false;
  bool Logged = false;
  std::vector<std::string> Calls;
  TCommandLineFiles Files;
};

}  // namespace

TEST(ShellRequests, WithAProjectOpenDocumentsOpenInTabsAndImportsShowTheWizard) {
  TShellPortLog port;
  port.Project = port.Logged = true;
  TShellRequests requests(port);
  requests.Execute({kTopicOpenFile, "http:https://a.example/x"});
  requests.Execute({kTopicOpenFile, "htmlfile:/home/ana/page.html"});
  requests.Execute({kTopicImportFile, "file:/home/ana/p.kwx"});
  requests.OpenFileExecuteMacro({"http:https://b.example/", "only the first line counts:"});
  // Neither an empty macro nor a line without a colon leads to a call, so the six requests here
  // give four calls.
  requests.OpenFileExecuteMacro({});
  requests.OpenFileExecuteMacro({"no colon at all"});
  EXPECT_EQ(port.Calls, (std::vector<std::string>{"tab https://a.example/x", "tab /home/ana/page.html",
                                                  "wizard /home/ana/p.kwx", "tab https://b.example/"}));
  EXPECT_TRUE(port.Files.Documents.empty());
  EXPECT_TRUE(port.Files.Import.empty());
}

TEST(ShellRequests, WithoutAProjectEachWaitsOnceEvenWhenSentTwice) {
  TShellPortLog port;
  TShellRequests requests(port);
  for (int n = 0; n < 2; ++n) {
    requests.Execute({kTopicOpenFile, "htmlfile:/home/ana/page.html"});
    requests.Execute({kTopicImportFile, "file:/home/ana/p.kwx"});
  }
  requests.Execute({kTopicOpenFile, "http:https://a.example/"});
  EXPECT_EQ(port.Files.Documents, (std::vector<std::string>{"/home/ana/page.html", "https://a.example/"}));
  EXPECT_EQ(port.Files.Import, std::vector<std::string>{"/home/ana/p.kwx"});
  EXPECT_TRUE(port.Calls.empty());  // logged off: the logon handles the import

  // Logged on without a project: no logon is coming, so the window is asked now.
  port.Logged = true;
  // The call carries no file name; the file travels in the Import list. This port merely logs the
  // call and empties nothing, so p.kwx is still there when q.kwz is appended.
  requests.Execute({kTopicImportFile, "file:/home/ana/q.kwz"});
  EXPECT_EQ(port.Files.Import, (std::vector<std::string>{"/home/ana/p.kwx", "/home/ana/q.kwz"}));
  EXPECT_EQ(port.Calls, std::vector<std::string>{"0x080B"});
}

TEST(ShellRequests, ALaterStartForwardsItsArgumentsByKind) {
  const std::string here = QDir::currentPath().toStdString();
  // Eight arguments give six macros: the switch -l and the empty string drop out. File names
  // become absolute from the current folder, and the ending picks the import topic in any case, as
  // p.KWX shows. The mailto address goes out under the http kind, while c:\dos\file.htm counts as
  // a relative file name, not as a scheme.
  TCmdLine line({"https://a.example/p?q=1", "-l", "notes/page.html", "exports/p.KWX", "", "mailto:ana@example.org",
                 "c:\\dos\\file.htm", "brief.kwz"});
  EXPECT_EQ(ShellMacrosFromArguments(line),
            (std::vector<TShellMacro>{{kTopicOpenFile, "http:https://a.example/p?q=1"},
                                      {kTopicOpenFile, "htmlfile:" + here + "/notes/page.html"},
                                      {kTopicImportFile, "file:" + here + "/exports/p.KWX"},
                                      {kTopicOpenFile, "http:mailto:ana@example.org"},
                                      {kTopicOpenFile, "htmlfile:" + here + "/c:\\dos\\file.htm"},
                                      {kTopicImportFile, "file:" + here + "/brief.kwz"}}));
}
