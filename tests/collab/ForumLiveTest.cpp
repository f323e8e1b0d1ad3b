// The forum page by real input, with a second user's page following live.
#include <fmt/printf.h>
#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>

#include "ForumLive.h"
#include "WorldMovesLive.h"
#include "core/HookIds.h"
#include "server/PackedIds.h"
#include "ui/adapters/ForumView.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/controls/CURLRichEdit.h"

namespace {

int TopLevelCount(QTreeWidget* tree) { return tree->topLevelItemCount(); }

}  // namespace

// Naming topics in place: blanks, a title taken in another letter case (the
// editor reopens and Escape drops the node), renaming to its own title.
TEST_F(TForumLive, TopicsAreNamedInPlace) {
  ASSERT_NO_FATAL_FAILURE(OpenForums());
  QTreeWidget* tree = Forum->tvProjectForumTopics;
  // With nothing chosen the discussion window shows the forum's overview.
  EXPECT_TRUE(RunUntil([&] { return Forum->richProjectForumPosts->toPlainText().contains("project forum"); }))
      << Forum->richProjectForumPosts->toPlainText().toStdString();

  Activate(Forum->btnNewFolder);
  QTest::mouseClick(Forum->btnNewFolder, Qt::LeftButton);
  ASSERT_NO_FATAL_FAILURE(TypeIntoTreeEditor(tree, "   "));
  ASSERT_TRUE(WaitPost(*BobForum, "New Topic")) << "blanks name the topic \"New Topic\", seen by the other user";
  const TForumPost* topic = PostTitled(Forum->CurrentForum(), "New Topic");
  ASSERT_TRUE(RunUntil([&] { return topic && TreeOf(*Forum).FindNode(topic->Id) && TopLevelCount(tree) == 1; }))
      << "the real topic's node replaced the new one";
  ASSERT_TRUE(RunUntil([&] { return TreeOf(*BobForum).FindNode(topic->Id) != nullptr; }));
  const int32_t topicId = topic->Id;
  const double created = topic->Modified;

  // A taken title in another case: the box names it, the editor reopens, Escape drops the node.
  AnswerBox(QMessageBox::Ok);
  Activate(Forum->btnNewFolder);
  QTest::mouseClick(Forum->btnNewFolder, Qt::LeftButton);
  ASSERT_NO_FATAL_FAILURE(TypeIntoTreeEditor(tree, "new TOPIC"));
  ASSERT_TRUE(RunUntil([&] { return BoxTexts.size() == 1; }));
  EXPECT_EQ(BoxTexts[0], "Topic 'new TOPIC' already exists");
  QLineEdit* again = TreeEditor(tree);
  ASSERT_NE(again, nullptr) << "the editor reopens on the same node";
  EXPECT_EQ(TopLevelCount(tree), 2);
  QTest::keyClick(again, Qt::Key_Escape);
  ASSERT_TRUE(RunUntil([&] { return TopLevelCount(tree) == 1; })) << "Escape removed the new node";
  EXPECT_EQ(TreeOf(*Forum).FindNode(topicId), tree->topLevelItem(0));

  // Renaming to its own title is sent: the stored topic changes.
  ClickPost(*Forum, topicId);
  ASSERT_TRUE(ChooseFromTopicsMenu(*Forum, "&Rename"));
  ASSERT_NO_FATAL_FAILURE(TypeIntoTreeEditor(tree, "New Topic"));
  ASSERT_TRUE(RunUntil([&] {
    const TForumPost* now = BobForum->CurrentForum()->FindById(topicId);
    return now && now->Modified > created;
  })) << "the rename reached the server";

  // A rename to another topic's title goes back to the stored title.
  const int32_t other = AddTopicByApi(*Admin, "Lenses");
  ASSERT_GT(other, 0);
  ClickPost(*Forum, topicId);
  AnswerBox(QMessageBox::Ok);
  ASSERT_TRUE(ChooseFromTopicsMenu(*Forum, "&Rename"));
  ASSERT_NO_FATAL_FAILURE(TypeIntoTreeEditor(tree, "LENSES"));
  ASSERT_TRUE(RunUntil([&] { return BoxTexts.size() == 2; }));
  EXPECT_EQ(BoxTexts[1], "Topic 'New Topic' already exists");
  QLineEdit* renaming = TreeEditor(tree);
  ASSERT_NE(renaming, nullptr);
  QTest::keyClick(renaming, Qt::Key_Escape);
  EXPECT_EQ(BobForum->CurrentForum()->FindById(topicId)->Title, "New Topic");
  EXPECT_EQ(TreeOf(*Forum).FindNode(topicId)->text(0), "New Topic");
}

