// What the forum tree and the forum text share: the kinds of post, the
// user's last visit of a forum, whether a post is new to the user, names.
//
// A thread is a topic (flag 0x01) with messages (0x02) below it; below a
// message lie its opening post (0x10, which holds the message's text) and
// its answers (0x08). The last visit of the forum shared by all users (the
// community project's forum) is kept in the user's own record, that of a
// project forum in the user's state of the open project.
#pragma once

#include <cstdint>
#include <string>

#include "core/records/ForumPosts.h"

class TBrowserClient;

constexpr uint8_t kPostTopic = fpTopic;
constexpr uint8_t kPostMessage = 0x02;
constexpr uint8_t kPostDeleted = fpDeleted;
constexpr uint8_t kPostAnswer = 0x08;
constexpr uint8_t kPostOpening = 0x10;

bool IsAllUsersForum(const TBrowserClient& client, int32_t projectId);
// Local time of the user's last visit of the project's forum.
double ForumLastVisit(const TBrowserClient& client, int32_t projectId);
// Posted after the user's last visit (both compared in local time).
bool IsNewPost(const TBrowserClient& client, int32_t projectId, const TForumPost& post);
// The user's full name; `unknown` when the user is not in the client's list.
std::string ForumUserName(const TBrowserClient& client, int32_t userId, const std::string& unknown);
// "ddMMMyyyy hh:nn" of a UTC time, in local time.
std::string ForumTime(double utc);
