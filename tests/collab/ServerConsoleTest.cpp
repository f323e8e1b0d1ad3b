// The server console on a client whose requests stay in memory, its lists
// filled by hand, driven with keys and clicks: the Configuration and Backup
// pages' checks (a table of typed values), the connection rows, the status
// list's limit and copy format, the Backup page's audience, the caption,
// Disconnect User, and the restore dialog's rows and answers.
#include "collab/fserver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collab/OConnectionProxy.h"
#include "collab/frestorebackup.h"
#include "core/HookIds.h"
#include "core/TimeUtils.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/Permissions.h"
#include "core/records/RecordCollection.h"
#include "core/records/UserCommand.h"
#include "rpc/CollectionDisplay.h"
#include "rpc/PacketCapturingClient.h"
#include "ui/adapters/StatusProxy.h"
#include "ui/forms/FBase.h"
#include "ui/pictures/images.h"

namespace {

constexpr int32_t kConsoleAdmin = 2, kConsoleBob = 3;
// Written without braces, which is the form the page shows and accepts. GuidToString adds them, so
// comparisons with its result put them back.
const char kConsoleServerId[] = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

// Reads a sent record back from its tagged block, so a test checks the fields the server would
// receive instead of raw bytes. False means the text did not load as a block of that record type.
template <class R>
bool ReadConsoleRecord(const std::string& text, R& rec) {
  return LoadBlockFromStr(text, R::Tag, [&rec](TStream& s, uint16_t v) { rec.ReadFromStream(s, v); });
}

// QIcon has no comparison of its own, so the icons are rendered at 16 pixels and compared as
// images.
bool SameIcon16(const QIcon& a, const QIcon& b) { return a.pixmap(16).toImage() == b.pixmap(16).toImage(); }

// The constructor fills Client, and a test may add users or connections before Open builds the
// form on it. Input then goes through clicks and keys, and SentOf shows which requests the form
// made.
class ServerConsole : public testing::Test {
 protected:
  ServerConsole() {
    SetMainHub(&Hub);
    Client.User.Id = kConsoleAdmin;
    Client.SessionHandle = 77;
    Client.ServerInfo.FormatVersion = 120;
    Client.ServerInfo.Build = 29;
    Client.ServerInfo.Time = NowUTC() - 2.25;
    // Being an administrator takes three matching pieces: the signed-in user's id, the
    // administration group, and a membership tying the two together. The page visibility test
    // swaps the id alone to get a plain user.
    Client.Groups.Merge({kAdministrationGroup, "Administration", 0, ""});
    // A membership holds its groups as serialised bytes; here that is one 32-bit group id.
    TMemoryStream s;
    WriteI32(s, kAdministrationGroup);
    Client.Memberships.Merge({kConsoleAdmin, s.TakeData()});
    User(kConsoleAdmin, "admin", "Ann Admin");
    User(kConsoleBob, "bob", "Bob Baker");
    // The whole configuration starts out valid, so when a single field is retyped and Apply is
    // refused, that field is the cause.
    TServerConfig& c = Client.ServerConfig;
    c.ServerName = "Lab server";
    c.SmtpServer = "127.0.0.1";
    c.EncodeType = 2;
    c.CharSet = 1;
    c.CurrencySymbol = "$";
    c.BillingUnitMinutes = 15;
    c.BillingDecimals = 2;
    TGuid id;
    ParseServerId(kConsoleServerId, id);
    c.ServerId = id;
    // Bits 0 and 2 make 0x05 and tick chkDays[0] and chkDays[2]. The time is a fraction of a day:
    // 2.5 hours / 24 reads 02:30. The last value is the age in days after which backups are
    // deleted.
    Client.BackupConfig = {0x05, 2.5 / 24, 30};  // Mon and Wed at 02:30
  }
  // The form goes first, while the client and hub it uses still exist. Unused modal answers are
  // dropped so that they cannot answer a box in the next test, and the global hub pointer is
  // cleared before Hub itself is destroyed.
  ~ServerConsole() override {
    Form.reset();
    ClearModalAnswers();
    SetMainHub(nullptr);
  }

