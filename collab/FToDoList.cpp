/*
 * Shows the user's to-do tasks in a window with two lists, one for the current project and one for
 * all projects, above a bar of counts. Each list is filled by a proxy object, and fActive points
 * at the proxy of the page on show; the menu commands, the counts and the caption all work through
 * it. Hub hooks bring in changes of project, user, layout and folder names, while the proxies
 * report task changes through OnChange, which leads to one queued recount. The current project's
 * proxy is destroyed and remade when the project changes, so fActive has to be moved off it first.
 * Edits and deletions are handed to the client or to the task dialog; the lists themselves are not
 * changed here.
 */
#include "collab/FToDoList.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "collab/FToDoTask.h"
#include "collab/ToDoRVProxy.h"
#include "core/ColumnListProps.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumUser.h"
#include "core/records/RecordTags.h"
#include "rpc/BrowserClient.h"
#include "rpc/ClientSessionWatch.h"
#include "rpc/UserRecordUpdate.h"
#include "ui/forms/FColumnEditor.h"
#include "ui/pictures/images.h"

namespace {

constexpr int kDeleteTextMax = 50;
const char* const kNotYours = "You must be the assignee or assignor of this item to edit";

// Shortens a task's text for the delete question. A text of exactly 50 bytes comes back whole; one
// of 51 comes back as its first 50 followed by three dots, 53 in all.
std::string ShortDescription(const std::string& text) {
  return text.size() > kDeleteTextMax ? text.substr(0, kDeleteTextMax) + "..." : text;
}

// Tags naming the window's hub handlers (one per subscription).
const char kGuiTag = 0, kProjectTag = 0, kUserTag = 0, kSelectTag = 0, kTreeTag = 0;

}  // namespace

// The order matters. The controls come first because the proxies are built on the two report
// views, and fAllView must exist before SetCurrentProject, which with project 0 goes straight to
// the all-projects page and makes that proxy active. Hooks are added last, so no hub event can
// reach a half-built form.
TToDoListForm::TToDoListForm(TBrowserClient& client, QWidget* owner, TClock now)
    : TBaseForm(owner), fClient(client), fNow(std::move(now)) {
  SetHelpContext(kHelpContext);
  setWindowTitle("My To-Do Tasks");
  SetSizeable(true);
  setMinimumSize(345, 160);
  resize(720, 360);
  BuildControls();
  fAllView = std::make_unique<TProjToDoRVProxy>(rvAllProjectTasks, fClient, fNow, MainHub());
  fAllView->OnChange = [this](THubAdapter&, const void*) { RecountSoon(); };
  ApplyHistory(*fAllView);
  LoadColumnProps(fClient.GUIConfig.GetText(kAllColumnsText), fAllView->Columns);
  SetCurrentProject(fClient.CurrentProjectId);
  Subscribe();
  fSettingCheck = true;
  chkbCheckAtStartup->setChecked((fClient.User.Options & uoShowOutstandingTasks) != 0);
  fSettingCheck = false;
  // The tasks are the session's: the window closes with it.
  fSessionWatch = std::make_unique<TClientSessionWatch>(fClient, nullptr, [this] { done(QDialog::Rejected); });
}

// The hooks go first, so that no hub event reaches the form while its proxies are being destroyed.
// The proxies are then released by hand, while the report views they were built on still exist as
// child widgets.
TToDoListForm::~TToDoListForm() {
  if (THooks* hub = MainHub())
    for (const THookEvent& hook : fHooks) hub->RemoveHook(hook);
  fActive = nullptr;
  fCurrentView.reset();
  fAllView.reset();
}

