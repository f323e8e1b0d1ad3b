/*
 * Turns files, chat text, web pages and new documents into resources of a project. The upload
 * paths share one shape: a TEnumResource is filled with proposals, a dialog lets the user change
 * it, and the manager is then given a file or a URL to transfer. Copying a template goes another
 * way: CloneTemplate sends the server a request and keeps its id in fPendingClones until
 * CloneAnswered or ClearPendingClones removes it. A true result means that a transfer or request
 * was begun, not that it has finished.
 */
#include "browser/services/ResourceServices.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "browser/chrome/CategoryMenu.h"
#include "browser/viewer/ViewerCommands.h"
#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/Streams.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/TimeUtils.h"
#include "core/UrlUtils.h"
#include "core/records/Permissions.h"
#include "core/records/ResourceFields.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "rpc/ReplicatedCollection.h"
#include "ui/forms/FBase.h"

namespace {

// AppendPackedId adds to the text it is given, so starting from an empty one yields a list of
// exactly one id, the form in which ResourceClone is handed its ids.
std::string OneIdText(int32_t id) {
  std::string text;
  AppendPackedId(text, id);
  return text;
}

// Counts characters, not bytes: each round takes one byte and then the UTF-8 continuation bytes
// (10xxxxxx) after it. For "aéb" and a count of 2, `at` goes to 1 and then to 3, so the two-byte
// letter is kept whole.
std::string Utf8Prefix(const std::string& text, size_t count) {
  size_t at = 0;
  for (size_t n = 0; at < text.size() && n < count; ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

// The file name with its extension (after the last ".") made `extension`.
std::string WithExtension(const std::string& file, const std::string& extension) {
  const size_t dot = file.rfind('.');
  const size_t slash = file.find_last_of("/\\");
  // A dot counts only after the last slash and not as the very first character. With ".mht",
  // "page.html" becomes "page.mht", "a.b/page" becomes "a.b/page.mht" and ".profile" becomes
  // ".profile.mht".
  const bool hasExtension = dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash);
  return (hasExtension ? file.substr(0, dot) : file) + extension;
}

bool IsHtml(const std::string& contentType) { return SameText(Trim(contentType), "text/html"); }

}  // namespace

bool WriteWholeFile(const std::string& file, const std::string& bytes) {
  TFileStream out(file, TFileStream::Create);
  // A short write counts as failure, but the partial file stays on disk; the callers here remove
  // it.
  return out.IsOpen() && out.Write(bytes.data(), bytes.size()) == bytes.size();
}

std::string SavedResourceFileName(const std::string& name, const std::string& url, const std::string& extension) {
  const std::string trimmed = Trim(name);
  std::string file;
  // A name that is just the URL says nothing more than the URL does, so it is treated like an
  // empty one.
  if (!trimmed.empty() && trimmed != url) {
    file = Utf8Prefix(trimmed, 80);
    // Done before the extension is added, whose own dot must stay: "Release 2.1" with ".html"
    // gives "Release 2_1.html".
    std::replace(file.begin(), file.end(), '.', '_');
    file += extension;
  } else {
    file = TitleFromURL(url, "");
  }
  // This matters for the title taken from the URL, whose own ending gives way to the known
  // extension; a proposed name already ends in it and comes out unchanged.
  return extension.empty() ? file : WithExtension(file, extension);
}

std::string DownloadFailedText(const std::string& url) {
  TURLParts parts;
  std::string place = url, host;
  // A URL that cannot be split is shown whole, and the empty host then prints as "location".
  if (CrackURL(url, parts)) {
    place = parts.Path + parts.Extra;
    host = parts.Host;
  }
  if (place.size() > 40) {
    // For a place of 100 bytes `from` starts at 59, which leaves 41; if that falls inside a UTF-8
    // character it moves on to the next one, so slightly fewer bytes may remain.
    size_t from = place.size() - 41;
    while (from < place.size() && (static_cast<unsigned char>(place[from]) & 0xC0) == 0x80) ++from;
    place = "..." + place.substr(from);
  }
  return fmt::sprintf(kDownloadFailedText, place, host.empty() ? std::string("location") : host);
}

const std::vector<TExtHandlerRec>& OwnExtHandlers() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<TExtHandlerRec> handlers = {
      {"txw", 3, 1}, {"htm", 2, 2}, {"html", 2, 2}, {"mht", 2, 2}, {"asp", 2, 2},
      {"gif", 2, 3}, {"jpg", 2, 3}, {"jpeg", 2, 3}, {"png", 2, 3},
  };
  return handlers;
}