  void User(int32_t id, const std::string& login, const std::string& fullName) {
    auto user = std::make_unique<TEnumUser>();
    user->Id = id;
    user->UserName = login;
    user->FullName = fullName;
    user->Description = "Research";
    user->Email = login + "@127.0.0.1";
    user->LastModified = id;
    Client.Users.Merge(std::move(user));
  }
  // A failed ASSERT leaves just this helper and not the test that called it, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  void Open() {
    Form = std::make_unique<TServerForm>(Client);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Activate();
  }
  // Keyboard focus belongs to the active window, and a message box or menu may have taken that
  // role, so tests call this again before they depend on it.
  void Activate() {
    Form->activateWindow();
    QApplication::setActiveWindow(Form.get());
  }
  void ClickPage(QWidget* page) {
    QTabBar* bar = Form->pcServer->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Form->pcServer->indexOf(page)).center());
  }
  // Replaces a field's text the way a user does: click, select all, type.
  void Type(QLineEdit* edit, const std::string& text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  // Clicks the button; the text of the box it opened (answered OK), or
  // empty when none opened.
  std::string ClickAndReadBox(QAbstractButton* button) {
    std::string text;
    // The answer has to be queued before the click: a modal box runs its own event loop inside
    // mouseClick, which does not return until the box is closed.
    AnswerNextModal([&text](QDialog& box) {
      text = static_cast<QMessageBox&>(box).text().toStdString();
      return static_cast<int>(QMessageBox::Ok);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    // If no box opened, the queued answer is still waiting and would be given to some later box.
    ClearModalAnswers();
    return text;
  }
  // The results point at the elements of Client.Sent and are not copies. Fetch them again after
  // another request has been made, as the tests do with a count before and a list after.
  std::vector<std::unique_ptr<TRPCData>*> SentOf(uint16_t function) {
    std::vector<std::unique_ptr<TRPCData>*> out;
    for (auto& packet : Client.Sent)
      if (packet->Function() == function) out.push_back(&packet);
    return out;
  }
  // Opens a list's menu with a right-click at the point.
  QMenu* RightClick(QAbstractScrollArea* list, QMenu* menu, const QPoint& at) {
    // Returns null when the menu did not open, so callers assert on the result before choosing an
    // item.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
    if (!menu->isVisible()) {
      // The platform sends the menu event with the click only on some systems.
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
      QApplication::sendEvent(list->viewport(), &event);
    }
    return menu->isVisible() ? menu : nullptr;
  }
  // Chooses the menu's item with the arrow keys and Return.
  void Choose(QMenu* menu, QAction* item) {
    // Ten key presses are the limit, so an item that cannot be reached fails the check below
    // instead of looping forever.
    for (int i = 0; i < 10 && menu->activeAction() != item; ++i) QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), item);
    QTest::keyClick(menu, Qt::Key_Return);
  }
  // The two traffic figures differ, so a row that swapped its columns would be noticed. The client
  // owns the record; the pointer returned is for looking or changing.
  TEnumConnection* Connect(uint32_t session, int32_t user, double logon) {
    auto c = std::make_unique<TEnumConnection>();
    c->Session = session;
    c->UserId = static_cast<uint16_t>(user);
    c->LogonTime = logon;
    c->Traffic1 = 1234;
    c->Traffic2 = 567;
    return Client.Connections.Merge(std::move(c));
  }

  THooks Hub{MainHubFirst, MainHubLast};
  TPacketCapturingClient Client;
  std::unique_ptr<TServerForm> Form;
};