void TToDoListForm::BuildControls() {
  pcTasks = new QTabWidget(this);
  pcTasks->setObjectName("pcTasks");
  rvCurrentProjectTasks = new TReportView("rvCurrentProjectTasks");
  rvAllProjectTasks = new TReportView("rvAllProjectTasks");
  pcTasks->addTab(rvCurrentProjectTasks, "Current Project");
  pcTasks->addTab(rvAllProjectTasks, "All Projects");
  SetWidgetHelpContext(*rvCurrentProjectTasks, kHelpMyTasks);
  SetWidgetHelpContext(*rvAllProjectTasks, kHelpAllProjectTasks);

  menuToDoList = new QMenu(this);
  menuToDoList->setObjectName("menuToDoList");
  // A QMenu does not show the tool tips of its actions unless told to.
  menuToDoList->setToolTipsVisible(true);
  auto item = [this](QMenu* menu, const char* name, const char* caption, const char* hint) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    return action;
  };
  miEdit = item(menuToDoList, "miEdit", "&Edit...", "Edit the selected task");
  menuToDoList->setDefaultAction(miEdit);
  QMenu* add = menuToDoList->addMenu("Add To-Do Task");
  add->setObjectName("miAddTask");
  miAddCurrentProject = item(add, "miAddCurrentProject", "Current Project...", "Add a new task to the current project");
  miAddAnyUser = item(add, "miAddAnyUser", "Any User/Workgroup...", "Assign a task to any user or workgroup");
  miDelete = item(menuToDoList, "miDelete", "&Delete...", "Delete the selected task");
  // eventFilter compares key presses with the shortcuts set on miDelete, miCopy and miSelectAll,
  // so a key changed here changes there too. A shortcut given to another action must also be added
  // to the filter's candidates to work the same way.
  miDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  miOpenProject = item(menuToDoList, "miOpenProject", "&Open Project...", "Open project associated with selected task");
  menuToDoList->addSeparator();
  miChooseColumns = item(menuToDoList, "miChooseColumns", "Ch&oose Columns...", "Configure the columns displayed");
  miShowHistory = item(menuToDoList, "miShowHistory", "Show &History", "");
  miShowHistory->setCheckable(true);
  menuToDoList->addSeparator();
  miCopy = item(menuToDoList, "miCopy", "&Copy", "Copy the current selection to the Windows clipboard");
  miCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  miSelectAll = item(menuToDoList, "miSelectAll", "Select &All", "Select all tasks");
  miSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));

  for (TReportView* view : {rvCurrentProjectTasks, rvAllProjectTasks}) {
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setToolTip("Right-click for menu options");
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The enabled states are worked out just before the menu opens, since nothing refreshes them
    // when the selection changes. The position arrives in viewport coordinates, as it does for
    // every Qt scroll area, so it is mapped from the viewport and not from the view.
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
      UpdateMenu();
      menuToDoList->popup(view->viewport()->mapToGlobal(at));
    });
    connect(view, &QAbstractItemView::doubleClicked, this, [this] { EditTask(); });
    // The menu's keys work while a list has the focus.
    view->installEventFilter(this);
  }
  connect(miEdit, &QAction::triggered, this, [this] { EditTask(); });
  connect(miAddCurrentProject, &QAction::triggered, this, [this] { AddTask(false); });
  connect(miAddAnyUser, &QAction::triggered, this, [this] { AddTask(true); });
  connect(miDelete, &QAction::triggered, this, [this] { DeleteTasks(); });
  connect(miOpenProject, &QAction::triggered, this, [this] { OpenProject(); });
  connect(miChooseColumns, &QAction::triggered, this, [this] { ChooseColumns(); });
  connect(miShowHistory, &QAction::triggered, this, [this] { ToggleHistory(); });
  connect(miCopy, &QAction::triggered, this, [this] { CopySelection(); });
  connect(miSelectAll, &QAction::triggered, this, [this] {
    if (fActive) fActive->SelectAll();
  });
  // Connected only after both tabs were added, because adding the first tab to an empty QTabWidget
  // already emits currentChanged.
  connect(pcTasks, &QTabWidget::currentChanged, this, [this] { PageChanged(); });

  auto* bar = new QWidget(this);
  bar->setObjectName("StatusBar1");
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(3, 3, 3, 3);
  chkbCheckAtStartup = new QCheckBox("Always check at Start-up", bar);
  chkbCheckAtStartup->setObjectName("chkbCheckAtStartup");
  chkbCheckAtStartup->setToolTip("Check for outstanding To-Do tasks at login");
  chkbCheckAtStartup->setFixedWidth(200);
  // Uses clicked and not toggled: clicked comes from the user, while setChecked from the
  // constructor or the user hook does not emit it.
  connect(chkbCheckAtStartup, &QCheckBox::clicked, this, [this](bool checked) { CheckAtStartupClicked(checked); });
  barLayout->addWidget(chkbCheckAtStartup);
  // The second argument picks the LED picture: 0 for pending, 1 for overdue, 2 for completed.
  lblPending = AddCountPanel(bar, 0);
  lblOverdue = AddCountPanel(bar, 1);
  lblCompleted = AddCountPanel(bar, 2);
  barLayout->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pcTasks, 1);
  layout->addWidget(bar);
}

