// The server console of the assembled main window (the administrator) over
// its own server, with a plain user's client beside it: the user's
// connection row and his disconnection by the administrator, the server's
// refusals of the console's operations to the plain user, "Backup &Now..."
// giving a new row in the restore dialog, the clock check, and the console
// going at log-off.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QTabBar>
#include <unistd.h>

#include "LoggedOnWindowTest.h"
#include "browser/ports/ServerConsolePort.h"
#include "collab/OConnectionProxy.h"
#include "collab/frestorebackup.h"
#include "collab/fserver.h"
#include "core/onist.h"
#include "core/records/UserCommand.h"
#include "platform/Registry.h"
#include "server/ServerErrors.h"
#include "testsupport/LiveClient.h"
#include "testsupport/Loopback.h"
#include "ui/adapters/StatusProxy.h"

namespace {

class ServerConsoleLive : public TLoggedOnWindowTest {
 protected:
  ServerConsoleLive() : TLoggedOnWindowTest("server-console-live") {}
  void TearDown() override {
    Bob.reset();
    Root.reset();
    TLoggedOnWindowTest::TearDown();
    SetClockSetter({});
    if (fHold >= 0) ::close(fHold);
  }

  // "bob" made by a second administrator's client, then logged on.
  void BobLogsOn() {
    Root = std::make_unique<testsupport::TLiveClient>();
    ASSERT_TRUE(Root->ConnectAndLogon(Address(), "admin", "secret"));
    ASSERT_TRUE(Root->NewAccount("bob", "pw"));
    Bob = std::make_unique<testsupport::TLiveClient>();
    ASSERT_TRUE(Bob->ConnectAndLogon(Address(), "bob", "pw"));
  }
  TServerForm* OpenConsole() {
    TServerForm* console = Window->ServerConsole().Show();
    if (!console || !QTest::qWaitForWindowExposed(console)) return nullptr;
    console->activateWindow();
    QApplication::setActiveWindow(console);
    return console;
  }
  void ClickPage(TServerForm& console, QWidget* page) {
    QTabBar* bar = console.pcServer->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(console.pcServer->indexOf(page)).center());
  }
  // The console's menu opened with a click on its title, the item chosen
  // with the arrow keys and Return.
  bool ChooseFromConsoleMenu(TServerForm& console, const char* menuName, QAction* item) {
    QMenuBar* bar = console.menuBar();
    auto* menu = bar->findChild<QMenu*>(menuName);
    if (!menu) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!RunUntil([&] { return QApplication::activePopupWidget() == menu; })) return false;
    for (int i = 0; i < 10 && menu->activeAction() != item; ++i) QTest::keyClick(menu, Qt::Key_Down);
    if (menu->activeAction() != item) return false;
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
  }
  static bool LogHolds(const TServerStatus& log, const std::string& text) {
    TStatusItemRec line;
    for (int i = 0; log.GetItem(i, line); ++i)
      if (line.Text.find(text) != std::string::npos) return true;
    return false;
  }
  static std::string CommandText(const TUserCommandBlob& command) {
    std::string out;
    SaveBlockToStr(kRecordVersion, TUserCommandBlob::Tag,
                   [&command](TStream& s, uint16_t v) { command.WriteToStream(s, v); }, out);
    return out;
  }

  std::unique_ptr<testsupport::TLiveClient> Root, Bob;
  int fHold = -1;
};

TEST_F(ServerConsoleLive, AdministratorDisconnectsAUserWhoMayNotUseTheConsolesOperations) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(BobLogsOn());
  TServerForm* console = OpenConsole();
  ASSERT_TRUE(console);
  EXPECT_EQ(Window->ServerConsole().Show(), console) << "made once";
  EXPECT_EQ(console->parentWidget(), nullptr) << "a window of its own";
  EXPECT_TRUE(console->pcServer->isTabVisible(console->pcServer->indexOf(console->tsBackup)));

  // Bob's row, named from the user list.
  ClickPage(*console, console->tsConnections);
  QTreeWidget* view = console->lvConnections;
  const uint32_t bobSession = Bob->Api.SessionHandle;
  ASSERT_TRUE(RunUntil([&] {
    const int row = console->ConnectionProxy().RowOf(bobSession);
    return row >= 0 && view->topLevelItem(row)->text(0) == "bob [bob], , ";
  }));

  // Bob may not disconnect anyone, back up or close the server.
  TUserCommandBlob command;
  command.Kind = 5;
  command.SetRecipientList({static_cast<int32_t>(Root->Api.SessionHandle)});
  Bob->Api.UserCommandSend(CommandText(command));
  Bob->Api.BackupNow();
  Bob->Api.ServerClose();
  ASSERT_TRUE(Bob->Sync());
  const std::vector<int32_t> errors = Bob->Errors();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), srverr::kDisconnectAdminOnly), 1);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), srverr::kAdministratorRequired), 2) << "BackupNow, ServerClose";
  EXPECT_FALSE(Root->Closed);

  // The administrator picks Bob's row and disconnects him.
  const QPoint at = view->visualItemRect(view->topLevelItem(console->ConnectionProxy().RowOf(bobSession))).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
  if (!console->connectionsPopup->isVisible()) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
  }
  ASSERT_TRUE(console->connectionsPopup->isVisible());
  std::string question;
  AnswerNextModal([&question](QDialog& box) {
    question = static_cast<QMessageBox&>(box).text().toStdString();
    return int(QMessageBox::Yes);
  });
  QTest::keyClick(console->connectionsPopup, Qt::Key_Down);
  QTest::keyClick(console->connectionsPopup, Qt::Key_Return);
  EXPECT_EQ(question, "Disconnect bob [bob], ,  from Corvallumen Browser server?");
  EXPECT_TRUE(RunUntil([&] { return Bob->Closed; })) << "Bob's connection closes";
  EXPECT_TRUE(RunUntil([&] { return console->ConnectionProxy().RowOf(bobSession) < 0; }));
  EXPECT_FALSE(Root->Closed);

  // Log-off frees the console.
  QPointer<TServerForm> gone(console);
  Session().ReleaseSessionWindows();
  EXPECT_TRUE(gone.isNull());
  EXPECT_EQ(Window->ServerConsole().Form(), nullptr);
}

