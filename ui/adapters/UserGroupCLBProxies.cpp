/*
 * Keeps check lists of workgroups and users in step with the client's record lists. The base class
 * places, moves and removes items by principal id and follows the group list; the derived lists
 * add one user's memberships, the users, and the ticks of principals that hold an entry for one
 * object. Each event handler first asks IsOwnList about the sender, then switches on the kind of
 * change. Items are added through PlaceItem, which ends in ItemPlaced, where a derived list sets
 * the tick. Ticks the user changes stay in the widget until GetCheckedIds or Apply reads them.
 */
#include "ui/adapters/UserGroupCLBProxies.h"

#include <vector>

#include "core/Streams.h"
#include "core/records/EnumUser.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/IdRows.h"
#include "ui/adapters/PrincipalOrder.h"

namespace {

// Hub slots of the lists' handlers.
enum { kGroupsSlot, kUsersSlot, kMembershipsSlot, kPermissionsSlot };

int32_t ItemId(const QListWidgetItem* item) { return static_cast<int32_t>(item->data(kIdRowRole).toLongLong()); }

bool ListedUser(const TEnumUser& user) { return (user.Flags & (ufDisabled | ufDeleted)) == 0; }

// Callers name the list type to compare by, often a base class: the reference is converted to that
// base before its address is taken, and a base's address can differ from the whole object's.
template <class List>
const void* SenderOf(const List& list) {
  return static_cast<const void*>(&list);
}

}  // namespace

// ---- what the three share ----------------------------------------------------------

TPrincipalCheckList::TPrincipalCheckList(QListWidget* list, TBrowserClient& client, bool includeAdministration)
    : fList(list), fClient(client), fIncludeAdministration(includeAdministration) {
  fList->setSortingEnabled(false);  // the list keeps its own order
  ListenAlways(hidWorkgroups, kGroupsSlot,
               [this](void* sender, int32_t code, intptr_t data, const std::string&) { GroupsEvent(sender, code, data); });
}

TPrincipalCheckList::~TPrincipalCheckList() { Shutdown(); }

// The ids are written one after another in row order with no count in front; with nothing ticked
// nothing is written.
std::string TPrincipalCheckList::GetCheckedIds() const {
  std::vector<int32_t> ids;
  for (int row = 0; row < fList->count(); ++row)
    if (fList->item(row)->checkState() == Qt::Checked) ids.push_back(ItemId(fList->item(row)));
  TMemoryStream s;
  for (int32_t id : ids) WriteI32(s, id);
  return s.TakeData();
}

int TPrincipalCheckList::ItemRow(int32_t principal) const { return IdRow(*fList->model(), principal); }

// Adds a principal or moves its present item, and returns the row. The old item is taken out
// before its text changes, so the search for the new row runs over a list that is still in order
// and does not meet the item itself. Reusing the item keeps its tick unless ItemPlaced sets
// another.
int TPrincipalCheckList::PlaceItem(int32_t principal, const std::string& text) {
  const QString name = QString::fromStdString(text);
  QListWidgetItem* item = nullptr;
  if (const int row = ItemRow(principal); row >= 0) item = fList->takeItem(row);
  if (!item) {
    item = new QListWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setData(kIdRowRole, QVariant::fromValue<qlonglong>(principal));
    // Qt draws a check box only for an item that has a check state, so a new one gets it
    // explicitly.
    item->setCheckState(Qt::Unchecked);
  }
  item->setText(name);
  const int lo = PrincipalInsertRow(*fList, principal, name);
  fList->insertItem(lo, item);
  ItemPlaced(principal, *item);
  return lo;
}

void TPrincipalCheckList::RemoveItem(int32_t principal) {
  // takeItem gives up the list's ownership, so the item must be deleted here. A principal without
  // an item is ignored.
  if (const int row = ItemRow(principal); row >= 0) delete fList->takeItem(row);
}

template <class Match>
void TPrincipalCheckList::RemoveItems(Match match) {
  // Runs from the last row up, because taking a row moves the later ones: going down, with rows 2
  // and 3 both matching, taking 2 would put 3 in its place and skip it.
  for (int row = fList->count() - 1; row >= 0; --row)
    if (match(ItemId(fList->item(row)))) delete fList->takeItem(row);
}

