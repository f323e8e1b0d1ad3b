/*
 * Checks a collection in which forum topics and answers lie together and a flag bit tells them
 * apart. Posts enter by Merge or from a stream, and the topic list and title search are drawn from
 * the same posts, so they must follow deletes, loads and Clear. Single posts are also checked for
 * their reply list and their byte layout.
 */
#include <gtest/gtest.h>

#include "HubTape.h"
#include "RecordBytes.h"
#include "core/records/ForumPosts.h"

namespace {

std::unique_ptr<TForumPost> Post(int32_t id, const std::string& title, uint8_t flags) {
  auto p = std::make_unique<TForumPost>();
  p->Id = id;
  p->Title = title;
  p->Flags = flags;
  return p;
}

TForumPosts& Sample(TForumPosts& posts) {
  posts.Merge(Post(1, "Claims", fpTopic));
  posts.Merge(Post(2, "claims", 0));  // an answer with the same title
  posts.Merge(Post(3, "Prior art", fpTopic | fpDeleted));
  return posts;
}

TEST(ForumPosts, TopicsAreThePostsWithTheTopicFlag) {
  TForumPosts posts;
  Sample(posts);
  auto topics = posts.Topics();
  ASSERT_EQ(topics.size(), 2u);
  EXPECT_EQ(topics[0]->Id, 1);
  EXPECT_EQ(topics[1]->Id, 3);
  EXPECT_EQ(posts.FindTopicByTitle("CLAIMS")->Id, 1);
  // Post 3 also carries the deleted flag and is still found: the search looks at the topic flag
  // and the title, ignoring case.
  EXPECT_EQ(posts.FindTopicByTitle("prior ART")->Id, 3);
  EXPECT_EQ(posts.FindTopicByTitle("Other"), nullptr);
  const int32_t gone[] = {1};
  posts.DeleteIds(gone);
  EXPECT_EQ(posts.FindTopicByTitle("claims"), nullptr);  // the answer is not a topic
}

TEST(ForumPosts, LoadAndClear) {
  TForumPosts source;
  Sample(source);
  // A reply is added before saving so that the comparison after loading covers a reply list that
  // is not empty.
  source.GetItem(0)->AddReply(2);
  TMemoryStream s;
  ASSERT_TRUE(source.SaveToStream(s));

  THubTape tape({hidForumPosts});
  TForumPosts posts;
  posts.HookId = hidForumPosts;
  // Saving left the position at the end of the stream, so it is set back before reading.
  s.SetPosition(0);
  ASSERT_TRUE(posts.LoadFromStream(s));
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccPreClear, ccClear, ccLoaded}));
  ASSERT_EQ(posts.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(*posts.GetItem(i), *source.GetItem(i));
  EXPECT_EQ(posts.Topics().size(), 2u);
  EXPECT_EQ(posts.MaxCount, 3);
  posts.Clear();
  EXPECT_TRUE(posts.Topics().empty());
  EXPECT_EQ(posts.MaxCount, 0);
}

TEST(ForumPosts, RepliesStaySortedAndDistinct) {
  TForumPost post;
  EXPECT_TRUE(post.AddReply(9));
  EXPECT_TRUE(post.AddReply(4));
  EXPECT_FALSE(post.AddReply(9));
  EXPECT_TRUE(post.AddReply(6));
  // Added as 9, 4, 6 and stored as 4, 6, 9; the second 9 is refused and changes nothing.
  EXPECT_EQ(post.Replies.Items(), (std::vector<int32_t>{4, 6, 9}));
  EXPECT_TRUE(post.RemoveReply(6));
  EXPECT_FALSE(post.RemoveReply(6));
  EXPECT_EQ(post.Replies.Items(), (std::vector<int32_t>{4, 9}));
}

TEST(ForumPosts, RecordLayoutAndForgedReplyCount) {
  TForumPost post;
  post.Id = 5;
  post.ParentId = 1;
  post.Flags = fpTopic;
  post.Title = "T";
  post.AuthorId = 2;
  post.Created = 1.5;
  post.ModifierId = 3;
  post.Modified = 2.5;
  post.AddReply(7);
  TMemoryStream s;
  post.WriteToStream(s, kRecordVersion);
  EXPECT_EQ(s.Data(), TBytes().I32(5).I32(1).U8(1).Str("T").I32(2).F64(1.5).I32(3).F64(2.5).U16(1).I32(7).Data);

  // The count claims 500 replies but the bytes hold one, so reading must throw and not return a
  // partly filled post.
  std::string forged = TBytes().I32(5).I32(1).U8(1).Str("T").I32(2).F64(1.5).I32(3).F64(2.5).U16(500).I32(7).Data;
  TMemoryStream in(forged);
  TForumPost back;
  EXPECT_THROW(back.ReadFromStream(in, kRecordVersion), EStreamError);
}

}  // namespace
