// TCollaboration: chat, user commands, sessions of other users, the forum
// stream and shared-folder browsing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/ServerCore.h"

// User command kinds. A chat line whose kind is ckNotStored (the All Users
// room's, core/records/UserCommand.h) is delivered and never kept.
constexpr uint32_t kChatLine = 1, kDisconnectRequest = 5;

class TCollaboration : public virtual TServerCore {
 public:
  // ---- Collaboration.cpp: chat, user commands, notice board, forum ----
  // Sessions that have the project open.
  int ProjectOpenCount(int32_t projectId);
  // Sessions logged on as the account (replays of a briefcase journal aside).
  int AccountSessionCount(int32_t userId);
  // Stamps, stores (chat lines of a project) and delivers a user command;
  // false when its sender session is gone.
  bool DeliverUserCommand(struct TUserCommandBlob& command);
  // Drops the target's connection (sender null: the operator).
  void DisconnectSession(class TBrowserSClient* sender, class TBrowserSClient& target);
  // The listed session with this handle, or null.
  class TBrowserSClient* SessionOfHandle(uint32_t handle);
  // Empties the project's chat table and tells the chat streams ("searchclear", 0x300).
  bool ClearChats(int32_t projectId);
  bool FillChats(class TAsyncChats& stream);
  bool FillForumPosts(class TAsyncEnumForumPosts& stream);

  // ---- SharedFolder.cpp: shared-folder browsing ----
  // Who asked for a place in the share folder, and how (flags of
  // server/SharedFolder.h). Rights are the caller's to check.
  struct TShareRequest {
    class TBrowserSClient& Session;
    uint32_t RequestId;
    int32_t Flags;
  };
  // The client's path as plain segments; false with 7880 or 2170.
  bool SplitSharePath(const std::string& path, std::vector<std::string>& segments);
  // Walks the segments inside the share folder and answers: a folder's
  // listing (0x8139) or a file's properties (0x8239) and its content as a
  // download on channel 57. False, with the thread's error set and nothing
  // sent, when the place cannot be reached or read.
  bool ResolveSharePath(const std::vector<std::string>& segments, const TShareRequest& request);
  bool ListShareFolder(const struct TShareTarget& folder, const TShareRequest& request);
  bool SendShareFile(const struct TShareTarget& file, const TShareRequest& request);
  // Runs between the check of a file to send and its sending, with its
  // path (tests put another file in its place there).
  std::function<void(const std::string& localPath)> ShareFileChecked;
};