// Each row: the field, the text typed into it, and the box that refuses it
// (empty: accepted and sent).
TEST_F(ServerConsole, ConfigurationChecksEachFieldBeforeSending) {
  // The limits are off: the page shows the built-in ones.
  ASSERT_NO_FATAL_FAILURE(Open());
  ClickPage(Form->tsConfig);
  EXPECT_EQ(Form->edtNavHistoryLimit->text().toStdString(), "10000");
  EXPECT_EQ(Form->edtResourcesLimit->text().toStdString(), "10");
  EXPECT_EQ(Form->edtSnippetsLimit->text().toStdString(), "5");
  EXPECT_EQ(Form->editSID->text().toStdString(), kConsoleServerId);
  EXPECT_FALSE(Form->edtServerName->isEnabled()) << "read-only until Edit";
  EXPECT_FALSE(Form->btnApplyConfig->isVisible());

  struct TCase {
    QLineEdit* Field;
    std::string Typed;
    std::string Refusal;
  };
  const std::string nav = "Navigation History limit - valid range is 1000 to 50000";
  const std::string res = "Resource limit - valid range is 1 to 1000";
  const std::string snip = "Snippets limit - valid range is 1 to 100";
  const std::string sid = "Server ID entry is invalid - enter it without braces, as shown";
  // The limits are tried on both sides of their edges, such as 999 and 1000, or 50000 and 50001.
  // The refused IDs are one in braces and one whose last group has 11 digits instead of 12.
  const std::vector<TCase> cases = {
      {Form->edtNavHistoryLimit, "999", nav},
      {Form->edtNavHistoryLimit, "50001", nav},
      {Form->edtNavHistoryLimit, "12x", nav},
      {Form->edtNavHistoryLimit, "1000", ""},
      {Form->edtNavHistoryLimit, "50000", ""},
      {Form->edtResourcesLimit, "0", res},
      {Form->edtResourcesLimit, "1001", res},
      {Form->edtResourcesLimit, "1", ""},
      {Form->edtResourcesLimit, "1000", ""},
      {Form->edtSnippetsLimit, "0", snip},
      {Form->edtSnippetsLimit, "101", snip},
      {Form->edtSnippetsLimit, "100", ""},
      {Form->editSID, std::string("{") + kConsoleServerId + "}", sid},
      {Form->editSID, "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F", sid},
      {Form->editSID, "00000000-0000-0000-0000-0000000000ab", ""},
      {Form->edtServerName, "   ", "Server name entry is empty"},
      {Form->edtSMTPServer, " ", "Enter your Outgoing (SMTP) Mail Server e.g. mail.yourcompany.com"},
      {Form->editBillingUnitTime, "-1", "Billing Unit Time must be zero or greater"},
      {Form->editCurrencySymbol, "  ", "Enter your currency symbol e.g. $"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field->objectName().toStdString() + " = '" + c.Typed + "'");
    // Fills the page again for each case, so text typed in the case before does not carry over.
    Form->ShowConfig();
    QTest::mouseClick(Form->btnEditConfig, Qt::LeftButton);
    ASSERT_TRUE(Form->edtServerName->isEnabled());
    Type(c.Field, c.Typed);
    // Requests from earlier cases stay in Client.Sent, so a case is judged by the change in the
    // count: none after a refusal, exactly one after an accepted value.
    const size_t before = SentOf(opServerConfigUpdate).size();
    EXPECT_EQ(ClickAndReadBox(Form->btnApplyConfig), c.Refusal);
    const auto sent = SentOf(opServerConfigUpdate);
    if (!c.Refusal.empty()) {
      EXPECT_EQ(sent.size(), before) << "nothing sent";
      // A refusal must leave the user where the mistake is: still editing, on the same page, with
      // the focus in the refused field.
      EXPECT_TRUE(Form->ConfigEditing());
      EXPECT_EQ(Form->pcServer->currentWidget(), Form->tsConfig);
      EXPECT_EQ(Form->focusWidget(), c.Field);
      // Leaves edit mode, so the next case can start with the Edit button again.
      QTest::mouseClick(Form->btnCancelConfig, Qt::LeftButton);
      continue;
    }
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_FALSE(Form->ConfigEditing());
    TServerConfig config;
    ASSERT_TRUE(ReadConsoleRecord((*sent.back())->GetStr(), config));
    EXPECT_EQ(config.Limits.LimitsOn, 1) << "applying switches the limits on";
    EXPECT_EQ(config.ServerName, "Lab server");
    // The accepted cases are the three limits and the ID; the ID is kept out of the number
    // conversion.
    const int64_t typed = c.Field == Form->editSID ? 0 : std::stoll(c.Typed);
    if (c.Field == Form->edtNavHistoryLimit) EXPECT_EQ(config.Limits.NavHistoryLimit, typed);
    // The page works in megabytes and the record in bytes: 1000 typed is sent as 1000 * 1048576 =
    // 1048576000.
    if (c.Field == Form->edtResourcesLimit) EXPECT_EQ(config.Limits.ResourcesLimit, typed * 1048576);
    if (c.Field == Form->edtSnippetsLimit) EXPECT_EQ(config.Limits.SnippetsLimit, typed * 1048576);
    if (c.Field == Form->editSID) {
      // The ID was typed with a lower-case "ab"; as text it comes back in capitals and in braces.
      EXPECT_EQ(GuidToString(config.ServerId), "{00000000-0000-0000-0000-0000000000AB}");
    } else {
      EXPECT_EQ(GuidToString(config.ServerId), std::string("{") + kConsoleServerId + "}");
      EXPECT_EQ(config.Limits.ResourcesLimit % 1048576, 0u) << "untouched limits are stored in whole MB";
    }
  }
}