bool HasVisibleResources(const TEnumResources* resources) {
  if (!resources) return false;
  // One record with both flags clear is enough; either flag alone hides a record.
  for (const auto& resource : resources->Items())
    if ((resource->Flags & (rfMarked | rfUncounted)) == 0) return true;
  return false;
}

std::string DefaultImportFolder() { return DataDir() + "/Projects.QDL/Exports/"; }

std::string NewTempFileFor(const std::string& name, const std::string& extension) {
  // Only the name is made safe; the extension is appended as given. Callers whose name already
  // carries its extension pass an empty one.
  return CreateUniqueTempFile(SafeBaseName(name) + extension);
}

std::string SavedPageDescription(const std::function<std::string(const std::string& name)>& metaText,
                                 const std::string& metaTagList) {
  std::string description;
  if (const std::string text = metaText("description"); !text.empty()) description = text + "\r\n";
  size_t start = 0;
  while (start <= metaTagList.size()) {
    size_t end = metaTagList.find(',', start);
    // The last name has no comma after it. Taking the list's size as its end puts `start` one past
    // the size and ends the loop; npos + 1 would wrap to 0 and start over.
    if (end == std::string::npos) end = metaTagList.size();
    const std::string name = Trim(metaTagList.substr(start, end - start));
    if (!name.empty())
      if (const std::string content = metaText(name); !content.empty())
        description += fmt::sprintf("%s: %s\r\n", name, content);
    start = end + 1;
  }
  return description;
}

// The client, dialogs and manager are held by reference and must outlive this object.
TResourceServices::TResourceServices(TDeps deps) : fDeps(std::move(deps)) {}

bool TResourceServices::UploadFileAsResource(int32_t projectId, const std::string& file, int32_t categoryId) {
  TEnumResource resource;
  resource.CategoryId = categoryId;
  const size_t slash = file.find_last_of('/');
  resource.FileName = slash == std::string::npos ? file : file.substr(slash + 1);
  resource.Description = resource.FileName;
  std::string typeText, categoryName;
  int32_t category = categoryId;
  TArchiveOption noArchive;
  std::string source = file, password;
  // `projectId` is this call's own copy, which the dialog may change, so the upload goes to the
  // project the user picked there.
  if (!fDeps.Dialogs.EditNewResource(projectId, resource, typeText, category, categoryName, noArchive, source,
                                     &password))
    return false;
  // A known category goes by its id; only a new one needs its name.
  if (category >= 0) categoryName.clear();
  resource.CategoryId = category;
  // The upload takes `file`; `source` only tells the dialog that the file is already settled.
  if (fDeps.Manager.UploadFile(projectId, file, typeText, 0, resource, categoryName, password)) return true;
  DoError(kUploadFailed, 0, fmt::sprintf(kUploadFailedText, file));
  return false;
}

