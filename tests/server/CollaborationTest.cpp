// Folder deletion, user commands, the project chat, the notice board and the
// forum, seen from recorded sessions of the in-process server.
#include "ItemTransferTestUtil.h"
#include "core/records/ForumPosts.h"
#include "core/records/NoticeBoard.h"
#include "core/records/UserCommand.h"
#include "core/records/UserCommandChats.h"
#include "server/AsyncStreams.h"
#include "server/OAsync.h"
#include "server/PackedIds.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// Each test calls the server's session methods directly through OnServer and judges them from
// outside: by the messages in a session's log, the notices heard, and the rows left in the tables
// of the project Source.
class Collaboration : public ItemTransferTest {
 protected:
  // Keeps the order in which the errors came, so comparing with one list checks which refusals
  // were sent, how many, and in what sequence. An empty result means the session was refused
  // nothing.
  std::vector<uint16_t> Codes(const TMessageLog& log) {
    std::vector<uint16_t> out;
    for (const TDoErrorRec& e : SessionErrors(log)) out.push_back(e.Code);
    return out;
  }
  // Copies the folder while still on the server, because the pointer has to go back through
  // ReleaseFolder before the call ends. A failed ASSERT_TRUE leaves only the lambda, so a missing
  // folder fails the test and yields a default TEnumFolder.
  TEnumFolder Folder(int32_t id) {
    TEnumFolder out;
    OnServer([&] {
      TEnumFolder* f = nullptr;
      ASSERT_TRUE(Server->GetFolder(id, f));
      out = *f;
      Server->ReleaseFolder(f);
    });
    return out;
  }
  // Creates the folder and grants its owner rights in one server call, so the tests can act on it
  // as Owner. A failed creation is reported but does not stop the test.
  int32_t NewFolder(int32_t parent, const std::string& name, uint8_t kind, uint8_t flags = 0) {
    int32_t id = 0;
    OnServer([&] {
      id = Server->CreateFolder(parent, Owner, flags, name, kind);
      Server->GrantOwnerRights(Owner, id);
    });
    EXPECT_GT(id, 0);
    return id;
  }
  // Every call makes another session, even for a user who already has one. Tests use this to
  // compare two clients of the same user.
  TRecordedSession* Logged(int32_t user, std::shared_ptr<TMessageLog>* log) {
    TRecordedSession* s = NewSession(log);
    SetSessionUser(s, user);
    return s;
  }
  // Nests two records: the chat line is written as text into the command's Payload, and the
  // command is then written as text itself. A chatKind of 1 is the project room and 2 is All
  // Users. The sender is only what the command claims, so a test can pass a false one.
  static std::string ChatCommand(uint32_t sender, const std::vector<int32_t>& to, uint32_t project,
                                 const std::string& text, uint8_t chatKind = 1, uint32_t flags = 0) {
    TUserChat chat;
    chat.ChatText = text;
    chat.ChatKind = chatKind;
    TUserCommandBlob c;
    c.Kind = 1;
    c.SenderSession = sender;
    c.SetRecipientList(to);
    c.CommandFlags = flags;
    c.ProjectId = project;
    c.Payload = RecordText(chat);
    return RecordText(c);
  }
  // Every post of the project's forum, in id order.
  std::vector<TForumPost> ForumRows(int32_t project) {
    return AllRows<TForumPost>(TServerTable::Forums, project, "Id",
                               [this](TDWDataSet* t, TForumPost& post) { return Server->ReadForumPostRow(t, post); });
  }
  // The titles of the forum's posts that are not notes, in id order.
  std::vector<std::string> ForumTitles(int32_t project) {
    // A post's text takes a row of its own marked fpNote, so those rows are left out and the lists
    // in the tests name only the messages.
    std::vector<std::string> titles;
    for (const TForumPost& post : ForumRows(project))
      if (!(post.Flags & fpNote)) titles.push_back(post.Title);
    return titles;
  }
  // A new post (a topic when parent is 0) with its text; its id.
  int32_t Post(TRecordedSession* author, int32_t parent, const std::string& title) {
    // Picks the flag that fits the parent: Post(owner, 0, "topic") sends fpTopic, while a post
    // with a parent sends 0x02, the reply flag.
    return Post(author, parent, title, parent == 0 ? fpTopic : 0x02);
  }
  // Takes the flags as given, so a test can send a post whose flags do not fit its parent, such as
  // a reply with flags 0.
  int32_t Post(TRecordedSession* author, int32_t parent, const std::string& title, uint8_t flags) {
    TForumPost post;
    post.Title = title;
    post.ParentId = parent;
    post.Flags = flags;
    OnServer([&] { author->ForumPostUpdate(Source, RecordText(post), "text of " + title); });
    // The update hands back no id, so the post is found again by its title. Titles must differ
    // within a test: with a repeated one the older post's id would come back, since the rows are
    // in id order.
    for (const TForumPost& stored : ForumRows(Source))
      if (stored.Title == title) return stored.Id;
    // This failure does not stop the test. The caller goes on with 0, which as a parent would turn
    // its next post into a topic.
    ADD_FAILURE() << title << " was not stored";
    return 0;
  }
  std::vector<TUserCommandChat> StoredChats(int32_t project) {
    return AllRows<TUserCommandChat>(TServerTable::ProjectChats, project, "Id",
                                     [this](TDWDataSet* t, TUserCommandChat& c) { return Server->ReadChatRow(t, c); });
  }
};

