// TBrowserServer: a new project with its first content, and filing a folder
// in the tree.
//
// Rights are the callers' business (server/SessionProjects.cpp); these
// routines decide only what a new project or a moved folder inherits:
//   - a project made from a template gets the template's permission entries,
//     author lock and documents; one made for workgroups gets each group's
//     entries on the new-project template object; otherwise its creator gets
//     the owner's rights;
//   - a folder under a personal parent is personal and its owner gets full
//     rights on it; a new shared folder takes its parent's entries.
#include <fmt/printf.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/ErrorRec.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "server/CategoryTransfers.h"
#include "server/NavigationStore.h"
#include "server/PackedIds.h"
#include "server/ProjectProperties.h"
#include "server/ProjectTree.h"
#include "server/RecordBlobs.h"
#include "server/ResourceFiles.h"
#include "server/ResourceStore.h"
#include "server/UserStore.h"
#include "core/records/EnumFolders.h"

namespace {

constexpr uint8_t kPersonal = 0x04;

bool IsPersonalNode(const TEnumFolder& folder) { return (folder.Flags & kPersonal) != 0 || folder.Kind == fkPersonal; }

void AddStandardCategories(TEnumProject& project) {
  project.Categories.AddWithId(TProjectCategories::kUnknownName, 1);
  project.Categories.AddWithId(TProjectCategories::kUnbookmarkedName, 0);
}

// What a template hands on to a project made from it.
struct TTemplateInfo {
  int32_t Id = 0;
  bool AuthorLocked = false;
  int32_t AuthorId = 0;
  std::vector<int32_t> Documents;  // only when the creator may view its bookmarks
};

}  // namespace

bool TProjectTree::CreateProject(int32_t userId, TEnumProject& project, TUserSession* statsSession, int32_t,
                                   int32_t templateId, const std::vector<int32_t>& groupIds,
                                   TEnumResources& resources, TEnumSnippets& snippets, TEnumBookmarks& bookmarks) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  project.Flags |= pfLoadDocument;
  if (!IsProjectKind(project.Kind)) project.Kind = fkProject;
  const int32_t id = CreateFolder(project.ParentId, userId, project.Flags, project.Name, project.Kind);
  if (id == 0) return false;
  TEnumFolder* parent = nullptr;
  if (GetFolder(project.ParentId, parent)) {  // CreateFolder filed it quietly; clients see the parent change
    SaveFolder(*parent, true);
    ReleaseFolder(parent);
  }

  project.Id = id;
  project.OwnerId = userId;
  if (!SaveProject(project, true)) return false;
  // Files and rows an earlier project of this id may have left behind.
  DeleteProjectFiles(id);
  THeldProject created(*this, id);
  if (!created) return false;
  created->AuthorId = userId;

  TTemplateInfo source;
  THeldProject templateProject(*this, templateId);
  if (templateId > 0 && templateProject) {
    source.Id = templateId;
    if (Permissions) Broadcast(bkPermissions, 0, Permissions->Copy(0, templateId, 0, id), ccNote2);
    if ((templateProject->Flags & pfAuthorLock) != 0) {
      source.AuthorLocked = true;
      source.AuthorId = templateProject->AuthorId != 0 ? templateProject->AuthorId : templateProject->OwnerId;
      created->Flags |= pfAuthorLock;
      created->AuthorId = source.AuthorId;
      TEnumFolder* node = nullptr;
      if (GetFolder(id, node)) {
        node->Flags |= pfAuthorLock;
        SaveFolder(*node, true);
        ReleaseFolder(node);
      }
    }
    created->Flags |= pfFromTemplate;
    created->TemplateId = templateId;
    SetProjectLogBook(*created, templateProject->Text2, templateProject->Extra3, templateProject->Time4);
    if (Permissions && Permissions->CanView(userId, templateId, pcBookmarks))
      UnpackIds(templateProject->ResourceList, source.Documents);
  } else {
    if (!groupIds.empty()) {
      for (int32_t group : groupIds)
        if (Permissions) Broadcast(bkPermissions, 0, Permissions->Copy(group, kTemplateProject, 0, id), ccNote2);
    } else {
      UserStore().GrantOwnerRights(userId, id);
    }
    AddStandardCategories(*created);
  }

  for (const auto& bookmark : bookmarks.Items()) {
    bookmark->Visits = 0;
    bookmark->Seconds = 0;
  }
  if (bookmarks.Count() > 0) NavigationStore().AddBookmarkBlock(*created, userId, statsSession, bookmarks);
  if (snippets.Count() > 0) {
    // Stored as new snippets of this project, within its snippet limit.
    const double now = Clock.Utc();
    for (const auto& snippet : snippets.Items()) {
      snippet->Id = 0;
      snippet->ProjectId = 0;
      snippet->ModifierId = userId;
      snippet->Modified = now;
      if (snippet->CreatorId == 0) snippet->CreatorId = userId;
    }
    CategoryTransfers().AddSnippetBlock(id, userId, true, true, snippets);
  }

  for (const auto& submitted : resources.Items()) {
    const int32_t sourceProject = SourceProjectId(*submitted) != 0 ? SourceProjectId(*submitted) : source.Id;
    const int32_t sourceId = SourceResourceId(*submitted) != 0 ? SourceResourceId(*submitted) : submitted->Id;
    // A copied file must come from a project whose resources the creator may see.
    if (sourceProject <= 0 || !Permissions || !Permissions->CanView(userId, sourceProject, pcResources)) continue;
    std::unique_ptr<TFileStream> file;
    TEnumResource original;
    if (!ResourceStore().OpenResourceFile(sourceProject, sourceId, file, original) || !file) continue;
    const bool fromTemplate = source.Id != 0 && sourceProject == source.Id;
    const bool isDocument =
        fromTemplate && std::find(source.Documents.begin(), source.Documents.end(), sourceId) != source.Documents.end();
    TEnumResource copy = *submitted;
    copy.Id = 0;
    copy.Flags &= static_cast<uint8_t>(~rfLocked);
    copy.LockedBy = 0;
    SetSource(copy, 0, 0);
    // An author-locked template keeps its author's name on what he wrote.
    const bool keepAuthor = source.AuthorLocked && submitted->ModifierId == source.AuthorId;
    copy.CreatorId = keepAuthor ? source.AuthorId : userId;
    ResourceStore().StoreResourceFile(*created, userId, *file, TResourceStore::kStoreKeepCounters | (isDocument ? TResourceStore::kStoreAsDocument : 0), {}, copy);
  }

  if (source.Id != 0) CategoryTransfers().CopyTours(source.Id, id);

  if (!SaveProject(*created, true)) return false;
  return true;
}

