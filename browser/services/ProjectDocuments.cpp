/*
 * Shows, creates and edits the documents of the open project. GoProjectPage either brings them up
 * through ShowProjectDocuments or, when the project lists none, asks and goes on to
 * CreateProjectDocument; EditCurrentDocument hands the current tab's resource to the editor.
 * Client and viewer are fetched anew through fDeps, and downloads and edits go through the
 * client's TEditResourcesManager. A question runs an event loop in which the project's record may
 * vanish, so code that asks one must go on with the pointer AskedOfOpenProject returns, not the
 * one it held before.
 */
#include "browser/services/ProjectDocuments.h"

#include <fmt/printf.h>

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <cstring>

#include "browser/services/ResourceServices.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/ProjectDocumentRecord.h"
#include "core/ErrorRec.h"
#include "core/TimeUtils.h"
#include "core/records/EnumProject.h"
#include "core/records/Permissions.h"
#include "core/records/ResourceFields.h"
#include "documents/exchange/OEditResource.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicatedCollection.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/FBase.h"

namespace {
constexpr const char* kTemplateName = "projkvr.txw";

bool Asked(const std::string& question) {
  return MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void RightMissing(uint16_t code, const char* right, const TEnumProject& project) {
  DoError(code, 0, fmt::sprintf(kResourceRightMissingText, right, project.Name));
}
}  // namespace

// The list is a string of packed 4-byte ids in the machine's own byte order. Trailing bytes short
// of a full id are ignored: 10 bytes give two ids. An empty list gives none, which GoProjectPage
// takes as a project without documents.
std::vector<int32_t> ProjectDocumentIds(const TEnumProject& project) {
  std::vector<int32_t> ids;
  const std::string& list = project.ResourceList;
  for (size_t at = 0; at + 4 <= list.size(); at += 4) {
    int32_t id = 0;
    // Copied rather than cast, as the string's bytes need not be aligned for an int32_t.
    std::memcpy(&id, list.data() + at, 4);
    ids.push_back(id);
  }
  return ids;
}

// Only a regular file counts, not a folder of that name. An empty answer makes
// CreateProjectDocument call ProjectPageCreate instead of uploading.
std::string ProjectDocumentTemplate() {
  // The user's own copy in the data folder comes before the shipped one.
  for (const std::string& folder : {DataDir(), ProgramDir()}) {
    const std::string path = folder + "/" + kTemplateName;
    if (QFileInfo(QString::fromStdString(path)).isFile()) return path;
  }
  return {};
}

TProjectDocuments::TProjectDocuments(TDeps deps) : fDeps(std::move(deps)) {}

const TEnumProject* TProjectDocuments::OpenProject() const {
  TBrowserClient* client = fDeps.Client ? fDeps.Client() : nullptr;
  // A project id of 0 means that no project is open.
  if (!client || client->CurrentProjectId == 0) return nullptr;
  return client->Projects.Peek(client->CurrentProjectId);
}

// A missing view frame counts as no editor, and the user gets the same message.
bool TProjectDocuments::EditorUsable() {
  THtmlViewerFrame* viewer = fDeps.Viewer ? fDeps.Viewer() : nullptr;
  if (viewer && viewer->DocumentEditorAvailable()) return true;
  fDeps.Dialogs.Information(kEditorNotInstalled);
  return false;
}

// Answers the tabs in the order of the view frame; tabs of other kinds fail the cast and are
// passed over. Without a view frame the answer is empty.
std::vector<TDocTabSheet*> TProjectDocuments::DocumentTabsWhere(
    const std::function<bool(const TDocTabSheet&)>& wanted) const {
  std::vector<TDocTabSheet*> tabs;
  THtmlViewerFrame* viewer = fDeps.Viewer ? fDeps.Viewer() : nullptr;
  if (!viewer) return tabs;
  for (int index = 0; index < viewer->TabCount(); ++index)
    if (auto* tab = dynamic_cast<TDocTabSheet*>(viewer->TabAtIndex(index)); tab && wanted(*tab)) tabs.push_back(tab);
  return tabs;
}

std::vector<TDocTabSheet*> TProjectDocuments::ProjectDocumentTabs() const {
  return DocumentTabsWhere([](const TDocTabSheet& tab) { return tab.IsProjectDocument(); });
}

TDocTabSheet* TProjectDocuments::KeptTabOf(int32_t projectId, int32_t resourceId) const {
  const std::vector<TDocTabSheet*> kept = DocumentTabsWhere(
      [&](const TDocTabSheet& tab) { return tab.KeepsResource(projectId, resourceId); });
  return kept.empty() ? nullptr : kept.front();
}

void TProjectDocuments::ToggleProjectPage() {
  std::vector<TDocTabSheet*> open = ProjectDocumentTabs();
  if (open.empty()) {
    GoProjectPage();
    return;
  }
  // Not null here: the tabs just found came from this frame.
  THtmlViewerFrame* viewer = fDeps.Viewer();
  // A tab that refuses to close ends the loop rather than spinning on it.
  while (!open.empty()) {
    // The tabs are collected again after each close, since a closed tab's pointer must not be
    // used. With three open, a close leaves 2 and the loop goes on; a refusal leaves 3, and it
    // ends.
    const size_t before = open.size();
    viewer->CloseWindow2(open.front(), false);
    open = ProjectDocumentTabs();
    if (open.size() >= before) break;
  }
}

void TProjectDocuments::GoProjectPage() {
  if (!EditorUsable()) return;
  const TEnumProject* project = OpenProject();
  if (!project) return;
  TBrowserClient& client = *fDeps.Client();
  if (!ProjectDocumentIds(*project).empty()) {
    // Checked before looking for open tabs, so a user without the right gets the message even if a
    // document is still shown.
    if (!client.Permissions.CanView(client.GetUserId(), project->Id, pcResources)) {
      RightMissing(kProjectPageViewRightMissing, "view", *project);
      return;
    }
    // A document already open is just brought to the front; nothing is downloaded again.
    if (const std::vector<TDocTabSheet*> open = ProjectDocumentTabs(); !open.empty())
      fDeps.Viewer()->ActivateTab(open.front());
    else
      ShowProjectDocuments(1);
    return;
  }
  // From here the old pointer may be stale, so the answer replaces it. Null covers both a No and a
  // project that has gone.
  project = AskedOfOpenProject(*project, fmt::sprintf(kNoProjectDocumentQuestion, project->Name));
  if (!project) return;
  if (!client.Permissions.CanAdd(client.GetUserId(), project->Id, pcResources)) {
    RightMissing(kProjectPageAddRightMissing, "add", *project);
    return;
  }
  CreateProjectDocument(*project);
}

const TEnumProject* TProjectDocuments::AskedOfOpenProject(const TEnumProject& project, const std::string& question) {
  // Id and name are copied before the question, because the record behind the reference may be
  // freed while it is open.
  const int32_t projectId = project.Id;
  const std::string projectName = project.Name;
  const TSessionMark session(*fDeps.Client());
  if (!Asked(question)) return nullptr;
  // The project's record may have gone in the question's loop: it is taken again.
  const TEnumProject* again = OpenProject();
  if (!ProjectStandsOrTold(session, *fDeps.Client(), projectId, projectName)) return nullptr;
  // Another project may have been opened during the question. If it was asked about project 7 and
  // 9 is open now, the answer must not apply to 9.
  if (again && again->Id == projectId) return again;
  TellGone(session, projectName);
  return nullptr;
}

void TProjectDocuments::CreateProjectDocument(const TEnumProject& project) {
  TBrowserClient& client = *fDeps.Client();
  const std::string source = ProjectDocumentTemplate();
  if (source.empty()) {
    client.ProjectPageCreate(project.Id, 0);
    return;
  }
  // The upload takes a copy of its own, so the template stays where it is.
  const std::string file = NewTempFileFor(kProjectDocumentFileName, "");
  QFile templateFile(QString::fromStdString(source));
  // No temporary name, an unreadable template and a failed write all end in the same error, which
  // names the template. A partly written copy is removed.
  if (file.empty() || !templateFile.open(QIODevice::ReadOnly) ||
      !WriteWholeFile(file, templateFile.readAll().toStdString())) {
    if (!file.empty()) std::remove(file.c_str());
    DoError(kUploadFailed, 0, fmt::sprintf(kUploadFailedText, source));
    return;
  }
  const TEnumResource resource = NewProjectDocumentRecord(client.GetUserId());
  // The temporary file is removed here only when the upload is refused; after a successful call it
  // is left in place.
  if (fDeps.Manager.UploadFile(project.Id, file, "", kProjectDocumentUploadFlags, resource, "")) return;
  std::remove(file.c_str());
  DoError(kUploadFailed, 0, fmt::sprintf(kUploadFailedText, kProjectDocumentFileName));
}

void TProjectDocuments::ShowProjectDocuments(int mode) {
  const TEnumProject* project = OpenProject();
  TBrowserClient* client = fDeps.Client ? fDeps.Client() : nullptr;
  TEditResourcesManager* jobs = client ? TEditResourcesManager::Of(*client) : nullptr;
  // Without an open project or a jobs manager nothing is shown, and nothing is said.
  if (!project || !jobs) return;
  const TEnumResources* resources = client->Resources.Peek(project->Id);
  bool first = true;
  for (const int32_t id : ProjectDocumentIds(*project)) {
    const int shownMode = first ? mode : 2;
    // Cleared before the skips below, so the first place belongs to the first id even when it is
    // passed over. With ids 10 and 11 and a job on 10, document 11 still gets mode 2.
    first = false;
    // A document with a job is already being handled, and a second download would duplicate it.
    if (jobs->FindJob(id, project->Id)) continue;
    if (TDocTabSheet* kept = KeptTabOf(project->Id, id)) {
      if (shownMode == 1) fDeps.Viewer()->ActivateTab(kept);
      continue;
    }
    // The resource list may be absent or lack this id; the document is then fetched by its id
    // alone under a general title.
    if (const TEnumResource* record = resources ? resources->FindById(id, 0) : nullptr)
      jobs->DownloadAndView(project->Id, record, shownMode, kProjectDocumentViewFlags);
    else
      jobs->DownloadAndView2(project->Id, id, kProjectDocumentViewFlags, kProjectDocumentTitle, shownMode);
  }
}

// Unlike GoProjectPage, this stays silent when the view right is missing, as the user asked for
// nothing. ShowProjectDocuments works on the open project, so the project passed must be that one.
void TProjectDocuments::AutoShowProjectDocument(const TEnumProject& project) {
  TBrowserClient* client = fDeps.Client ? fDeps.Client() : nullptr;
  if (!client || ProjectDocumentIds(project).empty() || !(project.Flags & pfLoadDocument)) return;
  if (!client->Permissions.CanView(client->GetUserId(), project.Id, pcResources)) return;
  // Mode 2 for all of them, so a kept tab is not brought to the front.
  ShowProjectDocuments(2);
}

void TProjectDocuments::EditCurrentDocument() {
  const TEnumProject* project = OpenProject();
  if (!project) return;
  THtmlViewerFrame* viewer = fDeps.Viewer ? fDeps.Viewer() : nullptr;
  auto* tab = viewer ? dynamic_cast<TDocTabSheet*>(viewer->CurrentTab()) : nullptr;
  if (!tab) {
    // Only whether an answer came back matters here; the new-document command takes no project.
    if (AskedOfOpenProject(*project, kNoDocumentTabQuestion) && fDeps.NewDocument) fDeps.NewDocument();
    return;
  }
  // A tab that is not bound is left alone without a message.
  if (!tab->Bound()) return;
  TBrowserClient& client = *fDeps.Client();
  const int32_t user = client.GetUserId();
  const TEnumResource& resource = tab->ResourceRecord();
  // The lock holds back everyone but the project's author. With the lock set, author 3 and user 5,
  // a project document is refused to user 5, while another resource passes if its CreatorId is 5.
  const bool authorLocked = (project->Flags & pfAuthorLock) != 0 && user != ProjectAuthor(*project);
  if (authorLocked && tab->IsProjectDocument()) {
    fDeps.Dialogs.Information(kProjectAuthorOnly);
    return;
  }
  if (authorLocked && resource.CreatorId != user) {
    fDeps.Dialogs.Information(kResourceAuthorOnly);
    return;
  }
  // Passing the author lock is not enough: the modify right is needed as well, even for one's own
  // resource.
  if (!client.Permissions.CanModify(user, project->Id, pcResources)) {
    RightMissing(kProjectPageModifyRightMissing, "modify", *project);
    return;
  }
  // Comes after the rights, so a user who may not edit is told that rather than that the editor is
  // missing.
  if (!EditorUsable()) return;
  if (TEditResourcesManager* jobs = TEditResourcesManager::Of(client))
    jobs->DownloadAndEdit(project->Id, &resource, tab, 1, kProjectDocumentEditFlags);
}