// ---- Folder deletion -------------------------------------------------------

TEST_F(Collaboration, MarkingCountsUnmarkedChildrenAndUnmarkingKeepsPersonalFlag) {
  const int32_t parent = NewFolder(1, "Archive", fkFolder, 0x04);
  const int32_t a = NewFolder(parent, "A", fkFolder), b = NewFolder(parent, "B", fkProject);
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* owner = Logged(Owner, &log);
  // The second argument chooses the action: 1 marks the folder as deleted, 0 takes the mark away,
  // and 2 removes the folder for good.
  OnServer([&] { owner->FolderDelete(parent, 1); });
  auto errors = SessionErrors(*log);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, srverr::kFolderChildrenUnmarked);
  // The two children counted are A and B. A project counts as a child just as a folder does.
  EXPECT_NE(errors[0].Text.find("has 2 child"), std::string::npos) << errors[0].Text;
  log->Clear();
  // The order matters: the parent is accepted only because both children already carry the mark
  // when its turn comes.
  OnServer([&] {
    owner->FolderDelete(a, 1);
    owner->FolderDelete(b, 1);
    owner->FolderDelete(parent, 1);
  });
  EXPECT_TRUE(Codes(*log).empty());
  // Marking adds ffDeleted to the flags and keeps 0x04, so unmarking can bring the folder back
  // exactly as it was.
  EXPECT_EQ(Folder(parent).Flags, 0x04 | ffDeleted);
  // Marking twice is an error of its own and not a silent success.
  OnServer([&] { owner->FolderDelete(parent, 1); });
  EXPECT_EQ(Codes(*log), (std::vector<uint16_t>{srverr::kFolderAlreadyMarked}));
  log->Clear();
  OnServer([&] { owner->FolderDelete(parent, 0); });
  EXPECT_TRUE(Codes(*log).empty());
  EXPECT_EQ(Folder(parent).Flags, 0x04);
}

