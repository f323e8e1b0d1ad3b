/*
 * Fills a list box with one row per selectable or grey folder and keeps the user's choice across
 * changes. Adds, updates and fills all go through UpdateRow, which takes the state from the base
 * adapter, finds the row by folder id and asks InsertPosition where a new one belongs. The
 * delegate then draws each row from the id and state stored on it. Clicks and SelectFolder write
 * the remembered id, and fills, adds and deletes end by selecting it again.
 */
#include "ui/adapters/FolderLBProxy.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "rpc/CollectionDisplay.h"
#include "ui/pictures/images.h"

namespace {

constexpr int kListIdRole = Qt::UserRole;
constexpr int kListStateRole = Qt::UserRole + 1;

// Icon, then the path 20 pixels right, grey unless selectable, cut with an
// ellipsis at the end.
class TFolderListDelegate : public QStyledItemDelegate {
 public:
  // Takes the address of the adapter's folder pointer, not its value, so each paint sees the tree
  // the adapter holds at that moment, or null.
  TFolderListDelegate(const TEnumFolders2* const* folders, QObject* parent)
      : QStyledItemDelegate(parent), fFolders(folders) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TEnumFolder* folder = *fFolders ? (*fFolders)->FindById(index.data(kListIdRole).toInt()) : nullptr;
    if (!folder) return QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const bool enabled = index.data(kListStateRole).toInt() == fsSelectable;
    const QRect r = option.rect;
    painter->fillRect(r, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    if (!enabled) painter->setOpacity(0.5);
    // Centres the 16-pixel icon: a row 24 high puts it 4 pixels below the top. The half opacity
    // applies to the icon alone; grey text gets its colour from the palette.
    ProjectImages().Draw(*painter, r.left(), r.top() + (r.height() - 16) / 2, FolderImageIndex(*folder, selected));
    painter->setOpacity(1);
    painter->setPen(option.palette.color(enabled ? QPalette::Normal : QPalette::Disabled,
                                         selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect textRect(r.left() + 20, r.top(), r.width() - 20, r.height());
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                       textRect.width());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->restore();
  }

 private:
  const TEnumFolders2* const* fFolders;
};

}  // namespace

TFolderLBProxy::TFolderLBProxy(QListWidget* list, const TBrowserClient* client)
    : TFolderAdapterBase(client), fList(list) {
  fList->setItemDelegate(new TFolderListDelegate(&fFolders, fList));
  fClicked = QObject::connect(fList, &QListWidget::itemClicked, [this](QListWidgetItem* item) {
    if (item) fRemembered = item->data(kListIdRole).toInt();
  });
}

// The list outlives the adapter, so the click handler and the delegate, which both point into this
// object, must be detached here.
TFolderLBProxy::~TFolderLBProxy() {
  Shutdown();
  QObject::disconnect(fClicked);
  fList->setItemDelegate(new QStyledItemDelegate(fList));
}

// Rows already listed stand in the old order, and the binary search needs them sorted by the
// current compare, so the list is rebuilt.
void TFolderLBProxy::SetCompare(TFolderCompare compare) {
  fCompare = std::move(compare);
  Fill();
}

int32_t TFolderLBProxy::GetSelectedId() const {
  const QListWidgetItem* item = fList->currentItem();
  return item ? item->data(kListIdRole).toInt() : 0;
}

bool TFolderLBProxy::IsSelectedEnabled() const {
  const QListWidgetItem* item = fList->currentItem();
  return item && item->data(kListStateRole).toInt() == fsSelectable;
}

// An id that is not listed gives row -1, which clears the current row, yet the id stays remembered
// and is selected once its folder appears.
void TFolderLBProxy::SelectFolder(int32_t id) {
  fRemembered = id;
  fList->setCurrentRow(RowOf(id));
}

int TFolderLBProxy::RowOf(int32_t id) const {
  for (int row = 0; row < fList->count(); ++row)
    if (fList->item(row)->data(kListIdRole).toInt() == id) return row;
  return -1;
}

int TFolderLBProxy::InsertPosition(const TEnumFolder& folder) const {
  int low = 0, high = fList->count();
  // Equal rows send the search right, so a new row lands after them: with four equal rows low goes
  // 0, 3, 4.
  while (low < high) {
    const int mid = (low + high) / 2;
    const TEnumFolder* other = FolderById(fList->item(mid)->data(kListIdRole).toInt());
    int result = 0;
    if (fCompare && other) fCompare(*other, folder, result);
    if (result <= 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

void TFolderLBProxy::UpdateRow(const TEnumFolder& folder) {
  const int row = RowOf(folder.Id);
  const int32_t state = NodeState(folder);
  if (state != fsSelectable && state != fsGrey) {
    // For an unlisted folder the row is -1; takeItem then returns null and the delete does
    // nothing.
    delete fList->takeItem(row);
    return;
  }
  QListWidgetItem* item = row >= 0 ? fList->item(row) : nullptr;
  if (!item) {
    item = new QListWidgetItem;
    item->setData(kListIdRole, folder.Id);
    fList->insertItem(InsertPosition(folder), item);
  }
  item->setData(kListStateRole, state);
  item->setText(QString::fromStdString(fFolders->GetPath(folder.Id)));
}

void TFolderLBProxy::RefreshPaths() {
  for (int row = 0; row < fList->count(); ++row) {
    QListWidgetItem* item = fList->item(row);
    item->setText(QString::fromStdString(fFolders->GetPath(item->data(kListIdRole).toInt())));
  }
}

void TFolderLBProxy::Fill() {
  Clear();
  if (!fFolders) return;
  BeginFolderUpdate();
  for (int i = 0; i < fFolders->Count(); ++i) UpdateRow(*fFolders->GetItem(i));
  EndFolderUpdate();
  SelectFolder(fRemembered);
}

void TFolderLBProxy::ItemAdded(intptr_t data) {
  const auto* folder = reinterpret_cast<const TEnumFolder*>(data);
  if (!folder) return;
  UpdateRow(*folder);
  RefreshPaths();
  SelectFolder(fRemembered);
}

void TFolderLBProxy::ItemDeleted(intptr_t data) {
  if (const auto* folder = reinterpret_cast<const TEnumFolder*>(data)) delete fList->takeItem(RowOf(folder->Id));
  SelectFolder(fRemembered);
}