bool TProjectTree::UpdateFolder(TEnumFolder& folder, int32_t userId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  std::string login;
  {
    TEnumUser* user = nullptr;
    if (userId <= 0 || !GetUser(userId, user)) return false;
    login = user->UserName;
    ReleaseUser(user);
  }

  const bool isNew = folder.Id == 0;
  bool changed = isNew, moved = false;
  int32_t oldParentId = 0;
  TEnumFolder* node = nullptr;
  if (isNew) {
    if (!SaveFolder(folder, false) || !GetFolder(folder.Id, node)) return false;
  } else {
    if (!GetFolder(folder.Id, node)) return false;
    if (node->ParentId != folder.ParentId) {
      oldParentId = node->ParentId;
      TEnumFolder* oldParent = nullptr;
      if (GetFolder(oldParentId, oldParent)) {
        if (oldParent->RemoveChild(node->Id)) SaveFolder(*oldParent, false);
        ReleaseFolder(oldParent);
      }
      node->ParentId = folder.ParentId;
      changed = moved = true;
    }
    if (node->Name != folder.Name) {
      node->Name = folder.Name;
      changed = true;
    }
  }

  TEnumFolder* parent = nullptr;
  if (GetFolder(node->ParentId, parent)) {
    const uint8_t flags = IsPersonalNode(*parent) ? (node->Flags | kPersonal) : (node->Flags & ~kPersonal);
    if (flags != node->Flags) {
      node->Flags = flags;
      changed = true;
    }
    if (parent->AddChild(node->Id)) SaveFolder(*parent, false);
    if (isNew)
      StatusLog(skGeneral, fmt::sprintf("User %s added folder \"%s\" under folder \"%s\"", login, node->Name,
                                        FolderPathOf(parent->Id)));
    else if (moved)
      StatusLog(skGeneral, fmt::sprintf("User %s moved folder \"%s\" from \"%s\" to \"%s\"", login, node->Name,
                                        FolderPathOf(oldParentId), FolderPathOf(parent->Id)));

    if ((node->Flags & kPersonal) != 0 && node->OwnerId > 0) {
      if (node->Kind == fkProject) UserStore().GrantOwnerRights(node->OwnerId, node->Id);
      if (node->Kind == fkFolder) UserStore().GrantFolderAccess(node->OwnerId, node->Id);
    } else if (isNew && Permissions) {
      Broadcast(bkPermissions, 0, Permissions->Copy(0, parent->Id, 0, node->Id), ccNote2);
    }
    ReleaseFolder(parent);
  }

  bool ok = !changed || SaveFolder(*node, true);
  folder.Id = node->Id;
  TEnumProject* project = nullptr;
  if (ok && GetProject(node->Id, project)) {
    if (project->Name != node->Name || project->Flags != node->Flags) {
      project->Name = node->Name;
      project->Flags = node->Flags;
      ok = SaveProject(*project, true);
    }
    ReleaseProject(project);
  }
  ReleaseFolder(node);
  return ok;
}