TEST_F(ServerConsole, BackupScheduleChecksTimeAndAge) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ClickPage(Form->tsBackup);
  EXPECT_EQ(Form->editBackupTime->text().toStdString(), "02:30");
  EXPECT_TRUE(Form->chkDays[0]->isChecked());
  EXPECT_FALSE(Form->chkDays[1]->isChecked());
  EXPECT_TRUE(Form->chkDays[2]->isChecked());
  EXPECT_EQ(Form->editDelBackups->text().toStdString(), "30");

  const std::string badTime = "Backup time is not a valid 24 hour format (range: 00:00 to 23:59)";
  const std::string badAge = "Delete old backups must be within range 0 to 999 days ago";
  struct TCase {
    QLineEdit* Field;
    std::string Typed, Refusal;
  };
  // 24:00 and 23:60 are each one step past the last valid hour and minute, while 23:59 is the
  // latest time accepted. A bare "7" has no minutes and is refused.
  const std::vector<TCase> cases = {
      {Form->editBackupTime, "24:00", badTime}, {Form->editBackupTime, "23:60", badTime},
      {Form->editBackupTime, "7", badTime},     {Form->editBackupTime, "23:59", ""},
      {Form->editDelBackups, "-1", badAge},     {Form->editDelBackups, "0", ""},
      // Three characters at most: typing 1000 leaves 100.
      {Form->editDelBackups, "1000", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field->objectName().toStdString() + " = '" + c.Typed + "'");
    // Filling the page again also resets the day boxes. That matters because the Sunday click
    // below toggles: without it, every second case would switch Sunday off.
    Form->ShowBackupConfig();
    QTest::mouseClick(Form->btnBackupEdit, Qt::LeftButton);
    Type(c.Field, c.Typed);
    QTest::mouseClick(Form->chkDays[6], Qt::LeftButton);  // Sunday too
    const size_t before = SentOf(opBackupConfigUpdate).size();
    EXPECT_EQ(ClickAndReadBox(Form->btnBackupApply), c.Refusal);
    const auto sent = SentOf(opBackupConfigUpdate);
    if (!c.Refusal.empty()) {
      EXPECT_EQ(sent.size(), before);
      EXPECT_TRUE(Form->BackupEditing());
      EXPECT_EQ(Form->focusWidget(), c.Field);
      QTest::mouseClick(Form->btnBackupCancel, Qt::LeftButton);
      continue;
    }
    ASSERT_EQ(sent.size(), before + 1);
    TServerBackupConfig config;
    ASSERT_TRUE(ReadConsoleRecord((*sent.back())->GetStr(), config));
    // Monday and Wednesday give 0x05, and Sunday at index 6 adds 0x40, which makes 0x45.
    EXPECT_EQ(config.BackupDays, 0x45);
    // The time is sent as a fraction of a day. Times 1440 it is minutes, so 23:59 is 1439,
    // compared with a tolerance because the fraction is not exact.
    if (c.Field == Form->editBackupTime) EXPECT_NEAR(config.BackupTime * 1440, 23 * 60 + 59, 1e-6);
    if (c.Field == Form->editDelBackups) EXPECT_EQ(config.KeepDays, c.Typed == "0" ? 0u : 100u);
  }
}

