/*
 * Builds a tick list of principals and turns the ticked ones into one permission update. The proxy
 * fills the list and hides each row whose principal already has an entry on fObject, both at the
 * start and whenever a row is placed later. The form keeps OK enabled only while something is
 * ticked, and accept packs the entries for the ticked ids into a stream.
 */
#include "collab/FSelectUserOrGroup.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "collab/AdminDialogLayout.h"
#include "core/Streams.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/IdRows.h"
#include "ui/adapters/UserGroupCLBProxies.h"

// The principals without entries on the object. The list follows the users
// and workgroups, not the permissions: a principal given access while the
// dialog shows stays offered until it closes.
class TGroupsUsersCLBProxy : public TUserGroupCLBProxy {
 public:
  TGroupsUsersCLBProxy(QListWidget* list, TBrowserClient& client, int32_t object)
      : TUserGroupCLBProxy(list, client, false), fObject(object) {
    // The base filled the list before this object's step was there.
    for (int row = 0; row < fList->count(); ++row) Hide(*fList->item(row));
  }
  // Shutdown runs while this class's ItemPlaced can still be called; in the base's destructor a
  // virtual call would no longer reach it.
  ~TGroupsUsersCLBProxy() override { Shutdown(); }

 protected:
  void ItemPlaced(int32_t, QListWidgetItem& item) override { Hide(item); }

 private:
  void Hide(QListWidgetItem& item) {
    item.setHidden(fClient.Permissions.HasEntry(static_cast<int32_t>(item.data(kIdRowRole).toLongLong()), fObject));
  }
  int32_t fObject;
};

TSelectUserOrGroupForm::TSelectUserOrGroupForm(QWidget* owner, TBrowserClient& client, int32_t object)
    : TBaseForm(owner), fClient(client), fObject(object) {
  setWindowTitle("User/Workgroup Access");
  setToolTip("To add access for additional users or workgroups, tick the required checkboxes");
  SetHelpContext(kHelpUserOrWorkgroupAccess);
  clbGrpsUsrs = new QListWidget(this);
  clbGrpsUsrs->setObjectName("clbGrpsUsrs");
  QPushButton *cancel = nullptr, *help = nullptr;
  MakeOkCancelHelp(btnOk, cancel, help);
  LayOutAdminDialog(this, clbGrpsUsrs, btnOk, cancel, help);
  fList = std::make_unique<TGroupsUsersCLBProxy>(clbGrpsUsrs, client, object);
  connect(clbGrpsUsrs, &QListWidget::itemChanged, this, [this] { UpdateOk(); });
  // A ticked row that is removed raises no itemChanged, so OK has to be judged again here.
  connect(clbGrpsUsrs->model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateOk(); });
  UpdateOk();
}

// Defined here because the unique_ptr needs the complete proxy type. The proxy goes before the
// list widget, which the base destructor deletes as a child.
TSelectUserOrGroupForm::~TSelectUserOrGroupForm() = default;

void TSelectUserOrGroupForm::UpdateOk() { btnOk->setEnabled(!fList->GetCheckedIds().empty()); }

void TSelectUserOrGroupForm::accept() {
  const std::string ids = fList->GetCheckedIds();
  if (ids.empty()) return;
  TMemoryStream packed;
  int32_t count = 0;
  TMemoryStream idStream(ids);
  // The ids come packed, four bytes each: a string of 12 bytes holds three ids. One principal can
  // yield several entries, so the count sent is that of the records written, not of the ids.
  for (size_t i = 0; i < ids.size() / 4; ++i)
    for (const TPermissionRec& entry : AccessGrantEntries(fClient.Permissions, ReadI32(idStream), fObject)) {
      WritePermissionRec(packed, entry);
      ++count;
    }
  fClient.PermissionsUpdate(count, packed.TakeData());
  TBaseForm::accept();
}