void TPrincipalCheckList::FillWorkgroups() {
  const TPermissionGroups& groups = fClient.Groups;
  for (int i = 0; i < groups.Count(); ++i) {
    const TGroupRec* group = groups.GetItem(i);
    if (group->Id == kAdministrationGroup && !fIncludeAdministration) continue;
    PlaceItem(group->Id, group->Name);
  }
}

void TPrincipalCheckList::ListChanged(int32_t code) {
  switch (HookChange(code) & 0xFF00) {
    case ccClear:
      fList->clear();
      break;
    case ccBeginUpdate:
      fList->setUpdatesEnabled(false);
      break;
    case ccEndUpdate:
      fList->setUpdatesEnabled(true);
      break;
    case 0xE00:
      fList->viewport()->update();
      break;
    default:
      break;
  }
}

void TPrincipalCheckList::GroupsEvent(void* sender, int32_t code, intptr_t data) {
  if (!IsOwnList(sender, SenderOf<TPermissionListBase>(fClient.Groups))) return;
  const auto* group = reinterpret_cast<const TGroupRec*>(data);
  switch (HookChange(code) & 0xFF00) {
    case ccAdd:
    case ccUpdate:
      // Adding and updating share this call, since PlaceItem looks for an existing item first; a
      // renamed group moves to its new place.
      if (group && (group->Id != kAdministrationGroup || fIncludeAdministration)) PlaceItem(group->Id, group->Name);
      break;
    case ccDelete:
      if (group) RemoveItem(group->Id);
      break;
    case ccLoaded:
      // Only workgroups are taken out, so the users in a combined list keep their items and ticks.
      // The workgroups come back as new items, unticked unless ItemPlaced ticks them.
      RemoveItems([](int32_t id) { return IsWorkgroupId(id); });
      FillWorkgroups();
      break;
    default:
      ListChanged(code);
      break;
  }
}

// ---- the workgroups of one user ----------------------------------------------------------

TGroupCLBProxy::TGroupCLBProxy(QListWidget* list, TBrowserClient& client, bool includeAdministration)
    : TPrincipalCheckList(list, client, includeAdministration) {
  ListenAlways(hidMemberships, kMembershipsSlot, [this](void* sender, int32_t code, intptr_t data, const std::string&) {
    MembershipsEvent(sender, code, data);
  });
  // Filled here and not in the base constructor, because a virtual call made there would not reach
  // this class's ItemPlaced.
  FillWorkgroups();
}

TGroupCLBProxy::~TGroupCLBProxy() { Shutdown(); }

void TGroupCLBProxy::SetUser(int32_t userId) {
  UserId = userId;
  RecheckAll();
}

// The tick always follows the membership record, and a user without a record gets none. A group
// placed again, for instance after a rename, therefore loses a tick the user changed but has not
// saved.
void TGroupCLBProxy::ItemPlaced(int32_t principal, QListWidgetItem& item) {
  const TPermUserGroupRec* memberships = fClient.Memberships.FindUser(UserId);
  item.setCheckState(memberships && memberships->HasGroup(principal) ? Qt::Checked : Qt::Unchecked);
}

void TGroupCLBProxy::RecheckAll() {
  for (int row = 0; row < fList->count(); ++row) ItemPlaced(ItemId(fList->item(row)), *fList->item(row));
}

void TGroupCLBProxy::MembershipsEvent(void* sender, int32_t code, intptr_t data) {
  if (!IsOwnList(sender, SenderOf<TPermissionListBase>(fClient.Memberships))) return;
  const auto* record = reinterpret_cast<const TPermUserGroupRec*>(data);
  switch (HookChange(code) & 0xFF00) {
    case ccAdd:
    case ccUpdate:
      if (record && record->UserId == UserId) RecheckAll();
      break;
    case ccDelete:
      // The record is still in the list while its deletion is told.
      if (record && record->UserId == UserId)
        for (int row = 0; row < fList->count(); ++row) fList->item(row)->setCheckState(Qt::Unchecked);
      break;
    // The items come from the group list, so a change of the memberships as a whole alters ticks
    // only and removes no item.
    case ccClear:
    case ccLoaded:
      RecheckAll();
      break;
    default:
      break;
  }
}