// Resting the mouse on a topic's node tells its title, who made it when,
// and its messages; where no node is, nothing shows.
TEST_F(TForumLive, ATopicsNodeTellsWhatItHoldsWhenTheMouseRests) {
  ASSERT_NO_FATAL_FAILURE(OpenForums());
  const int32_t topic = AddTopicByApi(*Admin, "Lenses");
  ASSERT_GT(topic, 0);
  QTreeWidget* tree = Forum->tvProjectForumTopics;
  ASSERT_TRUE(RunUntil([&] { return TreeOf(*Forum).FindNode(topic) != nullptr; }));
  const QRect line = tree->visualItemRect(TreeOf(*Forum).FindNode(topic));
  QHelpEvent rest(QEvent::ToolTip, line.center(), tree->viewport()->mapToGlobal(line.center()));
  QApplication::sendEvent(tree->viewport(), &rest);
  ASSERT_TRUE(RunUntil([] { return QToolTip::isVisible(); })) << "a hint shows";
  const QString hint = QToolTip::text();
  EXPECT_TRUE(hint.startsWith("Topic 'Lenses'\r\nCreated ")) << hint.toStdString();
  EXPECT_TRUE(hint.endsWith("\r\n0 message(s)")) << hint.toStdString();
  QToolTip::hideText();
}

// Changes of stored posts by the client API reach both users' forums, each
// at once after the one before: the author's own (a plain user's as much as
// the administrator's), a reply linked into its message, the deleted mark set
// and cleared. A plain user's change of another's message is refused.
TEST_F(TForumLive, ChangesOfStoredPostsReachBothForums) {
  ASSERT_NO_FATAL_FAILURE(OpenForums());
  const int32_t topicId = AddTopicByApi(*Admin, "Optics");
  ASSERT_GT(topicId, 0);
  struct TAuthor {
    const char* Name;
    testsupport::TLiveClient* Author;
    testsupport::TLiveClient* Other;
  };
  for (const TAuthor& who : {TAuthor{"bob", Bob.get(), Admin.get()}, TAuthor{"admin", Admin.get(), Bob.get()}}) {
    SCOPED_TRACE(who.Name);
    const std::string subject = std::string(who.Name) + "'s mirrors";
    const int32_t id = AddMessageByApi(*who.Author, topicId, subject, "Silvered glass");
    ASSERT_GT(id, 0);
    auto inBoth = [&](const std::function<bool(const TForumPost&)>& holds) {
      return RunUntil([&] {
        for (TCollabForum* page : {Forum.get(), BobForum.get()}) {
          const TForumPost* post = page->CurrentForum()->FindById(id);
          if (!post || !holds(*post)) return false;
        }
        return true;
      });
    };

    TForumPost changed = *BobForum->CurrentForum()->FindById(id);
    changed.Title = subject + " (2)";
    if (who.Author == Admin.get()) {
      // Bob's change of the administrator's message is refused; the message stays as it was.
      const size_t errorsBefore = Bob->Errors().size();
      Bob->Api.ForumPostUpdate(Project, RecordText(changed), "");
      ASSERT_TRUE(Bob->Sync());
      ASSERT_EQ(Bob->Errors().size(), errorsBefore + 1);
      EXPECT_EQ(Bob->Errors().back(), 7904);
      ASSERT_TRUE(Admin->Sync());
      EXPECT_TRUE(inBoth([&](const TForumPost& post) { return post.Title == subject; }));
    }
    who.Author->Api.ForumPostUpdate(Project, RecordText(changed), "");
    EXPECT_TRUE(inBoth([&](const TForumPost& post) { return post.Title == changed.Title; })) << "retitled";

    TForumPost reply;
    reply.ParentId = id;
    reply.Flags = kPostAnswer;
    reply.Title = std::string("Answer to ") + who.Name;
    who.Other->Api.ForumPostUpdate(Project, RecordText(reply), "");
    ASSERT_TRUE(WaitPost(*Forum, reply.Title));
    const int32_t replyId = PostTitled(Forum->CurrentForum(), reply.Title)->Id;
    EXPECT_TRUE(inBoth([&](const TForumPost& post) { return post.Replies.Contains(replyId); })) << "reply linked";

    who.Author->Api.ForumPostDelete(Project, PackIds({id}), 1);
    EXPECT_TRUE(inBoth([](const TForumPost& post) { return (post.Flags & fpDeleted) != 0; })) << "marked";
    who.Author->Api.ForumPostDelete(Project, PackIds({id}), 0);
    EXPECT_TRUE(inBoth([](const TForumPost& post) { return (post.Flags & fpDeleted) == 0; })) << "restored";
    ASSERT_TRUE(who.Author->Sync());
    EXPECT_TRUE(who.Author->Errors().empty());
  }
}

