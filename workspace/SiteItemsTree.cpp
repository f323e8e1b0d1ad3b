// The site map of Domainsift: under a root named after the site (or the
// search text), one folder per URL path segment, the items under the
// folder of their page.
#include <QHeaderView>
#include <QSignalBlocker>

#include "core/UrlUtils.h"
#include "ui/pictures/images.h"
#include "workspace/ItemTips.h"
#include "workspace/ItemTree.h"
#include "workspace/SiteItems.h"

namespace {

// A folder node's TSiteMapFolder.
constexpr int kSiteFolderRole = Qt::UserRole + 6;

// Case is folded away, so "Docs" and "docs" land in one folder, which keeps the spelling that came
// first. NewFolder's order and the search in AddPathNode both depend on this one comparison.
int CompareFolderNames(const QString& a, const QString& b) {
  return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
}

void SetNodeImage(QTreeWidgetItem* node, int image) {
  node->setData(0, TItemTree::kImageRole, image);
  node->setIcon(0, ProjectImages().Icon(image));
}

}  // namespace

TSiteItemsTVProxy::TSiteItemsTVProxy(QTreeWidget* tree, THooks* hub) : TSiteItemsProxy(hub), fTree(tree) {
  fTree->setHeaderHidden(true);
  fTree->setColumnCount(1);
  fTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fTree->setSelectionMode(QAbstractItemView::SingleSelection);
  fTree->setIconSize(ProjectImages().ImageSize());
  // currentItemChanged stays silent when the current node is clicked again; itemClicked covers
  // that case.
  fCurrent = QObject::connect(fTree, &QTreeWidget::currentItemChanged, [this](QTreeWidgetItem*, QTreeWidgetItem*) {
    if (OnActivate) OnActivate();
  });
  fClick = QObject::connect(fTree, &QTreeWidget::itemClicked, [this](QTreeWidgetItem*, int) {
    if (OnActivate) OnActivate();
  });
  // Folders show themselves open or closed.
  fExpanded = QObject::connect(fTree, &QTreeWidget::itemExpanded, [](QTreeWidgetItem* node) {
    // Item nodes have no folder record and keep the image of their own record.
    if (FolderOf(node)) SetNodeImage(node, kOpenFolderImage);
  });
  fCollapsed = QObject::connect(fTree, &QTreeWidget::itemCollapsed, [](QTreeWidgetItem* node) {
    if (FolderOf(node)) SetNodeImage(node, kClosedFolderImage);
  });
}

TSiteItemsTVProxy::~TSiteItemsTVProxy() {
  // The lambdas hold this, and the clearing below can make the tree emit signals, so the
  // connections end before anything is torn down.
  for (const QMetaObject::Connection& c : {fCurrent, fClick, fExpanded, fCollapsed}) QObject::disconnect(c);
  OnChange = nullptr;
  SetData(nullptr, nullptr, nullptr);
  ClearAll();
}

// The node holds the folder's address as a number. An item node has no such value, which reads as
// 0 and gives null. The address is good until Clear empties fFolders, the owner.
TSiteMapFolder* TSiteItemsTVProxy::FolderOf(const QTreeWidgetItem* node) {
  if (!node) return nullptr;
  return reinterpret_cast<TSiteMapFolder*>(node->data(0, kSiteFolderRole).value<quintptr>());
}

// Made on first need and kept until Clear. The caption is the search text if there is one,
// otherwise the key of the page's site; it also serves as the path when there is no base address.
QTreeWidgetItem* TSiteItemsTVProxy::RootNode() {
  if (fRoot) return fRoot;
  const std::string caption = !Filter().empty() ? Filter() : SiteKey(PageUrl(), false);
  fRoot = new QTreeWidgetItem(fTree, QStringList(QString::fromStdString(caption)));
  auto folder = std::make_unique<TSiteMapFolder>();
  folder->Name = caption;
  const std::string address = FolderAddressBase();
  folder->Path = address.empty() ? caption : address;
  fRoot->setData(0, kSiteFolderRole, QVariant::fromValue(reinterpret_cast<quintptr>(folder.get())));
  SetNodeImage(fRoot, kOpenFolderImage);
  fFolders.push_back(std::move(folder));
  fRoot->setExpanded(true);
  return fRoot;
}

// A site map of the page's site opens its folders on that site as the page
// reached it: a host and path alone would open as plain http, on the
// scheme's own port (a local file's folders at http://localhost). Search
// results gather many sites: their folders keep the host as a segment.
std::string TSiteItemsTVProxy::FolderAddressBase() const {
  return Filter().empty() ? SiteAddress(PageUrl()) : std::string();
}

