// TBrowserServer: the mail that tells users of a reply in a project forum.
//
// Each recipient gets a mail of their own: the reply, then the message it
// answers quoted line by line with ">". The mail goes out under the
// recipient's own address (the server has no mailbox of its own) through
// the server's mail queue.
//
// A subject is one header line: the post titles it quotes lose their line
// breaks, so no forum text can add a header. Times are shown in the server's
// local time as "ddMMMyyyy hh:nn:ss".
#include <fmt/printf.h>

#include "core/ProductIds.h"
#include "core/TimeUtils.h"
#include "core/records/ForumPosts.h"
#include "server/ContentStore.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "core/TextUtils.h"

namespace {

// A walk up to the topic never takes more steps than a thread can nest.
constexpr int kMaxThreadDepth = 64;

std::string MailTime(double utc) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const TDateFields t = DecodeDateTime(UTCToLocal(utc));
  const char* month = t.Month >= 1 && t.Month <= 12 ? kMonths[t.Month - 1] : "???";
  return fmt::sprintf("%02d%s%04d %02d:%02d:%02d", t.Day, month, t.Year, t.Hour, t.Minute, t.Second);
}

// The lines of a text whose lines end in CR LF, LF or CR (an empty text is
// one empty line).
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

// The topic a post belongs to: the post itself or its nearest topic above.
bool FindTopic(TServerCore& server, int32_t projectId, const TForumPost& post, TForumPost& topic) {
  topic = post;
  for (int depth = 0; depth < kMaxThreadDepth; ++depth) {
    if (topic.IsTopic()) return true;
    if (topic.ParentId == 0 || !server.ContentStore().FindForumPost(projectId, topic.ParentId, topic)) return false;
  }
  return false;
}

// The text of the post's first note reply that is not deleted.
std::string PostBody(TServerCore& server, int32_t projectId, const TForumPost& post) {
  for (int32_t id : post.Replies) {
    TForumPost reply;
    if (server.ContentStore().FindForumPost(projectId, id, reply) && (reply.Flags & fpNote) && !(reply.Flags & fpDeleted))
      return reply.Title;
  }
  return {};
}

}  // namespace

std::vector<std::string> TContentStore::BuildForumReplyBody(const TEnumUser& author, const TForumPost& reply,
                                                             const TForumPost& parent, const std::string& parentBody,
                                                             const std::string& parentAuthor,
                                                             const std::string& projectName,
                                                             const std::string& topicText) {
  std::vector<std::string> body;
  body.push_back(fmt::sprintf("Message from %s <%s>, %s", author.FullName, author.Email, MailTime(reply.Created)));
  body.push_back("");
  for (const std::string& line : SplitLines(reply.Title)) body.push_back(line);
  body.push_back("");
  body.push_back(fmt::sprintf(">Message Subject '%s':", OneLine(parent.Title)));
  for (const std::string& line : SplitLines(parentBody)) body.push_back(">" + line);
  body.push_back("");
  // The quote names its own author and time, not the reader's.
  body.push_back(fmt::sprintf(">Posted by %s, %s", parentAuthor, MailTime(parent.Created)));
  body.push_back("");
  body.push_back(fmt::sprintf("[Sent from: %s]", Config ? Config->ServerName : std::string()));
  body.push_back(fmt::sprintf("[Project: %s, Forum: %s]", OneLine(projectName), OneLine(topicText)));
  return body;
}

void TContentStore::SendForumReplyMails(const std::vector<int32_t>& recipients, int32_t projectId,
                                         const TForumPost& parent, const TForumPost& reply) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!MailQueue) return;
  TEnumFolder* folder = nullptr;
  TEnumUser* author = nullptr;
  TForumPost topic;
  if (GetFolder(projectId, folder) && GetUser(reply.AuthorId, author) && FindTopic(*this, projectId, parent, topic)) {
    std::string parentAuthor;
    if (!RecordRows().UserFullNameOf(parent.AuthorId, parentAuthor)) parentAuthor = "Unknown";
    const std::vector<std::string> body =
        BuildForumReplyBody(*author, reply, parent, PostBody(*this, projectId, parent), parentAuthor, folder->Name,
                            topic.Title);
    const std::string subject = fmt::sprintf("Re message '%s', %s forum '%s'", OneLine(parent.Title), kProductName,
                                             OneLine(topic.Title));
    for (int32_t id : recipients) {
      TEnumUser* user = nullptr;
      if (!GetUser(id, user)) continue;
      // Without an address there is nobody to send to.
      if (!user->Email.empty())
        MailQueue->AddMailItem(user->Email, {user->Email + "|" + user->FullName}, body, subject);
      ReleaseUser(user);
    }
  }
  if (author) ReleaseUser(author);
  if (folder) ReleaseFolder(folder);
}
