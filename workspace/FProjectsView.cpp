// The projects window at work: the tree's access filter and selection, the
// delayed status request, the node and open-project lists, the preview
// pages and the hub events that keep all of them current.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <variant>

#include "core/ColumnListProps.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/BriefcaseList.h"
#include "core/records/ProjectRecords.h"
#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicatedCollection.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "ui/adapters/ReportView.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/forms/FColumnEditor.h"
#include "ui/forms/WindowHelpers.h"
#include "ui/forms/WindowTimers.h"
#include "web/tab/CWebBrowser2.h"
#include "workspace/FProjects.h"
#include "workspace/ProjectPreviewPages.h"
#include "workspace/ProjectsSeams.h"

namespace projects_view {

// Rights categories of a project the window asks about.
constexpr uint8_t kProjectAccess = 0;
// ProjectsHook and the list loading aside, these are checked one by one in LoadContents, so a user
// may see a project's bookmarks and still get no snippets or resources.
constexpr uint8_t kBookmarkRights = 2;
constexpr uint8_t kResourceRights = 3;
constexpr uint8_t kSnippetRights = 4;

// The server answers status requests from this protocol on.
constexpr uint16_t kLastServerWithoutStatus = 7;

// The GUI texts the two lists' column layouts are kept in.
constexpr int32_t kNodeListColumnsText = 7;
// ChooseColumns stores each list's layout under its own text number, so changing the columns of
// one list leaves the other's saved layout alone.
constexpr int32_t kOpenListColumnsText = 8;

constexpr uint16_t kZoomFailed = 5041;

// Takes bits 8 to 15 and drops the rest, so a code ending in 0x8200 gives 0x82. Handlers that
// compare with ccUpdate or ccDelete mask with 0xFF00 instead and keep the bits in place; the two
// forms must not be mixed.
int32_t SubCode(int32_t code) { return (code >> 8) & 0xFF; }

// A single "&" in a label marks an accelerator key and would vanish from the text. "R&D" becomes
// "R&&D", which a label shows as "R&D". Apply it once only, since a second pass would double the
// marks again.
std::string DoubledAmpersands(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

// Expects UTF-8, and a path whose ampersands are already doubled. An empty path clears the label.
void SetPathCaption(TEllipsisLabel* label, const std::string& path) { label->SetCaption(QString::fromStdString(path)); }

// The node kinds with lists of their own (and a path the window names).
bool HoldsContents(int32_t type) {
  // LoadContents fills lists for these kinds only. The roots, the briefcase, home and personal
  // nodes, topics and the "nothing selected" type -1 all fall to the default.
  switch (type) {
    case TProjectsForm::ntProject:
    case TProjectsForm::ntSearchResults:
    case TProjectsForm::ntScrapbook:
    case TProjectsForm::ntCommunity:
      return true;
    default:
      return false;
  }
}

}  // namespace projects_view


// ---- wiring ---------------------------------------------------------------------

void TProjectsForm::Connect() {
  // Qt sends this signal for a current item set from code as well as for a click, so both kinds of
  // selection go through tvProjectsChange.
  connect(tvProjects, &QTreeWidget::currentItemChanged, this, [this] { tvProjectsChange(); });
  connect(tvProjects, &QTreeWidget::itemDoubleClicked, this, [this] { btnOpenClick(); });
  connect(rvProjects, &QAbstractItemView::clicked, this, [this] { rvProjectsClick(); });
  connect(rvOpenProject, &QAbstractItemView::clicked, this, [this] { rvOpenProjectClick(); });
  connect(rvProjects, &QAbstractItemView::doubleClicked, this, [this] { miProjectsOpenClick(); });
  connect(rvOpenProject, &QAbstractItemView::doubleClicked, this, [this] { miOpenProjectsOpenClick(); });
  connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
  connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
  connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
  connect(btnSearchStop, &QPushButton::clicked, this, [this] { btnSearchStopClick(); });
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnVerify, &QPushButton::clicked, this, [this] { btnVerifyClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  BindHelpButton(btnHelp);
  connect(btnBrowserExpand, &QToolButton::clicked, this, [this] { btnBrowserExpandClick(); });
  // Both buttons share one toggle. btnBrowserExpandClick shows just the one that fits the present
  // state, so each click reverses the last.
  connect(btnBrowserCollapse, &QToolButton::clicked, this, [this] { btnBrowserExpandClick(); });
  // Menus.
  connect(miProjectsOpen, &QAction::triggered, this, [this] { miProjectsOpenClick(); });
  connect(miProjectsOpenNewWindow, &QAction::triggered, this, [this] { miProjectsOpenNewWindowClick(); });
  connect(miProjectsOpenSnippetSource, &QAction::triggered, this, [this] { miProjectsOpenSnippetSourceClick(); });
  connect(miOpenSourceProject, &QAction::triggered, this, [this] { miOpenSourceProjectClick(); });
  connect(miProjectsAddToOpenProject, &QAction::triggered, this, [this] { btnAddClick(); });
  connect(miOpenProjectsOpen, &QAction::triggered, this, [this] { miOpenProjectsOpenClick(); });
  connect(miOpenProjectsOpenNewWindow, &QAction::triggered, this, [this] { miOpenProjectsOpenNewWindowClick(); });
  connect(miOpenProjectsSaveAs, &QAction::triggered, this, [this] { miOpenProjectsSaveAsClick(); });
  connect(miProjectOpen, &QAction::triggered, this, [this] { btnOpenClick(); });
  connect(miProjectNewFolder, &QAction::triggered, this, [this] { miProjectNewFolderClick(); });
  connect(miProjectNewProject, &QAction::triggered, this, [this] { miProjectNewProjectClick(); });
  connect(miProjectMove, &QAction::triggered, this, [this] { miProjectMoveClick(); });
  connect(miProjectDelete, &QAction::triggered, this, [this] { miProjectDeleteClick(); });
  connect(miProjectProperties, &QAction::triggered, this, [this] { miProjectPropertiesClick(); });
  // The list is looked up when the action fires, not when the connection is made, and a list that
  // does not exist leaves the clipboard as it was.
  auto copy = [this](bool openProjectList) {
    TProjectSearchRVProxy* list = openProjectList ? fOpenList.get() : fNodeList.get();
    if (list) QApplication::clipboard()->setText(QString::fromStdString(list->GetSelectionText()));
  };
  connect(miProjectsCopy, &QAction::triggered, this, [copy] { copy(false); });
  connect(miOpenProjectsCopy, &QAction::triggered, this, [copy] { copy(true); });
  connect(miProjectsSelectAll, &QAction::triggered, this, [this] { if (fNodeList) fNodeList->SelectAll(); });
  connect(miOpenProjectsSelectAll, &QAction::triggered, this, [this] { if (fOpenList) fOpenList->SelectAll(); });
  // Popups: each control asks its menu's handler first.
  for (QWidget* control : {static_cast<QWidget*>(tvProjects), static_cast<QWidget*>(rvProjects),
                           static_cast<QWidget*>(rvOpenProject)})
    control->setContextMenuPolicy(Qt::CustomContextMenu);
  // The handler must run before the popup, because it sets the state of the menu's items for the
  // node under selection. The position is in viewport coordinates, which is why the viewport and
  // not the tree is handed to PopupAt.
  connect(tvProjects, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    menuProjectTreeviewPopup();
    PopupAt(menuProjectTreeview, tvProjects->viewport(), pos);
  });
  connect(rvProjects, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    menuProjectsPopup();
    PopupAt(menuProjects, rvProjects->viewport(), pos);
  });
  connect(rvOpenProject, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    menuOpenProjectsPopup();
    PopupAt(menuOpenProjects, rvOpenProject->viewport(), pos);
  });
  // The list handles its own key presses, so Delete has to be caught in eventFilter before the
  // list sees it.
  rvOpenProject->installEventFilter(this);
}

