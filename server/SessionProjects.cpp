// TBrowserSClient: creating projects and folders, and the project document.
//
// Every operation needs a logged-on user and answers nothing without one. A
// refused right is answered on the error channel and changes nothing.
//
// Folders: anyone with Project Access [add] on a parent may file a new
// folder under it and becomes its owner. Changing an existing folder needs
// Project Access [modify] on it; moving it also [delete] on the parent it
// leaves and [add] on the one it joins, and never into itself or below
// itself. The owner of an existing folder never changes here.
#include <fmt/printf.h>

#include <mutex>
#include <vector>

#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/TimeUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "server/JournalEntry.h"
#include "server/KeylessList.h"
#include "server/OBrowserSClient.h"
#include "server/PackedIds.h"
#include "server/ProjectProperties.h"
#include "server/ProjectTree.h"
#include "server/RecordBlobs.h"
#include "server/ResourceStore.h"
#include "server/ServerCodes.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {

constexpr int32_t kProjectCreated = 0x8000 | chProjectOpen;    // value: the new project's id
constexpr int32_t kFolderCreated = 0x8000 | chFolders;         // value: the request, text: the new id
constexpr int32_t kDocumentCreated = 0x8200 | chProjects;      // value: the project, text: the resource id

// A list blob of the request; an empty blob is an empty list.
template <class List>
bool LoadList(const std::string& blob, List& list) {
  if (blob.empty()) return true;
  TMemoryStream s(blob);
  return list.LoadFromStream(s);
}

// The folder node held for the scope (null when unknown).
class THeldFolder {
 public:
  THeldFolder(TServerCore& server, int32_t id) : fServer(server) {
    if (!fServer.GetFolder(id, fFolder)) fFolder = nullptr;
  }
  ~THeldFolder() {
    if (fFolder) fServer.ReleaseFolder(fFolder);
  }
  THeldFolder(const THeldFolder&) = delete;
  THeldFolder& operator=(const THeldFolder&) = delete;
  explicit operator bool() const { return fFolder != nullptr; }
  TEnumFolder* operator->() const { return fFolder; }

 private:
  TServerCore& fServer;
  TEnumFolder* fFolder = nullptr;
};

bool HasAccess(TBrowserSClient& session, int32_t object, uint8_t right) {
  TServerCore& server = session.Server();
  return server.Permissions && server.Permissions->HasRight(session.User->Id, object, pcProjectAccess, right);
}

// Whether `id` is `ancestor` or lies below it.
bool IsSameOrBelow(TServerCore& server, int32_t id, int32_t ancestor) {
  for (int depth = 0; id != 0 && depth < kMaxFolderDepth; ++depth) {
    if (id == ancestor) return true;
    THeldFolder folder(server, id);
    if (!folder) return false;
    id = folder->ParentId;
  }
  return false;
}

// The checks of a change to an existing folder; false once refused.
bool MayChangeFolder(TBrowserSClient& session, const TEnumFolder& submitted) {
  TServerCore& server = session.Server();
  THeldFolder stored(server, submitted.Id);
  if (!stored) return true;  // nothing to change: the filing does nothing
  if (!HasAccess(session, stored->Id, prModify)) {
    session.SendError(srverr::kFolderModifyRefused, 0, fmt::sprintf(srverr::kFolderModifyRefusedText, stored->Name));
    return false;
  }
  if (stored->ParentId == submitted.ParentId) return true;
  std::string oldParent, newParent;
  server.ProjectTree().FolderNameOf(stored->ParentId, oldParent);
  server.ProjectTree().FolderNameOf(submitted.ParentId, newParent);
  if (!HasAccess(session, stored->ParentId, prDelete)) {
    session.SendError(srverr::kFolderMoveOutRefused, 0, fmt::sprintf(srverr::kFolderMoveOutRefusedText, oldParent));
    return false;
  }
  if (!HasAccess(session, submitted.ParentId, prAdd)) {
    session.SendError(srverr::kFolderAddRefused, 0, fmt::sprintf(srverr::kParentAddRefusedText, newParent));
    return false;
  }
  if (IsSameOrBelow(server, submitted.ParentId, stored->Id)) {
    session.SendError(srverr::kFolderMoveLoop, 0, fmt::sprintf(srverr::kFolderMoveLoopText, stored->Name));
    return false;
  }
  return true;
}

// Takes the first occurrence of `id` out of a packed id list.
bool RemoveFirstId(std::string& list, int32_t id) {
  std::vector<int32_t> ids;
  if (!UnpackIds(list, ids)) return false;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] != id) continue;
    ids.erase(ids.begin() + static_cast<ptrdiff_t>(i));
    list = PackIds(ids);
    return true;
  }
  return false;
}

}  // namespace

