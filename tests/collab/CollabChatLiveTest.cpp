// The collaboration window in the assembled main window, logged on as
// "admin" to its own server with the work project "Optics" open; "bob" (a
// live client of his own) has Optics open too, "carol" another project.
// Everything the window does is reached by real clicks and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextCursor>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QTabBar>
#include <QTabWidget>

#include "CollabChatWindow.h"
#include "LoggedOnWindowTest.h"
#include "MailComposers.h"
#include "browser/ports/CollabWindowPort.h"
#include "collab/CollabForum.h"
#include "collab/CollabQuickShare.h"
#include "collab/FToDoTask.h"
#include "collab/FUserCollab.h"
#include "core/HookIds.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectAccessRule.h"
#include "core/records/ResourceFields.h"
#include "core/records/UserCommand.h"
#include "rpc/BrowserClient.h"
#include "server/RecordBlobs.h"
#include "testsupport/LiveClient.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/sound/obeeper.h"
#include "workspace/FResourceProps.h"

namespace {

// Adds bob's live client and the ids of the two projects to the base fixture, which supplies the
// window, the admin and carol clients and the sound record. Most tests start with MeetInOptics,
// let bob send commands over his own connection, and then wait for the window to show the result,
// since everything travels through the server.
class CollabChatLive : public TCollabChatWindowTest {
 protected:
  CollabChatLive() : TCollabChatWindowTest("collab-chat") {}

  // Bob's connection belongs to this class, so it is closed here, before the base class takes down
  // what it set up itself.
  void TearDown() override {
    Bob.Disconnect();
    TCollabChatWindowTest::TearDown();
  }

  // Optics with bob in it, Other with carol in it; the window on Optics.
  void MeetInOptics() {
    // A fatal failure inside a helper returns from that helper alone; the macro makes this
    // function stop as well.
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithOpticsAndOther(Optics, Other));
    ASSERT_TRUE(Bob.ConnectAndLogon(Address(), "bob", "pw"));
    ASSERT_TRUE(Carol.ConnectAndLogon(Address(), "carol", "pw"));
    // Both accounts get their access before they open the projects below.
    ASSERT_TRUE(Admin.Grant(Bob.UserId, Optics, pcProjectAccess, prAll));
    ASSERT_TRUE(Admin.Grant(Carol.UserId, Other, pcProjectAccess, prAll));
    ASSERT_TRUE(OpenProject(Optics));
    Bob.Api.OpenProject(Optics, 0x02);
    Carol.Api.OpenProject(Other, 0x02);
    // Waits for the count and for the list, as the two are separate. The tests rely on this and
    // look up the rows of bob and carol without waiting again.
    ASSERT_TRUE(RunUntil([&] { return Form()->VisitorCount() == 2 && Form()->chklbGlobalUsers->count() == 2; }))
        << "bob and carol are visitors";
  }

  // A click on the row, then Space: the row's tick changes.
  void ToggleTick(QListWidget* list, int row) {
    // Item views take mouse events on their viewport, and visualItemRect is in its coordinates.
    // The click makes the row current, which is the row Space then acts on.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    QTest::keyClick(list, Qt::Key_Space);
  }
  // Sen&d, answering the information box a refusal shows; its text or "".
  std::string Send() {
    std::string shown;
    // Registered before the click, which blocks while a box is open. If the message is accepted no
    // box appears, and the unused answer is cleared below because it refers to the local string.
    AnswerNextModal([&shown](QDialog& box) {
      if (auto* message = qobject_cast<QMessageBox*>(&box)) shown = message->text().toStdString();
      return static_cast<int>(QMessageBox::Ok);
    });
    QTest::mouseClick(Form()->btnSendMessage, Qt::LeftButton);
    ProcessMessages();
    ClearModalAnswers();
    return shown;
  }
  // A command from bob to the window's session.
  void BobSends(uint32_t kind, const std::string& payload, uint32_t project = 0) {
    TUserCommandBlob command;
    command.Kind = kind;
    command.SenderSession = Bob.Api.SessionHandle;
    // The sole recipient is the window's own session, so carol receives none of the commands bob
    // sends here.
    command.SetRecipientList({static_cast<int32_t>(Window->Client()->SessionHandle)});
    command.Payload = payload;
    command.ProjectId = project;
    Bob.Api.UserCommandSend(RecordText(command));
  }
  // A line for the project room needs both arguments, the room kind and the project it belongs to.
  // With the defaults it is a line for All Users with project 0.
  void BobChats(const std::string& text, uint8_t room = TUserCollabForm::kAllUsersRoom, uint32_t project = 0) {
    TUserChat chat;
    chat.ChatText = text;
    chat.ChatKind = room;
    BobSends(1, RecordText(chat), project);
  }
  // The chat views' menu, opened as a right click on the view opens it.
  QMenu* OpenChatMenu(TURLRichEdit* view) {
    const QPoint at(10, 10);
    // The event is sent straight to the viewport with the local and the matching global position.
    // If the menu does not come up the result is null, which callers assert before they click in
    // it.
    QContextMenuEvent press(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &press);
    return RunUntil([&] { return Form()->menuChat->isVisible(); }) ? Form()->menuChat : nullptr;
  }