void TProjectsForm::PopupAt(QMenu* menu, QWidget* control, const QPoint& pos) {
  // popup() returns at once and the chosen action arrives later through its triggered signal, so
  // nothing after this call may count on a choice having been made.
  menu->popup(control->mapToGlobal(pos));
}

// Handlers added with AddHook2 also receive the sender, which ItemsHook, FolderTreeHook and
// BriefcaseHook compare with the client's collections. A handler added here needs its counterpart
// in Unsubscribe, with the matching RemoveHook or RemoveHook2.
void TProjectsForm::Subscribe() {
  fHub->AddHook(chProjectSearch, this, &TProjectsForm::ProjectSearchHook);
  fHub->AddHook(chFolderStatus, this, &TProjectsForm::FolderStatusHook);
  fHub->AddHook(chUserGUI, this, &TProjectsForm::FontSizeHook);
  fHub->AddHook2(chFolders, this, &TProjectsForm::NewFolderHook);
  // One handler serves all three kinds of record. It tells them apart by the sender, not by the
  // id.
  for (int32_t id : {hidSnippets, hidResources, hidBookmarks}) fHub->AddHook2(id, this, &TProjectsForm::ItemsHook);
  fHub->AddHook(hkProjectChanged, this, &TProjectsForm::ProjectChangedHook);
  fHub->AddHook2(hidFolders, this, &TProjectsForm::FolderTreeHook);
  fHub->AddHook(hidProjects, this, &TProjectsForm::ProjectsHook);
  fHub->AddHook(hkAppMinimize, this, &TProjectsForm::AppMinimizeHook);
  fHub->AddHook2(hkNetworkSearch, this, &TProjectsForm::NetworkSearchHook);
  fHub->AddHook2(hidBriefcase, this, &TProjectsForm::BriefcaseHook);
}

