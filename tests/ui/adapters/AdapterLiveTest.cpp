// The adapters of client A on its own replicas while client B changes the
// server's data: the server program on loopback, two live clients. A's hub
// is the main hub, as the program's is, so A's replicas hear the server and
// its collections announce where the adapters listen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "core/VersionedRecord.h"
#include "core/records/UserCommand.h"
#include "platform/Paths.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/AdapterFixture.h"
#include "ui/adapters/ChatMemoProxy.h"
#include "ui/adapters/ConnectionsLBProxy.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ForumTVProxy.h"
#include "ui/adapters/ForumTopicMemoProxy.h"
#include "ui/adapters/ForumView.h"
#include "ui/controls/CURLRichEdit.h"

using namespace testsupport;

namespace {

// The server, its project and the accounts are made once for the suite, while each test logs on
// with a client A of its own. Project doubles as the sign that the setup worked: it stays 0 when
// an early step fails.
class AdapterLive : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Server = new TServerProcess(JoinPath(DataDir(), "adapter-live-server"));
    // Leaving early keeps Project at 0, which SetUp turns into a skip instead of a failure.
    if (!Server->Start()) return;
    TLiveClient admin;
    if (!admin.ConnectAndCreateAdministrator(Server->Address(), "admin", "secret")) return;
    Project = admin.NewProject("Apollo");
    admin.NewAccount("bob", "bobpw");
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }
  void SetUp() override {
    if (Project <= 0) GTEST_SKIP() << "no live server";
    ASSERT_TRUE(A.ConnectAndLogon(Server->Address(), "admin", "secret"));
    A.Api.User.Id = A.UserId;  // the main window keeps the logged-on user
    SetMainHub(&A.Hub());
  }
  // Also runs after a skipped SetUp, when A never connected. A disconnects while its hub is still
  // the main one.
  void TearDown() override {
    A.Disconnect();
    SetMainHub(nullptr);
  }

  static inline TServerProcess* Server = nullptr;
  static inline int32_t Project = 0;
  TLiveClient A;
};

TEST_F(AdapterLive, AProjectThatBCreatesAppearsInAsFolderTree) {
  QTreeWidget tree;
  // Declared after the tree, so the proxy is destroyed before the widget it fills.
  TFolderTVProxy proxy(&tree, &A.Api);
  A.Api.Folders.SetActive(true);
  proxy.SetData(&A.Api.Folders);
  ASSERT_TRUE(Pump([&] { return proxy.FindNode(Project) != nullptr; }));
  EXPECT_EQ(proxy.FindNode(Project)->parent(), proxy.FindNode(kWorkFolder));

  TLiveClient b;
  // A second session of the same account; the new project can reach A's tree only by way of the
  // server.
  ASSERT_TRUE(b.ConnectAndLogon(Server->Address(), "admin", "secret"));
  const int32_t created = b.NewProject("Zephyr");
  ASSERT_GT(created, 0);
  ASSERT_TRUE(Pump([&] { return proxy.FindNode(created) != nullptr; }));
  EXPECT_EQ(proxy.FindNode(created)->parent(), proxy.FindNode(kWorkFolder));
  const std::vector<std::string> names = adaptertest::ChildTexts(proxy.FindNode(kWorkFolder));
  // Compares positions instead of the whole list, so other folders under the same node do not
  // matter.
  EXPECT_LT(std::find(names.begin(), names.end(), "Apollo"), std::find(names.begin(), names.end(), "Zephyr"));
  // The proxy lets go of the list before the list is switched off.
  proxy.SetData(nullptr);
  A.Api.Folders.SetActive(false);
}

TEST_F(AdapterLive, BLoggingOnAddsACheckedRowWithBsName) {
  QListWidget list;
  A.Api.Users.SetActive(true);
  A.Api.Connections.SetActive(true);
  TConnectionsLBProxy proxy(&A.Api.Connections, &list, &A.Api);
  // A's own connection brings the first row; waiting for it keeps the count below from being taken
  // on an empty list.
  ASSERT_TRUE(Pump([&] { return list.count() >= 1; }));
  const int before = list.count();

  TLiveClient b;
  ASSERT_TRUE(b.ConnectAndLogon(Server->Address(), "bob", "bobpw"));
  ASSERT_TRUE(Pump([&] {
    for (int row = 0; row < list.count(); ++row)
      if (list.item(row)->text() == "bob (bob)") return true;
    return false;
  }));
  // Exactly one more row: a logon announced twice must not add bob twice.
  EXPECT_EQ(list.count(), before + 1);
  for (int row = 0; row < list.count(); ++row) EXPECT_EQ(list.item(row)->checkState(), Qt::Checked);
  A.Api.Connections.SetActive(false);
  A.Api.Users.SetActive(false);
}

