// The body of a journal export: a briefcase project's journal file.
#include "core/ErrorRec.h"
#include "core/debug.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "server/OBriefcaseJournal.h"
#include "server/ProjectExchange.h"
#include "server/ProjectExport.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"

// Fills info first and then copies the journal into s, so a failed copy returns false with info
// already changed. Without a journal, or when the id is unknown or names a folder entry, it sets
// the last error and writes nothing.
bool TProjectExchange::WriteJournalBody(TStream& s, TExportProjectInfo& info, const TExportRequest& request) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!Journal) {
    SetLastErr(srverr::kJournalNotFound, 0, srverr::kJournalNotFoundText);
    return false;
  }
  TBriefcaseItem* item = Journal->ItemById(request.ProjectId);
  if (!item || item->IsFolderEntry()) {
    SetLastErr(srverr::kJournalNotFound, 0, srverr::kJournalNotFoundText);
    return false;
  }
  info.Created = Clock.Utc();
  info.ExportFlags |= edJournal;
  if (request.Flags & efJournalMark) info.ExportFlags |= edJournalMark;
  // The change file goes home: the project is the source server's.
  info.HomeServerId = item->SourceServerGUID;
  info.ProjectName = item->SourceProjectName;
  // The source name is the fallback title; a local project record, if found, replaces the title
  // below, while ProjectName keeps the source server's name.
  info.Title = item->SourceProjectName;
  TEnumProject* project = nullptr;
  if (GetProject(request.ProjectId, project)) {
    info.Title = project->Name;
    info.Description = project->Description;
    ReleaseProject(project);
  }
  if (Config) info.ServerName = Config->ServerName;
  TEnumUser* user = nullptr;
  // A zero or unknown user id leaves the creator fields as the caller passed them.
  if (request.UserId != 0 && GetUser(request.UserId, user)) {
    info.CreatedBy = user->FullName;
    info.CreatorEmail = user->Email;
    ReleaseUser(user);
  }
  // The importing server checks the login against its own hashes; no file
  // carries a password.
  info.ImportUserName = request.ImportUserName;
  info.ImportPassword.clear();
  if (TraceOn) DS("Exporting journal");
  const int64_t start = s.Position();
  if (!Journal->CopyJournal(request.ProjectId, s)) return false;
  if (TraceOn) DSA("Uncompressed size %d", static_cast<int>(s.Position() - start));
  // The item is looked up again after the copy; if it is no longer there, the export still
  // succeeds, without a stamp. The export time is set only after a successful copy, and before the
  // broadcast and the save so that both carry it.
  item = Journal->ItemById(request.ProjectId);
  if (item) {
    item->LastJournalExport = Clock.Utc();
    Broadcast(bkBriefcase, 0, RecordText(*item), ccUpdate);
    SaveJournalState();
  }
  return true;
}
