// The Users/Workgroups page's commands.
#include <QAction>
#include <QTreeWidget>
#include <fmt/printf.h>

#include "collab/FAdmin.h"
#include "collab/FNewUser.h"
#include "collab/FNewUsersGroup.h"
#include "collab/FSelectUsersInGroup.h"
#include "collab/GroupLVProxy.h"
#include "collab/UserLVProxy.h"
#include "core/records/EnumUser.h"
#include "core/records/PermissionGroups.h"
#include "rpc/BrowserClient.h"

namespace {

// The first column of the first selected row, for quoting in a question. With nothing selected it
// gives an empty string instead of reading a missing row.
std::string RowCaption(const QTreeWidget* list) {
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? std::string() : selected.first()->text(0).toStdString();
}

}  // namespace

void TAdministrationForm::miUsersAddClick() {
  TNewUserForm form(this, fClient);
  form.ShowModal();
}

void TAdministrationForm::miUsersPropertiesClick() {
  const int32_t id = fUsers->GetSelectedId();
  // The list can still show an id that the client no longer finds; no dialog is opened for it.
  if (id == 0 || !fClient.Users.FindById(id)) return;
  TNewUserForm form(this, fClient);
  // The form is shown only if it could load the user.
  if (form.LoadUser(id)) form.ShowModal();
}

void TAdministrationForm::menuUsersPopup() {
  const int32_t id = fUsers->GetSelectedId();
  const TEnumUser* user = id != 0 ? fClient.Users.FindById(id) : nullptr;
  // One menu item serves for both disabling and enabling. Its caption is reset on each opening,
  // because the last one may have left it as "&Enable".
  miUsersDelete->setText("&Disable");
  miUsersDelete->setEnabled(user != nullptr);
  miUsersProperties->setEnabled(user != nullptr);
  if (!user) return;
  // A disabled user can always be enabled, so this comes before the limits on disabling. Those
  // bite, for example, when the user is an administrator and CountAdministrators() gives 1.
  if (user->Flags & ufDisabled) {
    miUsersDelete->setText("&Enable");
  } else if ((IsAdministrationMember(id) && CountAdministrators() <= 1) || id == fClient.GetUserId()) {
    // Nobody disables himself, nor the last administrator.
    miUsersDelete->setEnabled(false);
  }
}

void TAdministrationForm::miUsersDeleteClick() {
  const int32_t id = fUsers->GetSelectedId();
  const TEnumUser* user = id != 0 ? fClient.Users.FindById(id) : nullptr;
  if (!user) return;
  // The same flag that chose the caption chooses the action. Enabling goes ahead without a
  // question; disabling asks first.
  if (user->Flags & ufDisabled) {
    fClient.UserEnable(id);
    return;
  }
  if (MessageDlg(fmt::sprintf("Disable user \"%s\"?", RowCaption(lvUsers)), TMsgDlgType::Confirmation,
                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    fClient.UserDelete(id, true);
}

// Id 0 opens the dialog for a new workgroup, which is why the properties command must not pass it
// on.
void TAdministrationForm::miGroupsAddClick() { ShowWorkgroupDialog(this, fClient, 0); }

void TAdministrationForm::miGroupsPropertiesClick() {
  if (const int32_t id = fGroups->GetSelectedId(); id != 0) ShowWorkgroupDialog(this, fClient, id);
}

void TAdministrationForm::menuGroupsPopup() {
  const bool selected = fGroups->GetSelectedId() != 0;
  // These act on an existing workgroup, so they need a selected row; adding one does not.
  for (QAction* item : {miGroupsDelete, miGroupsUsersInGroup, miGroupsProperties}) item->setEnabled(selected);
}

void TAdministrationForm::miGroupsDeleteClick() {
  const int32_t id = fGroups->GetSelectedId();
  if (id == 0) return;
  // Refused before the question is asked, so the user is never invited to confirm it.
  if (id == kAdministrationGroup) {
    MessageDlg("The administration workgroup cannot be deleted", TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  if (MessageDlg(fmt::sprintf("Delete workgroup \"%s\"?", RowCaption(lvGroups)), TMsgDlgType::Confirmation,
                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // The server deletes a workgroup whose record comes with an empty name.
  fClient.GroupsUpdate(1, GroupRecToStr({id, "", 0, ""}));
}

void TAdministrationForm::miGroupsUsersInGroupClick() {
  const int32_t id = fGroups->GetSelectedId();
  if (id == 0) return;
  TSelectUsersInGroupForm form(this, fClient, id);
  form.ShowModal();
}