TEST_F(Collaboration, PermanentDeletionChecksInOrder) {
  // Each folder is built to reach one particular check. "Shared" lacks flag 0x04 and stops at the
  // administrator check; "Parent" has the flag, so it passes that one and is stopped by its child.
  const int32_t plain = NewFolder(1, "Shared", fkFolder);
  const int32_t personalProject = NewFolder(1, "Mine", fkProject, 0x04);
  const int32_t parent = NewFolder(1, "Parent", fkFolder, 0x04);
  NewFolder(parent, "Kid", fkFolder);
  std::shared_ptr<TMessageLog> ownerLog, otherLog, viewerLog;
  TRecordedSession* owner = Logged(Owner, &ownerLog);
  TRecordedSession* other = Logged(Other, &otherLog);
  OnServer([&] {
    other->FolderDelete(plain, 1);              // no right
    owner->FolderDelete(plain, 2);              // shared folder, not an administrator
    owner->FolderDelete(parent, 2);             // has a child
    owner->FolderDelete(1, 2);                  // a top node: not deletable
  });
  // Errors go to the session that made the call, so Other's refusal is in its own log and the
  // owner's three follow in the order of the owner's calls.
  EXPECT_EQ(Codes(*otherLog), (std::vector<uint16_t>{srverr::kFolderDeleteRefused}));
  EXPECT_EQ(Codes(*ownerLog).size(), 3u);
  EXPECT_EQ(Codes(*ownerLog)[0], srverr::kFolderDeleteAdminOnly);
  EXPECT_EQ(Codes(*ownerLog)[1], srverr::kFolderHasChildren);
  EXPECT_EQ(Codes(*ownerLog)[2], srverr::kFolderNotDeletable);

  // Open in another session: refused with the count, left untouched.
  Member(Other, personalProject, &viewerLog);
  // The log is emptied first so that the single error expected below can only come from this
  // deletion.
  ownerLog->Clear();
  OnServer([&] { owner->FolderDelete(personalProject, 2); });
  auto errors = SessionErrors(*ownerLog);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, srverr::kProjectStillOpen);
  EXPECT_NE(errors[0].Text.find("open by 1 user"), std::string::npos);
  // The refused deletion must leave the folder readable under its id.
  EXPECT_EQ(Folder(personalProject).Id, personalProject);

  // Once nobody has it open, the personal project goes for good.
  const int32_t gone = NewFolder(1, "Old", fkProject, 0x04);
  ownerLog->Clear();
  // The owner is no administrator, so this works only because the project carries 0x04 and no
  // session has it open.
  OnServer([&] { owner->FolderDelete(gone, 2); });
  EXPECT_TRUE(Codes(*ownerLog).empty());
  OnServer([&] {
    TEnumFolder* f = nullptr;
    EXPECT_FALSE(Server->GetFolder(gone, f));
  });
}

// ---- User commands ---------------------------------------------------------

TEST_F(Collaboration, ChatLineIsStoredAndDeliveredOnlyToOldClients) {
  Grant(Other, Source, pcProjectAccess, prView);
  std::shared_ptr<TMessageLog> aLog, oldLog, newLog;
  TRecordedSession* a = Logged(Owner, &aLog);
  // Both clients belong to the same user and differ in the build set below, so a difference in
  // what they receive comes from the build and not from rights.
  TRecordedSession* oldClient = Logged(Other, &oldLog);
  TRecordedSession* newClient = Logged(Other, &newLog);
  oldClient->ClientInfo.Build = 9;
  // The sender named in the command is not believed: the caller sends.
  OnServer([&] {
    a->UserCommandSend(ChatCommand(newClient->Handle(), {static_cast<int32_t>(oldClient->Handle()),
                                                         static_cast<int32_t>(newClient->Handle())},
                                   static_cast<uint32_t>(Source), "hello"));
  });
  // The old client gets the project line as a user command. The newer one gets none on that
  // channel, since it is expected to read project lines from its chat stream.
  ASSERT_EQ(oldLog->WithCode(chUserCommand).size(), 1u);
  EXPECT_TRUE(newLog->WithCode(chUserCommand).empty());
  TUserCommandBlob got;
  ASSERT_TRUE(LoadRecordText(oldLog->WithCode(chUserCommand)[0].Text, got));
  EXPECT_EQ(got.SenderSession, a->Handle());
  // ChatCommand sets no time, so a positive value shows that the server stamped the command.
  EXPECT_GT(got.Time, 0);
  auto stored = StoredChats(Source);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].SenderId, Owner);
  // The command lists session handles but the stored line is searched by user id, so the server
  // has to translate one into the other before storing.
  EXPECT_GE(stored[0].FindRecipient(Other), 0);

  // An All Users line is delivered to its recipients but never stored, whatever project it names.
  OnServer([&] {
    a->UserCommandSend(ChatCommand(a->Handle(), {static_cast<int32_t>(newClient->Handle())},
                                   static_cast<uint32_t>(Source), "psst", 2));
  });
  // This log held no user command after the project line, so the single one here is the All Users
  // line.
  ASSERT_EQ(newLog->WithCode(chUserCommand).size(), 1u);
  ASSERT_TRUE(LoadRecordText(newLog->WithCode(chUserCommand)[0].Text, got));
  EXPECT_EQ(got.ProjectId, 0u);
  // The count is still the one project line from before, although this command named the same
  // project.
  EXPECT_EQ(StoredChats(Source).size(), 1u);
}

