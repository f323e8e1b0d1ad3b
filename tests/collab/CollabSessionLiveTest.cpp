// The collaboration window across the end of a session: with its forum and
// QuickShare pages showing the All Users room, the user connects to the same
// server under another name (a real disconnect, the client's lists freed)
// and logs on again. The window, put away at the log-off but never closed,
// fills again: the earlier topic and the shared slot are back, and a new
// topic can be named.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "CollabChatWindow.h"
#include "browser/session/flogonuser.h"
#include "collab/CollabForum.h"
#include "collab/CollabNoticeBoard.h"
#include "collab/CollabQuickShare.h"
#include "core/records/ForumPosts.h"
#include "rpc/ReplicasCached.h"
#include "rpc/orpc.h"
#include "ui/controls/CQuickShareSlot.h"
#include "ui/controls/CURLRichEdit.h"

namespace {

class CollabSessionLive : public TCollabChatWindowTest {
 protected:
  CollabSessionLive() : TCollabChatWindowTest("collab-session") {}

  TCollabForum& Forum() { return *static_cast<TCollabForum*>(Form()->Page(TCollabPage::Forum)); }
  TCollabQuickShare& QuickShare() { return *static_cast<TCollabQuickShare*>(Form()->Page(TCollabPage::QuickShare)); }
  TCollabNoticeBoard& NoticeBoard() {
    return *static_cast<TCollabNoticeBoard*>(Form()->Page(TCollabPage::NoticeBoard));
  }
  // A click on the page's tab.
  void ClickTab(TCollabPage page) {
    QTabBar* bar = Form()->pcProjectCollab->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Form()->TabOf(page)).center());
    ASSERT_EQ(Form()->pcProjectCollab->currentWidget(), Form()->Page(page));
  }
  bool ForumHas(const std::string& title) {
    const TForumPosts2* forum = Forum().CurrentForum();
    if (!forum) return false;
    for (const auto& post : forum->Items())
      if (post->Title == title) return true;
    return false;
  }
  bool TreeShows(const QString& title) {
    QTreeWidget* tree = Forum().CurrentTopicTree();
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if ((*it)->text(0) == title) return true;
    return false;
  }
  // "Create a new topic folder", the title typed into the node's editor, Return.
  void NameNewTopic(const QString& title) {
    QApplication::setActiveWindow(Form());
    QTest::mouseClick(Forum().btnNewFolder, Qt::LeftButton);
    QTreeWidget* tree = Forum().CurrentTopicTree();
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(RunUntil([&] {
      editor = nullptr;
      for (QLineEdit* open : tree->viewport()->findChildren<QLineEdit*>())
        if (open->isVisible()) editor = open;
      return editor != nullptr;
    }));
    editor->selectAll();
    QTest::keyClicks(editor, title);
    QTest::keyClick(editor, Qt::Key_Return);
  }
};

TEST_F(CollabSessionLive, ForumAndQuickShareFillAgainAfterADisconnectAndANewLogon) {
  int32_t optics = 0, other = 0;
  ASSERT_NO_FATAL_FAILURE(OpenWindowWithOpticsAndOther(optics, other));
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu());

  // The All Users room's forum with a topic named in it.
  ASSERT_NO_FATAL_FAILURE(ClickTab(TCollabPage::Forum));
  ASSERT_FALSE(Forum().ProjectRoom()) << "the All Users room";
  ASSERT_TRUE(RunUntil([&] { return Forum().CurrentForum() && Forum().CurrentForum()->IsComplete(); }));
  ASSERT_NO_FATAL_FAILURE(NameNewTopic("Before"));
  ASSERT_TRUE(RunUntil([&] { return ForumHas("Before") && TreeShows("Before"); }));

  // Its QuickShare: a text pasted into a slot.
  ASSERT_NO_FATAL_FAILURE(ClickTab(TCollabPage::QuickShare));
  TQuickShareSlot& slot = *QuickShare().GlobalSlots()[1];
  auto* mime = new QMimeData;
  mime->setText("for everybody");
  QApplication::clipboard()->setMimeData(mime);
  AnswerNextModal(int(QDialog::Accepted));  // the resource's properties
  QApplication::setActiveWindow(Form());
  slot.setFocus();
  QTest::keyClick(&slot, Qt::Key_V, Qt::ControlModifier);
  // Its upload ended as well: a log-off while it runs waits for it in a
  // box of its own ("Pending - closing project"), which would take the
  // answers meant for the logon's boxes.
  ASSERT_TRUE(RunUntil([&] {
    return slot.ResourceId() != 0 && QuickShare().QuickShareResource(slot) &&
           !Window->Client()->Transfers.HasActiveTransfers();
  }));
  const int32_t shared = slot.ResourceId();

  ASSERT_NO_FATAL_FAILURE(ReconnectUnderAnotherName());
  // The log-off put the window away; shown again, its pages (never closed)
  // show the new session's lists.
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu());
  EXPECT_EQ(Form()->pcProjectCollab->currentWidget(), Form()->Page(TCollabPage::Chat)) << "reset to its chat";
  ASSERT_NO_FATAL_FAILURE(ClickTab(TCollabPage::QuickShare));
  EXPECT_TRUE(RunUntil([&] { return QuickShare().QuickShareResource(slot) && slot.ResourceId() == shared; }))
      << "the shared slot is back";
  // A topic named at once (its title is checked against the forum's topics).
  ASSERT_NO_FATAL_FAILURE(ClickTab(TCollabPage::Forum));
  ASSERT_NO_FATAL_FAILURE(NameNewTopic("After"));
  EXPECT_TRUE(RunUntil([&] { return ForumHas("Before") && TreeShows("Before"); })) << "the earlier topic is listed";
  EXPECT_TRUE(RunUntil([&] { return ForumHas("After") && TreeShows("After"); })) << "a new topic is named";
}

// Closing the window from its title bar ends a notice board edit as its
// Close button does: the question comes, and Yes sends the text.
TEST_F(CollabSessionLive, ClosingFromTheTitleBarAsksToSaveTheNoticeBoard) {
  int32_t optics = 0, other = 0;
  ASSERT_NO_FATAL_FAILURE(OpenWindowWithOpticsAndOther(optics, other));
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu());
  ASSERT_NO_FATAL_FAILURE(ClickTab(TCollabPage::NoticeBoard));
  TCollabNoticeBoard& board = NoticeBoard();
  QTest::mouseClick(board.btnEdit, Qt::LeftButton);
  ASSERT_TRUE(board.Editing());
  board.richNoticeBoard->setFocus();
  QTest::keyClick(board.richNoticeBoard, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(board.richNoticeBoard, " Meeting at noon");
  std::string asked;
  AnswerNextModal([&asked](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) asked = box->text().toStdString();
    return int(QMessageBox::Yes);
  });
  Form()->close();  // what the window manager's close button sends
  EXPECT_FALSE(Form()->isVisible());
  EXPECT_EQ(asked, "Noticeboard is in edit mode - save changes?");
  EXPECT_FALSE(board.Editing());
  ASSERT_TRUE(Admin.Sync());
  EXPECT_TRUE(RunUntil([&] { return board.richNoticeBoard->toPlainText().contains("Meeting at noon"); }));
}

}  // namespace
