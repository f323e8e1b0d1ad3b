// The document tab's "Save As" commands of its editor.
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <optional>
#include <cstring>
#include <fmt/printf.h>

#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/ProjectDocumentRecord.h"
#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/ResourceFields.h"
#include "documents/DocEditorWindow.h"
#include "documents/EditForm.h"
#include "documents/exchange/EditResourceSteps.h"
#include "documents/exchange/OEditResource.h"
#include "documents/exchange/ResourceUploads.h"
#include "documents/wp/Measurements.h"
#include "documents/wp/TXTextControl.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicatedCollection.h"
#include "rpc/ReplicasProject.h"
#include "ui/forms/FBase.h"
#include "ui/forms/FileDialogs.h"
#include "workspace/FResourceProps.h"
#include "workspace/PrivilegeText.h"

namespace {

constexpr uint16_t kSaveFileFailed = 5030;
constexpr uint16_t kSaveDefaultFailed = 5032;
constexpr uint16_t kProjectDocumentLocked = 5033;
constexpr uint16_t kProjectDocumentEdited = 5034;
constexpr uint16_t kSaveDocumentFailed = 5035;
constexpr uint16_t kDeleteRightMissing = 6023;
constexpr uint8_t kResourceRights = 3;
constexpr const char* kSaveToFileFilter =
    "Word 2000 Document (*.DOC)|*.DOC|HTML File (*.HTM)|*.HTM;*.HTML|Text file (*.TXT)|*.TXT|RTF format (*.RTF)|*.RTF";
// The extension a name without one gets, by the filter chosen.
constexpr const char* kFilterExtensions[] = {".doc", ".htm", ".txt", ".rtf"};
constexpr const char* kOwnExtension = ".txw";
constexpr const char* kDefaultDocumentName = "projkvr.txw";
// A new project document goes up as a fetched copy the upload deletes.
constexpr uint32_t kProjectDocumentUpload = 160 | kUploadMadeCopy;
constexpr uint8_t kTemplateFlags = 0x50;
constexpr uint8_t kHiddenOrMarked = 0x02 | 0x80;
constexpr int32_t kResourceCloned = 0x88;

std::string IdBytes(int32_t id) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &id, 4);
  return bytes;
}

int32_t FirstId(const std::string& ids) {
  int32_t id = 0;
  if (ids.size() >= 4) std::memcpy(&id, ids.data(), 4);
  return id;
}

