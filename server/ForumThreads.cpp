// TBrowserServer: threads of a project's forum.
//
// A thread is a tree of posts: a topic (flag 0x01, no parent) and the
// replies below it, each listed by id in its parent's reply list. The text
// of a message is kept in a note post (flag 0x10) below it, so a message's
// own record stays small in every list. Every change is stored with a
// broadcast under key 21, so the forum streams of the project follow it.
// A changed post is stamped after its stored stamp (TServerClock::UtcAfter):
// replicas take a change only when it is newer than the copy they hold.
#include <algorithm>
#include <deque>
#include <set>

#include "core/records/ForumPosts.h"
#include "server/ContentStore.h"

namespace {

constexpr uint8_t kReplyFlag = 0x02;

// The users to mail about a new reply to `parent`: its author when it asked
// for mail, and the author of every reply that asked for it, each once.
std::vector<int32_t> ReplyMailRecipients(TServerCore& server, int32_t projectId, const TForumPost& parent) {
  std::vector<int32_t> recipients;
  auto add = [&recipients](int32_t userId) {
    if (std::find(recipients.begin(), recipients.end(), userId) == recipients.end()) recipients.push_back(userId);
  };
  if (parent.Flags & fpNotify2) add(parent.AuthorId);
  for (int32_t id : parent.Replies) {
    TForumPost reply;
    if (server.ContentStore().FindForumPost(projectId, id, reply) && (reply.Flags & fpNotify1) && (reply.Flags & fpNotify2))
      add(reply.AuthorId);
  }
  return recipients;
}

}  // namespace

// A reply list that leads back into the thread is not followed twice, so a
// damaged table cannot make the walk endless.
std::vector<int32_t> TContentStore::ForumThreadIds(int32_t projectId, const TForumPost& top, int32_t* posts) {
  std::vector<int32_t> ids{top.Id};
  std::set<int32_t> seen{top.Id};
  if (posts) *posts = (top.Flags & fpNote) ? 0 : 1;
  std::deque<int32_t> pending(top.Replies.begin(), top.Replies.end());
  while (!pending.empty()) {
    const int32_t id = pending.front();
    pending.pop_front();
    if (!seen.insert(id).second) continue;
    ids.push_back(id);
    TForumPost post;
    if (!FindForumPost(projectId, id, post)) continue;
    if (posts && !(post.Flags & fpNote)) ++*posts;
    pending.insert(pending.end(), post.Replies.begin(), post.Replies.end());
  }
  return ids;
}

bool TContentStore::UpdateForumPost(int32_t userId, int32_t projectId, const std::string& noteText, TForumPost& post) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  const bool isNew = post.Id == 0;
  // The topic sizes hold for the table as it is before this post's rows;
  // an edited post may have moved to another topic.
  if (isNew)
    fForumTopicSizes.Check(projectId, ForumRows(projectId));
  else
    fForumTopicSizes.Forget(projectId);
  post.ModifierId = userId;
  // `post.Modified` of a stored post is its stored stamp.
  post.Modified = isNew ? Clock.Utc() : Clock.UtcAfter(post.Modified);
  if (!SaveForumPostRow(projectId, post)) return false;

  std::vector<int32_t> recipients;
  TForumPost parent;
  const bool isReply = isNew && post.ParentId != 0 && (post.Flags & (kReplyFlag | fpNotify1));
  const bool linked = isReply && FindForumPost(projectId, post.ParentId, parent);
  if (linked) {
    if (post.Flags & fpNotify1) recipients = ReplyMailRecipients(*this, projectId, parent);
    parent.ModifierId = userId;
    parent.Modified = Clock.UtcAfter(parent.Modified);
    parent.AddReply(post.Id);
    SaveForumPostRow(projectId, parent);
  }

  // The message's text becomes its note. Every new message keeps its text
  // so, a topic as much as a reply: the text is what the thread shows.
  if (isNew && !noteText.empty()) {
    TForumPost note;
    note.ParentId = post.Id;
    note.Flags = fpNote;
    note.Title = noteText;
    note.AuthorId = note.ModifierId = userId;
    note.Created = note.Modified = Clock.Utc();
    if (SaveForumPostRow(projectId, note)) {
      post.AddReply(note.Id);
      // Later than its note: a client asking for changes since some time
      // gets the note no later than the message.
      post.Modified = Clock.UtcAfter(std::max(post.Modified, note.Modified));
      SaveForumPostRow(projectId, post);
    }
  }

  if (!recipients.empty()) SendForumReplyMails(recipients, projectId, parent, post);
  if (isNew) {
    // A reply its parent lists counts in its topic; any other post heads a
    // thread of its own and counts in the forum.
    if (linked)
      BoundForumTopic(projectId, post);
    else
      BoundForumThreads(projectId, post.Id);
    fForumTopicSizes.Note(projectId, ForumRows(projectId));
  }
  return true;
}

bool TContentStore::DeleteForumPost(int32_t userId, int32_t projectId, int mode, TForumPost& post) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (mode == 2) {
    fForumTopicSizes.Forget(projectId);
    for (int32_t id : ForumThreadIds(projectId, post)) DeleteForumRow(projectId, id);
    TForumPost parent;
    if (post.ParentId != 0 && FindForumPost(projectId, post.ParentId, parent) && parent.RemoveReply(post.Id)) {
      parent.Modified = Clock.UtcAfter(parent.Modified);
      SaveForumPostRow(projectId, parent);
    }
    return true;
  }
  if (mode != 0 && mode != 1) return false;
  if (((post.Flags & fpDeleted) != 0) == (mode == 1)) return true;  // already so
  post.Flags ^= fpDeleted;
  post.ModifierId = userId;
  post.Modified = Clock.UtcAfter(post.Modified);
  return SaveForumPostRow(projectId, post);
}

bool TContentStore::DeleteForumReplies(int32_t userId, int32_t projectId, TForumPost& post) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (post.Replies.Empty()) return true;
  fForumTopicSizes.Forget(projectId);
  Broadcast(bkForumPosts, projectId, {}, ccBeginUpdate);
  const std::vector<int32_t> replies(post.Replies.begin(), post.Replies.end());
  for (auto it = replies.rbegin(); it != replies.rend(); ++it) {
    // A reply goes with its own replies and notes: none is left without its parent.
    TForumPost reply;
    if (FindForumPost(projectId, *it, reply)) {
      for (int32_t id : ForumThreadIds(projectId, reply)) DeleteForumRow(projectId, id);
    } else {
      DeleteForumRow(projectId, *it);
    }
    post.RemoveReply(*it);
  }
  post.ModifierId = userId;
  post.Modified = Clock.UtcAfter(post.Modified);
  const bool saved = SaveForumPostRow(projectId, post);
  Broadcast(bkForumPosts, projectId, {}, ccEndUpdate);
  return saved;
}