// Bob composes a message under a topic (the form refuses blanks first), the
// administrator replies, and each sees the other's posts live.
TEST_F(TForumLive, MessagesAndRepliesAreComposedInTheForm) {
  ASSERT_NO_FATAL_FAILURE(OpenForums());
  const int32_t topicId = AddTopicByApi(*Admin, "Optics");
  ASSERT_GT(topicId, 0);
  ClickPost(*BobForum, topicId);
  EXPECT_EQ(BobForum->lblTopicPosts->Caption(), "Discussion Topic 'Optics'");
  ASSERT_TRUE(BobForum->btnNewPost->isVisible());
  EXPECT_FALSE(BobForum->btnNewReply->isVisible());

  // OK with blanks: subject first, then the message; the form stays open.
  AnswerNextModal([this](QDialog& dialog) {
    TNewPostForm* made = AsPostForm(dialog);
    if (!made) return static_cast<int>(QDialog::Rejected);
    TNewPostForm& form = *made;
    FormCaptions.push_back(form.windowTitle().toStdString());
    QTest::keyClicks(form.editSubject, "  ");
    AnswerBox(QMessageBox::Ok);
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.focusWidget(), form.editSubject);
    QTest::keyClicks(form.editSubject, "Prism angles and more words");  // longer than the limit
    EXPECT_EQ(form.GetSubject().size(), static_cast<size_t>(kNewPostSubjectLimit));
    form.editSubject->clear();
    QTest::keyClicks(form.editSubject, "Prism & angles");
    AnswerBox(QMessageBox::Ok);
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    QTest::keyClicks(form.memoMessage, "Which glass?");
    QTest::keyClick(form.memoMessage, Qt::Key_Return);
    QTest::keyClicks(form.memoMessage, "Crown or flint?");
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return static_cast<int>(QDialog::Rejected);
  });
  QTest::mouseClick(BobForum->btnNewPost, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return BoxTexts.size() == 2; }));
  EXPECT_EQ(BoxTexts, (std::vector<std::string>{"Enter a subject", "Enter a message"}));
  EXPECT_EQ(FormCaptions, (std::vector<std::string>{"Add sub-topic"}));
  ASSERT_TRUE(WaitPost(*Forum, "Prism & angles"));
  const TForumPost* message = PostTitled(Forum->CurrentForum(), "Prism & angles");
  EXPECT_EQ(message->ParentId, topicId);
  EXPECT_EQ(message->Flags & 0x02, 0x02);
  EXPECT_EQ(message->AuthorId, Bob->UserId);
  // The opening text came with the message, its lines ended as every client stores them.
  ASSERT_TRUE(WaitPost(*Forum, "Which glass?\r\nCrown or flint?")) << "the opening text came with the message";
  const int32_t messageId = message->Id;

  // The administrator replies to it: reply mode, subject shown read-only.
  ClickPost(*Forum, messageId);
  ASSERT_TRUE(RunUntil([&] { return Forum->richProjectForumPosts->toPlainText().contains("Which glass?\nCrown or flint?"); }))
      << "the text shows on its own lines: " << Forum->richProjectForumPosts->toPlainText().toStdString();
  EXPECT_EQ(Forum->lblTopicPosts->Caption(), "'Prism && angles' discussion");
  ASSERT_TRUE(Forum->btnNewReply->isVisible());
  EXPECT_FALSE(Forum->btnNewPost->isVisible());
  bool subjectReadOnly = false;
  std::string subjectShown;
  AnswerNextModal([&](QDialog& dialog) {
    TNewPostForm* made = AsPostForm(dialog);
    if (!made) return static_cast<int>(QDialog::Rejected);
    TNewPostForm& form = *made;
    FormCaptions.push_back(form.windowTitle().toStdString());
    subjectReadOnly = form.editSubject->isReadOnly();
    subjectShown = form.GetSubject();
    EXPECT_EQ(form.focusWidget(), form.memoMessage) << "a reply starts in the message";
    QTest::keyClicks(form.memoMessage, "Flint, see www.example.org");
    QTest::mouseClick(form.chkbMailOnReply, Qt::LeftButton, {}, QPoint(6, form.chkbMailOnReply->height() / 2));
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return static_cast<int>(QDialog::Rejected);
  });
  QTest::mouseClick(Forum->btnNewReply, Qt::LeftButton);
  ASSERT_TRUE(WaitPost(*BobForum, "Flint, see www.example.org"));
  EXPECT_EQ(FormCaptions.back(), "Add message");
  EXPECT_TRUE(subjectReadOnly);
  EXPECT_EQ(subjectShown, "Prism & angles");
  const TForumPost* reply = PostTitled(BobForum->CurrentForum(), "Flint, see www.example.org");
  EXPECT_EQ(reply->ParentId, messageId);
  EXPECT_EQ(reply->Flags & (0x08 | fpNotify2), 0x08 | fpNotify2);
  // The view of the selected message shows the reply as it arrives, and again when chosen anew.
  ASSERT_EQ(Forum->tvProjectForumTopics->currentItem(), TreeOf(*Forum).FindNode(messageId));
  ASSERT_TRUE(RunUntil([&] { return Forum->richProjectForumPosts->toPlainText().contains("Flint, see"); }))
      << Forum->richProjectForumPosts->toPlainText().toStdString();
  ClickPost(*Forum, topicId);
  ClickPost(*Forum, messageId);
  ASSERT_TRUE(RunUntil([&] { return Forum->richProjectForumPosts->toPlainText().contains("Flint, see"); }))
      << Forum->richProjectForumPosts->toPlainText().toStdString() << " / "
      << Forum->lblTopicPosts->Caption().toStdString() << " / " << Forum->tvProjectForumTopics->currentItem();

  // A click where no node is clears the selection; deleting then asks for one.
  QTest::mouseClick(Forum->tvProjectForumTopics->viewport(), Qt::LeftButton, {},
                    QPoint(4, Forum->tvProjectForumTopics->viewport()->height() - 4));
  EXPECT_EQ(Forum->lblTopicPosts->Caption(), "Discussion window");
  EXPECT_FALSE(Forum->btnNewReply->isVisible());
  EXPECT_TRUE(Forum->richProjectForumPosts->toPlainText().contains("project forum"))
      << Forum->richProjectForumPosts->toPlainText().toStdString();
  AnswerBox(QMessageBox::Ok);
  ASSERT_TRUE(ChooseFromTopicsMenu(*Forum, "Delete..."));
  ASSERT_TRUE(RunUntil([&] { return BoxTexts.size() == 3; }));
  EXPECT_EQ(BoxTexts.back(), "Select a topic or message to delete");
}

