// TBrowserSClient: folder deletion, user commands, the project chat, the
// notice board and the project forum.
//
// Every operation needs a logged-on user and answers nothing without one.
// User commands (chat lines, alerts) and forum posts are paced per session
// and per account (TBrowserSClient::PostAllowed).
// Reading a project's chat or forum, storing a chat line in it and changing
// its forum need Project Access [view] there; clearing its chat needs
// [modify]; another user's forum post is changed or deleted only by an
// administrator, also where it would go with a post above it. A user command
// always comes from the calling session, and only an administrator may ask
// for a disconnection. The notice board is everyone's to edit.
#include <fmt/printf.h>

#include <mutex>
#include <vector>

#include "core/ErrorRec.h"
#include "core/debug.h"
#include "core/records/ForumPosts.h"
#include "core/records/NoticeBoard.h"
#include "core/records/Permissions.h"
#include "core/records/UserCommand.h"
#include "server/AsyncStreams.h"
#include "server/Collaboration.h"
#include "server/ContentStore.h"
#include "server/JournalEntry.h"
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"
#include "server/PackedIds.h"
#include "server/ProjectProperties.h"
#include "server/ProjectTree.h"
#include "server/RecordBlobs.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {

constexpr int32_t kClearChat = 0x04;
constexpr int32_t kWholeThread = 0x04;
constexpr int32_t kDeleteWithReplies = 2;  // the post and every post below it, for good
// Clients below this protocol know no project in a user command.
constexpr uint16_t kProjectCommandProtocol = 10;

bool CanView(TServerCore& server, int32_t userId, int32_t projectId) {
  return server.Permissions && server.Permissions->HasRight(userId, projectId, pcProjectAccess, prView);
}

// [view] on the project, or the refusal (code, text naming it) sent.
bool RequireView(TBrowserSClient& session, int32_t projectId, uint16_t code, const char* text) {
  if (CanView(session.Server(), session.User->Id, projectId)) return true;
  session.SendError(code, 0, fmt::sprintf(text, session.ProjectNameOf(projectId)));
  return false;
}

// The caller's own post, or any post for an administrator; else refused.
bool MayChangePost(TBrowserSClient& session, const TForumPost& post) {
  if (post.AuthorId == session.User->Id || session.Server().IsAdministrator(session.User->Id)) return true;
  session.SendError(srverr::kForumOthersPost, 0, srverr::kForumOthersPostText);
  return false;
}

// Removing a post for good takes every post below it, and emptying a thread
// every reply at any depth: each of them, notes included, must be the
// caller's own, or the caller an administrator; else refused.
bool MayRemoveBelow(TBrowserSClient& session, int32_t projectId, const TForumPost& top) {
  TServerCore& server = session.Server();
  if (server.IsAdministrator(session.User->Id)) return true;
  for (int32_t id : server.ContentStore().ForumThreadIds(projectId, top)) {
    TForumPost post = top;
    if (id != top.Id && !server.ContentStore().FindForumPost(projectId, id, post)) continue;  // dangling: nobody's
    if (!MayChangePost(session, post)) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Folders

void TBrowserSClient::FolderDelete(int32_t folderId, uint8_t flag) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.FolderDelete(folder=%d,flag=%d)", folderId, flag);
  if (flag > 2) {  // 0 unmark, 1 mark, 2 delete for good
    SendError(srverr::kRequestRecordInvalid, 0,
              fmt::sprintf(srverr::kRequestRecordInvalidText, "the folder deletion mode is unknown"));
    return;
  }
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  ClearLastErr();
  if (fServer.ProjectTree().DeleteFolder(folderId, flag, User->Id)) return;
  // An unknown folder leaves no error of its own: the caller is told which.
  if (LastErr().Code == 0) SetLastErr(srverr::kFolderUnknown, 0, fmt::sprintf(srverr::kFolderUnknownText, folderId));
  SendErrorRec(LastErr());
}

// ---------------------------------------------------------------------------
// User commands and the notice board

void TBrowserSClient::UserCommandSend(const std::string& text) {
  if (!User || !PostAllowed()) return;
  TUserCommandBlob command;
  if (!LoadRecordText(text, command)) {
    SendError(srverr::kUserCommandInvalid, 0, srverr::kUserCommandInvalidText);
    return;
  }
  if (ClientInfo.Build < kProjectCommandProtocol) command.ProjectId = 0;
  // Whatever the command says, it comes from this session.
  command.SenderSession = Handle();
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  if (command.Kind == kDisconnectRequest && !fServer.IsAdministrator(User->Id)) {
    SendError(srverr::kDisconnectAdminOnly, 0, srverr::kDisconnectAdminOnlyText);
    return;
  }
  if (command.Kind == kChatLine && command.ProjectId != 0) {
    TUserChat line;
    const bool kept = !(LoadRecordText(command.Payload, line) && line.ChatKind == ckNotStored);
    if (kept && !RequireView(*this, static_cast<int32_t>(command.ProjectId), srverr::kChatStoreRefused,
                                   srverr::kChatStoreRefusedText))
      return;
  }
  fServer.Collaboration().DeliverUserCommand(command);
}

void TBrowserSClient::NoticeBoardUpdate(const std::string& text) {
  if (!User) return;
  TServerNoticeBoard board;
  if (!LoadRecordText(text, board)) {
    SendError(srverr::kRequestRecordInvalid, 0,
              fmt::sprintf(srverr::kRequestRecordInvalidText, "the notice board cannot be read"));
    return;
  }
  board.AuthorId = static_cast<uint32_t>(User->Id);
  board.Posted = fServer.Clock.Utc();
  if (!fServer.SaveNoticeBoard(board)) SendErrorRec(LastErr());
}

// ---------------------------------------------------------------------------
// Chat

void TBrowserSClient::ChatEnum(uint32_t requestId, int32_t projectId, double highestId) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  {
    THeldProject project(fServer, projectId);
    if (!project) return EndStreamEmpty(*this, chChats, requestId);
  }
  if (!RequireView(*this, projectId, srverr::kChatViewRefused, srverr::kChatViewRefusedText))
    return EndStreamEmpty(*this, chChats, requestId);
  StartStream(*this, std::make_unique<TAsyncChats>(this, requestId, projectId, static_cast<int32_t>(highestId)));
}

