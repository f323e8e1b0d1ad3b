// The administration window's access-times page (collab/AdminAccessTimes.h).
#include "collab/AdminAccessTimes.h"
#include "collab/UserRowsInSlices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicatedCollection.h"
#include "server/RecordBlobs.h"
#include "ui/adapters/TimeZoneCBProxy.h"
#include "ui/controls/CAccessTimes.h"
#include "ui/forms/FBase.h"

namespace {

// Edits one principal's access record at a time: selecting a row sends pending edits for the old
// principal, cancels its request and opens one for the new. The hub hooks carry the answers back,
// matched by request id, into a working record, and the grid shows one of its two masks, moved by
// the current shift. Edit handlers write to that record and mark it changed; leaving the row or
// closing the page sends it. A counter raised while controls are filled in code keeps the
// selection and time-zone handlers quiet.
constexpr int kPrincipalRole = Qt::UserRole;
constexpr uint32_t kPersonalDisabledFlag = 0x01;

QString AccessTimesQ(const std::string& text) { return QString::fromStdString(text); }

// Rows sort by their caption without regard to case, "User Default" among the users.
class TAccessTimesRow : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // Compares by the column the view is sorted on; a row not yet in a tree has no sort column, so
  // the caption in column 0 decides.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
  }
};

// "Reset..." offers these four answers, in this order.
constexpr QMessageBox::StandardButton kResetWork = QMessageBox::Yes;
constexpr QMessageBox::StandardButton kResetPersonal = QMessageBox::No;
constexpr QMessageBox::StandardButton kResetBoth = QMessageBox::YesToAll;

// Returns one of the three scope buttons or Cancel. The buttons are standard ones with new
// captions, so the result still compares with the constants above.
int AskResetScope(const std::string& text) {
  TMessageForm box(text, TMsgDlgType::Confirmation,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::YesToAll);
  box.button(kResetWork)->setText("Work");
  box.button(kResetPersonal)->setText("Personal");
  box.button(kResetBoth)->setText("Both");
  const int result = RunModal(&box);
  // A box closed without a button (Escape, the window's close) is a Cancel.
  if (result != kResetWork && result != kResetPersonal && result != kResetBoth) return QMessageBox::Cancel;
  return result;
}

}  // namespace

// Treats the week as a ring of 336 half-hour slots, numbered day * 48 + slot. Shifting by n and
// then by -n gives back the same map, which the page relies on to turn grid times into stored
// times.
TWeekMap ShiftTimes(const TWeekMap& times, int n) {
  constexpr int kSlots = 7 * 48;
  TWeekMap shifted{};
  // The second modulo makes a negative remainder positive: n = -3 gives 333, so slot 0 lands on
  // 333, which is day 6, slot 45.
  const int by = ((n % kSlots) + kSlots) % kSlots;
  for (int slot = 0; slot < kSlots; ++slot)
    if (WeekMapAllows(times, slot / 48, slot % 48)) {
      const int to = (slot + by) % kSlots;
      WeekMapSet(shifted, to / 48, to % 48, true);
    }
  return shifted;
}

// The order matters: the fill needs the list control from BuildControls, and the hooks are in
// place before the requests go out, so that no answer is missed. The zone list starts empty and is
// replaced when its answer arrives.
TAdminAccessTimes::TAdminAccessTimes(TBrowserClient& client, THooks& hub, QWidget* parent)
    : QWidget(parent), fClient(client), fHub(hub), fHubAlive(hub.Lifetime()) {
  fZones = std::make_unique<TEnumTimeZones>();
  BuildControls();
  fFill = std::make_unique<TUserRowsInSlices>(
      lvAccessTimesUsers, fClient.Users, [this](const TEnumUser& user) { return MakeUserRow(user); },
      [this](const TEnumUser& user) { PlaceUserRow(user); }, [this](int32_t id) { RemoveUserRow(id); },
      [this] { UsersFilled(); });
  FillUsers();
  // With no row selected, this puts the caption, grid and controls into their "nothing selected"
  // state.
  lvAccessTimesUsersSelectItem();
  fHub.AddHook(chAccessTimes, this, &TAdminAccessTimes::AccessTimesHook);
  fHub.AddHook(chTimeZones, this, &TAdminAccessTimes::TimeZonesHook);
  for (int32_t list : {hidUsers, hidMemberships, hidWorkgroups})
    fHub.AddHook2(list, this, &TAdminAccessTimes::CollectionHook);
  fDefaultsRequest = NextRequestId();
  fClient.UserGetAccessTimes(kUserDefaultPrincipal, 0, fDefaultsRequest, 1);
  fZonesRequest = NextRequestId();
  fClient.TimeZoneEnum(fZonesRequest);
}