  testsupport::TLiveClient Bob;
  // Filled by MeetInOptics or by the test itself; 0 until then.
  int32_t Optics = 0, Other = 0;
};

TEST_F(CollabChatLive, MenuShowsTheVisitorsAndATickedLineReachesOnlyThoseTicked) {
  MeetInOptics();
  EXPECT_EQ(Count(kChatVisitorSound), 2) << "bob's and carol's arrivals while a project is open";
  OpenFromMenu();
  EXPECT_TRUE(Form()->windowTitle().startsWith("2 visitors - Project Collaboration - ")) << Form()->windowTitle().toStdString();
  EXPECT_EQ(Form()->ChatTabImage(), TUserCollabForm::kChatVisitorsImage);
  EXPECT_EQ(Window->CollabIcon(), 33) << "the status bar's collaboration area";
  QListWidget* users = Form()->chklbGlobalUsers;
  const int carol = RowOf(users, "carol");
  ASSERT_GE(carol, 0);
  // The rows start out ticked, so this one toggle takes carol out of the recipients and leaves
  // bob.
  ToggleTick(users, carol);
  ASSERT_EQ(users->item(carol)->checkState(), Qt::Unchecked);

  Type("hello");
  EXPECT_EQ(Send(), "");
  // The window does not echo its own line at once; it appears when the server sends it back, hence
  // the wait.
  ASSERT_TRUE(RunUntil([&] { return GlobalChat().contains("hello"); })) << "the server returns the line to its sender";
  // Anchored at both ends, so the view may hold nothing but this one line and its postscript. The
  // break is a single \n in the view, while bob receives the same text with \r\n.
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d admin> hello\n\\[P\\.S\\. Sent to bob only\\]$").match(GlobalChat()).hasMatch())
      << GlobalChat().toStdString();
  EXPECT_TRUE(Form()->memoMessage->toPlainText().isEmpty());
  // Both clients catch up first; otherwise carol's empty list might mean no more than that a line
  // is still on its way.
  ASSERT_TRUE(Bob.Sync());
  ASSERT_TRUE(Carol.Sync());
  EXPECT_EQ(ChatsOf(Bob), std::vector<std::string>{"hello\r\n[P.S. Sent to bob only]"});
  EXPECT_TRUE(ChatsOf(Carol).empty());

  // Every row ticked: the text goes unchanged.
  ToggleTick(users, carol);
  Type("to all");
  EXPECT_EQ(Send(), "");
  ASSERT_TRUE(Carol.Sync() && RunUntil([&] { return ChatsOf(Carol).size() == 1; }));
  EXPECT_EQ(ChatsOf(Carol).front(), "to all");
}

// The window holds the pages the program builds for it: a click on each tab
// shows its page, following the window's project.
TEST_F(CollabChatLive, TheWindowHoldsTheNoticeBoardQuickShareAndForumPages) {
  MeetInOptics();
  OpenFromMenu();
  QTabWidget* tabs = Form()->pcProjectCollab;
  struct TTab {
    TCollabPage page;
    const char* className;
  };
  for (const TTab& tab : {TTab{TCollabPage::NoticeBoard, "TCollabNoticeBoard"},
                          TTab{TCollabPage::QuickShare, "TCollabQuickShare"}, TTab{TCollabPage::Forum, "TCollabForum"}}) {
    // TabOf gives a negative index for a page without a tab, so it is checked before the index is
    // used for a click.
    const int index = Form()->TabOf(tab.page);
    ASSERT_GE(index, 0) << tab.className;
    // The class is compared by its name in the meta object, so one check serves three unrelated
    // page types.
    EXPECT_STREQ(Form()->Page(tab.page)->metaObject()->className(), tab.className);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
    EXPECT_EQ(tabs->currentWidget(), Form()->Page(tab.page)) << tab.className;
  }
  auto* quickShare = qobject_cast<TCollabQuickShare*>(Form()->Page(TCollabPage::QuickShare));
  ASSERT_NE(quickShare, nullptr);
  // Back to the chat page, to show that the tabs lead back as well as away.
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(Form()->TabOf(TCollabPage::Chat)).center());
  EXPECT_EQ(tabs->currentWidget(), Form()->Page(TCollabPage::Chat));
}

// A suite of its own: four thousand typed keys, which the test command runs
// only in the optimised build (scripts/sanitize.sh).
class CollabChatLimitsLive : public CollabChatLive {};