// ---- workgroups and users ------------------------------------------------------------------

TUserGroupCLBProxy::TUserGroupCLBProxy(QListWidget* list, TBrowserClient& client, bool includeAdministration)
    : TPrincipalCheckList(list, client, includeAdministration) {
  ListenAlways(hidUsers, kUsersSlot,
               [this](void* sender, int32_t code, intptr_t data, const std::string&) { UsersEvent(sender, code, data); });
  FillWorkgroups();
  FillUsers();
}

TUserGroupCLBProxy::~TUserGroupCLBProxy() { Shutdown(); }

// An update that disables or deletes a user takes the item out, and one that lifts the flags makes
// a new item.
void TUserGroupCLBProxy::PlaceUser(const TEnumUser& user) {
  if (ListedUser(user))
    PlaceItem(user.Id, user.FullName);
  else
    RemoveItem(user.Id);
}

void TUserGroupCLBProxy::FillUsers() {
  for (int i = 0; i < fClient.Users.Count(); ++i) PlaceUser(*fClient.Users.GetItem(i));
}

void TUserGroupCLBProxy::UsersEvent(void* sender, int32_t code, intptr_t data) {
  if (!IsOwnList(sender, SenderOf<TEnumUsers>(fClient.Users))) return;
  const auto* user = reinterpret_cast<const TEnumUser*>(data);
  switch (HookChange(code) & 0xFF00) {
    case ccAdd:
    case ccUpdate:
      if (user && user->Id > 0 && user->Id < kNoGroupAssigned) PlaceUser(*user);
      break;
    case ccDelete:
      if (user) RemoveItem(user->Id);
      break;
    case ccLoaded:
      // Ids below kNoGroupAssigned are taken as users, the same upper bound as for single changes
      // above, so the workgroups stay.
      RemoveItems([](int32_t id) { return id < kNoGroupAssigned; });
      FillUsers();
      break;
    default:
      ListChanged(code);
      break;
  }
}

// ---- access to an object -----------------------------------------------------------------

TUserGroupAccessCLBProxy::TUserGroupAccessCLBProxy(QListWidget* list, TBrowserClient& client,
                                                   bool includeAdministration)
    : TUserGroupCLBProxy(list, client, includeAdministration) {
  ListenAlways(hidPermissions, kPermissionsSlot, [this](void* sender, int32_t code, intptr_t data, const std::string&) {
    PermissionsEvent(sender, code, data);
  });
  // The base constructor has already placed the items, but without this class's ItemPlaced. The
  // ticks are therefore set now, through AddEntry and SetCheck.
  AddHeldEntries();
}

TUserGroupAccessCLBProxy::~TUserGroupAccessCLBProxy() {
  // Comes before the rows are cleared, since PermissionsEvent works on fRows.
  Shutdown();
  fRows.clear();
}

void TUserGroupAccessCLBProxy::SetObject(int32_t object) {
  // The old rows go while their principals are still known, and fObject is set before the refill
  // because Counts compares with it. With -1 no entry counts and no row is made.
  DropAllRows();
  fObject = object;
  AddHeldEntries();
}

const TPermissionInfo* TUserGroupAccessCLBProxy::RowOf(int32_t principal) const {
  auto it = fRows.find(principal);
  return it == fRows.end() ? nullptr : it->second.get();
}

bool TUserGroupAccessCLBProxy::Counts(const TPermissionRec& entry) const {
  return fObject != -1 && entry.Object == fObject && entry.Principal > 0 && entry.Principal < 0x20000000;
}

