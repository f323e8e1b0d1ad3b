#include "browser/viewer/DocTabSheet.h"

#include <utility>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimeZone>
#include <cstring>
#include <QMenuBar>
#include <QVBoxLayout>
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/Guid.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumUser.h"
#include "documents/DocEditorWindow.h"
#include "documents/EditForm.h"
#include "documents/FDocViewer.h"
#include "documents/exchange/OEditResource.h"
#include "documents/wp/Measurements.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpFiles.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"
#include "ui/forms/FileDialogs.h"

namespace {

constexpr uint16_t kViewerNotInstalled = 5052;
constexpr uint16_t kEditorNotInstalled = 5053;
constexpr uint16_t kCloseControlFailed = 5081;
constexpr const char* kNotInstalledText = "Text control not properly installed (%s)";
constexpr const char* kKeepLockedText = "Keep resource '%s' locked to disable editing by others?";
constexpr int32_t kResourceUpdated = 0x01;
constexpr int32_t kConnectionLost = 0x81;

int32_t SubCode(int32_t code) { return (code >> 8) & 0xFF; }
std::string NamePart(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName().toStdString(); }

}  // namespace

TDocTabSheet::TDocTabSheet(QWidget* parent) : QWidget(parent), fResource(std::make_unique<TEnumResource>()) {
  // Its viewer or editor fills it, as in a tab of a window.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

TDocTabSheet::TDocTabSheet(QWidget* parent, TDocTabHost host)
    : QWidget(parent), fHost(std::move(host)), fResource(std::make_unique<TEnumResource>()) {
  DSA("TDocTabSheet.Create(aowner=$%p)", static_cast<void*>(parent));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Subscribe();
  DS("TDocTabSheet.Create");
}

TDocTabSheet::~TDocTabSheet() {
  DS("TDocTabSheet.Destroy()");
  Unsubscribe();
  if (fControlCreated) CloseDocControl(true);
  DS("TDocTabSheet.Destroy");
}

void TDocTabSheet::Subscribe() {
  if (!fHost.Hub) return;
  fHost.Hub->AddHook2(hidResources, this, &TDocTabSheet::ResourcesEvent);
  fHost.Hub->AddHook(hkResourceEdit, this, &TDocTabSheet::ResourceEditEvent);
  fHost.Hub->AddHook(hkActiveTab, this, &TDocTabSheet::ActiveTabEvent);
  fHost.Hub->AddHook2(hidConnections, this, &TDocTabSheet::ConnectionsEvent);
  fHost.Hub->AddHook(hidProjects, this, &TDocTabSheet::ProjectsEvent);
  fHost.Hub->AddHook(hkProjectChanged, this, &TDocTabSheet::ProjectChangedEvent);
  fSubscribed = true;
}

void TDocTabSheet::Unsubscribe() {
  if (!fSubscribed) return;
  fHost.Hub->RemoveHook2(this, &TDocTabSheet::ResourcesEvent);
  fHost.Hub->RemoveHook(this, &TDocTabSheet::ResourceEditEvent);
  fHost.Hub->RemoveHook(this, &TDocTabSheet::ActiveTabEvent);
  fHost.Hub->RemoveHook2(this, &TDocTabSheet::ConnectionsEvent);
  fHost.Hub->RemoveHook(this, &TDocTabSheet::ProjectsEvent);
  fHost.Hub->RemoveHook(this, &TDocTabSheet::ProjectChangedEvent);
  fSubscribed = false;
}

TEditResourcesManager* TDocTabSheet::Jobs() const {
  TBrowserClient* client = Client();
  return client ? TEditResourcesManager::Of(*client) : nullptr;
}

TEditResource* TDocTabSheet::Job() const {
  TEditResourcesManager* jobs = fJobId ? Jobs() : nullptr;
  return jobs ? jobs->JobById(fJobId) : nullptr;
}

const TEnumProject* TDocTabSheet::OpenProject() const {
  if (!Client() || !Client()->CurrentProjectId) return nullptr;
  return Client()->Projects.FindProject(Client()->CurrentProjectId);
}

TTXTextControl* TDocTabSheet::GetTextControl() const {
  if (fEditor) return fEditor->GetTextControl();
  return fViewer ? fViewer->TX : nullptr;
}

// ---- the viewer or the editor ----------------------------------------------------

bool TDocTabSheet::CreateDocControl() {
  if (fControlCreated) return true;
  DS("TDocTabSheet.CreateDocControl()");
  try {
    if (ReadOnly) {
      fViewer = new TDocViewerFrame(this);
      layout()->addWidget(fViewer);
      fViewer->SetupControl();
      // A plain click follows a link here: the pointer shows which words are links.
      if (fViewer->TX) fViewer->TX->SetEnableHyperlinks(true);
    } else {
      fEditor = new TXTCDocEditorForm(Client(), this);
      layout()->addWidget(fEditor);
      fEditorMenu = fEditor->GetMainMenu();
      BindEditor();
      fEditor->AttachTools();
    }
  } catch (const std::exception& error) {
    DoError(ReadOnly ? kViewerNotInstalled : kEditorNotInstalled, erfLogOnly,
            fmt::sprintf(kNotInstalledText, error.what()));
    FreeControls();
    DS("TDocTabSheet.CreateDocControl");
    return false;
  }
  fControlCreated = true;
  ConnectAids();
  DS("TDocTabSheet.CreateDocControl");
  return true;
}

// The editor's save, close and "Full Screen" lead here; its "save as" waits
// for the tab's save-as commands.
void TDocTabSheet::BindEditor() {
  fEditor->OnSave = [this](QObject*, bool& saved) { Save(saved); };
  TEditForm* form = fEditor->EditForm();
  // File > Close runs once its menu has finished: closing destroys the
  // editor, its menus with it, and the menu still on the stack would go on
  // with its freed self.
  form->OnClose = [this](QObject*) {
    QMetaObject::invokeMethod(
        this, [this] { if (OnCloseRequest) OnCloseRequest(*this); }, Qt::QueuedConnection);
  };
  form->SetTabSheet(this);
  QObject::connect(form->miCloseDoc, &QAction::triggered, this, [this] {
    if (OnCloseRequest) OnCloseRequest(*this);
  });
  QObject::connect(form->miFullScreen, &QAction::triggered, this, [this] {
    if (fHost.ToggleFullScreen) fHost.ToggleFullScreen();
  });
  fEditor->OnSaveAsRequest = [this](TEditForm*, int kind) { EditorCommand(kind); };
  form->OnPaste = [this](TEditForm*) { Paste(); };
}

void TDocTabSheet::FreeControls() {
  // Forgotten before they go: a control losing the focus as it is destroyed
  // makes the window ask the tab for its selection.
  TXTCDocEditorForm* editor = std::exchange(fEditor, nullptr);
  TDocViewerFrame* viewer = std::exchange(fViewer, nullptr);
  delete editor;
  delete viewer;
}

void TDocTabSheet::CloseDocControl(bool endSession) {
  DSA("TDocTabSheet.CloseDocControl(endsession=%s)", endSession ? "True" : "False");
  // A save still being written is finished first: the job's end below
  // and the upload it started see the whole file.
  FinishFileWrites();
  try {
    fEditorMenu = nullptr;
    CaptionChanged();
    if (endSession && Job()) {
      TEditResource* job = Job();
      // Keeping the lock: the manager leaves it when the job ends; otherwise
      // it lets it go then.
      if (job->LockHeld && fEditor) {
        if (AskKeepLocked()) job->Flags &= ~ejfLock;
        else job->Flags |= ejfLock;
      }
      LetJobGo(rjOwnHandlerClosed);
    }
    FreeControls();
    if (fDeleteFile) {
      fDeleteFile = false;
      QFile::remove(QString::fromStdString(fFileToDelete));
    }
  } catch (const std::exception& error) {
    DoError(kCloseControlFailed, erfLogOnly, fmt::sprintf("Error closing text control (%s)", error.what()));
  }
  fControlCreated = false;
  DS("TDocTabSheet.CloseDocControl");
}

bool TDocTabSheet::AskKeepLocked() const {
  // A resource another user deleted (or a session that ended) has no lock
  // left to keep or let go: nothing is asked about it, nothing sent.
  const TBrowserClient* client = Client();
  const TEnumResources2* list = client ? client->Resources.Peek(client->CurrentProjectId) : nullptr;
  if (!list || !list->FindById(fResource->Id, 0)) return true;
  return MessageDlg(fmt::sprintf(kKeepLockedText, fResource->Description), TMsgDlgType::Confirmation,
                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TDocTabSheet::LetJobGo(int subCode) {
  // The job's end may delete its copy: no save may still be writing it.
  WaitForFileWrites();
  const uint32_t id = fJobId;
  fJobId = 0;
  EditJob = nullptr;
  if (id && fHost.Hub) fHost.Hub->Fire(hkResourceJob | (subCode << 8), static_cast<intptr_t>(id), {});
}

void TDocTabSheet::Unlock() {
  if (Client() && fBound) Client()->ResourceLock(Client()->CurrentProjectId, fResource->Id, 0);
}

// ---- the resource ----------------------------------------------------------------

void TDocTabSheet::SetResource(const TEnumResource* resource) {
  const TEnumProject* project = OpenProject();
  if (!resource || !project || !Client()) return;
  const TEnumResources2* list = Client()->Resources.Peek(project->Id);
  const TEnumResource* found = list ? list->FindById(resource->Id, 0) : nullptr;
  fBound = found != nullptr;
  if (!found) return;
  *fResource = *found;
  if (fEditor) {
    fEditor->SetTitle(QString::fromStdString(fResource->Description));
    fEditor->EditForm()->IsResource = true;
    // Only a project document offers "Delete Project Page".
    if (IsProjectDocument()) fEditor->EditForm()->OnDeleteProjectPage = [this](TEditForm*) { DeleteProjectDocument(); };
    else fEditor->EditForm()->OnDeleteProjectPage = nullptr;
  }
}

bool TDocTabSheet::IsProjectDocument() const {
  const TEnumProject* project = OpenProject();
  if (!project || !fBound) return false;
  const std::string& ids = project->ResourceList;
  for (size_t at = 0; at + 4 <= ids.size(); at += 4) {
    int32_t id = 0;
    std::memcpy(&id, ids.data() + at, 4);
    if (id == fResource->Id) return true;
  }
  return false;
}

std::string TDocTabSheet::GetCaption() const {
  if (fDisconnected) {
    // A tab kept through a lost session names its document again once the
    // project is open again, when its text can be saved back to it.
    if (!fKept.OpenAgain || !fEditor) return std::string();
    return fmt::sprintf("%s [edit]", NamePart(fResource->Description));
  }
  // The default project document is named by its whole path.
  if (IsDefaultDocument()) return fFileName;
  if (fBound) {
    std::string name = NamePart(fResource->Description);
    const TEnumProject* project = OpenProject();
    if (IsProjectDocument() && project && project->ResourceList.size() > 4) {
      const QDateTime local = QDateTime::fromMSecsSinceEpoch(
          static_cast<qint64>((fResource->Modified - 25569.0) * 86400000.0), Qt::UTC).toLocalTime();
      name = fmt::sprintf("%s - %s", name, local.toString("ddMMMyyyy hh:mm").toStdString());
    }
    if (fEditor) name = fmt::sprintf("%s [edit]", name);
    // One's own lock is the edit shown here; another user's is named.
    if ((fResource->Flags & rfLocked) && !(Client() && fResource->LockedBy == Client()->GetUserId()))
      name = fmt::sprintf("%s (locked by %s)", name,
                          Client() ? Client()->Users.FullNameOf(fResource->LockedBy) : std::string("??"));
    return name;
  }
  if (!fFileName.empty()) return fEditor ? fmt::sprintf("%s [edit]", NamePart(fFileName)) : NamePart(fFileName);
  return "(untitled)";
}

bool TDocTabSheet::IsDefaultDocument() const {
  return !fBound && fResource->Id == kDefaultDocumentId && !fFileName.empty();
}

std::string TDocTabSheet::StripCaption() const {
  if (!fDisconnected && fEditor && IsDefaultDocument())
    return "Default Project Document [edit]";
  return GetCaption();
}

void TDocTabSheet::CaptionChanged() {
  if (!fHost.Hub) return;
  QPointer<TDocTabSheet> alive(this);
  fHost.Hub->Fire(hkTabCaption, reinterpret_cast<intptr_t>(this), {});
  // The strip follows the tab from viewer to editor and back; a tab whose
  // session was lost keeps the name it showed.
  const std::string caption = alive ? StripCaption() : std::string();
  if (!caption.empty() && fHost.ShowCaption) fHost.ShowCaption(this, caption);
}

// ---- loading and saving ----------------------------------------------------------

bool TDocTabSheet::LoadFile(const std::string& fileName) {
  if (EditJob) fJobId = EditJob->Id;
  SetResource(Resource);
  // A file that belongs to no resource of the open project is only shown:
  // nothing would take its changes anywhere.
  if (!fBound) ReadOnly = true;
  if (!CreateDocControl()) return false;
  if (fBound) SetResource(Resource);
  LoadFromFile(fileName);
  return true;
}

void TDocTabSheet::LoadFromFile(const std::string& fileName) {
  fFileName.clear();
  const QString file = QString::fromStdString(fileName);
  if (QFileInfo::exists(file)) {
    const int format = GetDocFileFormat(fileName);
    if (format != -1) {
      fFileName = fileName;
      fFormat = format;
      LoadIntoControl(fileName);
    }
  }
  CaptionChanged();
}

void TDocTabSheet::LoadIntoControl(const std::string& file) {
  const QString path = QString::fromStdString(file);
  if (fViewer) {
    fViewer->LoadDocument(path, fFormat);
  } else if (fEditor) {
    fEditor->SetTitle(QString::fromStdString(fBound ? fResource->Description : NamePart(file)));
    fEditor->EditForm()->IsResource = fBound && fResource->Id != -1;
    fEditor->LoadDocument(path, fFormat);
  }
}

void TDocTabSheet::LoadJobFile() {
  if (TEditResource* job = Job()) LoadFromFile(job->LocalCopy);
}

void TDocTabSheet::Save(bool& saved) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TEditResource* job = Job();
  if (!job && IsDefaultDocument()) {
    saved = SaveLocally(fFileName);
    if (!saved) ReportError(LastErr());
  } else if (!job) {
    if (!SaveKeptBack(saved)) SaveUnbound(saved);
  } else if (fPendingSaveAs) {
    MessageDlg("Save As is still in progress", TMsgDlgType::Information, QMessageBox::Ok);
  } else {
    const int format = GetDocFileFormat(fFileName);
    if (!fFileName.empty() && format > 0 && fEditor) {
      // Writing and syncing a long document takes longer than a frame: the
      // writer thread does it, and the copy goes up once it is whole on disk.
      const uint32_t jobId = fJobId;
      saved = fEditor->SaveDocumentLater(QString::fromStdString(fFileName), format, [this, jobId](bool written) {
        if (!written) {
          ReportError(LastErr());
          return;
        }
        // Only to the job saved for, while the tab still holds it.
        TEditResourcesManager* jobs = fJobId == jobId && fBound ? Jobs() : nullptr;
        if (TEditResource* edited = jobs ? jobs->JobById(jobId) : nullptr) jobs->UploadEditedCopy(edited);
      });
      if (!saved) ReportError(LastErr());
    }
  }
  QApplication::restoreOverrideCursor();
}

// Without a job (the connection was lost) the changes would have nowhere to
// go: the user chooses a file for them.
void TDocTabSheet::SaveUnbound(bool& saved) {
  if (!fEditor) return;
  TFileDialogOptions options;
  options.Title = "Save Document";
  options.Filter = "Corvallumen Document (*.TXW)|*.TXW|RTF format (*.RTF)|*.RTF|Text file (*.TXT)|*.TXT";
  options.FileName = NamePart(fFileName.empty() ? fResource->Description : fFileName);
  options.DefaultExtension = "txw";
  std::string path;
  QApplication::restoreOverrideCursor();
  const bool chosen = ChooseSaveFile(options, path, this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!chosen) return;
  const int format = GetDocFileFormat(path);
  saved = fEditor->SaveDocument(QString::fromStdString(path), format > 0 ? format : kWpFormatOwn);
  if (!saved) ReportError(LastErr());
}

// ---- closing ---------------------------------------------------------------------

bool TDocTabSheet::QueryClose(bool force, bool allowCancel) {
  DSA("TDocTabSheet.QueryClose(force=%s,allowCancel=%s)", force ? "True" : "False", allowCancel ? "True" : "False");
  if (fPendingSaveAs && MessageDlg("Save As is still in progress - close anyway?", TMsgDlgType::Information,
                                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::No)
    return false;
  // A save whose write failed leaves the document modified: the question
  // below then asks about it.
  FinishFileWrites();
  bool canClose = true;
  if (!fDeleted && fEditor) canClose = fEditor->QueryClose(allowCancel);
  // The save that question made is whole on disk, and on its way up, before
  // the tab goes on. A write that fails here has said why (a box: the tab
  // may be gone after it) and made the text modified again: where the close
  // may be refused, the tab stays with the text rather than lose it.
  const QPointer<TDocTabSheet> self(this);
  FinishFileWrites();
  if (!self) return false;
  if (canClose && allowCancel && !fDeleted && fEditor && fEditor->EditForm()->Modified()) return false;
  TEditResource* job = Job();
  if (!canClose || force || !job) return canClose;
  if (fBackToViewer) {
    fBackToViewer = false;
    job->Kind = ejView;
    job->State = ersViewing;
    if (!job->LockHeld || ReadOnly) Unlock();
    else if (!AskKeepLocked()) Unlock();
    job->LockHeld = false;
    job->Flags &= ~ejfLock;
    if (fControlCreated) CloseDocControl(false);
    ReadOnly = true;
    CreateDocControl();
    LoadFromFile(job->LocalCopy);
    return false;
  }
  if (job->Flags & ejfDeleteSource) {
    const std::string local = job->LocalCopy;
    job->Flags ^= (ejfDeleteSource | ejfDeleteLocalCopy);
    job->Kind = ejView;
    job->State = ersViewing;
    CloseDocControl(true);
    ReadOnly = true;
    CreateDocControl();
    fFileToDelete = local;
    fDeleteFile = true;
    fBackToViewer = false;
    LoadFromFile(local);
    return false;
  }
  return true;
}

// ---- the viewer's commands -------------------------------------------------------

bool TDocTabSheet::HasSelection() const { return fViewer && fViewer->TX->SelLength() > 0; }

void TDocTabSheet::ExecuteCommand(int command) {
  if (!fViewer) return;
  switch (command) {
    case 1: fViewer->CopySelection(); break;
    case 4: fViewer->SelectAll(); break;
    case 5: fViewer->Print(); break;
    case 6: fViewer->PrintPreview(); break;
    case 7: fViewer->PageSetup(); break;
    case 14: fViewer->Find(); break;
    default: break;
  }
}

// ---- hub events ------------------------------------------------------------------

void TDocTabSheet::ResourcesEvent(void* sender, int32_t code, intptr_t data, const std::string&) {
  if (SubCode(code) != kResourceUpdated || !data || !fBound || !Client()) return;
  const TEnumResources2* list = Client()->Resources.Peek(Client()->CurrentProjectId);
  if (!list || (sender != static_cast<const void*>(list) &&
                sender != static_cast<const void*>(static_cast<const TEnumResources*>(list))))
    return;
  const auto* changed = reinterpret_cast<const TEnumResource*>(data);
  if (changed->Id != fResource->Id) return;
  *fResource = *changed;
  if (TEditResource* job = Job(); job && !(fResource->Flags & rfLocked)) job->Flags &= ~ejfLock;
  CaptionChanged();
  if ((fResource->Flags & rfMarked) && ReadOnly) {
    MessageDlg(fmt::sprintf("Document \"%s\" has been deleted - tab will be closed", fResource->Description),
               TMsgDlgType::Warning, QMessageBox::Ok);
    fDeleted = true;
    if (OnCloseRequest) OnCloseRequest(*this);
  }
}

void TDocTabSheet::ResourceEditEvent(int32_t code, intptr_t data, const std::string&) {
  if (!ReadOnly || !fBound || !data) return;
  TEditResourcesManager* jobs = Jobs();
  const auto* handler = reinterpret_cast<const TExtHandlerRec*>(data);
  TEditResource* job = jobs ? jobs->JobById(handler->Job) : nullptr;
  if (!job || job->Resource.Id != fResource->Id || job->ProjectId != Client()->CurrentProjectId) return;
  // A job meant for another document tab is that tab's.
  if (auto* meant = dynamic_cast<TDocTabSheet*>(job->HostPanel.data()); meant && meant != this) return;
  const int32_t sub = SubCode(code);
  if (sub == reOwnEdit) {
    // The edit job replaces the view job; the same tab turns into the editor.
    if (TEditResource* old = Job(); old && old != job) {
      fJobId = 0;
      jobs->EndJob(old);
    }
    fJobId = job->Id;
    fDeleteFile = false;
    if (fHost.Activate) fHost.Activate(this);
    CloseDocControl(false);
    ReadOnly = false;
    CreateDocControl();
    SetResource(fResource.get());
    fJobId = job->Id;
    fBackToViewer = true;
    LoadFromFile(job->LocalCopy);
    if (isEnabled() && isVisible())
      if (TTXTextControl* control = GetTextControl()) control->setFocus();
  } else if (sub == reOwnView) {
    const int format = GetDocFileFormat(job->LocalCopy);
    if (format != -1 && fViewer) {
      fFileName = job->LocalCopy;
      fFormat = format;
      fViewer->LoadDocument(QString::fromStdString(fFileName), format);
    }
  }
}

void TDocTabSheet::ActiveTabEvent(int32_t, intptr_t data, const std::string&) {
  if (data != reinterpret_cast<intptr_t>(this) || !fEditor || !isEnabled() || !isVisible()) return;
  if (TTXTextControl* control = GetTextControl()) control->setFocus();
}

// A lost connection lets the job go but keeps the editor and its text: the
// user can still save the changes to a file, or to the resource once the
// session is back.
void TDocTabSheet::ConnectionsEvent(void* sender, int32_t code, intptr_t, const std::string&) {
  if (!fControlCreated || !Client() || sender != &Client()->Connections) return;
  if (SubCode(code) != kConnectionLost) return;
  LoseSession(true);
}

void TDocTabSheet::LoseSession(bool lockGone) {
  if (!fControlCreated || !Client()) return;
  KeepAfterLostConnection(lockGone);
  fDisconnected = true;
  UnbindFromLostSession(lockGone);
}

void TDocTabSheet::UnbindFromLostSession(bool lockGone) {
  if (TEditResource* job = Job(); job && lockGone) {
    job->Flags &= ~ejfLock;
    job->LockHeld = false;
  }
  LetJobGo(rjFailed);
  fBound = false;
  if (fEditor) fEditor->EditForm()->IsResource = false;
  CaptionChanged();
}

// ---- kept after a lost connection ----------------------------------------------

void TDocTabSheet::KeepAfterLostConnection(bool lockGone) {
  TBrowserClient* client = Client();
  TEditResource* job = Job();
  if (KeptAfterLostConnection() || !fEditor || ReadOnly || !client || !job || !fBound) return;
  if (!fEditor->EditForm()->Modified()) return;
  fKept.ProjectId = job->ProjectId;
  fKept.UserId = client->GetUserId();
  fKept.ServerId = GuidToString(client->ServerConfig.ServerId);
  fKept.Category = job->CategoryOrName;
  fKept.Password = job->Password;
  fKept.Flags = static_cast<uint32_t>(job->Flags);
  UnbindFromLostSession(lockGone);
}

void TDocTabSheet::ProjectChangedEvent(int32_t, intptr_t data, const std::string&) {
  if (!KeptAfterLostConnection() || data != fKept.ProjectId) return;
  fKept.OpenAgain = true;
  CaptionChanged();
}

TBrowserClient* TDocTabSheet::KeptSessionClient() const {
  TBrowserClient* client = Client();
  if (!KeptAfterLostConnection() || !fEditor || !client) return nullptr;
  if (client->CurrentProjectId != fKept.ProjectId || client->GetUserId() != fKept.UserId ||
      GuidToString(client->ServerConfig.ServerId) != fKept.ServerId)
    return nullptr;
  return client;
}

bool TDocTabSheet::KeepsResource(int32_t projectId, int32_t resourceId) const {
  return KeptSessionClient() && fKept.ProjectId == projectId && fResource->Id == resourceId;
}

bool TDocTabSheet::SaveKeptBack(bool& saved) {
  TBrowserClient* client = KeptSessionClient();
  TEditResourcesManager* jobs = Jobs();
  if (!client || !fKept.OpenAgain || !jobs || fFileName.empty()) return false;
  const TEnumResources2* list = client->Resources.Peek(fKept.ProjectId);
  const TEnumResource* found = list ? list->FindById(fResource->Id, 0) : nullptr;
  if (!found) return false;
  saved = SaveLocally(fFileName);
  if (!saved) {
    ReportError(LastErr());
    return true;
  }
  *fResource = *found;
  TEditedCopy copy;
  copy.ProjectId = fKept.ProjectId;
  copy.Resource = *found;
  copy.LocalFile = fFileName;
  copy.Category = fKept.Category;
  copy.Password = fKept.Password;
  copy.Flags = fKept.Flags;
  if (!jobs->Uploads().UploadEditedCopy(copy)) ReportError(LastErr());
  return true;
}
