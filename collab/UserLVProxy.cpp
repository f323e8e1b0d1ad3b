/*
 * Lists the client's users in a tree widget, with the name in the first column and the workgroup
 * names in the second. Rows are made in slices by fFill, and fRows finds a user's row by id, so
 * the map and the widget have to change together. User events add, replace or remove rows, after
 * asking the filler through Touch whether it takes the user over. Workgroup and membership events
 * rewrite only the second column.
 */
#include "collab/UserLVProxy.h"

#include "collab/RecordRowEvents.h"
#include "collab/UserRowsInSlices.h"

#include <QStringList>

#include "core/records/EnumUser.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/IdRows.h"
#include "ui/pictures/images.h"

namespace {

constexpr int kUserRowImage = 5;

int32_t UserOfRow(const QTreeWidgetItem* item) { return static_cast<int32_t>(item->data(0, kIdRowRole).toLongLong()); }

}  // namespace

TUserLVProxy::TUserLVProxy(QTreeWidget* view, TBrowserClient& client) : fView(view), fClient(client) {
  fView->setRootIsDecorated(false);
  fView->setIconSize(ProjectImages().ImageSize());
  // The filler must exist before the hooks and the first Fill, which use fFill without a check.
  fFill = std::make_unique<TUserRowsInSlices>(
      fView, fClient.Users, [this](const TEnumUser& user) { return MakeRow(user); },
      [this](const TEnumUser& user) { PlaceRow(user); }, [this](int32_t id) { RemoveRow(id); },
      [this] {
        if (fAfterFill) fAfterFill(*this, *fView);
      });
  ListenAlways(hidUsers, 0,
               [this](void* sender, int32_t code, intptr_t data, const std::string&) { UsersEvent(sender, code, data); });
  ListenAlways(hidWorkgroups, 1,
               [this](void* sender, int32_t code, intptr_t data, const std::string&) { GroupsEvent(sender, code, data); });
  ListenAlways(hidMemberships, 2, [this](void* sender, int32_t code, intptr_t data, const std::string&) {
    MembershipsEvent(sender, code, data);
  });
  Fill();
}

TUserLVProxy::~TUserLVProxy() {
  // The hooks go first, because their handlers use fFill unchecked. The filler goes next, while
  // the members its callbacks reach through this are still whole.
  Shutdown();
  fFill.reset();
}

bool TUserLVProxy::Filling() const { return fFill->Running(); }

int32_t TUserLVProxy::GetSelectedId() const {
  const QList<QTreeWidgetItem*> selected = fView->selectedItems();
  return selected.isEmpty() ? 0 : UserOfRow(selected.first());
}

void TUserLVProxy::SetAfterFill(TAfterFill afterFill) {
  fAfterFill = std::move(afterFill);
  // The constructor has already started a fill that may have ended without this callback, so the
  // list is filled again to give it a run.
  Fill();
}

QTreeWidgetItem* TUserLVProxy::RowOf(int32_t userId) const {
  auto it = fRows.find(userId);
  return it == fRows.end() ? nullptr : it->second;
}

void TUserLVProxy::RemoveRow(int32_t id) {
  // A true answer leaves the user to the filler, and neither the widget nor the map is changed
  // here. An id without a row, such as a hidden disabled user's, is ignored below.
  if (fFill->Touch(id)) return;
  auto it = fRows.find(id);
  if (it == fRows.end()) return;
  delete it->second;  // a tree item leaves its view as it goes
  fRows.erase(it);
}

QTreeWidgetItem* TUserLVProxy::MakeRow(const TEnumUser& user) {
  // Callers must expect null: deleted users get no row, and disabled ones get a row only when an
  // administrator is logged on.
  if (user.Flags & ufDeleted) return nullptr;
  const bool disabled = (user.Flags & ufDisabled) != 0;
  if (disabled && !fClient.IsAdministrator()) return nullptr;
  auto* row = new QTreeWidgetItem;
  row->setText(0, QString::fromStdString(user.FullName));
  // The id must be stored before ShowGroups runs, which reads it back from the row to find the
  // memberships.
  row->setData(0, kIdRowRole, QVariant::fromValue<qlonglong>(user.Id));
  row->setIcon(0, ProjectImages().Icon(kUserRowImage, disabled ? kCrossOverlay : 0));
  ShowGroups(*row);
  // This overwrites an earlier entry for the same user, so the old row must be removed first, or
  // it would stay in the widget with nothing pointing to it. The new row is not yet in the widget;
  // that is left to the caller.
  fRows[user.Id] = row;
  return row;
}