TAdminAccessTimes::~TAdminAccessTimes() { Close(); }

// The client must still exist here, as it is used without a check, whereas the hub may already be
// gone. Pending edits go out before the requests are cancelled, while fSelectedId still names
// their principal.
void TAdminAccessTimes::Close() {
  if (fClosed) return;
  fClosed = true;
  // Stops the slices first, so that no further rows are made for a page that is closing.
  fFill->Cancel();
  SaveAccessTimes();
  fClient.AsyncCancel(fDefaultsRequest);
  // The selected principal's request would otherwise stay open on the server.
  if (fSelectedRequest) fClient.AsyncCancel(fSelectedRequest);
  fSelectedRequest = 0;
  // The weak pointer expires with the hub; removing hooks through the reference after that would
  // touch a destroyed object.
  if (fHubAlive.expired()) return;
  fHub.RemoveHook(this, &TAdminAccessTimes::AccessTimesHook);
  fHub.RemoveHook(this, &TAdminAccessTimes::TimeZonesHook);
  fHub.RemoveHook2(this, &TAdminAccessTimes::CollectionHook);
}

void TAdminAccessTimes::BuildControls() {
  lvAccessTimesUsers = new QTreeWidget(this);
  lvAccessTimesUsers->setObjectName("lvAccessTimesUsers");
  lvAccessTimesUsers->setHeaderLabels({"Users", "Workgroup membership"});
  lvAccessTimesUsers->setColumnWidth(0, 150);
  lvAccessTimesUsers->setColumnWidth(1, 235);
  lvAccessTimesUsers->setRootIsDecorated(false);
  lvAccessTimesUsers->setSelectionMode(QAbstractItemView::SingleSelection);
  // With sorting on, a row added at the end still moves to its sorted place, so the code that adds
  // rows need not care about order.
  lvAccessTimesUsers->setSortingEnabled(true);
  lvAccessTimesUsers->sortByColumn(0, Qt::AscendingOrder);
  lvAccessTimesUsers->setToolTip("Displays global list of users and the workgroups they are in");

  lblAccessTimes = new QLabel(this);
  lblAccessTimes->setObjectName("lblAccessTimes");

  userAccessTimes = new TAccessTimes(this);
  userAccessTimes->setObjectName("userAccessTimes");
  userAccessTimes->SetStyle3D(false);
  userAccessTimes->SetBorderStyle(TAccessTimes::bsNone);
  userAccessTimes->SetAfternoonName("Evening");
  userAccessTimes->SetFullSelectedColor(QColor(0, 255, 0));
  userAccessTimes->setToolTip("Click and drag to toggle weekly access times (in green) on or off");

  cboTimeZones = new QComboBox(this);
  cboTimeZones->setObjectName("cboTimeZones");
  cboTimeZones->setToolTip("Choose local time zone for selected user");

  rdoWorkTimes = new QRadioButton("Work project access times", this);
  rdoWorkTimes->setObjectName("rdoWorkTimes");
  rdoWorkTimes->setToolTip("Click to set work project access times for selected user");
  rdoWorkTimes->setChecked(true);
  rdoPersonalTimes = new QRadioButton("Personal project access times", this);
  rdoPersonalTimes->setObjectName("rdoPersonalTimes");
  rdoPersonalTimes->setToolTip("Click to set personal project access times for selected user");
  chkbPersonalBrowsing = new QCheckBox("Disable personal project access", this);
  chkbPersonalBrowsing->setObjectName("chkbPersonalBrowsing");
  chkbPersonalBrowsing->setToolTip("Tick to disable access to personal projects for the selected user");
  btnResetAccessTimes = new QPushButton("Reset...", this);
  btnResetAccessTimes->setObjectName("btnResetAccessTimes");
  btnResetAccessTimes->setToolTip("Click to reset access times for the selected user");

  // The time base of the grid; hidden, as the stored form is what users set.
  auto* baseBox = new QWidget(this);
  auto* baseLayout = new QHBoxLayout(baseBox);
  // Radio buttons under one parent exclude each other, so this pair sits in a box of its own;
  // otherwise choosing a time base would clear the work or personal choice.
  rdoLocalTime = new QRadioButton("Local", baseBox);
  rdoServerTime = new QRadioButton("Server", baseBox);
  rdoLocalTime->setChecked(true);
  baseLayout->addWidget(rdoLocalTime);
  baseLayout->addWidget(rdoServerTime);
  baseBox->setVisible(false);

  auto* layout = new QGridLayout(this);
  layout->addWidget(lvAccessTimesUsers, 0, 0, 1, 3);
  layout->addWidget(lblAccessTimes, 1, 0, 1, 3);
  layout->addWidget(userAccessTimes, 2, 0, 1, 3);
  layout->addWidget(rdoWorkTimes, 3, 0);
  layout->addWidget(rdoPersonalTimes, 4, 0);
  layout->addWidget(chkbPersonalBrowsing, 3, 1);
  layout->addWidget(cboTimeZones, 4, 1);
  layout->addWidget(btnResetAccessTimes, 3, 2);
  layout->addWidget(baseBox, 4, 2);
  layout->setRowStretch(0, 1);
  userAccessTimes->setMinimumHeight(150);

  // The handlers are connected last, so the initial states set above do not run them.
  connect(lvAccessTimesUsers, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!fUpdating) lvAccessTimesUsersSelectItem();
  });
  userAccessTimes->OnChange = [this] { userAccessTimesChange(); };
  // clicked comes from the user only, not from setChecked, so filling the box from a record does
  // not count as an edit.
  connect(chkbPersonalBrowsing, &QCheckBox::clicked, this, [this] { chkbPersonalBrowsingClick(); });
  connect(btnResetAccessTimes, &QPushButton::clicked, this, [this] { btnResetAccessTimesClick(); });
  // One button of the pair is enough: it toggles both when it is chosen and when the other one
  // takes over.
  connect(rdoWorkTimes, &QRadioButton::toggled, this, [this] { rdoTimesClick(); });
  connect(rdoServerTime, &QRadioButton::toggled, this, [this] { rdoChangeTimeClick(); });
  connect(cboTimeZones, &QComboBox::currentIndexChanged, this, [this] {
    if (!fUpdating) cboTimeZonesChange();
  });
}

