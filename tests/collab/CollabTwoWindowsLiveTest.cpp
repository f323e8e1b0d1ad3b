// Chat between two whole main windows on one server: the administrator A in
// this process (the window with its own server, the work project "Optics"
// open), bob (B) in a window of a child process of this test program, logged
// on to A's server with Optics open, and carol (C), a live client with
// another project and no rights on Optics. B prints what his views show; A
// checks those lines and his own window. The two sides take turns through
// files in a handshake folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CollabChatWindow.h"
#include "PeerWindowProcess.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/session/flogonuser.h"
#include "collab/CollabForum.h"
#include "collab/CollabNoticeBoard.h"
#include "collab/CollabQuickShare.h"
#include "collab/FNewPost.h"
#include "collab/FUserCollab.h"
#include "core/HookIds.h"
#include "core/records/Permissions.h"
#include "core/records/UserCommand.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicasCached.h"
#include "server/RecordBlobs.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/ForumTVProxy.h"
#include "ui/adapters/ForumTopicMemoProxy.h"
#include "ui/controls/CQuickShareSlot.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/pictures/images.h"
#include "ui/sound/obeeper.h"

namespace {

using peerwindow::HandOver;
using peerwindow::HasShownLine;

// "address project handshake-folder" for the child process; unset in the parent.
constexpr const char* kPeerVariable = "CV_COLLAB_TWO_WINDOWS_PEER";

// What both windows do in their collaboration windows beyond typing.
class TCollabWindows : public TCollabChatWindowTest {
 protected:
  using TCollabChatWindowTest::TCollabChatWindowTest;

  // Sen&d; no box may come.
  void Send() {
    bool boxed = false;
    AnswerNextModal([&boxed](QDialog&) {
      boxed = true;
      return static_cast<int>(QMessageBox::Ok);
    });
    QTest::mouseClick(Form()->btnSendMessage, Qt::LeftButton);
    ProcessMessages();
    ClearModalAnswers();
    EXPECT_FALSE(boxed) << "the line was refused";
  }
  TCollabQuickShare* QuickShare() { return qobject_cast<TCollabQuickShare*>(Form()->Page(TCollabPage::QuickShare)); }
  // A click on the page's tab.
  void ShowPage(TCollabPage page) {
    QTabWidget* tabs = Form()->pcProjectCollab;
    const int index = Form()->TabOf(page);
    ASSERT_GE(index, 0);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
    ASSERT_EQ(tabs->currentWidget(), Form()->Page(page));
  }
  // Chooses an item of the users menu opened with a right click on the row.
  bool ChooseForRow(QListWidget* users, int row, QAction* item) {
    QMenu* menu = Form()->menuusers;
    const QPoint at = users->visualItemRect(users->item(row)).center();
    QTest::mouseClick(users->viewport(), Qt::RightButton, {}, at);
    if (!menu->isVisible()) {
      // The platform sends the menu event with the click only on some systems.
      QContextMenuEvent press(QContextMenuEvent::Mouse, at, users->viewport()->mapToGlobal(at));
      QApplication::sendEvent(users->viewport(), &press);
    }
    if (!RunUntil([&] { return menu->isVisible(); })) return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return RunUntil([&] { return !menu->isVisible(); });
  }