bool TResourceServices::SaveChatAsResource(int32_t projectId, const std::string& text) {
  // Checked before the temporary file is made, so a refusal leaves nothing to clean up.
  if (!MayAddResources(projectId, kChatResourceRightMissing)) return false;
  const std::string today = FormatLocalDateTime("ddmmmyyyy", NowUTC());
  TEnumResource resource;
  resource.FileName = fmt::sprintf("Chat %s.txt", today);
  resource.Description = fmt::sprintf("Chat %s", today);
  const std::string file = CreateUniqueTempFile(resource.FileName);
  if (file.empty() || !WriteWholeFile(file, text)) {
    // The message is built before the file is removed, since the removal may change errno. An
    // empty `file` means that none could be created, so the wanted name is shown instead.
    DoError(kChatFileFailed, 0, fmt::sprintf(kChatFileFailedText, file.empty() ? resource.FileName : file,
                                             std::strerror(errno)));
    if (!file.empty()) std::remove(file.c_str());
    return false;
  }
  std::string typeText, categoryName, source = file, password;
  int32_t category = resource.CategoryId;
  TArchiveOption noArchive;
  if (!fDeps.Dialogs.EditNewResource(projectId, resource, typeText, category, categoryName, noArchive, source,
                                     &password)) {
    // No job has taken the file yet, so on a cancel it is still this call's to delete.
    std::remove(file.c_str());
    return false;
  }
  if (category >= 0) categoryName.clear();
  resource.CategoryId = category;
  // The job deletes the local copy when it ends.
  if (fDeps.Manager.UploadFile(projectId, file, typeText, kChatUploadFlags, resource, categoryName, password))
    return true;
  std::remove(file.c_str());
  MessageDlg("Unable to save chat session", TMsgDlgType::Error, QMessageBox::Ok);
  return false;
}

// Tests the right and, on refusal, also tells the user under the caller's error code, so callers
// just return. The project is named by its id when its record is not at hand.
bool TResourceServices::MayAddResources(int32_t projectId, uint16_t errorCode) {
  TBrowserClient& client = fDeps.Client;
  if (client.Permissions.CanAdd(client.GetUserId(), projectId, pcResources)) return true;
  const TEnumProject* project = client.Projects.Peek(projectId);
  DoError(errorCode, 0,
          fmt::sprintf(kResourceRightMissingText, "add", project ? project->Name : std::to_string(projectId)));
  return false;
}

bool TResourceServices::SaveUrlAsResource(const TUrlToSave& source) {
  const int32_t current = fDeps.Client.CurrentProjectId;
  if (current == 0 || !MayAddResources(current, kSaveResourceRightMissing)) return false;
  TUrlFileType type;
  // Needed before the dialog opens: the extension goes into the proposed file name, and the
  // content type decides whether an archive is offered.
  if (!fDeps.Manager.GetURLFileType(source.Url, type)) return false;

  const std::string name = Trim(source.Name);
  TEnumResource resource;
  // The user who saves the page is its resource's creator, as for an
  // imported file: the server keeps the creator it is sent.
  resource.CreatorId = fDeps.Client.GetUserId();
  resource.FileName = SavedResourceFileName(name, source.Url, type.Extension);
  // The page's own description comes first, then the proposed name, and the file name only when
  // both are empty.
  resource.Description = !source.Description.empty() ? source.Description : name.empty() ? resource.FileName : name;
  SetResourceSourceUrl(resource, source.Url);
  TArchiveOption archive;
  // Offered where the host can save the page as a web archive.
  if (source.FromSaveAsResourceItem && IsHtml(type.ContentType) && fDeps.SavePageArchive) archive = {true, true};
  int32_t projectId = current, category = resource.CategoryId;
  std::string typeText, categoryName, password;
  std::string noFile;
  if (!fDeps.Dialogs.EditNewResource(projectId, resource, typeText, category, categoryName, archive, noFile,
                                     &password))
    return false;
  if (category >= 0) categoryName.clear();
  resource.CategoryId = category;

  // Starts as true so that the path where no temporary file could be made, which assigns nothing,
  // is reported too.
  bool failed = true;
  // There are three ways to store it: as a web archive, by letting the manager fetch the URL when
  // there are no page bytes or it is not HTML, or by uploading the bytes the caller has. Shown is
  // tested as well because the dialog writes Checked even when the box was not offered.
  if (archive.Shown && archive.Checked) {
    failed = SavePageAsArchive(projectId, typeText, resource, categoryName, password) != 0;
  } else if (!source.PageBytes || !IsHtml(type.ContentType)) {
    failed = !fDeps.Manager.UploadURL(projectId, source.Url, typeText, resource, categoryName, password);
  } else {
    const std::string file = NewTempFileFor(resource.FileName, "");
    if (!file.empty()) {
      // The upload is not tried after a failed write, so a truncated page is never sent.
      failed = !WriteWholeFile(file, *source.PageBytes) ||
               !fDeps.Manager.UploadFile(projectId, file, typeText, kSavedPageUploadFlags, resource, categoryName,
                                         password);
      // A file no upload took is nobody's.
      if (failed) std::remove(file.c_str());
    }
  }
  // An archive that fails after SavePageAsArchive returned 0 does not get here; its callback
  // reports it.
  if (failed) DoError(kDownloadFailed, 0, DownloadFailedText(source.Url));
  return !failed;
}

