/*
 * Gathers the facts that item commands need about a project and carries a delete through to the
 * client's remote calls. DeleteProjectItem reads the item's id and creator first, then applies the
 * author lock, asks the user and only then sends, so a refused or declined delete sends nothing.
 */
#include "workspace/ProjectItemCommands.h"

#include "core/AccessWeek.h"
#include "core/ErrorRec.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"

bool ProjectFactsOf(const TBrowserClient& client, int32_t projectId, TItemProjectFacts& project) {
  if (projectId <= 0) return false;
  // Clears what the caller's struct held before. An id of 0 or less leaves it untouched, while an
  // unknown project leaves only Id filled.
  project = TItemProjectFacts();
  project.Id = projectId;
  if (const TEnumProject* record = client.Projects.FindProject(projectId)) {
    project.Name = record->Name;
    project.Author = ProjectAuthor(*record);
    project.Flags = record->Flags;
    project.Personal = IsPersonalProject(*record);
    return true;
  }
  // Without the project's record its folder node says what the commands need.
  const TEnumFolder* folder = client.Folders.FindById(projectId);
  if (!folder) return false;
  // IsPersonalProject takes a project record, so a temporary one carries the folder's kind and
  // flags to it; its other fields stay at their defaults.
  TEnumProject standIn;
  standIn.Kind = folder->Kind;
  standIn.Flags = folder->Flags;
  project.Name = folder->Name;
  project.Author = folder->OwnerId;
  project.Flags = folder->Flags;
  project.Personal = IsPersonalProject(standIn);
  return true;
}

std::string PackedId(int32_t id) {
  std::string out(4, '\0');
  // The unsigned cast keeps the shifts free of sign bits; id 258 packs as bytes 02 01 00 00.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((static_cast<uint32_t>(id) >> (8 * i)) & 0xFF);
  return out;
}

bool AuthorLockRefuses(const TItemProjectFacts& project, int32_t user, int32_t creator, const char* noun) {
  if ((project.Flags & pfAuthorLock) == 0 || user == creator || user == project.Author) return false;
  DoError(0, erfInformation,
          std::string("Project is author locked - only the creator of this ") + noun + " can delete it");
  return true;
}

void DeleteProjectItem(TBrowserClient& client, const TItemProjectFacts& project, const TProxyRecord& record) {
  const char* noun = nullptr;
  int32_t id = 0, creator = 0;
  if (const TEnumBookmark* bookmark = record.Bookmark()) {
    noun = "bookmark", id = bookmark->Id, creator = bookmark->CreatorId;
  } else if (const TEnumSnippet* snippet = record.Snippet()) {
    noun = "snippet", id = snippet->Id, creator = snippet->CreatorId;
  } else if (const TEnumResource* resource = record.Resource()) {
    noun = "resource", id = resource->Id, creator = resource->CreatorId;
  } else {
    return;
  }
  // Told here before the question; the server refuses such a delete too.
  if (AuthorLockRefuses(project, client.GetUserId(), creator, noun)) return;
  // One flag picks both the wording and the mode, so the question matches the delete that is sent.
  const bool permanent = client.IsAdministrator() || project.Personal;
  const std::string question = std::string(permanent ? "Permanently delete selected " : "Delete selected ") + noun + "?";
  if (MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
  const uint8_t mode = permanent ? kItemDeletePermanently : kItemMarkDeleted;
  // The record may have gone while the question was open: the id was read before.
  const std::string ids = PackedId(id);
  // Only Kind is used now, not the item pointers. Resources take the default, since records of no
  // item type returned above.
  switch (record.Kind) {
    case TProxyRecordKind::Bookmark:
      client.BookmarkDeletePend(project.Id, ids, mode);
      break;
    case TProxyRecordKind::Snippet:
      client.SnippetDelete(project.Id, ids, mode);
      break;
    default:
      client.ResourceDeletePend(project.Id, ids, mode);
      break;
  }
}