// The hub outlives the window, so a handler left behind would be called on a destroyed object.
void TProjectsForm::Unsubscribe() {
  fHub->RemoveHook(this, &TProjectsForm::ProjectSearchHook);
  fHub->RemoveHook(this, &TProjectsForm::FolderStatusHook);
  fHub->RemoveHook(this, &TProjectsForm::FontSizeHook);
  fHub->RemoveHook2(this, &TProjectsForm::NewFolderHook);
  fHub->RemoveHook2(this, &TProjectsForm::ItemsHook);
  fHub->RemoveHook(this, &TProjectsForm::ProjectChangedHook);
  fHub->RemoveHook2(this, &TProjectsForm::FolderTreeHook);
  fHub->RemoveHook(this, &TProjectsForm::ProjectsHook);
  fHub->RemoveHook(this, &TProjectsForm::AppMinimizeHook);
  fHub->RemoveHook2(this, &TProjectsForm::NetworkSearchHook);
  fHub->RemoveHook2(this, &TProjectsForm::BriefcaseHook);
}

// ---- the window's own events ----------------------------------------------------

void TProjectsForm::showEvent(QShowEvent* event) {
  // The main window reads this folder when the window closes. Without the reset, a request from an
  // earlier showing would be read again after a showing in which the user asked for nothing.
  NewProjectFolder = 0;
  ShowCheckCaption();
  TBaseForm::showEvent(event);
  PlaceSplitter();
}

void TProjectsForm::closeEvent(QCloseEvent* event) { TBaseForm::closeEvent(event); }

bool TProjectsForm::event(QEvent* event) { return TBaseForm::event(event); }

bool TProjectsForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rvOpenProject && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Only Delete is taken, and returning true keeps it from the list. The modifiers go along so
    // that the command can tell the key combinations apart; other keys take the normal path.
    if (key->key() == Qt::Key_Delete) {
      rvOpenProjectKeyDown(key->key(), key->modifiers());
      return true;
    }
  }
  return TBaseForm::eventFilter(watched, event);
}

void TProjectsForm::btnCloseClick() { close(); }

void TProjectsForm::SetStatusText(const std::string& text) {
  // No timeout is given, so the text stays until another message replaces it.
  statusBar->showMessage(QString::fromStdString(text));
}

// ---- the tree -------------------------------------------------------------------

int32_t TProjectsForm::AccessFilter(const TEnumFolder& folder) const {
  const int32_t user = fClient->GetUserId();
  // The owner is looked up from the parent, so it tells in whose branch the node hangs; 0 stands
  // for the shared branch. For user 12, a project below home 12 is selectable at once, one below
  // home 30 is only a carrier, and one with home 0 goes on to the rights check.
  const int32_t home = fClient->Folders.GetHomeUserId(folder.ParentId);
  // The switch settles how the tree shows a node: top nodes stay visible but grey, and kinds not
  // listed here become carriers.
  switch (folder.Kind) {
    case fkTop0:
    case fkTop1:
      return fsGrey;
    case fkBriefcase:
    case fkPersonal:
    case fkFolder:
    case fkProject:
    case fkScrapbook: {
      // The own branch needs no rights check. This test comes first, so the permissions are asked
      // only for nodes that belong to no user.
      if (home == user) return fsSelectable;
      if (home != 0) return fsCarrier;
      // The shared branch: a project needs the right to change it, a folder to see it.
      const bool project = folder.Kind == fkProject || folder.Kind == fkScrapbook;
      // Scrapbooks count as projects here. A user who may view a shared project but not change it
      // gets a carrier, while a shared folder needs only the right to view.
      const bool allowed = project ? fClient->Permissions.CanModify(user, folder.Id, projects_view::kProjectAccess)
                                   : fClient->Permissions.CanView(user, folder.Id, projects_view::kProjectAccess);
      return allowed ? fsSelectable : fsCarrier;
    }
    case fkSearchResults:
      // The user's own search results are shown grey, not selectable; those of other users are
      // carriers.
      return home == user ? fsGrey : fsCarrier;
    default:
      return fsCarrier;
  }
}

void TProjectsForm::SelectFolder(int32_t folderId) {
  // Does nothing before the tree proxy is made.
  if (fTreeProxy) fTreeProxy->SelectFolder(folderId);
}

// The fallback selection when the selected project or briefcase item is deleted, used by
// ProjectsHook and BriefcaseHook.
void TProjectsForm::SelectScrapbook() { SelectFolder(fClient->User.ScrapbookFolderId); }

std::string TProjectsForm::NodePath(int32_t id) const { return projects_view::DoubledAmpersands(fClient->Folders.GetPath(id)); }