int TResourceServices::SavePageAsArchive(int32_t projectId, const std::string& typeText, TEnumResource resource,
                                         const std::string& categoryName, const std::string& password) {
  if (!fDeps.SavePageArchive) return 1;
  // `resource` is this call's own copy, so the new ending does not reach the caller's record. An
  // added file name, where there is one, gets the same ending so that the two agree.
  resource.FileName = WithExtension(resource.FileName, ".mht");
  if (!AddedFileName(resource).empty()) SetAddedFileName(resource, WithExtension(AddedFileName(resource), ".mht"));
  const std::string file = NewTempFileFor(resource.FileName, "");
  if (file.empty()) return 1;
  // -1 while the save runs, then its outcome; -2 once this call returned
  // without one (a failure then reports itself).
  auto outcome = std::make_shared<int>(-1);
  // The save may finish after this object is gone. fAlive ends with the object, so the callback
  // tests this pointer before it touches fDeps.
  std::weak_ptr<bool> alive = fAlive;
  fDeps.SavePageArchive(file, [this, alive, outcome, projectId, typeText, resource, categoryName, password, file](bool ok) {
    int result = 1;
    if (!ok) std::remove(file.c_str());
    else if (!alive.expired() &&
             fDeps.Manager.UploadFile(projectId, file, typeText, kSavedPageUploadFlags, resource, categoryName, password))
      result = 0;
    // The URL is read back from the record, where SaveUrlAsResource put it, because it is not
    // passed to this method.
    if (*outcome == -2 && result != 0) DoError(kDownloadFailed, 0, DownloadFailedText(ResourceSourceUrl(resource)));
    *outcome = result;
  });
  // If `done(false)` runs before SavePageArchive returns, the outcome is already 1 and the caller
  // reports it. If it runs later, this call has returned 0 and the callback finds -2, so it
  // reports the failure itself. Either way the user is told once.
  if (*outcome >= 0) return *outcome;
  *outcome = -2;
  return 0;
}

bool TResourceServices::NewDocument() {
  // A host that supplies no check counts as having no editor.
  if (!fDeps.DocumentEditorAvailable || !fDeps.DocumentEditorAvailable()) {
    fDeps.Dialogs.Information(kEditorNotInstalled);
    return false;
  }
  TBrowserClient& client = fDeps.Client;
  const int32_t projectId = client.CurrentProjectId;
  if (projectId == 0 || !MayAddResources(projectId, kNewDocumentRightMissing)) return false;
  TEnumResource resource;
  resource.CreatorId = client.GetUserId();
  resource.ModifierId = client.GetUserId();
  resource.Created = NowUTC();
  resource.FileName = "untitled";
  resource.Flags = kNewDocumentFlags;
  resource.CategoryId = fDeps.CurrentResourceCategory ? fDeps.CurrentResourceCategory() : -1;
  TNewDocumentChoice choice;
  if (!fDeps.Dialogs.NewDocument(projectId, resource, choice)) return false;
  // Kind 2 with template id 0 is a template begun from nothing: there is no resource to copy, so
  // it is uploaded as a blank document.
  if (choice.Kind == 2 && choice.TemplateId != 0) return CloneTemplate(resource, choice);
  return UploadBlankDocument(resource, choice);
}

