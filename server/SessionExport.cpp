// The export request: checks, the export file, and its download on the
// export channel. Every refusal or failure goes back as 0x0B12 with the
// request id and the error record.
#include <fmt/printf.h>

#include <mutex>

#include "core/ErrorRec.h"
#include "core/records/Permissions.h"
#include "server/AsyncStreams.h"
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"
#include "server/ProjectExchange.h"
#include "server/ProjectExport.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

// Checks an export request, lets ProjectExchange write the export file and hands its name to a
// TAsyncExportProject stream for the download. Checks and export run under one hold of the server
// lock, which ends before the stream starts. The client's request id goes along to the stream and
// into each failure message.
void TBrowserSClient::ExportProject(uint32_t data, int32_t projectid, double lastModified, uint16_t flags,
                                    const std::string& authblob, const std::string& encryptpassword,
                                    const std::string& importusername, const std::string& importpassword) {
  if (!User) return;
  auto fail = [&](const TDoErrorRec& error) {
    SendMessage(scFailed | chExportJob, static_cast<int32_t>(data), ErrorRecToStr(error));
  };
  std::string fileName;
  std::string projectName;
  {
    std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
    TEnumProject* project = nullptr;
    if (!fServer.GetProject(projectid, project)) return;  // unknown: nothing happens
    // Name and flag are copied out before ReleaseProject, so nothing below touches the project
    // record; the name still serves the log line and the error texts.
    projectName = project->Name;
    const bool forbidden = (project->Flags & pfNoExport) != 0;
    fServer.ReleaseProject(project);
    // efJournal lifts only the project's own export ban; the export right below is still required.
    if (forbidden && !(flags & efJournal))
      return fail({srverr::kExportNotAllowed, 0, fmt::sprintf(srverr::kExportNotAllowedText, projectName)});
    if (!fServer.Permissions || !fServer.Permissions->HasRight(User->Id, projectid, pcExport, prModify))
      return fail({srverr::kExportRightMissing, 0, srverr::kExportRightMissingText});
    // A session with no transfer place free is refused before the export
    // file is made, not after.
    if (RefuseTransferPastBound(chExportJob, static_cast<int32_t>(data))) return;
    fServer.StatusLog(skInfo, fmt::sprintf("User %s exporting project '%s'", User->FullName, projectName));
    TExportRequest request;
    request.ProjectId = projectid;
    request.LastModified = lastModified;
    request.Flags = flags;
    request.AuthText = authblob;
    request.Password = encryptpassword;
    request.ImportUserName = importusername;
    request.ImportPassword = importpassword;
    request.UserId = User->Id;
    bool done = false;
    try {
      // Cleared first, so that a false result cannot report an error left by earlier work.
      ClearLastErr();
      done = fServer.ProjectExchange().ExportProject(request, fileName);
    } catch (const std::exception& e) {
      return fail({srverr::kExportRequestException, 0, fmt::sprintf(srverr::kExportRequestExceptionText, e.what())});
    }
    if (!done) {
      const TDoErrorRec error = LastErr();
      // Code and flags pass through unchanged; only the text is wrapped, to name the project.
      return fail({error.Code, error.Flags, fmt::sprintf(srverr::kExportFailedText, projectName, error.Text)});
    }
  }
  StartStream(*this, std::make_unique<TAsyncExportProject>(this, data, fileName));
}
