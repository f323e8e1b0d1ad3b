// TAdminAccessTimes: the administration window's "Access Times" page. For
// one user at a time (or the "User Default" row, principal 0x20000006, whose
// times new users receive) it edits the weekly work-project and
// personal-project times, the time zone and whether personal projects may be
// opened at all.
//
// The page keeps an open request on the server for the selected principal
// and one for the defaults: the server answers at once and again after every
// store of that record. Edits are sent when another row is selected and when
// the page closes; "Reset..." sends at once. While the page holds unsent
// edits, a record the server sends again for the selected principal (another
// administrator's save) replaces neither the working record nor the grid:
// the later save wins, and nothing the administrator typed is lost.
//
// Members of Administration are never limited: their grid is read-only.
//
// Host: construct with the client and the hub its server messages and
// collection events arrive on; call Close() (or destroy the page) when the
// window closes. GUI thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/records/EnumTimeZones.h"
#include "core/records/UserAccessTimes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAccessTimes;
class TBrowserClient;
class THooks;
class TTimeZoneCBProxy;
class TUserRowsInSlices;
class TEnumUser;

constexpr int32_t kUserDefaultPrincipal = 0x20000006;

// Moves every set bit of a week map n half-hours later (earlier for a
// negative n), wrapping around the week.
TWeekMap ShiftTimes(const TWeekMap& times, int n);

class TAdminAccessTimes : public QWidget {
 public:
  TAdminAccessTimes(TBrowserClient& client, THooks& hub, QWidget* parent = nullptr);
  ~TAdminAccessTimes() override;

  // Sends unsent edits, cancels the open requests and stops listening.
  // Idempotent; the destructor runs it.
  void Close();

  // The controls, for the host's layout and for tests.
  QTreeWidget* lvAccessTimesUsers = nullptr;
  QLabel* lblAccessTimes = nullptr;
  TAccessTimes* userAccessTimes = nullptr;
  QComboBox* cboTimeZones = nullptr;
  QRadioButton* rdoWorkTimes = nullptr;
  QRadioButton* rdoPersonalTimes = nullptr;
  QCheckBox* chkbPersonalBrowsing = nullptr;
  QPushButton* btnResetAccessTimes = nullptr;
  QRadioButton* rdoLocalTime = nullptr;
  QRadioButton* rdoServerTime = nullptr;

  int32_t SelectedId() const { return fSelectedId; }
  const TUserAccessTimes& WorkingRecord() const { return fWorking; }
  const TUserAccessTimes& DefaultsRecord() const { return fDefaults; }
  bool Changed() const { return fChanged; }
  bool DefaultsLoaded() const { return fDefaultsLoaded; }
  // The row of a principal; null when it is not listed.
  QTreeWidgetItem* RowOf(int32_t principal) const;

 private:
  void BuildControls();
  // The list: every user not deleted, with the workgroups they are in, and
  // the "User Default" row; the selection is kept across a refill. A user
  // or membership that comes or changes is followed row by row. A long list
  // is made a slice per turn of the event loop; users that change meanwhile
  // are placed once it is in the view.
  void FillUsers();
  void UsersFilled();
  void AddUserDefaultRow();
  QTreeWidgetItem* MakeUserRow(const TEnumUser& user);
  void PlaceUserRow(const TEnumUser& user);
  void RemoveUserRow(int32_t user);
  QString MembershipText(int32_t user) const;
  bool IsAdministrationMember(int32_t principal) const;

  void lvAccessTimesUsersSelectItem();
  void userAccessTimesChange();
  void chkbPersonalBrowsingClick();
  void btnResetAccessTimesClick();
  void rdoTimesClick();
  void rdoChangeTimeClick();
  void cboTimeZonesChange();

  void SaveAccessTimes();
  void AccessTimesHook(int32_t code, intptr_t data, const std::string& text);
  void TimeZonesHook(int32_t code, intptr_t data, const std::string& text);
  void CollectionHook(void* sender, int32_t code, intptr_t data, const std::string& text);
  // The working record's mask the grid shows in the current mode.
  TWeekMap& ShownMask(TUserAccessTimes& record) const;
  // Sets only the grid cells that differ between two masks.
  void ShowMaskChange(const TWeekMap& from, const TWeekMap& to);
  void ShowMask(const TWeekMap& mask);
  void SelectZoneOf(const TUserAccessTimes& record);
  // "Personal project access times" follows the box; when it is disabled the
  // work times are shown.
  void UpdatePersonalButton(bool keepDisabled);
  // The shift from stored times to the grid's time base, in half-hours.
  int BaseShift(int base) const;

  TBrowserClient& fClient;
  THooks& fHub;
  bool fClosed = false;
  bool fFillQueued = false;  // a refill waits for the loop's next turn
  std::unordered_map<int32_t, QTreeWidgetItem*> fRows;  // by principal
  std::unique_ptr<TUserRowsInSlices> fFill;
  int fUpdating = 0;  // filling controls: their change handlers do nothing

  int32_t fSelectedId = 0;
  TUserAccessTimes fWorking;
  TUserAccessTimes fDefaults;
  bool fChanged = false;
  bool fDefaultsLoaded = false;
  int fGridMode = 1;  // 1 work-project mask, 2 personal-project mask
  int fTimeBase = 2;  // 1 server, 2 local
  std::unique_ptr<TEnumTimeZones> fZones;
  std::weak_ptr<const void> fHubAlive;
  // The shift from a stored mask to the grid, in half-hours (the time base).
  int fShownShift = 0;
  std::unique_ptr<TTimeZoneCBProxy> fZoneProxy;
  uint32_t fDefaultsRequest = 0;
  uint32_t fSelectedRequest = 0;
  uint32_t fZonesRequest = 0;
};