// A status panel: the LED image and, 3 pixels to its right, the count.
QLabel* TToDoListForm::AddCountPanel(QWidget* bar, int image) {
  auto* panel = new QWidget(bar);
  panel->setFixedWidth(120);
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);
  auto* led = new QLabel(panel);
  led->setPixmap(QPixmap::fromImage(LedImages().Image(image)));
  led->setProperty("ledImage", image);
  auto* text = new QLabel(panel);
  layout->addWidget(led);
  layout->addWidget(text, 1);
  // The cast relies on the bar already having a QHBoxLayout, so panels can be added only after
  // BuildControls has given it one.
  static_cast<QHBoxLayout*>(bar->layout())->addWidget(panel);
  return text;
}

// Registers the form's handlers with the main hub and keeps each hook in fHooks for the destructor
// to remove. Without a hub the form still works, but does not follow changes of project, user or
// layout.
void TToDoListForm::Subscribe() {
  THooks* hub = MainHub();
  if (!hub) return;
  auto add = [&](int32_t number, const void* tag, THookProc proc) {
    fHooks.push_back(MakeHookFn(this, tag, std::move(proc), "TToDoListForm"));
    hub->AddHook(number, fHooks.back());
  };
  add(chUserGUI, &kGuiTag, [this](int32_t, intptr_t, const std::string&) { LoadLayouts(); });
  add(hkProjectChanged, &kProjectTag,
      [this](int32_t, intptr_t, const std::string&) { SetCurrentProject(fClient.CurrentProjectId); });
  add(hkCurrentUserChanged, &kUserTag, [this](int32_t, intptr_t, const std::string&) {
    fSettingCheck = true;
    chkbCheckAtStartup->setChecked((fClient.User.Options & uoShowOutstandingTasks) != 0);
    fSettingCheck = false;
  });
  add(hkSelectTask, &kSelectTag, [this](int32_t, intptr_t data, const std::string&) {
    SelectTask(static_cast<int32_t>(data));
  });
  // A renamed project renames the caption.
  auto renamed = [this](int32_t code, intptr_t, const std::string&) {
    // PageChanged rebuilds the caption from the folder's present name and recounts as well;
    // changes other than updates are ignored.
    if (HookChange(code) == ccUpdate) PageChanged();
  };
  add(hidFolders, &kTreeTag, renamed);
  // The same hook is registered under a second number, so it is stored twice. That keeps one entry
  // in fHooks for each AddHook, and the destructor makes one RemoveHook call for each.
  fHooks.push_back(fHooks.back());
  hub->AddHook(hidProjects, fHooks.back());
}

