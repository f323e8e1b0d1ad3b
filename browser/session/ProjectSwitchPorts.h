// What the project switch needs of the main window and of the windows that
// later work fills in (view frame, resource manager, download status,
// history window, control bar, what's new, wizards). The window implements
// every method; each of the later windows' calls is one named seam here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QWidget;
class TEnumProject;
struct TEnumResource;
class TEnumBookmarks2;
class TProjectCategories2;
class TEnumResources2;
class TEnumSnippets2;
class TEnumURLS2;
class TForumPosts2;

// The client's collections of the open project, as the panes show them.
struct TProjectLists {
  int32_t ProjectId = 0;
  TEnumProject* Project = nullptr;
  TProjectCategories2* Categories = nullptr;
  TEnumBookmarks2* Bookmarks = nullptr;
  TEnumResources2* Resources = nullptr;
  TEnumSnippets2* Snippets = nullptr;
  TEnumURLS2* URLs = nullptr;
  TForumPosts2* ForumPosts = nullptr;
};

// The project panes (report views and their adapters); null detaches.
struct IProjectPanes {
  virtual ~IProjectPanes() = default;
  virtual void ResetPaneColumns() = 0;
  virtual void AttachPanes(const TProjectLists* lists) = 0;
};

struct IProjectSwitchPort : IProjectPanes {
  // Window timers: setting a running id restarts it.
  virtual void SetTimer(int id, int intervalMs) = 0;
  virtual void KillTimer(int id) = 0;
  // A log-off is in progress: the switch asks no questions.
  virtual bool LoggingOff() const = 0;

  // --- the close-all check
  // The view frame asks every editable document tab to close.
  virtual bool CloseEditTabs(bool allowCancel) = 0;
  // The resource manager: waiting jobs cancelled; external edits with
  // unsaved changes counted; every edit and view session ended.
  virtual void CancelWaitingResourceJobs() = 0;
  virtual int ExternalEditsWithChanges() = 0;
  virtual bool EndResourceSessions() = 0;
  // The download status window waits for active transfers; false when
  // the user cancelled. True at once without transfers.
  virtual bool WaitForTransfers(bool allowCancel) = 0;
  // The windows a switch leaves open (managers, consoles, sticky notes...).
  virtual std::vector<QWidget*> KeepOpenWindows() = 0;

  // --- closing
  virtual void StopAllBrowsers() = 0;
  virtual void StopAutosaveResume() = 0;
  // The history window's configuration and the panes' ten view flags into
  // the user's GUI record.
  virtual void StoreViewSettings() = 0;
  virtual void EndLogBookEdit() = 0;
  // The control bar's clock: "00:00", cost "0", stopped.
  virtual void ResetProjectClock() = 0;
  // Totals of the project clock (days).
  virtual void ClockTotals(double& totalActive, double& totalPaused, double& visitActive) = 0;
  virtual void ReleaseHistoryWindow() = 0;
  // Hidden windows forgotten, trail button raised, no bookmark comments.
  virtual void ResetProjectChrome() = 0;
  // The open tabs as the resume record keeps them.
  virtual std::string SaveAutoResumeUrls() = 0;
  // The view frame's project tabs, pages and documents, without asking.
  virtual void CloseProjectTabs() = 0;
  virtual void FlushPendingUrls() = 0;
  // Log book and statistics cleared, tabs removed, the "Research LogBook"
  // tab selected, control bar counters and labels cleared.
  virtual void ClearProjectViews() = 0;
  virtual void EnableProjectCommands(bool on) = 0;

  // --- opening
  virtual void ShowCorehallPage() = 0;
  virtual void ShowProjectTitle(const std::string& name, const std::string& path, int folderKind) = 0;
  virtual void ClearWhatsNew() = 0;
  virtual void ShowWhatsNew(const TProjectLists& lists) = 0;
  virtual void SetNewSinceChoice(bool sinceLastAccessEnabled) = 0;
  virtual void CreateHistoryWindow(const TProjectLists& lists) = 0;
  virtual void UpdateToDoCounter() = 0;
  // The view frame opens the project's documents (mode 2).
  virtual void OpenProjectDocuments(const TEnumProject& project) = 0;
  virtual void ShowPendingOutstandingTasks() = 0;
  virtual void UpdateDownloadStatus() = 0;

  // --- the research log book
  virtual bool LogBookEditing() const = 0;
  // Loads the text, keeping the caret where it was.
  virtual void LoadLogBook(const std::string& text) = 0;
  // The research statistics' template for an empty log book.
  virtual std::string DefaultLogBookText() const = 0;
  // The labels of the last change; both empty clear them.
  virtual void ShowLastModified(const std::string& user, const std::string& when) = 0;

  // --- the server's project events
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetWaitCursor(bool wait) = 0;
  virtual void ShowNewProjectWizard() = 0;
  virtual void SetFrameKeywords(const std::string& keywords) = 0;
  // The resource manager opens a resource for editing (flags 400 or 384);
  // `downloaded` marks a job it holds for it as downloaded first.
  virtual void EditResource(const TEnumResource& resource, int flags, bool downloaded) = 0;
  // A resource clone's answer (New Document's pending requests).
  virtual void ResourceCloneReply(const std::string& text) = 0;

  // --- the user's per-project state
  virtual void SetClockCounters(double totalPaused, double totalActive) = 0;
  virtual void CloseAllTabs() = 0;
  virtual void OpenStartPage() = 0;
  virtual void ResumeLastVisit(const std::string& openTabs) = 0;
  virtual int BrowserTabCount() const = 0;
  // The command line's documents, taken once.
  virtual std::vector<std::string> TakeDocumentFiles() = 0;
  virtual void OpenDocumentFile(const std::string& path) = 0;
  virtual void GoHome(int mode) = 0;
  virtual void SetLastAccessCaption(const std::string& caption) = 0;
  virtual void RefreshWhatsNew() = 0;
  virtual void StartAutosaveResume() = 0;
  // Sends the installation count once per run (until one succeeded).
  virtual void CountInstallation() = 0;
  virtual void FocusAddressBox() = 0;
};
