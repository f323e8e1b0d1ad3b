// The main window's project switch (browser/session/ProjectSwitcher.h).
#include "browser/session/ProjectSwitcher.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "browser/session/AccessTimeGuard.h"
#include "browser/session/SessionActivity.h"
#include "core/HookIds.h"
#include "core/TimeUtils.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/ProjectModifier.h"
#include "core/records/ProjectRecords.h"
#include "rpc/BrowserClient.h"
#include "server/AccessTimeCheck.h"
#include "server/RecordBlobs.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"

namespace {

constexpr char kExternalEditsQuestion[] =
    "You have %d external resource(s) being edited.\r\n\r\nDiscard changes and continue?";
constexpr char kDocumentMissing[] = "Error opening project document";
constexpr int kEditFromProject = 400, kEditFromServer = 384;

constexpr uint16_t kReadErrorCode = 6512;
constexpr int kGoUrlDocument = 17;
constexpr int kHomeFirstPage = 2;
constexpr uint8_t kSinceLastAccessKind = 3;
constexpr uint8_t kNoSinceLastAccessFlag = 4;

int32_t HubSubCode(int32_t code) { return (code >> 8) & 0xFF; }

// The int32 in the first four bytes of a text; `fallback` when it is shorter.
int32_t LeadingInt(const std::string& text, int32_t fallback) {
  if (text.size() < 4) return fallback;
  int32_t v;
  std::memcpy(&v, text.data(), 4);
  return v;
}

std::string LocalTimeText(double utc) { return AccessTimeText(UTCToLocal(utc)); }

}  // namespace

TProjectSwitcher::TProjectSwitcher(IProjectSwitchPort& port, TBrowserClient& client, THooks& hub,
                                   TSessionActivity& activity, TAccessTimeGuard& access)
    : fPort(port),
      fClient(client),
      fHub(hub),
      fActivity(activity),
      fAccess(access) {}

TProjectSwitcher::~TProjectSwitcher() {
  if (fCurrentProjectId != 0) {
    fPort.AttachPanes(nullptr);
    UnbindTours();
    ReleaseLists();
  }
  FlushReleases();
  TTurnQueue::Gui().Cancel(&fReleases);
}

// ---------------------------------------------------------------------------
// The switch

void TProjectSwitcher::SetProject(int32_t projectId, bool ask) {
  if (TraceOn) DEA("TBrowserForm.SetProject(aProjectId=%d)", projectId);
  struct TLeave {
    ~TLeave() {
      if (TraceOn) DL("TBrowserForm.SetProject");
    }
  } leave;
  if (projectId == fCurrentProjectId) return;
  bool ok = true;
  if (fCurrentProjectId != 0) {
    fActivity.SendActiveTime();
    const int32_t closing = fCurrentProjectId;
    if (ask && !fPort.LoggingOff()) ok = CanCloseAll(true);
    // The questions run the event loop: a connection lost meanwhile closed
    // the project, and this switch has nothing left to do.
    if (ok && fCurrentProjectId != closing) return;
    if (ok) CloseOtherWindows(fPort.KeepOpenWindows());
  }
  if (!ok) {
    fHub.PostFrom(nullptr, kWithdrawn, 0, {});
    return;
  }
  fPort.StopAllBrowsers();
  fActivity.StopUploadTimer();
  fPort.KillTimer(kProjectTimer);
  CloseProjectStep(projectId);
  if (fPort.LoggingOff()) FlushReleases();
}

