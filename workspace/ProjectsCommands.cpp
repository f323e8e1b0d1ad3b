// The projects window's search and commands: the search of all projects
// (ProjectsSearch.h), the tree's folder and project commands and the item
// commands of the two lists (ProjectsItems.h).
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/ResourceFields.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicatedCollection.h"
#include "rpc/UserRecordUpdate.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "ui/adapters/ReportView.h"
#include "ui/forms/FileDialogs.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/FCreateFolder.h"
#include "workspace/FMoveFolder.h"
#include "workspace/FolderNodeCommands.h"
#include "workspace/FProjects.h"
#include "workspace/ProjectsItems.h"
#include "workspace/ProjectsRules.h"
#include "workspace/PrivilegeText.h"
#include "workspace/ProjectsSearch.h"
#include "workspace/ProjectsSeams.h"

// What the command methods share for the window's lifetime. They reach it through fCommands
// without testing it, so InitCommands has to run before any of them.
struct TProjectsForm::TCommandsState {
  // Both callbacks of the search end in SetSearchStatus, with a text for a progress line and
  // without one for a change of state. They hold the form by reference, so this state must not
  // outlive the form.
  TCommandsState(TProjectsForm& form)
      : Search(form.Client(), {[&form](const std::string& text) { form.SetSearchStatus(text); },
                               [&form] { form.SetSearchStatus(); }}),
        Dialogs(DefaultProjectsDialogs(form.Client(), form.Hub())) {}
  ~TCommandsState() {
    // A QPointer reads null once its object has been destroyed, so this delete does nothing if the
    // tree's side went first.
    delete SelectNew;  // it selects through the tree's adapter
    // The checker outlives the window: it must not call back into it.
    if (CheckerCallbackSet)
      if (ILinkChecker* checker = ProjectsServices().LinkChecker()) checker->SetOnDone({});
  }

  TProjectsSearchRun Search;
  TProjectsDialogs Dialogs;
  // The requests of new topic folders; a creation reply selects its folder.
  TNewFolderRequests NewFolders;
  // Null until the first new folder is asked for; miProjectNewFolderClick makes it on demand.
  QPointer<TFolderSelectWhenPlaced> SelectNew;
  // Set together with the checker's callback. A window that never installed one leaves the
  // checker's callback alone when it closes.
  bool CheckerCallbackSet = false;
};

namespace projects_commands {

// Sub-codes of the hub events the commands send or hear.
constexpr int32_t kOpenProjectChange = 0x82;

constexpr uint16_t kExportRight = 6028;
// The button's caption is the user's only sign of whether a click starts or stops a check, so each
// path that changes the state sets it.
constexpr const char* kCheckCaption = "Check &URL(s)";
constexpr const char* kStopCheckCaption = "Stop Check";

void ErrorBox(const std::string& text) { MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok); }

// Asks for the logged-on user's project access right on one folder. Exporting is a separate
// category (pcExport), which btnSendClick tests itself.
bool NodeRight(const TBrowserClient& client, int32_t nodeId, uint8_t right) {
  return client.Permissions.HasRight(client.GetUserId(), nodeId, pcProjectAccess, right);
}

// The record on the view's current line, or on a group line the first
// record of that group.
const void* CurrentOrGroupFirst(const TReportView& view) {
  if (const void* rec = view.CurrentRecord()) return rec;
  const TReportModel* model = view.ReportModel();
  const QModelIndex line = view.currentIndex();
  // The model may be missing and the index invalid when nothing is current, so both are tested
  // before the group questions. The result is then null.
  return model && line.isValid() && model->IsGroupRow(line) ? model->GroupFirst(line) : nullptr;
}

}  // namespace projects_commands

using namespace projects_commands;

void TProjectsForm::InitCommands() {
  // The deleter is given here, where TCommandsState is a complete type, so code that sees only its
  // declaration can still destroy the pointer.
  fCommands = {new TCommandsState(*this), [](TCommandsState* state) { delete state; }};
}

