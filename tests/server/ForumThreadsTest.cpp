// Forum threads on the server: new messages with their notes, replies linked
// into their parents, who is mailed about a reply, and deleting a thread or
// the replies of a post with everything below them.
#include "ContentTestUtil.h"
#include "server/ForumPostKinds.h"

using namespace servertest;

namespace {


// Checks what the server's forum routines store, broadcast, journal and mail. Posts go in through
// Post and are fetched again through Read, both run on the server with OnServer, so the checks
// compare stored rows and not the caller's copy. Mail ends up in the fixture's Mails through the
// queue that SetUp installs, and broadcasts are read back with Heard. Forget and Mails.clear drop
// what the preparation caused, so they belong directly before the step whose effects are counted.
struct TMail {
  std::string Sender;
  std::vector<std::string> Recipients;
};
// Takes the place of the server's mail queue: nothing is sent, and of the four arguments just the
// sender and the recipients are kept. The server owns the queue, but Out is a bare pointer to the
// fixture's Mails, which must outlive it.
struct TCapturedMail : TMailQueue {
  explicit TCapturedMail(std::vector<TMail>* out) : Out(out) {}
  void AddMailItem(const std::string& sender, const std::vector<std::string>& recipients,
                   const std::vector<std::string>&, const std::string&) override {
    Out->push_back({sender, recipients});
  }
  std::vector<TMail>* Out;
};

// Gives each test four users with ids of their own, so the checks on AuthorId and ModifierId can
// tell who wrote a post from who changed it last.
class ForumThreads : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    // Installed before the first post is stored, so that no mail about a reply goes past the
    // recording.
    OnServer([&] { Server->MailQueue = std::make_unique<TCapturedMail>(&Mails); });
    Ann = AddUser("ann"), Bob = AddUser("bob"), Cid = AddUser("cid"), Dee = AddUser("dee");
  }
  int32_t AddUser(const std::string& name) {
    TEnumUser user;
    user.UserName = name;
    user.FullName = name + " Full";
    user.Email = name + "@example.test";
    // UpdateUser fills in user.Id, which AddUser returns. ASSERT_TRUE leaves the lambda alone, so
    // after a failed update AddUser still returns whatever Id holds.
    OnServer([&] { ASSERT_TRUE(Server->UpdateUser(user, "x", {}, true)); });
    return user.Id;
  }
  // A new post through the forum routine.
  TForumPost Post(int32_t userId, int32_t parentId, uint8_t flags, const std::string& title,
                  const std::string& noteText = {}) {
    TForumPost post;
    post.ParentId = parentId;
    post.Flags = flags;
    post.Title = title;
    post.AuthorId = userId;
    // The routine writes the new id into `post`, so the returned copy can serve as a parent at
    // once. That copy is a snapshot: replies linked later are seen through Read.
    OnServer([&] { EXPECT_TRUE(Server->UpdateForumPost(userId, Project, noteText, post)); });
    return post;
  }
  TForumPost Read(int32_t id) {
    TForumPost post;
    OnServer([&] { EXPECT_TRUE(Server->FindForumPost(Project, id, post)) << id; });
    return post;
  }
  // A missing post is an answer here and a test failure in Read, so deletions are checked with
  // this one.
  bool Exists(int32_t id) {
    bool found = false;
    OnServer([&] {
      TForumPost post;
      found = Server->FindForumPost(Project, id, post);
    });
    return found;
  }
  std::vector<int32_t> Replies(int32_t id) {
    TForumPost post = Read(id);
    return {post.Replies.begin(), post.Replies.end()};
  }
  std::vector<TMail> Mails;
  int32_t Ann = 0, Bob = 0, Cid = 0, Dee = 0;
};