// The menu's keys reach the list that has the focus; Return edits in the
// current project's list.
bool TToDoListForm::eventFilter(QObject* watched, QEvent* event) {
  const bool isList = watched == rvCurrentProjectTasks || watched == rvAllProjectTasks;
  if (!isList || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
    return TBaseForm::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  QAction* action = nullptr;
  const QKeySequence pressed(key->keyCombination());
  for (QAction* candidate : {miDelete, miCopy, miSelectAll})
    if (candidate->shortcut() == pressed) action = candidate;
  const bool enter = watched == rvCurrentProjectTasks && key->modifiers() == Qt::NoModifier &&
                     (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
  if (!action && !enter) return TBaseForm::eventFilter(watched, event);
  // Taken here, before the list's own handling of the same keys.
  event->accept();
  // Accepting the ShortcutOverride makes Qt deliver the key as an ordinary KeyPress instead of
  // firing a shortcut. The command then runs once, on that second event.
  if (event->type() == QEvent::ShortcutOverride) return true;
  // The menu may not have been opened since the selection changed, so its enabled states are
  // refreshed before they are trusted. A key whose action is disabled is still swallowed, so the
  // list does not act on it either.
  UpdateMenu();
  if (enter)
    EditTask();
  else if (action->isEnabled())
    action->trigger();
  return true;
}

// Brings one proxy in line with fShowHistory. Filter index 0 shows all tasks, and the proxy can
// only be toggled, so it is toggled just when the two differ: with fShowHistory false, index 0 is
// toggled and any other index is left alone. A newly made proxy must pass through here to match
// the menu.
void TToDoListForm::ApplyHistory(TToDoRVProxy& view) const {
  const bool showsAll = view.FilterIndex() == 0;
  if (showsAll != fShowHistory) view.ToggleHistory();
}

// Reads the saved columns again for whichever proxies exist, when the hub reports that the user's
// layout settings changed.
void TToDoListForm::LoadLayouts() {
  if (fCurrentView) LoadColumnProps(fClient.GUIConfig.GetText(kCurrentColumnsText), fCurrentView->Columns);
  if (fAllView) LoadColumnProps(fClient.GUIConfig.GetText(kAllColumnsText), fAllView->Columns);
  RefreshCounts();
}

// Replaces the current project's proxy, or removes it when projectId is 0. It runs from the
// constructor and on every project change, even when the id is the same.
void TToDoListForm::SetCurrentProject(int32_t projectId) {
  // Leaving the page runs PageChanged, which points fActive at fAllView before the old proxy is
  // destroyed. A side effect is that changing project while the current project's page is active
  // leaves the user on the all-projects page.
  if (fActive && fActive == fCurrentView.get()) pcTasks->setCurrentIndex(kAllPage);
  // Covers the case where the tab index did not change, so no signal came and fActive still points
  // at the proxy about to be destroyed.
  if (fActive == fCurrentView.get()) fActive = nullptr;
  fCurrentView.reset();
  fProjectId = projectId;
  if (projectId != 0) {
    pcTasks->setTabEnabled(kCurrentPage, true);
    pcTasks->setTabText(kCurrentPage, "Current Project");
    fCurrentView = std::make_unique<TToDoListRVProxy>(rvCurrentProjectTasks, fClient, projectId, fNow, MainHub());
    fCurrentView->OnChange = [this](THubAdapter&, const void*) { RecountSoon(); };
    ApplyHistory(*fCurrentView);
    LoadColumnProps(fClient.GUIConfig.GetText(kCurrentColumnsText), fCurrentView->Columns);
    // A new proxy on the visible page has to be made active by hand, because the tab index has not
    // changed and no signal will come. This is the usual path when the form opens with a project.
    if (pcTasks->currentIndex() == kCurrentPage) PageChanged();
    RefreshCounts();
  } else {
    // The list stays in its disabled tab without a model; SelectTask checks for that before
    // expanding it.
    rvCurrentProjectTasks->SetReportModel(nullptr);
    pcTasks->setTabEnabled(kCurrentPage, false);
    pcTasks->setTabText(kCurrentPage, "[No Current Project]");
    pcTasks->setCurrentIndex(kAllPage);
    // Called directly because setCurrentIndex emits nothing when the page was already showing.
    // Running it twice only repeats the same assignments and the recount.
    PageChanged();
  }
}

QString TToDoListForm::ProjectName() const {
  const TEnumFolder* node = fClient.Folders.FindById(fProjectId);
  return node ? QString::fromStdString(node->Name) : QString();
}

// Makes fActive match the visible tab, then updates the caption and counts. Anything that replaces
// a proxy or changes the page must end up here, or the commands would act on the wrong list.
void TToDoListForm::PageChanged() {
  if (pcTasks->currentIndex() == kCurrentPage) {
    fActive = fCurrentView.get();
    setWindowTitle(fProjectId != 0 ? QString("My To-Do Tasks (project: %1)").arg(ProjectName()) : "My To-Do Tasks");
  } else {
    fActive = fAllView.get();
    setWindowTitle("My To-Do Tasks (all projects)");
  }
  RefreshCounts();
}

// Ignores the current project's page while it is disabled, and any number that is not one of the
// two pages.
void TToDoListForm::SelectPage(int page) {
  if (page == kCurrentPage && !pcTasks->isTabEnabled(kCurrentPage)) return;
  if (page == kCurrentPage || page == kAllPage) pcTasks->setCurrentIndex(page);
}

int TToDoListForm::CurrentPage() const { return pcTasks->currentIndex(); }

void TToDoListForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  PageChanged();
}

void TToDoListForm::changeEvent(QEvent* event) {
  TBaseForm::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && PostToMainWindow) PostToMainWindow(kRefreshStatusMessage);
}