// --- the user list

bool TAdminAccessTimes::IsAdministrationMember(int32_t principal) const {
  // The upper bound keeps the "User Default" principal out, and the lower one the 0 that stands
  // for no selection.
  return principal > 0 && principal < kUserDefaultPrincipal && fClient.Permissions.IsAdministrator(principal);
}

// Groups that are not found in the list are left out, and a user without a membership record gets
// an empty text.
QString TAdminAccessTimes::MembershipText(int32_t user) const {
  QStringList names;
  if (const TPermUserGroupRec* rec = fClient.Memberships.FindUser(user))
    for (int i = 0; i < rec->GroupCount(); ++i)
      if (const TGroupRec* group = fClient.Groups.FindGroup(rec->GroupAt(i))) names << AccessTimesQ(group->Name);
  names.sort(Qt::CaseInsensitive);
  return names.join(", ");
}

QTreeWidgetItem* TAdminAccessTimes::RowOf(int32_t principal) const {
  const auto it = fRows.find(principal);
  return it == fRows.end() ? nullptr : it->second;
}

// Registers the row in fRows but does not add it to the tree; that is left to the caller. A
// deleted user gets no row, so callers must expect null.
QTreeWidgetItem* TAdminAccessTimes::MakeUserRow(const TEnumUser& user) {
  if (user.IsDeleted()) return nullptr;
  auto* row = new TAccessTimesRow(QStringList{AccessTimesQ(user.FullName), MembershipText(user.Id)});
  // The selection handler reads the principal back from this role, so a row without it would count
  // as no selection.
  row->setData(0, kPrincipalRole, user.Id);
  fRows[user.Id] = row;
  return row;
}

