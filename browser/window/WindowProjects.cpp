#include "browser/window/WindowProjects.h"

#include <fmt/printf.h>

#include <QApplication>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QTextEdit>
#include <utility>

#include "analysis/ResearchStats.h"
#include "browser/chrome/MenuRules.h"
#include "browser/operations/WindowPaneOperations.h"
#include "browser/panes/PaneViewSettings.h"
#include "browser/panes/WhatsNewSince.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/ports/ExchangeWindowsPort.h"
#include "browser/ports/HistoryWindowPort.h"
#include "browser/ports/NewProjectWizardPort.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/ports/ServerConsolePort.h"
#include "browser/ports/SiteItemsWindowPort.h"
#include "browser/services/ResourceJobs.h"
#include "browser/services/ResourceServices.h"
#include "browser/services/WindowSeams.h"
#include "browser/session/ActivityFilter.h"
#include "browser/session/ConnectionPorts.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/OpenTabs.h"
#include "browser/viewer/ResearchLogBook.h"
#include "browser/viewer/SnapshotCommands.h"
#include "browser/window/FBrowser.h"
#include "browser/window/FDownloadStatus.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowSession.h"
#include "browser/window/WindowTransfers.h"
#include "browser/window/WindowViewer.h"
#include "collab/FLateTasks.h"
#include "collab/FSticky.h"
#include "collab/FToDoList.h"
#include "collab/FUserCollab.h"
#include "collab/StickyManager.h"
#include "collab/fserver.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "documents/exchange/FBriefcase.h"
#include "documents/exchange/OEditResource.h"
#include "rpc/BrowserClient.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasProject.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowTimers.h"
#include "workspace/FNewProjectWiz.h"
#include "workspace/FProjects.h"

TWindowProjects::TWindowProjects(TBrowserForm& window)
    : TProjectSide(*window.Client(), window.Hooks()),
      fWindow(window),
      fAppState(std::make_unique<QObject>()),
      fWhatsNewSince(std::make_unique<TWhatsNewSince>()),
      fHistory(std::make_unique<THistoryWindowPort>(window)),
      fOperations(std::make_unique<TPaneOperations>(window, *this)) {
  // The project switch keeps the user's last access of the open project.
  fWhatsNewSince->LastAccessTime = [this] { return fWindow.Client()->UserProject.ForumLastView; };
  // Leaving or entering the application changes whether the user counts as working.
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, fAppState.get(),
                   [this](Qt::ApplicationState) { Activity.ActivationChanged(); });
  Panes.OnCountChange = [this](TCountedPane pane, int rows) { fWindow.UpdatePaneCaption(pane, rows); };
  // The new items' pane reloads through the choice's filter.
  fWhatsNewSince->Refill = [this] { Panes.WhatsNew().Fill(); };
  Panes.WhatsNew().OnFilterItem = [this](const TProjectRecord& item, bool& keep) {
    fWhatsNewSince->IsNewItem(item, keep);
  };
  Panes.SetUsers(&window.Client()->Users);
  PlacePanes();
}

TWindowProjects::~TWindowProjects() {
  TTurnQueue::Gui().Cancel(fHistory.get());
  fHistory.reset();  // its window is on the client's collections
  Panes.OnCountChange = nullptr;  // the window no longer shows these panes
  Panes.SetUsers(nullptr);
  SetScrapbookProject(0);
}

// Each pane on its section of the first page; the new items below their choice.
void TWindowProjects::PlacePanes() {
  THtmlViewerFrame* frame = fWindow.Viewer();
  if (!frame) return;
  TFirstPage& page = frame->FirstPage();
  page.LinkSummaryPage().layout()->addWidget(Panes.LinkSummary().View());
  page.NewSincePage().layout()->addWidget(fWhatsNewSince.get());
  page.NewSincePage().layout()->addWidget(Panes.WhatsNew().View());
  static_cast<QBoxLayout*>(page.NewSincePage().layout())->setStretch(1, 1);
  page.PlaceView(kSectionBookmarks, Panes.Bookmarks().View());
  page.PlaceView(kSectionHistory, Panes.Navigation().View());
  page.PlaceView(kSectionResources, Panes.Resources().View());
  page.PlaceView(kSectionSnippets, Panes.Snippets().View());
  page.PlaceView(kSectionScrapbook, Panes.Scrapbook().View());
}

