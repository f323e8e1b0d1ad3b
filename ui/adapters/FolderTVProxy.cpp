#include "ui/adapters/FolderTVProxy.h"

#include <QCollator>
#include <QElapsedTimer>
#include <QPalette>
#include <QStyle>
#include <algorithm>

#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/pictures/images.h"

namespace {

constexpr int kTreeIdRole = Qt::UserRole;
constexpr int kTreeStateRole = Qt::UserRole + 1;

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

int CompareNames(const QString& a, const QString& b) {
  static const QCollator collator = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator.compare(a, b);
}

}  // namespace

// An item that sorts by its adapter's compare. It keeps its node's kind and
// name (set on each refresh): sorting thousands of siblings would otherwise
// look each node up again in every comparison.
class TFolderTVProxy::TFolderItem : public QTreeWidgetItem {
 public:
  // The item type that tells these items without a cast that looks them up.
  static constexpr int kType = QTreeWidgetItem::UserType + 18;
  explicit TFolderItem(const TFolderTVProxy* proxy) : QTreeWidgetItem(kType), fProxy(proxy) {}
  bool operator<(const QTreeWidgetItem& other) const override {
    if (other.type() != kType) return QTreeWidgetItem::operator<(other);
    const auto& that = static_cast<const TFolderItem&>(other);
    return fProxy->CompareKeys(Kind, Name, that.Kind, that.Name) < 0;
  }
  uint8_t Kind = 0;
  QString Name;

 private:
  const TFolderTVProxy* fProxy;
};

TFolderTVProxy::TFolderTVProxy(QTreeWidget* tree, const TBrowserClient* client)
    : TFolderAdapterBase(client), fTree(tree) {
  fTree->setColumnCount(1);
  fTree->setHeaderHidden(true);
  fTree->setIconSize(ProjectImages().ImageSize());
}

TFolderTVProxy::~TFolderTVProxy() {
  TTurnQueue::Gui().Cancel(this);
  Shutdown();
  qDeleteAll(fDetachedTop);
}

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
  if (fFilling) {
    fSelectAfterFill = id;
    return;
  }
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
  return CompareKeys(a->Kind, QString::fromStdString(a->Name), b->Kind, QString::fromStdString(b->Name));
}

