#include "collab/GroupLVProxy.h"

#include "collab/RecordRowEvents.h"

#include "core/records/PermissionGroups.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/IdRows.h"
#include "ui/pictures/images.h"

namespace {

constexpr int kGroupRowImage = 15;

int32_t GroupOfRow(const QTreeWidgetItem* item) { return static_cast<int32_t>(item->data(0, kIdRowRole).toLongLong()); }

}  // namespace

TGroupLVProxy::TGroupLVProxy(QTreeWidget* view, TBrowserClient& client) : fView(view), fClient(client) {
  fView->setRootIsDecorated(false);
  fView->setIconSize(ProjectImages().ImageSize());
  ListenAlways(hidWorkgroups, 0,
               [this](void* sender, int32_t code, intptr_t data, const std::string&) { GroupsEvent(sender, code, data); });
  Fill();
}

TGroupLVProxy::~TGroupLVProxy() { Shutdown(); }

int32_t TGroupLVProxy::GetSelectedId() const {
  const QList<QTreeWidgetItem*> selected = fView->selectedItems();
  return selected.isEmpty() ? 0 : GroupOfRow(selected.first());
}

void TGroupLVProxy::RemoveRow(int32_t id) {
  for (int i = fView->topLevelItemCount() - 1; i >= 0; --i)
    if (GroupOfRow(fView->topLevelItem(i)) == id) delete fView->takeTopLevelItem(i);
}

void TGroupLVProxy::PlaceRow(const TGroupRec& group) {
  RemoveRow(group.Id);
  auto* row = new QTreeWidgetItem;
  row->setText(0, QString::fromStdString(group.Name));
  row->setText(1, QString::fromStdString(group.Description));
  row->setData(0, kIdRowRole, QVariant::fromValue<qlonglong>(group.Id));
  row->setIcon(0, ProjectImages().Icon(kGroupRowImage));
  fView->addTopLevelItem(row);
}

void TGroupLVProxy::Fill() {
  fView->setUpdatesEnabled(false);
  fView->clear();
  for (int i = 0; i < fClient.Groups.Count(); ++i) PlaceRow(*fClient.Groups.GetItem(i));
  fView->setUpdatesEnabled(true);
}

void TGroupLVProxy::GroupsEvent(void* sender, int32_t code, intptr_t data) {
  if (sender != static_cast<const TPermissionListBase*>(&fClient.Groups)) return;
  FollowRecordRows(
      *fView, code, reinterpret_cast<const TGroupRec*>(data), [this](const TGroupRec& group) { PlaceRow(group); },
      [this](const TGroupRec& group) { RemoveRow(group.Id); }, [this] { fView->clear(); }, [this] { Fill(); });
}