TProjectsDialogs& TProjectsForm::Dialogs() { return fCommands->Dialogs; }

bool TProjectsForm::SearchRunning() const { return fCommands->Search.Running(); }

// ---- searching

void TProjectsForm::btnSearchClick() {
  TBrowserClient& client = Client();
  // The dialog edits a copy: a cancel leaves the user's record as it was, and the record is sent
  // only when the settings differ.
  std::string settings = client.User.SearchSettings;
  if (!ProjectsServices().EditSearchSettings(this, client, settings)) return;
  if (settings != client.User.SearchSettings) {
    client.User.SearchSettings = settings;
    SendUserRecord(client, client.User);
  }
  activateWindow();
  const int32_t results = client.User.SearchFolderId;
  SelectFolder(results);
  // The buttons are swapped before Start. Should the search end at once, SetSearchStatus puts them
  // back; swapping afterwards would leave Stop showing for a finished search.
  btnSearchStop->show();
  btnSearch->hide();
  fCommands->Search.Start(settings, results,
                          ProjectsServices().NewDriveSearch(Hub(), kDriveSearchMaxItems));
}

void TProjectsForm::btnSearchStopClick() { fCommands->Search.Stop(); }

void TProjectsForm::CancelSearchQuietly() { fCommands->Search.Abandon(); }

// The server's half of the results; the drive's half comes through NetworkSearchHook, and both
// feed the same run.
void TProjectsForm::ProjectSearchHook(int32_t code, intptr_t data, const std::string& text) {
  fCommands->Search.ServerMessage(code, data, text);
}

void TProjectsForm::NetworkSearchHook(void* sender, int32_t code, intptr_t, const std::string& text) {
  fCommands->Search.DriveMessage(sender, code, text);
}