// Runs in two stages. The captions, list modes and buttons change at once, while the status
// request and the lists wait for StatusTimerTick, so that walking through the tree does not load
// every node passed. ItemsHook also calls it directly to start the selected node afresh.
void TProjectsForm::tvProjectsChange() {
  // The selection is reset before the node is read, so a tree without a selected node leaves id 0
  // and type -1, which the other handlers take as "nothing selected".
  fRemembered = nullptr;
  fSelectedId = 0;
  fSelectedType = -1;
  const TEnumFolder* node = fTreeProxy ? fTreeProxy->GetSelected() : nullptr;
  if (!node) return;
  fSelectedId = node->Id;
  fSelectedType = node->Kind;
  // The path names the node at once (a double-click opens it at once too);
  // only its lists and status wait for the selection to rest.
  projects_view::SetPathCaption(txtProject, projects_view::HoldsContents(fSelectedType) ? NodePath(fSelectedId) : std::string());
  // Search results also hold pages nobody bookmarked, and their own keywords.
  const bool results = fSelectedType == ntSearchResults;
  // Both ways are set on each change, because the same list proxy serves all nodes and would
  // otherwise keep the search-result settings for the next project.
  fNodeList->ShowUnbookmarked = results;
  fNodeList->SetAltKeywords(results ? 1 : 0);
  fNodeList->SetCategoryCaption(results ? std::string() : std::string("Category"));
  miOpenSourceProject->setVisible(results);
  // The new id is taken now and not when the timer fires. A late reply about the node selected
  // before then no longer matches in FolderStatusHook and cannot put its page over the new node
  // during the delay.
  fStatusRequestId = NextRequestId();
  fTimers->Set(kStatusTimer, kStatusDelayMs);
  // Search results and communities have lists but cannot be opened. A project must also be enabled
  // in the tree, so one that is shown grey leaves the buttons and the menu item off.
  const bool opens = (fSelectedType == ntProject || fSelectedType == ntScrapbook) && fTreeProxy->IsSelectedEnabled();
  btnOpen->setEnabled(opens);
  btnSend->setEnabled(opens);
  miProjectOpen->setEnabled(opens);
}

void TProjectsForm::StatusTimerTick(uintptr_t id) {
  if (id != kStatusTimer) return;
  // Killing the timer first makes it fire once per selection; otherwise the node would be
  // requested and reloaded at every interval.
  fTimers->Kill(id);
  RequestStatus();
  LoadContents();
}

// The reply comes back through FolderStatusHook carrying this id, so fStatusRequestId must be set
// before the call.
void TProjectsForm::RequestStatus() { fClient->ProjectGetStatus(fStatusRequestId, fSelectedId); }

// For changes to the node already selected, where no delay is wanted. A fresh id is needed because
// ShowPage sets the old one to 0 as soon as a page is queued.
void TProjectsForm::RequestStatusNow() {
  fStatusRequestId = NextRequestId();
  RequestStatus();
}

void TProjectsForm::LoadContents() {
  // The old replicas must go back before the Acquire calls overwrite the pointers that hold them.
  // For a node without contents this is all that happens, and the lists stay empty.
  ReleaseContents();
  if (!projects_view::HoldsContents(fSelectedType)) return;
  TBrowserClient& c = *fClient;
  const int32_t user = c.GetUserId();
  // The categories need no right of their own here. The three record kinds below are each acquired
  // only if the user may view them.
  c.Categories.Acquire(fSelectedId, fNodeCategories);
  fNodeList->SetCategories(fNodeCategories);
  if (c.Permissions.CanView(user, fSelectedId, projects_view::kBookmarkRights)) {
    c.Bookmarks.Acquire(fSelectedId, fNodeBookmarks);
    fNodeList->SetBookmarks(fNodeBookmarks);
  }
  if (c.Permissions.CanView(user, fSelectedId, projects_view::kSnippetRights)) {
    c.Snippets.Acquire(fSelectedId, 0, fNodeSnippets);
    fNodeList->SetSnippets(fNodeSnippets);
  }
  if (c.Permissions.CanView(user, fSelectedId, projects_view::kResourceRights)) {
    c.Resources.Acquire(fSelectedId, fNodeResources);
    fNodeList->SetResources(fNodeResources);
  }
  // ReleaseContents has cleared the label that tvProjectsChange filled, so the path must be set
  // again.
  projects_view::SetPathCaption(txtProject, NodePath(fSelectedId));
}

// Takes the node list off the replicas first and releases them after. In the other order the list
// would still point at collections the window no longer holds.
void TProjectsForm::ReleaseContents() {
  projects_view::SetPathCaption(txtProject, {});
  // The list may not exist yet or any more, but the replicas are released either way.
  if (fNodeList) {
    fNodeList->SetBookmarks(nullptr);
    fNodeList->SetSnippets(nullptr);
    fNodeList->SetResources(nullptr);
    fNodeList->SetCategories(nullptr);
  }
  TBrowserClient& c = *fClient;
  c.Bookmarks.Release(fNodeBookmarks);
  c.Snippets.Release(fNodeSnippets);
  c.Resources.Release(fNodeResources);
  c.Categories.Release(fNodeCategories);
}