TEST_F(ServerConsoleLive, BackupNowAddsARestoreRowAndTimeSyncAsksTheTimeServers) {
  OpenLoggedOnWindow();
  TServerForm* console = OpenConsole();
  ASSERT_TRUE(console);

  // Backup Now, Yes: the restore dialog lists the new backup.
  ClickPage(*console, console->tsBackup);
  AnswerNextModal(int(QMessageBox::Yes));
  QTest::mouseClick(console->btnBackNow, Qt::LeftButton);
  std::vector<std::string> by;
  AnswerNextModal([&](QDialog& d) {
    auto& dialog = static_cast<TRestoreBackupForm&>(d);
    RunUntil([&] { return dialog.lvBackups->topLevelItemCount() >= 1; });
    for (int r = 0; r < dialog.lvBackups->topLevelItemCount(); ++r)
      by.push_back(dialog.lvBackups->topLevelItem(r)->text(1).toStdString());
    return int(QDialog::Rejected);
  });
  QTest::mouseClick(console->btnRestoreBackup, Qt::LeftButton);
  // Asked for by a user's client, the backup is that user's.
  EXPECT_EQ(by, std::vector<std::string>{Window->Client()->User.FullName});

  // Internet Time Sync: the server contacts the listed time server (one on
  // loopback that never answers); the clock is never set for real.
  int port = 0;
  fHold = loopback::Listen(port);
  ASSERT_GE(fHold, 0);
  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kTimeServersKey, true));
    ASSERT_TRUE(reg.WriteString("ts0", "127.0.0.1:" + std::to_string(port)));
  }
  SetClockSetter([](double) { return true; });
  console->activateWindow();
  QApplication::setActiveWindow(console);
  ASSERT_TRUE(ChooseFromConsoleMenu(*console, "miFile", console->miFileTimeSync));
  const std::string contact = "Contacting Internet Time Server 127.0.0.1:" + std::to_string(port);
  EXPECT_TRUE(RunUntil([&] { return LogHolds(Window->Client()->ServerStatus, contact); }))
      << "the console follows the server's status log";
  EXPECT_GT(console->lbHistory->count(), 0);
}

// Settings typed on the Configuration page go to the server, and the page
// shows what the server kept once its configuration comes back; the main
// window's close frees the console.
TEST_F(ServerConsoleLive, AppliedSettingsComeBackFromTheServerAndTheConsoleGoesWithTheWindow) {
  OpenLoggedOnWindow();
  TServerForm* console = OpenConsole();
  ASSERT_TRUE(console);
  ClickPage(*console, console->tsConfig);
  QTest::mouseClick(console->btnEditConfig, Qt::LeftButton);
  auto type = [](QLineEdit* edit, const char* text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
  };
  type(console->edtServerName, "Lab server");
  type(console->edtSMTPServer, "127.0.0.1");
  type(console->edtNavHistoryLimit, "20000");
  QTest::mouseClick(console->btnApplyConfig, Qt::LeftButton);
  EXPECT_FALSE(console->ConfigEditing());
  const TServerConfig& config = Window->Client()->ServerConfig;
  ASSERT_TRUE(RunUntil([&] { return config.Limits.NavHistoryLimit == 20000; }));
  EXPECT_EQ(config.Limits.LimitsOn, 1);
  EXPECT_EQ(config.SmtpServer, "127.0.0.1");
  EXPECT_EQ(console->edtNavHistoryLimit->text().toStdString(), "20000");
  EXPECT_EQ(console->edtServerName->text().toStdString(), "Lab server");
  EXPECT_TRUE(console->windowTitle().startsWith("Lab server - started ")) << console->windowTitle().toStdString();

  QPointer<TServerForm> gone(console);
  Window.reset();
  EXPECT_TRUE(gone.isNull());
}

}  // namespace