TEST_F(Collaboration, CommandDeliveryRulesAndRefusals) {
  std::shared_ptr<TMessageLog> aLog, bLog, quietLog, anonLog;
  TRecordedSession* a = Logged(Other, &aLog);
  TRecordedSession* b = Logged(Owner, &bLog);
  TRecordedSession* quiet = Logged(Admin, &quietLog);
  TRecordedSession* anon = NewSession(&anonLog);
  // The flag is set on the session's user while on the server, before the command is sent, because
  // delivery looks at it then.
  OnServer([&] { quiet->User->Flags |= 0x0040; });
  const std::vector<int32_t> everyone = {static_cast<int32_t>(b->Handle()), static_cast<int32_t>(quiet->Handle()),
                                         static_cast<int32_t>(anon->Handle()), 987654};  // the last is gone
  // Bit 0 and a listed recipient: one copy each; no user or flag 0x40: none.
  OnServer([&] { a->UserCommandSend(ChatCommand(a->Handle(), everyone, 0, "all", 1, 0x01)); });
  EXPECT_EQ(bLog->WithCode(chUserCommand).size(), 1u);
  // The sender is not in the recipient list, so its copy comes from bit 0 alone. The owner's
  // session is covered by both the bit and the list and still gets one copy.
  EXPECT_EQ(aLog->WithCode(chUserCommand).size(), 1u);
  EXPECT_TRUE(quietLog->WithCode(chUserCommand).empty());
  EXPECT_TRUE(anonLog->WithCode(chUserCommand).empty());
  // The handle that belongs to no session is passed over without an error to the sender.
  EXPECT_TRUE(Codes(*aLog).empty());

  // Storing in a project needs [view] there; a disconnection needs an administrator.
  OnServer([&] {
    // Other has no grant on Source in this test, so the line is refused for storing.
    a->UserCommandSend(ChatCommand(a->Handle(), everyone, static_cast<uint32_t>(Source), "in project"));
    TUserCommandBlob kick;
    kick.Kind = 5;
    kick.SetRecipientList({static_cast<int32_t>(b->Handle())});
    a->UserCommandSend(RecordText(kick));
    a->UserCommandSend("garbage");
  });
  // The log had no errors before these calls, so the three codes match them one to one: the chat
  // line, the disconnection and the unreadable text.
  EXPECT_EQ(Codes(*aLog), (std::vector<uint16_t>{srverr::kChatStoreRefused, srverr::kDisconnectAdminOnly,
                                                 srverr::kUserCommandInvalid}));
  EXPECT_TRUE(StoredChats(Source).empty());
  // The count is still one, from the first command, so a line refused for storing is not delivered
  // either, and neither is the refused disconnection.
  EXPECT_EQ(bLog->WithCode(chUserCommand).size(), 1u);
}

TEST_F(Collaboration, AdministratorsDisconnectInsteadOfDelivering) {
  std::shared_ptr<TMessageLog> adminLog, bLog;
  TRecordedSession* admin = Logged(Admin, &adminLog);
  TRecordedSession* b = Logged(Owner, &bLog);
  TUserCommandBlob kick;
  kick.Kind = 5;
  kick.SetRecipientList({static_cast<int32_t>(b->Handle())});
  OnServer([&] { admin->UserCommandSend(RecordText(kick)); });
  EXPECT_TRUE(Codes(*adminLog).empty());
  // The target is not sent the command; the trace to look for is a line in the server's status
  // list.
  EXPECT_TRUE(bLog->WithCode(chUserCommand).empty());
  bool logged = false;
  OnServer([&] {
    TServerStatus& lines = Server->StatusLines;
    // Count and GetItem are used under the same lock, so the list cannot change between them.
    // GetItem may fail, so the text is looked at only after it succeeds.
    lines.Lock();
    TStatusItemRec line;
    for (int i = 0; i < lines.Count(); ++i)
      if (lines.GetItem(i, line) && line.Text.find("disconnected by admin") != std::string::npos) logged = true;
    lines.Unlock();
  });
  EXPECT_TRUE(logged);
}