// A changed user gets a new row in place of the old one. While the fill takes charge of the user
// (Touch returns true), nothing is done here.
void TAdminAccessTimes::PlaceUserRow(const TEnumUser& user) {
  if (fFill->Touch(user.Id)) return;
  RemoveUserRow(user.Id);
  if (QTreeWidgetItem* row = MakeUserRow(user)) lvAccessTimesUsers->addTopLevelItem(row);
}

void TAdminAccessTimes::RemoveUserRow(int32_t user) {
  if (fFill->Touch(user)) return;
  const auto it = fRows.find(user);
  if (it == fRows.end()) return;
  QTreeWidgetItem* row = it->second;
  // Erased before the delete, because the selection handler may run during it and must not find
  // the dying row through fRows.
  fRows.erase(it);
  delete row;  // a selected row going tells the selection handler
}

// The counter keeps clear() from reaching the selection handler, which would send the edits and
// forget the principal. fSelectedId and the working record thus survive the refill, and
// UsersFilled selects the row again.
void TAdminAccessTimes::FillUsers() {
  ++fUpdating;
  fFill->Cancel();
  lvAccessTimesUsers->clear();
  // clear() has deleted the rows, so these pointers would dangle.
  fRows.clear();
  --fUpdating;
  fFill->FillAll();
}

// Runs when the fill is complete. Reselecting under the counter means no new request and no loss
// of unsent edits, as the page still holds that principal's record.
void TAdminAccessTimes::UsersFilled() {
  ++fUpdating;
  AddUserDefaultRow();
  QTreeWidgetItem* selected = fSelectedId ? RowOf(fSelectedId) : nullptr;
  if (selected) selected->setSelected(true);
  --fUpdating;
  // The selected user went: the page shows nothing selected (edits are sent first).
  if (fSelectedId != 0 && !selected) lvAccessTimesUsersSelectItem();
}

void TAdminAccessTimes::AddUserDefaultRow() {
  auto* row = new TAccessTimesRow(QStringList{"User Default", "-"});
  row->setData(0, kPrincipalRole, kUserDefaultPrincipal);
  lvAccessTimesUsers->addTopLevelItem(row);
  fRows[kUserDefaultPrincipal] = row;
}

void TAdminAccessTimes::CollectionHook(void* sender, int32_t code, intptr_t data, const std::string&) {
  // A user or a membership that comes, changes or goes: its row alone.
  const int change = HookChange(code);
  const bool one = data != 0 && (change == ccAdd || change == ccUpdate || change == ccDelete);
  // The sender arrives as a bare pointer, so it is compared with the address of the same base part
  // of the collection, which can differ from that of the whole object.
  if (one && sender == static_cast<const TEnumUsers*>(&fClient.Users)) {
    const auto& user = *reinterpret_cast<const TEnumUser*>(data);
    if (change == ccDelete) RemoveUserRow(user.Id);
    else PlaceUserRow(user);
    return;
  }
  if (one && sender == static_cast<const TPermissionListBase*>(&fClient.Memberships)) {
    const int32_t user = reinterpret_cast<const TPermUserGroupRec*>(data)->UserId;
    // On a deletion the text is simply emptied rather than looked up, so the result does not
    // depend on whether the record is still in the list.
    if (QTreeWidgetItem* row = RowOf(user)) row->setText(1, change == ccDelete ? QString() : MembershipText(user));
    return;
  }
  // Anything else (a workgroup, a list loaded or cleared): a bulk change is
  // heard once, at its end; news that come one by one are taken together,
  // in one fill when the loop next turns.
  if ((code & 0xFF00) == ccBeginUpdate || fFillQueued) return;
  // Further news finds the flag set and returns, so ten workgroup changes in one turn lead to one
  // refill. The flag drops before the refill, so that later news can queue another.
  fFillQueued = true;
  QTimer::singleShot(0, this, [this] {
    fFillQueued = false;
    // The page may have been closed but not yet destroyed when the timer fires; a destroyed page
    // cancels the call by itself, being its context object.
    if (!fClosed) FillUsers();
  });
}

// --- selection

