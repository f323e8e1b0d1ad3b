// A fixture of the whole main window on its own server in a fresh data
// folder: the first-user set-up makes "admin" / "secret" and logs on.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "WindowFirstUser.h"
#include "WindowTestSupport.h"
#include "browser/chrome/MainMenu.h"
#include "browser/session/flogonuser.h"
#include "browser/session/ConnectionPorts.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowSession.h"
#include "rpc/BrowserClient.h"
#include "rpc/orpc.h"
#include "core/OCmdLine.h"
#include "core/records/EnumFolders.h"
#include "documents/exchange/OExportProject.h"
#include "rpc/ClientServices.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FBase.h"

class TLoggedOnWindowTest : public testing::Test {
 protected:
  static constexpr int kLoggedOnWaitMs = 60000;

  explicit TLoggedOnWindowTest(std::string folderName) : fFolderName(std::move(folderName)) {}
  void SetUp() override {
    ASSERT_TRUE(testsupport::UseDataFolder(testsupport::NewTempFolder(fFolderName)));
    Port = testsupport::ListenOnFreeLoopbackPort();
    CmdLine().SetArguments({"-ports=127.0.0.1:" + std::to_string(Port), "-server="});
    // The program's own export and import jobs, as its start installs them.
    InstallExportProjectJobs();
  }
  void TearDown() override {
    Window.reset();
    TExportProjects::SetFactory({});
    ClearModalAnswers();
    CmdLine().UseProcessArguments();
  }
  bool RunUntil(const std::function<bool()>& done) { return ProcessMessagesUntil(done, kLoggedOnWaitMs); }
  // Opens a menu of the bar with a click on its title and chooses the item
  // with the arrow keys and Return; false when it could not be reached
  // (greyed items are passed over: once round the menu and it is not there).
  bool ChooseFromMenuBar(const char* menuName, const char* itemName) {
    QMenuBar* bar = Window->menuBar();
    QMenu* menu = Window->MainMenu().Menu(menuName);
    QAction* target = Window->MainMenu().Item(itemName);
    if (!menu || !target) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!RunUntil([&] { return QApplication::activePopupWidget() == menu; })) return false;
    std::set<QAction*> passed;
    while (menu->activeAction() != target) {
      if (menu->activeAction() && !passed.insert(menu->activeAction()).second) {
        menu->close();
        return false;
      }
      QTest::keyClick(menu, Qt::Key_Down);
    }
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
  }
  TWindowSession& Session() { return static_cast<TWindowSession&>(Window->Logic()); }
  int State() { return Window->Logic().ConnectionState(); }
  std::string Address() const { return "127.0.0.1:" + std::to_string(Port); }

  // What a failed wait found on the screen: the windows shown and the last
  // message box (a box nobody answered holds the start-up).
  std::string OnScreen() const {
    std::string text = "windows shown:";
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible())
        text += std::string(" ") + widget->metaObject()->className() + " \"" + widget->windowTitle().toStdString() + "\";";
    return text + " last box: \"" + Window->LastShownBox().Text + "\"";
  }

  // `made` runs on the new window before its start-up.
  void OpenLoggedOnWindow(const std::function<void(TBrowserForm&)>& made = {}) {
    AnswerNextModal([](QDialog& dialog) {
      return static_cast<int>(FillWindowFirstUser(dialog) ? QDialog::Accepted : QDialog::Rejected);
    });
    AnswerAfterLogonWizard();
    TBrowserForm::TOptions options;
    options.RemoteUsersWaitMs = 2000;
    options.Engine = Engine;
    options.InputClock = InputClock;
    Window = std::make_unique<TBrowserForm>(std::move(options));
    if (made) made(*Window);
    ASSERT_TRUE(RunUntil([&] { return Window->StartupContinued(); })) << "start-up held; " << OnScreen();
    ASSERT_TRUE(RunUntil([&] { return State() == csLoggedOn; })) << OnScreen();
    ASSERT_NO_FATAL_FAILURE(AwaitLastProject());
  }

  // After the logon the user's last project (the first-run content's for a
  // new user) opens; tests start from there. A project asked for before
  // would be replaced by it.
  void AwaitLastProject() {
    ASSERT_TRUE(ShowsProject(Window->Client()->User.RecentProjects[0])) << "the last project opens after the logon";
  }

  // The window logs on again, as another user.
  void LogOnAs(const std::string& user, const std::string& password, int32_t userId) {
    AnswerNextModal([user, password](QDialog& dialog) {
      auto* form = qobject_cast<TLogonForm*>(&dialog);
      if (!form) return static_cast<int>(QDialog::Rejected);
      form->SetLocal(true);
      form->SetUserName(user);
      form->editPassword->setText(QString::fromStdString(password));
      return static_cast<int>(QDialog::Accepted);
    });
    AnswerAfterLogonWizard();
    Window->ConnectionStep(crChangeLogon, 0, {});
    ASSERT_TRUE(RunUntil([&] { return State() == csLoggedOn && Window->Client()->GetUserId() == userId; }));
  }

  // Project > Login... to "Connect to another project database": this
  // server under the name "localhost", as admin (a real disconnect: the
  // client's lists are freed); the last project opens again.
  void ReconnectUnderAnotherName() {
    const std::string other = "localhost:" + std::to_string(Port);
    AnswerNextModal([other](QDialog& dialog) {
      auto* form = qobject_cast<TLogonForm*>(&dialog);
      if (!form) return static_cast<int>(QDialog::Rejected);
      form->SetLocal(false);
      form->SetServer(other);
      form->SetUserName("admin");
      form->editPassword->setText("secret");
      return static_cast<int>(QDialog::Accepted);
    });
    AnswerAfterLogonWizard();
    QApplication::setActiveWindow(Window.get());
    ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectLogon"));
    ASSERT_TRUE(RunUntil([&] { return State() == csLoggedOn && Window->Connection()->Address() == other; }));
    ASSERT_NO_FATAL_FAILURE(AwaitLastProject());
  }

  // Shows the window at a size that holds its menus and makes it the active
  // window, for tests that type and click into it.
  void ShowActiveWindow() {
    Window->resize(1000, 700);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Window->activateWindow();
    QApplication::setActiveWindow(Window.get());
  }

  // Opens a project as the project windows do, through the server, and waits
  // until the window shows it with its record.
  bool OpenProject(int32_t projectId) {
    Window->AskToOpenProject(projectId);
    return ShowsProject(projectId);
  }
  // The project is open with its record, and the user's state for it (the
  // tabs it reopens) has arrived.
  bool ShowsProject(int32_t projectId) {
    return RunUntil([&] {
      const TProjectSwitcher& switcher = Session().Projects()->Switch;
      return Window->CurrentProjectId() == projectId && switcher.Lists().Project &&
             !switcher.Lists().Project->Name.empty() && switcher.UserProjectStateLoaded();
    });
  }

  // Closes the open project (the state before any project opened).
  bool CloseProject() {
    Session().SetProject(0);
    return RunUntil([&] { return Window->CurrentProjectId() == 0; });
  }

  // The id of the topic folder of that name under "Work" once the window's
  // client holds it; 0 when it does not come.
  int32_t WorkFolderNamed(const std::string& name) {
    int32_t id = 0;
    RunUntil([&] {
      const TEnumFolder* folder = Window->Client()->Folders.FindChildByName(testsupport::kWorkFolder, name);
      id = folder ? folder->Id : 0;
      return id != 0;
    });
    return id;
  }

  // Every request the window sent before has been handled by the server.
  bool SyncWindow() {
    const int32_t sequence = ++fEchoSequence;
    int32_t seen = 0;
    Window->Hooks().AddHook(testsupport::kEchoCode & 0xFF,
                            MakeHookFn(this, &kEchoTag, [&seen](int32_t code, intptr_t value, const std::string&) {
                              if (code == testsupport::kEchoCode) seen = static_cast<int32_t>(value);
                            }));
    Window->Client()->Echo(testsupport::kEchoCode, sequence, {});
    const bool answered = RunUntil([&] { return seen == sequence; });
    Window->Hooks().RemoveHook(MakeHookFn(this, &kEchoTag, nullptr).Key);
    return answered;
  }

  int Port = 0;
  IBrowserEngine* Engine = nullptr;  // the tabs' pages (it outlives the window); null: no browser tab
  std::function<int64_t()> InputClock;  // the window's input stamp clock; null: the steady clock
  std::unique_ptr<TBrowserForm> Window;

 private:
  static inline const char kEchoTag = 0;
  int32_t fEchoSequence = 0;
  std::string fFolderName;
};