// "&Edit..." of a message: only its author or an administrator; each save
// appends a "modified" line after the earlier ones.
TEST_F(TForumLive, EditingAMessageAppendsWhoModifiedIt) {
  ASSERT_NO_FATAL_FAILURE(OpenForums());
  const int32_t topicId = AddTopicByApi(*Admin, "Optics");
  const int32_t bobs = AddMessageByApi(*Bob, topicId, "Mirrors", "Silvered glass");
  const int32_t admins = AddMessageByApi(*Admin, topicId, "Coatings", "Thin films");
  ASSERT_GT(bobs, 0);
  ASSERT_GT(admins, 0);

  ClickPost(*BobForum, admins);
  AnswerBox(QMessageBox::Ok);
  ASSERT_TRUE(ChooseFromTopicsMenu(*BobForum, "&Edit..."));
  ASSERT_TRUE(RunUntil([&] { return BoxTexts.size() == 1; }));
  EXPECT_EQ(BoxTexts[0], "Only message author and administrators can edit properties");

  const std::string bobName = Bob->Api.User.FullName;
  for (int round = 0; round < 2; ++round) {
    ClickPost(*BobForum, bobs);
    AnswerNextModal([this, round](QDialog& dialog) {
      TNewPostForm* made = AsPostForm(dialog);
    if (!made) return static_cast<int>(QDialog::Rejected);
    TNewPostForm& form = *made;
      FormTexts.push_back(form.GetMessageText());
      EXPECT_FALSE(form.editSubject->isReadOnly());
      if (round == 0) {
        form.editSubject->selectAll();
        QTest::keyClicks(form.editSubject, "Mirrors (2)");
      }
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      return static_cast<int>(QDialog::Rejected);
    });
    ASSERT_TRUE(ChooseFromTopicsMenu(*BobForum, "&Edit..."));
    ASSERT_TRUE(RunUntil([&, round] {
      const TForumPost* message = BobForum->CurrentForum()->FindById(bobs);
      if (!message || message->Title != "Mirrors (2)") return false;
      for (int32_t id : message->Replies) {
        const TForumPost* text = BobForum->CurrentForum()->FindById(id);
        if (text && (text->Flags & fpNote)) {
          size_t lines = 0;
          for (size_t at = text->Title.find("modified "); at != std::string::npos; at = text->Title.find("modified ", at + 1))
            ++lines;
          return lines == static_cast<size_t>(round + 1);
        }
      }
      return false;
    })) << "round " << round << " " << BobForum->CurrentForum()->FindById(bobs)->Title << " ";
  }
  ASSERT_EQ(FormTexts.size(), 2u);
  EXPECT_EQ(FormTexts[0], "Silvered glass");
  // The second edit showed the first "modified" line; the stored text has both in order.
  const std::string suffix = fmt::sprintf(", by %s", bobName);
  EXPECT_EQ(FormTexts[1].rfind("Silvered glass\r\n\r\nmodified ", 0), 0u) << FormTexts[1];
  EXPECT_NE(FormTexts[1].find(suffix), std::string::npos);
  const TForumPost* message = Forum->CurrentForum()->FindById(bobs);
  std::string stored;
  for (int32_t id : message->Replies)
    if (const TForumPost* text = Forum->CurrentForum()->FindById(id); text && (text->Flags & fpNote)) stored = text->Title;
  EXPECT_EQ(stored.rfind(FormTexts[1] + "\r\n\r\nmodified ", 0), 0u) << stored;
  EXPECT_EQ(stored.substr(stored.size() - suffix.size()), suffix);
}