void TProjectsForm::btnOpenClick() {
  // A double-click reaches this method for every kind of node, without passing the button and its
  // enabled state, so the type is checked again.
  if (fSelectedType != ntProject && fSelectedType != ntScrapbook) return;
  // The main window opens it (and says so); the window only asks.
  fHub->PostFrom(this, chProjectOpen | 0x8200, fSelectedId, {});
}

// ---- the preview ----------------------------------------------------------------

void TProjectsForm::ShowPage(const std::string& html) {
  // The first page queued wins. A second one asked for before the posted message is handled is
  // dropped, not put in its place.
  if (!fWaitingPage.empty()) return;
  // A status reply to an earlier request no longer replaces this page.
  fStatusRequestId = 0;
  if (WebBrowser1) WebBrowser1->Host().Stop();
  // The text is stored before the message is posted, since WriteWaitingPage takes it from here.
  fWaitingPage = html;
  // If the post fails, no message will come to empty the field. Left filled, it would make every
  // later call return at the first test and the preview would never change again.
  if (!PostMsg(fMessages->Handle(), kShowPageMessage)) fWaitingPage.clear();
}

void TProjectsForm::WriteWaitingPage() {
  // The page is moved out and the field cleared before loading, so a page asked for during the
  // load can be queued. The explicit clear is needed because a moved-from string has no guaranteed
  // content.
  std::string page = std::move(fWaitingPage);
  fWaitingPage.clear();
  if (page.empty()) return;
  // Recorded even without a browser control, so ShownPage() tells the last page in that case too.
  fShownPage = page;
  if (WebBrowser1) WebBrowser1->LoadHTML(page);
}

// Turns a status reply into one of three pages: the server's error, the project's status, or, when
// the text is empty, a folder page made from the local tree. Each of them goes through ShowPage,
// which sets the awaited id to 0, so a second reply to the same request is ignored.
void TProjectsForm::FolderStatusHook(int32_t code, intptr_t data, const std::string& text) {
  // The data is the id given to ProjectGetStatus. Replies to an earlier selection, or to a request
  // overtaken by a click in a list, stop here.
  if (static_cast<uint32_t>(data) != fStatusRequestId) return;
  // Build 7 and below are ignored; build 8 is the first whose replies are read.
  if (fClient->ServerInfo.Build <= projects_view::kLastServerWithoutStatus) return;
  // With this sub code the text holds an error record and not a status, so it must be tested
  // before the text is read as a project status.
  if (projects_view::SubCode(code) == 0x0B) {
    TDoErrorRec error;
    if (StrToErrorRec(text, error))
      ShowPage(MessagePage(ServerMessageText(error.Text)));
    else if (TraceOn)
      DS("TProjectsForm.FolderStatusHook: unreadable error record");
    return;
  }
  if (!text.empty()) {
    TEnumProjectStatus status;
    if (LoadBlockFromStr(text, TEnumProjectStatus::Tag,
                         [&status](TStream& s, uint16_t version) { status.ReadFromStream(s, version); }))
      ShowPage(ProjectStatusPage(status, &fClient->Users, &fClient->Folders));
    else if (TraceOn)
      DS("TProjectsForm.FolderStatusHook: unreadable project status");
    return;
  }
  // The node may have left the tree since the request was sent; the preview then keeps its page.
  if (const TEnumFolder* node = fClient->Folders.FindById(fSelectedId))
    ShowPage(FolderStatusPage(*node, &fClient->Users));
}

const TProjectCategories2* TProjectsForm::OpenCategories() const {
  // Peek only looks at the collection. Unlike the node's four replicas, nothing is acquired here
  // and the window must not release the result.
  return fClient->CurrentProjectId != 0 ? fClient->Categories.Peek(fClient->CurrentProjectId) : nullptr;
}

void TProjectsForm::rvProjectsClick() { ItemClick(*fNodeList, fNodeCategories, true); }

void TProjectsForm::rvOpenProjectClick() { ItemClick(*fOpenList, OpenCategories(), true); }