  TCollabForum* Forum() { return qobject_cast<TCollabForum*>(Form()->Page(TCollabPage::Forum)); }
  // The Forum page's tab, then "All Users": the community's forum, loaded.
  void ShowAllUsersForum() {
    ASSERT_NO_FATAL_FAILURE(ShowPage(TCollabPage::Forum));
    ASSERT_NE(Forum(), nullptr);
    QTest::mouseClick(Form()->rdoAllUsers, Qt::LeftButton);
    ASSERT_FALSE(Forum()->ProjectRoom());
    ASSERT_TRUE(RunUntil([&] { return Forum()->CurrentForum() && Forum()->CurrentForum()->IsComplete(); }));
  }
  // A click on the node of that title in the room's tree, once it is there.
  bool ClickForumNode(const QString& title) {
    QTreeWidget* tree = Forum()->CurrentTopicTree();
    QTreeWidgetItem* item = nullptr;
    if (!RunUntil([&] {
          const QList<QTreeWidgetItem*> found = tree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
          item = found.isEmpty() ? nullptr : found.front();
          return item != nullptr;
        }))
      return false;
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    return tree->currentItem() == item;
  }
  // The post form that the next click opens: typed into (the subject only
  // when given) and closed with its OK button; its caption is kept.
  void AnswerPostForm(const QString& subject, const QString& message, std::string& caption) {
    AnswerNextModal([subject, message, &caption](QDialog& dialog) {
      auto* form = qobject_cast<TNewPostForm*>(&dialog);
      if (!form) return static_cast<int>(QDialog::Rejected);
      caption = form->windowTitle().toStdString();
      if (!subject.isEmpty()) QTest::keyClicks(form->editSubject, subject);
      QTest::keyClicks(form->memoMessage, message);
      QTest::mouseClick(form->btnOk, Qt::LeftButton);
      return static_cast<int>(QDialog::Rejected);  // only used when OK was refused
    });
  }
};

// A shown text on one line, its line breaks as "\n".
std::string ShownOnOneLine(const QString& text) {
  QString out = text;
  return out.replace('\n', "\\n").toStdString();
}

// A forum tree as one line: each node's title, its children in braces.
std::string ForumTreeText(const QTreeWidgetItem* node) {
  std::string out = node->text(0).toStdString();
  if (node->childCount() == 0) return out;
  out += "{";
  for (int i = 0; i < node->childCount(); ++i) out += (i ? ", " : "") + ForumTreeText(node->child(i));
  return out + "}";
}
std::string ForumTreeText(const QTreeWidget* tree) {
  std::string out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) out += (i ? ", " : "") + ForumTreeText(tree->topLevelItem(i));
  return out;
}
// A forum view on one line, without the marks of posts new to its reader.
std::string ForumViewText(const TURLRichEdit* view) { return ShownOnOneLine(view->toPlainText().remove("[NEW]")); }

// What the forum test types: a topic, a sub-topic with its opening text, a reply.
constexpr const char* kForumTopic = "Optics";
constexpr const char* kForumSubTopic = "Lens mounts";
constexpr const char* kForumOpening = "Bayonet or screw?";
constexpr const char* kForumReply = "Bayonet, see the drawings";

class CollabTwoWindowsLive : public TCollabWindows {
 protected:
  CollabTwoWindowsLive() : TCollabWindows("collab-two-windows") {}
  void TearDown() override {
    // A failure anywhere: what B's window said, for the cause.
    if (HasFailure()) {
      Bob.Stop();
      std::printf("B's window said:\n%s\n", Bob.Process.readAll().constData());
    }
    TCollabWindows::TearDown();
  }
  bool BobEnded() { return Bob.Ended(); }
  // B's window runs the child test of that name.
  void StartBob(int32_t project, const std::string& childTest) {
    Bob.Start(kPeerVariable, "127.0.0.1:" + std::to_string(Port) + " " + std::to_string(project) + " " + Handshake,
              QString::fromStdString("CollabTwoWindowsLiveChild." + childTest));
  }
  // A's window on Optics (Other made too, the accounts of bob and carol),
  // then B's window started on Optics with every right there.
  void OpenOpticsAndStartBob(const std::string& childTest) {
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithOpticsAndOther(Optics, Other));
    ASSERT_TRUE(OpenProject(Optics));
    Handshake = testsupport::NewTempFolder("collab-two-windows-handshake");
    {
      testsupport::TLiveClient bob;
      ASSERT_TRUE(bob.ConnectAndLogon(Address(), "bob", "pw"));
      // B's window shows Optics' panes too, and he shares through its QuickShare slots.
      for (uint8_t category = 0; category < pcCategoryCount; ++category)
        ASSERT_TRUE(Admin.Grant(bob.UserId, Optics, category, prAll));
    }
    StartBob(Optics, childTest);
    ASSERT_TRUE(Bob.Process.waitForStarted(10000));
  }
  // C logs on and opens Other, where he has every right (none on Optics).
  void CarolOpensOther() {
    ASSERT_TRUE(Carol.ConnectAndLogon(Address(), "carol", "pw"));
    ASSERT_TRUE(Admin.Grant(Carol.UserId, Other, pcProjectAccess, prAll));
    Carol.Api.OpenProject(Other, 0x02);
  }
  // Waits for B's file of that name; false when B ended first.
  bool AwaitBob(const char* name) { return Bob.Await(Handshake, name); }
  peerwindow::TPeerProcess Bob;
  std::string Handshake;
  int32_t Optics = 0, Other = 0;
};