TEST_F(ServerConsole, ConnectionRowsNameKnownUsersAndMarkUnknownOnes) {
  // The extra half minute keeps the elapsed text at 2:05 for about 30 seconds, so a slow run does
  // not tip over to 2:06.
  const double logon = NowUTC() - (2.0 + 5.5 / 60) / 24;  // 2:05 and a half ago
  Connect(10, kConsoleBob, logon);
  Connect(11, 0, 0);      // not logged on yet
  Connect(12, 99, logon);  // a user the client does not know
  ASSERT_NO_FATAL_FAILURE(Open());
  QTreeWidget* view = Form->lvConnections;
  ASSERT_EQ(view->topLevelItemCount(), 3);
  // Rows are looked up by session, so the test does not depend on the order in which the view
  // lists them.
  QTreeWidgetItem* bob = view->topLevelItem(Form->ConnectionProxy().RowOf(10));
  EXPECT_EQ(bob->text(0).toStdString(), "Bob Baker [bob], Research, bob@127.0.0.1");
  EXPECT_TRUE(SameIcon16(bob->icon(0), ServerImages().Icon(TConnectionProxy::kUserImage)));
  EXPECT_EQ(bob->text(1).toStdString(), FormatLocalDateTime("ddmmmyyyy hh:nn", logon));
  EXPECT_EQ(bob->text(2).toStdString(), "2:05");
  EXPECT_EQ(bob->text(3).toStdString(), "1234");
  EXPECT_EQ(bob->text(4).toStdString(), "567");
  EXPECT_EQ(bob->text(5).toStdString(), "N/A");
  // User id 0 and an id missing from the user list end in the same text and icon.
  for (uint32_t session : {11u, 12u}) {
    QTreeWidgetItem* row = view->topLevelItem(Form->ConnectionProxy().RowOf(session));
    EXPECT_EQ(row->text(0).toStdString(), "<Unauthenticated>");
    EXPECT_TRUE(SameIcon16(row->icon(0), ServerImages().Icon(TConnectionProxy::kUnknownUserImage)));
  }
  EXPECT_EQ(view->topLevelItem(Form->ConnectionProxy().RowOf(11))->text(2).toStdString(), "") << "no start, no time";
  // The user arrives: the row is named.
  User(99, "cy", "Cy Clay");
  EXPECT_EQ(view->topLevelItem(Form->ConnectionProxy().RowOf(12))->text(0).toStdString(),
            "Cy Clay [cy], Research, cy@127.0.0.1");
  // The session leaves.
  Client.Connections.DeleteSessions(std::vector<uint32_t>{10});
  // -1 is the answer for a session that has no row.
  EXPECT_EQ(Form->ConnectionProxy().RowOf(10), -1);

  // The start is a day later than now, and the result stops at zero instead of going negative. A
  // start of 0 means none is known and gives empty text.
  EXPECT_EQ(ElapsedText(NowUTC() + 1, NowUTC()), "0:00") << "a start ahead of the clock";
  EXPECT_EQ(ElapsedText(0, NowUTC()), "");
}

