// What the pane operations of every kind share: the open project and the
// Scrapbook, rights and author lock, the questions, the modal bracket and
// the dialogs that are the same for all kinds.
#include "browser/operations/WindowPaneOperations.h"

#include <fmt/format.h>

#include <cmath>

#include "browser/operations/ItemTransferDialog.h"
#include "browser/panes/ProjectSide.h"
#include "browser/services/MainWindow.h"
#include "browser/services/WindowLogic.h"
#include "browser/session/ModalBracket.h"
#include "browser/session/SessionPorts.h"
#include "browser/viewer/FHtmlViewer.h"
#include "collab/FToDoTask.h"
#include "core/AccessWeek.h"
#include "core/ErrorRec.h"
#include "core/TextUtils.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/FProjectCategories.h"
#include "workspace/PrivilegeText.h"

// The window and the project side are held by reference and must outlive this object. The clock
// starts as the real UTC time and stays so unless SetClock replaces it.
TPaneOperations::TPaneOperations(IMainWindow& window, TProjectSide& side)
    : fWindow(window), fSide(side), fClock(NowUTC) {}

TPaneOperations::~TPaneOperations() = default;

int32_t TPaneOperations::OtherProject() const { return fWindow.OtherProject(); }

// ---- what the callers pass ---------------------------------------------------------

const TEnumProject* TPaneOperations::CurrentProject() const { return fSide.Switch.OpenProject(); }

const TEnumProject* TPaneOperations::ScrapbookProject() const {
  const TBrowserClient* client = Client();
  if (!client || client->User.ScrapbookFolderId <= 0) return nullptr;
  const int32_t id = client->User.ScrapbookFolderId;
  if (const TEnumProject* record = client->Projects.FindProject(id)) return record;
  // The Scrapbook is seldom opened: its folder node says what the commands need.
  const TEnumFolder* folder = client->Folders.FindById(id);
  if (!folder) return nullptr;
  fScrapbookStandIn = std::make_unique<TEnumProject>();
  fScrapbookStandIn->Id = id;
  fScrapbookStandIn->Name = folder->Name;
  fScrapbookStandIn->Kind = folder->Kind;
  fScrapbookStandIn->Flags = folder->Flags;
  fScrapbookStandIn->OwnerId = folder->OwnerId;
  return fScrapbookStandIn.get();
}

const TProjectCategories* TPaneOperations::CurrentCategories() const { return fSide.Switch.Lists().Categories; }

// Returns 0 without a client, which AddUrlTask treats as no project.
int32_t TPaneOperations::CommunityProjectId() const {
  const TBrowserClient* client = Client();
  return client ? static_cast<int32_t>(client->ServerConfig.CommunityFolderId) : 0;
}

// ---- opening -------------------------------------------------------------------------

void TPaneOperations::OpenUrlInMode(int mode, const std::string& url, uint8_t siteType) {
  // The range is tested before the mode is narrowed to a byte below; without that, -1 would reach
  // the viewer as 255.
  if (mode < 0 || mode > 2 || !fWindow.Viewer()) return;
  fWindow.Viewer()->GoUrl(url, static_cast<uint8_t>(mode), siteType);
}

// ---- shared checks ------------------------------------------------------------------

TBrowserClient* TPaneOperations::Client() const { return fWindow.Client(); }

void TPaneOperations::AddUrlTask(int32_t projectId, const std::string& url) const {
  if (TBrowserClient* client = Client(); client && projectId > 0) AddToDoTask(*client, projectId, url, true, {}, 0);
}

int32_t TPaneOperations::UserId() const { return Client() ? Client()->GetUserId() : 0; }

// 0 stands for no open project, so callers test for a value above 0.
int32_t TPaneOperations::OpenProjectId() const {
  const TEnumProject* project = CurrentProject();
  return project ? project->Id : 0;
}

std::string TPaneOperations::OpenProjectName() const {
  const TEnumProject* project = CurrentProject();
  return project ? project->Name : std::string();
}

// The right is judged in the open project, not in the one an item may belong to; DeleteOwnedItems
// therefore asks the permissions itself with its own project. Without a client the answer is no.
bool TPaneOperations::HasRight(uint8_t category, uint8_t right) const {
  const TBrowserClient* client = Client();
  return client && client->Permissions.HasRight(client->GetUserId(), OpenProjectId(), category, right);
}

// Tests and reports in one step: on false the user has already been told, so callers just return.
bool TPaneOperations::RightOrError(uint8_t category, uint8_t right, uint16_t code, const char* kind,
                                   const char* rightWord) const {
  if (HasRight(category, right)) return true;
  DoError(code, 0, PrivilegeText(kind, rightWord, OpenProjectName()));
  return false;
}

bool TPaneOperations::DeletesPermanently(const TEnumProject& project) const {
  const TBrowserClient* client = Client();
  return (client && client->IsAdministrator()) || IsPersonalProject(project);
}

// Three things must hold for the lock to bite: the project has the flag, the user did not create
// the item, and the user is not the project's author. With the flag on and user 7, an item by 5 in
// a project by 9 is locked; in a project by 7 it is not.
bool TPaneOperations::LockedAgainst(const TEnumProject& project, int32_t creator) const {
  const int32_t user = UserId();
  return (project.Flags & pfAuthorLock) != 0 && creator != user && ProjectAuthor(project) != user;
}

bool TPaneOperations::ChooseTransfer(const seam::TItemTransferSetup& setup,
                                     seam::TItemTransferChoice& choice) const {
  TBrowserClient* client = Client();
  return client && RunItemTransferDialog(*client, setup, choice);
}

