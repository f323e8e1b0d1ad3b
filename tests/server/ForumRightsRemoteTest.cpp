// Who may remove forum posts for good, seen from outside the program: the
// cvserver program and cvclient processes of the administrator and of two
// plain users over loopback TLS. A plain user removes a post together with
// the posts below it only when every one of them is his own.
#include <fmt/format.h>

#include <cstdlib>
#include <map>
#include <set>

#include "RemoteTestUtil.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/records/ForumPosts.h"
#include "core/records/Permissions.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace forumrightsremote {

constexpr uint8_t kReply = 0x02;  // a post linked into its parent's replies
constexpr int32_t kForGood = 2, kEmptyThread = 4;

class ForumRightsRemote : public AdminRemoteTest {
 protected:
  void SetUp() override {
    AdminRemoteTest::SetUp();
    if (HasFatalFailure()) return;
    Project = CreateProject(*Admin, "Optics");
    ASSERT_GT(Project, 0) << Admin->Transcript();
    for (const char* name : {"bob", "carol"})
      Admin->Send(fmt::format("UserUpdate user={0},full={0} {0}-pw \"\"", name));
    Sync(*Admin);
    int32_t bobId = 0, carolId = 0;
    Bob = LoggedOn("bob", "bob-pw", &bobId);
    Carol = LoggedOn("carol", "carol-pw", &carolId);
    ASSERT_TRUE(bobId != 0 && carolId != 0);
    for (int32_t user : {bobId, carolId}) {
      TMemoryStream grant;
      WritePermissionRec(grant, {user, Project, pcProjectAccess, prView});
      Admin->Send("PermissionsUpdate 1 " + Hex(grant.TakeData()));
    }
    Sync(*Admin);
  }

  // Everything the client sent before has been handled.
  void Sync(TClientProcess& client) {
    const int32_t value = ++Syncs;
    client.Send(fmt::format("Echo 0x0117 {} sync", value));
    ASSERT_TRUE(client.WaitFor([&] {
      for (const TClientMsg& m : client.Messages())
        if (m.Code == 0x0117 && m.Value == value) return true;
      return false;
    })) << client.Transcript();
  }

  // Every post of the forum by id, notes included, as the administrator lists them.
  std::map<int32_t, TForumPost> Forum() {
    const int32_t request = 100 + ++Listings;
    Admin->Send(fmt::format("ForumPostEnum {} {} 0 0 0 0", request, Project));
    std::map<int32_t, TForumPost> posts;
    for (size_t chunk = 1;; ++chunk) {
      std::optional<TClientMsg> last;
      Admin->WaitFor([&] {
        size_t n = 0;
        for (const TClientMsg& m : Admin->Messages())
          if (m.Value == request && (m.Code & 0xFFFF) == (scChunk | chForumPosts) && ++n == chunk) last = m;
        return last.has_value();
      });
      if (!last) {
        ADD_FAILURE() << "chunk " << chunk << " of the forum never came\n" << Admin->Transcript();
        return posts;
      }
      if (!last->Text.empty()) {
        TForumPosts list;
        TMemoryStream s(last->Text);
        EXPECT_TRUE(list.LoadFromStream(s));
        for (const auto& post : list.Items()) posts[post->Id] = *post;
      }
      if ((last->Code & mcMoreChunks) == 0) return posts;
      Admin->Send(fmt::format("AsyncStep {} 1", request));
    }
  }

  // A new post of `author` below `parent` (a topic when 0), with its text; its id.
  int32_t Post(TClientProcess& author, int32_t parent, const std::string& title) {
    TForumPost post;
    post.Title = title;
    post.ParentId = parent;
    post.Flags = parent == 0 ? fpTopic : kReply;
    author.Send(fmt::format("ForumPostUpdate {} {} \"text of {}\"", Project, Hex(RecordText(post)), title));
    Sync(author);
    for (const auto& [id, stored] : Forum())
      if (stored.Title == title) return id;
    ADD_FAILURE() << title << " was not stored\n" << author.Transcript();
    return 0;
  }

  // The ids of the forum's posts.
  std::set<int32_t> Ids() {
    std::set<int32_t> ids;
    for (const auto& entry : Forum()) ids.insert(entry.first);
    return ids;
  }

  // The codes of the "ERROR" lines the client has shown so far.
  static std::vector<int> Refusals(TClientProcess& client) {
    std::vector<int> codes;
    for (const std::string& line : client.Lines())
      if (line.rfind("ERROR ", 0) == 0) codes.push_back(std::atoi(line.c_str() + 6));
    return codes;
  }

