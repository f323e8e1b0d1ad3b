/*
 * Fills a combo box with the named principals that hold permission entries on one object. Four hub
 * listeners lead to ListEvent, which marks a refill as due and runs it once no update bracket is
 * open. Refill empties the combo box and fRows together and builds both again from the client's
 * lists through AddEntry, AddExpanded and AddPrincipal, so no row is patched in place.
 */
#include "collab/PermissionUsersCBProxy.h"

#include "core/records/EnumUser.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/IdRows.h"
#include "ui/pictures/images.h"

namespace {

// Hub slots of the adapter's handlers.
enum { kPermissionsSlot, kGroupsSlot, kUsersSlot, kMembershipsSlot };

// Images of the project image list.
constexpr int kWorkgroupImage = 15, kUserImage = 5;

// Workgroups come before users; each block by name without regard to case.
bool RowBefore(int32_t aId, const QString& aName, int32_t bId, const QString& bName) {
  // Equal names give false both ways, so PlaceRow puts a new row before the rows it equals.
  const bool aGroup = IsWorkgroupId(aId), bGroup = IsWorkgroupId(bId);
  if (aGroup != bGroup) return aGroup;
  return QString::compare(aName, bName, Qt::CaseInsensitive) < 0;
}

int32_t RowPrincipal(const QComboBox& combo, int row) {
  return static_cast<int32_t>(combo.itemData(row, kIdRowRole).toLongLong());
}

bool ActiveUser(const TEnumUser& user) { return (user.Flags & (ufDisabled | ufDeleted)) == 0; }

}  // namespace

TPermissionUsersCBProxy::TPermissionUsersCBProxy(QComboBox* combo, TBrowserClient& client)
    : fCombo(combo), fClient(client) {
  // ListEvent compares plain addresses, and a base may lie at another address than the whole
  // object. Each list is therefore cast to a fixed base before it becomes a void pointer.
  const struct {
    int32_t HookId;
    int Slot;
    const void* List;
  } followed[] = {{hidPermissions, kPermissionsSlot, static_cast<const TPermissionListBase*>(&client.Permissions)},
                  {hidWorkgroups, kGroupsSlot, static_cast<const TPermissionListBase*>(&client.Groups)},
                  {hidUsers, kUsersSlot, static_cast<const TEnumUsers*>(&client.Users)},
                  {hidMemberships, kMembershipsSlot, static_cast<const TPermissionListBase*>(&client.Memberships)}};
  // The handler copies the list pointer, since this local array is gone when the constructor
  // returns.
  for (const auto& f : followed)
    ListenAlways(f.HookId, f.Slot, [this, list = f.List](void* sender, int32_t code, intptr_t, const std::string&) {
      ListEvent(sender, list, code);
    });
}

TPermissionUsersCBProxy::~TPermissionUsersCBProxy() { Shutdown(); }

void TPermissionUsersCBProxy::SetObject(int32_t object) {
  fObject = object;
  Refill();
}

int32_t TPermissionUsersCBProxy::GetSelectedId() const {
  const int row = fCombo->currentIndex();
  return row < 0 ? -1 : RowPrincipal(*fCombo, row);
}

void TPermissionUsersCBProxy::SelectPrincipal(int32_t principal) {
  fCombo->setCurrentIndex(IdRow(*fCombo->model(), principal));
}

const TPermissionInfo* TPermissionUsersCBProxy::RowOf(int32_t principal) const {
  auto it = fRows.find(principal);
  return it == fRows.end() ? nullptr : &it->second;
}

void TPermissionUsersCBProxy::ListEvent(void* sender, const void* list, int32_t code) {
  if (sender != list) return;  // another client's list on the same hub
  switch (HookChange(code)) {
    case ccBeginUpdate:
      ++fDepth;
      return;
    case ccEndUpdate:
      // An end whose begin was not counted must not take the depth to -1, where the test for 0
      // below would hold back refills.
      if (fDepth > 0) --fDepth;
      break;
    case ccAdd:
    case ccUpdate:
    case ccAfterDelete:
    case ccClear:
    case ccLoaded:
      fRefillDue = true;
      break;
    case ccDelete:
      // The user list tells a deletion after the record went; the
      // permission lists follow theirs with ccAfterDelete.
      if (list == static_cast<const TEnumUsers*>(&fClient.Users)) fRefillDue = true;
      break;
    case 0xE00:
      fCombo->update();
      return;
    default:
      return;
  }
  // Begin, three adds and end make one refill: the adds set the mark at depth 1, and the end
  // brings the depth to 0. The depth is shared by the four lists, so overlapping brackets wait for
  // the last end.
  if (fRefillDue && fDepth == 0) Refill();
}

