#include "ui/adapters/FolderTVProxy.h"

#include <QCollator>
#include <QPalette>
#include <QStyle>
#include <algorithm>

#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/pictures/images.h"

namespace {

constexpr int kTreeIdRole = Qt::UserRole;
constexpr int kTreeStateRole = Qt::UserRole + 1;

// An item that sorts by its adapter's compare.
class TFolderItem : public QTreeWidgetItem {
 public:
  explicit TFolderItem(const TFolderTVProxy* proxy) : fProxy(proxy) {}
  bool operator<(const QTreeWidgetItem& other) const override {
    return fProxy->Compare(fProxy->FolderById(data(0, kTreeIdRole).toInt()),
                           fProxy->FolderById(other.data(0, kTreeIdRole).toInt())) < 0;
  }

 private:
  const TFolderTVProxy* fProxy;
};

bool NamedKind(uint8_t kind) {
  switch (kind) {
    case 2: case 3: case 5: case 6: case 7: case 8: case 16:
      return true;
    default:
      return false;
  }
}

// Named kinds share one place in the kind order (that of the lowest of
// them), so the order stays consistent when named and other kinds meet.
int KindRank(uint8_t kind) { return NamedKind(kind) ? 2 : kind; }

int CompareNames(const std::string& a, const std::string& b) {
  static const QCollator collator = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator.compare(QString::fromStdString(a), QString::fromStdString(b));
}

}  // namespace

TFolderTVProxy::TFolderTVProxy(QTreeWidget* tree, const TBrowserClient* client)
    : TFolderAdapterBase(client), fTree(tree) {
  fTree->setColumnCount(1);
  fTree->setHeaderHidden(true);
  fTree->setIconSize(ProjectImages().ImageSize());
}

TFolderTVProxy::~TFolderTVProxy() { Shutdown(); }

void TFolderTVProxy::SetGrayed(bool grayed) {
  if (grayed == fGrayed) return;
  fGrayed = grayed;
  BeginFolderUpdate();
  Clear();
  QPalette palette = fTree->palette();
  palette.setColor(QPalette::Base, fTree->style()->standardPalette().color(grayed ? QPalette::Button : QPalette::Base));
  fTree->setPalette(palette);
  if (fFolders) Fill();
  EndFolderUpdate();
}

void TFolderTVProxy::SetSortMode(int32_t mode) {
  fSortMode = mode;
  fTree->sortItems(0, Qt::AscendingOrder);
}

const TEnumFolder* TFolderTVProxy::FolderOf(const QTreeWidgetItem* item) const {
  return item ? FolderById(item->data(0, kTreeIdRole).toInt()) : nullptr;
}

const TEnumFolder* TFolderTVProxy::GetSelected() const { return FolderOf(fTree->currentItem()); }

int32_t TFolderTVProxy::GetSelectedId() const {
  const TEnumFolder* folder = GetSelected();
  return folder ? folder->Id : -1;
}

bool TFolderTVProxy::IsSelectedEnabled() const {
  const QTreeWidgetItem* item = fTree->currentItem();
  return item && item->data(0, kTreeStateRole).toInt() == fsSelectable;
}

void TFolderTVProxy::SelectFolder(int32_t id) {
  if (QTreeWidgetItem* item = FindNode(id)) fTree->setCurrentItem(item);
}

QTreeWidgetItem* TFolderTVProxy::FindNode(int32_t id) const {
  auto it = fNodes.find(id);
  return it == fNodes.end() ? nullptr : it->second;
}

int32_t TFolderTVProxy::StateOf(int32_t id) const {
  const QTreeWidgetItem* item = FindNode(id);
  return item ? item->data(0, kTreeStateRole).toInt() : -1;
}

int TFolderTVProxy::Compare(const TEnumFolder* a, const TEnumFolder* b) const {
  if (!a || !b) return 0;
  const int byKind = a->Kind - b->Kind;
  switch (fSortMode) {
    case 0:
      return byKind;
    case 1:
    case 2: {
      const int byRank = KindRank(a->Kind) - KindRank(b->Kind);
      if (byRank != 0 || !NamedKind(a->Kind) || !NamedKind(b->Kind)) return byRank != 0 ? byRank : byKind;
      const int byName = CompareNames(a->Name, b->Name);
      return fSortMode == 1 ? byName : -byName;
    }
    default:
      return 0;  // the order of arrival stays
  }
}

QTreeWidgetItem* TFolderTVProxy::UpdateRow(const TEnumFolder& folder, bool forced) {
  return Place(folder, forced, 0);
}

void TFolderTVProxy::Attach(QTreeWidgetItem* item, QTreeWidgetItem* parent) {
  if (parent) {
    parent->addChild(item);
  } else {
    fTree->addTopLevelItem(item);
  }
}