void TAdminAccessTimes::lvAccessTimesUsersSelectItem() {
  // Must come first: the save uses fSelectedId, which still names the row being left.
  SaveAccessTimes();
  if (fSelectedRequest) {
    fClient.AsyncCancel(fSelectedRequest);
    fSelectedRequest = 0;
    // Empty masks match the grid cleared below. ShowMaskChange paints only differences from the
    // working record, so old bits left here would make it skip cells that need painting.
    fWorking.WorkTimes = {};
    fWorking.PersonalTimes = {};
    // A UserId of 0 marks the working record as not yet received; TimeZonesHook then leaves the
    // zone box without a choice.
    fWorking.UserId = 0;
  }
  const QList<QTreeWidgetItem*> rows = lvAccessTimesUsers->selectedItems();
  fSelectedId = rows.isEmpty() ? 0 : rows.front()->data(0, kPrincipalRole).toInt();
  const bool administrator = IsAdministrationMember(fSelectedId);

  QPalette pal = lblAccessTimes->palette();
  const QColor caption = palette().color(QPalette::Highlight), text = palette().color(QPalette::WindowText);
  if (administrator) {
    lblAccessTimes->setText("Administration user has full access");
    pal.setColor(QPalette::WindowText, caption);
  } else if (fSelectedId == kUserDefaultPrincipal) {
    lblAccessTimes->setText("Select default time zone and access times for new users");
    pal.setColor(QPalette::WindowText, text);
  } else if (fSelectedId > 0) {
    lblAccessTimes->setText("Select time zone and access times to server for selected user");
    pal.setColor(QPalette::WindowText, text);
  } else {
    lblAccessTimes->setText("Select a user to set time zone and server access times");
    pal.setColor(QPalette::WindowText, caption);
  }
  lblAccessTimes->setPalette(pal);

  userAccessTimes->SetReadOnly(administrator || fSelectedId <= 0);
  userAccessTimes->Clear();

  // Guards the zone box, whose index change would otherwise be taken for an edit.
  ++fUpdating;
  chkbPersonalBrowsing->setEnabled(fSelectedId > 0 && !administrator);
  chkbPersonalBrowsing->setChecked(false);
  // Stays open for administrators too: only their access times are locked, not their time zone.
  cboTimeZones->setEnabled(fSelectedId > 0);
  if (fSelectedId <= 0) cboTimeZones->setCurrentIndex(-1);
  --fUpdating;
  for (QRadioButton* button : {rdoWorkTimes, rdoPersonalTimes, rdoLocalTime, rdoServerTime})
    button->setEnabled(!administrator);

  if (fSelectedId > 0) {
    fSelectedRequest = NextRequestId();
    fClient.UserGetAccessTimes(fSelectedId, 0, fSelectedRequest, 1);
  }
}

void TAdminAccessTimes::SaveAccessTimes() {
  if (fChanged && fSelectedId > 0) {
    // Sends a copy stamped with the selected principal, since the working record's own UserId is 0
    // until an answer has come.
    TUserAccessTimes record = fWorking;
    record.UserId = fSelectedId;
    fClient.UserAccessTimes(fSelectedId, 0, RecordText(record));
  }
  fChanged = false;
}

// --- the server's records

TWeekMap& TAdminAccessTimes::ShownMask(TUserAccessTimes& record) const {
  // Returns a reference into the given record, so the same choice serves for reading a mask and
  // for writing the grid's edits back.
  return fGridMode == 2 ? record.PersonalTimes : record.WorkTimes;
}

void TAdminAccessTimes::ShowMask(const TWeekMap& mask) { userAccessTimes->SetTimes(ShiftTimes(mask, fShownShift)); }

void TAdminAccessTimes::ShowMaskChange(const TWeekMap& from, const TWeekMap& to) {
  const TWeekMap shownFrom = ShiftTimes(from, fShownShift), shownTo = ShiftTimes(to, fShownShift);
  for (int day = 0; day < 7; ++day)
    for (int slot = 0; slot < 48; ++slot) {
      const bool allowed = WeekMapAllows(shownTo, day, slot);
      // Both masks are shifted alike before comparing, and the grid counts days and slots from 1:
      // day 0, slot 0 is cell (1, 1).
      if (allowed != WeekMapAllows(shownFrom, day, slot))
        userAccessTimes->SetCell(day + 1, slot + 1, allowed ? TAccessTimes::kSelected : TAccessTimes::kUnselected);
    }
}