TEST_F(CollabChatLimitsLive, RefusedMessagesStayInTheMemo) {
  MeetInOptics();
  OpenFromMenu();
  const QString longest(4000, QChar('x'));
  struct TCase {
    bool untickAll;
    QString typed;
    std::string refusal;
  };
  // The length counts after trimming. The third text has 4005 typed characters and 4001 after
  // trimming, one too many; the fourth has 4004 and exactly 4000, which is accepted with an empty
  // refusal.
  const TCase cases[] = {
      {true, "hello", "No recipients ticked for this chat message"},
      {false, "   \t  ", "No message specified"},
      {false, "  " + longest + "y  ", "Message cannot exceed 4000 characters"},
      {false, "  " + longest + "  ", ""},
  };
  QListWidget* users = Form()->chklbGlobalUsers;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.refusal);
    // Toggles just the rows that are in the wrong state: ticked ones when all are to be unticked,
    // unticked ones otherwise. The second case thereby undoes what the first one did.
    for (int row = 0; row < users->count(); ++row)
      if ((users->item(row)->checkState() == Qt::Checked) == c.untickAll) ToggleTick(users, row);
    // A refused message stays in the memo, so the text of the case before has to go before typing.
    Form()->memoMessage->clear();
    Type(c.typed);
    EXPECT_EQ(Send(), c.refusal);
    EXPECT_EQ(Form()->memoMessage->toPlainText().isEmpty(), c.refusal.empty());
  }
  ASSERT_TRUE(Bob.Sync());
  // Four messages were tried and one accepted, so a count of one also shows that no refused
  // message went out.
  ASSERT_TRUE(RunUntil([&] { return ChatsOf(Bob).size() == 1; }));
  EXPECT_EQ(ChatsOf(Bob).front(), longest.toStdString()) << "exactly 4000 characters go, trimmed";
}

TEST_F(CollabChatLive, AProjectLineFlashesTheProjectRoomUntilItIsOpened) {
  MeetInOptics();
  OpenFromMenu();
  ASSERT_TRUE(Form()->rdoAllUsers->isChecked());
  // The room button becomes available some time after the project opens, so the test waits for it
  // before bob writes there.
  ASSERT_TRUE(RunUntil([&] { return Form()->rdoProjectUsers->isEnabled(); })) << "Optics is a work project";
  BobChats("in the project", TUserCollabForm::kProjectRoom, static_cast<uint32_t>(Optics));
  ASSERT_TRUE(RunUntil([&] { return Form()->memoOpenProjectChat->toPlainText().contains("bob> in the project"); }))
      << "stored with Optics, shown from its replica";
  // All Users is the room in view, so a line for the other room makes that room's button flash.
  EXPECT_EQ(Form()->FlashingButton(), Form()->rdoProjectUsers);
  // Bold and red mark the lit phase. The colour is read directly after bold was seen, before any
  // more messages are processed and the phase can change; the next wait then sees the unlit phase.
  ASSERT_TRUE(RunUntil([&] { return Form()->rdoProjectUsers->font().bold(); }));
  EXPECT_EQ(Form()->rdoProjectUsers->palette().color(QPalette::WindowText), QColor(Qt::red));
  ASSERT_TRUE(RunUntil([&] { return !Form()->rdoProjectUsers->font().bold(); })) << "it flashes, on and off";
  // Opening the room has to end the flashing and also restore the plain font, whichever phase the
  // click falls in.
  QTest::mouseClick(Form()->rdoProjectUsers, Qt::LeftButton);
  EXPECT_TRUE(Form()->ProjectRoomShown());
  EXPECT_EQ(Form()->FlashingButton(), nullptr);
  EXPECT_FALSE(Form()->rdoProjectUsers->font().bold());
  EXPECT_EQ(Form()->lblUsers->text(), "Visitors (Current project)");
  auto* forum = qobject_cast<TCollabForum*>(Form()->Page(TCollabPage::Forum));
  ASSERT_NE(forum, nullptr);
  EXPECT_EQ(forum->lblForumTopics->text(), "Project Topics") << "the forum page names the room's topics too";
  // The project room has a visitor list of its own with bob alone in it; RowOf gives -1 for a name
  // that is not listed.
  EXPECT_EQ(RowOf(Form()->chklbProjectUsers, "bob"), 0);
  EXPECT_EQ(RowOf(Form()->chklbProjectUsers, "carol"), -1) << "carol is in another project";

  // An All Users line while the project room shows flashes "All Users".
  BobChats("everyone");
  ASSERT_TRUE(RunUntil([&] { return GlobalChat().contains("bob> everyone"); }));
  EXPECT_EQ(Form()->FlashingButton(), Form()->rdoAllUsers);
  QTest::mouseClick(Form()->rdoAllUsers, Qt::LeftButton);
  EXPECT_FALSE(Form()->ProjectRoomShown());
  EXPECT_EQ(Form()->lblUsers->text(), "Visitors (All Users chat room)");
  EXPECT_EQ(forum->lblForumTopics->text(), "Topics (All Users forum)");
}