// A group task belongs to the user when it is addressed to all users or to a group the user is a
// member of; any other task must name the user as assignee.
bool TToDoListForm::IsGivenToUser(const TToDoListItem& task) const {
  const int32_t user = fClient.GetUserId();
  if (task.IsGroupTask()) return task.Assignee == kAllUsers || fClient.Memberships.IsMember(user, task.Assignee);
  return task.Assignee == user;
}

// Decides whether Edit and Delete are enabled in the menu. The assignor always passes, while an
// assignee passes only as long as the task is pending for them.
bool TToDoListForm::IsOpenForUserOrGiven(const TToDoListItem& task) const {
  return task.IsPendingFor(fClient.GetUserId(), &fClient.Memberships) || task.Assignor == fClient.GetUserId();
}

bool TToDoListForm::IsCommunityTask(const TToDoListItem& task) const {
  return task.ProjectId == static_cast<int32_t>(fClient.ServerConfig.CommunityFolderId);
}

// Counted with or without a current project, so the counts never go stale.
void TToDoListForm::RefreshCounts() {
  if (!fActive) return;
  // One viewer, with a single reading of the clock, serves the whole loop, so all tasks are judged
  // against the same moment.
  const TToDoViewer viewer{fClient.GetUserId(), &fClient.Memberships, fNow()};
  const bool oneProject = fActive == fCurrentView.get();
  int pending = 0, overdue = 0, completed = 0;
  for (const auto& item : fClient.Tasks.Items()) {
    const TToDoListItem& task = *item;
    const TEnumFolder* node = fClient.Folders.FindById(task.ProjectId);
    // Tasks whose project is unknown or deleted are left out, as are deleted tasks.
    if (!node || node->IsDeleted() || task.IsDeleted()) continue;
    if (oneProject && task.ProjectId != fProjectId) continue;
    if (!IsGivenToUser(task)) continue;
    // The order of the tests puts each task in one count at most. Overdue is asked first, so a
    // late task adds to overdue and not to pending as well: of three open tasks with one late, the
    // bar shows 2 pending and 1 overdue.
    if (task.IsOverdue(viewer))
      ++overdue;
    else if (task.IsPending(viewer))
      ++pending;
    else if (task.IsCompleted(viewer))
      ++completed;
  }
  lblPending->setText(QString("%1 pending").arg(pending));
  lblOverdue->setText(QString("%1 overdue").arg(overdue));
  lblCompleted->setText(QString("%1 completed").arg(completed));
}

// Merges a burst of changes into one recount. Ten changes in a single pass of the event loop post
// one call, as the flag turns the other nine away. Because the call is queued with the form as its
// context, Qt drops it if the form is destroyed first.
void TToDoListForm::RecountSoon() {
  if (fRecountPosted) return;
  fRecountPosted = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before counting, so a change that arrives during the recount can post another.
        fRecountPosted = false;
        RefreshCounts();
      },
      Qt::QueuedConnection);
}