  void Delete(TClientProcess& who, int32_t id, int32_t mode) {
    who.Send(fmt::format("ForumPostDelete {} {} {}", Project, id, mode));
    Sync(who);
  }

  int32_t Project = 0;
  int Syncs = 0, Listings = 0;
  std::unique_ptr<TClientProcess> Bob, Carol;
};

// Bob's topic holds Bob's message, and below it Carol's reply. Whatever way
// Bob asks to remove it, Carol's reply would go: he is refused and nothing
// goes. The administrator may.
TEST_F(ForumRightsRemote, AnotherUsersNestedReplyKeepsAPlainUserFromRemovingThePostsAboveIt) {
  const int32_t topic = Post(*Bob, 0, "Lenses");
  const int32_t message = Post(*Bob, topic, "Crown glass");
  const int32_t reply = Post(*Carol, message, "Flint is better");
  ASSERT_TRUE(topic && message && reply);
  ASSERT_TRUE(Forum()[topic].Replies.Contains(message));
  ASSERT_TRUE(Forum()[message].Replies.Contains(reply));
  const std::set<int32_t> before = Ids();

  struct TCase {
    const char* What;
    int32_t Id;
    int32_t Mode;
  };
  for (const TCase& c : {TCase{"the message for good", message, kForGood}, TCase{"the topic for good", topic, kForGood},
                         TCase{"the topic emptied", topic, kEmptyThread}}) {
    SCOPED_TRACE(c.What);
    const size_t refusedBefore = Refusals(*Bob).size();
    Delete(*Bob, c.Id, c.Mode);
    const std::vector<int> refusals = Refusals(*Bob);
    ASSERT_EQ(refusals.size(), refusedBefore + 1) << Bob->Transcript();
    EXPECT_EQ(refusals.back(), srverr::kForumOthersPost);
    EXPECT_EQ(Ids(), before) << "nothing was deleted";
  }
  EXPECT_TRUE(Forum()[message].Replies.Contains(reply));

  Delete(*Admin, message, kForGood);
  EXPECT_TRUE(Refusals(*Admin).empty()) << Admin->Transcript();
  const std::map<int32_t, TForumPost> after = Forum();
  EXPECT_EQ(after.count(message) + after.count(reply), 0u) << "the message and the reply below it went";
  ASSERT_EQ(after.count(topic), 1u);
  EXPECT_FALSE(after.at(topic).Replies.Contains(message));
  for (const auto& [id, post] : after)
    EXPECT_FALSE(post.ParentId == message || post.ParentId == reply) << "the texts went with their posts: " << id;
}

// Where every post below is Bob's own, he removes a message with the replies
// below it, and empties his topic.
TEST_F(ForumRightsRemote, TheAuthorOfEveryPostBelowRemovesThem) {
  const int32_t topic = Post(*Bob, 0, "Mirrors");
  const int32_t first = Post(*Bob, topic, "Silvered");
  const int32_t reply = Post(*Bob, first, "Aluminised");
  const int32_t below = Post(*Bob, reply, "Protected");
  ASSERT_TRUE(topic && first && reply && below);
  const int32_t others = Post(*Carol, 0, "Carol's own topic");  // elsewhere: not in the way

  Delete(*Bob, first, kForGood);
  std::map<int32_t, TForumPost> after = Forum();
  for (int32_t id : {first, reply, below}) EXPECT_EQ(after.count(id), 0u) << id;
  for (const auto& [id, post] : after) EXPECT_NE(post.ParentId, below) << "its text went with it";
  ASSERT_EQ(after.count(topic), 1u);
  EXPECT_FALSE(after.at(topic).Replies.Contains(first));

  const int32_t second = Post(*Bob, topic, "Dielectric");
  ASSERT_TRUE(second && Post(*Bob, second, "Many layers"));
  Delete(*Bob, topic, kEmptyThread);
  after = Forum();
  ASSERT_EQ(after.count(topic), 1u);
  EXPECT_TRUE(after.at(topic).Replies.Empty()) << "the topic stays, emptied";
  EXPECT_EQ(after.count(second), 0u);
  EXPECT_EQ(after.count(others), 1u);
  EXPECT_TRUE(Refusals(*Bob).empty()) << Bob->Transcript();
}

}  // namespace forumrightsremote