// ---- Chat ------------------------------------------------------------------

TEST_F(Collaboration, ChatEnumStartsAtHeldIdAndClearNeedsFlagAndRight) {
  std::shared_ptr<TMessageLog> log, otherLog;
  TRecordedSession* owner = Logged(Owner, &log);
  TRecordedSession* other = Logged(Other, &otherLog);
  // With no recipients the lines are still stored, and a fresh chat numbers them 1 to 5.
  for (int i = 0; i < 5; ++i)
    OnServer([&] { owner->UserCommandSend(ChatCommand(owner->Handle(), {}, static_cast<uint32_t>(Source), "l")); });
  ASSERT_EQ(StoredChats(Source).size(), 5u);
  log->Clear();
  // The last argument is the id to start from, and that id is included: starting at 4 with five
  // lines stored sends 4 and 5.
  OnServer([&] { owner->ChatEnum(31, Source, 4.0); });
  std::vector<int32_t> ids;
  for (const TMessage& chunk : DriveChunks(owner, *log, 31, chChats)) {
    TUserCommandChats list;
    TMemoryStream s(chunk.Text);
    // A chunk may come without text and then holds no list, so it has to be skipped before the
    // load is asserted.
    if (chunk.Text.empty()) continue;
    ASSERT_TRUE(list.LoadFromStream(s));
    for (const auto& c : list.Items()) ids.push_back(c->Id);
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{4, 5}));

  // Two conditions are tried apart: Other passes the right flag, 4, without the right to clear,
  // and the owner has the right but passes 1. Neither may remove a line.
  OnServer([&] {
    other->ChatEnum(32, Source, 0);
    other->ChatClear(Source, {}, 4);
    owner->ChatClear(Source, {}, 1);
  });
  EXPECT_EQ(Codes(*otherLog), (std::vector<uint16_t>{srverr::kChatViewRefused, srverr::kChatClearRefused}));
  EXPECT_EQ(StoredChats(Source).size(), 5u);
  // Drops the notices from the five stored lines, so that what is heard next belongs to the
  // clearing.
  Forget();
  OnServer([&] { owner->ChatClear(Source, {}, 4); });
  EXPECT_TRUE(StoredChats(Source).empty());
  auto heard = Heard(bkChats, ccClear);
  // Clearing is announced once for the whole chat, not line by line.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].Data, "searchclear");
}

// The chat of a room keeps the newest lines up to the administrator's
// limit: each line past it removes the oldest, and the chat streams hear
// of the ids that went.
TEST_F(Collaboration, AChatRoomKeepsItsNewestLinesUpToTheLimit) {
  // With a limit of 3, the fourth line pushes out id 1 and the fifth pushes out id 2.
  OnServer([&] { Server->Settings.ChatLinesPerRoom = 3; });
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* owner = Logged(Owner, &log);
  Forget();
  for (int i = 1; i <= 5; ++i)
    OnServer([&] {
      owner->UserCommandSend(ChatCommand(owner->Handle(), {}, static_cast<uint32_t>(Source), "line " + std::to_string(i)));
    });
  std::vector<std::string> kept;
  for (const TUserCommandChat& chat : StoredChats(Source)) {
    TUserChat line;
    ASSERT_TRUE(LoadRecordText(chat.Payload, line));
    kept.push_back(line.ChatText);
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"line 3", "line 4", "line 5"}));
  std::vector<int32_t> gone;
  for (const TNotice& n : Heard(bkChats, scDeletedRanges)) {
    TMemoryStream s(n.Data);
    // The notice data is a run of id ranges, each two 32-bit numbers, low and high, both included.
    // Eight bytes must remain for a pair to be read. Expanding the ranges gives the same ids
    // whether they came as 1-1 and 2-2 or as 1-2.
    while (s.Position() + 8 <= s.Size()) {
      const int32_t low = ReadI32(s), high = ReadI32(s);
      for (int32_t id = low; id <= high; ++id) gone.push_back(id);
    }
  }
  EXPECT_EQ(gone, (std::vector<int32_t>{1, 2}));
}

