// The project side of a main window: the project panes, activity watcher,
// access-time guard and project switch over one client and hub, and the
// port answers that only concern them. A window (or a test's stand-in)
// derives from it and answers the rest of the three ports.
#pragma once

#include "browser/panes/ProjectPanes.h"
#include "browser/session/AccessTimeGuard.h"
#include "browser/session/ProjectSwitcher.h"
#include "browser/session/SessionActivity.h"

class TProjectSide : public IProjectSwitchPort, public ISessionActivityPort, public IAccessTimePort {
 public:
  // The panes are made children of `paneParent` (may be null).
  TProjectSide(TBrowserClient& client, THooks& hub, QWidget* paneParent = nullptr)
      : Panes(paneParent, &hub),
        Activity(*this, client),
        Access(*this, client),
        Switch(*this, client, hub, Activity, Access) {}

  // The ports' timer members are one operation for all three.
  void SetTimer(int id, int intervalMs) override = 0;
  void KillTimer(int id) override = 0;
  void ResetPaneColumns() override { Panes.ResetPaneColumns(); }
  void AttachPanes(const TProjectLists* lists) override { Panes.AttachPanes(lists); }
  bool UserProjectStateLoaded() const override { return Switch.UserProjectStateLoaded(); }
  const TEnumProject* OpenProjectRecord() const override { return Switch.OpenProject(); }
  void CloseProject() override { Switch.SetProject(0); }

  TProjectPanes Panes;
  TSessionActivity Activity;
  TAccessTimeGuard Access;
  TProjectSwitcher Switch;
};
