// TProjectTree: folder nodes and projects: creating, filing, renaming,
// moving and deleting them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/ServerCore.h"

class TProjectTree : public virtual TServerCore {
 public:
  // ---- FolderTree.cpp: folder nodes and projects -----------------------
  // The new node's id, 0 when it could not be made.
  int32_t CreateFolder(int32_t parentId, int32_t ownerId, uint8_t flags, const std::string& name, uint8_t kind);
  bool DeleteFolder(int32_t id);
  bool DeleteProject(int32_t id);
  bool DeleteProjectFiles(int32_t projectId);
  bool SaveProjectLimits(TEnumProject& project);
  bool FolderNameOf(int32_t id, std::string& name);
  std::string FolderPathOf(int32_t id);

  // ---- ProjectFiling.cpp: project creation and folder filing ----
  // These trust their callers for rights; each holds the server lock.
  // Makes the project's node and row (the project record receives the new
  // id) with its first content; flags are the caller's, applied before.
  // False (last error set) when the node or the row could not be stored.
  bool CreateProject(int32_t userId, TEnumProject& project, TUserSession* statsSession, int32_t flags,
                     int32_t templateId, const std::vector<int32_t>& groupIds, class TEnumResources& resources,
                     class TEnumSnippets& snippets, class TEnumBookmarks& bookmarks);
  // Adds (id 0), renames or moves a folder node; a new one receives its id.
  bool UpdateFolder(TEnumFolder& folder, int32_t userId);

  // ---- Collaboration.cpp: folder deletion for a user ----
  // Marks (mode 1), unmarks (0) or removes for good (2) a folder or project
  // node for the user; false with the reason as the thread's last error (an
  // unknown folder: false with none).
  bool DeleteFolder(int32_t id, int mode, int32_t userId);
};
