/*
 * Mirrors a client's group list as rows of a tree view. The constructor subscribes to the hub and
 * fills the view once; after that, events from the group list add, replace or remove single rows,
 * or clear or refill them all. The group id stored in a row is its one link back to the record.
 */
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

// The listener's lambda holds this object, so it is shut down while the members it uses still
// exist.
TGroupLVProxy::~TGroupLVProxy() { Shutdown(); }

int32_t TGroupLVProxy::GetSelectedId() const {
  const QList<QTreeWidgetItem*> selected = fView->selectedItems();
  return selected.isEmpty() ? 0 : GroupOfRow(selected.first());
}

void TGroupLVProxy::RemoveRow(int32_t id) {
  // Counting down keeps the indexes still to be visited valid after a removal. takeTopLevelItem
  // hands the row over, so it must be deleted here.
  for (int i = fView->topLevelItemCount() - 1; i >= 0; --i)
    if (GroupOfRow(fView->topLevelItem(i)) == id) delete fView->takeTopLevelItem(i);
}

QTreeWidgetItem* TGroupLVProxy::MakeRow(const TGroupRec& group) {
  auto* row = new QTreeWidgetItem;
  row->setText(0, QString::fromStdString(group.Name));
  row->setText(1, QString::fromStdString(group.Description));
  row->setData(0, kIdRowRole, QVariant::fromValue<qlonglong>(group.Id));
  row->setIcon(0, ProjectImages().Icon(kGroupRowImage));
  return row;
}

void TGroupLVProxy::PlaceRow(const TGroupRec& group) {
  // Removing first means a group reported twice still has one row. A changed group gets a new row,
  // so the old row's selection is lost.
  RemoveRow(group.Id);
  fView->addTopLevelItem(MakeRow(group));
}

void TGroupLVProxy::Fill() {
  fView->clear();
  // Made first and added together: one look for each row, not a search of
  // the list so far.
  QList<QTreeWidgetItem*> rows;
  rows.reserve(fClient.Groups.Count());
  for (int i = 0; i < fClient.Groups.Count(); ++i) rows.append(MakeRow(*fClient.Groups.GetItem(i)));
  fView->addTopLevelItems(rows);
}

void TGroupLVProxy::GroupsEvent(void* sender, int32_t code, intptr_t data) {
  // The hub id alone does not prove the source. This check must come before the cast below, which
  // reads data as a TGroupRec.
  if (sender != static_cast<const TPermissionListBase*>(&fClient.Groups)) return;
  FollowRecordRows(
      *fView, code, reinterpret_cast<const TGroupRec*>(data), [this](const TGroupRec& group) { PlaceRow(group); },
      [this](const TGroupRec& group) { RemoveRow(group.Id); }, [this] { fView->clear(); }, [this] { Fill(); });
}
