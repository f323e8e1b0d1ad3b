// TBrowserServer: folder deletion, user commands (chat lines, alerts,
// disconnect requests), the chat table and the fill routines of the chat and
// forum streams.
//
// Everything here holds the server lock: a session cannot be freed while a
// command walks the session list, and a folder cannot change between its
// checks and its write.
#include <fmt/printf.h>

#include <algorithm>
#include <mutex>

#include "core/ErrorRec.h"
#include "core/records/EnumFolders.h"
#include "core/records/ForumPosts.h"
#include "core/records/Permissions.h"
#include "core/records/UserCommand.h"
#include "core/records/UserCommandChats.h"
#include "rpc/orpc.h"
#include "server/AsyncStreams.h"
#include "server/Collaboration.h"
#include "server/ContentStore.h"
#include "server/OBrowserSClient.h"
#include "server/ProjectTree.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/ServerErrors.h"
#include "core/records/EnumProject.h"

namespace {

constexpr uint32_t kToEverySession = 0x01;
constexpr uint16_t kNoUserCommands = 0x0040;  // user flag: receives no user commands
constexpr uint32_t kStatusDisconnect = 4;
// Clients above this protocol read stored chat lines from their chat stream.
constexpr uint16_t kChatStreamProtocol = 9;

// Broadcast body for a changed deletion mark: the folder id, then the whole flag byte as it stands
// after the change.
std::string MarkRecord(int32_t id, uint8_t flags) {
  TMemoryStream s;
  WriteU32(s, static_cast<uint32_t>(id));
  WriteU8(s, flags);
  return s.TakeData();
}

}  // namespace

// Null both for a handle with no session and for a session of another type, so callers must test
// the result. The pointer is good only while the caller holds the server lock.
TBrowserSClient* TCollaboration::SessionOfHandle(uint32_t handle) {
  return dynamic_cast<TBrowserSClient*>(FindSession(handle));
}

// Counts sessions, not users: one user with the project open in two sessions counts as 2.
// DeleteFolder calls this with the lock already held, which works because the mutex is recursive.
int TCollaboration::ProjectOpenCount(int32_t projectId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  int count = 0;
  for (const std::unique_ptr<IServerSession>& listed : fSessions) {
    auto* session = dynamic_cast<TBrowserSClient*>(listed.get());
    if (session && session->Project && session->Project->Id == projectId) ++count;
  }
  return count;
}

