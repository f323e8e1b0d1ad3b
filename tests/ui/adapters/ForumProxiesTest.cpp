// The forum tree and the forum text against posts changed by hand.
#include <QLineEdit>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/TimeUtils.h"
#include "ui/adapters/AdapterFixture.h"
#include "ui/adapters/ForumTVProxy.h"
#include "ui/adapters/ForumTopicMemoProxy.h"
#include "ui/adapters/ForumView.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/controls/ORichText.h"
#include "ui/pictures/images.h"

namespace {

// Checks how a forum's posts appear as a tree of topics and messages and as formatted text. Put
// merges a post into the fixture's Posts, and the adapters attached with SetData answer the
// resulting events by changing tree nodes or rendering the text again. Whether a post counts as
// new depends on its creation time against the last visit kept in Client, which also supplies the
// author names and the project's folder. The tree tests also cover nodes the window itself adds,
// names or deletes, and the text tests count renders to show when none is due.
constexpr int32_t kProject = 30;
constexpr double kVisit = 46000.5;  // the user's last visit (UTC)
// Two days before the visit and one day after it, so a post is clearly seen or clearly new.
constexpr double kOld = kVisit - 2, kNew = kVisit + 1;

class ForumProxies : public adaptertest::TAdapterFixture {
 protected:
  ForumProxies() {
    Posts.HookId = hidForumPosts;
    Posts.ProjectId = kProject;
    Client.UserProject.ForumLastView = kVisit;
    // Hints are given only while there is a session; NodeHints sets this back to 0 to show it.
    Client.SessionHandle = 1;
    AddUser(1, "ann", "Ann Smith");
    AddUser(2, "bob", "Bob Jones");
    // The forum's headings take the project's name from this folder, and without it the text view
    // shows nothing.
    auto folder = std::make_unique<TEnumFolder>();
    folder->Id = kProject;
    folder->Kind = fkProject;
    folder->Name = "Apollo";
    Client.Folders.Merge(std::move(folder));
  }
  // Runs before Posts and the base fixture's members are destroyed, so the list no longer names
  // the project while it is torn down.
  ~ForumProxies() override { Posts.ProjectId = 0; }

  // Adds a post or replaces the one with the same id. The list owns it, and the returned pointer
  // is the one Merge reports.
  const TForumPost* Put(int32_t id, int32_t parent, uint8_t flags, const std::string& title, double created,
                        int32_t author = 1, std::vector<int32_t> replies = {}) {
    auto post = std::make_unique<TForumPost>();
    post->Id = id;
    post->ParentId = parent;
    post->Flags = flags;
    post->Title = title;
    post->Created = created;
    post->AuthorId = author;
    post->ModifierId = author;
    // Each step is a millionth of a day, about 0.09 seconds: enough to make a repeated Put later
    // than the last, far too little to reach the visit.
    post->Modified = created + (++fModified) / 1e6;
    // Replies link downwards and ParentId upwards; a test that sets only one of them relies on the
    // adapter managing with that.
    for (int32_t r : replies) post->AddReply(r);
    TForumPost* kept = nullptr;
    Posts.Merge(std::move(post), &kept);
    return kept;
  }
  static QImage IconOf(const QTreeWidgetItem* item) { return item->icon(0).pixmap(16).toImage(); }
  static QImage Image(int index) { return ProjectImages().Icon(index).pixmap(16).toImage(); }

  TForumPosts2 Posts;

