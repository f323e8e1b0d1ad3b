// TProjectExchange: export files, their import, and the briefcase list and
// journal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/ServerCore.h"

class TProjectExchange : public virtual TServerCore {
 public:
  // ---- ProjectExport.cpp: export files ----
  // Writes the project's export file into a temporary file and names it in
  // `fileName` (the caller sends and deletes it); false with the thread's
  // last error, no file left behind.
  bool ExportProject(const struct TExportRequest& request, std::string& fileName);
  // The body (section table and sections) at the stream's start; fills the
  // description as it goes.
  bool WriteProjectBody(TStream& s, struct TExportProjectInfo& info, const struct TExportRequest& request);

  // (JournalExport.cpp) The body of a journal export: the briefcase
  // project's journal file; fills the description as it goes.
  bool WriteJournalBody(TStream& s, struct TExportProjectInfo& info, const struct TExportRequest& request);

  // ---- ProjectImport.cpp: reading export files ----
  // Imports the request's file (server/ProjectImport.h): a project file
  // becomes a new project filed in the target folder (or the user's
  // briefcase), a journal file is replayed. False with the thread's last
  // error; a failed project import leaves nothing behind.
  // A journal replay that needs a password worker's answer (a logon, a new
  // external account) stops there (server/ReplayPassword.h): false with
  // `paused` set, to be resumed with the answer by ResumeImport; without
  // `paused` it is refused as busy (7103).
  bool ImportProject(const struct TImportProjectRequest& request, int32_t& newProjectId,
                     std::unique_ptr<struct TPausedImport>* paused = nullptr);
  // A project file protected by its exporter's login (description flag
  // 0x02) stops the same way, for the worker's comparison of the request's
  // password with that account's; a refusal is 7965 and stores nothing.
  // The second run of a stopped import, its Password answered: a journal is
  // replayed again, a protected project file's body is read.
  bool ResumeImport(struct TPausedImport& paused, int32_t& newProjectId);
  // (ImportSections.cpp) The body of a project file (the stream at its
  // start, `version` from the file header) read into a new project; its id
  // in `newProjectId`. On failure everything it stored is removed again.
  bool ReadProjectBody(TStream& s, uint16_t version, struct TExportProjectInfo& info, int32_t& newProjectId,
                       const struct TImportProjectRequest& request);

  // ---- BriefcaseJournal.cpp: briefcase list and journal ----
  // The session whose request is being served on this thread (its
  // connection dispatching), or null; a replay's own connection first.
  class TBrowserSClient* DispatchingSession();
  // Removes each listed briefcase copy with its folder node, journal,
  // briefcase entry and permission entries; ids not in the briefcase list
  // are left alone. False with the first failure's error.
  bool DeleteBriefcases(const std::vector<int32_t>& ids);

 private:
  // One run of a journal import's replay over its expanded body; `mayStop`:
  // at a password step it stops for the workers instead of refusing.
  bool ReplayImport(struct TPausedImport& import, int32_t& newProjectId, bool mayStop);
  // A protected file's login: false (7965) for a name that is not the
  // file's, else the worker's check is set up in import.Password.
  bool StartProtectionCheck(struct TPausedImport& import);
  // The worker's answer to it; false with 7965 unless the password matched.
  bool ProtectionAnswered(struct TPausedImport& paused);
  static bool ProtectionRefused();
};