TEST_F(CollabChatLive, ASecondAlertWhileTheBoxIsOpenIsDropped) {
  MeetInOptics();
  TUserAlert alert;
  alert.AlertKind = TUserCollabForm::kAllUsersRoom;
  std::vector<std::string> boxes;
  // This answer keeps the first box open while it processes messages, which lets the second alert
  // arrive in the middle of the first one's handling. Its text is recorded before that wait.
  AnswerNextModal([&](QDialog& box) {
    if (auto* message = qobject_cast<QMessageBox*>(&box)) boxes.push_back(message->text().toStdString());
    // The second alert arrives while this box is open.
    // (the first one's count comes after this box: the window heard it first)
    ProcessMessagesUntil([&] { return CommandsSeen >= 1; }, kLoggedOnWaitMs);
    return static_cast<int>(QMessageBox::Ok);
  });
  BobSends(3, RecordText(alert));
  BobSends(3, RecordText(alert));
  // Waits for both counts, so neither alert is still on its way when the number of boxes and
  // sounds is checked.
  ASSERT_TRUE(RunUntil([&] { return CommandsSeen >= 2 && !boxes.empty(); }));
  ProcessMessages();
  EXPECT_EQ(boxes, std::vector<std::string>{"Bob Baker has sent you a chat alert (All Users chat room)"});
  EXPECT_EQ(Count(kChatAlertSound), 1);
  EXPECT_TRUE(Form()->isVisible()) << "an alert shows the window";

  // Sending one: the alert to bob alone, its notice line to both.
  const size_t before = Bob.Api.Messages.size();
  QListWidget* users = Form()->chklbGlobalUsers;
  const int bob = RowOf(users, "bob");
  ASSERT_GE(bob, 0);
  // The menu is opened here by a context event without a mouse press, so the row is made current
  // by hand.
  users->setCurrentRow(bob);
  QMenu* menu = Form()->menuusers;
  const QPoint at = users->visualItemRect(users->item(bob)).center();
  QContextMenuEvent press(QContextMenuEvent::Mouse, at, users->viewport()->mapToGlobal(at));
  QApplication::sendEvent(users->viewport(), &press);
  ASSERT_TRUE(RunUntil([&] { return menu->isVisible(); }));
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(Form()->miUsersSendAlert).center());
  ASSERT_TRUE(RunUntil([&] { return GlobalChat().contains("admin> Sent chat alert to Bob Baker"); }));
  ASSERT_TRUE(Bob.Sync());
  bool alerted = false;
  for (size_t i = before; i < Bob.Api.Messages.size(); ++i) {
    TUserCommandBlob command;
    // The message code is tested first, so only user commands are parsed as such; kind 3 is the
    // alert, kind 1 the chat line that announces it.
    if (Bob.Api.Messages[i].Code == chUserCommand && LoadRecordText(Bob.Api.Messages[i].Text, command) &&
        command.Kind == 3)
      alerted = true;
  }
  EXPECT_TRUE(alerted);
  EXPECT_EQ(ChatsOf(Bob), std::vector<std::string>{"Sent chat alert to Bob Baker"});
}

TEST_F(CollabChatLive, UsersMenuActsOnTheRowUnderTheMouse) {
  MeetInOptics();
  OpenFromMenu();
  QListWidget* users = Form()->chklbGlobalUsers;
  QMenu* menu = Form()->menuusers;
  // The press has to be a real one because it is what selects the row. If the menu is not up after
  // it, the context event that would follow is sent as well.
  auto rightClick = [&](QPoint at) {
    QTest::mouseClick(users->viewport(), Qt::RightButton, {}, at);
    if (!menu->isVisible()) {
      QContextMenuEvent press(QContextMenuEvent::Mouse, at, users->viewport()->mapToGlobal(at));
      QApplication::sendEvent(users->viewport(), &press);
    }
    return RunUntil([&] { return menu->isVisible(); });
  };
  auto choose = [&](QAction* item) { QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center()); };
  // The last row: not the one the list's focus starts on.
  const int last = users->count() - 1;
  // With a single row the last would also be the first, and the check that the press moves the
  // selection would prove nothing.
  ASSERT_GT(last, 0);
  const QPoint onLast = users->visualItemRect(users->item(last)).center();
  {
    // The two menu items are tried one after the other on the same row. The composers opened by
    // the first are freed before the second starts.
    MailThroughOwnComposer(*Window);
    ASSERT_TRUE(rightClick(onLast));
    EXPECT_EQ(users->currentRow(), last) << "a right press chooses the row under the mouse";
    choose(Form()->miUsersSendEmail);
    EXPECT_TRUE(RunUntil([&] { return !OpenComposers(*Window).empty(); }))
        << "the main window completes the mail and hands it to the composer";
    FreeComposers(*Window);
  }
  bool editor = false;
  // Notes whether the dialog is the task editor and then rejects it. The click in choose returns
  // after that answer, so the flag can be checked without a wait.
  AnswerNextModal([&editor](QDialog& dialog) {
    editor = qobject_cast<TToDoTaskForm*>(&dialog) != nullptr;
    return static_cast<int>(QDialog::Rejected);
  });
  ASSERT_TRUE(rightClick(onLast));
  choose(Form()->miUsersAssignToDoTask);
  EXPECT_TRUE(editor) << "the new-task editor";
}

