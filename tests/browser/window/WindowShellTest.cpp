// The window's side of the desktop: shell requests forwarded by a later
// start, and the default-browser check against the window's own server.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMessageBox>
#include <string>
#include <vector>

#include "FakeBrowserEngine.h"
#include "WindowFirstUser.h"
#include "WindowTestSupport.h"
#include "browser/session/ConnectionPorts.h"
#include "browser/startup/DefaultBrowserCheck.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/WindowShell.h"
#include "core/InstanceRequest.h"
#include "core/OCmdLine.h"
#include "core/XdgSandbox.h"
#include "core/records/EnumUser.h"
#include "rpc/BrowserClient.h"
#include "server/OBrowserServer.h"
#include "testsupport/InProcessServer.h"
#include "ui/forms/FBase.h"
#include "web/tab/OBrowserTab.h"
#include "workspace/FImportProject.h"

TEST(WindowShell, ForwardedRequestsWaitWithoutAProjectAndOpenWithOne) {
  TFakeEngine engine;  // the tabs' pages; it outlives the window
  TBrowserForm::TOptions options;
  options.Engine = &engine;
  TTestBrowserWindow window(false, std::move(options));
  ASSERT_TRUE(window.Start());
  TBrowserForm& form = *window.Form;
  TSeamLog seams;
  THtmlViewerFrame& frame = *form.Viewer();
  auto opened = [&frame](const std::string& url) {
    for (int i = 0; i < frame.TabCount(); ++i)
      if (auto* tab = dynamic_cast<TBrowserTabSheet*>(frame.TabAtIndex(i)); tab && tab->URL() == url) return true;
    return false;
  };
  const int tabsBefore = frame.BrowserTabCount();
  for (int n = 0; n < 2; ++n) form.ShellRequest({kTopicOpenFile, "htmlfile:/home/ana/page.html"});
  EXPECT_EQ(form.CommandLineFiles().Documents, std::vector<std::string>{"/home/ana/page.html"});
  ProcessMessagesUntil([] { return false; }, 50);
  EXPECT_EQ(frame.BrowserTabCount(), tabsBefore);

  form.SetCurrentProjectId(7);
  form.ShellRequest({kTopicOpenFile, "http:http://127.0.0.1:9/shell.html"});
  std::string importShown;
  AnswerNextModal([&importShown](QDialog& dialog) {
    if (auto* wizard = qobject_cast<TImportProjectForm*>(&dialog)) importShown = wizard->ImportFile();
    return int(QDialog::Rejected);
  });
  form.ShellRequest({kTopicImportFile, "file:/home/ana/p.kwx"});
  // The tab opens through the hub (event 174, data 1), after this call returns.
  EXPECT_TRUE(ProcessMessagesUntil([&] { return opened("http://127.0.0.1:9/shell.html"); }, 5000))
      << frame.BrowserTabCount() << " browser tabs";
  EXPECT_EQ(importShown, "/home/ana/p.kwx");
  EXPECT_EQ(form.CommandLineFiles().Documents.size(), 1u);
  EXPECT_TRUE(form.CommandLineFiles().Import.empty());
}

// The window's close frees what it made and reaches no placeholder: every
// window it frees exists, so nothing says it found no one to free.
TEST(WindowShell, ClosingTheWindowReachesNoPlaceholder) {
  TFakeEngine engine;
  TBrowserForm::TOptions options;
  options.Engine = &engine;
  TTestBrowserWindow window(false, std::move(options));
  ASSERT_TRUE(window.Start());
  TSeamLog seams;
  window.Form.reset();
  EXPECT_EQ(seams.Names, std::vector<std::string>{});
}

namespace {

// The account's flags and stored password (hash) on the server.
bool StoredAccount(TBrowserServer& server, int32_t id, uint16_t& flags, std::string& password) {
  return server.RunInThread([&] {
    TEnumUser* user = nullptr;
    if (!server.GetUser(id, user)) return 0;
    flags = user->Flags;
    password = user->Password;
    server.ReleaseUser(user);
    return 1;
  }) == 1;
}

}  // namespace

class WindowShellLive : public XdgSandbox {
 protected:
  void SetUp() override {
    XdgSandbox::SetUp();
    InstallEntry("oldbrowser.desktop", SomeProgram() + " %u");
    WriteText(UserList(), "[Default Applications]\ntext/html=oldbrowser.desktop;\n");
    ASSERT_TRUE(UseFreshWindowFolder("window-shell"));
  }
  void TearDown() override {
    Window.reset();
    ClearModalAnswers();
    CmdLine().UseProcessArguments();
    XdgSandbox::TearDown();
  }
  std::unique_ptr<TBrowserForm> Window;
};

TEST_F(WindowShellLive, TheTickedBoxReachesTheServerWhichKeepsThePassword) {
  AnswerNextModal([](QDialog& dialog) {
    return static_cast<int>(FillWindowFirstUser(dialog) ? QDialog::Accepted : QDialog::Rejected);
  });
  AnswerAfterLogonWizard();
  TBrowserForm::TOptions options;
  options.RemoteUsersWaitMs = 2000;
  Window = std::make_unique<TBrowserForm>(std::move(options));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Window->Logic().ConnectionState() == csLoggedOn; }, 60000))
      << Window->LastShownBox().Text;
  ASSERT_TRUE(WaitUntilLogonOfferAnswered(*Window));
  TBrowserServer& server = *Window->Server();
  const int32_t id = Window->Client()->User.Id;
  uint16_t flags = 0;
  std::string before, after;
  ASSERT_TRUE(StoredAccount(server, id, flags, before));
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(flags & ufCheckDefaultBrowser, 0);

  AnswerNextModal([](QDialog& form) {
    qobject_cast<QMessageBox*>(&form)->checkBox()->setChecked(true);
    return static_cast<int>(QMessageBox::No);
  });
  Window->Shell().DefaultBrowser.CheckDefaultBrowser();
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_TRUE(ProcessMessagesUntil(
      [&] { return StoredAccount(server, id, flags, after) && (flags & ufCheckDefaultBrowser); }, 10000));
  EXPECT_EQ(after, before);  // the empty password changed nothing
  EXPECT_EQ(XdgMimeDefault("text/html"), "oldbrowser.desktop");  // a No registers nothing

  // Log off before the window goes, as the session manager's end would: a
  // window freed while logged on leaves its server session to a dead server.
  Window->TerminateRequested();
  EXPECT_TRUE(ProcessMessagesUntil(
      [&] { return !Window->isVisible() && Window->Logic().ConnectionState() == csClosing; }, 60000));
}