// A text is shown as it is and changes nothing else. An empty one means "look at the run": still
// running does nothing, stopped only writes a status line, and finished also alerts the user and
// offers the results.
void TProjectsForm::SetSearchStatus(const std::string& text) {
  if (!text.empty()) {
    SetStatusText(text);
    return;
  }
  const TProjectsSearchRun& search = fCommands->Search;
  // Without this return, an empty status in mid-search would bring the Search button back while
  // the run goes on.
  if (search.Running()) return;
  btnSearchStop->hide();
  btnSearch->show();
  if (search.Stopped()) {
    SetStatusText(fmt::sprintf("Search for %s stopped", search.Caption()));
    return;
  }
  SetStatusText(fmt::sprintf("Search for %s complete", search.Caption()));
  AlertUser(true);
  // Copied before the message boxes, so the folder selected after them is that of the search just
  // reported.
  const int32_t results = search.ResultsFolderId();
  // With the results already on screen there is nothing to offer, so the box only informs;
  // otherwise it asks.
  if (isVisible() && SelectedId() == results) {
    MessageDlg("Project search complete", TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  if (MessageDlg("Project search complete.\r\n\r\nReview your Search Results now?", TMsgDlgType::Information,
                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // The window may be hidden when the search ends, so it is shown and brought forward before its
  // tree selects the folder.
  show();
  raise();
  activateWindow();
  SelectFolder(results);
}

// ---- the tree's commands

void TProjectsForm::menuProjectTreeviewPopup() {
  // A missing tree adapter and an empty selection are treated alike: no node, kind 0.
  // TreeMenuState makes the decisions, and this method only applies them.
  const TEnumFolder* node = TreeProxy() ? TreeProxy()->GetSelected() : nullptr;
  const bool briefcase = node && Client().Folders.FolderKind(node->Id) == fkBriefcase;
  const TTreeMenuState state =
      TreeMenuState(node != nullptr, node ? node->Kind : 0, briefcase, btnOpen && btnOpen->isEnabled());
  // An action may be null and is then skipped below. The New entry is a submenu, so it is enabled
  // through its menuAction.
  const std::pair<QAction*, bool> items[] = {
      {miProjectOpen, state.Open},
      {miProjectNew ? miProjectNew->menuAction() : nullptr, state.New},
      {miProjectNewFolder, state.Folder},
      {miProjectNewProject, state.Project},
      {miProjectMove, state.Move},
      {miProjectDelete, state.Delete},
      {miProjectProperties, state.Properties},
  };
  for (const auto& [item, enabled] : items)
    if (item) item->setEnabled(enabled);
}

void TProjectsForm::miProjectNewFolderClick() {
  const TEnumFolder* node = TreeProxy()->GetSelected();
  // These kinds cannot hold a topic folder. They are ruled out before the rights are asked, so the
  // user hears about the wrong choice and not about missing rights.
  if (!node || node->Kind == fkProject || node->Kind == fkSearchResults || node->Kind == fkScrapbook ||
      node->Kind == fkCommunity) {
    ErrorBox("Select a parent folder to contain your new folder");
    tvProjects->setFocus();
    return;
  }
  TBrowserClient& client = Client();
  if (!NodeRight(client, node->Id, prAdd)) {
    ErrorBox(
        "Use of the selected parent folder requires additional access rights\r\n\r\n"
        "If required, contact your Administrator with above details.");
    tvProjects->setFocus();
    return;
  }
  // Only the id is used from here on: the name dialog runs an event loop, in which the tree may
  // free the node.
  const int32_t parentId = node->Id;
  std::string name;
  // Folder id 0 asks for the name of a new folder, and an unbound dialog counts as a cancel.
  if (!Dialogs().FolderName || !Dialogs().FolderName(this, parentId, 0, {}, name)) return;
  // The creation reply names the request, and with it the folder to select.
  if (!fCommands->SelectNew) fCommands->SelectNew = new TFolderSelectWhenPlaced(*fTreeProxy, tvProjects);
  // Next() gives the request its id, by which NewFolderHook recognises the reply. The selector is
  // made before sending, so it is there when the reply comes.
  SendNewTopicFolder(client, parentId, name, fCommands->NewFolders.Next());
}

uint32_t TProjectsForm::NewFolderRequestId() const { return fCommands->NewFolders.Last(); }

// The reply may come before the folder is in the tree: it is selected once there.
void TProjectsForm::NewFolderHook(void*, int32_t code, intptr_t data, const std::string& text) {
  // A zero result means the reply made no folder to select, and the hook ends there.
  if (const int32_t made = fCommands->NewFolders.CreatedFolder(code, data, text))
    if (fCommands->SelectNew) fCommands->SelectNew->Select(made);
}

void TProjectsForm::miProjectNewProjectClick() {
  // The project is not created here: the window leaves the chosen folder's id behind and closes.
  // The id is set first, so that whatever reacts to the close finds it.
  NewProjectFolder = SelectedId();
  close();
}

void TProjectsForm::miProjectMoveClick() {
  const TEnumFolder* node = TreeProxy()->GetSelected();
  if (!node) return;
  if (node->Kind != fkProject && node->Kind != fkFolder) {
    ErrorBox(fmt::sprintf("Cannot move \"%s\" - this item cannot be moved", node->Name));
    return;
  }
  TMoveFolderForm dialog(Client(), Hub(), this);
  // The dialog gets its own copy of the function, wrapped so that a new folder can be made while
  // choosing the target. With none bound, the move dialog is simply not given one.
  if (const auto& folderName = Dialogs().FolderName)
    dialog.SetCreateFolderDialog([this, folderName](int32_t parentId, std::string& name) {
      return folderName(this, parentId, 0, {}, name);
    });
  dialog.SetFolder(node->Id);
  dialog.Execute();
}

void TProjectsForm::miProjectPropertiesClick() {
  if (const TEnumFolder* node = TreeProxy()->GetSelected()) EditFolderNodeProperties(this, Client(), Dialogs(), *node);
}

void TProjectsForm::miProjectDeleteClick() {
  if (const TEnumFolder* node = TreeProxy()->GetSelected()) DeleteFolderNode(Client(), *node);
}

void TProjectsForm::btnSendClick() {
  const TEnumFolder* node = TreeProxy()->GetSelected();
  // Only a project or a scrapbook can be exported; other kinds, and no selection, stop here.
  if (!node || (node->Kind != fkProject && node->Kind != fkScrapbook)) {
    ErrorBox("Select a project to export");
    return;
  }
  // Two gates follow each other: the tree's own enabled state, answered with a plain box, and then
  // the export right, answered with an error code and the name of the missing privilege.
  if (!TreeProxy()->IsSelectedEnabled()) {
    ErrorBox("Exporting this folder requires additional rights.  See your administrator");
    return;
  }
  TBrowserClient& client = Client();
  // The export dialog and the export itself work with the id alone; the node is not read once the
  // dialog has opened.
  const int32_t id = node->Id;
  if (!client.Permissions.HasRight(client.GetUserId(), id, pcExport, prModify)) {
    DoError(kExportRight, 0, PrivilegeText("Export", "modify", node->Name));
    return;
  }
  IProjectsServices& services = ProjectsServices();
  TExportAnswers answers;
  if (!services.EditExport(this, client, id, fSmtpServer ? fSmtpServer() : std::string(), answers)) return;
  const uint32_t flags = ExportFlags(answers);
  // A password typed for an export that is not encrypted after all is dropped here and not passed
  // on.
  const std::string password = answers.Encrypted ? answers.Password : std::string();
  if (answers.ToEmail)
    services.ExportProjectToEmail(client, id, flags, 0, password);
  else
    services.ExportProjectToFile(client, id, flags, answers.FileName, 0, password);
}

// ---- the lists' commands

void TProjectsForm::btnAddClick() {
  // The selected tree node is the project the listed items come from; the open project is where
  // they go. An unbound category dialog makes the chooser return false, which cancels the command.
  AddItemsToOpenProject(Client(), NodeList()->GetSelectedList(), SelectedId(),
                        [this](int32_t projectId, int32_t& categoryId, std::string& categoryName) {
                          const auto& choose = Dialogs().TransferCategory;
                          return choose && choose(this, projectId, categoryId, categoryName);
                        });
}

void TProjectsForm::btnDeleteClick() { DeleteOpenProjectItems(Client(), OpenProjectList()->GetSelectedList()); }

void TProjectsForm::rvOpenProjectKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // KeypadModifier is left out of the mask, so Delete on the number pad works too, while
  // Shift+Delete does nothing.
  if (key == Qt::Key_Delete && (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0)
    btnDeleteClick();
}

// Shown again while a check it started still runs: the button stops it.
void TProjectsForm::ShowCheckCaption() {
  ILinkChecker* checker = ProjectsServices().LinkChecker();
  // Only the busy state is written here; the idle caption comes back through the callback or the
  // stop in btnVerifyClick.
  if (checker && checker->Busy()) btnVerify->setText(kStopCheckCaption);
}

void TProjectsForm::btnVerifyClick() {
  ILinkChecker* checker = ProjectsServices().LinkChecker();
  if (!checker) return;
  // One button does both jobs: while a check runs, a click only stops it and never starts another.
  if (checker->Busy()) {
    checker->Stop();
    btnVerify->setText(kCheckCaption);
    return;
  }
  // The callback holds this window, so the flag on the next line has to go with it: the destructor
  // reads it to know that the callback must be cleared.
  checker->SetOnDone([this] { btnVerify->setText(kCheckCaption); });
  fCommands->CheckerCallbackSet = true;
  // Copies and not pointers, so the checker's input does not depend on the project's list keeping
  // these records. Other kinds are passed over: 3 bookmarks and 2 snippets give 3 entries.
  std::vector<TEnumBookmark> bookmarks;
  for (const TProjectRecord& record : OpenProjectList()->GetSelectedList())
    if (auto* const* bookmark = std::get_if<const TEnumBookmark*>(&record)) bookmarks.push_back(**bookmark);
  if (bookmarks.empty()) {
    MessageDlg("Select bookmarks to check", TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  // On false the caption stays as it was, since there is nothing to stop.
  if (checker->CheckBookmarks(Client().CurrentProjectId, bookmarks)) btnVerify->setText(kStopCheckCaption);
}

void TProjectsForm::miProjectsOpenClick() { OpenNodeListItem(Hub(), NodeList()->GetSelected(), TItemOpen::Current); }

void TProjectsForm::miProjectsOpenNewWindowClick() {
  const TProjectRecord record = NodeList()->GetSelected();
  // A snippet or resource is ignored here; a snippet's source page has its own command below.
  if (std::holds_alternative<const TEnumBookmark*>(record)) OpenNodeListItem(Hub(), record, TItemOpen::NewWindow);
}

void TProjectsForm::miProjectsOpenSnippetSourceClick() {
  const TProjectRecord record = NodeList()->GetSelected();
  if (std::holds_alternative<const TEnumSnippet*>(record)) OpenNodeListItem(Hub(), record, TItemOpen::NewWindow);
}

void TProjectsForm::miOpenProjectsOpenClick() {
  OpenOpenProjectItem(Hub(), Client(), OpenProjectList()->GetSelected(), TItemOpen::Current);
}

void TProjectsForm::miOpenProjectsOpenNewWindowClick() {
  OpenOpenProjectItem(Hub(), Client(), OpenProjectList()->GetSelected(), TItemOpen::NewWindow);
}

void TProjectsForm::miOpenSourceProjectClick() {
  // On a group line the group's first record stands for the whole group.
  const TProjectRecord record = NodeList()->RowRecord(CurrentOrGroupFirst(*rvProjects));
  int32_t source = 0;
  if (auto* const* bookmark = std::get_if<const TEnumBookmark*>(&record))
    source = SourceProjectOf(**bookmark);
  else if (auto* const* snippet = std::get_if<const TEnumSnippet*>(&record))
    source = SourceProjectOf(**snippet);
  else if (auto* const* resource = std::get_if<const TEnumResource*>(&record))
    source = SourceProjectOf(**resource);
  // A source of 0, or a project that is not in the user's folder tree, ends the command without a
  // message.
  const TEnumFolder* project = source > 0 ? Client().Folders.FindById(source) : nullptr;
  if (!project) return;
  // The name is read before the box opens and only the id after it. The event carries its sub-code
  // above the low byte: 0x82 << 8 adds 0x8200 to chProjectOpen.
  if (MessageDlg(fmt::sprintf("Open project '%s'", project->Name), TMsgDlgType::Confirmation,
                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    Hub().PostFrom(this, chProjectOpen + (kOpenProjectChange << 8), source, {});
}

void TProjectsForm::miOpenProjectsSaveAsClick() {
  const TProjectRecord record = OpenProjectList()->GetSelected();
  auto* const* resource = std::get_if<const TEnumResource*>(&record);
  const auto& chooseFile = Dialogs().SaveFileName;
  if (!resource || !chooseFile) return;
  // A full copy, because the save dialog runs an event loop in which the list may free the record
  // that the download still needs.
  const TEnumResource saved = **resource;
  // The user's documents, not the program's folder; and a name from the
  // server only as a plain base name.
  const std::string folder = DocumentsFolder();
  // AddedFileName is preferred, and the record's FileName serves when that is empty. Either one
  // passes through SafeBaseName, so no folder part reaches the dialog.
  const std::string proposed = SafeBaseName(AddedFileName(saved).empty() ? saved.FileName : AddedFileName(saved));
  std::string path;
  if (!chooseFile(this, "Save Resource As...", folder, proposed, path)) return;
  ProjectsServices().DownloadToFile(Client(), Client().CurrentProjectId, saved, path);
}