int TFolderTVProxy::CompareKeys(uint8_t kindA, const QString& nameA, uint8_t kindB, const QString& nameB) const {
  const int byKind = kindA - kindB;
  switch (fSortMode) {
    case 0:
      return byKind;
    case 1:
    case 2: {
      const int byRank = KindRank(kindA) - KindRank(kindB);
      if (byRank != 0 || !NamedKind(kindA) || !NamedKind(kindB)) return byRank != 0 ? byRank : byKind;
      const int byName = CompareNames(nameA, nameB);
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
  if (fBuildingDetached) {
    // Put in its sorted place: the build needs no sort at its end then.
    const auto before = [item](const QTreeWidgetItem* other) { return *item < *other; };
    if (parent) {
      int low = 0, high = parent->childCount();
      while (low < high) {
        const int mid = (low + high) / 2;
        if (before(parent->child(mid))) high = mid;
        else low = mid + 1;
      }
      parent->insertChild(low, item);
    } else {
      fDetachedTop.insert(std::find_if(fDetachedTop.begin(), fDetachedTop.end(), before), item);
    }
  } else if (parent) {
    parent->addChild(item);
  } else {
    fTree->addTopLevelItem(item);
  }
}

void TFolderTVProxy::Detach(QTreeWidgetItem* item) {
  if (QTreeWidgetItem* parent = item->parent()) {
    parent->removeChild(item);
  } else if (fBuildingDetached) {
    fDetachedTop.erase(std::remove(fDetachedTop.begin(), fDetachedTop.end(), item), fDetachedTop.end());
  } else {
    fTree->takeTopLevelItem(fTree->indexOfTopLevelItem(item));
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
    auto* made = new TFolderItem(this);
    item = made;
    fNodes[folder.Id] = item;
    Refresh(made, folder, state);
    Attach(item, parent);
  } else if (item->parent() != parent) {
    QTreeWidgetItem* former = item->parent();
    Detach(item);
    Attach(item, parent);
    // A parent shown only to carry this node goes with it.
    if (const TEnumFolder* formerFolder = FolderOf(former)) Place(*formerFolder, false, depth + 1);
  }
  if (!fresh) Refresh(static_cast<TFolderItem*>(item), folder, state);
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

void TFolderTVProxy::Refresh(TFolderItem* item, const TEnumFolder& folder, int32_t state) {
  item->Kind = folder.Kind;
  item->Name = QString::fromStdString(folder.Name);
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
  for (QTreeWidgetItem* child : item->takeChildren()) Attach(child, nullptr);
  const int32_t id = item->data(0, kTreeIdRole).toInt();
  fNodes.erase(id);
  fPlacedInFill.erase(id);
  Detach(item);
  delete item;
  if (formerFolder) UpdateRow(*formerFolder, false);
}

void TFolderTVProxy::RemoveNode(const TEnumFolder& folder) {
  if (QTreeWidgetItem* item = FindNode(folder.Id)) Unplace(item);
}

void TFolderTVProxy::Fill() {
  if (!fFolders || fFolders->Count() <= Slicing.AtOnce) {
    TFolderAdapterBase::Fill();
    return;
  }
  Clear();
  fFillIds.clear();
  fFillIds.reserve(static_cast<size_t>(fFolders->Count()));
  for (int i = 0; i < fFolders->Count(); ++i) fFillIds.push_back(fFolders->GetItem(i)->Id);
  fFillNext = 0;
  // The bracket stays open until the last slice: the nodes are built off
  // the view meanwhile, and what the hub adds or changes joins the build.
  BeginFolderUpdate();
  fFilling = true;
  FillSlice();
}

void TFolderTVProxy::FillSlice() {
  QElapsedTimer clock;
  clock.start();
  while (fFillNext < fFillIds.size()) {
    if (const TEnumFolder* folder = FolderById(fFillIds[fFillNext])) AddRow(*folder);
    ++fFillNext;
    if ((fFillNext & 63) == 0 && clock.elapsed() >= Slicing.BudgetMs) {
      TTurnQueue::Gui().Request(this, [this] { FillSlice(); });
      return;
    }
  }
  AddPendingFolders();
  StopFill();
  if (fSelectAfterFill != 0) {
    const int32_t id = fSelectAfterFill;
    fSelectAfterFill = 0;
    SelectFolder(id);
  }
}

void TFolderTVProxy::StopFill() {
  if (!fFilling) return;
  fFilling = false;
  fFillIds = {};
  TTurnQueue::Gui().Cancel(this);
  EndFolderUpdate();
}

void TFolderTVProxy::ClearControl() {
  // A fill under way stops: the list it walks is being replaced.
  StopFill();
  fSelectAfterFill = 0;
  fNodes.clear();
  fPlacedInFill.clear();
  qDeleteAll(fDetachedTop);
  fDetachedTop.clear();
  fTree->clear();
  // Emptied inside a bracket (a fill): what follows is built off the view.
  fBuildingDetached = InUpdate();
}

void TFolderTVProxy::ControlUpdateBegins() {
  fPlacedInFill.clear();
  fBuildingDetached = fTree->topLevelItemCount() == 0;
  fTree->setUpdatesEnabled(false);
}

void TFolderTVProxy::ControlUpdateEnds() {
  fPlacedInFill.clear();
  if (fBuildingDetached) {
    // Sorted before the view sees it, then shown in one insertion: the
    // view hears of each added node otherwise.
    fBuildingDetached = false;
    SortDetached(fDetachedTop);
    fTree->addTopLevelItems(QList<QTreeWidgetItem*>(fDetachedTop.begin(), fDetachedTop.end()));
    fDetachedTop.clear();
  } else {
    fTree->sortItems(0, Qt::AscendingOrder);
  }
  fTree->setUpdatesEnabled(true);
}

void TFolderTVProxy::SortDetached(std::vector<QTreeWidgetItem*>& siblings) {
  const auto less = [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return *a < *b; };
  // Nodes went in sorted; only one renamed since stands out of place.
  if (!std::is_sorted(siblings.begin(), siblings.end(), less)) std::stable_sort(siblings.begin(), siblings.end(), less);
  for (QTreeWidgetItem* item : siblings) {
    if (item->childCount() < 1) continue;
    std::vector<QTreeWidgetItem*> children;
    children.reserve(static_cast<size_t>(item->childCount()));
    for (int i = 0; i < item->childCount(); ++i) children.push_back(item->child(i));
    const std::vector<QTreeWidgetItem*> before = children;
    SortDetached(children);
    if (children != before) {
      item->takeChildren();
      item->addChildren(QList<QTreeWidgetItem*>(children.begin(), children.end()));
    }
  }
}