TEST_F(ServerConsole, DisconnectUserAsksAndSendsTheRequestForTheChosenSession) {
  Connect(10, kConsoleBob, NowUTC());
  ASSERT_NO_FATAL_FAILURE(Open());
  ClickPage(Form->tsConnections);
  QTreeWidget* view = Form->lvConnections;
  // Nothing selected: the menu's item says what is missing.
  view->clearSelection();
  // Selection and current item are separate in Qt, and either could count as the chosen user, so
  // both are cleared.
  view->setCurrentItem(nullptr);
  // Five pixels above the bottom edge, which is below the single row, so the right-click does not
  // select it.
  const QPoint below(20, view->viewport()->height() - 5);
  QMenu* menu = RightClick(view, Form->connectionsPopup, below);
  ASSERT_TRUE(menu);
  std::string box;
  // Queued before the menu item is chosen, because the box opens and closes within the Return key
  // press.
  AnswerNextModal([&box](QDialog& d) {
    box = static_cast<QMessageBox&>(d).text().toStdString();
    return static_cast<int>(QMessageBox::Ok);
  });
  Choose(menu, Form->miConnectionsDisconnect);
  EXPECT_EQ(box, "Select a user to disconnect");
  EXPECT_TRUE(SentOf(opUserCommandSend).empty());

  // Bob's row: No sends nothing, Yes sends the request for his session.
  const QPoint row = view->visualItemRect(view->topLevelItem(0)).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
  // No comes first. The single request found after both rounds then shows that No sent nothing,
  // and the text left in box is that of the second question.
  for (int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
    menu = RightClick(view, Form->connectionsPopup, row);
    ASSERT_TRUE(menu);
    AnswerNextModal([&box, answer](QDialog& d) {
      box = static_cast<QMessageBox&>(d).text().toStdString();
      return answer;
    });
    Choose(menu, Form->miConnectionsDisconnect);
  }
  EXPECT_EQ(box, "Disconnect Bob Baker [bob], Research, bob@127.0.0.1 from Corvallumen Browser server?");
  const auto sent = SentOf(opUserCommandSend);
  ASSERT_EQ(sent.size(), 1u);
  TUserCommandBlob command;
  ASSERT_TRUE(ReadConsoleRecord((*sent[0])->GetStr(), command));
  EXPECT_EQ(command.Kind, 5u);
  // 77 is the client's own SessionHandle. The recipient is Bob's session 10 and not his user id 3,
  // since a user is disconnected by connection.
  EXPECT_EQ(command.SenderSession, 77u);
  EXPECT_EQ(command.RecipientList(), std::vector<int32_t>{10});
}

TEST_F(ServerConsole, StatusListKeepsTheLastThousandLinesAndCopiesThemWithTheirTimes) {
  ASSERT_NO_FATAL_FAILURE(Open());
  TServerStatus& log = Client.ServerStatus;
  const double t0 = NowUTC();
  for (int i = 0; i < 1001; ++i) log.Add({static_cast<uint32_t>(i % 7), "line " + std::to_string(i), t0 + i / 86400.0});
  QListWidget* list = Form->lbHistory;
  ASSERT_EQ(list->count(), 1000);
  EXPECT_EQ(Form->StatusProxy().RowText(0), "line 1") << "the oldest went";
  EXPECT_EQ(Form->StatusProxy().RowText(999), "line 1000");
  // An index past the end gives a message as text, so a caller gets a string here too.
  EXPECT_EQ(Form->StatusProxy().RowText(1000), "Out of range index 1000");
  EXPECT_EQ(TStatusProxy::KindColour(3), QColor(0xFF, 0, 0)) << "0x0000FF is red";
  EXPECT_EQ(TStatusProxy::KindColour(0x13 & 0x0F), TStatusProxy::KindColour(3));
  EXPECT_FALSE(TStatusProxy::KindColour(7).isValid());

  // Ctrl+A, then Ctrl+C on the list: every line with its local time.
  Activate();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
  const std::string copied = QApplication::clipboard()->text().toStdString();
  const std::string first = FormatLocalDateTime("ddmmmyyyy hh:nn:ss", t0 + 1 / 86400.0) + "\tline 1\r\n";
  EXPECT_EQ(copied.substr(0, first.size()), first);
  EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 1000);
  EXPECT_EQ(copied.substr(copied.size() - 12), "\tline 1000\r\n");
  // One line selected by a click, copied alone; Delete empties the log.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), first);
  QTest::keyClick(list, Qt::Key_Delete);
  // Delete empties the client's log itself, and the list then follows it down to no rows.
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(list->count(), 0);
}

// Rows drawn from the log: a kind-3 line in red with its time; kind 0x13 in
// the same colour without a time.
TEST_F(ServerConsole, StatusRowsAreDrawnInTheKindsColourWithOrWithoutTheirTime) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Client.ServerStatus.Add({3, "failed", NowUTC()});
  Client.ServerStatus.Add({0x13, "failed quietly", NowUTC()});
  QListWidget* list = Form->lbHistory;
  ASSERT_EQ(list->count(), 2);
  // Red pixels in a horizontal band of the row.
  auto redIn = [list](int row, int from, int to) {
    const QRect r = list->visualItemRect(list->item(row));
    const QImage image = list->viewport()->grab(QRect(r.left() + from, r.top(), to - from, r.height())).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 150 && c.green() < 90 && c.blue() < 90) ++count;
      }
    return count;
  };
  // The time is looked for from 24 to 84 pixels and the text from 84 to 200.
  EXPECT_GT(redIn(0, 24, 84), 0) << "the time";
  EXPECT_GT(redIn(0, 84, 200), 0) << "the text";
  // Kind 0x13 has the same low four bits as 3 and so the same red. An empty time band also shows
  // that the text keeps its column and does not move left.
  EXPECT_EQ(redIn(1, 24, 84), 0) << "no time";
  EXPECT_GT(redIn(1, 84, 200), 0);
}

