/*
 * Answers the questions that the forum tree and forum text both ask of the client's records: which
 * forum is shared, what is new, and how names and times read.
 */
#include "ui/adapters/ForumView.h"

#include "core/TimeUtils.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"

bool IsAllUsersForum(const TBrowserClient& client, int32_t projectId) {
  // An id of 0 means no shared forum, so project 0 is not mistaken for it.
  return client.ServerConfig.CommunityFolderId != 0 &&
         projectId == static_cast<int32_t>(client.ServerConfig.CommunityFolderId);
}

double ForumLastVisit(const TBrowserClient& client, int32_t projectId) {
  return UTCToLocal(IsAllUsersForum(client, projectId) ? client.User.ForumLastView
                                                       : client.UserProject.ForumLastView);
}

bool IsNewPost(const TBrowserClient& client, int32_t projectId, const TForumPost& post) {
  // Strictly later: a post made at the very moment of the visit is not new.
  return UTCToLocal(post.Created) > ForumLastVisit(client, projectId);
}

std::string ForumUserName(const TBrowserClient& client, int32_t userId, const std::string& unknown) {
  const TEnumUser* user = client.Users.FindById(userId);
  return user ? user->FullName : unknown;
}

std::string ForumTime(double utc) { return FormatLocalDateTime("ddmmmyyyy hh:nn", utc); }
