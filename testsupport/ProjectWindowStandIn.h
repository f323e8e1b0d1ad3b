// The main window's project side without the window (header only; the
// target that includes it links cv_browser): the project switch, the
// activity watcher and the access-time guard over one client API, with the
// real project panes, wired to the client's hub as the window wires them.
// The windows later work fills in are silent; window timers are only
// recorded (the test fires them by calling the handlers).
//
//   testsupport::TProjectWindowStandIn window(client.Api, client.Hub());
//   window.Switch.SetProject(project);
//   Pump([&] { return window.Panes.Filled(); });
#pragma once

#include <map>
#include <string>
#include <vector>

#include "browser/panes/ProjectSide.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"

namespace testsupport {

// Runs the real switch, access guard and activity watcher with this object as their window. Hub
// messages reach them through the hooks set in the constructor, and their calls back to the window
// land in the overrides below, which either do nothing, give a fixed answer, or read and write the
// public fields. A test steers it by setting LastInput, Now and AppActive, and checks Timers,
// LogBook and WizardsShown. The hub and the client must outlive it.
class TProjectWindowStandIn : public TProjectSide {
 public:
  // The base is constructed before this body runs, so the objects hooked here already exist when
  // the first message can arrive.
  TProjectWindowStandIn(TBrowserClient& client, THooks& hub) : TProjectSide(client, hub), fHub(hub) {
    hub.AddHook(chProjectOpen, &Switch, &TProjectSwitcher::ProjectOpenEvent);
    hub.AddHook(TProjectSwitcher::kUserProjectState, &Switch, &TProjectSwitcher::UserProjectStateEvent);
    hub.AddHook(hidProjects, &Switch, &TProjectSwitcher::ProjectRecordEvent);
    hub.AddHook(chAccessTimes, &Access, &TAccessTimeGuard::AccessTimesEvent);
    hub.AddHook(hidMemberships, &Access, &TAccessTimeGuard::MembershipsEvent);
    hub.AddHook(hkModalState, &Activity, &TSessionActivity::ModalStateEvent);
    hub.AddHook(hkUserBusy, &Activity, &TSessionActivity::UserBusyEvent);
  }
  // The body of a destructor runs before the base is destroyed, so the hooks go while Switch,
  // Access and Activity are still alive; otherwise the hub would keep pointers to dead objects.
  // Each hook added in the constructor needs its counterpart here, named by object and method
  // instead of by message id.
  ~TProjectWindowStandIn() override {
    fHub.RemoveHook(&Switch, &TProjectSwitcher::ProjectOpenEvent);
    fHub.RemoveHook(&Switch, &TProjectSwitcher::UserProjectStateEvent);
    fHub.RemoveHook(&Switch, &TProjectSwitcher::ProjectRecordEvent);
    fHub.RemoveHook(&Access, &TAccessTimeGuard::AccessTimesEvent);
    fHub.RemoveHook(&Access, &TAccessTimeGuard::MembershipsEvent);
    fHub.RemoveHook(&Activity, &TSessionActivity::ModalStateEvent);
    fHub.RemoveHook(&Activity, &TSessionActivity::UserBusyEvent);
  }

  // Window timers: id -> interval.
  std::map<int, int> Timers;
  // A hand-driven clock: SteadyNow and LastInputStamp return these as they stand, so no time
  // passes until the test changes Now. Idle time is simulated by raising Now and leaving LastInput
  // behind.
  int64_t LastInput = 0, Now = 0;
  bool AppActive = true;

