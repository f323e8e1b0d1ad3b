// The options dialog of the assembled main window on its own server,
// reached through Tools > "Config&uration..." with the keyboard, with an
// administrator's client beside it watching what the server sends: a plain
// user's new name saved without touching his password or the server's
// configuration; the administrator's project limits sent once, and not
// again when nothing changed; blocked URLs pasted; "Server Status"; and who
// sees which page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LoggedOnWindowTest.h"
#include "browser/ports/ServerConsolePort.h"
#include "collab/BlockedUrlsPage.h"
#include "collab/FConfig.h"
#include "collab/fserver.h"
#include "core/HookIds.h"
#include "core/records/Permissions.h"
#include "server/OBrowserServer.h"
#include "testsupport/LiveClient.h"

namespace {

using testsupport::TLiveClient;

class OptionsLive : public TLoggedOnWindowTest {
 protected:
  OptionsLive() : TLoggedOnWindowTest("options-live") {}
  void TearDown() override {
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was taken";
    Root.reset();
    TLoggedOnWindowTest::TearDown();
  }

  // The window logged on, and an administrator's client watching.
  void Start() {
    OpenLoggedOnWindow();
    ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
    Root = std::make_unique<TLiveClient>();
    ASSERT_TRUE(Root->ConnectAndLogon(Address(), "admin", "secret"));
  }
  // The window logs on again as another user, whose last project opens.
  void SwitchTo(const std::string& user, const std::string& password, int32_t userId) {
    ASSERT_NO_FATAL_FAILURE(LogOnAs(user, password, userId));
    ASSERT_TRUE(ShowsProject(Window->Client()->User.RecentProjects[0])) << Window->LastShownBox().Text;
    ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  }
  // "bob", who may open the project `project`; his id.
  int32_t MakeBob(int32_t project) {
    EXPECT_TRUE(Root->NewAccount("bob", "bobpw"));
    TLiveClient bob;
    EXPECT_TRUE(bob.ConnectAndLogon(Address(), "bob", "bobpw"));
    EXPECT_TRUE(Root->Grant(bob.UserId, testsupport::kWorkFolder, pcProjectAccess, prView));
    EXPECT_TRUE(Member(bob.UserId, project));
    return bob.UserId;
  }
  // The user may open the project and see what it holds.
  bool Member(int32_t userId, int32_t project) {
    for (uint8_t category : {pcProjectAccess, pcBookmarks, pcResources, pcSnippets})
      if (!Root->Grant(userId, project, category, category == pcProjectAccess ? prView | prModify : prView)) return false;
    return true;
  }

  // Tools > "Config&uration..." with the keyboard; `use` works the dialog
  // and closes it.
  void InOptions(const std::function<void(TConfigForm&)>& use) {
    bool opened = false;
    AnswerNextModal([&](QDialog& dialog) {
      auto* form = qobject_cast<TConfigForm*>(&dialog);
      if (!form) return static_cast<int>(QDialog::Rejected);
      opened = true;
      form->activateWindow();
      QApplication::setActiveWindow(form);
      use(*form);
      return static_cast<int>(QDialog::Rejected);  // a dialog still open is cancelled
    });
    ASSERT_TRUE(ChooseFromMenuBar("miTools", "miViewCorehallOptions"));
    ASSERT_TRUE(RunUntil([&] { return opened; })) << "the options dialog opened";
  }
  static void ClickPage(TConfigForm& form, QWidget* page) {
    QTabBar* bar = form.pcConfig->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(form.pcConfig->indexOf(page)).center());
  }
  static void TypeInto(QLineEdit* edit, const std::string& text) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  static void ClickOk(TConfigForm& form) {
    QTest::mouseClick(form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  }
  // The next message box is answered with OK; its text is kept.
  void RecordNextBox() {
    AnswerNextModal([this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      Boxes.push_back(box ? box->text().toStdString() : "(a dialog: " + dialog.windowTitle().toStdString() + ")");
      return static_cast<int>(QMessageBox::Ok);
    });
  }
  // The server configurations the watching client has been sent.
  int ConfigsSent() {
    int count = 0;
    for (const testsupport::TLiveMsg& m : Root->Api.Messages)
      if (m.Code == chServerConfig) ++count;
    return count;
  }
  // Every request of the window and the watcher handled, and its news arrived.
  bool Settle() { return SyncWindow() && Root->Sync() && SyncWindow() && Root->Sync(); }
  TServerConfig ServerConfig() {
    TServerConfig config;
    Window->Server()->RunInThread([&]() -> int32_t {
      if (Window->Server()->Config) config = *Window->Server()->Config;
      return 1;
    });
    return config;
  }
  static bool TabShown(const TConfigForm& form, QWidget* page) {
    return form.pcConfig->isTabVisible(form.pcConfig->indexOf(page));
  }

  std::unique_ptr<TLiveClient> Root;
  std::vector<std::string> Boxes;
};

TEST_F(OptionsLive, APlainUsersNewNameIsSavedWithoutTouchingHisPasswordOrTheServer) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const int32_t project = Root->NewProject("Optics");
  ASSERT_GT(project, 0);
  const int32_t bob = MakeBob(project);
  ASSERT_NO_FATAL_FAILURE(SwitchTo("bob", "bobpw", bob));
  ASSERT_TRUE(OpenProject(project)) << Window->LastShownBox().Text;
  ASSERT_TRUE(Settle());
  const int configs = ConfigsSent();