int TCollaboration::AccountSessionCount(int32_t userId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  int count = 0;
  for (const std::unique_ptr<IServerSession>& listed : fSessions) {
    auto* session = dynamic_cast<TBrowserSClient*>(listed.get());
    // Replay sessions and sessions without a user are left out of the count.
    if (session && !session->Replay && session->User && session->User->Id == userId) ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------
// Folder deletion

bool TProjectTree::DeleteFolder(int32_t id, int mode, int32_t userId) {
  // Mode 0 clears the deletion mark, 1 sets it and 2 removes the folder for good. Any other mode
  // passes the common checks and then returns false without setting an error.
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TEnumFolder* folder = nullptr;
  if (!GetFolder(id, folder)) return false;
  // Releases the folder on every return path. It refers to the pointer variable itself rather than
  // copying it, so setting folder to null further down changes what gets released. Being declared
  // after the guard, it runs while the lock is still held.
  struct TRelease {
    TServerCore& Server;
    TEnumFolder*& Folder;
    ~TRelease() { Server.ReleaseFolder(Folder); }
  } release{*this, folder};
  const std::string path = FolderPathOf(id);
  // Only marking twice is refused; clearing a mark that is not set goes through and is saved and
  // broadcast like any other change.
  if (mode == 1 && folder->IsDeleted()) {
    SetLastErr(srverr::kFolderAlreadyMarked, 0, fmt::sprintf(srverr::kFolderAlreadyMarkedText, path));
    return false;
  }
  if (folder->Kind != fkProject && folder->Kind != fkFolder) {
    SetLastErr(srverr::kFolderNotDeletable, 0, fmt::sprintf(srverr::kFolderNotDeletableText, path));
    return false;
  }
  // Without a permissions object nobody has the right, so the deletion is refused.
  if (!Permissions || !Permissions->HasRight(userId, id, pcProjectAccess, prDelete)) {
    SetLastErr(srverr::kFolderDeleteRefused, 0, fmt::sprintf(srverr::kFolderDeleteRefusedText, path));
    return false;
  }
  const std::vector<int32_t> children(folder->Children.begin(), folder->Children.end());
  // Marking goes from the bottom up: with three direct children of which one is marked, the count
  // is 2 and the folder is refused. Deeper levels are not looked at here.
  if (mode == 1) {
    int unmarked = 0;
    for (int32_t childId : children) {
      TEnumFolder* child = nullptr;
      if (!GetFolder(childId, child)) continue;  // a dangling reference holds nothing
      if (!child->IsDeleted()) ++unmarked;
      ReleaseFolder(child);
    }
    if (unmarked > 0) {
      SetLastErr(srverr::kFolderChildrenUnmarked, 0,
                 fmt::sprintf(srverr::kFolderChildrenUnmarkedText, path, unmarked));
      return false;
    }
  }
  std::string userName;
  RecordRows().UserNameOf(userId, userName);
  if (mode == 0 || mode == 1) {
    if (mode == 1)
      folder->Flags |= ffDeleted;
    else
      folder->Flags &= static_cast<uint8_t>(~ffDeleted);
    // Saving comes before the log line and the broadcast, so clients are not told of a mark that
    // could not be stored.
    if (!SaveFolder(*folder, true)) return false;
    StatusLog(skInfo, fmt::sprintf(mode == 1 ? "User %s marked folder %s for deletion"
                                             : "User %s removed delete flag for folder %s",
                                   userName, path));
    Broadcast(bkFolders, 0, MarkRecord(id, folder->Flags), ccNote1);
    return true;
  }
  if (mode != 2) return false;
  // Removing a folder that is not personal takes an administrator, on top of the delete right
  // checked above.
  if ((folder->Flags & pfPersonal) == 0 && !IsAdministrator(userId)) {
    SetLastErr(srverr::kFolderDeleteAdminOnly, 0, srverr::kFolderDeleteAdminOnlyText);
    return false;
  }
  // Here every listed child id counts, marked or not; the folder must have an empty child list
  // before it can go.
  if (!children.empty()) {
    SetLastErr(srverr::kFolderHasChildren, 0,
               fmt::sprintf(srverr::kFolderHasChildrenText, path, static_cast<int>(children.size())));
    return false;
  }
  if (const int open = Collaboration().ProjectOpenCount(id); open > 0) {
    SetLastErr(srverr::kProjectStillOpen, 0, fmt::sprintf(srverr::kProjectStillOpenText, path, open));
    return false;
  }
  // The configuration must not go on naming a folder that is about to disappear, so the setting is
  // zeroed and saved first.
  if (Config && Config->WelcomeProjectId == static_cast<uint32_t>(id)) {
    Config->WelcomeProjectId = 0;
    SaveConfig();
  }
  StatusLog(skInfo, fmt::sprintf("User %s permanently deleted folder %s", userName, path));
  ReleaseFolder(folder);  // the removal drops it from the cache
  // The reference was given up just above; with null here the release guard does not give it up a
  // second time.
  folder = nullptr;
  return DeleteFolder(id);
}

// ---------------------------------------------------------------------------
// User commands

void TCollaboration::DisconnectSession(TBrowserSClient* sender, TBrowserSClient& target) {
  // A null sender means the operator asked for it. The log line is written first because it needs
  // the target's address, which may be gone after the disconnect. Callers must not touch the
  // target afterwards.
  if (sender)
    StatusLog(kStatusDisconnect,
              fmt::sprintf("Connection %s disconnected by %s", target.RemoteAddress(), sender->GetUserName()));
  else
    StatusLog(kStatusDisconnect, fmt::sprintf("Connection %s disconnected by operator", target.RemoteAddress()));
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (TRPC* connection = target.RPC()) connection->Disconnect();  // the close frees the session
}

// Stamps the command, stores it if it is a chat line for a project, then sends it to the sessions
// it names. False means the sender's session is gone, which is tested after storing; true does not
// promise that anyone was reached.
bool TCollaboration::DeliverUserCommand(TUserCommandBlob& command) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // The server's clock replaces whatever time the command arrived with.
  command.Time = Clock.Utc();
  std::vector<int32_t> recipients = command.RecipientList();
  bool stored = false;
  if (command.Kind == kChatLine) {
    TUserChat line;
    // Zeroing the project skips the storing below, and the text sent to the recipients carries the
    // zero as well.
    if (LoadRecordText(command.Payload, line) && line.ChatKind == ckNotStored) command.ProjectId = 0;
    if (command.ProjectId != 0) {
      TUserCommandChat chat;
      chat.Kind = command.Kind;
      chat.Time = command.Time;
      chat.CommandFlags = command.CommandFlags;
      TBrowserSClient* from = SessionOfHandle(command.SenderSession);
      // Session handles mean nothing once the sessions end, so the stored line names accounts
      // instead. A handle that no longer leads to a user is recorded as 0.
      chat.SenderId = from && from->User ? from->User->Id : 0;
      for (int32_t handle : recipients) {
        TBrowserSClient* to = SessionOfHandle(static_cast<uint32_t>(handle));
        chat.AddRecipient(to && to->User ? to->User->Id : 0);
      }
      chat.Payload = command.Payload;
      // If saving fails, stored stays false and the line is sent directly to clients of every
      // protocol.
      stored = RecordRows().SaveChat(static_cast<int32_t>(command.ProjectId), chat, true);
    }
  }
  TBrowserSClient* sender = SessionOfHandle(command.SenderSession);
  if (!sender) return false;
  // Built once for all recipients, and only now, so that it includes the new time and project id.
  const std::string text = RecordText(command);
  // For a stored line, a client with Build 9 is sent the message while one with Build 10 is passed
  // over; if the line was not stored, both are sent it.
  auto receives = [&](TBrowserSClient& session) {
    if (!session.User || (session.User->Flags & kNoUserCommands) != 0) return false;
    // A recipient that has fallen behind loses the line rather than make
    // the server keep all of them for it.
    return !(stored && session.ClientInfo.Build > kChatStreamProtocol) && !session.FallenBehind();
  };
  // Handles already served, shared by both loops below.
  std::vector<uint32_t> reached;
  if ((command.CommandFlags & kToEverySession) != 0) {
    for (const std::unique_ptr<IServerSession>& listed : fSessions) {
      auto* session = dynamic_cast<TBrowserSClient*>(listed.get());
      if (!session || !receives(*session)) continue;
      session->SendMessage(chUserCommand, 0, text);
      reached.push_back(session->Handle());
    }
  }
  for (int32_t handle : recipients) {
    // Looked up afresh on each pass, since an earlier disconnect in this loop may have freed the
    // session.
    TBrowserSClient* session = SessionOfHandle(static_cast<uint32_t>(handle));
    if (!session) continue;  // gone meanwhile: dropped
    // Comes before the receives test, so the flag against user commands does not spare a session.
    // Only listed handles are disconnected; the every-session flag merely sends the message.
    if (command.Kind == kDisconnectRequest) {
      DisconnectSession(sender, *session);
      continue;
    }
    // One copy per session, however the command names it.
    if (std::find(reached.begin(), reached.end(), session->Handle()) != reached.end()) continue;
    if (!receives(*session)) continue;
    session->SendMessage(chUserCommand, 0, text);
    reached.push_back(session->Handle());
  }
  return true;
}

// ---------------------------------------------------------------------------
// Chat table and stream fillers

bool TCollaboration::ClearChats(int32_t projectId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  {
    // The inner block ends the hold on the table before the broadcast goes out.
    TTableHold t = Table(TServerTable::ProjectChats, projectId);
    if (!t) return false;
    if (!t->EmptyTable()) {
      SetLastErr(srverr::kChatClearFailed, 0, fmt::sprintf(srverr::kChatClearFailedText, t->Name));
      return false;
    }
  }
  // Sent only after the table was emptied, so clients do not drop lines that still exist.
  Broadcast(bkChats, projectId, "searchclear", ccClear);
  return true;
}

bool TCollaboration::FillChats(TAsyncChats& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::ProjectChats, stream.ObjectId);
  if (!t) return false;
  t->SetIndexFieldNames("Id");
  // What the client holds is everything up to its given id: the final gap
  // ends there, and no row counts as held by the cached-range rule.
  stream.Cache.CacheHigh = stream.HighestId;
  // Low above high makes the range empty: with a HighestId of 40 it runs from 41 to 40, which no
  // id can fall into.
  stream.Cache.CacheLow = stream.HighestId + 1;
  stream.WalkRows(*t.Get(), "Id", [&](int32_t id) {
    if (id < stream.HighestId) return false;
    TUserCommandChat chat;
    // A row that cannot be read adds nothing to the batch, and the fill still returns true.
    if (!RecordRows().ReadChatRow(t.Get(), chat)) return false;
    stream.Batch->AddCopy(chat);
    return true;
  });
  return true;
}

bool TCollaboration::FillForumPosts(TAsyncEnumForumPosts& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Forums, stream.ObjectId);
  if (!t) return false;
  t->SetIndexFieldNames("Id");
  // Takes posts whatever their id and leaves the stream's cache bounds as they were, unlike the
  // chat fill. False is returned only when the table cannot be had.
  stream.WalkRows(*t.Get(), "Id", [&](int32_t) {
    TForumPost post;
    if (!ContentStore().ReadForumPostRow(t.Get(), post)) return false;
    stream.Batch->AddCopy(post);
    return true;
  });
  return true;
}