// A opens Optics, then B comes; C logs on later. A ticks B alone for
// "hello"; a line in Optics' room flashes B's room button while B shows All
// Users; B's alert, sent twice fast, reaches A once; B's "Do not disturb"
// shows on A's list and keeps B's window down until he unticks it; A's
// notice reaches B's Noticeboard page; B's QuickShare paste reaches A's slot
// and B's "Clear" empties it again.
TEST_F(CollabTwoWindowsLive, ChatNoticeAndQuickShareBetweenTwoWindows) {
  ASSERT_NO_FATAL_FAILURE(OpenOpticsAndStartBob("TalksWithA"));
  QListWidget* users = Form()->chklbGlobalUsers;
  ASSERT_TRUE(RunUntil([&] { return Form()->VisitorCount() == 1 && RowOf(users, "(bob)") >= 0; }))
      << "B's window opens Optics";
  EXPECT_EQ(Count(kChatVisitorSound), 1);
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu());
  EXPECT_TRUE(Form()->windowTitle().startsWith("1 visitors - Project Collaboration - "))
      << Form()->windowTitle().toStdString();
  EXPECT_EQ(Form()->ChatTabImage(), TUserCollabForm::kChatVisitorsImage);
  ASSERT_TRUE(AwaitBob("ready")) << "B's collaboration window";

  ASSERT_NO_FATAL_FAILURE(CarolOpensOther());
  ASSERT_TRUE(RunUntil([&] { return RowOf(users, "(carol)") >= 0; }));
  const int carol = RowOf(users, "(carol)");
  QTest::mouseClick(users->viewport(), Qt::LeftButton, {}, users->visualItemRect(users->item(carol)).center());
  QTest::keyClick(users, Qt::Key_Space);
  ASSERT_EQ(users->item(carol)->checkState(), Qt::Unchecked);
  Type("hello");
  Send();
  ASSERT_TRUE(RunUntil([&] { return GlobalChat().contains("admin> hello"); })) << "A's own copy";

  // A line in Optics' room while B shows All Users.
  ASSERT_TRUE(RunUntil([&] { return Form()->rdoProjectUsers->isEnabled(); }));
  QTest::mouseClick(Form()->rdoProjectUsers, Qt::LeftButton);
  ASSERT_TRUE(Form()->ProjectRoomShown());
  Type("notes are in the project room");
  Send();
  ASSERT_TRUE(RunUntil([&] { return ProjectChat().contains("admin> notes are in the project room"); }));
  QTest::mouseClick(Form()->rdoAllUsers, Qt::LeftButton);

  // B's two alerts: the second comes while the first one's box is open.
  const int before = CommandsSeen;
  std::vector<std::string> boxes;
  AnswerNextModal([&](QDialog& box) {
    if (auto* message = qobject_cast<QMessageBox*>(&box)) boxes.push_back(message->text().toStdString());
    // The window heard the first alert before the counting hook: the other
    // three commands (its notice line, the second alert, its line) come now.
    ProcessMessagesUntil([&] { return CommandsSeen >= before + 3; }, kLoggedOnWaitMs);
    return static_cast<int>(QMessageBox::Ok);
  });
  HandOver(Handshake, "lines-sent");
  ASSERT_TRUE(RunUntil([&] { return (!boxes.empty() && CommandsSeen >= before + 4) || BobEnded(); }) && !boxes.empty())
      << "B's alerts";
  ProcessMessages();
  EXPECT_EQ(boxes, std::vector<std::string>{"Bob Baker has sent you a chat alert (All Users chat room)"});
  EXPECT_EQ(Count(kChatAlertSound), 1);
  EXPECT_TRUE(RunUntil([&] { return GlobalChat().count("bob> Sent chat alert to The Administrator") == 2; }))
      << ShownOnOneLine(GlobalChat());

  // B's "Do not disturb": icon 53 on his row; A's line then leaves his window down.
  ASSERT_TRUE(AwaitBob("quiet")) << "B's Do not disturb";
  const QImage doNotDisturb = ProjectImages().Icon(53).pixmap(ProjectImages().ImageSize()).toImage();
  EXPECT_TRUE(RunUntil([&] {
    const int bob = RowOf(users, "(bob)");
    return bob >= 0 && users->item(bob)->icon().pixmap(ProjectImages().ImageSize()).toImage() == doNotDisturb;
  })) << "A's list shows B's flag";
  Type("are you there");
  Send();
  ASSERT_TRUE(RunUntil([&] { return GlobalChat().contains("admin> are you there"); }));
  // B unticks it: the plain icon again, and the next line brings his window up.
  ASSERT_TRUE(AwaitBob("awake")) << "B's Do not disturb off";
  EXPECT_TRUE(RunUntil([&] {
    const int bob = RowOf(users, "(bob)");
    return bob >= 0 && users->item(bob)->icon().pixmap(ProjectImages().ImageSize()).toImage() != doNotDisturb;
  }));
  Type("wake up");
  Send();

  // A's notice, typed in his window's Noticeboard page and applied: B's window shows it.
  ASSERT_NO_FATAL_FAILURE(ShowPage(TCollabPage::NoticeBoard));
  auto* notice = qobject_cast<TCollabNoticeBoard*>(Form()->Page(TCollabPage::NoticeBoard));
  ASSERT_NE(notice, nullptr);
  QTest::mouseClick(notice->btnEdit, Qt::LeftButton);
  TURLRichEdit* edit = notice->richNoticeBoard;
  ASSERT_FALSE(edit->isReadOnly());
  QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, "Lens tests on Friday");
  QTest::mouseClick(notice->btnApply, Qt::LeftButton);
  EXPECT_TRUE(edit->isReadOnly());

  // B pastes text into Optics' QuickShare slot 1: A's slot shows it; B's
  // "Clear" empties it on both.
  ASSERT_NO_FATAL_FAILURE(ShowPage(TCollabPage::QuickShare));
  QTest::mouseClick(Form()->rdoProjectUsers, Qt::LeftButton);
  TQuickShareSlot& slot = *QuickShare()->ProjectSlots()[0];
  ASSERT_TRUE(AwaitBob("pasted")) << "B's paste";
  ASSERT_TRUE(RunUntil([&] { return slot.ResourceId() != 0; })) << "the server reports B's upload";
  EXPECT_EQ(slot.lblFilename->Caption().toStdString(), "Clipboard.txt");
  EXPECT_EQ(slot.lblImageAuthor->Caption().toStdString(), "From: Bob Baker");
  EXPECT_EQ(slot.lblPostedDate->text().left(5).toStdString(), "# 1: ");
  EXPECT_GT(slot.lblPostedDate->text().size(), 5) << "with the date";
  HandOver(Handshake, "paste-seen");
  EXPECT_TRUE(RunUntil([&] { return slot.ResourceId() == 0 || BobEnded(); }) && slot.ResourceId() == 0)
      << "B's Clear empties A's slot";

  bool passed = false;
  const std::string output = Bob.Output(passed);
  EXPECT_TRUE(passed) << "B's window:\n" << output;
  const std::vector<std::string> shown = peerwindow::ShownLines(output);
  EXPECT_TRUE(HasShownLine(shown, "All Users: \\d\\d:\\d\\d admin> hello\\\\n\\[P\\.S\\. Sent to bob only\\]")) << output;
  EXPECT_TRUE(HasShownLine(shown, "Optics room: .*admin> notes are in the project room")) << output;
  EXPECT_TRUE(HasShownLine(shown, "room button: flashing red and bold, then plain, until opened")) << output;
  EXPECT_TRUE(HasShownLine(shown, "All Users: .*bob> Sent chat alert to The Administrator.*")) << output;
  EXPECT_TRUE(HasShownLine(shown, "after a line with Do not disturb: hidden, no sound")) << output;
  EXPECT_TRUE(HasShownLine(shown, "after a line without it: shown, one sound")) << output;
  EXPECT_TRUE(HasShownLine(shown, "Noticeboard: Lens tests on Friday; last modified by The Administrator on [^<]+")) << output;
  EXPECT_TRUE(HasShownLine(shown, "QuickShare # 1 after Clear: \\(no data\\)")) << output;

  // C, untouched by "hello", got none of the lines.
  ASSERT_TRUE(Carol.Sync());
  EXPECT_TRUE(ChatsOf(Carol).empty());
}