TEST_F(ForumThreads, ANewMessageKeepsItsTextInANoteAndIsTimedAfterIt) {
  OnServer([&] { Server->Clock.UtcNow = [] { return 46100.0; }; });
  TForumPost topic = Post(Ann, 0, fpTopic, "Birds", "What nests here?");
  ASSERT_GT(topic.Id, 0);
  std::vector<int32_t> replies = Replies(topic.Id);
  ASSERT_EQ(replies.size(), 1u);
  TForumPost note = Read(replies[0]);
  EXPECT_EQ(note.Flags, kNote);
  // The text of a message is stored as the title of its note, which is a row of its own below the
  // topic.
  EXPECT_EQ(note.Title, "What nests here?");
  EXPECT_EQ(note.ParentId, topic.Id);
  EXPECT_EQ(note.AuthorId, Ann);
  EXPECT_EQ(note.ModifierId, Ann);
  EXPECT_EQ(note.Modified, 46100.0);
  // A millisecond after its note: later, yet not ahead of the clock by more than its step.
  EXPECT_NEAR(Read(topic.Id).Modified, 46100.0 + 1.0 / 86400000.0, 1e-10);

  // Topic, note, the topic again: all heard, the note's id journaled too.
  std::vector<TNotice> heard = Heard(bkForumPosts);
  // ASSERT and not EXPECT, because the next lines index the three notices.
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].Code, ccAdd);
  EXPECT_EQ(heard[1].Code, ccAdd);
  EXPECT_EQ(heard[2].Code, ccUpdate);
  EXPECT_EQ(NotedOf(jkForumPost).size(), 2u);

  // A changed message gets no second note.
  Forget();
  // `topic` already has its id, so the same routine now changes the stored post, and the note text
  // passed along is not used.
  topic.Title = "Birds of the marsh";
  OnServer([&] { EXPECT_TRUE(Server->UpdateForumPost(Bob, Project, "ignored", topic)); });
  EXPECT_EQ(Replies(topic.Id).size(), 1u);
  EXPECT_EQ(Read(topic.Id).ModifierId, Bob);
  EXPECT_EQ(Heard(bkForumPosts).size(), 1u);
}

TEST_F(ForumThreads, AReplyIsLinkedIntoItsParentAndMailsThoseWhoAskedEachOnce) {
  TForumPost topic = Post(Dee, 0, fpTopic, "Birds");
  TForumPost parent = Post(Ann, topic.Id, kMessage | fpNotify2, "Nesting", "Where?");
  Post(Bob, parent.Id, fpNotify1 | fpNotify2, "Reed beds");
  Post(Bob, parent.Id, fpNotify1 | fpNotify2, "And willows");  // Bob again
  Post(Cid, parent.Id, fpNotify1, "No mail for me");            // asked for no mail
  Post(Dee, parent.Id, kMessage | fpNotify2, "A plain message");
  // Each of those replies mailed Ann (and, for the second, Bob).
  Mails.clear();
  Forget();

  // Ann is mailed for the parent, which has fpNotify2, and Bob for his replies with both flags,
  // once although he wrote two. Cid's earlier reply lacks fpNotify2. Dee's has fpNotify2 but not
  // fpNotify1, and that earns no mail below somebody else's message.
  TForumPost reply = Post(Cid, parent.Id, fpNotify1, "Under the eaves");
  std::vector<std::string> to;
  OnServer([&] {
    // One entry per mail, so a second mail to Bob would lengthen the list. at(0) throws if a mail
    // has no recipient.
    for (const TMail& m : Mails) to.push_back(m.Recipients.at(0));
  });
  // The order counts too: the parent's author comes before the authors of the other replies. Each
  // recipient is the address, a bar and the full name.
  EXPECT_EQ(to, (std::vector<std::string>{"ann@example.test|ann Full", "bob@example.test|bob Full"}));

  TForumPost stored = Read(parent.Id);
  std::vector<int32_t> linked(stored.Replies.begin(), stored.Replies.end());
  EXPECT_NE(std::find(linked.begin(), linked.end(), reply.Id), linked.end());
  EXPECT_EQ(stored.ModifierId, Cid);
  std::vector<TNotice> heard = Heard(bkForumPosts);
  ASSERT_EQ(heard.size(), 2u);  // the reply, then its parent
  EXPECT_EQ(heard[1].Code, ccUpdate);
  TForumPost sentParent;
  // The notice carries the whole changed record, so it can be loaded and identified by its id.
  ASSERT_TRUE(LoadRecordText(heard[1].Data, sentParent));
  EXPECT_EQ(sentParent.Id, parent.Id);

  // A plain message (0x02) is linked but mails nobody.
  Mails.clear();
  TForumPost plain = Post(Bob, parent.Id, kMessage, "Quiet");
  OnServer([&] { EXPECT_TRUE(Mails.empty()); });
  std::vector<int32_t> replies = Replies(parent.Id);
  EXPECT_NE(std::find(replies.begin(), replies.end(), plain.Id), replies.end());
}

