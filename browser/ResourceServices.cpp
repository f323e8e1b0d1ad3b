/*
 * Creates resources in the current project, from a file, from a template or as a blank document,
 * and registers the program's own extension handlers. Dialogs collect the user's choices first.
 * Files then go through the manager's upload, whereas a template is copied by a clone request to
 * the server. That request is answered later, so its id waits in a pending list until
 * CloneAnswered() takes it out.
 */
#include "browser/ResourceServices.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cstring>

#include "browser/CategoryMenu.h"
#include "browser/ViewerCommands.h"
#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/Streams.h"
#include "core/TimeUtils.h"
#include "core/records/Permissions.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicatedCollection.h"

namespace {

std::string OneIdText(int32_t id) {
  std::string text;
  AppendPackedId(text, id);
  return text;
}

// Counts characters, not bytes, by stepping over the continuation bytes (10xxxxxx) after each lead
// byte. With a count of 1, "éa" gives both bytes of "é", so no character is cut in half.
std::string Utf8Prefix(const std::string& text, size_t count) {
  size_t at = 0;
  for (size_t n = 0; at < text.size() && n < count; ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

}  // namespace

const std::vector<TExtHandlerRec>& OwnExtHandlers() {
  static const std::vector<TExtHandlerRec> handlers = {
      {"txw", 3, 1}, {"htm", 2, 2}, {"html", 2, 2}, {"mht", 2, 2}, {"asp", 2, 2},
      {"gif", 2, 3}, {"jpg", 2, 3}, {"jpeg", 2, 3}, {"png", 2, 3},
  };
  return handlers;
}

std::string DefaultImportFolder() { return DataDir() + "/Projects.QDL/Exports/"; }

std::string NewTempFileFor(const std::string& name, const std::string& extension) {
  return CreateUniqueTempFile(SafeBaseName(name) + extension);
}

TResourceServices::TResourceServices(TDeps deps) : fDeps(std::move(deps)) {}

// False means either that the user cancelled, which is silent, or that the upload failed, which is
// reported.
bool TResourceServices::UploadFileAsResource(int32_t projectId, const std::string& file, int32_t categoryId) {
  TEnumResource resource;
  resource.CategoryId = categoryId;
  const size_t slash = file.find_last_of('/');
  // "/tmp/a.gif" becomes "a.gif"; a name without a slash is used whole.
  resource.FileName = slash == std::string::npos ? file : file.substr(slash + 1);
  resource.Description = resource.FileName;
  std::string typeText, categoryName;
  int32_t category = categoryId;
  if (!fDeps.Dialogs.EditNewResource(projectId, resource, typeText, category, categoryName)) return false;
  // A known category goes by its id; only a new one needs its name.
  if (category >= 0) categoryName.clear();
  resource.CategoryId = category;
  if (fDeps.Manager.UploadFile(projectId, file, typeText, 0, resource, categoryName)) return true;
  DoError(kUploadFailed, 0, fmt::sprintf(kUploadFailedText, file));
  return false;
}

bool TResourceServices::NewDocument() {
  if (!fDeps.DocumentEditorAvailable || !fDeps.DocumentEditorAvailable()) {
    fDeps.Dialogs.Information(kEditorNotInstalled);
    return false;
  }
  TBrowserClient& client = fDeps.Client;
  const int32_t projectId = client.CurrentProjectId;
  if (projectId == 0) return false;
  // Checked before the dialog opens, so that the user does not fill it in for nothing.
  if (!client.Permissions.CanAdd(client.GetUserId(), projectId, pcResources)) {
    const TEnumProject* project = client.Projects.Peek(projectId);
    DoError(kNewDocumentRightMissing, 0,
            fmt::sprintf(kResourceRightMissingText, "add", project ? project->Name : std::to_string(projectId)));
    return false;
  }
  TEnumResource resource;
  resource.CreatorId = client.GetUserId();
  resource.ModifierId = client.GetUserId();
  resource.Created = NowUTC();
  resource.FileName = "untitled";
  resource.Flags = kNewDocumentFlags;
  resource.CategoryId = fDeps.CurrentResourceCategory ? fDeps.CurrentResourceCategory() : -1;
  TNewDocumentChoice choice;
  if (!fDeps.Dialogs.NewDocument(projectId, resource, choice)) return false;
  // Kind 2 without a template id falls through to a blank document.
  if (choice.Kind == 2 && choice.TemplateId != 0) return CloneTemplate(resource, choice);
  return UploadBlankDocument(resource, choice);
}

bool TResourceServices::CloneTemplate(TEnumResource resource, const TNewDocumentChoice& choice) {
  TBrowserClient& client = fDeps.Client;
  const int32_t projectId = client.CurrentProjectId;
  // A listed template replaces the whole record, including the creator and creation time set by
  // the caller; if it is not listed, the caller's record is used.
  if (const TEnumResources* listed = client.Resources.Peek(projectId))
    if (const TEnumResource* source = listed->FindById(choice.TemplateId, 0)) resource = *source;
  resource.FileName = choice.Name;
  resource.Description = choice.Title;
  // Neither the template's flags nor those of a new document pass to the copy.
  resource.Flags = 0;
  TEnumResources list;
  list.Merge(std::make_unique<TEnumResource>(resource));
  TMemoryStream stream;
  if (!list.SaveToStream(stream)) return false;
  const std::string records = stream.TakeData();
  const uint32_t requestId = NextRequestId();
  // Noted before the request goes out, so that an answer finds its id however soon it comes.
  fPendingClones.push_back(requestId);
  client.ResourceClone(OneIdText(projectId), OneIdText(projectId), OneIdText(choice.TemplateId), records, choice.CategoryText,
                       requestId);
  // True says that the request was made, not that the server has cloned anything.
  return true;
}

bool TResourceServices::UploadBlankDocument(const TEnumResource& resource, const TNewDocumentChoice& choice) {
  const std::string name = resource.FileName.empty() ? std::string("untitled") : resource.FileName;
  // The name is cut to 50 characters to keep the temporary file's name short.
  const std::string file = NewTempFileFor(Utf8Prefix(name, 50), "");
  if (file.empty()) return false;
  if (fDeps.BlankDocument) {
    const std::string bytes = fDeps.BlankDocument();
    // The stream's scope ends before the upload starts, so the file is no longer held open for
    // writing when it is sent.
    TFileStream out(file, TFileStream::Create);
    if (!out.IsOpen()) return false;
    out.Write(bytes.data(), bytes.size());
  }
  TEnumResource upload = resource;
  // The category goes as text alone, so the id is set to none.
  upload.CategoryId = -1;
  if (fDeps.Manager.UploadFile(fDeps.Client.CurrentProjectId, file, choice.TypeText, kBlankDocumentUploadFlags,
                               upload, choice.CategoryText))
    return true;
  DoError(kUploadFailed, 0, fmt::sprintf(kUploadFailedText, name));
  return false;
}

void TResourceServices::RegisterExtHandlers() {
  // Cleared first, so that calling this again does not register a handler twice.
  fDeps.Manager.ClearExtHandlers();
  for (const TExtHandlerRec& handler : OwnExtHandlers()) fDeps.Manager.RegisterExtHandler(handler);
}

// Each id is accepted once; a repeated or foreign one gives false.
bool TResourceServices::CloneAnswered(uint32_t requestId) {
  const auto it = std::find(fPendingClones.begin(), fPendingClones.end(), requestId);
  if (it == fPendingClones.end()) return false;
  fPendingClones.erase(it);
  return true;
}