// A forum topic keeps its newest posts up to the limit: a new one past it
// removes the topic's oldest message with everything below it, never the
// message the new post went into; when that message is all the topic has,
// its own oldest reply goes.
TEST_F(Collaboration, AForumTopicKeepsItsNewestPostsUpToTheLimit) {
  OnServer([&] { Server->Settings.ForumPostsPerTopic = 3; });
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* owner = Logged(Owner, &log);
  // These posts bring the topic exactly to its limit: "first", its reply and "second" make three
  // below it. The topic itself is not counted.
  const int32_t topic = Post(owner, 0, "topic");
  const int32_t first = Post(owner, topic, "first");
  Post(owner, first, "first's reply");
  const int32_t second = Post(owner, topic, "second");
  Forget();
  Post(owner, second, "second's reply");  // four below the topic: "first" goes with its reply
  EXPECT_EQ(ForumTitles(Source), (std::vector<std::string>{"topic", "second", "second's reply"}));
  TForumPost stored;
  OnServer([&] { ASSERT_TRUE(Server->FindForumPost(Source, topic, stored)); });
  // Removing the rows is not enough: the topic keeps a list of its replies, and the removed
  // message has to leave that list too.
  EXPECT_EQ(std::count(stored.Replies.begin(), stored.Replies.end(), first), 0) << "the topic lists it no more";
  EXPECT_EQ(Heard(bkForumPosts, ccDelete).size(), 4u) << "the message, its reply and their texts";

  // Now "second", "second's reply" and "another reply" lie below the topic, which is three again,
  // so nothing goes.
  Post(owner, second, "another reply");
  Post(owner, second, "a third reply");  // only "second" is left: its oldest reply goes
  EXPECT_EQ(ForumTitles(Source), (std::vector<std::string>{"topic", "second", "another reply", "a third reply"}));
  OnServer([&] { Server->Settings.ForumPostsPerTopic = 10000; });
}

// A forum keeps its newest threads up to the same limit, whatever heads
// them: a topic, a reply sent without the reply flag, a reply to a post
// that is gone. Each new one past it removes the oldest with all below it.
TEST_F(Collaboration, AForumKeepsItsNewestThreadsUpToTheLimitWhateverHeadsThem) {
  OnServer([&] { Server->Settings.ForumPostsPerTopic = 3; });
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* owner = Logged(Owner, &log);
  // The limit counts threads here, not posts. "A" with its reply is one, and "unflagged" and
  // "orphan" head one each, so the forum is full at three while holding four messages.
  const int32_t topic = Post(owner, 0, "A");
  Post(owner, topic, "A's reply");                 // in A's thread
  Post(owner, topic, "unflagged", 0);              // A does not list it
  Post(owner, 999999, "orphan", 0x02);             // its parent is gone
  EXPECT_EQ(ForumTitles(Source), (std::vector<std::string>{"A", "A's reply", "unflagged", "orphan"}));
  Post(owner, 0, "B");  // a fourth thread: A goes with its reply
  EXPECT_EQ(ForumTitles(Source), (std::vector<std::string>{"unflagged", "orphan", "B"}));
  // C pushes out "unflagged" and D pushes out "orphan", so threads without a proper topic age like
  // the others.
  Post(owner, 0, "C");
  Post(owner, 0, "D");
  EXPECT_EQ(ForumTitles(Source), (std::vector<std::string>{"B", "C", "D"}));
  // E pushes out B, and the second orphan pushes out C: a post whose parent is gone also makes
  // room for itself as a new thread does.
  Post(owner, 0, "E");
  Post(owner, 999999, "another orphan", 0x02);
  EXPECT_EQ(ForumTitles(Source), (std::vector<std::string>{"D", "E", "another orphan"}));
  OnServer([&] { Server->Settings.ForumPostsPerTopic = 10000; });
}