void TAdminAccessTimes::SelectZoneOf(const TUserAccessTimes& record) {
  // The zone list and the record may arrive in either order. Without a list nothing happens here,
  // and TimeZonesHook calls again once it has one.
  if (!fZoneProxy) return;
  const TEnumTimeZone* zone = fZones->FindByBiasAndName(ZoneBias(record.TimeZone), record.TimeZoneName);
  if (!zone) return;
  ++fUpdating;
  fZoneProxy->SelectTimeZone(*zone);
  --fUpdating;
}

void TAdminAccessTimes::UpdatePersonalButton(bool keepDisabled) {
  const bool wasDisabled = !rdoPersonalTimes->isEnabled();
  bool disable = chkbPersonalBrowsing->isChecked() && fSelectedId != kUserDefaultPrincipal;
  // When a record arrives, a button already disabled stays so; this keeps it locked for an
  // administrator whose record lacks the flag. A click on the box passes false and can enable it
  // again.
  if (keepDisabled && wasDisabled) disable = true;
  rdoPersonalTimes->setEnabled(!disable);
  // If the personal times were showing, this toggles the pair and rdoTimesClick redraws the grid
  // with the work mask.
  if (disable) rdoWorkTimes->setChecked(true);
}

void TAdminAccessTimes::AccessTimesHook(int32_t, intptr_t data, const std::string& text) {
  const uint32_t request = static_cast<uint32_t>(data);
  // Id 0 is refused because fSelectedRequest is 0 while nothing is selected. An answer to a
  // request since replaced matches neither id and is dropped.
  if (request == 0 || (request != fDefaultsRequest && request != fSelectedRequest)) return;
  TUserAccessTimes record;
  if (!LoadRecordText(text, record)) return;  // a damaged record leaves the page as it was
  if (request == fDefaultsRequest) {
    // The grid of the "User Default" row follows its own request below.
    fDefaults = record;
    fDefaultsLoaded = true;
    return;
  }
  if (record.UserId != fSelectedId) return;
  // Unsent edits win over a record stored meanwhile (by another
  // administrator): they are sent when the row is left, and that save wins.
  if (fChanged) return;
  ++fUpdating;
  chkbPersonalBrowsing->setChecked((record.RuleFlags & kPersonalDisabledFlag) != 0);
  --fUpdating;
  // Comes before the grid is painted, as it may switch to the work times and so change which mask
  // ShownMask picks.
  UpdatePersonalButton(true);
  SelectZoneOf(record);
  ShowMaskChange(ShownMask(fWorking), ShownMask(record));
  // Assigned last: until here the working record describes what the grid shows, which is the
  // starting point of the comparison.
  fWorking = record;
}

void TAdminAccessTimes::TimeZonesHook(int32_t, intptr_t data, const std::string& text) {
  if (fZonesRequest == 0 || static_cast<uint32_t>(data) != fZonesRequest) return;
  // Read into a new list, so a failed load leaves the current one in use.
  auto zones = std::make_unique<TEnumTimeZones>();
  TMemoryStream s(text);
  if (!zones->LoadFromStream(s)) return;  // a damaged list leaves the page as it was
  ++fUpdating;
  // The proxy holds a plain pointer to the old list and must go before that list is replaced.
  fZoneProxy.reset();
  fZones = std::move(zones);
  fZoneProxy = std::make_unique<TTimeZoneCBProxy>(cboTimeZones, fZones.get());
  fZoneProxy->Fill();
  if (fWorking.UserId <= 0) cboTimeZones->setCurrentIndex(-1);
  --fUpdating;
  if (fWorking.UserId > 0) SelectZoneOf(fWorking);
}

// --- edits

void TAdminAccessTimes::userAccessTimesChange() {
  fChanged = true;
  // Undoes the display shift: with a shift of 4, a cell at grid slot 20 is stored at slot 16. Only
  // the mask on show is written; the other keeps its value.
  ShownMask(fWorking) = ShiftTimes(userAccessTimes->GetTimes(), -fShownShift);
}

void TAdminAccessTimes::rdoTimesClick() {
  fGridMode = rdoWorkTimes->isChecked() ? 1 : 2;
  ShowMask(ShownMask(fWorking));
}