TEST_F(CollabChatLive, DoNotDisturbKeepsTheWindowDownAndTellsTheServer) {
  MeetInOptics();
  OpenFromMenu();
  QTest::mouseClick(Form()->chkbDoNotDisturb, Qt::LeftButton);
  // The click sets the flag by way of the server, so the test looks for it in the connection list
  // the window's client holds. The own entry is looked up anew at each try and may be missing,
  // hence the null test.
  ASSERT_TRUE(RunUntil([&] {
    const TEnumConnection* own = Window->Client()->Connections.FindBySession(Window->Client()->SessionHandle);
    return own && (own->StatusFlags & 2) != 0;
  })) << "the server keeps the flag in the connection list";
  // The window is hidden and the main window made active, so that a line which raised the window
  // or beeped would be noticed.
  Form()->hide();
  QApplication::setActiveWindow(Window.get());
  Sounds.clear();
  BobChats("quiet please");
  ASSERT_TRUE(RunUntil([&] { return GlobalChat().contains("bob> quiet please"); }));
  // The text reaches the view even while the window is hidden. Processing what is still queued
  // gives a late raise the chance to show before the check that there was none.
  ProcessMessages();
  EXPECT_FALSE(Form()->isVisible());
  EXPECT_EQ(Count("beep"), 0);

  // The box can be clicked only while its window shows, so the window comes up briefly to turn the
  // setting off.
  Form()->show();
  QTest::mouseClick(Form()->chkbDoNotDisturb, Qt::LeftButton);
  Form()->hide();
  QApplication::setActiveWindow(Window.get());
  BobChats("wake up");
  ASSERT_TRUE(RunUntil([&] { return GlobalChat().contains("bob> wake up"); }));
  EXPECT_TRUE(RunUntil([&] { return Form()->isVisible(); })) << "a line raises the window again";
  // The sounds were last cleared before the quiet line, so this one beep is the total for both
  // lines.
  EXPECT_EQ(Count("beep"), 1);
}

TEST_F(CollabChatLive, ChatMenuClearsTheProjectHistoryAndSizesTheText) {
  MeetInOptics();
  OpenFromMenu();
  ASSERT_TRUE(RunUntil([&] { return Form()->rdoProjectUsers->isEnabled(); }));
  // The room is opened before bob writes, so his line comes to the room in view and no button
  // starts to flash.
  QTest::mouseClick(Form()->rdoProjectUsers, Qt::LeftButton);
  BobChats("to be cleared", TUserCollabForm::kProjectRoom, static_cast<uint32_t>(Optics));
  TURLRichEdit* history = Form()->memoOpenProjectChat;
  ASSERT_TRUE(RunUntil([&] { return history->toPlainText().contains("bob> to be cleared"); }));
  EXPECT_EQ(Form()->FlashingButton(), nullptr) << "the line came to the room in view";

  std::string asked;
  // Yes is the consent to delete; the question is recorded so that its wording, with the project's
  // name, can be compared.
  AnswerNextModal([&asked](QDialog& box) {
    if (auto* message = qobject_cast<QMessageBox*>(&box)) asked = message->text().toStdString();
    return static_cast<int>(QMessageBox::Yes);
  });
  QMenu* menu = OpenChatMenu(history);
  ASSERT_TRUE(menu);
  EXPECT_TRUE(Form()->miSaveChatAsResource->isEnabled());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(Form()->miChatClear).center());
  EXPECT_EQ(asked, "Permanently clear chat history for project 'Optics'");
  // The view is not emptied by the click. The line goes when the deletion comes back from the
  // server, so this has to wait.
  ASSERT_TRUE(RunUntil([&] { return !history->toPlainText().contains("to be cleared"); }))
      << "the replica reports the server's deletion";

  // Text Size > Large: the server's copy of the user record brings the font.
  menu = OpenChatMenu(history);
  ASSERT_TRUE(menu);
  EXPECT_TRUE(Form()->miTextSizes[1]->isChecked()) << "no setting reads as Medium";
  // The first click lands on the entry that opens the submenu. The second goes to the submenu
  // itself, in its own coordinates, and has to wait until it is visible.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(Form()->miTextSize->menuAction()).center());
  ASSERT_TRUE(RunUntil([&] { return Form()->miTextSize->isVisible(); }));
  QTest::mouseClick(Form()->miTextSize, Qt::LeftButton, {},
                    Form()->miTextSize->actionGeometry(Form()->miTextSizes[2]).center());
  // One setting serves both rooms, so the two views must reach 10 points together.
  EXPECT_TRUE(RunUntil([&] { return history->font().pointSize() == 10 && Form()->memoGlobalChat->font().pointSize() == 10; }));
}

