// TBrowserServer: nodes of the folder tree and the projects that are nodes
// of it: creating, deleting, and naming them.
//
// A project is a node of kind 3, 6, 7 or 9 with a row of the same id in
// Projects.dat and its own table files "<id>Nav.dat" ... in the database
// folder. Deleting a project closes its cached tables before their files go.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <fmt/printf.h>

#include "core/TextCase.h"
#include "platform/Paths.h"
#include "server/ProjectTree.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"
#include "server/ServerCodes.h"
#include "core/records/EnumFolders.h"

namespace {

// The tables a project's deletion removes; its chats and forum stay.
constexpr TServerTable kProjectContentTables[] = {TServerTable::Nav,      TServerTable::Bookmarks,
                                                  TServerTable::Resources, TServerTable::Snippets,
                                                  TServerTable::Tours,    TServerTable::BannedUrls};

// A file that is already gone counts as removed, so a deletion can be repeated. On failure it only
// sets the last error; reporting it is left to the caller.
bool RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  std::string why;
  SysErrorText(errno, why);
  SetLastErr(srverr::kFileDeleteFailed, 0, fmt::sprintf(srverr::kFileDeleteFailedText, path, why));
  return false;
}

// A walk towards the root never takes more steps than ids can exist, so a
// loop of parents in a damaged table ends.

}  // namespace

// Saves the node first, then the project row for project kinds, then the parent's child list. If a
// later save fails, DeleteFolder takes back what was stored and 0 is returned with the error of
// the failed save.
int32_t TProjectTree::CreateFolder(int32_t parentId, int32_t ownerId, uint8_t flags, const std::string& name,
                                     uint8_t kind) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TEnumFolder folder;
  folder.ParentId = parentId;
  folder.OwnerId = ownerId;
  folder.Flags = flags;
  folder.Name = name;
  folder.Kind = kind;
  if (!SaveFolder(folder, true)) return 0;
  if (IsProjectKind(kind)) {
    TEnumProject project;
    // The project takes the id the node received in SaveFolder, which is why the node must be
    // stored first.
    project.Id = folder.Id;
    project.ParentId = parentId;
    project.OwnerId = ownerId;
    project.Modified = Clock.Utc();
    project.Kind = kind;
    project.Name = name;
    project.Flags = flags;
    // A new project starts with two fixed categories at ids 1 and 0; a scrapbook also gets
    // "Unsorted".
    project.Categories.AddWithId(TProjectCategories::kUnknownName, 1);
    project.Categories.AddWithId(TProjectCategories::kUnbookmarkedName, 0);
    if (kind == fkScrapbook) {
      int32_t unsorted = 0;
      project.Categories.FindOrAdd("Unsorted", unsorted);
    }
    if (!SaveProject(project, true)) {
      // DeleteFolder can set errors of its own, so the original one is put aside and restored for
      // the caller.
      TDoErrorRec failure = LastErr();
      DeleteFolder(folder.Id);  // no node without its project
      LastErr() = failure;
      return 0;
    }
  }
  TEnumFolder* parent = nullptr;
  // Top-level nodes have no parent record to update. A parent that cannot be read does not undo
  // the new node, whose id is still returned.
  if (parentId > 0 && GetFolder(parentId, parent)) {
    parent->AddChild(folder.Id);
    bool saved = SaveFolder(*parent, false);
    ReleaseFolder(parent);
    if (!saved) {
      TDoErrorRec failure = LastErr();
      DeleteFolder(folder.Id);
      LastErr() = failure;
      return 0;
    }
  }
  return folder.Id;
}

// Removes the node, its entry in the parent, the project of the same id, its journal entry and its
// permissions. Child nodes are not visited. The result is that of DeleteProject, but the journal
// and permission steps run even if that failed.
bool TProjectTree::DeleteFolder(int32_t id) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  int32_t parentId = 0;
  {
    TTableHold t = Table(TServerTable::Folders);
    if (!t) return false;
    t->SetIndexFieldNames("FolderId");
    // A missing row is no error: the clean-up below still runs, except for the parent's list,
    // since the parent is known only from the row.
    if (t->FindKey({id})) {
      TEnumFolder* folder = ReadFolderRow(t.Get());
      if (folder) parentId = folder->ParentId;
      ReleaseFolder(folder, true);
      if (!t->Delete()) {
        ReportError(LastErr());
        return false;
      }
      Broadcast(bkFolders, 0, IdText(id), ccDelete);
    }
  }
  TEnumFolder* parent = nullptr;
  if (parentId > 0 && GetFolder(parentId, parent)) {
    parent->RemoveChild(id);
    SaveFolder(*parent, true);
    ReleaseFolder(parent);
  }
  // Called for plain folders too, where it finds no project row and treats absent files as
  // removed.
  bool ok = DeleteProject(id);
  if (Journal && Journal->RemoveProject(id)) Broadcast(bkBriefcase, 0, IdText(id), ccDelete);
  if (Permissions) {
    Permissions->DeleteObject(id);
    Broadcast(bkPermissions, 0, IdText(id), ccNote1);
  }
  return ok;
}