// The forum between the windows: A names the All Users topic "Optics" in
// place in his Forum page; B sees it in his, chooses it and adds a sub-topic
// with "Add Sub-Topic"; A chooses that and answers with "Add Message". A, B
// and C (a client of another project, through the same views) end with the
// same tree and the same text of the sub-topic.
TEST_F(CollabTwoWindowsLive, ForumTopicSubTopicAndMessageBetweenTwoWindows) {
  ASSERT_NO_FATAL_FAILURE(OpenOpticsAndStartBob("ForumWithA"));
  ASSERT_TRUE(RunUntil([&] { return RowOf(Form()->chklbGlobalUsers, "(bob)") >= 0; })) << "B's window opens Optics";
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu());
  ASSERT_NO_FATAL_FAILURE(ShowAllUsersForum());
  ASSERT_TRUE(AwaitBob("ready")) << "B's Forum page";

  // The new topic's node, named in its editor.
  TCollabForum* forum = Forum();
  QTreeWidget* tree = forum->tvGlobalForumTopics;
  ASSERT_TRUE(tree->isVisible());
  Form()->activateWindow();
  QApplication::setActiveWindow(Form());
  QTest::mouseClick(forum->btnNewFolder, Qt::LeftButton);
  QLineEdit* editor = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (QLineEdit* open : tree->viewport()->findChildren<QLineEdit*>())
      if (open->isVisible()) editor = open;
    return editor != nullptr;
  })) << "the node's editor opens";
  editor->selectAll();
  QTest::keyClicks(editor, kForumTopic);
  QTest::keyClick(editor, Qt::Key_Return);
  ASSERT_TRUE(RunUntil([&] { return forum->CurrentForum()->FindTopicByTitle(kForumTopic) != nullptr; }))
      << "the topic is stored in the community's forum";
  HandOver(Handshake, "topic");

  // B's sub-topic: A chooses it and adds his message.
  ASSERT_TRUE(AwaitBob("sub-topic")) << "B's Add Sub-Topic";
  ASSERT_TRUE(ClickForumNode(kForumSubTopic)) << ForumTreeText(tree);
  ASSERT_TRUE(forum->btnNewReply->isVisible());
  EXPECT_EQ(forum->btnNewReply->text(), "Add Message");
  std::string caption;
  AnswerPostForm({}, kForumReply, caption);
  QTest::mouseClick(forum->btnNewReply, Qt::LeftButton);
  EXPECT_EQ(caption, "Add message");
  TURLRichEdit* view = forum->CurrentForumView();
  ASSERT_TRUE(RunUntil([&] { return view->toPlainText().contains(kForumReply); })) << ForumViewText(view);
  HandOver(Handshake, "message");

  const std::string treeA = ForumTreeText(tree), textA = ForumViewText(view);
  EXPECT_EQ(treeA, std::string(kForumTopic) + "{" + kForumSubTopic + "}");
  for (const char* part : {kForumSubTopic, kForumOpening, "by Bob Baker", kForumReply, "by The Administrator"})
    EXPECT_NE(textA.find(part), std::string::npos) << part << " in " << textA;
  bool passed = false;
  const std::string output = Bob.Output(passed);
  EXPECT_TRUE(passed) << "B's window:\n" << output;
  const std::vector<std::string> shown = peerwindow::ShownLines(output);
  auto has = [&shown](const std::string& line) { return std::find(shown.begin(), shown.end(), line) != shown.end(); };
  EXPECT_TRUE(has("forum tree after A's topic: " + std::string(kForumTopic))) << output;
  EXPECT_TRUE(has("forum tree: " + treeA)) << output;
  EXPECT_TRUE(has("forum text: " + textA)) << output;

  // C's client, through the views the window uses, on the community's forum;
  // without the window the view's heading names the community's folder, so
  // the texts are compared below it.
  auto belowHeading = [](const std::string& text) { return text.substr(std::min(text.find("\\n"), text.size())); };
  ASSERT_NO_FATAL_FAILURE(CarolOpensOther());
  Carol.Api.Users.SetActive(true);
  Carol.Api.Folders.SetActive(true);
  TForumPosts2* posts = nullptr;
  Carol.Api.ForumPosts.Acquire(forum->CurrentRoomProject(), posts);
  ASSERT_NE(posts, nullptr);
  {
    QTreeWidget carolsTree;
    TURLRichEdit carolsText;
    TForumTVProxy treeView(&carolsTree, &Carol.Api);
    TForumTopicMemoProxy textView(&carolsText, &Carol.Api);
    treeView.SetData(posts);
    textView.SetData(posts);
    const TForumPost* subTopic = nullptr;
    EXPECT_TRUE(RunUntil([&] {
      if (!posts->IsComplete() || !Carol.Api.Users.FindById(Admin.UserId)) return false;
      for (const auto& post : posts->Items())
        if (post->Title == kForumSubTopic) subTopic = post.get();
      if (subTopic) textView.ShowPost(subTopic->Id);
      return subTopic && ForumTreeText(&carolsTree) == treeA &&
             belowHeading(ForumViewText(&carolsText)) == belowHeading(textA);
    })) << "C's tree: " << ForumTreeText(&carolsTree) << "\nC's text: " << ForumViewText(&carolsText) << "\nA's text: " << textA;
    treeView.SetData(nullptr);
    textView.SetData(nullptr);
  }
  Carol.Api.ForumPosts.Release(posts);
}