bool TResourceServices::CloneTemplate(TEnumResource resource, const TNewDocumentChoice& choice) {
  TBrowserClient& client = fDeps.Client;
  const int32_t projectId = client.CurrentProjectId;
  // The listed template's record replaces the dialog's, and the chosen name and title are then
  // laid over it. If the template is not in the list, the dialog's record is sent.
  if (const TEnumResources* listed = client.Resources.Peek(projectId))
    if (const TEnumResource* source = listed->FindById(choice.TemplateId, 0)) resource = *source;
  // The server names the copy by the name the resource was added under.
  resource.FileName = choice.Name;
  SetAddedFileName(resource, choice.Name);
  resource.Description = choice.Title;
  // Neither the template's own flags nor kNewDocumentFlags from the dialog's record should travel
  // with the copy.
  resource.Flags = 0;
  TEnumResources list;
  // The request carries records in the form a list writes itself, so the single record is copied
  // into a list of its own.
  list.Merge(std::make_unique<TEnumResource>(resource));
  TMemoryStream stream;
  if (!list.SaveToStream(stream)) return false;
  const std::string records = stream.TakeData();
  const uint32_t requestId = NextRequestId();
  // Noted before the request goes out, so that CloneAnswered knows the id however soon the answer
  // comes.
  fPendingClones.push_back(requestId);
  client.ResourceClone(OneIdText(projectId), OneIdText(projectId), OneIdText(choice.TemplateId), records, choice.CategoryText,
                       requestId);
  return true;
}

bool TResourceServices::UploadBlankDocument(const TEnumResource& resource, const TNewDocumentChoice& choice) {
  const std::string name = resource.FileName.empty() ? std::string("untitled") : resource.FileName;
  // At most 50 characters of the name go into the temporary file's name; the resource itself keeps
  // its full name.
  const std::string file = NewTempFileFor(Utf8Prefix(name, 50), "");
  if (file.empty()) return false;
  // Without a BlankDocument function the new empty file is uploaded as it is.
  if (fDeps.BlankDocument && !WriteWholeFile(file, fDeps.BlankDocument())) {
    std::remove(file.c_str());
    return false;
  }
  TEnumResource upload = resource;
  // A negative id means the category goes by its name, so the dialog's category text decides and
  // not the id left in the record.
  upload.CategoryId = -1;
  if (fDeps.Manager.UploadFile(fDeps.Client.CurrentProjectId, file, choice.TypeText, kBlankDocumentUploadFlags,
                               upload, choice.CategoryText, choice.Password))
    return true;
  DoError(kUploadFailed, 0, fmt::sprintf(kUploadFailedText, name));
  return false;
}

void TResourceServices::RegisterExtHandlers() {
  // Cleared first, so that registering again starts afresh and does not add the same handlers
  // twice.
  fDeps.Manager.ClearExtHandlers();
  for (const TExtHandlerRec& handler : OwnExtHandlers()) fDeps.Manager.RegisterExtHandler(handler);
}

// An id is accepted once. With 7 and 9 pending, an answer to 7 returns true and leaves 9; a second
// answer to 7, or one that comes after ClearPendingClones, returns false.
bool TResourceServices::CloneAnswered(uint32_t requestId) {
  const auto it = std::find(fPendingClones.begin(), fPendingClones.end(), requestId);
  if (it == fPendingClones.end()) return false;
  fPendingClones.erase(it);
  return true;
}