void TBrowserSClient::ChatClear(int32_t projectId, const std::string&, int32_t flags) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  if (!fServer.Permissions || !fServer.Permissions->HasRight(User->Id, projectId, pcProjectAccess, prModify)) {
    SendError(srverr::kChatClearRefused, 0,
              fmt::sprintf(srverr::kChatClearRefusedText, ProjectNameOf(projectId)));
    return;
  }
  if ((flags & kClearChat) == 0) return;
  if (!fServer.Collaboration().ClearChats(projectId)) SendErrorRec(LastErr());
}

// ---------------------------------------------------------------------------
// Forum

void TBrowserSClient::ForumPostEnum(uint32_t requestId, int32_t projectId, double lastModified, int32_t flags,
                                    int32_t firstId, int32_t lastId) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  {
    THeldProject project(fServer, projectId);
    if (!project) return EndStreamEmpty(*this, chForumPosts, requestId);
  }
  if (!RequireView(*this, projectId, srverr::kForumViewRefused, srverr::kForumViewRefusedText))
    return EndStreamEmpty(*this, chForumPosts, requestId);
  TCacheWindow cache;
  cache.Since = lastModified;
  cache.OnlyFlagged = static_cast<uint8_t>(flags);
  cache.CacheLow = firstId;
  cache.CacheHigh = lastId;
  StartStream(*this, std::make_unique<TAsyncEnumForumPosts>(this, requestId, projectId, cache));
}

void TBrowserSClient::ForumPostUpdate(int32_t projectId, const std::string& blob, const std::string& mesgtext) {
  if (!User || !PostAllowed()) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, projectId);
  if (!RequireView(*this, projectId, srverr::kForumViewRefused, srverr::kForumViewRefusedText)) return;
  TForumPost submitted;
  if (!LoadRecordText(blob, submitted)) {
    SendError(srverr::kRequestRecordInvalid, 0,
              fmt::sprintf(srverr::kRequestRecordInvalidText, "the forum post cannot be read"));
    return;
  }
  journal.MapId(jkForumPost, submitted.Id);
  journal.MapId(jkForumPost, submitted.ParentId);
  journal.MapId(jkUser, submitted.AuthorId);
  journal.MapId(jkUser, submitted.ModifierId);
  TForumPost post;
  if (submitted.Id <= 0) {
    post = submitted;
    post.Id = 0;
    post.AuthorId = User->Id;
    post.Created = fServer.Clock.Utc();
    post.Replies = {};
  } else {
    if (!fServer.ContentStore().FindForumPost(projectId, submitted.Id, post)) return;  // gone: nothing to change
    if (!MayChangePost(*this, post)) return;
    // The submitted fields over the stored post; who wrote it, when, the
    // thread's links and the stamp the change follows stay the server's.
    const TForumPost stored = post;
    post = submitted;
    post.AuthorId = stored.AuthorId;
    post.Created = stored.Created;
    post.Modified = stored.Modified;
    post.Replies = stored.Replies;
  }
  if (!fServer.ContentStore().UpdateForumPost(User->Id, projectId, mesgtext, post)) SendErrorRec(LastErr());
}

void TBrowserSClient::ForumPostDelete(int32_t projectId, const std::string& idText, int32_t flags) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, projectId);
  if (!RequireView(*this, projectId, srverr::kForumViewRefused, srverr::kForumViewRefusedText)) return;
  std::vector<int32_t> ids;
  if (!UnpackIds(idText, ids)) {
    SendError(srverr::kRequestRecordInvalid, 0,
              fmt::sprintf(srverr::kRequestRecordInvalidText, "the forum post ids cannot be read"));
    return;
  }
  journal.MapIds(jkForumPost, ids);
  if ((flags & kWholeThread) != 0) {
    if (ids.empty()) return;
    TForumPost thread;
    if (!fServer.ContentStore().FindForumPost(projectId, ids.front(), thread)) return;
    // The thread's own post changes too: its reply list empties.
    if (!MayRemoveBelow(*this, projectId, thread)) return;
    if (!fServer.ContentStore().DeleteForumReplies(User->Id, projectId, thread)) SendErrorRec(LastErr());
    return;
  }
  if (flags < 0 || flags > 2) return;  // 0 restore, 1 mark deleted, 2 delete with the posts below
  for (int32_t id : ids) {
    TForumPost post;
    if (!fServer.ContentStore().FindForumPost(projectId, id, post)) continue;
    if (!(flags == kDeleteWithReplies ? MayRemoveBelow(*this, projectId, post) : MayChangePost(*this, post))) continue;
    if (!fServer.ContentStore().DeleteForumPost(User->Id, projectId, flags, post)) SendErrorRec(LastErr());
  }
}