// Filed under a personal folder, the open project becomes a personal one:
// the window leaves its room for All Users and the room can no longer be chosen.
TEST_F(CollabChatLive, AProjectThatBecomesAPersonalOneClosesItsRoom) {
  MeetInOptics();
  OpenFromMenu();
  ASSERT_TRUE(RunUntil([&] { return Form()->rdoProjectUsers->isEnabled(); })) << "Optics is a work project";
  QTest::mouseClick(Form()->rdoProjectUsers, Qt::LeftButton);
  // Both asserts make sure the project room really is in view; otherwise finding All Users chosen
  // later would prove nothing.
  ASSERT_TRUE(Form()->ProjectRoomShown());
  ASSERT_FALSE(Form()->rdoAllUsers->isChecked());

  const int32_t personal = Window->Client()->User.PersonalFolderId;
  ASSERT_GT(personal, 0);
  // The folder keeps its id, name and kind; the new parent alone, the personal folder of the
  // window's user, is what makes the project personal.
  TEnumFolder moved;
  moved.Id = Optics;
  moved.ParentId = personal;
  moved.Name = "Optics";
  moved.Kind = fkProject;
  Admin.Api.FolderUpdate(RecordText(moved), 0, 1);
  // Bringing the admin client up to date first lets a refusal by the server show up among its
  // errors.
  ASSERT_TRUE(Admin.Sync());
  EXPECT_TRUE(Admin.Errors().empty());
  // The project is looked up again at each try, so the test sees the current record and copes with
  // a moment when there is none.
  ASSERT_TRUE(RunUntil([&] {
    const TEnumProject* project = Window->Client()->Projects.FindProject(Optics);
    return project && !IsWorkProject(*project);
  })) << "the server's record of Optics, now personal, reaches the window's client";
  EXPECT_TRUE(RunUntil([&] { return Form()->rdoAllUsers->isChecked(); })) << "back to All Users";
  EXPECT_FALSE(Form()->ProjectRoomShown());
  EXPECT_EQ(Form()->lblUsers->text().toStdString(), "Visitors (All Users chat room)");
  EXPECT_TRUE(Form()->memoGlobalChat->isVisible());
  EXPECT_FALSE(Form()->rdoProjectUsers->isEnabled()) << "a personal project has no room";
  // A click on the greyed button changes nothing.
  QTest::mouseClick(Form()->rdoProjectUsers, Qt::LeftButton);
  EXPECT_FALSE(Form()->ProjectRoomShown());
  EXPECT_TRUE(Form()->rdoAllUsers->isChecked());
}

TEST_F(CollabChatLive, SaveChatStoresTheHistoryAsAProjectResource) {
  MeetInOptics();
  OpenFromMenu();
  BobChats("worth keeping");
  ASSERT_TRUE(RunUntil([&] { return GlobalChat().contains("bob> worth keeping"); }));
  std::string offered;
  // The dialog is accepted after its fields were read. Each field text that starts with "Chat " is
  // followed by a semicolon, so the search for ".txt;" below matches an ending and not a .txt in
  // the middle.
  AnswerNextModal([&offered](QDialog& dialog) {
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>())
      if (field->text().startsWith("Chat ")) offered += field->text().toStdString() + ";";
    // A new category typed into the properties dialog's category box.
    auto* form = qobject_cast<TResourcePropertiesForm*>(&dialog);
    // An editable combo box has a line edit and one that is not returns null, so both the cast and
    // the line edit are tested. Selecting all makes the typed name replace what was there.
    if (form && form->cbCategory->lineEdit()) {
      form->cbCategory->lineEdit()->selectAll();
      QTest::keyClicks(form->cbCategory->lineEdit(), "Chats");
    }
    return static_cast<int>(QDialog::Accepted);
  });
  QMenu* menu = OpenChatMenu(Form()->memoGlobalChat);
  ASSERT_TRUE(menu);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(Form()->miSaveChatAsResource).center());
  EXPECT_NE(offered.find(".txt;"), std::string::npos) << "the dialog offers \"Chat <date>.txt\": " << offered;
  const TEnumResource* stored = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    // Peek may give null, for which the loop condition stops at once; the outer wait then tries
    // again until the upload is listed.
    const TEnumResources2* list = Window->Client()->Resources.Peek(Optics);
    for (int i = 0; list && i < list->Count(); ++i)
      if (const TEnumResource* r = list->GetItem(i); r->Description.rfind("Chat ", 0) == 0) stored = r;
    return stored != nullptr;
  })) << "uploaded to Optics";
  const std::string name = ResourceFileName(*stored);
  // The description holds the name without its extension, and the file name adds ".txt" to it.
  EXPECT_EQ(name, stored->Description + ".txt");
  EXPECT_EQ(name.rfind("Chat ", 0), 0u) << name;
}