// Deleting: topics only by administrators, messages by their author; a work
// project's room marks a plain user's message deleted (flags 1), the All
// Users room deletes permanently (flags 2); another's message by the API is refused.
TEST_F(TForumLive, DeletingFollowsTheRoomAndTheAuthor) {
  ASSERT_NO_FATAL_FAILURE(OpenForums());
  const int32_t topicId = AddTopicByApi(*Admin, "Optics");
  const int32_t bobs = AddMessageByApi(*Bob, topicId, "Mirrors", "Silvered glass");
  const int32_t admins = AddMessageByApi(*Admin, topicId, "Coatings", "Thin films");

  struct TCase {
    int32_t Post;
    std::string Box;
  };
  const TCase refusals[] = {
      {topicId, "Only administrators can delete forum topics"},
      {admins, "Only message author and administrators can delete this message"},
  };
  for (const TCase& c : refusals) {
    ClickPost(*BobForum, c.Post);
    AnswerBox(QMessageBox::Ok);
    QTest::keyClick(BobForum->tvProjectForumTopics, Qt::Key_Delete);
    ASSERT_TRUE(RunUntil([&] { return !BoxTexts.empty(); }));
    EXPECT_EQ(BoxTexts.back(), c.Box);
    BoxTexts.clear();
  }

  // Bob's own message in the work project's room: marked deleted.
  ClickPost(*BobForum, bobs);
  AnswerBox(QMessageBox::Yes);
  QTest::keyClick(BobForum->tvProjectForumTopics, Qt::Key_Delete);
  ASSERT_TRUE(RunUntil([&] { return !BoxTexts.empty(); }));
  EXPECT_EQ(BoxTexts.back(), "Delete selected 'Mirrors'");
  BoxTexts.clear();
  ASSERT_TRUE(RunUntil([&] {
    const TForumPost* post = BobForum->CurrentForum()->FindById(bobs);
    return !post || (post->Flags & fpDeleted);
  })) << Bob->Errors().size() << " " << (Bob->Errors().empty() ? 0 : Bob->Errors().back());
  const TForumPost* marked = Forum->CurrentForum()->FindById(bobs);
  ASSERT_NE(marked, nullptr) << "flags 1 marks the message, it is not removed";

  // Bob deleting the administrator's message by the API: refused, nothing changes.
  const size_t errorsBefore = Bob->Errors().size();
  Bob->Api.ForumPostDelete(Project, PackIds({admins}), 2);
  ASSERT_TRUE(Bob->Sync());
  const std::vector<int32_t> errors = Bob->Errors();
  ASSERT_EQ(errors.size(), errorsBefore + 1);
  EXPECT_EQ(errors.back(), 7904);
  ASSERT_TRUE(SyncWindow());
  EXPECT_NE(Forum->CurrentForum()->FindById(admins), nullptr);
  EXPECT_NE(TreeOf(*Forum).FindNode(admins), nullptr);

  // The All Users room (the community project) deletes permanently, the work project still open.
  BobForum->SetProjectRoom(false);
  Forum->SetProjectRoom(false);
  ASSERT_TRUE(RunUntil([&] { return BobForum->CurrentForum() && BobForum->CurrentForum()->IsComplete(); }));
  const int32_t community = static_cast<int32_t>(Client().ServerConfig.CommunityFolderId);
  ASSERT_EQ(BobForum->CurrentRoomProject(), community);
  TForumPost topic;
  topic.Flags = fpTopic;
  topic.Title = "Everyone";
  Admin->Api.ForumPostUpdate(community, RecordText(topic), "");
  ASSERT_TRUE(RunUntil([&] { return PostTitled(BobForum->CurrentForum(), "Everyone") != nullptr; }));
  const int32_t everyone = PostTitled(BobForum->CurrentForum(), "Everyone")->Id;
  TForumPost message;
  message.ParentId = everyone;
  message.Flags = 0x02;
  message.Title = "Hello all";
  Bob->Api.ForumPostUpdate(community, RecordText(message), "first words");
  ASSERT_TRUE(RunUntil([&] { return PostTitled(BobForum->CurrentForum(), "Hello all") != nullptr; }));
  const int32_t hello = PostTitled(BobForum->CurrentForum(), "Hello all")->Id;
  ClickPost(*BobForum, hello);
  AnswerBox(QMessageBox::Yes);
  QTest::keyClick(BobForum->tvGlobalForumTopics, Qt::Key_Delete);
  ASSERT_TRUE(RunUntil([&] { return !BoxTexts.empty(); }));
  EXPECT_EQ(BoxTexts.back(), "Permanently delete 'Hello all'");
  ASSERT_TRUE(RunUntil([&] { return BobForum->CurrentForum()->FindById(hello) == nullptr; }))
      << "flags 2 removes the message";
  ASSERT_TRUE(RunUntil([&] { return TreeOf(*Forum).FindNode(hello) == nullptr; }));
}