void TAdminAccessTimes::chkbPersonalBrowsingClick() {
  fChanged = true;
  UpdatePersonalButton(false);
  if (chkbPersonalBrowsing->isChecked())
    fWorking.RuleFlags |= kPersonalDisabledFlag;
  else
    fWorking.RuleFlags &= ~kPersonalDisabledFlag;
}

void TAdminAccessTimes::cboTimeZonesChange() {
  const TEnumTimeZone* zone = fZoneProxy ? fZoneProxy->GetSelected() : nullptr;
  // Without a zone list or a choice there is nothing to store, and the record does not count as
  // changed.
  if (!zone) return;
  fChanged = true;
  fWorking.TimeZone = zone->ZoneInfo;
  fWorking.TimeZoneName = zone->StandardName;
}

int TAdminAccessTimes::BaseShift(int base) const {
  double days = 0;
  if (base == 1) {
    days = fWorking.ServerLocalTime - fWorking.ServerUtcTime;
  } else {
    // An offset in days times 48 gives half-hours: UTC+5:30 is 19800 seconds, and 19800 / 86400 *
    // 48 = 11. Rounding takes up the floating-point error.
    days = QDateTime::currentDateTime().offsetFromUtc() / 86400.0;
  }
  return static_cast<int>(std::lround(days * 48));
}

void TAdminAccessTimes::rdoChangeTimeClick() {
  const int base = rdoServerTime->isChecked() ? 1 : 2;
  if (base == fTimeBase) return;
  // Taken back to stored form with the old shift, before fShownShift changes; the new shift then
  // starts from unshifted times.
  const TWeekMap stored = ShiftTimes(userAccessTimes->GetTimes(), -fShownShift);
  fTimeBase = base;
  // With the server at UTC+1 and this computer at UTC-5 the shift is 2 - (-10) = 12, so stored
  // slot 18 shows at slot 30.
  fShownShift = base == 2 ? 0 : BaseShift(1) - BaseShift(2);
  userAccessTimes->SetTimes(ShiftTimes(stored, fShownShift));
}

void TAdminAccessTimes::btnResetAccessTimesClick() {
  // Until the defaults have arrived, fDefaults holds no times from the server, and a reset would
  // store its blank masks for the user.
  if (!fDefaultsLoaded) return;
  if (fSelectedId <= 0) {
    MessageDlg("You must have a user selected", TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  // Starts from the working record, so the mask that is not chosen goes out as it stands, with its
  // unsent edits.
  TUserAccessTimes reset = fWorking;
  if (chkbPersonalBrowsing->isChecked())
    reset.RuleFlags |= kPersonalDisabledFlag;
  else
    reset.RuleFlags &= ~kPersonalDisabledFlag;
  if (const TEnumTimeZone* zone = fZoneProxy ? fZoneProxy->GetSelected() : nullptr) {
    reset.TimeZone = zone->ZoneInfo;
    reset.TimeZoneName = zone->StandardName;
  }
  const bool defaults = fSelectedId == kUserDefaultPrincipal;
  const std::string question =
      defaults ? "Reset default user access time to full access?"
               : "Reset access times to server defaults for user \"" + fClient.Users.FullNameOf(fSelectedId) + "\"?";
  const int answer = AskResetScope(question);
  if (answer == QMessageBox::Cancel) return;
  TWeekMap all;
  // Every bit set allows every half-hour of the week. This is what the "User Default" row is reset
  // to, since it has no other defaults to fall back on.
  all.fill(0xFF);
  if (answer == kResetWork || answer == kResetBoth) reset.WorkTimes = defaults ? all : fDefaults.WorkTimes;
  if (answer == kResetPersonal || answer == kResetBoth) reset.PersonalTimes = defaults ? all : fDefaults.PersonalTimes;
  reset.UserId = fSelectedId;
  fClient.UserAccessTimes(fSelectedId, 0, RecordText(reset));
  // The reset carries every edit, and its answer is to fill the grid.
  fChanged = false;
  // The server follows only principals with a record of their own; asking
  // again after the store brings the reset back for the others too.
  fClient.AsyncCancel(fSelectedRequest);
  // The working record is left alone until this answer comes, so it still matches the grid and
  // AccessTimesHook repaints the right cells.
  fSelectedRequest = NextRequestId();
  fClient.UserGetAccessTimes(fSelectedId, 0, fSelectedRequest, 1);
}