QTreeWidgetItem* TFolderTVProxy::Place(const TEnumFolder& folder, bool forced, int depth) {
  QTreeWidgetItem* item = FindNode(folder.Id);
  // Within one fill, an ancestor placed already stands where it belongs:
  // placing it again for each of its children would refresh every parent
  // once a child, and a tree of thousands of folders would hold the loop.
  if (item && depth > 0 && InUpdate() && fPlacedInFill.count(folder.Id)) return item;
  int32_t state;
  if (!ShowsNode(folder, forced, item && item->childCount() > 0, state)) {
    if (item) Unplace(item);
    return nullptr;
  }
  const TEnumFolder* parentFolder = ParentToPlace(folder, depth);
  QTreeWidgetItem* parent = parentFolder ? Place(*parentFolder, true, depth + 1) : nullptr;
  item = FindNode(folder.Id);  // placing the parent may have moved it
  const bool fresh = !item;
  if (fresh) {
    // Filled before it joins the tree: a detached item's changes signal
    // no view, which a fill of thousands of nodes would otherwise pay for.
    item = new TFolderItem(this);
    fNodes[folder.Id] = item;
    Refresh(item, folder, state);
    Attach(item, parent);
  } else if (item->parent() != parent) {
    QTreeWidgetItem* former = item->parent();
    if (former) {
      former->removeChild(item);
    } else {
      fTree->takeTopLevelItem(fTree->indexOfTopLevelItem(item));
    }
    Attach(item, parent);
    // A parent shown only to carry this node goes with it.
    if (const TEnumFolder* formerFolder = FolderOf(former)) Place(*formerFolder, false, depth + 1);
  }
  if (!fresh) Refresh(item, folder, state);
  if (InUpdate()) fPlacedInFill.insert(folder.Id);
  if (!Reevaluating() && !InUpdate()) {
    if (parent) {
      parent->sortChildren(0, Qt::AscendingOrder);
    } else {
      fTree->sortItems(0, Qt::AscendingOrder);
    }
  }
  return item;
}

void TFolderTVProxy::Refresh(QTreeWidgetItem* item, const TEnumFolder& folder, int32_t state) {
  std::string text = folder.Name;
  if (folder.Kind == fkTop0) text = "Work Projects";
  if (folder.Kind == fkTop1 && !fShowPersonalName) text = "Personal Projects";
  item->setText(0, QString::fromStdString(text));
  item->setData(0, kTreeIdRole, folder.Id);
  item->setData(0, kTreeStateRole, state);
  item->setIcon(0, NodeIcon(folder));
  // Only unselected lines take the foreground; a selected one keeps the highlight.
  if (state == fsSelectable) {
    item->setData(0, Qt::ForegroundRole, QVariant());
  } else {
    item->setForeground(0, fTree->palette().color(QPalette::Disabled, QPalette::Text));
  }
}

const QIcon& TFolderTVProxy::NodeIcon(const TEnumFolder& folder) {
  const int closed = FolderImageIndex(folder, false), open = FolderImageIndex(folder, true);
  const int overlay = folder.IsDeleted() ? 2 : 0;
  QIcon& icon = fIcons[{closed, open, overlay}];
  if (icon.isNull()) {
    icon.addPixmap(ProjectImages().Icon(closed, overlay).pixmap(16), QIcon::Normal);
    icon.addPixmap(ProjectImages().Icon(open, overlay).pixmap(16), QIcon::Selected);
  }
  return icon;
}

void TFolderTVProxy::Unplace(QTreeWidgetItem* item) {
  QTreeWidgetItem* former = item->parent();
  const TEnumFolder* formerFolder = FolderOf(former);
  const QList<QTreeWidgetItem*> children = item->takeChildren();
  fTree->addTopLevelItems(children);
  const int32_t id = item->data(0, kTreeIdRole).toInt();
  fNodes.erase(id);
  fPlacedInFill.erase(id);
  delete item;
  if (formerFolder) UpdateRow(*formerFolder, false);
}

void TFolderTVProxy::RemoveNode(const TEnumFolder& folder) {
  if (QTreeWidgetItem* item = FindNode(folder.Id)) Unplace(item);
}

void TFolderTVProxy::ClearControl() {
  fNodes.clear();
  fPlacedInFill.clear();
  fTree->clear();
}

void TFolderTVProxy::ControlUpdateBegins() {
  fPlacedInFill.clear();
  fTree->setUpdatesEnabled(false);
}

void TFolderTVProxy::ControlUpdateEnds() {
  fPlacedInFill.clear();
  fTree->sortItems(0, Qt::AscendingOrder);
  fTree->setUpdatesEnabled(true);
}
