// The main window's project side: the one project switch, activity watcher
// and access-time guard of the window over its client and hub, with the
// project panes. This class is their ports: what the window itself has
// (timers, hub, input stamp, application state) it answers; what belongs
// to windows built later goes to the placeholders of WindowSeams.h.
//
// TWindowSession makes it once start-up has made the client and frees it
// before the client goes; the window forwards the hub events and timers
// through TWindowLogic to it. GUI thread only.
#pragma once

#include <QObject>
#include <memory>

#include "browser/panes/ProjectSide.h"

class TBrowserForm;
class THistoryWindowPort;
class TPaneOperations;
class TWhatsNewSince;
class TEnumBookmarks2;
class TProjectCategories;
class TProjectCategories2;

class TWindowProjects : public TProjectSide {
 public:
  explicit TWindowProjects(TBrowserForm& window);
  ~TWindowProjects() override;

  // The what's-new pane's "New Since..." choice, above the pane on the
  // research section's "New Since..." page; choosing reloads the pane.
  TWhatsNewSince& WhatsNewSince() const { return *fWhatsNewSince; }
  // The user's Scrapbook pane follows the Scrapbook project's lists from
  // logon (the user record names it) to logoff (0).
  void SetScrapbookProject(int32_t projectId);
  int32_t ScrapbookProjectId() const { return fScrapbookId; }
  const TProjectCategories* ScrapbookCategories() const;
  // The GUI record that arrived with the project was the user's stored one
  // (its view flags apply) or none was stored (the panes keep their modes).
  void SetGuiRecordStored(bool stored) { fGuiRecordStored = stored; }
  bool GuiRecordStored() const { return fGuiRecordStored; }
  // The history window of the open project and what the window asks of us.
  THistoryWindowPort& History() const { return *fHistory; }
  // The same, its window made now when its turn has not come yet: a command
  // the user gave for it (the View menu, the Roamrecorder buttons) would be
  // lost on a window that does not exist.
  THistoryWindowPort& HistoryWindowNow();
  // What the panes' (and the Explorer bar's) commands do to selected items.
  TPaneOperations& Operations() const { return *fOperations; }
  // The folder tree changed. When it marks the open project deleted (another
  // session did; the server keeps it open for this one), the project closes
  // in a turn of its own, once no form is asking anything, as a lost
  // connection closes it: nothing is asked, documents with unsaved text stay
  // in their tabs, the locks of the others are let go; then one message
  // says so.
  void CloseIfDeletedElsewhere();

  // --- timers of the window, shared by the three ports
  void SetTimer(int id, int intervalMs) override;
  void KillTimer(int id) override;

  // --- IProjectSwitchPort: the later windows
  bool LoggingOff() const override;
  bool CloseEditTabs(bool allowCancel) override;
  void CancelWaitingResourceJobs() override;
  int ExternalEditsWithChanges() override;
  bool EndResourceSessions() override;
  bool WaitForTransfers(bool allowCancel) override;
  std::vector<QWidget*> KeepOpenWindows() override;
  void StopAllBrowsers() override;
  void StopAutosaveResume() override;
  void StoreViewSettings() override;
  void EndLogBookEdit() override;
  void ResetProjectClock() override;
  void ClockTotals(double& totalActive, double& totalPaused, double& visitActive) override;
  void ReleaseHistoryWindow() override;
  void ResetProjectChrome() override;
  std::string SaveAutoResumeUrls() override;
  void CloseProjectTabs() override;
  void FlushPendingUrls() override;
  void ClearProjectViews() override;
  void EnableProjectCommands(bool on) override;
  void ShowCorehallPage() override;
  void ShowProjectTitle(const std::string& name, const std::string& path, int folderKind) override;
  void ClearWhatsNew() override;
  void ShowWhatsNew(const TProjectLists& lists) override;
  void SetNewSinceChoice(bool sinceLastAccessEnabled) override;
  void CreateHistoryWindow(const TProjectLists& lists) override;
  void UpdateToDoCounter() override;
  void OpenProjectDocuments(const TEnumProject& project) override;
  void ShowPendingOutstandingTasks() override;
  void UpdateDownloadStatus() override;
  bool LogBookEditing() const override;
  void LoadLogBook(const std::string& text) override;
  std::string DefaultLogBookText() const override;
  void ShowLastModified(const std::string& user, const std::string& when) override;
  void SetStatusText(const std::string& text) override;
  void SetWaitCursor(bool wait) override;
  void ShowNewProjectWizard() override;
  void SetFrameKeywords(const std::string& keywords) override;
  void EditResource(const TEnumResource& resource, int flags, bool downloaded) override;
  void ResourceCloneReply(const std::string& text) override;
  void SetClockCounters(double totalPaused, double totalActive) override;
  void CloseAllTabs() override;
  void OpenStartPage() override;
  void ResumeLastVisit(const std::string& openTabs) override;
  int BrowserTabCount() const override;
  std::vector<std::string> TakeDocumentFiles() override;
  void OpenDocumentFile(const std::string& path) override;
  void GoHome(int mode) override;
  void SetLastAccessCaption(const std::string& caption) override;
  void RefreshWhatsNew() override;
  void StartAutosaveResume() override;
  void CountInstallation() override;
  void FocusAddressBox() override;

  // --- ISessionActivityPort
  bool CollaborationWindowActive() const override;
  bool ApplicationActive() const override;
  bool LogonDialogActive() const override;
  int64_t LastInputStamp() const override;
  int64_t SteadyNow() const override;
  void ActivityChanged(bool active) override;
  void SetSecondHandColour(uint32_t bgr) override;
  double ClockActiveTime() const override;
  double ClockPausedTime() const override;

 private:
  void PlacePanes();
  // Makes the history window on the lists of the open project, unless
  // another project has opened since it was asked for.
  void MakeHistoryWindow(int32_t projectId);

  TBrowserForm& fWindow;
  std::unique_ptr<QObject> fAppState;  // the application-activation connection's context
  std::unique_ptr<TWhatsNewSince> fWhatsNewSince;
  std::unique_ptr<THistoryWindowPort> fHistory;
  std::unique_ptr<TPaneOperations> fOperations;
  int32_t fScrapbookId = 0;
  TEnumBookmarks2* fScrapbookBookmarks = nullptr;
  TProjectCategories2* fScrapbookCategories = nullptr;
  bool fGuiRecordStored = false;
};