// Inserts a folder at position place among its sibling folders. With folders a and c and then an
// item x under the parent, b at place 1 takes the index of c, 1, and d at place 2 goes right after
// c, at index 2 and before x. The folders therefore stay one block in front of the items.
QTreeWidgetItem* TSiteItemsTVProxy::NewFolder(QTreeWidgetItem* parent, TSiteMapFolder& parentFolder, int place,
                                              const std::string& name, const std::string& path) {
  auto* node = new QTreeWidgetItem(QStringList(QString::fromStdString(name)));
  // Folders come before the items of their parent folder, in name order.
  const int index = place < static_cast<int>(parentFolder.Children.size())
                        ? parent->indexOfChild(parentFolder.Children[place])
                        : (parentFolder.Children.empty() ? 0 : parent->indexOfChild(parentFolder.Children.back()) + 1);
  parent->insertChild(index, node);
  // Children has to match the order of the folder nodes in the tree, since the next insertion
  // takes its index from it.
  parentFolder.Children.insert(parentFolder.Children.begin() + place, node);
  auto folder = std::make_unique<TSiteMapFolder>();
  folder->Name = name;
  folder->Path = path;
  node->setData(0, kSiteFolderRole, QVariant::fromValue(reinterpret_cast<quintptr>(folder.get())));
  // The closed image is only the starting one: the itemExpanded handler replaces it once the node
  // opens.
  SetNodeImage(node, kClosedFolderImage);
  fFolders.push_back(std::move(folder));
  // Open from the start: expanding thousands of rows at the fill's end
  // would hold the event loop in one go.
  node->setExpanded(true);
  return node;
}

// Walks from the root one segment at a time, reusing or making folders, then hangs the item under
// the last one. For the segments docs and api the prefix grows to base + docs/ and then base +
// docs/api/, and each new folder keeps the prefix reached so far as its path.
QTreeWidgetItem* TSiteItemsTVProxy::AddPathNode(const std::vector<std::string>& segments, const TProxyRecord& record) {
  QTreeWidgetItem* node = RootNode();
  std::string prefix = FolderAddressBase();
  TURLParts parts;
  if (prefix.empty() && CrackURL(PageUrl(), parts)) prefix = UrlSiteName(parts) + "/";
  for (const std::string& segment : segments) {
    prefix += segment + "/";
    // The node is the root or a folder here, so there is a record to refer to. The reference
    // survives NewFolder growing fFolders, because each folder is a heap object of its own.
    TSiteMapFolder& folder = *FolderOf(node);
    const QString name = QString::fromStdString(segment);
    // The folder's place among its siblings, found by halving.
    int low = 0, high = static_cast<int>(folder.Children.size());
    // Ends at the first folder not less than the name. With a, c, e and the name d: mid 1 is c, so
    // low becomes 2; mid 2 is e, so high becomes 2; d belongs at place 2, before e.
    while (low < high) {
      const int mid = (low + high) / 2;
      if (CompareFolderNames(folder.Children[mid]->text(0), name) < 0)
        low = mid + 1;
      else
        high = mid;
    }
    if (low < static_cast<int>(folder.Children.size()) && CompareFolderNames(folder.Children[low]->text(0), name) == 0)
      node = folder.Children[low];
    else
      node = NewFolder(node, folder, low, segment, prefix);
  }
  auto* item = new QTreeWidgetItem(QStringList(TitleOf(record)));
  SetNodeRecord(item, record);
  item->setData(0, TItemTree::kImageRole, ImageOf(record));
  item->setIcon(0, IconOf(record));
  if (record.Resource()) {
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
  }
  // Items are appended behind the folders in the order they arrive.
  node->addChild(item);
  return item;
}

void TSiteItemsTVProxy::Clear() {
  StopLayOut();
  // The nodes listed here are about to be deleted with the tree's contents, so the list must not
  // keep their addresses.
  if (fShown) fShown->Nodes.clear();
  fShown = nullptr;
  fLaidOut = 0;
  fTree->setUpdatesEnabled(false);
  fTree->clear();
  fTree->setUpdatesEnabled(true);
  // The root was deleted by the clear above; RootNode would otherwise hand out the old pointer.
  // The folder records go after the nodes that refer to them.
  fRoot = nullptr;
  fFolders.clear();
  fFilled = false;
}

