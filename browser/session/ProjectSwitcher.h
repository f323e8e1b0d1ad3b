// TProjectSwitcher: the one open project of the main window. Opening a
// project binds the client's per-project collections and the panes to it,
// restores the user's per-project state and starts the project timers;
// closing it saves that state, sends what is pending and releases the
// collections. SetProject is the only way to switch: with the open id (or 0
// while none is open) it does nothing; otherwise it reports the project
// time, asks every editing session to end (a refusal withdraws the request,
// hub 14 sub-code 0x83, and keeps the project), closes every window not on
// the keep list with Cancel, and runs the close step (message 0x0809) and
// the open step (0x080A) as direct calls.
//
// It also follows the server's project events: hub 14 (open requests,
// answers and errors), hub 27 (the user's per-project state; written back
// at close only when it arrived) and the project records' hook (sub-codes
// 0x01 to 0x89).
//
// The window owns one instance beside its TSessionActivity and
// TAccessTimeGuard, implements IProjectSwitchPort, forwards the hub events
// and runs SetProject (testsupport/ProjectWindowStandIn.h is that wiring
// without the window). GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/session/ProjectSwitchPorts.h"

class QWidget;
class THooks;
class TBrowserClient;
class TSessionActivity;
class TAccessTimeGuard;

class TProjectSwitcher {
 public:
  static constexpr int32_t kUserProjectState = 27;     // hub event of the per-project state
  static constexpr int kProjectTimer = 6;              // 10 s
  static constexpr int kProjectTimerMs = 10000;
  static constexpr int kMaxDocumentTabs = 10;
  static constexpr uint16_t kOpenFlags = 2;            // open and make current
  static constexpr int32_t kWithdrawn = 0x8300 | 14;   // hub 14, sub-code 0x83
  static constexpr int32_t kNoProjectOpen = 2212;
  static constexpr int32_t kNoProjectFound = 2214, kNoProjectAllowed = 2230;

  TProjectSwitcher(IProjectSwitchPort& port, TBrowserClient& client, THooks& hub, TSessionActivity& activity,
                   TAccessTimeGuard& access);
  ~TProjectSwitcher();

  // `ask` false: the switch asks nothing before the close (the open project
  // went under the window: nothing is left to keep it open for).
  void SetProject(int32_t projectId, bool ask = true);
  bool CanCloseAll(bool allowCancel);
  // Messages 0x0809 (wParam: the id to open next) and 0x080A.
  void CloseProjectStep(int32_t nextId);
  void OpenProjectStep(int32_t projectId);
  // Every other top-level window but the main form gets Cancel.
  static void CloseOtherWindows(const std::vector<QWidget*>& keep);

  void ReloadLogBook(const TEnumProject* project);
  void ShowLastModified(const TEnumProject* project);
  void UpdateProjectTitle();
  void OpenProjectDocsOnce();
  // Resource `resourceId` of the open project, opened for editing;
  // "Error opening project document" when it is not there.
  void OpenProjectDocument(int32_t resourceId);

  // Hub handlers.
  void ProjectOpenEvent(int32_t code, intptr_t data, const std::string& text);
  void UserProjectStateEvent(int32_t code, intptr_t data, const std::string& text);
  void ProjectRecordEvent(int32_t code, intptr_t data, const std::string& text);

  int32_t CurrentProjectId() const { return fCurrentProjectId; }
  const TProjectLists& Lists() const { return fLists; }
  const TEnumProject* OpenProject() const { return fLists.Project; }
  TEnumProject* OpenProject() { return fLists.Project; }
  // Lists of a closed project not yet handed back; FlushReleases hands them
  // back at once (before the client lets its lists go; a log-off does it).
  size_t PendingReleases() const { return fReleases.size(); }
  void FlushReleases();
  bool UserProjectStateLoaded() const { return fUserProjectStateLoaded; }
  // Sends the client's copy of the user's state in the open project to the
  // server. Every write-back of that state goes through here: until the
  // server's stored state has arrived this visit (never, when it could not
  // be read) the copy is blank or another project's, and sending it would
  // replace the user's times, timers and snapshots. False: nothing was sent.
  bool WriteBackUserProjectState();
  bool ProjectDocsOpened() const { return fProjectDocsOpened; }

 private:
  const TEnumResource* FindResource(int32_t id) const;
  // Binds the client's tours to the project and to the lists their entries
  // name; UnbindTours undoes both before the lists are handed back.
  void AcquireLists(int32_t projectId, bool& recordHeld);
  void UnbindTours();
  // Hands the lists back to the client one per turn of the event loop, in
  // the order categories, bookmarks, resources, snippets, forum posts,
  // project record, navigation: freeing a list closes its cache file, and
  // all at once would hold the GUI thread too long.
  void ReleaseLists();
  void ReleaseNext();
  void SaveUserProjectState();

  IProjectSwitchPort& fPort;
  TBrowserClient& fClient;
  THooks& fHub;
  TSessionActivity& fActivity;
  TAccessTimeGuard& fAccess;
  int32_t fCurrentProjectId = 0;
  TProjectLists fLists;
  bool fUserProjectStateLoaded = false;
  bool fProjectDocsOpened = false;
  bool fFirstProjectOpened = false;
  std::deque<std::function<void()>> fReleases;
};