void TPermissionUsersCBProxy::Refill() {
  fRefillDue = false;
  // Read before the clear, which drops the current row along with the others.
  const int32_t selected = GetSelectedId();
  const QSignalBlocker quiet(fCombo);
  fCombo->clear();
  fRows.clear();
  if (fObject != 0) {
    if (IncludeAdministration) {
      const TPermissionRec administration{kAdministrationGroup, fObject, pcAny, prAll};
      AddPrincipal(administration);
      for (int i = 0; i < fClient.Users.Count(); ++i) {
        const TEnumUser* user = fClient.Users.GetItem(i);
        if (fClient.Memberships.IsMember(user->Id, kAdministrationGroup))
          AddPrincipal({user->Id, fObject, pcAny, prAll});
      }
    }
    const TPermissions& permissions = fClient.Permissions;
    for (int i = 0; i < permissions.Count(); ++i) {
      const TPermissionRec& entry = *permissions.GetItem(i);
      if (entry.Object == fObject) AddEntry(entry);
    }
  }
  SelectPrincipal(selected);
}

bool TPermissionUsersCBProxy::Accepts(const TPermissionRec& entry) {
  bool include = true;
  if (Filter) Filter(*this, entry, include);
  return include;
}

void TPermissionUsersCBProxy::AddEntry(const TPermissionRec& entry) {
  // A refused entry is not expanded either, so a workgroup the filter leaves out brings in none of
  // its members.
  if (!Accepts(entry)) return;
  AddPrincipal(entry);
  if (Expand) AddExpanded(entry);
}

void TPermissionUsersCBProxy::AddExpanded(const TPermissionRec& entry) {
  auto addAs = [&](int32_t principal) {
    // The copy carries the category and rights of the original entry under the member's own id,
    // and the filter is asked again for that id.
    TPermissionRec copy = entry;
    copy.Principal = principal;
    if (Accepts(copy)) AddPrincipal(copy);
  };
  if (IsWorkgroupId(entry.Principal)) {
    for (int i = 0; i < fClient.Users.Count(); ++i) {
      const TEnumUser* user = fClient.Users.GetItem(i);
      if (fClient.Memberships.IsMember(user->Id, entry.Principal)) addAs(user->Id);
    }
  } else if (entry.Principal == kEveryone) {
    for (int i = 0; i < fClient.Users.Count(); ++i)
      if (const TEnumUser* user = fClient.Users.GetItem(i); ActiveUser(*user)) addAs(user->Id);
    // The workgroups are added as they are. addAs does not expand again, so there is no recursion.
    for (int i = 0; i < fClient.Groups.Count(); ++i) addAs(fClient.Groups.GetItem(i)->Id);
  }
}

bool TPermissionUsersCBProxy::NameOf(int32_t principal, QString& name, bool& disabled) const {
  disabled = false;
  std::string text;
  if (IsWorkgroupId(principal)) {
    const TGroupRec* group = fClient.Groups.FindGroup(principal);
    if (!group) return false;
    text = group->Name;
  } else if (principal > 0 && principal < kNoGroupAssigned) {
    const TEnumUser* user = fClient.Users.FindById(principal);
    if (!user) return false;
    text = user->FullName;
    disabled = (user->Flags & ufDisabled) != 0;
  } else {
    // An id that is neither a workgroup nor within the user range has no name here, and so gets no
    // row.
    return false;
  }
  name = QString::fromStdString(text).trimmed();
  // A name made of blanks is empty after trimming and counts as none.
  return !name.isEmpty();
}

void TPermissionUsersCBProxy::AddPrincipal(const TPermissionRec& entry) {
  QString name;
  bool disabled;
  if (!NameOf(entry.Principal, name, disabled) || disabled) return;
  // A principal met again, say by its own entry and through a workgroup, keeps its one row; the
  // second entry just goes into the record already there.
  auto [it, added] = fRows.try_emplace(entry.Principal);
  TPermissionInfo& row = it->second;
  if (added) {
    row.Kind = PrincipalKind(entry.Principal);
    row.Principal = entry.Principal;
    row.Object = entry.Object;
    PlaceRow(entry.Principal, name);
  }
  row.SetEntry(entry);
}

void TPermissionUsersCBProxy::PlaceRow(int32_t principal, const QString& name) {
  // A binary search that relies on the rows already being in RowBefore order. With workgroup Ops
  // and users Ann and Carl listed, user Bob starts with lo 0 and hi 3: Ann at 1 lies before him,
  // so lo is 2; Carl at 2 does not, so hi is 2 and Bob goes in at 2.
  int lo = 0, hi = fCombo->count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (RowBefore(RowPrincipal(*fCombo, mid), fCombo->itemText(mid), principal, name))
      lo = mid + 1;
    else
      hi = mid;
  }
  const int image = IsWorkgroupId(principal) ? kWorkgroupImage : kUserImage;
  fCombo->insertItem(lo, ProjectImages().Icon(image), name, QVariant::fromValue<qlonglong>(principal));
}
