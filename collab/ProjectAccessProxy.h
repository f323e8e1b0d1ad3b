// TProjectAccessProxy: the rights of the principal selected in a principal
// list (collab/PermissionUsersLBProxy.h), one row per permission category
// drawn as its name and "[vadm]" ("-" for a right not held, grey where the
// right may not be changed), with the four boxes View, Add, Delete and
// Modify. A tick sends that category's entry with the four boxes' rights.
// A member of Administration shows two information lines instead, with
// every box disabled and share folder access shown granted.
//
// GUI thread only; the widgets are not owned.
#pragma once

#include <QCheckBox>
#include <QListWidget>
#include <cstdint>

class TPermissionUsersLBProxy;

class TProjectAccessProxy {
 public:
  TProjectAccessProxy(QListWidget* rights, QCheckBox* view, QCheckBox* add, QCheckBox* del, QCheckBox* modify,
                      QCheckBox* shareAccess);
  ~TProjectAccessProxy();
  TProjectAccessProxy(const TProjectAccessProxy&) = delete;
  TProjectAccessProxy& operator=(const TProjectAccessProxy&) = delete;

  // The rights the administrator holds on the object (15 from the
  // administration window); kept for the owner, the boxes follow the rows.
  uint8_t AllowedRights = 0;

  // Rebuilds the rows for the principal list's selection: the principal
  // list's refresh step (the first call binds this list to it).
  void Refresh(TPermissionUsersLBProxy& principals);
  TPermissionUsersLBProxy* Principals() const { return fPrincipals; }
  bool ShowsAdministrator() const { return fAdministrator; }

 private:
  void UpdateChecks();
  void ApplyChecks();

  QListWidget* fRights;
  QCheckBox* fBoxes[4];
  QCheckBox* fShareAccess;
  TPermissionUsersLBProxy* fPrincipals = nullptr;
  bool fAdministrator = false;
};
