// The import request: the client uploads an export file through an upload
// stream on the import channel; its last (empty) chunk imports the file.
// A failure goes back as 0x8100 with the error record; the stream always
// ends with 0x0F00 and the new project's id (0 when none). A request refused
// before any upload is answered on the import channel too (0x0B00 with the
// error record), where the client's import job waits for its end.
#include <fmt/printf.h>

#include <mutex>

#include "core/ErrorRec.h"
#include "core/records/EnumFolders.h"
#include "core/records/PermUserGroups.h"
#include "core/records/Permissions.h"
#include "server/AsyncStreams.h"
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"
#include "server/ProjectExchange.h"
#include "server/ProjectImport.h"
#include "server/ReplayPassword.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {

constexpr int32_t kImportFailed = 0x8100;
constexpr int32_t kImportReady = 0x8000 | chImportJob;  // 0x8013

class TImportUpload final : public TAsyncUpload {
 public:
  TImportUpload(TBrowserSClient* session, uint32_t handle, TImportProjectRequest request)
      : TAsyncUpload(session, TAsyncImportProject::Kind, handle, 0), fRequest(std::move(request)) {}

 private:
  // The import reads the temporary file until it is answered.
  bool EndsWithCommit() const override { return false; }
  void Commit(TFileStream* file) override {
    if (!file || !Session) {
      Answer(*this, true, 0, {});
      return;
    }
    fRequest.FileName = TempPath();
    // A journal's replay may be answered later: the stream is looked up
    // again then, the client may have dropped it.
    const int32_t handle = Handle;
    Session->ImportUploaded(fRequest, [handle](TBrowserSClient& session, bool ok, int32_t id, const TDoErrorRec& failure) {
      if (auto* stream = dynamic_cast<TImportUpload*>(session.FindAsync(handle))) Answer(*stream, ok, id, failure);
    });
  }
  static void Answer(TImportUpload& stream, bool ok, int32_t id, const TDoErrorRec& failure) {
    if (!ok) stream.Send(kImportFailed, ErrorRecToStr(failure));
    TMemoryStream text;
    WriteI32(text, id);
    stream.Send(scUploadProcessed, text.TakeData());
    stream.EndTransfer();
  }
  TImportProjectRequest fRequest;
};

// The growing delay of a repeating caller, after a replay's logon; a
// refused one is a failed logon of the connection, as a live one is (its
// wrong password counted in the delay by the worker that compared it).
void NoteReplayLogon(TBrowserSClient& session, const TReplayPassword& step, const std::string& address) {
  TServerCore& server = session.Server();
  if (step.Logon == TReplayPassword::TOutcome::Accepted) {
    server.LogonDelays.NoteSuccess(step.LogonName, address);
  } else if (step.Logon == TReplayPassword::TOutcome::Refused) {
    if (!step.Verdict.FailureCounted) server.LogonDelays.NoteFailure(step.LogonName, address, TLogonDelays::TClock::now());
    ++session.LogonFailures;
  }
}

}  // namespace

bool TBrowserSClient::MayImportInto(int32_t folderId, uint16_t flags, const std::string& title, TDoErrorRec& refusal) {
  // A briefcase import goes into the caller's own briefcase, and a journal
  // replay checks every request it replays: neither needs the folder.
  if (flags & (ifBriefcase | ifJournal)) return true;
  TEnumFolder* folder = nullptr;
  if (!fServer.GetFolder(folderId, folder)) {
    refusal = {srverr::kProjectParentNotFound, 0, fmt::sprintf(srverr::kParentNotFoundText, title)};
    return false;
  }
  const std::string name = folder->Name;
  fServer.ReleaseFolder(folder);
  if (!fServer.Permissions || !fServer.Permissions->CanAdd(User->Id, folderId, pcProjectAccess)) {
    refusal = {srverr::kProjectAddRefused, 0, fmt::sprintf(srverr::kParentAddRefusedText, name)};
    return false;
  }
  return true;
}

