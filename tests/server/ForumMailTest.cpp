// The forum reply mail, delivered through the server's mail queue to a real
// SMTP server (aiosmtpd on 127.0.0.1). The forum is written straight into
// the project's forum table: a topic, a message with a three-line note, and
// the reply that is mailed.
#include <QJsonArray>

#include "ServerTestUtil.h"
#include "core/MailPeers.h"
#include "core/records/ForumPosts.h"
#include "server/ForumPostKinds.h"

using namespace servertest;
using namespace mailpeers;
using namespace testsupport;

namespace {


// Local date-times shown in the mail, stored as UTC.
double Utc(int year, int month, int day, int hour, int minute, int second) {
  // The value is read as local time and turned into UTC. The mail turns it back, so 14:07:09 is
  // expected as 14:07:09 whatever the machine's time zone.
  double local = 0;
  TryEncodeDateTime({year, month, day, hour, minute, second, 0}, local);
  return LocalToUTC(local);
}

// The run must appear as neighbouring lines in the given order; the same lines scattered through
// the mail do not match.
bool Contains(const std::vector<std::string>& lines, const std::vector<std::string>& run) {
  return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

// Send hands the parent and reply to the server, whose queue delivers to Peer; MailsUpToSentinel
// then collects what arrived. SetUp starts the peer first because the server's configuration needs
// its address.
class ForumMail : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    ASSERT_TRUE(Peer.Started()) << Peer.Error();
    StartServer();
    OnServer([&] {
      Server->Config->SmtpServer = Peer.Server();
      ServerName = Server->Config->ServerName;
      Author = AddUser("ann", "Ann Author", "ann@example.test");
      Bob = AddUser("bob", "Bob Reader", "bob@example.test");
      Carol = AddUser("carol", "Carol Reader", "carol@example.test");
      Dan = AddUser("dan", "Dan Parent", "dan@example.test");
      NoMail = AddUser("nomail", "No Mail", "");
      Project = Server->CreateFolder(1, 0, 0, "Field Study", fkProject);
    });
    ASSERT_NE(Project, 0);
    // The order matters: Save gives each post its id, and the next one needs that id as its
    // parent.
    Topic = Post(0, fpTopic, "Birds", Dan, Utc(2026, 3, 1, 8, 0, 0));
    Parent = Post(Topic.Id, kMessage, "Nesting", Dan, Utc(2026, 3, 4, 9, 0, 0));
    TForumPost note = Post(Parent.Id, kNote, "line one\r\nline two\r\nline three", Dan, Parent.Created);
    // The note's id is known only once it is stored, so the parent is saved a second time. Having
    // an id by now, it updates its row instead of adding one.
    Parent.AddReply(note.Id);
    Save(Parent);
    Reply = Post(Parent.Id, kReply, "My reply", Author, Utc(2026, 3, 5, 14, 7, 9));
  }

  // Uses Server directly, so call it inside OnServer as SetUp does. Save and Send go through
  // OnServer themselves.
  int32_t AddUser(const std::string& name, const std::string& fullName, const std::string& email) {
    TEnumUser user;
    user.UserName = name;
    user.FullName = fullName;
    user.Email = email;
    EXPECT_TRUE(Server->UpdateUser(user, "x", {}, true)) << LastErr().Text;
    return user.Id;
  }
  // Stores a post as a row of the project's forum table (a new id when 0).
  void Save(TForumPost& post) {
    OnServer([&] {
      TTableHold t = Server->Table(TServerTable::Forums, Project);
      ASSERT_TRUE(t);
      // FindKey searches by the current index, so the index must be set to Id first.
      t->SetIndexFieldNames("Id");
      if (post.Id != 0 && t->FindKey({post.Id})) {
        t->Edit();
      } else {
        t->Append();
        t->SetFieldValue("Id", 0);
      }
      t->SetFieldValue("LastModified", TVariant::DateTime(post.Created));
      t->SetFieldValue("Blob", TableBlobOf(post));
      ASSERT_TRUE(Server->PostRecord(t.Get()));
      // Read back after posting, because a new row goes in with Id 0. The caller's post receives
      // the id, so saving it again edits the same row.
      post.Id = static_cast<int32_t>(t->GetFieldValue("Id").AsInteger());
    });
  }
  TForumPost Post(int32_t parentId, uint8_t flags, const std::string& text, int32_t author, double created) {
    TForumPost post;
    post.ParentId = parentId;
    post.Flags = flags;
    post.Title = text;
    post.AuthorId = author;
    post.Created = created;
    Save(post);
    return post;
  }
  // Parent and Reply go in as they stand in memory, so a test can change them without saving. The
  // topic is not passed; a change to it must be saved to count. Project 0 means the fixture's own.
  void Send(const std::vector<int32_t>& recipients, int32_t project = 0) {
    OnServer([&] { Server->SendForumReplyMails(recipients, project ? project : Project, Parent, Reply); });
  }
  // Queues a mail to "sentinel@example.test" and returns the mails the peer
  // got before it (the queue keeps its order).
  std::vector<QJsonObject> MailsUpToSentinel() {
    // With the sentinel a test can show that no mail was sent without waiting out a fixed time.
    OnServer([&] { Server->MailQueue->AddMailItem("sentinel@example.test", "Sentinel", "-"); });
    std::vector<QJsonObject> all;
    const auto isSentinel = [](const QJsonObject& d) {
      return d.value("rcpt").toArray().at(0).toString() == "sentinel@example.test";
    };
    EXPECT_TRUE(WaitFor([&] {
      all = Peer.Events("DATA");
      // Peer.Events also returns the mails of earlier calls, so the second call, with
      // SentinelsSeen at 1, waits until two sentinels are there.
      return std::count_if(all.begin(), all.end(), isSentinel) > static_cast<long>(SentinelsSeen);
    }, 20000)) << "the sentinel mail never arrived";
    ++SentinelsSeen;
    std::vector<QJsonObject> mails;
    for (size_t i = Consumed; i < all.size(); ++i) {
      // Advanced before the break so that the sentinel counts as consumed too. With mails for Bob
      // and Carol at 0 and 1 and the sentinel at 2, Consumed ends at 3 and two mails are returned.
      Consumed = i + 1;
      if (isSentinel(all[i])) break;
      mails.push_back(all[i]);
    }
    return mails;
  }