 private:
  double fModified = 0;
};

TEST_F(ForumProxies, TopicAndMessageImagesMarkNewBusyAndPlain) {
  QTreeWidget tree;
  TForumTVProxy proxy(&tree, &Client);
  proxy.SetData(&Posts);
  Put(1, 0, kPostTopic, "New topic", kNew);
  Put(2, 0, kPostTopic, "Busy topic", kOld);
  Put(3, 0, kPostTopic, "Plain topic", kOld);
  Put(4, 3, kPostMessage, "New message", kNew);
  Put(5, 3, kPostMessage, "Old message", kOld);
  // Ten answers make a post busy. They hang directly on topic 2 and are old, so its picture does
  // not come from new content.
  for (int i = 0; i < 10; ++i) Put(100 + i, 2, kPostAnswer, "answer", kOld);
  EXPECT_EQ(IconOf(proxy.FindNode(1)), Image(52));
  EXPECT_EQ(IconOf(proxy.FindNode(2)), Image(51));
  // Topic 3 stays plain although message 4 below it is new: its own creation time decides.
  EXPECT_EQ(IconOf(proxy.FindNode(3)), Image(50));
  EXPECT_EQ(IconOf(proxy.FindNode(4)), Image(57));
  EXPECT_EQ(IconOf(proxy.FindNode(5)), Image(55));
  EXPECT_EQ(proxy.FindNode(4)->parent(), proxy.FindNode(3));
  for (int i = 0; i < 10; ++i) Put(200 + i, 5, kPostAnswer, "answer", kOld);
  EXPECT_EQ(IconOf(proxy.FindNode(5)), Image(56));
  // A deleted answer leaves the count: the message is plain again.
  Put(200, 5, kPostAnswer | kPostDeleted, "answer", kOld);
  // The flagged answer is still in the list but not counted, and nine is below the ten a busy
  // message needs.
  EXPECT_EQ(proxy.CountedUnder(5).size(), 9u);
  EXPECT_EQ(IconOf(proxy.FindNode(5)), Image(55));
}

TEST_F(ForumProxies, ADeletedTopicTakesItsMessages) {
  QTreeWidget tree;
  TForumTVProxy proxy(&tree, &Client);
  Put(1, 0, kPostTopic, "Topic", kOld, 1, {2, 3});
  Put(2, 1, kPostMessage, "One", kOld);
  Put(3, 1, kPostMessage, "Two", kOld);
  Put(9, 0, kPostTopic, "Other", kOld);
  proxy.SetData(&Posts);
  ASSERT_NE(proxy.FindNode(3), nullptr);
  // Only the topic is flagged. Messages 2 and 3 are untouched in the list, but their nodes must go
  // with their parent's.
  Put(1, 0, kPostTopic | kPostDeleted, "Topic", kOld, 1, {2, 3});
  EXPECT_EQ(proxy.FindNode(1), nullptr);
  EXPECT_EQ(proxy.FindNode(2), nullptr);
  EXPECT_EQ(proxy.FindNode(3), nullptr);
  EXPECT_EQ(tree.topLevelItemCount(), 1);
  Posts.DeleteId(9);
  EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_F(ForumProxies, ANodeTheWindowDeletesLeavesTheIndex) {
  QTreeWidget tree;
  TForumTVProxy proxy(&tree, &Client);
  Put(1, 0, kPostTopic, "Topic", kOld, 1, {2});
  Put(2, 1, kPostMessage, "One", kOld);
  proxy.SetData(&Posts);
  // Deleting a QTreeWidgetItem also deletes its children, so the adapter has to forget both ids or
  // FindNode would return dangling pointers.
  delete tree.topLevelItem(0);
  EXPECT_EQ(proxy.FindNode(1), nullptr);
  EXPECT_EQ(proxy.FindNode(2), nullptr);
  Put(2, 1, kPostMessage, "One again", kOld);  // no parent node now: at the root
  ASSERT_NE(proxy.FindNode(2), nullptr);
  EXPECT_EQ(proxy.FindNode(2)->parent(), nullptr);
  // Clearing the widget destroys the nodes by another route, and the index must follow that as
  // well.
  tree.clear();
  EXPECT_EQ(proxy.FindNode(2), nullptr);
}

TEST_F(ForumProxies, APlaceholderRootGoesWhenTheFirstTopicComesWhichIsSelected) {
  QTreeWidget tree;
  TForumTVProxy proxy(&tree, &Client);
  proxy.SetData(&Posts);
  // The adapter did not create this node and holds no post for it, which is what marks it as a
  // placeholder.
  tree.addTopLevelItem(new QTreeWidgetItem(QStringList{"(no topics yet)"}));
  Put(1, 0, kPostTopic, "First", kOld);
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(tree.topLevelItem(0)->text(0).toStdString(), "First");
  ASSERT_NE(proxy.GetSelectedTopic(), nullptr);
  EXPECT_EQ(proxy.GetSelectedTopic()->Id, 1);
  // The selected node is a topic, so there is no message to report.
  EXPECT_EQ(proxy.GetSelectedMessage(), nullptr);
}

// A new topic the user is still naming when the room's topics come in (a
// slow session start): neither an arriving topic nor a refill takes its node
// or closes its editor. Once named, it gives way to the first topic again.
TEST_F(ForumProxies, ANodeBeingNamedStaysWhileTheForumComesIn) {
  QTreeWidget tree;
  TForumTVProxy proxy(&tree, &Client);
  proxy.SetData(&Posts);
  // The tree has to be visible, because the helper below looks for a visible editor.
  tree.show();
  auto* naming = new QTreeWidgetItem(QStringList{"New topic"});
  // Tree items are not editable by default, and editItem would open no editor without this flag.
  naming->setFlags(naming->flags() | Qt::ItemIsEditable);
  tree.addTopLevelItem(naming);
  // Must come before the first arrival; until it is released, the node is exempt from the removal
  // of placeholders.
  proxy.KeepNode(naming);
  tree.editItem(naming, 0);
  auto editorOpen = [&] {
    // The editor is a child of the viewport. A closed one may linger until the event loop deletes
    // it, so only a visible one counts.
    for (QLineEdit* editor : tree.viewport()->findChildren<QLineEdit*>())
      if (editor->isVisible()) return true;
    return false;
  };
  ASSERT_TRUE(editorOpen());
  // The steps run in this order on the same tree, so the number of topics goes 1, 1, 1, 2.
  const std::pair<const char*, std::function<void()>> arrivals[] = {
      {"a topic", [&] { Put(1, 0, kPostTopic, "Before", kOld); }},
      {"the forum loaded", [&] { Hub.FireFrom(&Posts, hidForumPosts | ccLoaded); }},
      {"the forum attached again", [&] { proxy.SetData(&Posts); }},
      {"another topic", [&] { Put(2, 0, kPostTopic, "Earlier", kOld); }},
  };
  int topics = 0;
  for (const auto& [what, arrive] : arrivals) {
    SCOPED_TRACE(what);
    arrive();
    topics = static_cast<int>(Posts.Count());
    // The topics that came in plus the node still being named.
    ASSERT_EQ(tree.topLevelItemCount(), topics + 1);
    EXPECT_GE(tree.indexOfTopLevelItem(naming), 0);
    EXPECT_TRUE(editorOpen());
  }
  // Let go once named: the next topic takes its place.
  proxy.KeepNode(nullptr);
  Put(3, 0, kPostTopic, "After", kOld);
  // Here topics is still 2 from the loop: three topics make 3, while a leftover node would make 4.
  EXPECT_EQ(tree.topLevelItemCount(), topics + 1);
  EXPECT_EQ(tree.currentItem(), proxy.FindNode(3));
}

// The proxy looks for placeholders only where a level holds more nodes than
// its own: nodes that went (by the forum or by the window) must leave its
// counts, or a placeholder would stay beside the first real node.
TEST_F(ForumProxies, APlaceholderGoesFromASortedTreeAfterNodesCameAndWent) {
  QTreeWidget tree;
  tree.setSortingEnabled(true);
  tree.sortByColumn(0, Qt::AscendingOrder);
  TForumTVProxy proxy(&tree, &Client);
  proxy.SetData(&Posts);
  Put(1, 0, kPostTopic, "Beta", kOld, 1, {2, 3});
  Put(2, 1, kPostMessage, "One", kOld);
  Put(3, 1, kPostMessage, "Two", kOld);
  // One message leaves through the forum and the next through the window, since the adapter must
  // lower its count in both cases.
  Posts.DeleteId(2);
  delete proxy.FindNode(3);
  QTreeWidgetItem* topic = proxy.FindNode(1);
  ASSERT_NE(topic, nullptr);
  // One placeholder at each level, as every level has its own count.
  topic->addChild(new QTreeWidgetItem(QStringList{"(no messages)"}));
  tree.addTopLevelItem(new QTreeWidgetItem(QStringList{"(no topics)"}));
  Put(4, 1, kPostMessage, "Three", kOld);
  ASSERT_EQ(topic->childCount(), 1);
  EXPECT_EQ(topic->child(0), proxy.FindNode(4));
  Put(5, 0, kPostTopic, "Alpha", kOld);
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  // Sorting puts "Alpha" ahead of "Beta", so the new node's place is not simply the end of the
  // level.
  EXPECT_EQ(tree.topLevelItem(0), proxy.FindNode(5));
  EXPECT_EQ(tree.topLevelItem(1), topic);
  EXPECT_EQ(tree.currentItem(), proxy.FindNode(5));
}

TEST_F(ForumProxies, NodeHints) {
  QTreeWidget tree;
  tree.resize(400, 300);
  TForumTVProxy proxy(&tree, &Client);
  Put(1, 0, kPostTopic, "Launch", kOld, 2, {2});
  Put(2, 1, kPostMessage, "Date", kOld, 1, {3});
  Put(3, 2, kPostOpening, "When do we go?", kOld);
  proxy.SetData(&Posts);
  // Nodes inside a collapsed topic have no visible rectangle to point at.
  tree.expandAll();
  QRect rect;
  std::string hint;
  proxy.GetHintAt(tree.visualItemRect(proxy.FindNode(1)).center(), rect, hint);
  EXPECT_EQ(hint, "Topic 'Launch'\r\nCreated " + ForumTime(kOld) + ", by Bob Jones\r\n1 message(s)");
  proxy.GetHintAt(tree.visualItemRect(proxy.FindNode(2)).center(), rect, hint);
  // The count covers the posts of the message, here just its opening, whereas the topic's hint
  // counts its messages.
  EXPECT_EQ(hint, "Message Subject 'Date'\r\nPosted " + ForumTime(kOld) + ", by Ann Smith\r\n1 message");
  Client.SessionHandle = 0;
  proxy.GetHintAt(tree.visualItemRect(proxy.FindNode(2)).center(), rect, hint);
  // The string still held the previous hint, so it must be emptied and not merely left alone.
  EXPECT_EQ(hint, "");
}

// The values are matched to the codes by position, so both must stay in the same order.
std::string Piece(int size, int colour, const std::string& text) {
  return RtfFormat("%ft%fs%cl%st", {103, size, colour, text});
}
// Like Piece at size 9, with one more code between size and colour and its value at the same
// position in the list.
std::string Italic(int colour, const std::string& text) {
  return RtfFormat("%ft%fs%sl%cl%st", {103, 9, 201, colour, text});
}

TEST_F(ForumProxies, AMessageWithThreeAnswersRendersFourMessagesAndThreeSeparators) {
  TURLRichEdit edit;
  TForumTopicMemoProxy proxy(&edit, &Client);
  Put(1, 0, kPostTopic, "Launch", kOld, 1, {2});
  // The reply list names the opening and the three answers, so the heading says 4 messages.
  Put(2, 1, kPostMessage, "Date", kOld, 1, {3, 4, 5, 6});
  Put(3, 2, kPostOpening, "When do we go?", kOld, 1);
  Put(4, 2, kPostAnswer, "Monday", kOld + 0.1, 2);
  Put(5, 2, kPostAnswer, "Tuesday", kNew, 1);
  Put(6, 2, kPostAnswer, "Wednesday", kOld + 0.2, 2);
  proxy.SetData(&Posts);
  proxy.ShowPost(2);

  const std::string par = "\\par ";
  // The text is 46 underscores long; the check on the plain text further down searches for the
  // same length.
  const std::string separator = RtfFormat("%al%ft%fs%cl%st", {302, 103, 9, 0, std::string(46, '_')}) + par;
  // Builds one post's heading and byline. The colour applies only to a post already seen; a new
  // one gets a fixed style and the extra mark.
  const auto block = [&](const std::string& title, int author, double created, bool isNew, int colour) {
    return (isNew ? RtfFormat("%ft%fs%sl%cl%st", {103, 9, 200, 0, title}) : Piece(9, colour, title)) + par +
           (isNew ? Italic(3, "[NEW]") : std::string()) +
           Italic(2, "   - by " + std::string(author == 1 ? "Ann Smith" : "Bob Jones") + ", " + ForumTime(created));
  };
  // Separators stand before each answer and not before the opening, so four posts have three. The
  // last message is Tuesday's, the latest by creation time, although Wednesday comes after it in
  // the list.
  const std::string expected = RtfDocument(
      Piece(14, 1, "'Apollo' forum") + par + par +
      RtfFormat("%ft%fs%sl%cl%st", {103, 10, 200, 0, "Message subject 'Date'"}) + par + Piece(9, 0, "4 messages") +
      par + Piece(9, 0, "Last message " + ForumTime(kNew) + ", by Ann Smith") + par + par +
      block("When do we go?", 1, kOld, false, 1) + par + par + separator + block("Monday", 2, kOld + 0.1, false, 0) +
      par + separator + block("Tuesday", 1, kNew, true, 0) + par + separator +
      block("Wednesday", 2, kOld + 0.2, false, 0) + par + par);
  EXPECT_EQ(proxy.BuildRtf(), expected);

  // What the reader made of it.
  const QStringList lines = edit.toPlainText().split(QChar::ParagraphSeparator).join('\n').split('\n');
  EXPECT_TRUE(lines.contains("4 messages"));
  EXPECT_EQ(lines.count(QString(46, '_')), 3);
  // No paragraph break follows the mark, so it shares a line with the byline.
  EXPECT_TRUE(lines.contains("[NEW]   - by Ann Smith, " + QString::fromStdString(ForumTime(kNew))));
}

TEST_F(ForumProxies, ABracketRendersOnceAndTheOverviewNeedsTheProjectsFolder) {
  TURLRichEdit edit;
  TForumTopicMemoProxy proxy(&edit, &Client);
  Put(1, 0, kPostTopic, "Launch", kOld, 1, {2});
  Put(2, 1, kPostMessage, "Date", kOld, 1, {3});
  Put(3, 2, kPostOpening, "When?", kOld, 1);
  proxy.SetData(&Posts);
  // Attaching renders once by itself, and with no post chosen that is the overview.
  EXPECT_EQ(proxy.Renders(), 1);
  EXPECT_TRUE(edit.toPlainText().contains("'Apollo' project forum"));
  proxy.ShowPost(2);
  EXPECT_EQ(proxy.Renders(), 2);
  Posts.BeginUpdate();
  Put(3, 2, kPostOpening, "When exactly?", kOld, 1);
  Put(2, 1, kPostMessage, "Date", kOld, 1, {3, 4});
  Put(4, 2, kPostAnswer, "Soon", kOld, 2);
  Posts.EndUpdate();
  // Three merges, one render: the text is built when the bracket closes.
  EXPECT_EQ(proxy.Renders(), 3);
  EXPECT_TRUE(edit.toPlainText().contains("When exactly?"));
  // The opening and the new answer; the count follows the message's replies.
  EXPECT_TRUE(edit.toPlainText().contains("2 messages"));
  // A bracket of posts the message does not show leaves its text as it is,
  // and so does one under the overview (a download's chunks).
  Posts.BeginUpdate();
  Put(5, 0, kPostTopic, "Budget", kOld, 2);
  Posts.EndUpdate();
  EXPECT_EQ(proxy.Renders(), 3);
  proxy.ShowPost(0);
  EXPECT_EQ(proxy.Renders(), 4);
  Posts.BeginUpdate();
  Put(6, 0, kPostTopic, "Venue", kOld, 1);
  Posts.EndUpdate();
  EXPECT_EQ(proxy.Renders(), 4);
  EXPECT_TRUE(edit.toPlainText().contains("'Apollo' project forum"));
  // The edit emptied by someone else: the same document is read in again.
  edit.clear();
  proxy.ShowPost(0);
  EXPECT_TRUE(edit.toPlainText().contains("'Apollo' project forum"));
  // Post 0 was already being shown, so asking for the same post again has to notice that the edit
  // is empty.
  EXPECT_EQ(proxy.Renders(), 5);
  proxy.ShowPost(2);
  EXPECT_EQ(proxy.Renders(), 6);
  // The shown message deleted: the text goes.
  Posts.DeleteId(2);
  EXPECT_TRUE(edit.toPlainText().isEmpty());
  // Without the project's folder there is nothing to show.
  Client.Folders.DeleteId(kProject);
  proxy.ShowPost(0);
  EXPECT_TRUE(proxy.BuildRtf().empty());
  EXPECT_TRUE(edit.toPlainText().isEmpty());
}

TEST_F(ForumProxies, TheCommunityForumIsTheAllUsersForum) {
  TURLRichEdit edit;
  TForumTopicMemoProxy proxy(&edit, &Client);
  // Makes the fixture's project the community folder, which changes both the heading and the visit
  // that counts.
  Client.ServerConfig.CommunityFolderId = kProject;
  Client.User.ForumLastView = kNew + 1;  // the all-users visit is the user's own
  // Created after the project visit but before the user's own, so the choice between the two
  // decides the picture.
  Put(1, 0, kPostTopic, "Launch", kNew, 1);
  proxy.SetData(&Posts);
  EXPECT_TRUE(edit.toPlainText().startsWith("All Users forum"));
  QTreeWidget tree;
  TForumTVProxy tv(&tree, &Client);
  tv.SetData(&Posts);
  // Plain (50): measured against the project visit this topic would be new and show 52.
  EXPECT_EQ(IconOf(tv.FindNode(1)), Image(50));
}

}  // namespace