void TPaneOperations::InModalBracket(const std::function<void()>& work) const {
  // The bracket lasts for this scope, so it also ends if the work throws. The cast gives null when
  // the window's logic is no ISessionWindow, and the bracket is then made with null.
  TModalBracket modal(dynamic_cast<ISessionWindow*>(&fWindow.Logic()));
  work();
}

void TPaneOperations::ShowProjectCategories(int32_t projectId) const {
  if (TBrowserClient* client = Client(); client && projectId > 0)
    TProjectCategoriesForm::ShowForProject(*client, DialogOwner(), projectId);
}

// The clock is read once, so both terms share the same instant and the difference is the pure
// offset: two hours ahead of UTC gives 2/24, about 0.083 days.
double TPaneOperations::LocalUtcOffset() const {
  const double now = fClock();
  return UTCToLocal(now) - now;
}

// Any answer but OK counts as a refusal.
bool TPaneOperations::Confirmed(const std::string& question) {
  return MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool TPaneOperations::ConfirmedYes(const std::string& question) {
  return MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TPaneOperations::Information(const std::string& text) {
  MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok);
}

void TPaneOperations::ErrorBox(const std::string& text) { MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok); }

// ---- category and project transfers ---------------------------------------------

void TPaneOperations::ChangeCategory(TCategorisedKind kind, int32_t categoryId, int32_t projectId,
                                     const std::vector<TCategorisedItem>& items,
                                     const TProjectCategories* categories) {
  TBrowserClient* client = Client();
  if (!client) return;
  std::string categoryName;
  // For a category already known the name stays empty. When it has to be asked for, the dialog
  // fills in both the id and the name, and a cancel leaves before anything is changed. A null list
  // falls back on the open project's, and without either there is no dialog.
  if (categoryId == kAskForCategory) {
    if (!categories) categories = CurrentCategories();
    if (!categories || !SelectProjectTransferCategory(DialogOwner(), *client, projectId, categoryId, categoryName))
      return;
  }
  ChangeItemsCategory(*client, kind, projectId, items, categoryId, categoryName);
}

void TPaneOperations::TransferToProject(const seam::TItemTransferSetup& setup, const std::vector<int32_t>& ids,
                                        TCategorisedKind kind) {
  TBrowserClient* client = Client();
  seam::TItemTransferChoice choice;
  if (!client || ids.empty() || !ChooseTransfer(setup, choice)) return;
  // A negative category is a new one: it travels by the name typed.
  const std::string categoryName = choice.CategoryId < 0 ? Trim(choice.CategoryName) : std::string();
  // Mode 1 copies and 2 moves.
  const int32_t mode = choice.Copy ? 1 : 2;
  std::string packed;
  // The ids are packed into one string, so the whole selection travels in a single request.
  for (int32_t id : ids) AppendPackedId(packed, id);
  const int32_t source = setup.SourceProjectId;
  // The three requests take the same arguments in the same order and differ in the kind of item
  // alone.
  switch (kind) {
    case TCategorisedKind::Bookmarks:
      client->BookmarkTransfer(source, choice.DestProjectId, mode, categoryName, packed, choice.CategoryId);
      break;
    case TCategorisedKind::Resources:
      client->ResourceTransfer(source, choice.DestProjectId, mode, categoryName, packed, choice.CategoryId);
      break;
    case TCategorisedKind::Snippets:
      client->SnippetTransfer(source, choice.DestProjectId, mode, categoryName, packed, choice.CategoryId);
      break;
  }
}

// ---- deleting bookmarks and snippets ---------------------------------------------

void TPaneOperations::DeleteOwnedItems(const TEnumProject* project, const std::vector<TOwnedItem>& items,
                                       const TDeleteKind& kind) {
  TBrowserClient* client = Client();
  if (!project || !client) return;
  // The right is asked for in the items' own project, which need not be the open one, and the
  // refusal names that project.
  if (!client->Permissions.CanDelete(UserId(), project->Id, kind.RightsCategory)) {
    DoError(kind.RefusalCode, 0, PrivilegeText(kind.RightKind, "delete", project->Name));
    return;
  }
  if (items.empty()) return;
  // The project's record may go in the question's loop: what is needed of it is read first.
  const int32_t projectId = project->Id;
  const bool permanent = DeletesPermanently(*project);
  std::string ids;
  size_t locked = 0;
  // Sorts the items before the question is asked: ids the lock lets through are packed, the others
  // only counted. Of 5 items with 2 locked, the question says 5, the request carries 3 ids and the
  // closing message says 2.
  for (const TOwnedItem& item : items) {
    if (LockedAgainst(*project, item.CreatorId))
      ++locked;
    else
      AppendPackedId(ids, item.Id);
  }
  // Marks the session before the question, so the check after it can tell whether the connection
  // outlived the box.
  const TSessionMark session(*client);
  if (!Confirmed(fmt::format("{} {} {}(s) ?", permanent ? "Permanently delete" : "Delete", items.size(), kind.Noun)))
    return;
  // Must come before the client is used again, since the pointer was fetched before the question's
  // loop ran.
  if (!session.Lasts()) return TellConnectionLost();
  const uint8_t mode = permanent ? 2 : 1;
  // A request naming nothing would only cost the server a turn.
  if (!ids.empty()) {
    // Two kinds are told apart here: whatever is not pcSnippets goes out as a bookmark delete, so
    // a third kind would need a branch of its own.
    if (kind.RightsCategory == pcSnippets)
      client->SnippetDelete(projectId, ids, mode);
    else
      client->BookmarkDeletePend(projectId, ids, mode);
  }
  // Told last, and also when every item was locked and no request was sent.
  if (locked > 0)
    Information(fmt::format("{} {}s are author locked - you must be the creator of these {}s to delete", locked,
                            kind.Noun, kind.Noun));
}