// ---- Notice board ----------------------------------------------------------

TEST_F(Collaboration, NoticeBoardReachesEverySessionWithTheCallerAsAuthor) {
  std::shared_ptr<TMessageLog> aLog, bLog;
  TRecordedSession* a = Logged(Other, &aLog);
  Logged(Owner, &bLog);
  TServerNoticeBoard board;
  board.NoticeText = "Meeting at noon";
  // This is a false author. The expected one is the user of the calling session.
  board.AuthorId = 4242;
  OnServer([&] { a->NoticeBoardUpdate(RecordText(board)); });
  ASSERT_EQ(bLog->WithCode(chNoticeboard).size(), 1u);
  // The sender's own session gets the notice as well.
  ASSERT_EQ(aLog->WithCode(chNoticeboard).size(), 1u);
  TServerNoticeBoard got;
  ASSERT_TRUE(LoadRecordText(bLog->WithCode(chNoticeboard)[0].Text, got));
  EXPECT_EQ(got.NoticeText, "Meeting at noon");
  EXPECT_EQ(got.AuthorId, static_cast<uint32_t>(Other));
  // The posting time is never set above, so a positive value comes from the server.
  EXPECT_GT(got.Posted, 0);
}

// ---- Forum -----------------------------------------------------------------

TEST_F(Collaboration, ForumPostsNeedViewAndOthersPostsAnAdministrator) {
  Grant(Other, Source, pcProjectAccess, prView);
  Grant(Admin, Source, pcProjectAccess, prView);
  std::shared_ptr<TMessageLog> ownerLog, otherLog, adminLog, strangerLog;
  TRecordedSession* owner = Logged(Owner, &ownerLog);
  TRecordedSession* other = Logged(Other, &otherLog);
  TRecordedSession* admin = Logged(Admin, &adminLog);
  const int32_t stranger = NewUser("stranger");
  TRecordedSession* outsider = Logged(stranger, &strangerLog);

  // No such project exists, yet the caller still gets one message carrying its stream number, 40,
  // so a client waiting on that stream is answered.
  OnServer([&] { owner->ForumPostEnum(40, 999999, 0, 0, 0, 0); });
  ASSERT_EQ(ownerLog->WithCode(0x0738).size(), 1u);
  EXPECT_EQ(ownerLog->WithCode(0x0738)[0].Value, 40);

  TForumPost topic;
  topic.Title = "First topic";
  topic.AuthorId = Admin;  // not believed
  OnServer([&] { owner->ForumPostUpdate(Source, RecordText(topic), {}); });
  TForumPost stored;
  // The first post in a fresh forum has id 1.
  OnServer([&] { ASSERT_TRUE(Server->FindForumPost(Source, 1, stored)); });
  EXPECT_EQ(stored.AuthorId, Owner);
  EXPECT_EQ(stored.Title, "First topic");

  stored.Title = "Hijacked";
  stored.AuthorId = Other;
  // The record read back carries its id, so sending it again edits that post, while the outsider's
  // record has none and would be a new post. Other can view the project but owns neither the post
  // nor administrator rights; the outsider cannot even view it.
  OnServer([&] {
    other->ForumPostUpdate(Source, RecordText(stored), {});
    other->ForumPostDelete(Source, PackIds({stored.Id}), 1);
    outsider->ForumPostEnum(41, Source, 0, 0, 0, 0);
    outsider->ForumPostUpdate(Source, RecordText(topic), {});
  });
  EXPECT_EQ(Codes(*otherLog), (std::vector<uint16_t>{srverr::kForumOthersPost, srverr::kForumOthersPost}));
  EXPECT_EQ(Codes(*strangerLog), (std::vector<uint16_t>{srverr::kForumViewRefused, srverr::kForumViewRefused}));
  TForumPost after;
  OnServer([&] { ASSERT_TRUE(Server->FindForumPost(Source, stored.Id, after)); });
  EXPECT_EQ(after.Title, "First topic");
  EXPECT_EQ(after.Flags & fpDeleted, 0);

  // An administrator edits and marks it; the author stays the author.
  OnServer([&] {
    // The record sent still names Other as author, which makes the check on AuthorId below
    // meaningful.
    admin->ForumPostUpdate(Source, RecordText(stored), {});
    admin->ForumPostDelete(Source, PackIds({stored.Id}), 1);
  });
  EXPECT_TRUE(Codes(*adminLog).empty());
  OnServer([&] { ASSERT_TRUE(Server->FindForumPost(Source, stored.Id, after)); });
  EXPECT_EQ(after.Title, "Hijacked");
  EXPECT_EQ(after.AuthorId, Owner);
  // Mode 1 only sets fpDeleted; the post stays in the table and can still be found.
  EXPECT_NE(after.Flags & fpDeleted, 0);

  // The enumeration sends the post.
  ownerLog->Clear();
  OnServer([&] { owner->ForumPostEnum(42, Source, 0, 0, 0, 0); });
  std::vector<int32_t> ids;
  for (const TMessage& chunk : DriveChunks(owner, *ownerLog, 42, chForumPosts)) {
    if (chunk.Text.empty()) continue;
    TForumPosts list;
    TMemoryStream s(chunk.Text);
    ASSERT_TRUE(list.LoadFromStream(s));
    for (const auto& p : list.Items()) ids.push_back(p->Id);
  }
  // The post was marked as deleted above and is sent all the same, so the mark does not hide it
  // from this enumeration.
  EXPECT_EQ(ids, (std::vector<int32_t>{stored.Id}));
}

