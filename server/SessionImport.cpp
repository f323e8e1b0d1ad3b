// The import request: the client uploads an export file through an upload
// stream on the import channel; its last (empty) chunk imports the file.
// A failure goes back as 0x8100 with the error record; the stream always
// ends with 0x0F00 and the new project's id (0 when none).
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
  void Commit(TFileStream* file) override {
    int32_t id = 0;
    if (file && Session) {
      fRequest.FileName = TempPath();
      TDoErrorRec failure;
      if (!Session->ImportUploaded(fRequest, id, failure)) Send(kImportFailed, ErrorRecToStr(failure));
    }
    TMemoryStream text;
    WriteI32(text, id);
    Send(scUploadProcessed, text.TakeData());
  }
  TImportProjectRequest fRequest;
};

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

bool TBrowserSClient::ImportUploaded(const TImportProjectRequest& request, int32_t& newProjectId,
                                     TDoErrorRec& failure) {
  newProjectId = 0;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  if (!User) {
    failure = {srverr::kImportUserUnknown, 0, srverr::kImportUserUnknownText};
    return false;
  }
  // Rights may have changed while the file travelled.
  if (!MayImportInto(request.FolderId, request.Flags, request.Title, failure)) return false;
  TImportProjectRequest checked = request;
  checked.UserId = User->Id;
  ClearLastErr();
  if (fServer.ProjectExchange().ImportProject(checked, newProjectId)) return true;
  failure = LastErr();
  newProjectId = 0;
  return false;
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
      SendError(refusal.Code, refusal.Flags, refusal.Text);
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