// B's part, in a window of a child process of the test above: logs on to
// A's server as bob, opens Optics and the collaboration window from the
// Tools menu, and prints what it shows. Skipped on its own.
class CollabTwoWindowsLiveChild : public TCollabWindows {
 protected:
  CollabTwoWindowsLiveChild() : TCollabWindows("collab-two-windows-bob") {}
  void SetUp() override {
    const char* peer = std::getenv(kPeerVariable);
    if (!peer) GTEST_SKIP() << "started by CollabTwoWindowsLive only";
    std::istringstream words(peer);
    words >> ServerAddress >> Project >> Handshake;
    ASSERT_TRUE(testsupport::UseDataFolder(testsupport::NewTempFolder("collab-two-windows-bob")));
    CmdLine().SetArguments({"-server=" + ServerAddress});
  }
  // The window without a server of its own, logged on to A's as bob.
  void OpenBobsWindow() {
    peerwindow::AnswerRemoteLogon(ServerAddress, "bob", "pw");
    Window = std::make_unique<TBrowserForm>(peerwindow::RemoteWindowOptions());
    ASSERT_TRUE(RunUntil([&] { return Window->StartupContinued(); }));
    ASSERT_TRUE(RunUntil([&] { return State() == csLoggedOn; })) << Window->LastShownBox().Text;
    ASSERT_NO_FATAL_FAILURE(AwaitLastProject());
  }
  bool AwaitA(const char* name) {
    return RunUntil([&] { return FileExists(Handshake + "/" + name); });
  }
  static void Print(const std::string& line) { peerwindow::PrintShown(line); }
  bool Bold(QRadioButton* button) { return button->font().bold(); }
  bool Red(QRadioButton* button) { return button->palette().color(QPalette::WindowText) == QColor(Qt::red); }