const TProjectCategories* TWindowProjects::ScrapbookCategories() const { return fScrapbookCategories; }

void TWindowProjects::SetScrapbookProject(int32_t projectId) {
  if (projectId == fScrapbookId) return;
  TBrowserClient& client = *fWindow.Client();
  Panes.AttachScrapbook(nullptr, nullptr);
  if (fScrapbookBookmarks) client.Bookmarks.Release(fScrapbookBookmarks);
  if (fScrapbookCategories) client.Categories.Release(fScrapbookCategories);
  fScrapbookId = projectId;
  if (projectId == 0) return;
  client.Categories.Acquire(projectId, fScrapbookCategories);
  client.Bookmarks.Acquire(projectId, fScrapbookBookmarks);
  Panes.AttachScrapbook(fScrapbookBookmarks, fScrapbookCategories);
}

namespace {
constexpr const char* kProjectDeletedText = "Project '%s' was deleted by another user";

// The open project's node in the folder tree is marked deleted.
bool MarkedDeleted(const TBrowserClient& client, int32_t projectId) {
  const TEnumFolder* node = projectId != 0 ? client.Folders.FindById(projectId) : nullptr;
  return node && node->IsDeleted();
}
}  // namespace

// Never under a form that asks something: what it answers may still use
// the project's lists; the end of the last such form calls again.
void TWindowProjects::CloseIfDeletedElsewhere() {
  if (!MarkedDeleted(*fWindow.Client(), Switch.CurrentProjectId())) return;
  if (fWindow.ModalDepth() > 0) {
    if (TraceOn) DSA("The open project deleted elsewhere waits for the modal state (depth %d)", fWindow.ModalDepth());
    return;
  }
  // Out of the tree's own event, which may come again before the turn does.
  QMetaObject::invokeMethod(fAppState.get(), [this] {
    const int32_t projectId = Switch.CurrentProjectId();
    if (fWindow.ModalDepth() > 0 || !MarkedDeleted(*fWindow.Client(), projectId)) return;
    const std::string name =
        Switch.OpenProject() ? Switch.OpenProject()->Name : fWindow.Client()->Folders.GetName(projectId);
    if (THtmlViewerFrame* frame = fWindow.Viewer()) frame->DocumentsLoseSession(false);
    Switch.SetProject(0, false);
    fWindow.SetCurrentProjectId(Switch.CurrentProjectId());  // the window's own questions
    MessageDlg(fmt::sprintf(kProjectDeletedText, name), TMsgDlgType::Information, QMessageBox::Ok);
  }, Qt::QueuedConnection);
}

void TWindowProjects::SetTimer(int id, int intervalMs) { fWindow.Timers().Set(id, intervalMs); }

void TWindowProjects::KillTimer(int id) { fWindow.Timers().Kill(id); }

// ---- the window's own answers ----------------------------------------------------

// The log-off's own close of the project asks nothing: CanLogoff asked. A
// lost connection's asks nothing either: the session is gone, so the close
// cannot be refused (the unsaved documents stay open).
bool TWindowProjects::LoggingOff() const {
  auto* session = dynamic_cast<TWindowSession*>(&fWindow.Logic());
  return fWindow.Logic().ConnectionState() != csLoggedOn ||
         (session && (session->LoggingOff() || session->InDisconnectCleanup()));
}

bool TWindowProjects::CollaborationWindowActive() const { return fWindow.CollabWindow().Active(); }