  InOptions([&](TConfigForm& form) {
    EXPECT_EQ(form.edtUserName->text().toStdString(), "bob");
    ClickPage(form, form.tsSetup);
    // Neither the server's settings nor its lockout are his.
    EXPECT_FALSE(form.gbLimits->isVisible());
    EXPECT_FALSE(form.chkLockoutRemote->isVisible());
    EXPECT_FALSE(form.btnServer->isVisible());
    ClickPage(form, form.tsUser);
    TypeInto(form.edtName, "Bob Baker-Smith");
    TypeInto(form.edtDesc, "Optics lab");
    TypeInto(form.edtEmail, "bob@127.0.0.1");
    ClickOk(form);
    EXPECT_FALSE(form.isVisible()) << "OK closed the dialog";
  });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(ConfigsSent(), configs) << "no server configuration from a plain user";
  // The server has the new name, and the password is the one he had.
  TLiveClient again;
  ASSERT_TRUE(again.ConnectAndLogon(Address(), "bob", "bobpw")) << "the account keeps its password";
  Root->Api.User.Id = Root->UserId;
  Root->Api.ServerInfo.FormatVersion = kRecordVersion;
  Root->Api.Users.SetActive(true);
  ASSERT_TRUE(RunUntil([&] {
    const TEnumUser* user = Root->Api.Users.FindById(bob);
    return user && user->FullName == "Bob Baker-Smith" && user->Description == "Optics lab";
  }));
}

TEST_F(OptionsLive, TheAdministratorsLimitsAreSentOnceAndNotAgainWhenUnchanged) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(Settle());
  const int configs = ConfigsSent();
  InOptions([&](TConfigForm& form) {
    ClickPage(form, form.tsSetup);
    EXPECT_TRUE(form.chkLockoutRemote->isVisible()) << "an administrator on this program's own server";
    TypeInto(form.edtSMTPServer, "127.0.0.1");
    TypeInto(form.edtNavHistoryLimit, "2000");
    ClickOk(form);
    EXPECT_FALSE(form.isVisible());
  });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(ConfigsSent(), configs + 1) << "one configuration sent";
  const TServerConfig stored = ServerConfig();
  EXPECT_EQ(stored.Limits.LimitsOn, 1);
  EXPECT_EQ(stored.Limits.NavHistoryLimit, 2000u);
  EXPECT_EQ(stored.SmtpServer, "127.0.0.1");
  EXPECT_EQ(Window->Settings().SMTPServer, "127.0.0.1");
  ASSERT_TRUE(RunUntil([&] { return Window->Client()->ServerConfig.Limits.NavHistoryLimit == 2000u; }));

  InOptions([&](TConfigForm& form) {
    EXPECT_EQ(form.edtNavHistoryLimit->text().toStdString(), "2000");
    ClickOk(form);
    EXPECT_FALSE(form.isVisible());
  });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(ConfigsSent(), configs + 1) << "nothing changed: nothing sent";
}

TEST_F(OptionsLive, PastedBlockedUrlsGoToTheServerAndServerStatusOpensTheConsoleOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NE(Window->CurrentProjectId(), 0);
  ASSERT_TRUE(Settle());
  InOptions([&](TConfigForm& form) {
    ASSERT_TRUE(TabShown(form, form.tsBlockedUrls));
    ClickPage(form, form.tsBlockedUrls);
    QListWidget* list = form.BlockedUrls()->List();
    const int before = list->count();
    QApplication::clipboard()->setText("127.0.0.1/valid\r\nhttp://[bad\r\nhttp://:x:y\r\n");
    list->setFocus();
    RecordNextBox();
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Boxes, std::vector<std::string>{"2 URLs were not in the standard URL format and ignored"});
    // The server's change comes back into the list: one entry.
    ASSERT_TRUE(RunUntil([&] { return list->count() == before + 1; }));
    EXPECT_TRUE(Settle());
    EXPECT_EQ(list->count(), before + 1);
    EXPECT_FALSE(list->findItems("http://127.0.0.1/valid", Qt::MatchExactly).isEmpty());

    ClickPage(form, form.tsSetup);
    QTest::mouseClick(form.btnServer, Qt::LeftButton);
    TServerForm* console = Window->ServerConsole().Form();
    ASSERT_NE(console, nullptr);
    QTest::mouseClick(form.btnServer, Qt::LeftButton);
    EXPECT_EQ(Window->ServerConsole().Form(), console) << "the same console";
    int consoles = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) consoles += qobject_cast<TServerForm*>(top) ? 1 : 0;
    EXPECT_EQ(consoles, 1);
  });
}

TEST_F(OptionsLive, APlainUserSeesBlockedUrlsOnlyWhereHeMayViewThem) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const int32_t shown = Root->NewProject("Blocked shown");
  const int32_t hidden = Root->NewProject("Blocked hidden");
  ASSERT_GT(shown, 0);
  ASSERT_GT(hidden, 0);
  const int32_t bob = MakeBob(shown);
  ASSERT_TRUE(Member(bob, hidden));
  ASSERT_TRUE(Root->Grant(bob, shown, pcBlockedUrls, prView));
  ASSERT_NO_FATAL_FAILURE(SwitchTo("bob", "bobpw", bob));
  for (const auto& [project, visible] : {std::pair{hidden, false}, std::pair{shown, true}}) {
    ASSERT_TRUE(OpenProject(project)) << Window->LastShownBox().Text;
    ASSERT_TRUE(Settle());
    InOptions([&, visible = visible](TConfigForm& form) {
      EXPECT_EQ(TabShown(form, form.tsBlockedUrls), visible) << (visible ? "with" : "without") << " [view]";
    });
  }
}

}  // namespace