  std::string ServerAddress, Handshake;
  int32_t Project = 0;
};

TEST_F(CollabTwoWindowsLiveChild, TalksWithA) {
  ASSERT_NO_FATAL_FAILURE(OpenBobsWindow());
  ASSERT_TRUE(OpenProject(Project)) << Window->LastShownBox().Text;
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  RecordSounds();
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu());
  ASSERT_TRUE(Form()->rdoAllUsers->isChecked());
  HandOver(Handshake, "ready");

  // A's line to bob alone, in the All Users view.
  ASSERT_TRUE(RunUntil([&] { return GlobalChat().contains("admin> hello"); }));
  Print("All Users: " + ShownOnOneLine(GlobalChat()));
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d admin> hello\n\\[P\\.S\\. Sent to bob only\\]$").match(GlobalChat()).hasMatch())
      << ShownOnOneLine(GlobalChat());

  // A's line in Optics' room: stored, shown from the replica; the room's
  // button flashes (on, off, on) until B opens the room.
  QRadioButton* room = Form()->rdoProjectUsers;
  ASSERT_TRUE(RunUntil([&] { return ProjectChat().contains("admin> notes are in the project room"); }));
  Print("Optics room: " + ShownOnOneLine(ProjectChat()));
  EXPECT_FALSE(Form()->ProjectRoomShown());
  EXPECT_EQ(Form()->FlashingButton(), room);
  const bool flashed = RunUntil([&] { return Bold(room) && Red(room); }) &&
                       RunUntil([&] { return !Bold(room) && !Red(room); }) &&
                       RunUntil([&] { return Bold(room) && Red(room); });
  QTest::mouseClick(room, Qt::LeftButton);
  const bool stopped = Form()->ProjectRoomShown() && Form()->FlashingButton() == nullptr && !Bold(room) && !Red(room);
  if (flashed && stopped) Print("room button: flashing red and bold, then plain, until opened");
  EXPECT_TRUE(flashed);
  EXPECT_TRUE(stopped);

  // Two alerts to A, fast, from the All Users room.
  QTest::mouseClick(Form()->rdoAllUsers, Qt::LeftButton);
  ASSERT_TRUE(AwaitA("lines-sent"));
  QListWidget* users = Form()->chklbGlobalUsers;
  const int admin = RowOf(users, "(admin)");
  ASSERT_GE(admin, 0);
  ASSERT_TRUE(ChooseForRow(users, admin, Form()->miUsersSendAlert));
  ASSERT_TRUE(ChooseForRow(users, admin, Form()->miUsersSendAlert));
  EXPECT_TRUE(RunUntil([&] { return GlobalChat().count("bob> Sent chat alert to The Administrator") == 2; }))
      << ShownOnOneLine(GlobalChat());
  Print("All Users: " + ShownOnOneLine(GlobalChat()));

  // "Do not disturb": the server keeps the flag; a line no longer brings
  // the window up.
  QTest::mouseClick(Form()->chkbDoNotDisturb, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] {
    const TEnumConnection* own = Window->Client()->Connections.FindBySession(Window->Client()->SessionHandle);
    return own && (own->StatusFlags & 2) != 0;
  }));
  Form()->hide();
  Window->activateWindow();
  QApplication::setActiveWindow(Window.get());
  Sounds.clear();
  HandOver(Handshake, "quiet");
  ASSERT_TRUE(RunUntil([&] { return GlobalChat().contains("admin> are you there"); }));
  ProcessMessages();
  const bool hidden = !Form()->isVisible();
  if (hidden && Sounds.empty()) Print("after a line with Do not disturb: hidden, no sound");
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(Sounds.empty());

  // Unticked again: the next line brings the window up, with its sound.
  Form()->show();
  QTest::mouseClick(Form()->chkbDoNotDisturb, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] {
    const TEnumConnection* own = Window->Client()->Connections.FindBySession(Window->Client()->SessionHandle);
    return own && (own->StatusFlags & 2) == 0;
  }));
  Form()->hide();
  Window->activateWindow();
  QApplication::setActiveWindow(Window.get());
  HandOver(Handshake, "awake");
  ASSERT_TRUE(RunUntil([&] { return GlobalChat().contains("admin> wake up"); }));
  const bool shown = RunUntil([&] { return Form()->isVisible(); });
  if (shown && Sounds.size() == 1) Print("after a line without it: shown, one sound");
  EXPECT_TRUE(shown);
  EXPECT_EQ(Sounds, std::vector<std::string>{"beep"});

  // A's notice, on B's Noticeboard page, with who changed it and when.
  ASSERT_NO_FATAL_FAILURE(ShowPage(TCollabPage::NoticeBoard));
  auto* notice = qobject_cast<TCollabNoticeBoard*>(Form()->Page(TCollabPage::NoticeBoard));
  ASSERT_NE(notice, nullptr);
  ASSERT_TRUE(RunUntil([&] {
    return notice->richNoticeBoard->toPlainText().trimmed() == "Lens tests on Friday" &&
           notice->lblLastModUser->text() == "The Administrator";
  })) << ShownOnOneLine(notice->richNoticeBoard->toPlainText());
  EXPECT_TRUE(notice->lblLastModUser->isVisible());
  Print("Noticeboard: " + notice->richNoticeBoard->toPlainText().trimmed().toStdString() + "; last modified by " +
        notice->lblLastModUser->text().toStdString() + " on " + notice->lblLastMod->text().toStdString());

  // Copied text, Ctrl+V on Optics' slot 1 (its properties taken as offered);
  // once A has seen it, "Clear", Yes.
  ASSERT_NO_FATAL_FAILURE(ShowPage(TCollabPage::QuickShare));
  QTest::mouseClick(Form()->rdoProjectUsers, Qt::LeftButton);
  ASSERT_TRUE(QuickShare()->ProjectRoom());
  TQuickShareSlot& slot = *QuickShare()->ProjectSlots()[0];
  auto* copied = new QMimeData;
  copied->setText("Focal lengths: 35, 50, 85 mm");
  QApplication::clipboard()->setMimeData(copied);
  AnswerNextModal([](QDialog&) { return static_cast<int>(QDialog::Accepted); });
  QApplication::setActiveWindow(Form());
  slot.setFocus();
  QTest::keyClick(&slot, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(RunUntil([&] { return slot.ResourceId() != 0; })) << "the upload stored";
  HandOver(Handshake, "pasted");
  ASSERT_TRUE(AwaitA("paste-seen"));
  std::string asked;
  AnswerNextModal([&asked](QDialog& box) {
    if (auto* message = qobject_cast<QMessageBox*>(&box)) asked = message->text().toStdString();
    return static_cast<int>(QMessageBox::Yes);
  });
  QTest::mouseClick(slot.lblQuickShareClear, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(asked, "Clear data in QuickShare # 1?");
  ASSERT_TRUE(RunUntil([&] { return slot.ResourceId() == 0; })) << "the list reports the deletion";
  Print("QuickShare # 1 after Clear: " + slot.pnlInner->text().toStdString());
}

// B's side of the forum: his Forum page in the All Users room shows A's
// topic; he adds a sub-topic to it, then shows A's message in it.
TEST_F(CollabTwoWindowsLiveChild, ForumWithA) {
  ASSERT_NO_FATAL_FAILURE(OpenBobsWindow());
  ASSERT_TRUE(OpenProject(Project)) << Window->LastShownBox().Text;
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu());
  ASSERT_NO_FATAL_FAILURE(ShowAllUsersForum());
  HandOver(Handshake, "ready");

  ASSERT_TRUE(AwaitA("topic"));
  TCollabForum* forum = Forum();
  QTreeWidget* tree = forum->CurrentTopicTree();
  ASSERT_TRUE(ClickForumNode(kForumTopic)) << "A's topic reaches B's tree: " << ForumTreeText(tree);
  Print("forum tree after A's topic: " + ForumTreeText(tree));
  ASSERT_TRUE(forum->btnNewPost->isVisible());
  EXPECT_EQ(forum->btnNewPost->text(), "Add Sub-Topic");
  std::string caption;
  AnswerPostForm(kForumSubTopic, kForumOpening, caption);
  QTest::mouseClick(forum->btnNewPost, Qt::LeftButton);
  EXPECT_EQ(caption, "Add sub-topic");
  ASSERT_TRUE(RunUntil([&] { return !tree->findItems(kForumSubTopic, Qt::MatchExactly | Qt::MatchRecursive).isEmpty(); }))
      << "the server returns the sub-topic: " << ForumTreeText(tree);
  HandOver(Handshake, "sub-topic");

  ASSERT_TRUE(AwaitA("message"));
  ASSERT_TRUE(ClickForumNode(kForumSubTopic));
  TURLRichEdit* view = forum->CurrentForumView();
  ASSERT_TRUE(RunUntil([&] { return view->toPlainText().contains(kForumReply); })) << ForumViewText(view);
  Print("forum tree: " + ForumTreeText(tree));
  Print("forum text: " + ForumViewText(view));
}

}  // namespace