bool AskedYes(const std::string& text) {
  return MessageDlg(text, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// The name a new project resource is stored under: ".txw" added unless the
// name already ends in exactly that (a capital ".TXW" gets one too).
std::string NewResourceFileName(const std::string& name) {
  const size_t length = std::strlen(kOwnExtension);
  if (name.size() >= length && name.compare(name.size() - length, length, kOwnExtension) == 0) return name;
  return name + kOwnExtension;
}

}  // namespace

void TDocTabSheet::EditorCommand(int kind) {
  if (fPendingSaveAs) {
    MessageDlg(fmt::sprintf("Save As of '%s' is still in progress", ResourceRecord().Description),
               TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  switch (kind) {
    case sakProjectResource: return SaveAsNewResource(false);
    case sakProjectTemplate: return SaveAsNewResource(true);
    case sakExternalFile: return SaveToFile();
    case sakProjectDocument: return SaveAsProjectDocument();
    case sakDefaultDocument: return SaveAsDefaultProjectDocument();
    default: return;
  }
}

bool TDocTabSheet::SaveLocally(const std::string& path) {
  if (!fEditor) return false;
  const int format = GetDocFileFormat(path);
  return fEditor->SaveDocument(QString::fromStdString(path), format > 0 ? format : kWpFormatOwn);
}

bool TDocTabSheet::SaveCopy(const std::string& path, int fallbackFormat) {
  if (!fEditor) return false;
  TEditForm* form = fEditor->EditForm();
  const bool modified = form->Modified();
  const int format = GetDocFileFormat(path);
  const bool saved = fEditor->SaveDocument(QString::fromStdString(path), format > 0 ? format : fallbackFormat);
  form->SetModified(modified);
  return saved;
}

bool TDocTabSheet::LockIfWorkProject(int32_t resourceId) {
  TEditResourcesManager* jobs = Jobs();
  if (!jobs || !Client() || !jobs->IsWorkProject(Client()->CurrentProjectId)) return false;
  Client()->ResourceLock(Client()->CurrentProjectId, resourceId, 1);
  return true;
}

// ---- a new resource or template ----------------------------------------------------

void TDocTabSheet::SaveAsNewResource(bool asTemplate) {
  const TEnumProject* project = OpenProject();
  TBrowserClient* client = Client();
  if (!project || !client || !fEditor) return;
  const int32_t projectId = project->Id;
  TEnumResource record;
  if (fBound) {
    record = *fResource;
    record.Flags &= static_cast<uint8_t>(~kHiddenOrMarked);
    record.TypeText = "Internal Project Document";
    record.Id = 0;
  }
  record.CreatorId = client->GetUserId();
  TResourcePropertiesForm dialog(*client, this);
  dialog.EditableFileName = true;
  dialog.HideOpenButton();
  dialog.SetResource(projectId, record);
  dialog.setWindowTitle(asTemplate ? "Save As New Project Template" : "Save As New Project Resource");
  if (RunModal(&dialog) != QDialog::Accepted) return;
  TEnumResource chosen = dialog.Resource();
  if (asTemplate) {
    chosen.Flags = kTemplateFlags;
    chosen.TypeText = "Project Document Template";
  }
  SetAddedFileName(chosen, NewResourceFileName(ResourceFileName(chosen)));
  const int32_t target = dialog.DestProjectId();

  // Without a stored resource there is nothing the server could copy: the
  // text goes up as a new file instead.
  if (!fBound) {
    const std::string file = NewTempFileName("saveas");
    TEditResourcesManager* jobs = Jobs();
    if (file.empty() || !jobs || !SaveLocally(file)) return ReportError(LastErr());
    if (!jobs->Uploads().UploadFile(target, file, dialog.ResourcePassword(), kUploadMadeCopy, chosen,
                                    dialog.CategoryText()))
      ReportError(LastErr());
    return;
  }

  TEnumResources list;
  list.Merge(std::make_unique<TEnumResource>(chosen));
  TMemoryStream stream;
  if (!list.SaveToStream(stream)) return;
  const uint32_t request = NextRequestId();
  if (target == projectId) fPendingSaveAs = static_cast<int32_t>(request);
  client->ResourceClone(IdBytes(projectId), IdBytes(target), IdBytes(fResource->Id), stream.TakeData(),
                        dialog.CategoryText(), request);
}

void TDocTabSheet::ProjectsEvent(int32_t code, intptr_t, const std::string& text) {
  if (((code >> 8) & 0xFF) == kResourceCloned) ResourceCloned(text);
}

void TDocTabSheet::ResourceCloned(const std::string& text) {
  TResourceClone answer;
  if (!LoadBlockFromStr(text, TResourceClone::Tag,
                        [&](TStream& s, uint16_t version) { answer.ReadFromStream(s, version); })) {
    DS("TDocTabSheet.ResourceCloned: unreadable answer ignored");
    return;
  }
  if (!fPendingSaveAs || answer.RequestTag != static_cast<uint32_t>(fPendingSaveAs)) return;
  fPendingSaveAs = 0;
  TEditResource* job = Job();
  if (fBound && job) Unlock();
  const TEnumProject* project = OpenProject();
  const TEnumResources2* list = project ? Client()->Resources.Peek(project->Id) : nullptr;
  const TEnumResource* copy = list ? list->FindById(static_cast<int32_t>(answer.NewResourceId), 0) : nullptr;
  if (!copy || !job) return;
  SetResource(copy);
  job->Resource = *fResource;
  // The copy's lock is the one the editor lets go (or keeps) when it closes.
  job->LockHeld = LockIfWorkProject(fResource->Id);
  // The job's local copy follows the new name; the old one goes.
  const std::string moved = CreateUniqueTempFile(ResourceShownFileName(*fResource));
  if (!moved.empty() && CopyFileStreamed(job->LocalCopy, moved)) {
    QFile::remove(QString::fromStdString(job->LocalCopy));
    job->LocalCopy = moved;
  }
  fFileName = job->LocalCopy;
  fFormat = GetDocFileFormat(fFileName);
  fEditor->SetTitle(QString::fromStdString(fResource->Description));
  bool saved = false;
  Save(saved);
  CaptionChanged();
}

// ---- the project document ----------------------------------------------------------

void TDocTabSheet::DeleteProjectDocument() {
  const TEnumProject* project = OpenProject();
  TBrowserClient* client = Client();
  if (!project || !client) return;
  if (!client->Permissions.CanDelete(client->GetUserId(), project->Id, kResourceRights)) {
    DoError(kDeleteRightMissing, 0, PrivilegeText("Resource", "delete", project->Name));
    return;
  }
  const int32_t projectId = project->Id;
  if (!AskedYes("Project document will be deleted - continue?") || !fEditor) return;
  client->ProjectPageDelete(projectId, fResource->Id);
  // The server lets go of the deleted document's lock itself: closing the
  // editor has no lock left to keep or to ask about.
  if (TEditResource* job = Job()) {
    job->Flags &= ~(0x10 | ejfLock);
    job->LockHeld = false;
  }
  fBackToViewer = false;
  fDeleted = true;
  CloseLater();
}

void TDocTabSheet::SaveAsProjectDocument() {
  const TEnumProject* project = OpenProject();
  TBrowserClient* client = Client();
  TEditResourcesManager* jobs = Jobs();
  if (!project || !client || !jobs || !fEditor) return;
  const int32_t projectId = project->Id;
  const std::string projectName = project->Name;
  const bool authorLocked = (project->Flags & pfAuthorLock) != 0;
  const int32_t author = ProjectAuthor(*project);
  const int32_t existingId = FirstId(project->ResourceList);
  const TEnumResources2* list = client->Resources.Peek(projectId);
  const TEnumResource* listed = existingId && list ? list->FindById(existingId, 0) : nullptr;
  // Copied: the questions below let the lists change under us.
  std::optional<TEnumResource> existing;
  if (listed) existing = *listed;
  const std::string question =
      existingId ? fmt::sprintf("Project '%s' already has a project document -  replace?", projectName)
                 : fmt::sprintf("Project '%s' has no project document - create one?", projectName);
  const TEditResource* existingJob = existing ? jobs->FindJob(existing->Id, projectId) : nullptr;
  if (existingJob && existingJob->State == ersEditing) {
    // The editor's own save: its text goes up to the project as well,
    // not only to the local copy, which would leave it unsaved but unasked.
    if (existing->Id == fResource->Id) {
      bool saved = false;
      Save(saved);
    }
    DoError(kProjectDocumentEdited, erfInformation, "You are currently editing the project document");
    return;
  }
  const bool otherWasViewed = existingJob && existingJob->State == ersViewing;
  QPointer<QWidget> otherTab = existingJob ? existingJob->HostPanel : QPointer<QWidget>();
  if (!AskedYes(question)) return;
  const int32_t user = client->GetUserId();
  if (existing && (existing->Flags & rfLocked) && existing->LockedBy != user) {
    DoError(kProjectDocumentLocked, erfInformation,
            fmt::sprintf("Project document is locked by %s", client->Users.FullNameOf(existing->LockedBy)));
    return;
  }
  // The author lock is the server's: only the project's author and the
  // document's creator may replace it (an unlocked document's lock field is 0).
  if (existing && authorLocked && user != author && existing->CreatorId != user) {
    DoError(kProjectDocumentLocked, erfInformation, "You must be the author of project document to replace");
    return;
  }
  if (!SaveLocally(fFileName)) {
    DoError(kSaveDocumentFailed, 0, "Unable to save document");
    return;
  }
  TEditResource* job = Job();
  if (existing) {
    if (fBound && (fResource->Flags & rfLocked) && fResource->LockedBy == user) Unlock();
    SetResource(&*existing);
    if (job) {
      job->CategoryOrName.clear();
      job->Resource = *fResource;
      job->Flags &= ejfLock;
    }
    // The document's viewer elsewhere would show the old text.
    if (auto* other = dynamic_cast<TDocTabSheet*>(otherTab.data());
        otherWasViewed && other && other != this && other->OnCloseRequest)
      other->OnCloseRequest(*other);
    const bool locked = LockIfWorkProject(existing->Id);
    if (job) {
      job->LockHeld = locked;
      jobs->UploadEditedCopy(job);
    }
    fEditor->SetTitle(QString::fromStdString(ResourceShownFileName(*fResource)));
    CaptionChanged();
    return;
  }
  const TEnumResource created = NewProjectDocumentRecord(user);
  const std::string copy = NewTempFileName("projdoc");
  if (copy.empty() || !CopyFileStreamed(fFileName, copy)) {
    DoError(kSaveDocumentFailed, 0, "Unable to save document");
    return;
  }
  if (!jobs->Uploads().UploadFile(projectId, copy, std::string(), kProjectDocumentUpload, created, std::string())) {
    ReportError(LastErr());
    return;
  }
  // The document lives on as the project's (the server's notice of it opens
  // it for editing): this tab has nothing left to show.
  CloseLater();
}

// The commands run from the editor's own menu, which closing the tab would
// free under the menu's feet: the tab goes once the menu has let go.
void TDocTabSheet::CloseLater() {
  QMetaObject::invokeMethod(
      this, [this] {
        if (OnCloseRequest) OnCloseRequest(*this);
      },
      Qt::QueuedConnection);
}

// ---- the default project document --------------------------------------------------

// Written to the user's data folder: the program's own folder is not the
// user's to write, and new project documents read it there first.
void TDocTabSheet::SaveAsDefaultProjectDocument() {
  if (!fEditor) return;
  const std::string path = JoinPath(DataDir(), kDefaultDocumentName);
  if (FileExists(path) &&
      !AskedYes(fmt::sprintf("\"%s\" already exists - overwrite existing default project document?", path)))
    return;
  if (!SaveCopy(path, kWpFormatOwn)) {
    DoError(kSaveDefaultFailed, 0, fmt::sprintf("Unable to save file '%s' (%s)", path, LastErr().Text));
    return;
  }
  // The tab that edits this very file has its changes saved now.
  if (IsDefaultDocument() && fFileName == path) fEditor->EditForm()->SetModified(false);
  if (!AskedYes("Open saved default project document in editor?")) return;
  Unbind();
  fResource->Id = kDefaultDocumentId;
  fFileName = path;
  fFormat = GetDocFileFormat(path);
  fEditor->SetTitle(QString::fromStdString(path));
  fEditor->EditForm()->IsResource = false;
  fEditor->EditForm()->OnDeleteProjectPage = nullptr;
  fEditor->EditForm()->SetModified(false);
  CaptionChanged();
}

void TDocTabSheet::Unbind() {
  if (!fEditor || !fBound || fResource->Id == kDefaultDocumentId || !OpenProject()) return;
  if (Job()) LetJobGo(rjOwnHandlerClosed);
  fBound = false;
  *fResource = TEnumResource();
}

// ---- a copy elsewhere --------------------------------------------------------------

void TDocTabSheet::SaveToFile() {
  if (!Editor()) return;
  TFileDialogOptions options;
  options.Title = "Save As";
  options.Filter = kSaveToFileFilter;
  if (Bound()) options.FileName = QFileInfo(QString::fromStdString(ResourceShownFileName(ResourceRecord())))
                                      .completeBaseName()
                                      .toStdString();
  // The question about an existing file is ours, below.
  options.ConfirmOverwrite = false;
  TFileDialog dialog(options, true, this);
  if (RunModal(&dialog) != QDialog::Accepted) return;
  QString file = dialog.selectedFiles().value(0);
  if (file.isEmpty()) return;
  if (QFileInfo(file).suffix().isEmpty()) {
    const int chosen = static_cast<int>(FileDialogNameFilters(kSaveToFileFilter).indexOf(dialog.selectedNameFilter()));
    file += QLatin1String(kFilterExtensions[chosen >= 0 && chosen < 4 ? chosen : 0]);
  }
  const std::string path = file.toStdString();
  if (QFileInfo::exists(file) &&
      MessageDlg(fmt::sprintf("File '%s' already exists -  overwrite?", path), TMsgDlgType::Confirmation,
                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  if (!SaveCopy(path, kWpFormatWord)) DoError(kSaveFileFailed, 0, fmt::sprintf("Unable to save file '%s' (%s)", path, LastErr().Text));
}