void TUserLVProxy::PlaceRow(const TEnumUser& user) {
  if (fFill->Touch(user.Id)) return;
  // An update replaces the row instead of editing it. A user who has just been deleted or disabled
  // can thus lose the row, as MakeRow then may return null. A selection on the old row is not
  // carried over.
  RemoveRow(user.Id);
  if (QTreeWidgetItem* row = MakeRow(user)) fView->addTopLevelItem(row);
}

// The workgroup passed as gone is left out even if it can still be found: with groups A and B and
// B gone, the text is "A". Groups without a record are skipped, and a user without memberships
// gets an empty text.
void TUserLVProxy::ShowGroups(QTreeWidgetItem& row, int32_t gone) {
  QStringList names;
  if (const TPermUserGroupRec* memberships = fClient.Memberships.FindUser(UserOfRow(&row)))
    for (int i = 0; i < memberships->GroupCount(); ++i)
      if (const int32_t group = memberships->GroupAt(i); group != gone)
        if (const TGroupRec* record = fClient.Groups.FindGroup(group))
          names << QString::fromStdString(record->Name);
  row.setText(1, names.join(", "));
}

void TUserLVProxy::ShowAllGroups(int32_t gone) {
  // During a fill this reaches only the rows made so far; later ones read their groups when they
  // are made.
  for (auto& [id, row] : fRows) ShowGroups(*row, gone);
}

void TUserLVProxy::Fill() {
  // The running fill is stopped first so that it can't add rows to the emptied list. Clearing the
  // widget deletes the items, so the pointers in fRows must go before anything looks them up.
  fFill->Cancel();
  fView->clear();
  fRows.clear();
  fFill->FillAll();
}

void TUserLVProxy::UsersEvent(void* sender, int32_t code, intptr_t data) {
  if (sender != static_cast<const TEnumUsers*>(&fClient.Users)) return;
  FollowRecordRows(
      *fView, code, reinterpret_cast<const TEnumUser*>(data), [this](const TEnumUser& user) { PlaceRow(user); },
      [this](const TEnumUser& user) { RemoveRow(user.Id); },
      [this] {
        fFill->Cancel();
        fView->clear();
        fRows.clear();
      },
      [this] { Fill(); });
}

void TUserLVProxy::GroupsEvent(void* sender, int32_t code, intptr_t data) {
  if (sender != static_cast<const TPermissionListBase*>(&fClient.Groups)) return;
  const auto* group = reinterpret_cast<const TGroupRec*>(data);
  switch (HookChange(code)) {
    case ccDelete:
      // Told while the workgroup is still listed.
      ShowAllGroups(group ? group->Id : 0);
      break;
    case ccAdd:
    case ccUpdate:
    case ccClear:
    case ccEndUpdate:
    case ccLoaded:
    case 0xE00:
      ShowAllGroups();
      break;
    default:
      break;
  }
}

void TUserLVProxy::MembershipsEvent(void* sender, int32_t code, intptr_t data) {
  if (sender != static_cast<const TPermissionListBase*>(&fClient.Memberships)) return;
  const auto* record = reinterpret_cast<const TPermUserGroupRec*>(data);
  QTreeWidgetItem* row = record ? RowOf(record->UserId) : nullptr;
  switch (HookChange(code)) {
    case ccAdd:
    case ccUpdate:
      // A user without a row needs nothing here, since MakeRow reads the memberships itself if one
      // is made later.
      if (row) ShowGroups(*row);
      break;
    case ccDelete:
      // Emptied directly instead of through ShowGroups, so the result doesn't depend on whether
      // the record is still listed.
      if (row) row->setText(1, QString());
      break;
    case ccLoaded:
    case 0xE00:
      ShowAllGroups();
      break;
    default:
      break;
  }
}