// Deletes the row, then the cached record, then the files. If the row cannot be deleted it stops
// there, leaving the files in place for a project that still exists.
bool TProjectTree::DeleteProject(int32_t id) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  {
    TTableHold t = Table(TServerTable::Projects);
    if (!t) return false;
    t->SetIndexFieldNames("ProjectId");
    if (t->FindKey({id})) {
      if (!t->Delete()) {
        ReportError(LastErr());
        return false;
      }
      Broadcast(bkProjects, 0, IdText(id), ccDelete);
    }
  }
  // Only a cached record that nobody holds is dropped; one in use stays valid for its holder.
  if (TEnumProject* cached = fProjects.Peek(id); cached && fProjects.CountOf(id) == 0) {
    fProjects.Release(id, cached, Clock.TickNow(), true);  // gone from the table, gone from the cache
  }
  return DeleteProjectFiles(id);
}

// Carries on after a file that cannot be removed and reports each failure, so one bad file does
// not keep the others; the result is then false.
bool TProjectTree::DeleteProjectFiles(int32_t projectId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  std::vector<std::string> paths;
  for (TServerTable table : kProjectContentTables) paths.push_back(TablePath(fDatabaseFolder, table, projectId));
  bool ok = true;
  // Even when closing fails the loop goes on, since it checks each path again and passes over
  // tables still open.
  if (Tables && !Tables->CloseTables(paths)) {
    ReportError(LastErr());
    ok = false;
  }
  for (const std::string& path : paths) {
    if (Tables && Tables->IsOpen(path)) continue;  // still in use: kept
    if (!RemoveFile(path)) {
      ReportError(LastErr());
      ok = false;
    }
  }
  const std::string resFolder = ResourceFilePath(projectId, "");
  if (DIR* dir = ::opendir(resFolder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Only the entries are removed; the resource folder itself remains.
      if (!RemoveFile(resFolder + name)) {
        ReportError(LastErr());
        ok = false;
      }
    }
    ::closedir(dir);
  }
  TTableHold t = Table(TServerTable::ProjectUsers);
  if (!t) return false;
  t->SetIndexFieldNames("ProjectId;UserId");
  // The key gives just the first of the two index fields, so it finds any user's row for the
  // project. Rows (12, 3) and (12, 7) take two passes, and a third search finds nothing. A failed
  // delete must return, or the same row would be found forever.
  while (t->FindKey({projectId})) {
    if (!t->Delete()) {
      ReportError(LastErr());
      return false;
    }
  }
  return ok;
}

// Stores the project first, then tells clients about the new limits. The message holds the project
// id, the modifier and the time, 16 bytes in all, followed by the limits as a tagged block. If
// that block cannot be written the result is false although the project is already saved.
bool TProjectTree::SaveProjectLimits(TEnumProject& project) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!SaveProject(project, false)) return false;
  TMemoryStream s;
  WriteI32(s, project.Id);
  WriteI32(s, project.ModifierId);
  WriteF64(s, project.LastModified);
  if (!SaveBlock(s, kRecordVersion, TProjectLimitsStatus::Tag,
                 [&project](TStream& p, uint16_t v) { project.LimitsStatus.WriteToStream(p, v); }))
    return false;
  Broadcast(bkProjects, 0, s.Data(), ccNote3);
  return true;
}

bool TProjectTree::FolderNameOf(int32_t id, std::string& name) {
  // Cleared first, so the name is empty whenever the result is false.
  name.clear();
  TEnumFolder* folder = nullptr;
  if (!GetFolder(id, folder)) return false;
  name = folder->Name;
  ReleaseFolder(folder);
  return true;
}

// Builds the path from the node upwards, putting each parent's name in front: Sample, then Sample
// Projects\Sample, then Work\Sample Projects\Sample. If an ancestor cannot be read, the part found
// so far is returned.
std::string TProjectTree::FolderPathOf(int32_t id) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TEnumFolder* folder = nullptr;
  if (!GetFolder(id, folder)) return "<Unknown>";
  std::string path = folder->Name;
  int32_t parentId = folder->ParentId;
  ReleaseFolder(folder);
  for (int depth = 0; parentId != 0 && depth < kMaxFolderDepth; ++depth) {
    TEnumFolder* parent = nullptr;
    if (!GetFolder(parentId, parent)) break;
    path = fmt::sprintf("%s\\%s", parent->Name, path);
    parentId = parent->ParentId;
    ReleaseFolder(parent);
  }
  return path;
}
