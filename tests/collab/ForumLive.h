// The forum and notice board pages beside the assembled main window: the
// window's user (the administrator "admin") has the pages of his window's
// client on the open work project P; "bob", a plain user with a client of
// his own in this process, has pages of his own on P.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "LoggedOnWindowTest.h"
#include "collab/CollabForum.h"
#include "collab/CollabNoticeBoard.h"
#include "collab/FNewPost.h"
#include "core/records/ForumPosts.h"
#include "core/records/Permissions.h"
#include "rpc/ReplicasCached.h"
#include "server/RecordBlobs.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/ForumTVProxy.h"
#include "ui/controls/EllipsisLabel.h"

class TForumLive : public TLoggedOnWindowTest {
 protected:
  TForumLive() : TLoggedOnWindowTest("forum") {}

  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
    Admin = std::make_unique<testsupport::TLiveClient>();
    ASSERT_TRUE(Admin->ConnectAndLogon(Address(), "admin", "secret"));
    ASSERT_TRUE(Admin->NewAccount("bob", "bobpw"));
    Project = Admin->NewProject("Optics");
    ASSERT_GT(Project, 0);
    Bob = std::make_unique<testsupport::TLiveClient>();
    ASSERT_TRUE(Bob->ConnectAndLogon(Address(), "bob", "bobpw"));
    // Changing or deleting a stored post takes the modify right on the project.
    ASSERT_TRUE(Admin->Grant(Bob->UserId, Project, pcProjectAccess, prView | prModify));
    ASSERT_TRUE(Bob->Sync());
    Bob->Api.Users.SetActive(true);
    Bob->Api.Folders.SetActive(true);
    Bob->Api.OpenProject(Project, 0x02);
    ASSERT_TRUE(Bob->Sync());
    // Bob's client knows its own user record, as the program's does after the logon.
    ASSERT_TRUE(RunUntil([&] { return Bob->Api.Users.FindById(Bob->UserId) != nullptr; }));
    Bob->Api.User = *Bob->Api.Users.FindById(Bob->UserId);
    // And the server's configuration (the community project's id among it), as the program keeps it.
    Bob->Api.ServerConfig = Client().ServerConfig;
    ASSERT_TRUE(OpenProject(Project));
  }
  void TearDown() override {
    if (QMessageBox* box = Window ? Window->LastBoxWidget() : nullptr) box->close();
    BobForum.reset();
    BobNotice.reset();
    Forum.reset();
    Notice.reset();
    Bob.reset();
    Admin.reset();
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was taken";
    TLoggedOnWindowTest::TearDown();
  }

  TBrowserClient& Client() { return *Window->Client(); }

  static void Show(QWidget& page, const char* title) {
    page.setWindowTitle(title);
    page.resize(720, 420);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  void OpenForums() {
    Forum = std::make_unique<TCollabForum>(Client(), &Window->Hooks(), Project);
    ASSERT_NO_FATAL_FAILURE(Show(*Forum, "admin"));
    BobForum = std::make_unique<TCollabForum>(Bob->Api, &Bob->Hub(), Project);
    ASSERT_NO_FATAL_FAILURE(Show(*BobForum, "bob"));
    ASSERT_TRUE(RunUntil([&] {
      return Forum->CurrentForum() && Forum->CurrentForum()->IsComplete() && BobForum->CurrentForum() &&
             BobForum->CurrentForum()->IsComplete();
    }));
  }
  void OpenNoticeBoards() {
    Notice = std::make_unique<TCollabNoticeBoard>(Client(), &Window->Hooks());
    ASSERT_NO_FATAL_FAILURE(Show(*Notice, "admin notice"));
    BobNotice = std::make_unique<TCollabNoticeBoard>(Bob->Api, &Bob->Hub());
    ASSERT_NO_FATAL_FAILURE(Show(*BobNotice, "bob notice"));
  }

  static void Activate(QWidget* widget) {
    QWidget* top = widget->window();
    top->activateWindow();
    QApplication::setActiveWindow(top);
    widget->setFocus();
  }
  // A right click through the window system, which turns it into a context-menu request.
  static void RightClick(QWidget* widget, const QPoint& at) {
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, widget->mapTo(top, at));
  }
  // The in-place editor of a tree node, once open.
  QLineEdit* TreeEditor(QTreeWidget* tree) {
    QLineEdit* editor = nullptr;
    RunUntil([&] {
      editor = nullptr;
      for (QLineEdit* open : tree->viewport()->findChildren<QLineEdit*>())
        if (open->isVisible()) editor = open;
      return editor != nullptr;
    });
    return editor;
  }
  // Types into the open editor and ends it with the key.
  void TypeIntoTreeEditor(QTreeWidget* tree, const QString& text, Qt::Key end = Qt::Key_Return) {
    QLineEdit* editor = TreeEditor(tree);
    ASSERT_NE(editor, nullptr) << "the node's editor opens";
    editor->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(editor, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(editor, text);
    }
    QTest::keyClick(editor, end);
  }
  // A click on the node of the post in the page's room tree.
  void ClickPost(TCollabForum& page, int32_t postId) {
    QTreeWidget* tree = page.CurrentTopicTree();
    QTreeWidgetItem* item = nullptr;
    ASSERT_TRUE(RunUntil([&] {
      item = TreeOf(page).FindNode(postId);
      return item != nullptr;
    })) << "post " << postId << " has a node";
    tree->scrollToItem(item);
    Activate(tree);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    ASSERT_EQ(tree->currentItem(), item);
  }
  // The tree adapter of the page's room (found through the node's post ids).
  struct TTreeOf {
    TCollabForum& Page;
    QTreeWidgetItem* FindNode(int32_t id) const {
      for (QTreeWidgetItemIterator it(Page.CurrentTopicTree()); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == id) return *it;
      return nullptr;
    }
  };
  static TTreeOf TreeOf(TCollabForum& page) { return {page}; }

  // A right click on the selected node opens the topics menu; the arrow keys
  // reach the item and Return chooses it.
  bool ChooseFromTopicsMenu(TCollabForum& page, const QString& caption) {
    QTreeWidget* tree = page.CurrentTopicTree();
    QTreeWidgetItem* item = tree->currentItem();
    const QPoint at = item ? tree->visualItemRect(item).center() : QPoint(4, tree->viewport()->height() - 4);
    Activate(tree);
    RightClick(tree->viewport(), at);
    QMenu* menu = page.menuForumTopics;
    if (!RunUntil([&] { return QApplication::activePopupWidget() == menu; })) return false;
    for (int steps = 0; steps < 8 && (!menu->activeAction() || menu->activeAction()->text() != caption); ++steps)
      QTest::keyClick(menu, Qt::Key_Down);
    if (!menu->activeAction() || menu->activeAction()->text() != caption) {
      ADD_FAILURE() << "no item " << caption.toStdString() << " active: "
                    << (menu->activeAction() ? menu->activeAction()->text().toStdString() : "none");
      menu->close();
      return false;
    }
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
  }

  // The next modal box is answered with the button; its text is kept.
  void AnswerBox(int button) {
    AnswerNextModal([this, button](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) BoxTexts.push_back(box->text().toStdString());
      return button;
    });
  }
  // The post form is filled by typing and closed with its OK button.
  void AnswerPostForm(const QString& subject, const QString& message, bool notify = false) {
    AnswerNextModal([this, subject, message, notify](QDialog& dialog) {
      TNewPostForm* made = AsPostForm(dialog);
      if (!made) return static_cast<int>(QDialog::Rejected);
      TNewPostForm& form = *made;
      FormCaptions.push_back(form.windowTitle().toStdString());
      FormTexts.push_back(form.GetMessageText());
      if (!subject.isEmpty()) QTest::keyClicks(form.editSubject, subject);
      QTest::keyClicks(form.memoMessage, message);
      if (notify) QTest::mouseClick(form.chkbMailOnReply, Qt::LeftButton, {}, QPoint(6, form.chkbMailOnReply->height() / 2));
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      return static_cast<int>(QDialog::Rejected);  // only used when OK was refused
    });
  }

  // The post form the answer got; a box instead fails the test and is closed.
  static TNewPostForm* AsPostForm(QDialog& dialog) {
    auto* form = qobject_cast<TNewPostForm*>(&dialog);
    if (!form) ADD_FAILURE() << "a box instead of the post form: " << dialog.windowTitle().toStdString() << " "
                             << (qobject_cast<QMessageBox*>(&dialog) ? qobject_cast<QMessageBox*>(&dialog)->text().toStdString() : "");
    return form;
  }
  // A post of the forum by title (null when none).
  static const TForumPost* PostTitled(const TForumPosts2* forum, const std::string& title) {
    if (!forum) return nullptr;
    for (const auto& post : forum->Items())
      if (post->Title == title) return post.get();
    return nullptr;
  }
  bool WaitPost(TCollabForum& page, const std::string& title) {
    return RunUntil([&] { return PostTitled(page.CurrentForum(), title) != nullptr; });
  }
  int32_t AddTopicByApi(testsupport::TLiveClient& client, const std::string& title) {
    TForumPost topic;
    topic.Flags = fpTopic;
    topic.Title = title;
    client.Api.ForumPostUpdate(Project, RecordText(topic), "");
    client.Sync();
    const TForumPost* made = nullptr;
    RunUntil([&] { return (made = PostTitled(Forum->CurrentForum(), title)) != nullptr; });
    return made ? made->Id : 0;
  }
  int32_t AddMessageByApi(testsupport::TLiveClient& client, int32_t topicId, const std::string& subject,
                          const std::string& text) {
    TForumPost message;
    message.ParentId = topicId;
    message.Flags = 0x02;
    message.Title = subject;
    client.Api.ForumPostUpdate(Project, RecordText(message), text);
    client.Sync();
    const TForumPost* made = nullptr;
    RunUntil([&] { return (made = PostTitled(BobForum->CurrentForum(), subject)) != nullptr; });
    return made ? made->Id : 0;
  }

  std::unique_ptr<testsupport::TLiveClient> Admin, Bob;
  int32_t Project = 0;
  std::unique_ptr<TCollabForum> Forum, BobForum;
  std::unique_ptr<TCollabNoticeBoard> Notice, BobNotice;
  std::vector<std::string> BoxTexts, FormCaptions, FormTexts;
};