void TUserGroupAccessCLBProxy::SetCheck(int32_t principal, bool checked) {
  // A principal can hold an entry and have no item, such as a disabled user. Its row is kept all
  // the same, and ItemPlaced ticks the item if it appears later.
  if (const int row = ItemRow(principal); row >= 0)
    fList->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TUserGroupAccessCLBProxy::ItemPlaced(int32_t principal, QListWidgetItem& item) {
  // An item made again (a renamed or reloaded principal) keeps its tick.
  if (fRows.count(principal)) item.setCheckState(Qt::Checked);
}

void TUserGroupAccessCLBProxy::AddEntry(const TPermissionRec& entry) {
  auto& row = fRows[entry.Principal];
  if (!row) {
    row = std::make_unique<TPermissionInfo>();
    row->Kind = PrincipalKind(entry.Principal);
    row->Principal = entry.Principal;
    row->Object = entry.Object;
    // Ticked only with the principal's first entry, so a further category does not bring back a
    // tick the user has just cleared.
    SetCheck(entry.Principal, true);
  }
  row->SetEntry(entry);
}

// Takes one category out of the principal's row. An update passes false: a row with a single entry
// is empty for a moment before AddEntry refills it, and dropping it then would set the tick anew
// over the user's own change. A deletion passes true, and the row and its tick go with the last
// entry.
void TUserGroupAccessCLBProxy::RemoveEntry(const TPermissionRec& entry, bool dropEmptyRow) {
  auto it = fRows.find(entry.Principal);
  if (it == fRows.end()) return;
  it->second->RemoveCategory(entry.Category);
  if (!dropEmptyRow || !it->second->Entries.empty()) return;
  fRows.erase(it);
  SetCheck(entry.Principal, false);
}

void TUserGroupAccessCLBProxy::DropAllRows() {
  for (const auto& [principal, row] : fRows) SetCheck(principal, false);
  fRows.clear();
}

void TUserGroupAccessCLBProxy::AddHeldEntries() {
  const TPermissions& permissions = fClient.Permissions;
  for (int i = 0; i < permissions.Count(); ++i)
    if (const TPermissionRec* entry = permissions.GetItem(i); Counts(*entry)) AddEntry(*entry);
}

void TUserGroupAccessCLBProxy::PermissionsEvent(void* sender, int32_t code, intptr_t data) {
  if (!IsOwnList(sender, SenderOf<TPermissionListBase>(fClient.Permissions))) return;
  const auto* entry = reinterpret_cast<const TPermissionRec*>(data);
  switch (HookChange(code) & 0xFF00) {
    case ccAdd:
      if (entry && Counts(*entry)) AddEntry(*entry);
      break;
    case ccUpdate:
      if (entry && Counts(*entry)) {
        RemoveEntry(*entry, false);
        AddEntry(*entry);
      }
      break;
    case ccDelete:
      if (entry && Counts(*entry)) RemoveEntry(*entry, true);
      break;
    case ccClear:
      // Only the rows and their ticks go. ListChanged is not used here, as it would clear the
      // items, which belong to the groups and users.
      DropAllRows();
      break;
    case ccLoaded:
      // Rows of entries no longer held would keep ticks the server dropped.
      DropAllRows();
      AddHeldEntries();
      break;
    case 0xE00:
      fList->viewport()->update();
      break;
    default:
      break;
  }
}

// Sends only the differences between ticks and rows: ticked without a row grants, unticked with a
// row revokes, and the rest is left alone. Held principals without an item are not visited, so
// their access stays. The rows are not changed here; PermissionsEvent does that.
void TUserGroupAccessCLBProxy::Apply() {
  if (fObject == -1) return;
  // The ticks are read first: the server's answers change the rows later.
  struct TChange {
    int32_t Principal;
    const TPermissionInfo* Row;
  };
  // The changes point into fRows, so no row may be dropped before the second loop is through.
  std::vector<TChange> changes;
  for (int row = 0; row < fList->count(); ++row) {
    const int32_t principal = ItemId(fList->item(row));
    const bool checked = fList->item(row)->checkState() == Qt::Checked;
    const TPermissionInfo* held = RowOf(principal);
    if (checked != (held != nullptr)) changes.push_back({principal, held});
  }
  for (const TChange& change : changes) {
    if (change.Row)
      RevokeAccess(fClient, *change.Row);
    else
      GrantAccess(fClient, fClient.Permissions, change.Principal, fObject);
  }
}