void TSiteItemsTVProxy::Fill(TSiteItems& list) {
  list.Nodes.clear();
  RootNode();
  StartLayOut(list);
}

void TSiteItemsTVProxy::LayOut(TSiteItems& list, int end) {
  const bool searching = !Filter().empty();
  for (int i = fLaidOut; i < end; ++i) {
    const TProxyRecord& record = list.Items[i];
    const std::string url = ItemSite(record).Url;
    // An item without a URL gets a null entry, which keeps Nodes[i] in step with Items[i]. Whoever
    // reads Nodes has to allow for null.
    list.Nodes.push_back(url.empty() ? nullptr : AddPathNode(SplitUrlPath(url, searching), record));
  }
  fLaidOut = end;
}

void TSiteItemsTVProxy::LayOutDone() {
  RaiseChange();
  if (fRoot) fTree->scrollToItem(fRoot);
}

void TSiteItemsTVProxy::ViewInsert(TSiteItems& list, const TProxyRecord& record, int index) {
  QTreeWidgetItem* node = AddPathNode(SplitUrlPath(ItemSite(record).Url, !Filter().empty()), record);
  // The index is capped at the size of Nodes, which can be shorter than Items during a fill: index
  // 50 with 20 nodes inserts at 20.
  list.Nodes.insert(list.Nodes.begin() + std::min<int>(index, static_cast<int>(list.Nodes.size())), node);
  // Opens the whole way up to the root, even folders the user had closed, so that the new item
  // shows.
  for (QTreeWidgetItem* folder = node->parent(); folder; folder = folder->parent()) folder->setExpanded(true);
  RaiseChange();
}

void TSiteItemsTVProxy::ViewUpdate(TSiteItems& list, const TProxyRecord& record, int index) {
  if (index < 0 || index >= static_cast<int>(list.Nodes.size()) || !list.Nodes[index]) return;
  QTreeWidgetItem* node = list.Nodes[index];
  const QString caption = TitleOf(record);
  if (node->text(0) != caption) node->setText(0, caption);
  node->setData(0, TItemTree::kImageRole, ImageOf(record));
  node->setIcon(0, IconOf(record));
}

void TSiteItemsTVProxy::ViewDelete(TSiteItems& list, const TProxyRecord&, int index) {
  if (index < 0 || index >= static_cast<int>(list.Nodes.size())) return;
  QTreeWidgetItem* node = list.Nodes[index];
  // The entry goes even when it is null, to keep the later indexes in step, and before the node is
  // deleted, so no handler finds a dead pointer in Nodes. The folder stays, even if it is now
  // empty.
  list.Nodes.erase(list.Nodes.begin() + index);
  if (node) {
    SetNodeRecord(node, {});
    delete node;
  }
  RaiseChange();
}

void TSiteItemsTVProxy::ViewBeginUpdate() {
  // Only the outermost pair switches painting: it is off when the nesting reaches 1 and on again
  // at 0, while an inner pair, going to 2 and back to 1, changes nothing.
  if (fNesting == 1) fTree->setUpdatesEnabled(false);
}

void TSiteItemsTVProxy::ViewEndUpdate() {
  if (fNesting == 0) fTree->setUpdatesEnabled(true);
}

void TSiteItemsTVProxy::Select(const TProxyRecord& record) {
  if (record.Empty() || !fShown) return;
  bool found = false;
  const int index = fShown->Find(record.Ptr, found);
  // A record may be in the list without a node: the fill has not come to it, or it has no URL.
  if (!found || index >= static_cast<int>(fShown->Nodes.size()) || !fShown->Nodes[index]) return;
  QTreeWidgetItem* node = fShown->Nodes[index];
  const QSignalBlocker quiet(fTree);
  fTree->setCurrentItem(node);
  node->setSelected(true);
  fTree->scrollToItem(node);
}

TProxyRecord TSiteItemsTVProxy::GetSelected() const {
  const QList<QTreeWidgetItem*> selected = fTree->selectedItems();
  return selected.isEmpty() ? TProxyRecord() : NodeRecord(selected.first());
}

// Null for a selected item as well as for no selection. The folder belongs to the proxy and is
// gone after Clear.
const TSiteMapFolder* TSiteItemsTVProxy::SelectedFolder() const {
  const QList<QTreeWidgetItem*> selected = fTree->selectedItems();
  return selected.isEmpty() ? nullptr : FolderOf(selected.first());
}