TEST_F(AdapterLive, BsChatLineAndTopicReachAsChatAndForum) {
  A.Api.Users.SetActive(true);
  A.Api.Folders.SetActive(true);
  A.Api.OpenProject(Project, 0x02);
  ASSERT_TRUE(A.Sync());
  TUserCommandChats2* chats = nullptr;
  TForumPosts2* posts = nullptr;
  // Acquire hands out the project's collections through the pointer; each is paired with a Release
  // at the end of the test.
  A.Api.Chats.Acquire(Project, chats);
  A.Api.ForumPosts.Acquire(Project, posts);

  TURLRichEdit chatEdit, forumEdit;
  QTreeWidget forumTree;
  TChatMemoProxy chat(&chatEdit, &A.Api);
  TForumTVProxy forum(&forumTree, &A.Api);
  TForumTopicMemoProxy forumText(&forumEdit, &A.Api);
  chat.SetData(chats);
  forum.SetData(posts);
  forumText.SetData(posts);
  // Both downloads are finished before B sends anything, so the chat line and the topic must
  // arrive as later changes, not as part of the first load.
  ASSERT_TRUE(Pump([&] { return chats->DownloadComplete() && posts->IsComplete(); }));

  TLiveClient b;
  ASSERT_TRUE(b.ConnectAndLogon(Server->Address(), "admin", "secret"));
  b.Api.OpenProject(Project, 0x02);
  TUserCommandBlob command;
  command.Kind = 1;  // a chat line
  command.ProjectId = static_cast<uint32_t>(Project);
  // A's session is the one recipient, so the line is addressed to this client and not to an
  // account.
  command.SetRecipientList({static_cast<int32_t>(A.Api.SessionHandle)});
  TUserChat line;
  line.ChatText = "lift-off at noon";
  // Two layers of record text: the chat record becomes the payload of the command, which is then
  // turned into text itself for sending.
  command.Payload = RecordText(line);
  b.Api.UserCommandSend(RecordText(command));

  TForumPost topic;
  topic.Flags = kPostTopic;
  topic.Title = "Countdown";
  b.Api.ForumPostUpdate(Project, RecordText(topic), "T minus ten");
  ASSERT_TRUE(b.Sync());

  // The memo puts the sender's login before the text; on a timeout the failure prints what the
  // memo held instead.
  ASSERT_TRUE(Pump([&] { return chatEdit.toPlainText().contains("admin> lift-off at noon"); }))
      << chatEdit.toPlainText().toStdString();
  EXPECT_TRUE(chatEdit.toPlainText().startsWith("Date: "));
  ASSERT_TRUE(Pump([&] { return posts->FindTopicByTitle("Countdown") != nullptr; }));
  const TForumPost* shown = posts->FindTopicByTitle("Countdown");
  // Checked without another wait: once the post is in A's collection, the tree must have its node
  // already.
  ASSERT_NE(forum.FindNode(shown->Id), nullptr);
  EXPECT_EQ(forum.FindNode(shown->Id)->text(0).toStdString(), "Countdown");
  // Until a post is chosen the memo shows the heading of the project's forum; ShowPost then
  // switches it to the topic.
  EXPECT_TRUE(forumEdit.toPlainText().contains("'Apollo' project forum"));
  forumText.ShowPost(shown->Id);
  EXPECT_TRUE(forumEdit.toPlainText().contains("Topic 'Countdown'"));

  // The proxies are detached before the collections are released, so none is left pointing at a
  // list that has been given back.
  chat.SetData(nullptr);
  forum.SetData(nullptr);
  forumText.SetData(nullptr);
  A.Api.Chats.Release(chats);
  A.Api.ForumPosts.Release(posts);
  A.Api.Folders.SetActive(false);
  A.Api.Users.SetActive(false);
}

}  // namespace