TEST_F(CollabChatLive, AVisitorWhileNoProjectIsOpenShowsTheWindowAtTheNextProject) {
  // Sets the scene by hand instead of through MeetInOptics, because bob has to arrive while the
  // window has no project open.
  OpenLoggedOnWindow();
  ShowActiveWindow();
  // Recording starts before bob connects, so the count of 0 below covers his arrival.
  RecordSounds();
  ASSERT_TRUE(CloseProject());
  ASSERT_TRUE(Admin.ConnectAndLogon(Address(), "admin", "secret"));
  Optics = Admin.NewProject("Optics");
  ASSERT_TRUE(NamedAccount("bob", "Bob Baker"));
  ASSERT_TRUE(Bob.ConnectAndLogon(Address(), "bob", "pw"));
  ASSERT_TRUE(Admin.Grant(Bob.UserId, Optics, pcProjectAccess, prAll));
  Bob.Api.OpenProject(Optics, 0x02);
  ASSERT_TRUE(RunUntil([&] { return Form()->VisitorCount() == 1; }));
  // Handles what is still queued, so a window about to show itself would do so before the check
  // that it stays hidden.
  ProcessMessages();
  EXPECT_FALSE(Form()->isVisible()) << "not while no project is open";
  EXPECT_TRUE(Form()->ShowPending());
  EXPECT_EQ(Count(kChatVisitorSound), 0) << "no project is open";
  ASSERT_TRUE(OpenProject(Optics));
  // The postponed showing takes place when a project opens, and the window comes up minimized;
  // after that nothing is pending any more.
  EXPECT_TRUE(RunUntil([&] { return Form()->isVisible() && Form()->isMinimized(); }));
  EXPECT_FALSE(Form()->ShowPending());
}

// Other users' words are plain text; their links open a tab only when they
// lead to the web or mail, anything else only after a question.
TEST_F(CollabChatLive, OtherUsersTextIsPlainAndItsLinksOpenOnlyAsTheyShould) {
  MeetInOptics();
  OpenFromMenu();
  // The tags and the entity must appear in the view letter for letter; read as HTML they would
  // turn into bold text and a plain ampersand.
  BobChats("<b>bold</b> &amp; see http://127.0.0.1/x");
  ASSERT_TRUE(RunUntil([&] { return GlobalChat().contains("bob> <b>bold</b> &amp; see http://127.0.0.1/x"); }))
      << GlobalChat().toStdString();
  BobChats("try file:///etc/passwd or news:corvallumen.test");
  ASSERT_TRUE(RunUntil([&] { return GlobalChat().contains("news:corvallumen.test"); }));
  std::vector<std::string> opened;
  // Stands in for opening a tab: the link text is recorded and nothing is loaded.
  const THookEvent hook = MakeHookFn(&opened, &opened, [&opened](int32_t, intptr_t, const std::string& text) {
    opened.push_back(text);
  });
  MainHub()->AddHook(hkOpenURL, hook);
  struct TCase {
    const char* link;
    bool asks;
    bool opens;
  };
  // The three outcomes are opening at once, neither asking nor opening, and asking first. As the
  // question is answered with No, the news link must not open.
  const TCase cases[] = {{"http://127.0.0.1/x", false, true},
                         {"file:///etc/passwd", false, false},  // a file link from someone's words never opens
                         {"news:corvallumen.test", true, false}};
  TURLRichEdit* view = Form()->memoGlobalChat;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.link);
    opened.clear();
    bool asked = false;
    AnswerNextModal([&asked](QDialog&) {
      asked = true;
      return static_cast<int>(QMessageBox::No);
    });
    QTextCursor at(view->document());
    // Three characters past the start of the link puts the click inside it and not on its edge;
    // cursorRect then turns that text position into a point of the viewport.
    at.setPosition(static_cast<int>(view->toPlainText().indexOf(c.link)) + 3);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(at).center());
    // Gives a question or an opened link time to turn up before the unused answer is cleared and
    // the results are checked.
    ProcessMessages();
    ClearModalAnswers();
    EXPECT_EQ(asked, c.asks);
    EXPECT_EQ(!opened.empty(), c.opens);
    if (c.opens && !opened.empty()) {
      EXPECT_EQ(opened.front(), c.link);
    }
  }
  // The hook refers to the local vector, so it must be gone from the shared hub before the test
  // returns.
  MainHub()->RemoveHook(hook);
}