// The forum's text is laid out a turn after the page asked for the forum: a
// page closed, or a session ended, before that turn leaves nothing to run,
// and the forum asked for again shows its text.
TEST_F(TForumLive, APageClosedOrResetBeforeItsTextShowsLeavesNothingBehind) {
  auto closed = std::make_unique<TCollabForum>(Client(), &Window->Hooks(), Project);
  closed.reset();
  TCollabForum page(Client(), &Window->Hooks(), Project);
  page.Reset();
  ASSERT_TRUE(RunUntil([] { return TTurnQueue::Gui().Idle(); }));
  EXPECT_EQ(page.CurrentForum(), nullptr);
  EXPECT_TRUE(page.richProjectForumPosts->toPlainText().isEmpty())
      << page.richProjectForumPosts->toPlainText().toStdString();
  page.SetProject(Project);
  EXPECT_TRUE(RunUntil([&] { return page.richProjectForumPosts->toPlainText().contains("project forum"); }))
      << page.richProjectForumPosts->toPlainText().toStdString();
}

namespace {

// "&Edit..." on a message with the form open while the message is deleted
// by another user, then OK: nothing is sent and the user is told why. A
// lost connection closes the form before its OK.
class ForumEditWhileAskedLive : public TForumLive {
 protected:
  std::vector<std::string> EditAnsweringOkWhile(const std::function<bool(int32_t message)>& move) {
    std::vector<std::string> boxes;
    EXPECT_NO_FATAL_FAILURE(OpenForums());
    const int32_t topicId = AddTopicByApi(*Admin, "Optics");
    const int32_t message = AddMessageByApi(*Admin, topicId, "Coatings", "Thin films");
    EXPECT_GT(message, 0);
    if (HasFailure()) return boxes;
    EXPECT_NO_FATAL_FAILURE(ClickPost(*Forum, message));
    AnswerNextModal([&, message](QDialog& dialog) {
      TNewPostForm* form = AsPostForm(dialog);
      if (!form) return static_cast<int>(QDialog::Rejected);
      QTest::keyClicks(form->editSubject, " (2)");
      EXPECT_TRUE(move(message)) << "the change arrived while the form was open";
      // A session's end closes the form: there is no OK left to press.
      if (!form->isVisible()) {
        closed = true;
        return static_cast<int>(QDialog::Rejected);
      }
      AnswerNextModal([&](QDialog& told) {
        boxes.push_back(static_cast<QMessageBox&>(told).text().toStdString());
        return int(QMessageBox::Ok);
      });
      QTest::mouseClick(form->btnOk, Qt::LeftButton);
      return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_TRUE(ChooseFromTopicsMenu(*Forum, "&Edit..."));
    // The menu's command runs once the menu has closed.
    EXPECT_TRUE(RunUntil([&] { return closed || !boxes.empty(); }));
    return boxes;
  }
  bool closed = false;  // the form was closed under the answer
};

}  // namespace

TEST_F(ForumEditWhileAskedLive, AMessageDeletedElsewhereWhileEditedIsTold) {
  const std::vector<std::string> boxes = EditAnsweringOkWhile([&](int32_t message) {
    return worldmoves::DeletedElsewhere(
        *Admin, [&] { Admin->Api.ForumPostDelete(Project, PackIds({message}), worldmoves::kPermanently); },
        [&] { return Forum->CurrentForum() && !Forum->CurrentForum()->FindById(message); });
  });
  EXPECT_EQ(boxes, std::vector<std::string>{"'Coatings' was deleted by another user"});
}

TEST_F(ForumEditWhileAskedLive, AConnectionLostWhileEditingClosesTheFormAndSendsNothing) {
  const std::vector<std::string> boxes =
      EditAnsweringOkWhile([&](int32_t) { return worldmoves::LoseConnection(*Window); });
  EXPECT_TRUE(closed) << "the session's end closed the form";
  EXPECT_TRUE(boxes.empty());
}
