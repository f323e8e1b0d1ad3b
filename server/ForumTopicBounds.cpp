// TBrowserServer: forum topics kept within the number of posts the
// settings allow (ForumPostsPerTopic), and forums within as many threads,
// so that what one user posts cannot make a forum grow without end.
//
// The oldest goes first: below the topic, the message with the lowest id
// (reply lists are sorted by id) with all its replies and notes. The
// message the new post belongs to is kept; when it is the topic's only
// message, its own oldest reply goes instead, and so on down. Every row
// removed is broadcast (0x200) and the parent that listed it is stored
// again, so the forum streams follow.
//
// A thread is a topic, or any post that no parent lists (a reply sent
// without the reply flag, or to a parent that is gone, heads a thread of
// its own): each such post counts in the forum's bound, and the oldest
// (lowest id) goes with every post its replies lead to.
#include <map>
#include <mutex>

#include "core/records/ForumPosts.h"
#include "server/ContentStore.h"

namespace {

// Parents climbed at most: topics, messages, replies and notes are four.
constexpr int kDeepestThread = 8;

// The ids from the post's topic down to the post; empty when a parent is
// missing or the post is a topic itself.
std::vector<int32_t> PathFromTopic(TContentStore& store, int32_t projectId, const TForumPost& post) {
  std::vector<int32_t> path{post.Id};
  int32_t parentId = post.ParentId;
  for (int depth = 0; parentId != 0; ++depth) {
    TForumPost parent;
    if (depth == kDeepestThread || !store.FindForumPost(projectId, parentId, parent)) return {};
    path.insert(path.begin(), parent.Id);
    parentId = parent.ParentId;
  }
  if (path.size() < 2) return {};
  return path;
}

}  // namespace

int32_t TContentStore::ForumRows(int32_t projectId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Forums, projectId);
  return t ? t->RecordCount() : -1;
}

void TContentStore::BoundForumTopic(int32_t projectId, const TForumPost& post) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  const std::vector<int32_t> path = PathFromTopic(*this, projectId, post);
  if (path.empty()) return;
  const int32_t limit = static_cast<int32_t>(Settings.ForumPostsPerTopic);
  int32_t* size = fForumTopicSizes.Find(projectId, path.front());
  if (size) {
    ++*size;
  } else {
    TForumPost topic;
    if (!FindForumPost(projectId, path.front(), topic)) return;
    int32_t posts = 0;
    ForumThreadIds(projectId, topic, &posts);
    size = &fForumTopicSizes.Set(projectId, topic.Id, posts - 1);  // the topic itself is not counted
  }
  // Each round removes the oldest message (or reply) off the new post's path.
  size_t depth = 0;
  while (*size > limit && depth + 1 < path.size()) {
    TForumPost parent;
    if (!FindForumPost(projectId, path[depth], parent)) break;
    int32_t victim = 0;
    for (int32_t id : parent.Replies) {
      TForumPost reply;
      if (id == path[depth + 1] || !FindForumPost(projectId, id, reply) || (reply.Flags & fpNote)) continue;
      victim = id;
      break;
    }
    if (victim == 0) {
      ++depth;  // nothing else here: make room inside the post's own branch
      continue;
    }
    TForumPost oldest;
    FindForumPost(projectId, victim, oldest);
    int32_t removed = 0;
    for (int32_t id : ForumThreadIds(projectId, oldest, &removed)) DeleteForumRow(projectId, id);
    *size -= removed;
    parent.RemoveReply(victim);
    parent.Modified = Clock.UtcAfter(parent.Modified);
    SaveForumPostRow(projectId, parent);
  }
}

std::deque<int32_t> TContentStore::ForumThreadHeads(int32_t projectId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  struct TLink {
    int32_t ParentId;
    TSortedIds<int32_t> Replies;
  };
  std::map<int32_t, TLink> posts;
  {
    TTableHold t = Table(TServerTable::Forums, projectId);
    if (!t) return {};
    t->SetIndexFieldNames("Id");
    for (bool more = t->First(); more && !t->Eof(); more = t->Next()) {
      TForumPost post;
      if (ReadForumPostRow(t.Get(), post)) posts[post.Id] = TLink{post.ParentId, post.Replies};
    }
  }
  std::deque<int32_t> heads;
  for (const auto& [id, link] : posts) {
    auto parent = link.ParentId == 0 ? posts.end() : posts.find(link.ParentId);
    if (parent == posts.end() || !parent->second.Replies.Contains(id)) heads.push_back(id);
  }
  return heads;
}

void TContentStore::BoundForumThreads(int32_t projectId, int32_t headId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  std::deque<int32_t>* heads = fForumTopicSizes.Heads(projectId);
  if (heads)
    heads->push_back(headId);  // ids only grow: the list stays ascending
  else
    heads = &fForumTopicSizes.SetHeads(projectId, ForumThreadHeads(projectId));  // the new post among them
  const size_t limit = Settings.ForumPostsPerTopic;
  while (heads->size() > limit) {
    const int32_t oldest = heads->front();
    heads->pop_front();
    TForumPost head;
    if (!FindForumPost(projectId, oldest, head)) continue;
    for (int32_t id : ForumThreadIds(projectId, head)) DeleteForumRow(projectId, id);
    fForumTopicSizes.Drop(projectId, oldest);
  }
}