// Shows the page for the selected line of either list. A click (byUser) also remembers the record,
// which lets ItemsHook follow its later changes; ItemsHook itself passes false, so the refresh
// leaves fRemembered untouched.
void TProjectsForm::ItemClick(TProjectSearchRVProxy& list, const TProjectCategories2* categories, bool byUser) {
  // Cleared before the line is examined, so clicking a group line or an empty place ends the
  // following of the previous record.
  if (byUser) fRemembered = nullptr;
  const TProjectRecord record = list.GetSelected();
  const TEnumUsers* users = &fClient->Users;
  // The variant can name a record kind and still hold a null pointer, so both are tested before
  // the record is used.
  if (const auto* bookmark = std::get_if<const TEnumBookmark*>(&record); bookmark && *bookmark) {
    if (byUser) fRemembered = *bookmark;
    ShowPage(BookmarkStatusPage(**bookmark, users));
  } else if (const auto* snippet = std::get_if<const TEnumSnippet*>(&record); snippet && *snippet) {
    if (byUser) fRemembered = *snippet;
    ShowPage(SnippetStatusPage(**snippet, users));
  } else if (const auto* resource = std::get_if<const TEnumResource*>(&record); resource && *resource) {
    if (byUser) fRemembered = *resource;
    ShowPage(ResourceStatusPage(**resource, users));
  } else if (std::holds_alternative<std::monostate>(record)) {
    // A group line: its category's counters.
    const QModelIndex line = list.View()->currentIndex();
    // A group line has no record of its own. Its category is read from the first record below it;
    // a group without one gives -1, and only ids above 0 lead to a page.
    const void* first = list.Model().GroupFirst(line);
    const int64_t category = first ? list.GroupRef(first, 0) : -1;
    if (category > 0 && categories)
      if (const TProjectCategoryRec* entry = categories->ItemOrDefault(static_cast<int32_t>(category)))
        ShowPage(CategoryStatusPage(*entry));
  }
}

// ---- list menus -----------------------------------------------------------------

void TProjectsForm::menuProjectsPopup() {
  // Copy depends on the whole selection, while the items below depend on the single record
  // GetSelected returns.
  miProjectsCopy->setEnabled(!fNodeList->GetSelectedRecords().empty());
  const TProjectRecord record = fNodeList->GetSelected();
  const bool bookmark = std::holds_alternative<const TEnumBookmark*>(record);
  const bool snippet = std::holds_alternative<const TEnumSnippet*>(record);
  miProjectsOpen->setVisible(bookmark);
  miProjectsOpenNewWindow->setVisible(bookmark);
  miProjectsOpenSnippetSource->setVisible(snippet);
  // On a snippet, opening its source becomes the default action. On anything else the default is
  // Open, even where that item has just been hidden.
  menuProjects->setDefaultAction(snippet ? miProjectsOpenSnippetSource : miProjectsOpen);
  miProjectsAddToOpenProject->setEnabled(fClient->CurrentProjectId != 0);
  // Keyword mode 0 is the automatic rank, 1 the page's keywords and 2 both. User mode 0 is the
  // pioneer and 1 the last user. The marks are read from the list each time the menu opens, so
  // they follow changes made elsewhere.
  miProjectsKeywordPage->setChecked(fNodeList->KeywordMode() == 1);
  miProjectsKeywordAutoRank->setChecked(fNodeList->KeywordMode() == 0);
  miProjectsKeywordBoth->setChecked(fNodeList->KeywordMode() == 2);
  miProjectsUserPioneer->setChecked(fNodeList->UserMode() == 0);
  miProjectsUserLast->setChecked(fNodeList->UserMode() == 1);
}

void TProjectsForm::menuOpenProjectsPopup() {
  miOpenProjectsCopy->setEnabled(!fOpenList->GetSelectedRecords().empty());
  const TProjectRecord record = fOpenList->GetSelected();
  miOpenProjectsOpenNewWindow->setVisible(std::holds_alternative<const TEnumBookmark*>(record));
  const auto* resource = std::get_if<const TEnumResource*>(&record);
  // Guards the dereference two lines down, where the && skips the flag test unless a resource is
  // really there.
  const bool isResource = resource && *resource;
    miOpenProjectsSaveAs->setVisible(isResource);
  // A resource with bit 0x40 set keeps the item visible but grey: flags 0x41 & 0x40 give 0x40,
  // which is not 0. Flags 0x01 give 0 and enable it.
  miOpenProjectsSaveAs->setEnabled(isResource && ((*resource)->Flags & 0x40) == 0);
  // Null without an open project, and Peek may find nothing either, so the count is read only
  // after the test.
  const TEnumBookmarks2* bookmarks =
      fClient->CurrentProjectId != 0 ? fClient->Bookmarks.Peek(fClient->CurrentProjectId) : nullptr;
  miOpenProjectsSelectAll->setEnabled(bookmarks && bookmarks->Count() > 0);
  miOpenProjectsKeywordPage->setChecked(fOpenList->KeywordMode() == 1);
  miOpenProjectsKeywordAutoRank->setChecked(fOpenList->KeywordMode() == 0);
  miOpenProjectsKeywordBoth->setChecked(fOpenList->KeywordMode() == 2);
  miOpenProjectsUserPioneer->setChecked(fOpenList->UserMode() == 0);
  miOpenProjectsUserLast->setChecked(fOpenList->UserMode() == 1);
}