TEST_F(ForumThreads, DeletingAThreadStartRemovesEveryReplyBelowIt) {
  TForumPost topic = Post(Ann, 0, fpTopic, "Birds", "text of the topic");
  TForumPost reply = Post(Bob, topic.Id, kMessage, "Reed beds", "text of the reply");
  TForumPost deeper = Post(Cid, reply.Id, kMessage, "Willows", "text of the deeper reply");
  TForumPost other = Post(Dee, 0, fpTopic, "Fish");
  // Topic, reply and deeper reply have a note each, which makes six rows; "Fish" was posted
  // without text and adds one.
  ASSERT_EQ(RowCount(TServerTable::Forums), 7);
  Forget();

  // Read again because `topic` was returned before the reply was linked into the stored row.
  TForumPost top = Read(topic.Id);
  // Mode 2 removes the rows; modes 1 and 0 set and clear the deleted mark.
  OnServer([&] { EXPECT_TRUE(Server->DeleteForumPost(Ann, Project, 2, top)); });
  EXPECT_EQ(RowCount(TServerTable::Forums), 1);
  for (int32_t id : {topic.Id, reply.Id, deeper.Id}) EXPECT_FALSE(Exists(id)) << id;
  EXPECT_TRUE(Exists(other.Id));
  // One notice for each removed row, notes included: three messages and three notes.
  EXPECT_EQ(Heard(bkForumPosts, ccDelete).size(), 6u);
}

TEST_F(ForumThreads, DeletingAReplyTakesItOutOfItsParent) {
  TForumPost topic = Post(Ann, 0, fpTopic, "Birds");
  TForumPost reply = Post(Bob, topic.Id, kMessage, "Reed beds", "its note");
  Forget();
  TForumPost r = Read(reply.Id);
  OnServer([&] { EXPECT_TRUE(Server->DeleteForumPost(Bob, Project, 2, r)); });
  EXPECT_TRUE(Replies(topic.Id).empty());
  // Three rows stood before: the topic, the reply and its note. The note goes with its reply.
  EXPECT_EQ(RowCount(TServerTable::Forums), 1);
  EXPECT_EQ(Heard(bkForumPosts, ccUpdate).size(), 1u);  // the topic without it
}

TEST_F(ForumThreads, TheDeletedMarkIsSetAndClearedWithWhoAndWhen) {
  OnServer([&] { Server->Clock.UtcNow = [] { return 46100.0; }; });
  TForumPost topic = Post(Ann, 0, fpTopic, "Birds");
  // The clock moves on after the topic is stored, so a stamp of 46200.0 can come from the marking
  // alone.
  OnServer([&] { Server->Clock.UtcNow = [] { return 46200.0; }; });
  Forget();
  // Passes a freshly read post each time and returns the stored row afterwards, so flags and
  // stamps left in an older copy play no part.
  auto setMode = [&](int mode, int32_t user) {
    TForumPost post = Read(topic.Id);
    OnServer([&] { EXPECT_TRUE(Server->DeleteForumPost(user, Project, mode, post)); });
    return Read(topic.Id);
  };
  TForumPost marked = setMode(1, Bob);
  EXPECT_TRUE(marked.Flags & fpDeleted);
  EXPECT_EQ(marked.ModifierId, Bob);
  EXPECT_EQ(marked.Modified, 46200.0);
  setMode(1, Cid);
  EXPECT_EQ(Read(topic.Id).ModifierId, Bob);  // already marked: untouched
  TForumPost cleared = setMode(0, Cid);
  EXPECT_FALSE(cleared.Flags & fpDeleted);
  EXPECT_EQ(cleared.ModifierId, Cid);
  // Three calls but two updates: marking a post that is already marked broadcasts nothing.
  EXPECT_EQ(Heard(bkForumPosts, ccUpdate).size(), 2u);
}