TEST_F(Collaboration, EmptyingAThreadWithAnotherUsersReplyNeedsAnAdministrator) {
  Grant(Other, Source, pcProjectAccess, prView);
  Grant(Admin, Source, pcProjectAccess, prView);
  std::shared_ptr<TMessageLog> ownerLog, otherLog, adminLog;
  TRecordedSession* owner = Logged(Owner, &ownerLog);
  TRecordedSession* other = Logged(Other, &otherLog);
  TRecordedSession* admin = Logged(Admin, &adminLog);
  TForumPost topic;
  topic.Title = "Topic";
  OnServer([&] { owner->ForumPostUpdate(Source, RecordText(topic), {}); });
  TForumPost reply;
  reply.Title = "Reply";
  reply.ParentId = 1;
  reply.Flags = 0x02;  // a reply
  // Clears what the topic caused, so the journal entry looked for next must come from the reply.
  Forget();
  OnServer([&] { other->ForumPostUpdate(Source, RecordText(reply), {}); });
  EXPECT_FALSE(NotedOf(jkForumPost).empty());  // the journal hears of the post
  TForumPost thread;
  OnServer([&] { ASSERT_TRUE(Server->FindForumPost(Source, 1, thread)); });
  // Storing the reply also adds it to the topic's own list, which the rest of the test relies on.
  ASSERT_EQ(thread.Replies.Count(), 1u);

  // Mode 4 empties the thread below the post. The topic is the owner's own, but the reply in it is
  // Other's, and that is enough to refuse the whole call.
  OnServer([&] { owner->ForumPostDelete(Source, PackIds({1}), 4); });
  EXPECT_EQ(Codes(*ownerLog), (std::vector<uint16_t>{srverr::kForumOthersPost}));
  OnServer([&] { ASSERT_TRUE(Server->FindForumPost(Source, 1, thread)); });
  EXPECT_EQ(thread.Replies.Count(), 1u);

  OnServer([&] { admin->ForumPostDelete(Source, PackIds({1}), 4); });
  EXPECT_TRUE(Codes(*adminLog).empty());
  // The topic itself survives the emptying; only its list of replies ends up empty.
  OnServer([&] { ASSERT_TRUE(Server->FindForumPost(Source, 1, thread)); });
  EXPECT_EQ(thread.Replies.Count(), 0u);
}

}  // namespace