bool TProjectSwitcher::CanCloseAll(bool allowCancel) {
  bool result = fPort.CloseEditTabs(allowCancel);
  if (result) {
    fPort.CancelWaitingResourceJobs();
    const int edits = fPort.ExternalEditsWithChanges();
    if (edits > 0 &&
        MessageDlg(fmt::sprintf(kExternalEditsQuestion, edits), TMsgDlgType::Confirmation,
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      result = false;
  }
  if (result) result = fPort.EndResourceSessions();
  if (result) result = fPort.WaitForTransfers(allowCancel);
  return result;
}

void TProjectSwitcher::CloseOtherWindows(const std::vector<QWidget*>& keep) { CloseWindowsExcept(keep); }

// ---------------------------------------------------------------------------
// Closing (message 0x0809)

void TProjectSwitcher::SaveUserProjectState() {
  TUserProjectBlob& state = fClient.UserProject;
  double totalActive = 0, totalPaused = 0, visitActive = 0;
  fPort.ClockTotals(totalActive, totalPaused, visitActive);
  state.Timer1 = totalActive;
  state.Timer3 = totalPaused;
  state.Timer2 = visitActive;
  state.ResumeState = fPort.SaveAutoResumeUrls();
  WriteBackUserProjectState();
  fUserProjectStateLoaded = false;
}

bool TProjectSwitcher::WriteBackUserProjectState() {
  if (fCurrentProjectId == 0 || !fUserProjectStateLoaded) return false;
  fClient.UserProjectSave(fCurrentProjectId, RecordText(fClient.UserProject));
  return true;
}

void TProjectSwitcher::CloseProjectStep(int32_t nextId) {
  const bool wasOpen = fCurrentProjectId != 0;
  if (wasOpen) {
    fPort.StopAutosaveResume();
    fPort.StoreViewSettings();
    fPort.EndLogBookEdit();
    if (fClient.GUIConfig.Modified) fClient.UserGUI(fCurrentProjectId, RecordText(fClient.GUIConfig));
    fPort.ResetProjectClock();
    fPort.ReleaseHistoryWindow();
    fPort.ResetProjectChrome();
    SaveUserProjectState();
    fPort.CloseProjectTabs();
    fPort.FlushPendingUrls();
    fPort.AttachPanes(nullptr);
    fPort.ClearWhatsNew();
    UnbindTours();
    ReleaseLists();
  }
  fPort.ClearProjectViews();
  fPort.EnableProjectCommands(false);
  fCurrentProjectId = 0;
  fClient.CurrentProjectId = 0;
  // The server ends its visit too (its clock, the connection's project):
  // else it holds the project open, and opening the same one again finds it
  // open and sends none of its state. Another project ends it by opening,
  // a log-off with the session.
  if (wasOpen && nextId == 0 && !fPort.LoggingOff()) fClient.OpenProject(0, kOpenFlags);
  fActivity.UpdateActivity();
  // With none open, no project closes: the windows that follow the client's
  // current project, which the logon set to the one about to open, keep what
  // they hold of it instead of letting it go and taking it again (a cache
  // file closed and opened again at once waits for the disk).
  if (wasOpen) fHub.FireFrom(nullptr, hkProjectChanged, 0, {});
  if (nextId != 0) OpenProjectStep(nextId);
}

void TProjectSwitcher::UnbindTours() {
  fClient.Tours.SetProject(0);
  // The lists go back to the client next, and may be freed.
  fClient.Tours.Bookmarks = nullptr;
  fClient.Tours.Resources = nullptr;
  fClient.Tours.Snippets = nullptr;
}

void TProjectSwitcher::ReleaseLists() {
  const TProjectLists l = fLists;
  fLists = {};
  TBrowserClient& c = fClient;
  fReleases.push_back([&c, p = l.Categories]() mutable { c.Categories.Release(p); });
  fReleases.push_back([&c, p = l.Bookmarks]() mutable { c.Bookmarks.Release(p); });
  fReleases.push_back([&c, p = l.Resources]() mutable { c.Resources.Release(p); });
  fReleases.push_back([&c, p = l.Snippets]() mutable { c.Snippets.Release(p); });
  fReleases.push_back([&c, p = l.ForumPosts]() mutable { c.ForumPosts.Release(p); });
  fReleases.push_back([&c, p = l.Project]() mutable { c.Projects.Release(p); });
  fReleases.push_back([&c, p = l.URLs]() mutable { c.URLs.Release(p); });
  // One list per spare turn, after the new project's panes have theirs:
  // freeing a list closes its cache file, which may wait for the disk.
  TTurnQueue::Gui().RequestSpare(&fReleases, [this] { ReleaseNext(); });
}

void TProjectSwitcher::ReleaseNext() {
  if (fReleases.empty()) return;
  std::function<void()> release = std::move(fReleases.front());
  fReleases.pop_front();
  release();
  if (!fReleases.empty()) TTurnQueue::Gui().RequestSpare(&fReleases, [this] { ReleaseNext(); });
}

void TProjectSwitcher::FlushReleases() {
  while (!fReleases.empty()) ReleaseNext();
}

// ---------------------------------------------------------------------------
// Opening (message 0x080A)

void TProjectSwitcher::AcquireLists(int32_t projectId, bool& recordHeld) {
  fLists.ProjectId = projectId;
  recordHeld = fClient.Projects.Acquire(projectId, fLists.Project);
  fClient.Categories.Acquire(projectId, fLists.Categories);
  fClient.Bookmarks.Acquire(projectId, fLists.Bookmarks);
  fClient.Resources.Acquire(projectId, fLists.Resources);
  fClient.Snippets.Acquire(projectId, 0, fLists.Snippets);
  fClient.URLs.Acquire(projectId, fLists.URLs);
  fClient.ForumPosts.Acquire(projectId, fLists.ForumPosts);
  // Tour entries name items of these lists: without them every entry of
  // every tour reads as missing.
  fClient.Tours.Bookmarks = fLists.Bookmarks;
  fClient.Tours.Resources = fLists.Resources;
  fClient.Tours.Snippets = fLists.Snippets;
  fClient.Tours.SetProject(projectId);
}

void TProjectSwitcher::OpenProjectStep(int32_t projectId) {
  fCurrentProjectId = projectId;
  fClient.OpenProject(projectId, kOpenFlags);
  fPort.ShowCorehallPage();
  fPort.ResetPaneColumns();
  bool recordHeld = false;
  AcquireLists(projectId, recordHeld);
  UpdateProjectTitle();
  fActivity.SendActiveTime();
  fHub.FireFrom(nullptr, hkProjectChanged, projectId, {});
  fClient.UserProject.ForumLastView = 0;
  fPort.ClearWhatsNew();
  fProjectDocsOpened = false;
  fPort.AttachPanes(&fLists);
  if (recordHeld) OpenProjectDocsOnce();
  fPort.ShowWhatsNew(fLists);
  const TEnumFolder* node = fClient.Folders.FindById(projectId);
  fPort.SetNewSinceChoice(node && node->Kind == kSinceLastAccessKind && !(node->Flags & kNoSinceLastAccessFlag));
  fPort.CreateHistoryWindow(fLists);
  fPort.EnableProjectCommands(true);
  fPort.UpdateToDoCounter();
  ReloadLogBook(fLists.Project);
  fActivity.StartUploadTimer();
  fPort.SetTimer(kProjectTimer, kProjectTimerMs);
  fAccess.RequestAccessTimes(true);
  fPort.ShowPendingOutstandingTasks();
  fPort.UpdateDownloadStatus();
}

void TProjectSwitcher::UpdateProjectTitle() {
  if (!fLists.Project) return;
  const std::string path = fClient.Folders.GetPath(fClient.CurrentProjectId);
  fPort.ShowProjectTitle(fLists.Project->Name, path, fClient.Folders.FolderKind(fLists.ProjectId));
  fPort.UpdateToDoCounter();
}

void TProjectSwitcher::OpenProjectDocsOnce() {
  if (fProjectDocsOpened || !fLists.Project) return;
  fPort.OpenProjectDocuments(*fLists.Project);
  fProjectDocsOpened = true;
}

// ---------------------------------------------------------------------------
// The research log book

void TProjectSwitcher::ReloadLogBook(const TEnumProject* project) {
  if (!project || fPort.LogBookEditing()) return;
  fPort.EndLogBookEdit();
  fPort.LoadLogBook(project->Text2.empty() ? fPort.DefaultLogBookText() : project->Text2);
  ShowLastModified(project);
}

void TProjectSwitcher::ShowLastModified(const TEnumProject* project) {
  if (!project) {
    fPort.ShowLastModified({}, {});
    return;
  }
  // The log book's own last change when it has one, else the project's.
  const bool logBook = project->Time4 > 0;
  const int32_t user = logBook ? project->Extra3 : ProjectLastModifier(*project);
  const double when = logBook ? project->Time4 : project->LastModified;
  fPort.ShowLastModified(fClient.Users.FullNameOf(user), when > 0 ? LocalTimeText(when) : std::string());
}

// ---------------------------------------------------------------------------
// Resources of the open project

const TEnumResource* TProjectSwitcher::FindResource(int32_t id) const {
  if (!fLists.Resources) return nullptr;
  for (const auto& item : fLists.Resources->Items())
    if (item->Id == id) return item.get();
  return nullptr;
}

void TProjectSwitcher::OpenProjectDocument(int32_t resourceId) {
  if (const TEnumResource* resource = FindResource(resourceId)) {
    fPort.EditResource(*resource, kEditFromProject, false);
    return;
  }
  MessageDlg(kDocumentMissing, TMsgDlgType::Error, QMessageBox::Ok);
}

// ---------------------------------------------------------------------------
// The server's events

void TProjectSwitcher::ProjectOpenEvent(int32_t code, intptr_t data, const std::string& text) {
  const int32_t id = static_cast<int32_t>(data);
  switch (HubSubCode(code)) {
    case 0x0B: {
      fPort.SetStatusText({});
      fPort.SetWaitCursor(false);
      TDoErrorRec error;
      if (!StrToErrorRec(text, error)) {
        SetLastErr(kReadErrorCode, 0, "Error reading data");  // as the record readers say it
        ReportError(LastErr());
        return;
      }
      if (fCurrentProjectId == 0 && error.Code == kNoProjectOpen) {
        if (MessageDlg(error.Text, TMsgDlgType::Confirmation, QMessageBox::Retry | QMessageBox::Cancel) ==
            QMessageBox::Retry)
          fPort.ShowNewProjectWizard();
        return;
      }
      ReportError(error);
      if (fCurrentProjectId == 0 && (error.Code == kNoProjectFound || error.Code == kNoProjectAllowed))
        fPort.ShowNewProjectWizard();
      return;
    }
    case 0x80: {
      fPort.SetStatusText({});
      if (!text.empty()) {
        TEnumProject* record = nullptr;
        fClient.Projects.Acquire(id, record);
        if (!LoadRecordText(text, *record, NowUTC())) ReportError(LastErr());
        fClient.Projects.Release(record);
      }
      SetProject(id);
      UpdateProjectTitle();
      fPort.SetWaitCursor(false);
      if (!fFirstProjectOpened) {
        fHub.PostFrom(nullptr, 0x8000 | hkTipOfDay, 0, {});
        fFirstProjectOpened = true;
      }
      return;
    }
    case 0x81:
    case 0x83:
      fPort.SetStatusText({});
      return;
    case 0x82: {
      if (id == fCurrentProjectId) return;
      const TEnumFolder* node = fClient.Folders.FindById(id);
      fPort.SetStatusText(node ? fmt::sprintf("Opening project '%s'...", node->Name) : "Opening project...");
      const int32_t flags = LeadingInt(text, 1);
      fClient.OpenProject(id, static_cast<uint16_t>(flags & 0xFFFF));
      return;
    }
    case 0x84:
      fPort.SetStatusText(fmt::sprintf("Creating project '%s'...", text));
      return;
  }
}

void TProjectSwitcher::UserProjectStateEvent(int32_t code, intptr_t data, const std::string& text) {
  // The channel also carries the per-user project statistics (a bracket, and
  // a record per user under its request's id): only code 0x001B with value 0
  // is the project's state.
  if (code != kUserProjectState || data != 0) return;
  // A reply that comes after its project closed (a log-off, the window's
  // end) belongs to nothing open: its tabs and lists are gone.
  if (fCurrentProjectId == 0) return;
  // An empty text: the user has no state for the project yet.
  TUserProjectBlob state;
  if (!text.empty() && !LoadRecordText(text, state)) {
    // Never written back: what the server holds stays as it is.
    ReportError(LastErr());
  } else {
    fUserProjectStateLoaded = true;
    state.Timer1 = std::max(0.0, state.Timer1);
    state.Timer3 = std::max(0.0, state.Timer3);
    state.Time6 = std::max(0.0, state.Time6);
    fClient.UserProject.Assign(state);
    fPort.SetClockCounters(state.Timer3, state.Timer1);
    fPort.CloseAllTabs();
    fPort.OpenStartPage();
    fPort.ResumeLastVisit(state.ResumeState);
    for (const std::string& path : fPort.TakeDocumentFiles())
      if (fPort.BrowserTabCount() < kMaxDocumentTabs) fPort.OpenDocumentFile(path);
    if (fPort.BrowserTabCount() == 0) fPort.GoHome(kHomeFirstPage);
    fPort.SetLastAccessCaption(fmt::sprintf(
        "last project access (%s)", state.ForumLastView > 0 ? LocalTimeText(state.ForumLastView) : std::string("na")));
    fPort.RefreshWhatsNew();
    fPort.StartAutosaveResume();
  }
  fPort.CountInstallation();
  fPort.FocusAddressBox();
}

void TProjectSwitcher::ProjectRecordEvent(int32_t code, intptr_t data, const std::string& text) {
  const int32_t id = static_cast<int32_t>(data);
  // The server's notices name the project by id, the client's record list
  // by the record itself (compared, never read).
  const bool open = fCurrentProjectId != 0 &&
                    (id == fCurrentProjectId || (fLists.Project && data == reinterpret_cast<intptr_t>(fLists.Project)));
  switch (HubSubCode(code)) {
    case 0x01:
      if (!open) return;
      OpenProjectDocsOnce();
      UpdateProjectTitle();
      ReloadLogBook(fLists.Project);
      return;
    case 0x05:
      UpdateProjectTitle();
      return;
    case 0x82:
      if (open) OpenProjectDocument(LeadingInt(text, 0));
      return;
    case 0x85:
      ReloadLogBook(fLists.Project);
      return;
    case 0x86: {
      if (!fLists.Project) return;
      TProjectKeywords keywords;
      if (!LoadRecordText(text, keywords)) {
        ReportError(LastErr());
        return;
      }
      const int32_t target = static_cast<int32_t>(keywords.ProjectId);
      if (target == fCurrentProjectId) {
        fLists.Project->Keywords = keywords.Keywords;
        fPort.SetFrameKeywords(keywords.Keywords);
      } else if (TEnumProject* other = fClient.Projects.FindProject(target)) {
        other->Keywords = keywords.Keywords;  // the scrapbook's project, when held
      }
      return;
    }
    case 0x87:
      for (size_t at = 0; at + 4 <= text.size(); at += 4)
        if (const TEnumResource* resource = FindResource(LeadingInt(text.substr(at, 4), 0)))
          fPort.EditResource(*resource, kEditFromServer, true);
      return;
    case 0x88:
      fPort.ResourceCloneReply(text);
      return;
    case 0x89:
      if (open && fLists.Project) fLists.Project->HomePage = text;
      return;
  }
}