  TSmtpPeer Peer;
  std::string ServerName;
  int32_t Author = 0, Bob = 0, Carol = 0, Dan = 0, NoMail = 0, Project = 0;
  TForumPost Topic, Parent, Reply;
  size_t SentinelsSeen = 0, Consumed = 0;
};

TEST_F(ForumMail, TwoRecipientsGetOneMailEachWithTheParentQuoted) {
  Send({Bob, Carol});
  const std::vector<QJsonObject> mails = MailsUpToSentinel();
  ASSERT_EQ(mails.size(), 2u);
  const char* const addresses[] = {"bob@example.test", "carol@example.test"};
  const char* const names[] = {"Bob Reader", "Carol Reader"};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Strings(mails[i].value("rcpt").toArray()), std::vector<std::string>{addresses[i]});
    // The envelope sender is the recipient's own address, not the author's; the author appears
    // only in the text.
    EXPECT_EQ(mails[i].value("mail_from").toString().toStdString(), addresses[i]);
    const std::vector<std::string> lines = ContentLines(mails[i]);
    EXPECT_TRUE(Contains(lines, {std::string("To:       ") + names[i] + "<" + addresses[i] + ">"})) << i;
    EXPECT_TRUE(Contains(lines, {"Subject:  Re message 'Nesting', Corvallumen Browser forum 'Birds'"}));
    // The reply's text stands unquoted, while the parent's title and each line of its note get a
    // ">". One run checks the blank lines and the order as well.
    EXPECT_TRUE(Contains(lines, {
                                    "Message from Ann Author <ann@example.test>, 05Mar2026 14:07:09",
                                    "",
                                    "My reply",
                                    "",
                                    ">Message Subject 'Nesting':",
                                    ">line one",
                                    ">line two",
                                    ">line three",
                                    "",
                                    ">Posted by Dan Parent, 04Mar2026 09:00:00",
                                    "",
                                    "[Sent from: " + ServerName + "]",
                                    "[Project: Field Study, Forum: Birds]",
                                }))
        << mails[i].value("content").toString().toStdString();
  }
}

TEST_F(ForumMail, ForumTitlesCannotAddHeaders) {
  Topic.Title = "Birds\r\nBcc: eve@example.test";
  // The topic's title reaches the mail only through the stored row, so without this the old title
  // would be used.
  Save(Topic);
  Parent.Title = "Nesting\nX-Injected: yes";
  Save(Parent);
  Send({Bob});
  const std::vector<QJsonObject> mails = MailsUpToSentinel();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(Strings(mails[0].value("rcpt").toArray()), std::vector<std::string>{"bob@example.test"});
  const std::vector<std::string> lines = ContentLines(mails[0]);
  // Each CR and each LF becomes one space: "\r\n" in the topic leaves two, the lone "\n" in the
  // parent leaves one.
  EXPECT_TRUE(Contains(lines, {"Subject:  Re message 'Nesting X-Injected: yes', Corvallumen Browser forum "
                               "'Birds  Bcc: eve@example.test'"}));
  // rfind from position 0 matches only at the start of a line; the same words inside the subject
  // are expected.
  for (const std::string& line : lines) {
    EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
    EXPECT_NE(line.rfind("X-Injected:", 0), 0u) << line;
  }
}

TEST_F(ForumMail, WhatIsGoneSkipsTheMailSilently) {
  // Each case breaks one more thing; Bob is always asked for.
  struct Step {
    const char* What;
    std::vector<int32_t> Recipients;
    std::function<void()> Break;
    size_t Mails;
  };
  // Changes to Reply and Parent last from step to step, so the third step restores the author
  // before it breaks the topic. In the first, the two unusable recipients must not cost Bob his
  // mail.
  const Step steps[] = {
      {"an unknown recipient and one without an address", {999999, NoMail, Bob}, [] {}, 1},
      {"the author is gone", {Bob}, [this] { Reply.AuthorId = 999999; }, 0},
      {"the topic is gone", {Bob}, [this] {
         Reply.AuthorId = Author;
         Parent.ParentId = 999999;
       }, 0},
  };
  for (const Step& step : steps) {
    step.Break();
    Send(step.Recipients);
    EXPECT_EQ(MailsUpToSentinel().size(), step.Mails) << step.What;
  }
  // A project that does not exist.
  Parent.ParentId = Topic.Id;
  // The parent points to its topic again, so the unknown project is the only thing left that can
  // stop the mail.
  Send({Bob}, 999999);
  EXPECT_EQ(MailsUpToSentinel().size(), 0u) << "the project is gone";
}

}  // namespace