// Sets the state of the menu from the active list's selection. Kind 0 means nothing is selected, 1
// is checked as a single task, and for 2 every selected task must pass, so one task the user may
// not touch disables Delete for the whole selection.
void TToDoListForm::UpdateMenu() {
  const bool allPage = pcTasks->currentIndex() == kAllPage;
  const int kind = fActive ? fActive->SelectionKind() : 0;
  const TToDoListItem* focused = fActive ? fActive->GetFocusedTask() : nullptr;
  miOpenProject->setVisible(allPage && focused && !IsCommunityTask(*focused));
  bool mayDelete = kind > 0;
  if (kind == 1) {
    const std::vector<const TToDoListItem*> selected = fActive->GetSelectedTasks();
    mayDelete = !selected.empty() && IsOpenForUserOrGiven(*selected.front());
  } else if (kind == 2) {
    for (const TToDoListItem* task : fActive->GetSelectedTasks()) mayDelete = mayDelete && IsOpenForUserOrGiven(*task);
  }
  const TToDoListItem* single = kind == 1 ? fActive->GetSelectedTasks().front() : nullptr;
  miEdit->setEnabled(single && IsOpenForUserOrGiven(*single));
  miDelete->setEnabled(mayDelete);
  miCopy->setEnabled(kind > 0);
  // A click flips the check mark by itself, so it is set again from fShowHistory, which is the
  // real state.
  miShowHistory->setChecked(fShowHistory);
  const char* hint = allPage ? "Display all tasks(including previously completed tasks)"
                             : "Display all tasks (including previously completed tasks for this project)";
  miShowHistory->setToolTip(hint);
  miShowHistory->setStatusTip(hint);
  miSelectAll->setEnabled(fActive && !fActive->Model().Enumerate().empty());
  miAddCurrentProject->setEnabled(fProjectId != 0);
}