void TProjectsForm::ChooseColumns(bool openProjectList) {
  TColumnListProps copy;
  // The columns are reached through a function and not a plain pointer, so each lookup finds the
  // list as it is at that moment, or null if it is gone while the dialog is open.
  const TLiveRef<TColumnListProps> columns([this, openProjectList]() -> TColumnListProps* {
    TProjectSearchRVProxy* list = openProjectList ? fOpenList.get() : fNodeList.get();
    return list ? &list->Columns : nullptr;
  });
  // The leading :: calls the free function; without it the name would find this method. When it
  // returns false, nothing is written to the configuration.
  if (!::ChooseColumns(DialogOwner(), columns, copy)) return;
  std::string block;
  // The layout is saved as a tagged, versioned block, and the stream writer gets the version so
  // that it can write the matching form.
  SaveBlockToStr(kRecordVersion, rtColumnListProps,
                 [&copy](TStream& s, uint16_t version) { copy.SaveToStream(s, version); }, block);
  fClient->GUIConfig.SetText(openProjectList ? projects_view::kOpenListColumnsText : projects_view::kNodeListColumnsText, block);
}

void TProjectsForm::btnBrowserExpandClick() {
  // The flag is flipped first because everything after it is derived from it. The open-project
  // list with its labels and three buttons gives way while the preview is wide, and PlacePreview
  // follows last.
  fPreviewExpanded = !fPreviewExpanded;
  for (QWidget* w : {static_cast<QWidget*>(lblOpenProject), static_cast<QWidget*>(txtOpenProject),
                     static_cast<QWidget*>(rvOpenProject), static_cast<QWidget*>(btnAdd),
                     static_cast<QWidget*>(btnDelete), static_cast<QWidget*>(btnVerify)})
    w->setVisible(!fPreviewExpanded);
  btnBrowserExpand->setVisible(!fPreviewExpanded);
  btnBrowserCollapse->setVisible(fPreviewExpanded);
  PlacePreview();
}

// ---- hub events ------------------------------------------------------------------

void TProjectsForm::FontSizeHook(int32_t code, intptr_t, const std::string&) {
  const int32_t sub = projects_view::SubCode(code);
  // Other user interface notices share this channel and have no bearing on the zoom.
  if (sub != 0 && sub != 0x80) return;
  const int step = fClient->GUIConfig.FontSize();
  // Steps 0 to 4 are accepted. With any other value, say 5, the error is only logged and the
  // preview keeps its present zoom.
  if (step < 0 || step > 4) {
    DoError(projects_view::kZoomFailed, erfLogOnly,
            "Exception TProjectsForm.FontSizeHook .ExecWB Zoom zoom step " + std::to_string(step) + " out of range");
    return;
  }
  // Kept even without a browser control, so ZoomLevel() reports the step all the same.
  fZoomLevel = step;
  if (WebBrowser1) WebBrowser1->Host().SetZoomLevel(step);
}

// Keeps the preview in step with the record clicked last. It finds the list whose collection sent
// the notice and whose selection is still that record, then redraws the page on an update or goes
// back to the node on a deletion.
void TProjectsForm::ItemsHook(void* sender, int32_t code, intptr_t, const std::string&) {
  if (!fRemembered) return;
  // Masking leaves the change kind in its place: 0x0203 becomes 0x0200. Additions and other
  // changes cannot alter the page shown.
  const int32_t change = code & 0xFF00;
  if (change != ccUpdate && change != ccDelete) return;
  struct TListSide {
    TProjectSearchRVProxy* List;
    const void* Bookmarks;
    const void* Snippets;
    const void* Resources;
    const TProjectCategories2* Categories;
  };
  const int32_t open = fClient->CurrentProjectId;
  // The collections are cast to their base class before they become void pointers. The sender is
  // compared by address, and a base part can lie at another address than the whole object, so a
  // direct conversion could miss a match.
  const TListSide sides[] = {
      {fNodeList.get(), static_cast<const TEnumBookmarks*>(fNodeBookmarks), static_cast<const TEnumSnippets*>(fNodeSnippets),
       static_cast<const TEnumResources*>(fNodeResources), fNodeCategories},
      {fOpenList.get(), open ? static_cast<const TEnumBookmarks*>(fClient->Bookmarks.Peek(open)) : nullptr,
       open ? static_cast<const TEnumSnippets*>(fClient->Snippets.Peek({open, 0})) : nullptr,
       open ? static_cast<const TEnumResources*>(fClient->Resources.Peek(open)) : nullptr, OpenCategories()}};
  for (const TListSide& side : sides) {
    // A collection not held is null here. Without the test, a null sender would count as equal to
    // it.
    if (!side.List || !sender) continue;
    const bool ours = sender == side.Bookmarks || sender == side.Snippets || sender == side.Resources;
    // The remembered pointer is only compared, never followed. If the user has since moved to
    // another line, the notice is left alone.
    if (!ours || side.List->GetSelectedRecord() != fRemembered) continue;
    if (change == ccUpdate) {
      // Passing false keeps fRemembered, so the next update of the same record is followed as
      // well.
      ItemClick(*side.List, side.Categories, false);
    } else {
      // Forgets the record and starts the node's delayed status request, which brings the node's
      // own page back and reloads its lists.
      tvProjectsChange();
    }
    return;
  }
}