TEST_F(ForumThreads, DeletingRepliesIsOneGroupAndLeavesNoOrphans) {
  TForumPost topic = Post(Ann, 0, fpTopic, "Birds");
  TForumPost first = Post(Bob, topic.Id, kMessage, "One", "note one");
  Post(Cid, first.Id, kMessage, "Below one");
  Post(Dee, topic.Id, kMessage, "Two");
  // Topic, "One" with its note, "Below one" and "Two"; all but the topic must go, which gives the
  // four deletes below.
  ASSERT_EQ(RowCount(TServerTable::Forums), 5);
  Forget();
  TForumPost post = Read(topic.Id);
  OnServer([&] { EXPECT_TRUE(Server->DeleteForumReplies(Dee, Project, post)); });
  // The caller's own object is emptied as well as the stored row.
  EXPECT_TRUE(post.Replies.Empty());
  EXPECT_EQ(RowCount(TServerTable::Forums), 1);
  EXPECT_TRUE(Replies(topic.Id).empty());
  std::vector<TNotice> heard = Heard(bkForumPosts);
  // Guards the index size() - 2 below against a short list.
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard.front().Code, ccBeginUpdate);
  EXPECT_EQ(heard.back().Code, ccEndUpdate);
  EXPECT_EQ(heard[heard.size() - 2].Code, ccUpdate);  // the post, stored last
  EXPECT_EQ(Heard(bkForumPosts, ccDelete).size(), 4u);

  // No replies: nothing at all.
  Forget();
  post = Read(topic.Id);
  OnServer([&] { EXPECT_TRUE(Server->DeleteForumReplies(Dee, Project, post)); });
  EXPECT_TRUE(Heard(bkForumPosts).empty());
}

// Replicas take a change of a post only when its stamp is newer than the copy
// they hold: every change is stamped after the stored stamp, also when the
// clock has not moved since, or stands behind a stamp stored ahead of it.
TEST_F(ForumThreads, EveryChangeOfAStoredPostIsStampedAfterIt) {
  OnServer([&] { Server->Clock.UtcNow = [] { return 46300.0; }; });
  TForumPost topic = Post(Ann, 0, fpTopic, "Birds");
  // The note makes this message's stamp run ahead of the frozen clock from the start, so stamping
  // with the bare clock time would move it backwards.
  TForumPost message = Post(Bob, topic.Id, kMessage, "Nesting", "Where?");
  // Filled by the case that links a reply and read by the one that deletes it. The lambdas capture
  // it by reference, so its id is looked up when the case runs.
  TForumPost reply;
  auto retitle = [&](int32_t id, const char* title) {
    TForumPost post = Read(id);
    post.Title = title;
    OnServer([&] { EXPECT_TRUE(Server->UpdateForumPost(Bob, Project, {}, post)); });
  };
  auto mark = [&](int32_t id, int mode) {
    TForumPost post = Read(id);
    OnServer([&] { EXPECT_TRUE(Server->DeleteForumPost(Bob, Project, mode, post)); });
  };
  struct TCase {
    const char* Change;
    int32_t Post;
    std::function<void()> Run;
  };
  // The cases build on each other and must keep this order: the mark is set before it is cleared,
  // the reply exists before it is deleted, and `message` is used up before the topic's replies are
  // emptied, which removes it.
  const TCase cases[] = {
      {"retitled", message.Id, [&] { retitle(message.Id, "Nests"); }},
      {"a reply linked", message.Id, [&] { reply = Post(Cid, message.Id, kMessage, "Reeds"); }},
      {"marked deleted", message.Id, [&] { mark(message.Id, 1); }},
      {"restored", message.Id, [&] { mark(message.Id, 0); }},
      {"a reply deleted", message.Id, [&] { mark(reply.Id, 2); }},
      {"its replies emptied", topic.Id, [&] {
         TForumPost post = Read(topic.Id);
         OnServer([&] { EXPECT_TRUE(Server->DeleteForumReplies(Ann, Project, post)); });
       }},
      {"retitled, the clock behind the stamp", topic.Id, [&] {
         // The topic was stamped at 46300.0 or later, so this clock is a full day behind it and
         // the new stamp has to follow the stored one.
         OnServer([&] { Server->Clock.UtcNow = [] { return 46299.0; }; });
         retitle(topic.Id, "Birds of the marsh");
       }},
  };
  for (const TCase& c : cases) {
    // Taken anew for each case, so every change is measured against the stamp the previous one
    // left.
    const double before = Read(c.Post).Modified;
    c.Run();
    EXPECT_GT(Read(c.Post).Modified, before) << c.Change;
  }
}

}  // namespace