  // --- IProjectSwitchPort, IAccessTimePort, ISessionActivityPort: timers
  void SetTimer(int id, int ms) override { Timers[id] = ms; }
  // Removes the entry, so Timers lists just those timers set and not yet killed. SetTimer(3, 500)
  // followed by SetTimer(3, 200) leaves the one entry 3 -> 200, and killing an id that is not
  // there changes nothing.
  void KillTimer(int id) override { Timers.erase(id); }
  // --- the later windows: silent
  bool LoggingOff() const override { return false; }
  // Answers true at once with nothing closed, as do EndResourceSessions and WaitForTransfers
  // below, so no step of a project switch waits here for a user or a transfer.
  bool CloseEditTabs(bool) override { return true; }
  void CancelWaitingResourceJobs() override {}
  int ExternalEditsWithChanges() override { return 0; }
  bool EndResourceSessions() override { return true; }
  bool WaitForTransfers(bool) override { return true; }
  std::vector<QWidget*> KeepOpenWindows() override { return {}; }
  void StopAllBrowsers() override {}
  void StopAutosaveResume() override {}
  void StoreViewSettings() override {}
  void EndLogBookEdit() override {}
  void ResetProjectClock() override {}
  // The totals come back through the references, so all three must be written even though there is
  // no clock; a caller's uninitialised variables would otherwise be read.
  void ClockTotals(double& a, double& p, double& v) override { a = p = v = 0; }
  void ReleaseHistoryWindow() override {}
  void ResetProjectChrome() override {}
  std::string SaveAutoResumeUrls() override { return {}; }
  void CloseProjectTabs() override {}
  void FlushPendingUrls() override {}
  void ClearProjectViews() override {}
  void EnableProjectCommands(bool) override {}
  void ShowCorehallPage() override {}
  void ShowProjectTitle(const std::string&, const std::string&, int) override {}
  void ClearWhatsNew() override {}
  void ShowWhatsNew(const TProjectLists&) override {}
  void SetNewSinceChoice(bool) override {}
  void CreateHistoryWindow(const TProjectLists&) override {}
  void UpdateToDoCounter() override {}
  void OpenProjectDocuments(const TEnumProject&) override {}
  void ShowPendingOutstandingTasks() override {}
  void UpdateDownloadStatus() override {}
  bool LogBookEditing() const override { return false; }
  // Keeps just the latest text: a second load replaces the first, and an empty text leaves LogBook
  // as it was at the start.
  void LoadLogBook(const std::string& text) override { LogBook = text; }
  std::string DefaultLogBookText() const override { return {}; }
  void ShowLastModified(const std::string&, const std::string&) override {}
  void SetStatusText(const std::string&) override {}
  void SetWaitCursor(bool) override {}
  // Counted instead of shown, so that a test can tell one request from two without a dialog
  // blocking it.
  void ShowNewProjectWizard() override { ++WizardsShown; }
  void SetFrameKeywords(const std::string&) override {}
  void EditResource(const TEnumResource&, int, bool) override {}
  void ResourceCloneReply(const std::string&) override {}
  void SetClockCounters(double, double) override {}
  void CloseAllTabs() override {}
  void OpenStartPage() override {}
  void ResumeLastVisit(const std::string&) override {}
  int BrowserTabCount() const override { return 0; }
  std::vector<std::string> TakeDocumentFiles() override { return {}; }
  void OpenDocumentFile(const std::string&) override {}
  void GoHome(int) override {}
  void SetLastAccessCaption(const std::string&) override {}
  void RefreshWhatsNew() override {}
  void StartAutosaveResume() override {}
  void CountInstallation() override {}
  void FocusAddressBox() override {}
  // --- ISessionActivityPort
  bool CollaborationWindowActive() const override { return false; }
  bool ApplicationActive() const override { return AppActive; }
  bool LogonDialogActive() const override { return false; }
  int64_t LastInputStamp() const override { return LastInput; }
  int64_t SteadyNow() const override { return Now; }
  void ActivityChanged(bool) override {}
  void SetSecondHandColour(uint32_t) override {}
  // Zero here and in ClockPausedTime agrees with the totals ClockTotals reports; values handed to
  // SetClockCounters are dropped and never come back.
  double ClockActiveTime() const override { return 0; }
  double ClockPausedTime() const override { return 0; }
  std::string LogBook;
  int WizardsShown = 0;

 private:
  // Held for the destructor, which needs the same hub the constructor put the hooks on.
  THooks& fHub;
};

}  // namespace testsupport