void TToDoListForm::EditTask() {
  const TToDoListItem* task = fActive ? fActive->GetFocusedTask() : nullptr;
  if (!task) return;
  const int32_t user = fClient.GetUserId();
  // A double click or Return arrives here without regard to whether miEdit is enabled, so the
  // user's right to the task is checked again.
  if (task->Assignor != user && !IsGivenToUser(*task)) {
    MessageDlg(kNotYours, TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  EditToDoTask(fClient, *task, fNow);
}

void TToDoListForm::DeleteTasks() {
  if (!fActive) return;
  // The server's changes (a task deleted or reloaded) go on arriving while
  // the questions are open: each task's id and question are taken first.
  struct TChosen {
    int32_t Id;
    std::string Question;
  };
  std::vector<TChosen> selected;
  for (const TToDoListItem* task : fActive->GetSelectedTasks())
    selected.push_back({task->Id, "Delete task \"" + ShortDescription(task->Description) + "\" from " +
                                      fClient.Users.FullNameOf(task->Assignor)});
  if (selected.empty()) return;
  // Cancel and All are offered only when there is more than one task to ask about.
  const QMessageBox::StandardButtons buttons =
      selected.size() == 1 ? QMessageBox::Yes | QMessageBox::No
                           : QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::YesToAll;
  std::vector<int32_t> taken;
  bool all = false;
  for (const TChosen& task : selected) {
    if (!all) {
      TMessageForm box(task.Question, TMsgDlgType::Confirmation, buttons);
      if (QAbstractButton* allButton = box.button(QMessageBox::YesToAll)) allButton->setText("&All");
      const int answer = RunModal(&box);
      // Cancel ends the questions but keeps the answers already given. With three tasks answered
      // Yes, No and All, the first and third are taken; with Yes and then Cancel, the first is
      // still deleted.
      if (answer == QMessageBox::Cancel) break;
      if (answer == QMessageBox::No) continue;
      if (answer == QMessageBox::YesToAll) all = true;
      else if (answer != QMessageBox::Yes) break;
    }
    taken.push_back(task.Id);
  }
  if (taken.empty()) return;
  TMemoryStream ids;
  // The ids are written one after another with no count in front.
  for (int32_t id : taken) WriteI32(ids, id);
  fClient.TodoDelete(ids.TakeData(), 1);
}

void TToDoListForm::AddTask(bool anyUser) {
  if (!anyUser) {
    if (fProjectId != 0) AddToDoTask(fClient, fProjectId, {}, false, {}, 0, fNow);
    return;
  }
  // A task for any user is filed under the community folder, which serves as its project. If the
  // server configuration has no such folder id, nothing happens.
  const auto community = static_cast<int32_t>(fClient.ServerConfig.CommunityFolderId);
  if (community > 0) AddToDoTask(fClient, community, {}, false, {}, 0, fNow);
}

void TToDoListForm::OpenProject() {
  const TToDoListItem* task = fActive ? fActive->GetFocusedTask() : nullptr;
  if (!task) return;
  if (THooks* hub = MainHub()) hub->Post(chProjectOpen | 0x8200, task->ProjectId);
}

void TToDoListForm::ChooseColumns() {
  if (!fActive) return;
  // The columns go to the view that was active when the dialog opened.
  const bool current = fActive == fCurrentView.get();
  TColumnListProps copy;
  // The lambda looks the proxy up each time it is called instead of keeping a pointer, because a
  // project change during the dialog destroys fCurrentView and may make another. It returns null
  // when there is none.
  const TLiveRef<TColumnListProps> columns([this, current]() -> TColumnListProps* {
    TToDoRVProxy* view = current ? static_cast<TToDoRVProxy*>(fCurrentView.get()) : fAllView.get();
    return view ? &view->Columns : nullptr;
  });
  // The global function needs the leading colons, since this method hides its name. When it
  // returns false nothing is saved.
  if (!::ChooseColumns(this, columns, copy)) return;
  std::string block;
  // Saved as a versioned block under the key that SetCurrentProject, LoadLayouts and the
  // constructor read back, so key and format must stay in step with them.
  SaveBlockToStr(kRecordVersion, rtColumnListProps,
                 [&copy](TStream& s, uint16_t version) { copy.SaveToStream(s, version); }, block);
  fClient.GUIConfig.SetText(current ? kCurrentColumnsText : kAllColumnsText, block);
}

// The flag is changed first because ApplyHistory compares each proxy with it. Both lists follow
// the one setting.
void TToDoListForm::ToggleHistory() {
  fShowHistory = !fShowHistory;
  if (fCurrentView) ApplyHistory(*fCurrentView);
  if (fAllView) ApplyHistory(*fAllView);
  RefreshCounts();
}

void TToDoListForm::CopySelection() {
  if (fActive) QApplication::clipboard()->setText(QString::fromStdString(fActive->GetSelectionText()));
}

void TToDoListForm::CheckAtStartupClicked(bool checked) {
  if (fSettingCheck) return;
  // Works on a copy, so fClient.User is not altered here. Only the one option bit is set or
  // cleared and the others are sent as they were.
  TEnumUser user = fClient.User;
  user.Options = checked ? user.Options | uoShowOutstandingTasks : user.Options & ~uoShowOutstandingTasks;
  SendUserRecord(fClient, user);
}

// Runs when the hub asks for a task by id; an id the client does not hold is ignored. The task is
// selected in each list that can contain it, without changing the page, and then opened for
// editing.
void TToDoListForm::SelectTask(int32_t taskId) {
  const TToDoListItem* task = fClient.Tasks.FindById(taskId);
  if (!task) return;
  for (TReportView* view : {rvCurrentProjectTasks, rvAllProjectTasks})
    if (view->ReportModel()) view->expandAll();
  fAllView->SelectTask(task);
  if (fCurrentView && task->ProjectId == fProjectId) fCurrentView->SelectTask(task);
  EditToDoTask(fClient, *task, fNow);
}