// Older servers have no notice board (protocol 13 and below) and no forum
// (22 and below): their pages lose their tabs; each tab keeps its own title
// and icon. The pages here stand for the ones the window is given.
TEST(CollabPages, TabsFollowTheServersProtocol) {
  const TCollabPage pages[] = {TCollabPage::NoticeBoard, TCollabPage::QuickShare, TCollabPage::Forum};
  for (TCollabPage page : pages)
    TUserCollabForm::SetPageFactory(page, [](TUserCollabForm& form, TBrowserClient&) { return new QWidget(&form); });
  struct TCase {
    uint16_t protocol;
    bool board, forum;
  };
  // The values lie on both sides of each limit: 13 and 14 for the notice board, 22 and 23 for the
  // forum.
  const TCase cases[] = {{13, false, false}, {14, true, false}, {22, true, false}, {23, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.protocol);
    TBrowserClient client;
    // Set before the form is built, so that the form already sees the protocol when it decides on
    // its tabs.
    client.ServerInfo.Build = c.protocol;
    TUserCollabForm form(client, {});
    form.show();
    EXPECT_EQ(form.TabOf(TCollabPage::NoticeBoard) >= 0, c.board);
    EXPECT_EQ(form.TabOf(TCollabPage::Forum) >= 0, c.forum);
    ASSERT_GE(form.TabOf(TCollabPage::QuickShare), 0);
    // Looked up again for each protocol, because a missing notice board or forum can shift the
    // position of the other tabs.
    const int quickShare = form.TabOf(TCollabPage::QuickShare);
    EXPECT_EQ(form.pcProjectCollab->tabText(quickShare), "QuickShare");
    EXPECT_FALSE(form.pcProjectCollab->tabIcon(quickShare).isNull());
    EXPECT_EQ(form.pcProjectCollab->tabText(form.TabOf(TCollabPage::Chat)), "Chat");
    EXPECT_FALSE(form.pcProjectCollab->tabIcon(form.TabOf(TCollabPage::Chat)).isNull());
  }
  for (TCollabPage page : pages) TUserCollabForm::SetPageFactory(page, nullptr);
  // With the factories reset the chat page alone is left, as the form makes that one itself.
  TBrowserClient client;
  TUserCollabForm bare(client, {});
  EXPECT_EQ(bare.pcProjectCollab->count(), 1) << "pages nobody builds have no tab";
}

// A's window with the chat of two users and the project room flashing,
// captured from the screen into test-artefacts (label xvfb).
class CollabChatOnDisplay : public CollabChatLive {};

TEST_F(CollabChatOnDisplay, ChatOfTwoUsersWithAFlashingRoom) {
  // Both variables must be set: one asks for the run, the other names the X server whose screen is
  // captured.
  if (!std::getenv("CV_ON_DISPLAY") || !std::getenv("DISPLAY")) GTEST_SKIP() << "runs on its own X server (label xvfb)";
  MeetInOptics();
  OpenFromMenu();
  Form()->resize(640, 420);
  Type("Has anyone measured the lens yet?");
  EXPECT_EQ(Send(), "");
  BobChats("Yes: 42.5 mm, see http://127.0.0.1/optics");
  // Both lines must be in the view first, because the count of dark pixels below is meant to cover
  // the two of them.
  ASSERT_TRUE(RunUntil([&] { return GlobalChat().contains("bob> Yes") && GlobalChat().contains("admin> Has"); }));
  BobChats("Notes are in the project chat", TUserCollabForm::kProjectRoom, static_cast<uint32_t>(Optics));
  ASSERT_TRUE(RunUntil([&] { return Form()->rdoProjectUsers->font().bold(); })) << "the project room flashes";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
  QApplication::processEvents();
  // qWait goes on processing events, so the window can paint. The flash runs on meanwhile, which
  // is why the lit phase is checked again before the capture.
  QTest::qWait(300);  // the display paints
  ASSERT_TRUE(Form()->rdoProjectUsers->font().bold()) << "still in its red phase";
  const QImage shot =
      Form()->screen()->grabWindow(Form()->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  // mkpath also succeeds when the folder is already there, so repeated runs need no clean-up.
  QDir().mkpath(QStringLiteral(CV_TEST_ARTEFACTS_DIR));
  ASSERT_TRUE(shot.save(QStringLiteral(CV_TEST_ARTEFACTS_DIR "/collaboration-chat.png"), "PNG"));

  // Counts the pixels of one widget that satisfy a test. Its rectangle is mapped to the form,
  // whose top left corner is the origin of the capture. QRect's bottom and right are the last row
  // and column inside, hence <=, and valid skips points beyond the image.
  auto count = [this, &shot](QWidget* part, const std::function<bool(QColor)>& wanted) {
    const QRect area(part->mapTo(Form(), QPoint(0, 0)), part->size());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (shot.valid(x, y) && wanted(QColor(shot.pixel(x, y)))) ++n;
    return n;
  };
  // Pure red (255, 0, 0) passes; white fails on green and blue, black on red. The margins leave
  // room for smoothed letter edges.
  auto red = [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
  // Black has lightness 0 and white 255. Pure red has 127 and is not taken for ink.
  auto ink = [](QColor c) { return c.lightness() < 100; };
  EXPECT_GT(count(Form()->rdoProjectUsers, red), 20) << "the room button is drawn red";
  // Shows that the red belongs to the flashing button alone and does not come from the way the
  // buttons are drawn in general.
  EXPECT_EQ(count(Form()->rdoAllUsers, red), 0);
  EXPECT_GT(count(Form()->memoGlobalChat, ink), 200) << "both users' lines are drawn";
  EXPECT_GT(count(Form()->chklbGlobalUsers, ink), 50) << "the visitors are listed";
}

}  // namespace