TEST_F(ServerConsole, BackupPageOnlyForAdministratorsAboveProtocolElevenAndTheCaption) {
  struct TCase {
    uint16_t Build;
    bool Administrator;
    bool Shown;
  };
  // Builds 12 and 11 lie on either side of the limit with the same administrator. Build 29 is well
  // above it, so there the page can be missing just because the user is no administrator.
  for (const TCase& c : {TCase{12, true, true}, TCase{11, true, false}, TCase{29, false, false}}) {
    SCOPED_TRACE("build " + std::to_string(c.Build) + (c.Administrator ? " administrator" : " user"));
    Client.ServerInfo.Build = c.Build;
    Client.User.Id = c.Administrator ? kConsoleAdmin : kConsoleBob;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Form->pcServer->isTabVisible(Form->pcServer->indexOf(Form->tsBackup)), c.Shown);
    EXPECT_EQ(Form->pcServer->currentWidget(), Form->tsStatus);
    // Open builds the new form before the assignment would free the old one; resetting here keeps
    // two consoles from existing at once.
    Form.reset();
  }
  ASSERT_NO_FATAL_FAILURE(Open());
  // The days are counted by local calendar date, not in blocks of 24 hours. With a start 2.25 days
  // back, now at 46370.50 gives 46368.25 and 2 days, but now at 46370.10 gives 46367.85 and 3.
  EXPECT_EQ(Form->windowTitle().toStdString(),
            "Lab server - started " + FormatLocalDateTime("dddd ddmmmyyyy hh:nn:ss", Client.ServerInfo.Time) + " (" +
                std::to_string(static_cast<int>(std::floor(UTCToLocal(NowUTC())) -
                                                std::floor(UTCToLocal(Client.ServerInfo.Time)))) +
                " days ago)");
  Client.ServerInfo.Time = NowUTC() + 3;  // a clock ahead: never negative
  Form->UpdateConsoleCaption();
  EXPECT_NE(Form->windowTitle().toStdString().find("(0 days ago)"), std::string::npos);
}

// The File menu through the menu bar: Close Server asks first (No sends
// nothing), Hide and minimising hide the console.
TEST_F(ServerConsole, FileMenuClosesTheServerOnlyAfterYesAndHides) {
  ASSERT_NO_FATAL_FAILURE(Open());
  auto choose = [this](QAction* item) {
    // A message box from the previous choice may have taken the activation, so it is restored
    // before the menu bar is used.
    Activate();
    QMenuBar* bar = Form->menuBar();
    // The menu is found by its object name, and its title is then located through the action that
    // stands for it in the bar.
    auto* file = bar->findChild<QMenu*>("miFile");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([file] { return QApplication::activePopupWidget() == file; }));
    ASSERT_NO_FATAL_FAILURE(Choose(file, item));
  };
  std::string question;
  // As with disconnecting, No goes first, so the one opServerClose request counted afterwards
  // belongs to Yes.
  for (int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
    AnswerNextModal([&question, answer](QDialog& box) {
      question = static_cast<QMessageBox&>(box).text().toStdString();
      return answer;
    });
    ASSERT_NO_FATAL_FAILURE(choose(Form->miFileClose));
  }
  EXPECT_EQ(question, "Close down the remote Corvallumen Browser server?");
  EXPECT_EQ(SentOf(opServerClose).size(), 1u);
  // No answer is queued for this item: the time sync request is expected to go out without a
  // question.
  ASSERT_NO_FATAL_FAILURE(choose(Form->miFileTimeSync));
  EXPECT_EQ(SentOf(opTimeSync).size(), 1u);

  ASSERT_NO_FATAL_FAILURE(choose(Form->miFileHide));
  EXPECT_FALSE(Form->isVisible());
  Form->show();
  Form->showMinimized();
  // The form hides in reaction to the change of window state, which may take a turn of the event
  // loop, so the test waits instead of checking at once.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->isVisible(); })) << "minimising hides it";
}