bool TWindowProjects::ApplicationActive() const {
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool TWindowProjects::LogonDialogActive() const {
  auto* session = dynamic_cast<TWindowSession*>(&fWindow.Logic());
  return session && session->LogonDialog();
}

int64_t TWindowProjects::LastInputStamp() const {
  return fWindow.Activity() ? fWindow.Activity()->LastInputMs() : TActivityFilter::SteadyMs();
}

int64_t TWindowProjects::SteadyNow() const {
  return fWindow.Activity() ? fWindow.Activity()->NowMs() : TActivityFilter::SteadyMs();
}

// ---- placeholders of later windows -------------------------------------------------

bool TWindowProjects::CloseEditTabs(bool allowCancel) {
  bool closed = true;
  if (fWindow.Viewer()) fWindow.Viewer()->CloseEditTabs(closed, allowCancel);
  return closed;
}
void TWindowProjects::CancelWaitingResourceJobs() {
  if (TEditResourcesManager* jobs = ResourceJobs(fWindow.Client())) jobs->EndAbortedJobs();
}
int TWindowProjects::ExternalEditsWithChanges() {
  TEditResourcesManager* jobs = ResourceJobs(fWindow.Client());
  return jobs ? jobs->CountExternalSessions() : 0;
}
bool TWindowProjects::EndResourceSessions() {
  TEditResourcesManager* jobs = ResourceJobs(fWindow.Client());
  return !jobs || jobs->CloseAllSessions();
}
bool TWindowProjects::WaitForTransfers(bool allowCancel) { return fWindow.Transfers().WaitForTransfers(allowCancel); }
// The windows of the session outlive a project: the Project Manager, the
// server console, the briefcase, the collaboration window, the transfer
// window and the connection's status window; so do the windows that may be
// asking something when a switch comes (outstanding tasks, the project
// wizard, the to-do list), every e-mail composer and every sticky note (the
// notes follow the switch themselves). The switching window itself is never
// one of the others, even while it is being freed and is no longer the
// application's main form.
std::vector<QWidget*> TWindowProjects::KeepOpenWindows() {
  std::vector<QWidget*> keep{&fWindow};
  auto add = [&keep](QWidget* window) {
    if (window) keep.push_back(window);
  };
  add(fWindow.ProjectsWindow().Form());
  add(fWindow.ServerConsole().Form());
  add(fWindow.ExchangeWindows().Briefcase());
  add(fWindow.CollabWindow().Form());
  add(fWindow.Transfers().Form());
  if (auto* session = dynamic_cast<TWindowSession*>(&fWindow.Logic())) add(session->StatusWindow());
  for (const QPointer<QWidget>& composer : fWindow.ExtraWindows()) add(composer.data());
  if (const TStickyManager* notes = fWindow.Chrome() ? fWindow.Chrome()->StickyNotes() : nullptr)
    for (TStickyForm* note : notes->Notes()) add(note);
  for (QWidget* window : QApplication::topLevelWidgets())
    if (qobject_cast<TDownloadStatusForm*>(window) || qobject_cast<TLateTasksForm*>(window) ||
        qobject_cast<TNewProjectWizForm*>(window) || qobject_cast<TToDoListForm*>(window))
      add(window);
  return keep;
}
void TWindowProjects::StopAllBrowsers() {
  if (fWindow.Viewer()) fWindow.Viewer()->StopAllBrowsers();
}
void TWindowProjects::StopAutosaveResume() {
  if (TSnapshotCommands* snapshots = fWindow.ViewerSide() ? fWindow.ViewerSide()->Snapshots() : nullptr)
    snapshots->StopAutoResume();
}
void TWindowProjects::StoreViewSettings() {
  fHistory->StoreConfig(fWindow.Client()->GUIConfig);
  StorePaneViewFlags(Panes, fWindow.Client()->GUIConfig);
}
void TWindowProjects::EndLogBookEdit() {
  if (fWindow.Viewer()) fWindow.Viewer()->FirstPage().EndLogBookEdit();
}
bool TWindowProjects::LogBookEditing() const {
  return fWindow.Viewer() && fWindow.Viewer()->FirstPage().LogBook().Editing();
}
std::string TWindowProjects::DefaultLogBookText() const { return TResearchStats::NewLogbookTemplate(); }
void TWindowProjects::ResetProjectClock() { fWindow.Chrome()->ResetProjectClock(); }
void TWindowProjects::ClockTotals(double& totalActive, double& totalPaused, double& visitActive) {
  fWindow.Chrome()->ClockTotals(totalActive, totalPaused, visitActive);
}
void TWindowProjects::ReleaseHistoryWindow() {
  TTurnQueue::Gui().Cancel(fHistory.get());
  fHistory->Release();
  fWindow.SiteItemsWindow().SetItems(nullptr);
}
void TWindowProjects::ResetProjectChrome() { fWindow.Chrome()->ResetProjectChrome(); }
std::string TWindowProjects::SaveAutoResumeUrls() {
  return fWindow.Viewer() ? fWindow.Viewer()->OpenTabs().SaveAutoResumeUrls() : std::string();
}
void TWindowProjects::CloseProjectTabs() {
  THtmlViewerFrame* frame = fWindow.Viewer();
  if (!frame) return;
  frame->ForgetSnippetTab();
  frame->CloseBrowsers();
  frame->CloseDocuments();
}
void TWindowProjects::FlushPendingUrls() { fWindow.FlushPendingUrls(); }
// Nothing of the closed project stays on screen, also when none was open
// (the next user logged on in the same program sees nothing of the last
// one's): the log book and the statistics are emptied, every tab goes, the
// research pages show the log book, and the control bar and the view frame
// name no project.
void TWindowProjects::ClearProjectViews() {
  if (THtmlViewerFrame* frame = fWindow.Viewer()) {
    TFirstPage& page = frame->FirstPage();
    page.LogBook().Clear();
    page.StatsSummary().clear();
    CloseAllTabs();
    page.ResearchTabs().setCurrentWidget(&page.LogBook());
  }
  fWindow.Chrome()->ResetProjectClock();
  fWindow.Chrome()->ResetProjectChrome();
}
void TWindowProjects::EnableProjectCommands(bool on) {
  EnableProjectMenuItems(fWindow.MainMenu(), on);
  fWindow.Chrome()->EnableProjectCommands(on);
}
void TWindowProjects::ShowCorehallPage() {
  if (fWindow.Viewer()) fWindow.Viewer()->ActivateTab(fWindow.Viewer()->FirstPageTab());
}
void TWindowProjects::ShowProjectTitle(const std::string& name, const std::string& path, int folderKind) {
  fWindow.Chrome()->ShowProjectTitle(name, path, folderKind);
}
void TWindowProjects::ClearWhatsNew() { Panes.AttachWhatsNew(nullptr); }
void TWindowProjects::ShowWhatsNew(const TProjectLists& lists) { Panes.AttachWhatsNew(&lists); }
void TWindowProjects::SetNewSinceChoice(bool sinceLastAccessEnabled) {
  fWhatsNewSince->SetNewSinceChoice(sinceLastAccessEnabled);
}
// The hidden window is made in a turn of its own (making it was a good part
// of the switch's turn), on the lists of the project then open: the next
// close cancels it, and every use of the window waits for it to exist.
void TWindowProjects::CreateHistoryWindow(const TProjectLists& lists) {
  const int32_t projectId = lists.ProjectId;
  TTurnQueue::Gui().Request(fHistory.get(), [this, projectId] { MakeHistoryWindow(projectId); });
  fWindow.SiteItemsWindow().SetItems(&lists);
}
void TWindowProjects::MakeHistoryWindow(int32_t projectId) {
  if (Switch.CurrentProjectId() != projectId) return;
  fHistory->Create(Switch.Lists(), Panes.Bookmarks().RatingMode(), Panes.Navigation().RatingMode());
}
THistoryWindowPort& TWindowProjects::HistoryWindowNow() {
  if (TTurnQueue::Gui().Waiting(fHistory.get())) {
    TTurnQueue::Gui().Cancel(fHistory.get());
    MakeHistoryWindow(Switch.CurrentProjectId());
  }
  return *fHistory;
}
void TWindowProjects::UpdateToDoCounter() { fWindow.Chrome()->UpdateToDoCounter(); }
void TWindowProjects::OpenProjectDocuments(const TEnumProject& project) {
  fWindow.Services().ProjectDocuments().AutoShowProjectDocument(project);
}
void TWindowProjects::ShowPendingOutstandingTasks() { fWindow.Chrome()->ShowPendingOutstandingTasks(); }
void TWindowProjects::UpdateDownloadStatus() { fWindow.Transfers().Update(); }
void TWindowProjects::LoadLogBook(const std::string& text) {
  if (fWindow.Viewer()) fWindow.Viewer()->FirstPage().LogBook().Load(text);
}
void TWindowProjects::ShowLastModified(const std::string& user, const std::string& when) {
  if (fWindow.Viewer()) fWindow.Viewer()->FirstPage().LogBook().ShowLastModified(user, when);
}
void TWindowProjects::SetStatusText(const std::string& text) { fWindow.Chrome()->SetStatusText(text); }
void TWindowProjects::SetWaitCursor(bool) {}
void TWindowProjects::ShowNewProjectWizard() { RunNewProjectWizard(fWindow, 0, TWizardStart::Plain); }
void TWindowProjects::SetFrameKeywords(const std::string& keywords) {
  if (fWindow.Viewer()) fWindow.Viewer()->ReindexTabs(keywords);
}
// A project document the server names is opened for editing in the open project.
void TWindowProjects::EditResource(const TEnumResource& resource, int flags, bool) {
  if (TEditResourcesManager* jobs = ResourceJobs(fWindow.Client()))
    jobs->DownloadAndEdit(fWindow.Client()->CurrentProjectId, &resource, nullptr, 1, flags);
}
// The answer to a new document made from a template; the document tabs
// hear the same answer on the hub and take their own.
void TWindowProjects::ResourceCloneReply(const std::string& text) {
  TResourceClone answer;
  if (!LoadBlockFromStr(text, TResourceClone::Tag,
                        [&](TStream& s, uint16_t version) { answer.ReadFromStream(s, version); })) {
    DS("TWindowProjects.ResourceCloneReply: unreadable answer ignored");
    return;
  }
  if (TResourceServices* resources = fWindow.Services().Resources()) resources->CloneAnswered(answer.RequestTag);
}
void TWindowProjects::SetClockCounters(double totalPaused, double totalActive) {
  fWindow.Chrome()->SetClockCounters(totalPaused, totalActive);
}
void TWindowProjects::CloseAllTabs() {
  if (!fWindow.Viewer()) return;
  fWindow.Viewer()->CloseBrowsers();
  fWindow.Viewer()->CloseDocuments();
}
void TWindowProjects::OpenStartPage() {
  if (fWindow.ViewerSide()) fWindow.ViewerSide()->OpenStartPage();
}
int TWindowProjects::BrowserTabCount() const { return fWindow.Viewer() ? fWindow.Viewer()->BrowserTabCount() : 0; }
void TWindowProjects::ResumeLastVisit(const std::string& openTabs) {
  if (fWindow.Viewer()) fWindow.Viewer()->OpenTabs().RestoreAutoResumeUrls(openTabs);
}
std::vector<std::string> TWindowProjects::TakeDocumentFiles() {
  return std::exchange(fWindow.CommandLineFiles().Documents, {});
}
void TWindowProjects::OpenDocumentFile(const std::string& path) {
  // A command-line file opens in a tab of its own, or the tab that shows it.
  if (fWindow.Viewer()) fWindow.Viewer()->GoUrl(path, kGoNewTab | kGoReuse);
}
void TWindowProjects::GoHome(int mode) {
  if (fWindow.Viewer()) fWindow.Viewer()->GoHome(static_cast<uint8_t>(mode));
}
void TWindowProjects::SetLastAccessCaption(const std::string& caption) {
  fWhatsNewSince->SetLastAccessCaption(caption);
}
void TWindowProjects::RefreshWhatsNew() { fWhatsNewSince->Refill(); }
void TWindowProjects::StartAutosaveResume() {
  if (TSnapshotCommands* snapshots = fWindow.ViewerSide() ? fWindow.ViewerSide()->Snapshots() : nullptr)
    snapshots->StartAutoResume();
}
void TWindowProjects::CountInstallation() { fWindow.CountInstallation(); }
void TWindowProjects::FocusAddressBox() {
  if (fWindow.Viewer() && fWindow.isActiveWindow()) fWindow.Viewer()->UrlBox().setFocus();
}
void TWindowProjects::ActivityChanged(bool active) { fWindow.Chrome()->ActivityChanged(active); }
void TWindowProjects::SetSecondHandColour(uint32_t bgr) { fWindow.Chrome()->SetSecondHandColour(bgr); }
double TWindowProjects::ClockActiveTime() const { return fWindow.Chrome()->ClockActiveTime(); }
double TWindowProjects::ClockPausedTime() const { return fWindow.Chrome()->ClockPausedTime(); }
