/*
 * Shows a backup list as tree rows and keeps them in time order without sorting the view. SetData
 * attaches the list; from then on additions and full loads both go through Place, which finds a
 * row by backup id and inserts it by time. Rows hold only the id and the time, so GetSelected goes
 * back to the list for the record.
 */
#include "collab/ServerBackupsLVProxy.h"

#include <fmt/printf.h>

#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/adapters/IdRows.h"
#include "ui/pictures/images.h"

namespace {

constexpr int kTimeRole = kIdRowRole + 1;

}  // namespace

TServerBackupsLVProxy::TServerBackupsLVProxy(QTreeWidget* view, const TBrowserClient* client, THooks* hub)
    : TTreeWidgetAdapter(view, hub), fClient(client) {
  fView->setColumnCount(3);
  fView->setHeaderLabels({"Backup date", "By", "Size"});
  const int widths[] = {166, 100, 60};
  for (int column = 0; column < 3; ++column) fView->setColumnWidth(column, widths[column]);
  fView->setIconSize(ProjectImages().ImageSize());
}

// Called here and not left to the base destructor, where virtual calls no longer reach this
// class's overrides.
TServerBackupsLVProxy::~TServerBackupsLVProxy() { Shutdown(); }

void TServerBackupsLVProxy::SetData(TServerBackups* backups) {
  // Set before attaching, because Loaded reads this pointer.
  fBackups = backups;
  Attach(backups, hidServerBackups);
}

std::string TServerBackupsLVProxy::ByText(const TServerBackup& backup) const {
  // Only the low two bits tell the origin. Any value but the two named ones is looked up as a
  // user, and an unknown user gives an empty text.
  switch (backup.Origin & 3) {
    case boScheduled:
      return "Scheduled backup";
    case boConsole:
      return "Console operator";
    default: {
      const TEnumUser* user = fClient ? fClient->Users.FindById(backup.UserId) : nullptr;
      return user ? user->FullName : std::string();
    }
  }
}

const TServerBackup* TServerBackupsLVProxy::GetSelected() const {
  QTreeWidgetItem* item = fView->currentItem();
  // An item can be current without being selected; that counts as no selection.
  if (!item || !item->isSelected() || !fBackups) return nullptr;
  return fBackups->FindById(static_cast<int32_t>(item->data(0, kIdRowRole).toLongLong()));
}

// Puts the backup's row where its time belongs (a changed time moves it).
void TServerBackupsLVProxy::Place(const TServerBackup& backup) {
  const int old = IdRow(*fView->model(), backup.Id);
  // The old row is taken out before the search, so that the rows searched are in order even when
  // this backup's time has changed.
  QTreeWidgetItem* item = old >= 0 ? fView->takeTopLevelItem(old) : new QTreeWidgetItem();
  // Finds the first row with a later time, so equal times keep their order of arrival: placing 3
  // among 1, 3, 3, 5 tries row 2, then row 3, and inserts at 3.
  int low = 0, high = fView->topLevelItemCount();
  while (low < high) {
    const int mid = (low + high) / 2;
    if (fView->topLevelItem(mid)->data(0, kTimeRole).toDouble() <= backup.Time)
      low = mid + 1;
    else
      high = mid;
  }
  item->setData(0, kIdRowRole, QVariant::fromValue<qlonglong>(backup.Id));
  // The exact time is kept for the search, since the text shows only minutes.
  item->setData(0, kTimeRole, backup.Time);
  item->setIcon(kDateColumn, ProjectImages().Icon(kBackupImage));
  item->setText(kDateColumn, QString::fromStdString(FormatLocalDateTime("dddd ddmmmyyyy hh:nn", backup.Time)));
  item->setText(kByColumn, QString::fromStdString(ByText(backup)));
  // 1572864 bytes read "1.50 Mb"; a size of 0 or less leaves the cell empty.
  item->setText(kSizeColumn, backup.Size > 0 ? QString::fromStdString(fmt::sprintf("%.2f Mb", backup.Size / 1048576.0))
                                             : QString());
  fView->insertTopLevelItem(low, item);
}

void TServerBackupsLVProxy::ItemAdded(intptr_t data) {
  if (const auto* backup = reinterpret_cast<const TServerBackup*>(data)) Place(*backup);
}

void TServerBackupsLVProxy::ItemDeleted(intptr_t data) {
  if (const auto* backup = reinterpret_cast<const TServerBackup*>(data)) RemoveIdRow(*fView->model(), backup->Id);
}

void TServerBackupsLVProxy::Loaded() {
  fView->setUpdatesEnabled(false);
  fView->clear();
  // Place does the ordering, so the list may be in any order; with no list the view is just
  // emptied.
  for (int i = 0; fBackups && i < fBackups->Count(); ++i) Place(*fBackups->GetItem(i));
  // Painting stays off if an update bracket is still open.
  fView->setUpdatesEnabled(!InUpdate());
}