TEST_F(ServerConsole, RestoreDialogSortsBackupsByTimeAndAnswersWithTheChosenOne) {
  auto add = [this](int32_t id, double time, uint32_t origin, int32_t user, uint32_t size) {
    auto b = std::make_unique<TServerBackup>();
    b->Id = id;
    b->Time = time;
    b->Origin = origin;
    b->UserId = user;
    b->Size = size;
    b->BackupFile = "b" + std::to_string(id) + ".dat";
    Client.Backups.Merge(std::move(b));
  };
  const double day = 46370.0;
  ASSERT_NO_FATAL_FAILURE(Open());
  ClickPage(Form->tsBackup);
  // The rows are copied out while the dialog is open and checked after it has gone. ASSERT cannot
  // be used inside the answer function either, because that returns a value.
  std::vector<std::vector<std::string>> rows;
  std::string box;
  // This function runs while the restore dialog is open, so the button click below returns after
  // everything in it is done. The boxes the dialog opens get their own answers, queued from
  // inside.
  AnswerNextModal([&](QDialog& d) {
    auto& dialog = static_cast<TRestoreBackupForm&>(d);
    // The list arrives once the dialog has started it, out of time order.
    add(1, day + 0.5, boUser, kConsoleBob, 3 * 1048576 + 524288);
    // 1048576 / 100 is 10485 bytes, shown as 0.01 Mb; the backup above it is three and a half
    // megabytes. The times 0.5, 0.1 and 0.3 must come out as ids 2, 3, 1.
    add(2, day + 0.1, boScheduled, 0, 1048576 / 100);
    add(3, day + 0.3, boConsole, 0, 0);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Restore Server Backup");
    QTreeWidget* view = dialog.lvBackups;
    for (int r = 0; r < view->topLevelItemCount(); ++r)
      rows.push_back({view->topLevelItem(r)->text(0).toStdString(), view->topLevelItem(r)->text(1).toStdString(),
                      view->topLevelItem(r)->text(2).toStdString()});
    // Nothing selected, then the middle row, restored with Yes.
    AnswerNextModal([&box](QDialog& b) {
      box = static_cast<QMessageBox&>(b).text().toStdString();
      return int(QMessageBox::Ok);
    });
    QTest::mouseClick(dialog.btnRestore, Qt::LeftButton);
    EXPECT_EQ(box, "Select a backup to restore");
    // Row 1 is the second by time, which is the backup with id 3.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->topLevelItem(1)).center());
    AnswerNextModal(int(QMessageBox::Yes));
    QTest::mouseClick(dialog.btnRestore, Qt::LeftButton);
    // Hands back the result the dialog already has, so the Restore click decides the outcome and
    // not this function.
    return dialog.result();
  });
  QTest::mouseClick(Form->btnRestoreBackup, Qt::LeftButton);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{FormatLocalDateTime("dddd ddmmmyyyy hh:nn", day + 0.1),
                                               "Scheduled backup", "0.01 Mb"}));
  EXPECT_EQ(rows[1][1], "Console operator");
  EXPECT_EQ(rows[1][2], "") << "no size, no text";
  // A backup made by a user is labelled with that user's full name from the client's list; the
  // other two origins have fixed texts.
  EXPECT_EQ(rows[2][1], "Bob Baker");
  EXPECT_EQ(rows[2][2], "3.50 Mb");
  const auto sent = SentOf(opBackupRestore);
  ASSERT_EQ(sent.size(), 1u);
  // The request carries the backup's id. The chosen row was number 1 and the id is 3, so sending
  // the row number by mistake would fail here.
  EXPECT_EQ((*sent[0])->GetI32(), 3) << "the console operator's backup, second by time";
}

}  // namespace
