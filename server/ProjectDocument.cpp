// TBrowserSClient::CreateProjectDocument: a project's own word-processing
// document, made from the blank document the program ships ("projkvr.txw"
// in the program's folder) or from a given template.
//
// The stored file is the resource-file header followed by the template,
// imploded. A document that could not be written completely is removed and
// gets no row: a row must never point at a broken file.
#include <unistd.h>

#include <cstring>
#include <fmt/printf.h>
#include <memory>
#include <mutex>

#include "core/Compress.h"
#include "core/ErrorRec.h"
#include "core/FileHeader.h"
#include "core/TextUtils.h"
#include "core/records/EnumResources.h"
#include "platform/Paths.h"
#include "server/OBrowserSClient.h"
#include "server/ResourceFiles.h"
#include "server/ResourceStore.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {

constexpr const char* kBlankDocument = "projkvr.txw";
constexpr uint8_t kDocumentFlags = 0xC0;

// Header and imploded template into the new file, synced; false with the
// reason in the thread's last error.
bool WriteDocument(const std::string& path, TStream& source, int64_t writeLimit) {
  TFileStream file(path, TFileStream::OpenReadWrite);
  if (!file.IsOpen()) {
    std::string why;
    SysErrorText(file.Errno(), why);
    SetLastErr(srverr::kWriteFileFailed, 0, why);
    return false;
  }
  std::unique_ptr<TFaultStream> limited;
  TStream* out = &file;
  if (writeLimit >= 0) {
    limited = std::make_unique<TFaultStream>(file, writeLimit);
    out = limited.get();
  }
  try {
    WriteFileHeader(*out, kFileTypeResource, kResourceFileVersion, 0);
    if (!CompressStream(kCompressImplode, source, *out)) return false;
  } catch (const EStreamError&) {
    SetLastErr(srverr::kWriteFileFailed, 0, fmt::sprintf(srverr::kWriteFileFailedText, path));
    return false;
  }
  if (!file.Sync()) {
    SetLastErr(srverr::kWriteFileFailed, 0, fmt::sprintf(srverr::kWriteFileFailedText, path));
    return false;
  }
  return true;
}

}  // namespace

int32_t TBrowserSClient::CreateProjectDocument(TEnumProject& project, const std::string& templatePath) {
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  const std::string source = Trim(templatePath).empty() ? JoinPath(ProgramDir(), kBlankDocument) : templatePath;
  TFileStream input(source, TFileStream::OpenRead);
  if (!input.IsOpen()) {
    std::string why;
    SysErrorText(input.Errno(), why);
    SetLastErr(srverr::kDocumentTemplateOpenFailed, 0, fmt::sprintf(srverr::kDocumentTemplateOpenFailedText, source, why));
    return 0;
  }

  std::string name, path;
  int error = 0;
  if (!EnsureResourceFolder(fServer, project.Id) ||
      !CreateUniqueResourceFile(fServer, project.Id, kBlankDocument, name, path, error)) {
    std::string why = LastErr().Text;
    if (error != 0) SysErrorText(error, why);
    SetLastErr(srverr::kDocumentCreateFailed, 0, fmt::sprintf(srverr::kDocumentCreateFailedText, path, why));
    return 0;
  }

  if (!WriteDocument(path, input, fServer.ResourceStore().ResourceWriteLimit)) {
    ::unlink(path.c_str());
    SetLastErr(srverr::kDocumentWriteFailed, 0,
               fmt::sprintf(srverr::kDocumentWriteFailedText, project.Name, LastErr().Text));
    ReportError(LastErr());
    return 0;
  }

  TEnumResource document;
  const double now = fServer.Clock.Utc();
  document.Flags = kDocumentFlags;
  document.Description = "Project Document";
  document.Application = "Inbuilt document editor";
  document.TypeText = "Internal Project Document";
  document.Created = now;
  document.Modified = now;
  document.CreatorId = User ? User->Id : 0;
  document.ModifierId = document.CreatorId;
  SetAddedFileName(document, "ProjectPage.txw");
  SetStoredFileName(document, name);
  {
    TFileStream written(path, TFileStream::OpenRead);
    document.Size = written.IsOpen() ? static_cast<int32_t>(written.Size()) : 0;
  }
  if (!fServer.ResourceStore().SaveResource(nullptr, project.Id, true, document) || document.Id <= 0) {
    TDoErrorRec failure = LastErr();
    ::unlink(path.c_str());
    LastErr() = failure;
    return 0;
  }
  project.ResourceList.append(reinterpret_cast<const char*>(&document.Id), sizeof document.Id);
  return document.Id;
}