void TBrowserSClient::ImportUploaded(const TImportProjectRequest& request, const TImportAnswer& answer) {
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TDoErrorRec failure;
  if (!User) {
    failure = {srverr::kImportUserUnknown, 0, srverr::kImportUserUnknownText};
  } else if (MayImportInto(request.FolderId, request.Flags, request.Title, failure)) {
    // Rights may have changed while the file travelled: checked above.
    TImportProjectRequest checked = request;
    checked.UserId = User->Id;
    ClearLastErr();
    int32_t newProjectId = 0;
    std::unique_ptr<TPausedImport> paused;
    if (fServer.ProjectExchange().ImportProject(checked, newProjectId, &paused)) return answer(*this, true, newProjectId, {});
    if (paused) return ResumeImportAfterCheck(std::shared_ptr<TPausedImport>(std::move(paused)), answer);
    failure = LastErr();
  }
  answer(*this, false, 0, failure);
}

void TBrowserSClient::ResumeImportAfterCheck(std::shared_ptr<TPausedImport> paused, const TImportAnswer& answer) {
  const TReplayPassword& step = paused->Password;
  const bool logon = step.Wanted == TReplayPassword::TStep::Logon;
  const std::string address = RemoteAddress();
  TPasswordCheck check = step.Check;
  // A logon meets the same growing delay as a live one.
  if (logon) check.PacedName = step.LogonName;
  TServerCore* server = &fServer;
  const std::string name = step.LogonName;
  const bool queued = CheckPasswordOffThread(
      std::move(check),
      [paused, answer, address](TBrowserSClient& session, const TPasswordVerdict& verdict) {
        TServerCore& core = session.Server();
        std::lock_guard<std::recursive_mutex> guard(core.ServerLock());
        paused->Password.Answered = true;
        paused->Password.Verdict = verdict;
        ClearLastErr();
        int32_t newProjectId = 0;
        const bool ok = core.ProjectExchange().ResumeImport(*paused, newProjectId);
        const TDoErrorRec failure = ok ? TDoErrorRec{} : LastErr();
        NoteReplayLogon(session, paused->Password, address);
        answer(session, ok, newProjectId, failure);
      },
      [server, name, address, logon](const TPasswordVerdict& verdict) {
        // A caller who hangs up early still waits longer next time (the
        // worker has counted a wrong password it compared).
        if (logon && !verdict.Matches && !verdict.FailureCounted) server->LogonDelays.NoteFailure(name, address, TLogonDelays::TClock::now());
      });
  if (queued) return;
  // A full queue is nobody's failure: nothing is counted and no delay grows.
  const TDoErrorRec busy = PasswordBusy();
  if (fServer.Journal && (paused->Request.Flags & ifJournal)) fServer.Journal->LogReplayEnd(false, busy);
  answer(*this, false, 0, busy);
}

void TBrowserSClient::ImportProject(uint32_t data, int32_t parentProjectid, const std::string& groups,
                                    const std::string& password, const std::string& title, const std::string& desc,
                                    uint16_t flags, const std::string& importusername,
                                    const std::string& importpassword) {
  if (!User) return;
  TImportProjectRequest request;
  {
    std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
    TDoErrorRec refusal;
    if (!MayImportInto(parentProjectid, flags, title, refusal)) {
      SendMessage(scFailed | chImportJob, static_cast<int32_t>(data), ErrorRecToStr(refusal));
      return;
    }
    fServer.StatusLog(skInfo, fmt::sprintf("User %s uploading project to import", User->FullName));
    request.FolderId = parentProjectid;
    request.UserId = User->Id;
    request.Title = title;
    request.Description = desc;
    // Only workgroups the caller belongs to (any, for an administrator)
    // receive the template's rights: a request cannot hand rights to others.
    const bool administrator = fServer.Permissions && fServer.Permissions->IsAdministrator(User->Id);
    for (int32_t group : UnpackGroupIds(groups)) {
      const bool member = fServer.Permissions && fServer.Permissions->Groups &&
                          fServer.Permissions->Groups->IsMember(User->Id, group);
      if (IsWorkgroupId(group) && (administrator || member)) request.Groups.push_back(group);
    }
    request.Password = password;
    request.Flags = flags;
    request.ImportUserName = importusername;
    request.ImportPassword = importpassword;
  }
  if (StartStream(*this, std::make_unique<TImportUpload>(this, data, std::move(request))))
    SendMessage(kImportReady, static_cast<int32_t>(data), {});
}