void TBrowserSClient::ProjectCreate(const std::string& projectBlob, const std::string& bookmarksBlob,
                                    const std::string& snippetsBlob, const std::string& resourcesBlob,
                                    const std::string& groupIds, int32_t templateProjectId, int32_t flags,
                                    const std::string& categoriesblob) {
  if (!User) return;
  TEnumProject project;
  // New items come without ids.
  TSubmittedBookmarks bookmarks;
  bookmarks.Clock = NowUTC;  // the time older layouts of a submitted bookmark lack
  TSubmittedSnippets snippets;
  TSubmittedResources resources;
  TProjectCategories categories;
  std::vector<int32_t> groups;
  if (!LoadRecordText(projectBlob, project, NowUTC()) || !LoadList(bookmarksBlob, bookmarks) ||
      !LoadList(snippetsBlob, snippets) || !LoadList(resourcesBlob, resources) ||
      !LoadList(categoriesblob, categories))
    return SendErrorRec(LastErr());
  if (!UnpackIds(groupIds, groups))
    return SendError(srverr::kRequestRecordInvalid, 0,
                     fmt::sprintf(srverr::kRequestRecordInvalidText, "the workgroup list is not a list of ids"));
  if (categories.Count() > 0) project.Categories.Assign(categories);

  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  {
    THeldFolder parent(fServer, project.ParentId);
    if (!parent)
      return SendError(srverr::kProjectParentNotFound, 0, fmt::sprintf(srverr::kParentNotFoundText, project.Name));
    if (!HasAccess(*this, parent->Id, prAdd))
      return SendError(srverr::kProjectAddRefused, 0, fmt::sprintf(srverr::kParentAddRefusedText, parent->Name));
    if ((parent->Flags & pfPersonal) != 0 || parent->Kind == fkPersonal) project.Flags |= pfPersonal;
  }
  if (templateProjectId > 0) {
    // A template hands on its log book, entries and documents: only to those who may see it.
    THeldProject templateProject(fServer, templateProjectId);
    if (templateProject && !HasAccess(*this, templateProjectId, prView))
      return SendError(srverr::kTemplateViewRefused, 0,
                       fmt::sprintf(srverr::kTemplateViewRefusedText, templateProject->Name));
  }

  const double now = fServer.Clock.Utc();
  TUserSession* visit = fServer.GetUserSession(User->Id, static_cast<int32_t>(User->LogonCount));
  // The open visit keeps its own start; only a fresh record starts now.
  if (visit->StartTime == 0) visit->StartTime = now;
  const bool created = fServer.ProjectTree().CreateProject(User->Id, project, visit, flags, templateProjectId, groups, resources,
                                             snippets, bookmarks);
  visit->EndTime = fServer.Clock.Utc();
  fServer.SaveUserSession(*visit);
  fServer.ReleaseUserSession(visit);
  if (!created) return SendErrorRec(LastErr());
  SendMessage(kProjectCreated, project.Id, {});
}

void TBrowserSClient::FolderUpdate(const std::string& folder, int32_t, uint32_t requestId) {
  if (!User) return;
  TEnumFolder submitted;
  if (!LoadRecordText(folder, submitted)) return SendErrorRec(LastErr());
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  const bool isNew = submitted.Id == 0;
  if (isNew) submitted.OwnerId = User->Id;
  {
    THeldFolder parent(fServer, submitted.ParentId);
    if (!parent)
      return SendError(srverr::kFolderParentNotFound, 0, fmt::sprintf(srverr::kParentNotFoundText, submitted.Name));
    if (isNew && !HasAccess(*this, parent->Id, prAdd))
      return SendError(srverr::kFolderAddRefused, 0, fmt::sprintf(srverr::kParentAddRefusedText, parent->Name));
  }
  if (!isNew && !MayChangeFolder(*this, submitted)) return;
  ClearLastErr();
  if (!fServer.ProjectTree().UpdateFolder(submitted, User->Id)) {
    if (LastErr().Code != 0) SendErrorRec(LastErr());
    return;
  }
  if (isNew && submitted.Id != 0) SendMessage(kFolderCreated, static_cast<int32_t>(requestId), IdText(submitted.Id));
}

void TBrowserSClient::ProjectPageCreate(int32_t projectId, uint32_t) {
  if (!User) return;
  TJournalEntry journal(fServer, projectId);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project) return;
  if (!fServer.Permissions || !fServer.Permissions->CanAdd(User->Id, projectId, pcResources))
    return SendError(srverr::kDocumentAddRefused, 0, fmt::sprintf(srverr::kDocumentAddRefusedText, project->Name));
  if (!project->ResourceList.empty()) return;  // it has its document already
  const int32_t documentId = CreateProjectDocument(*project, {});
  if (documentId <= 0) return SendErrorRec(LastErr());
  if (!fServer.SaveProject(*project, true)) return SendErrorRec(LastErr());
  SendMessage(kDocumentCreated, projectId, IdText(documentId));
}

void TBrowserSClient::ProjectPageDelete(int32_t projectId, int32_t resourceId) {
  if (!User) return;
  TJournalEntry journal(fServer, projectId);
  journal.MapId(jkResource, resourceId);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project) return;
  if (!fServer.Permissions || !fServer.Permissions->CanDelete(User->Id, projectId, pcResources))
    return SendError(srverr::kDocumentDeleteRefused, 0,
                     fmt::sprintf(srverr::kDocumentDeleteRefusedText, project->Name));
  TEnumResource resource;
  if (!fServer.ResourceStore().FindResource(projectId, resourceId, resource)) return;
  const bool lockedByOther = (resource.Flags & rfLocked) != 0 && resource.LockedBy != 0 &&
                             resource.LockedBy != User->Id;
  if (lockedByOther) return;
  if (RemoveFirstId(project->ResourceList, resourceId) && !fServer.SaveProject(*project, true))
    return SendErrorRec(LastErr());
  resource.Flags &= static_cast<uint8_t>(~(rfMarked | rfLocked));
  resource.LockedBy = 0;
  if (!fServer.ResourceStore().SaveResource(nullptr, projectId, true, resource)) SendErrorRec(LastErr());
}