bool TProjectsForm::IsSelected(intptr_t data) const {
  // Id 0 means nothing is selected; without this test, data 0 would match it.
  if (fSelectedId == 0) return false;
  // The server's notices name the project by id, the client's record list by the record.
  if (data == fSelectedId) return true;
  // The selected project may have no record in the client's list, and a null result then simply
  // means no match. The record is compared by address only.
  const TEnumProject* held = fClient->Projects.Peek(fSelectedId);
  return held && data == reinterpret_cast<intptr_t>(held);
}

void TProjectsForm::ProjectsHook(int32_t code, intptr_t data, const std::string&) {
  if (fSelectedId == 0 || !IsSelected(data)) return;
  // Sub code 0x01 asks for a new status of the selected project. 0x02 moves the selection to the
  // scrapbook, since the project can no longer be shown.
  switch (projects_view::SubCode(code)) {
    case 0x01:
      RequestStatusNow();
      break;
    case 0x02:
      SelectScrapbook();
      break;
    default:
      break;
  }
}

void TProjectsForm::BriefcaseHook(void* sender, int32_t code, intptr_t data, const std::string&) {
  // The sender must be checked before data is used: only then is it known to point to a briefcase
  // item and not to something else.
  if (sender != static_cast<void*>(&fClient->Briefcase) || fSelectedId == 0 || !data) return;
  const auto* item = reinterpret_cast<const TBriefcaseItem*>(data);
  if (item->Id != fSelectedId) return;
  const int32_t change = code & 0xFF00;
  if (change == ccUpdate)
    RequestStatusNow();
  else if (change == ccDelete)
    SelectScrapbook();
}

// Refreshes the status only if the selected node itself changed, but rewrites both path labels on
// any update. Renaming a parent folder changes the paths of the nodes below it, although the
// notice names only the parent.
void TProjectsForm::FolderTreeHook(void* sender, int32_t code, intptr_t data, const std::string&) {
  if (sender != static_cast<void*>(&fClient->Folders) || (code & 0xFF00) != ccUpdate) return;
  const auto* node = reinterpret_cast<const TEnumFolder*>(data);
  // The notice may carry no node; the labels are still refreshed then.
  if (node && fSelectedId != 0 && node->Id == fSelectedId) RequestStatusNow();
  if (fClient->CurrentProjectId != 0) projects_view::SetPathCaption(txtOpenProject, NodePath(fClient->CurrentProjectId));
  if (fSelectedId != 0) projects_view::SetPathCaption(txtProject, NodePath(fSelectedId));
}

// Points the open-project list at the collections of the project now open. With id 0 all four are
// set to null, which empties the list, greys its controls and clears the path.
void TProjectsForm::ProjectChangedHook(int32_t, intptr_t, const std::string&) {
  const int32_t open = fClient->CurrentProjectId;
  TBrowserClient& c = *fClient;
  fOpenList->SetCategories(open ? c.Categories.Peek(open) : nullptr);
  fOpenList->SetBookmarks(open ? c.Bookmarks.Peek(open) : nullptr);
  // The key pairs the project id with 0, the same pair LoadContents uses to acquire a node's
  // snippets.
  fOpenList->SetSnippets(open ? c.Snippets.Peek({open, 0}) : nullptr);
  fOpenList->SetResources(open ? c.Resources.Peek(open) : nullptr);
  const bool has = open != 0;
  for (QWidget* w : {static_cast<QWidget*>(btnAdd), static_cast<QWidget*>(btnDelete),
                     static_cast<QWidget*>(rvOpenProject)})
    w->setEnabled(has);
  // The link checker is the main window's: a window without one cannot check.
  btnVerify->setEnabled(has && ProjectsServices().LinkChecker() != nullptr);
  projects_view::SetPathCaption(txtOpenProject, has ? NodePath(open) : std::string());
}

void TProjectsForm::AppMinimizeHook(int32_t code, intptr_t, const std::string&) {
  // Hiding and showing again arrive as two separate notices. fVisibleAtMinimize is a member so
  // that what the first call keeps there is still at hand for the second.
  switch (projects_view::SubCode(code)) {
    case 0x80:
      TempHideForm(true, this, fVisibleAtMinimize);
      break;
    case 0x81:
      TempHideForm(false, this, fVisibleAtMinimize);
      break;
    default:
      break;
  }
}
