/*
 * Lets the user change who belongs to one workgroup and sends only the differences. The proxy sets
 * each tick from the client's memberships and marks those moments with fPlacing, so that the
 * form's itemChanged handler passes just the other changes to Toggle. Toggle collects the user ids
 * in fToggled, and accept flips the workgroup in each of those users' records. Meanwhile
 * GroupsEvent watches the workgroup list and ends the dialog if the workgroup goes.
 */
#include "collab/FSelectUsersInGroup.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "collab/AdminDialogLayout.h"
#include "core/records/PermUserGroups.h"
#include "collab/AdminDialogLayout.h"
#include "core/records/PermissionGroups.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/IdRows.h"
#include "ui/adapters/UserGroupCLBProxies.h"

// The active users (the workgroups of the base list stay hidden), ticked
// where the user belongs to the workgroup. Ticks the list sets itself are
// not the user's changes.
class TUsersCLBProxy : public TUserGroupCLBProxy {
 public:
  TUsersCLBProxy(QListWidget* list, TBrowserClient& client, int32_t groupId)
      : TUserGroupCLBProxy(list, client, false), fGroup(groupId) {
    for (int row = 0; row < fList->count(); ++row) Show(*fList->item(row));
  }
  ~TUsersCLBProxy() override { Shutdown(); }

  bool Placing() const { return fPlacing; }

 protected:
  void ItemPlaced(int32_t, QListWidgetItem& item) override { Show(item); }

 private:
  void Show(QListWidgetItem& item) {
    const auto id = static_cast<int32_t>(item.data(kIdRowRole).toLongLong());
    item.setHidden(IsWorkgroupId(id));
    // setCheckState raises itemChanged before it returns, so the flag has to be up around just
    // this call.
    fPlacing = true;
    item.setCheckState(fClient.Memberships.IsMember(id, fGroup) ? Qt::Checked : Qt::Unchecked);
    fPlacing = false;
  }
  int32_t fGroup;
  bool fPlacing = false;
};

TSelectUsersInGroupForm::TSelectUsersInGroupForm(QWidget* owner, TBrowserClient& client, int32_t groupId)
    : TBaseForm(owner), fClient(client), fGroup(groupId) {
  setWindowTitle("Users in Workgroup");
  setToolTip("Tick to specify the users in this workgroup");
  SetHelpContext(kHelpUsersInWorkgroup);
  clbUsrs = new QListWidget(this);
  clbUsrs->setObjectName("clbUsrs");
  QPushButton *cancel = nullptr, *help = nullptr;
  MakeOkCancelHelp(btnOk, cancel, help);
  LayOutAdminDialog(this, clbUsrs, btnOk, cancel, help);
  fList = std::make_unique<TUsersCLBProxy>(clbUsrs, client, groupId);
  connect(clbUsrs, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!fList->Placing()) Toggle(static_cast<int32_t>(item->data(kIdRowRole).toLongLong()));
  });
  fGroupFollower.ListenAlways(hidWorkgroups, 0, [this](void* sender, int32_t code, intptr_t data, const std::string&) {
    GroupsEvent(sender, code, data);
  });
}

// The proxy's type is complete only in this source, and the unique_ptr needs that to delete it.
TSelectUsersInGroupForm::~TSelectUsersInGroupForm() = default;

void TSelectUsersInGroupForm::Toggle(int32_t userId) {
  // The vector stays sorted and free of duplicates. With {3, 9} held, toggling 7 gives {3, 7, 9},
  // and toggling 7 again gives {3, 9}.
  auto at = std::lower_bound(fToggled.begin(), fToggled.end(), userId);
  if (at != fToggled.end() && *at == userId)
    fToggled.erase(at);
  else
    fToggled.insert(at, userId);
}

void TSelectUsersInGroupForm::GroupsEvent(void* sender, int32_t code, intptr_t data) {
  if (sender != static_cast<const TPermissionListBase*>(&fClient.Groups) || fClosing) return;
  const auto* group = reinterpret_cast<const TGroupRec*>(data);
  const int32_t change = HookChange(code) & 0xFF00;
  // A cleared list counts as a deletion whatever the data; a single deletion counts only when its
  // record is given and is this workgroup.
  if (!(change == ccClear || (change == ccDelete && group && group->Id == fGroup))) return;
  // Set before the notice is queued, so that a further event cannot queue a second one.
  fClosing = true;
  // Told after the hub's dispatch is over: the notice runs a modal loop.
  QMetaObject::invokeMethod(
      this,
      [this] {
        MessageDlg("This workgroup has been deleted", TMsgDlgType::Information, QMessageBox::Ok);
        reject();
      },
      Qt::QueuedConnection);
}

void TSelectUsersInGroupForm::accept() {
  std::string records;
  for (int32_t userId : fToggled) {
    // The record sent carries all of the user's workgroups, so it starts from the held one; a user
    // without a record starts with none. RemoveGroup's result then decides the direction: if the
    // workgroup was not there to remove, it is added.
    TPermUserGroupRec record{userId, {}};
    if (const TPermUserGroupRec* held = fClient.Memberships.FindUser(userId)) record = *held;
    if (!record.RemoveGroup(fGroup)) record.AddGroup(fGroup);
    records += PermUserGroupRecToStr(record);
  }
  fClient.UserGroupsUpdate(static_cast<int32_t>(fToggled.size()), records);
  TBaseForm::accept();
}
