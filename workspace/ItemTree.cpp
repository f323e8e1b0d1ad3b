/*
 * Keeps a tree of folders and items inside a QTreeWidget, either under a root node of a host's
 * tree or at the widget's top level. Each node carries the kind and address of its record;
 * fFolders holds the folders in sorted order, each folder's Children mirrors its child nodes, and
 * fItems finds an item's node by record address. Methods that add, move or delete must change the
 * widget and these lists together, since places are found by binary search in the lists. Records
 * are reached by address only, and the callbacks NameFolder, FolderOrder and ItemOrder decide
 * grouping and order.
 */
#include "workspace/ItemTree.h"

#include <algorithm>
#include <utility>

#include "core/BinarySearch.h"
#include "core/TextUtils.h"
#include "ui/adapters/TreeItemRelease.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/pictures/images.h"

namespace {

// Counted in UTF-8 bytes, not characters: a text of 255 bytes passes whole, one of 256 is
// shortened. Folder names do not go through this limit.
constexpr size_t kCaptionLimit = 255;

// Counts a scope in which the core moves the selection itself.
class TQuietScope {
 public:
  // A counter rather than a flag, because scopes nest: MoveItem opens one and then calls Select,
  // which opens another. The count is back at zero only when the outermost scope ends.
  explicit TQuietScope(int& counter) : fCounter(counter) { ++fCounter; }
  ~TQuietScope() { --fCounter; }

 private:
  int& fCounter;
};

// The node leaves its parent (or the top level) without being deleted.
void TakeOut(QTreeWidget* tree, QTreeWidgetItem* node) {
  // A top-level item has no parent, so the widget itself must give it up. Afterwards no tree owns
  // the node until the caller inserts it again.
  if (QTreeWidgetItem* parent = node->parent()) {
    parent->removeChild(node);
  } else {
    tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
  }
}

// A node that keeps its record's kind and address beside the item's data:
// placing an item among thousands of siblings reads the record of each one
// it passes, and the item's own data would be searched role by role. Its
// looks (image, overlay, icon) are kept the same way: each role the item
// stores itself grows its list of values, and a rebuild of a long list
// makes those allocations for every node.
class TRecordNode : public QTreeWidgetItem {
 public:
  // The item type that tells these nodes without a cast that looks them up.
  static constexpr int kType = QTreeWidgetItem::UserType + 17;
  // The caption set on its own: a list of one caption would be one more
  // allocation for each of thousands of nodes.
  explicit TRecordNode(const QString& caption) : QTreeWidgetItem(kType) { setText(0, caption); }
  // The roles answered here are never stored by the base class, so they can be read only through
  // this override or the members.
  QVariant data(int column, int role) const override {
    if (column == 0 && role == TItemTree::kKindRole) return fHeld ? QVariant(static_cast<int>(Record.Kind)) : QVariant();
    if (column == 0 && role == TItemTree::kPointerRole)
      return fHeld ? QVariant::fromValue(reinterpret_cast<quintptr>(Record.Ptr)) : QVariant();
    if (const int look = LookOf(column, role); look >= 0) return fLooks[look];
    return QTreeWidgetItem::data(column, role);
  }
  void setData(int column, int role, const QVariant& value) override {
    if (column == 0 && role == TItemTree::kKindRole) {
      // An invalid kind means the node holds no record, so the address goes with it. Changing the
      // record does not notify the views, unlike a change of the looks below.
      fHeld = value.isValid();
      Record.Kind = fHeld ? static_cast<TProxyRecordKind>(value.toInt()) : TProxyRecordKind::None;
      if (!fHeld) Record.Ptr = nullptr;
      return;
    }
    if (column == 0 && role == TItemTree::kPointerRole) {
      Record.Ptr = reinterpret_cast<const void*>(value.value<quintptr>());
      return;
    }
    if (const int look = LookOf(column, role); look >= 0) {
      // As the item does: an equal value changes nothing and tells no view.
      if (fLooks[look].isValid() == value.isValid() && fLooks[look] == value) return;
      fLooks[look] = value;
      // The base class is bypassed for these roles, so the views must be told here or they would
      // keep the old picture.
      emitDataChanged();
      return;
    }
    QTreeWidgetItem::setData(column, role, value);
  }
  // What RecordOf reads from the data: no record without a kind or address.
  TProxyRecord Held() const {
    TProxyRecord record;
    // A kind with a null address counts as no record, the same rule RecordOf applies to nodes of
    // other types.
    if (!fHeld || !Record.Ptr) return record;
    return Record;
  }
  TProxyRecord Record;

 private:
  // Maps a role to its index in fLooks, or -1 for what the base class stores. setIcon arrives here
  // as Qt::DecorationRole. Another role needs a larger fLooks too.
  static int LookOf(int column, int role) {
    if (column != 0) return -1;
    switch (role) {
      case TItemTree::kImageRole: return 0;
      case TItemTree::kOverlayRole: return 1;
      case Qt::DecorationRole: return 2;
      default: return -1;
    }
  }
  bool fHeld = false;
  QVariant fLooks[3];
};

// A new item node. A node some tree let go of is deleted first: a tree
// rebuilt while its old nodes wait to go gets their memory back, where
// fresh pages would cost a fault each.
TRecordNode* MakeItemNode(const QString& caption) {
  DeleteReleasedTreeItems(1);
  return new TRecordNode(caption);
}

}  // namespace

TItemTree::TItemTree(QTreeWidget* tree, QTreeWidgetItem* root, IProxyInfo* owner)
    : fTree(tree), fRoot(root), fOwner(owner) {
  // The root's folder stays out of fFolders, so folder searches, ExpandedKeys and Clear pass it
  // by; the destructor deletes it.
  if (fRoot) {
    fRootFolder = new TNodeFolder;
    fRootFolder->Node = fRoot;
    fRootFolder->ProxyInfo = fOwner;
    // The record must be set before the image, because SetImage asks RecordOf whether the node is
    // a folder.
    SetRecord(fRoot, TProxyRecord(fRootFolder));
    SetImage(fRoot, kClosedFolderImage);
  }
}

TItemTree::~TItemTree() {
  Clear();
  if (fRoot) {
    // The root node belongs to the host and outlives this object, so it must not keep the address
    // of the folder deleted below.
    fRoot->setData(0, kKindRole, QVariant());
    fRoot->setData(0, kPointerRole, QVariant());
  }
  delete fRootFolder;
}

// ---- node data ---------------------------------------------------------------

void TItemTree::SetRecord(QTreeWidgetItem* node, const TProxyRecord& record) const {
  // Only the address is stored. The record stays with its owner and must live as long as code may
  // read it through this node.
  node->setData(0, kKindRole, static_cast<int>(record.Kind));
  node->setData(0, kPointerRole, QVariant::fromValue(reinterpret_cast<quintptr>(record.Ptr)));
}

TProxyRecord TItemTree::RecordOf(const QTreeWidgetItem* node) {
  TProxyRecord record;
  if (!node) return record;
  // Reads the members directly, without a QVariant. Nodes of another type, such as a plain root
  // item from the host, take the slower way through their data roles.
  if (node->type() == TRecordNode::kType) return static_cast<const TRecordNode*>(node)->Held();
  const QVariant kind = node->data(0, kKindRole);
  if (!kind.isValid()) return record;
  record.Kind = static_cast<TProxyRecordKind>(kind.toInt());
  record.Ptr = reinterpret_cast<const void*>(node->data(0, kPointerRole).value<quintptr>());
  if (!record.Ptr) record.Kind = TProxyRecordKind::None;
  return record;
}

TNodeFolder* TItemTree::FolderOf(const QTreeWidgetItem* node) {
  // Records hold folders as const; the folders themselves are created non-const here, so removing
  // the const is allowed.
  return const_cast<TNodeFolder*>(RecordOf(node).Folder());
}

int TItemTree::ImageOf(const QTreeWidgetItem* node) {
  // -1 stands for no image, as 0 is a valid image number.
  const QVariant image = node ? node->data(0, kImageRole) : QVariant();
  return image.isValid() ? image.toInt() : -1;
}

int TItemTree::OverlayOf(const QTreeWidgetItem* node) {
  const QVariant overlay = node ? node->data(0, kOverlayRole) : QVariant();
  return overlay.isValid() ? overlay.toInt() : -1;
}

void TItemTree::SetImage(QTreeWidgetItem* node, int image, int overlay) const {
  // Matching numbers alone are not enough: a node that has no icon yet must still get one. An icon
  // put on the node directly survives a call with unchanged numbers.
  if (ImageOf(node) == image && OverlayOf(node) == overlay && !node->icon(0).isNull()) return;
  node->setData(0, kImageRole, image);
  node->setData(0, kOverlayRole, overlay);
  TImageList& images = ProjectImages();
  // The state picture is drawn over the image as the lists draw it.
  constexpr int kStateOverlay = 3;
  // The overlay slot is shared, so it is pointed at this node's overlay just before the icon is
  // drawn. Without an overlay, or when the list refuses it, the image is drawn plain.
  const int drawn = overlay >= 0 && images.SetOverlay(overlay, kStateOverlay) ? kStateOverlay : 0;
  QIcon icon = images.Icon(image, drawn);
  // A folder of a host's tree shows the open picture while selected.
  if (fRoot && RecordOf(node).Folder() && image == kClosedFolderImage) {
    icon.addPixmap(images.Icon(kOpenFolderImage).pixmap(images.ImageSize()), QIcon::Selected);
  }
  node->setIcon(0, icon);
}

QString TItemTree::Caption(const std::string& text) {
  return QString::fromStdString(text.size() > kCaptionLimit ? Utf8Left(text, kCaptionLimit) : text);
}

// ---- folders -----------------------------------------------------------------

int TItemTree::FolderPlace(const TNodeFolder& probe, bool& found) const {
  // When nothing matches, index is the place where the probe belongs. Without a FolderOrder each
  // comparison gives 0, so any folder already present counts as a match.
  int index = 0;
  found = BinarySearch(0, static_cast<int>(fFolders.size()) - 1, index, [&](int i) {
    return FolderOrder ? FolderOrder(*fFolders[i], probe) : 0;
  });
  return index;
}

int TItemTree::TopCount() const { return fRoot ? fRoot->childCount() : fTree->topLevelItemCount(); }

QTreeWidgetItem* TItemTree::TopAt(int index) const {
  return fRoot ? fRoot->child(index) : fTree->topLevelItem(index);
}

void TItemTree::PlaceFolderNode(TNodeFolder* folder, int place) {
  QTreeWidgetItem* node = folder->Node;
  // The place in fFolders and the position among the nodes can differ, since AppendFolder shows
  // its node last whatever its sort order. The node therefore goes in front of the node of the
  // folder that follows it in fFolders. With A, B sorted but shown as B, A, a folder between them
  // has place 1, B's node is at 0, and the new node is inserted at 0.
  const bool atEnd = place >= static_cast<int>(fFolders.size());
  const int at = atEnd ? TopCount() : (fRoot ? fRoot->indexOfChild(fFolders[place]->Node)
                                             : fTree->indexOfTopLevelItem(fFolders[place]->Node));
  if (fRoot) {
    fRoot->insertChild(at, node);
  } else {
    fTree->insertTopLevelItem(at, node);
  }
  // Must come after the lookup above, which needs fFolders[place] to be the following folder
  // still.
  fFolders.insert(fFolders.begin() + place, folder);
}

// FolderOrder alone decides what counts as the same folder. A folder that is found is returned
// unchanged, even if the name or key passed here differs in a way the order ignores.
TNodeFolder* TItemTree::FindOrAddFolder(const std::string& name, int32_t key, int32_t builtIn) {
  TNodeFolder probe;
  probe.Name = name;
  probe.Key = key;
  probe.BuiltIn = builtIn;
  bool found = false;
  const int place = FolderPlace(probe, found);
  if (found) return fFolders[place];
  auto* folder = new TNodeFolder(std::move(probe));
  folder->Node = new TRecordNode(QString::fromStdString(folder->Name));
  folder->ProxyInfo = fOwner;
  SetRecord(folder->Node, TProxyRecord(static_cast<const TNodeFolder*>(folder)));
  PlaceFolderNode(folder, place);
  SetImage(folder->Node, kClosedFolderImage);
  return folder;
}

// Makes a folder without looking for an equal one, so the caller must know it is new. Its node
// goes last among the siblings.
TNodeFolder* TItemTree::AppendFolder(const std::string& name, int32_t key, int32_t builtIn) {
  auto* folder = new TNodeFolder;
  folder->Name = name;
  folder->Key = key;
  folder->BuiltIn = builtIn;
  folder->Node = new TRecordNode(QString::fromStdString(name));
  folder->ProxyInfo = fOwner;
  SetRecord(folder->Node, TProxyRecord(static_cast<const TNodeFolder*>(folder)));
  if (fRoot) {
    fRoot->addChild(folder->Node);
  } else {
    fTree->addTopLevelItem(folder->Node);
  }
  bool found = false;
  // The array is still kept sorted, whatever the display order, because later binary searches
  // depend on it.
  const int place = FolderPlace(*folder, found);
  fFolders.insert(fFolders.begin() + place, folder);
  SetImage(folder->Node, kClosedFolderImage);
  return folder;
}

TNodeFolder* TItemTree::FindFolder(const TNodeFolder& probe) const {
  bool found = false;
  const int place = FolderPlace(probe, found);
  return found ? fFolders[place] : nullptr;
}

TNodeFolder* TItemTree::FolderByKey(int32_t key) const {
  // A plain scan, since FolderOrder need not sort by key. When several folders share a key, the
  // first in sorted order is returned.
  for (TNodeFolder* folder : fFolders)
    if (folder->Key == key) return folder;
  return nullptr;
}

void TItemTree::RenameFolder(TNodeFolder* folder, const std::string& name) {
  auto it = std::find(fFolders.begin(), fFolders.end(), folder);
  if (it == fFolders.end()) return;
  QTreeWidgetItem* node = folder->Node;
  node->setText(0, QString::fromStdString(name));
  // Taking a node out of the tree loses its expansion and selection, so both are read first and
  // restored at the end.
  const bool expanded = node->isExpanded();
  const bool selected = Selected() == node;
  // The folder leaves the array before its name changes; otherwise the search for its new place
  // would run over an array that may no longer be sorted.
  fFolders.erase(it);
  TQuietScope quiet(fQuiet);
  TakeOut(fTree, node);
  folder->Name = name;
  bool found = false;
  // A match is ignored here: a folder renamed to equal another stays a separate folder beside it.
  PlaceFolderNode(folder, FolderPlace(*folder, found));
  node->setExpanded(expanded);
  if (selected) Select(node);
}

void TItemTree::RenameKeyedFolder(int32_t key, const std::string& name) {
  TNodeFolder* folder = FolderByKey(key);
  // An unchanged name is skipped, which saves taking the node out and placing it again.
  if (folder && folder->Node->text(0).toStdString() != name) RenameFolder(folder, name);
}

// Deleting a node also deletes its child nodes, but fItems would still point to them. Items must
// therefore be moved out or deleted first, as Regroup does.
void TItemTree::DeleteFolder(TNodeFolder* folder) {
  auto it = std::find(fFolders.begin(), fFolders.end(), folder);
  if (it != fFolders.end()) fFolders.erase(it);
  QTreeWidgetItem* node = folder->Node;
  delete folder;
  if (!node) return;
  TQuietScope quiet(fQuiet);
  if (Selected() == node) Select(nullptr);
  node->setData(0, kKindRole, QVariant());
  node->setData(0, kPointerRole, QVariant());
  delete node;
}

// Asks NameFolder where a record belongs and creates that folder if needed. Null means no folder:
// no callback, a refusal, or a name of blanks only. Trim serves the test alone; the name is used
// as given.
TNodeFolder* TItemTree::FolderFor(const TProxyRecord& record) {
  std::string name;
  int32_t builtIn = 0, key = 0;
  if (!NameFolder || !NameFolder(record, name, builtIn, key)) return nullptr;
  if (Trim(name).empty()) return nullptr;
  return FindOrAddFolder(name, key, builtIn);
}

// Moves a folder's items to the folder now named for the first of them, then deletes the old one.
// The items go together, so the others are not asked about. An empty folder has no target and is
// simply deleted.
void TItemTree::Regroup(TNodeFolder* folder) {
  if (!folder) return;
  TNodeFolder* target = nullptr;
  if (!folder->Children.empty()) {
    target = FolderFor(RecordOf(folder->Children.front()));
    // No folder named: the items stay where they are, and so does the folder.
    if (!target) return;
  }
  if (target == folder) return;
  BeginUpdate();
  // A copy, because MoveItem removes each node from folder->Children while the loop runs.
  const std::vector<QTreeWidgetItem*> children = folder->Children;
  for (QTreeWidgetItem* child : children) MoveItem(child, target);
  DeleteFolder(folder);
  EndUpdate();
}

// ---- items -------------------------------------------------------------------

QTreeWidgetItem* TItemTree::ItemNode(const void* record) const {
  auto it = fItems.find(record);
  return it == fItems.end() ? nullptr : it->second;
}

// Whether an equal item exists does not matter: items that compare equal may stand side by side,
// and the new one goes where the search ended.
int TItemTree::ItemPlace(const TNodeFolder& folder, const TProxyRecord& record) const {
  int index = 0;
  BinarySearch(0, static_cast<int>(folder.Children.size()) - 1, index, [&](int i) {
    return ItemOrder ? ItemOrder(RecordOf(folder.Children[i]), record) : 0;
  });
  return index;
}

QTreeWidgetItem* TItemTree::InsertItem(TNodeFolder* folder, const TProxyRecord& record, const QString& caption) {
  // One index serves both the child nodes and Children, so the two must have the same order at all
  // times.
  const int place = ItemPlace(*folder, record);
  auto* node = MakeItemNode(caption);
  SetRecord(node, record);
  folder->Node->insertChild(place, node);
  folder->Children.insert(folder->Children.begin() + place, node);
  // One node is kept per record address. Inserting the same record again would make lookups find
  // the newer node only.
  fItems[record.Ptr] = node;
  return node;
}

// The node is in no tree and not in fItems yet; the caller owns it until it is handed to
// AppendNodes.
QTreeWidgetItem* TItemTree::NewItemNode(const TProxyRecord& record, const QString& caption) const {
  auto* node = MakeItemNode(caption);
  SetRecord(node, record);
  return node;
}

// Adds a batch in one insertion instead of one per node. Nothing is sorted here: the nodes must
// already be in ItemOrder and belong after the present children, or later searches by ItemPlace go
// astray.
void TItemTree::AppendNodes(TNodeFolder* folder, const QList<QTreeWidgetItem*>& nodes) {
  folder->Node->addChildren(nodes);
  folder->Children.insert(folder->Children.end(), nodes.begin(), nodes.end());
  for (QTreeWidgetItem* node : nodes) fItems[RecordOf(node).Ptr] = node;
}

// Skips the search for a place, so the same order is expected of the caller as for AppendNodes.
QTreeWidgetItem* TItemTree::AppendItem(TNodeFolder* folder, const TProxyRecord& record, const QString& caption) {
  QTreeWidgetItem* node = NewItemNode(record, caption);
  folder->Node->addChild(node);
  folder->Children.push_back(node);
  fItems[record.Ptr] = node;
  return node;
}

void TItemTree::PlaceItemAt(QTreeWidgetItem* node, int index) {
  TNodeFolder* folder = FolderOfItem(node);
  if (!folder) return;
  auto it = std::find(folder->Children.begin(), folder->Children.end(), node);
  if (it == folder->Children.end()) return;
  const bool selected = Selected() == node;
  TQuietScope quiet(fQuiet);
  folder->Children.erase(it);
  folder->Node->removeChild(node);
  // The index counts the children without the moved node. In A, B, C, moving A to 2 gives B, C, A;
  // an index of 5 is cut to 2, and a negative one becomes 0.
  index = std::clamp(index, 0, static_cast<int>(folder->Children.size()));
  folder->Node->insertChild(index, node);
  folder->Children.insert(folder->Children.begin() + index, node);
  if (selected) Select(node);
}

// The target may be the item's present folder: the node is out of the list before its place is
// searched, so this re-sorts an item whose record has changed. fItems needs no update, as the node
// stays the same.
void TItemTree::MoveItem(QTreeWidgetItem* node, TNodeFolder* target) {
  TNodeFolder* from = FolderOfItem(node);
  if (!from || !target) return;
  const bool selected = Selected() == node;
  TQuietScope quiet(fQuiet);
  auto it = std::find(from->Children.begin(), from->Children.end(), node);
  if (it != from->Children.end()) from->Children.erase(it);
  TakeOut(fTree, node);
  const int place = ItemPlace(*target, RecordOf(node));
  target->Node->insertChild(place, node);
  target->Children.insert(target->Children.begin() + place, node);
  if (selected) Select(node);
}

// Returns the folder the item was in, so that the caller can decide what to do if it is now empty.
TNodeFolder* TItemTree::DeleteItem(QTreeWidgetItem* node) {
  TNodeFolder* folder = FolderOfItem(node);
  if (folder) {
    auto it = std::find(folder->Children.begin(), folder->Children.end(), node);
    if (it != folder->Children.end()) folder->Children.erase(it);
  }
  // The address is the key in fItems, so it must be read before the node's data is cleared below.
  fItems.erase(RecordOf(node).Ptr);
  TQuietScope quiet(fQuiet);
  if (Selected() == node) Select(nullptr);
  node->setData(0, kKindRole, QVariant());
  node->setData(0, kPointerRole, QVariant());
  delete node;
  return folder;
}

// A record without a node is ignored. When its last item goes, the folder goes too, by way of
// Regroup.
void TItemTree::RemoveRecord(const void* record) {
  QTreeWidgetItem* node = ItemNode(record);
  if (!node) return;
  TNodeFolder* folder = DeleteItem(node);
  if (folder && folder->Children.empty()) Regroup(folder);
}

void TItemTree::Clear() {
  TQuietScope quiet(fQuiet);
  BeginUpdate();
  if (QTreeWidgetItem* selected = Selected(); selected && selected != fRoot) Select(nullptr);
  for (TNodeFolder* folder : fFolders) {
    // These nodes live on until their turn to be deleted, while their folders are freed right
    // here, so the addresses must go first.
    folder->Node->setData(0, kKindRole, QVariant());
    folder->Node->setData(0, kPointerRole, QVariant());
    delete folder;
  }
  fFolders.clear();
  // A tree of many thousand items goes out of the view at once and is
  // deleted on the loop's spare turns: a window closing or a list emptied
  // would stand still otherwise.
  ReleaseInTurns(std::exchange(fItems, {}));
  ReleaseTreeItemsInTurns(fRoot ? fRoot->takeChildren() : fTree->invisibleRootItem()->takeChildren());
  EndUpdate();
}

// ---- expansion ---------------------------------------------------------------

std::vector<int32_t> TItemTree::ExpandedKeys() const {
  // Keys rather than nodes are returned, so the state can be put back with ExpandKeys after a
  // rebuild has made new nodes.
  std::vector<int32_t> keys;
  for (const TNodeFolder* folder : fFolders)
    if (folder->Node->isExpanded()) keys.push_back(folder->Key);
  return keys;
}

void TItemTree::ExpandKeys(const std::vector<int32_t>& keys) {
  // A key whose folder no longer exists is skipped, and folders not listed are left as they are,
  // not collapsed.
  for (int32_t key : keys)
    if (TNodeFolder* folder = FolderByKey(key)) SetExpanded(folder->Node, true);
}

void TItemTree::SetExpanded(QTreeWidgetItem* node, bool expanded) {
  if (!node) return;
  node->setExpanded(expanded);
  ShowExpansion(node);
}

void TItemTree::ShowExpansion(QTreeWidgetItem* node) {
  // The picture follows the expansion only in a tree of its own. Under a host's root, SetImage
  // ties the open picture to the selection instead.
  if (!OwnsTree() || !RecordOf(node).Folder()) return;
  SetImage(node, node->isExpanded() ? kOpenFolderImage : kClosedFolderImage);
}

// ---- order -------------------------------------------------------------------

bool TItemTree::IsMine(const QTreeWidgetItem* node) const {
  if (!node) return false;
  if (!fRoot) return node->treeWidget() == fTree;
  // Under a host's root only descendants count; the root itself does not, as the search starts at
  // the node's parent.
  for (const QTreeWidgetItem* up = node->parent(); up; up = up->parent())
    if (up == fRoot) return true;
  return false;
}

QTreeWidgetItem* TItemTree::FirstNode() const { return TopCount() > 0 ? TopAt(0) : nullptr; }

QTreeWidgetItem* TItemTree::LastNode() const {
  QTreeWidgetItem* node = TopCount() > 0 ? TopAt(TopCount() - 1) : nullptr;
  while (node && node->childCount() > 0) node = node->child(node->childCount() - 1);
  return node;
}

// Walks folders and items from top to bottom, whether expanded or not. With F1 holding a, b and F2
// holding c, the order is F1, a, b, F2, c, then null.
QTreeWidgetItem* TItemTree::NextNode(const QTreeWidgetItem* node) const {
  if (!node) return nullptr;
  if (node->childCount() > 0) return node->child(0);
  for (const QTreeWidgetItem* at = node; at && at != fRoot;) {
    QTreeWidgetItem* parent = at->parent();
    // The top level of this tree is reached. Stopping here keeps the walk from going on to the
    // host's nodes beside the root.
    if (!parent || parent == fRoot) {
      const int index = parent ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(at))
                               : fTree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(at));
      return index + 1 < TopCount() ? TopAt(index + 1) : nullptr;
    }
    const int index = parent->indexOfChild(const_cast<QTreeWidgetItem*>(at));
    if (index + 1 < parent->childCount()) return parent->child(index + 1);
    at = parent;
  }
  return nullptr;
}

QTreeWidgetItem* TItemTree::PreviousNode(const QTreeWidgetItem* node) const {
  if (!node) return nullptr;
  QTreeWidgetItem* parent = node->parent();
  const int index = parent ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(node))
                           : fTree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node));
  // A first child is preceded by its parent, but the host's root is not part of the walk and gives
  // null.
  if (index <= 0) return parent == fRoot ? nullptr : parent;
  // Otherwise the answer is the deepest last node under the sibling before, so in the example of
  // NextNode, F2 is preceded by b.
  QTreeWidgetItem* before = parent ? parent->child(index - 1) : fTree->topLevelItem(index - 1);
  while (before->childCount() > 0) before = before->child(before->childCount() - 1);
  return before;
}

// ---- selection ---------------------------------------------------------------

QTreeWidgetItem* TItemTree::Selected() const {
  QTreeWidgetItem* current = fTree->currentItem();
  // Qt keeps the current item and the selection apart, so a current item that is not selected does
  // not count. Neither does a selection elsewhere in a host's tree.
  return current && current->isSelected() && IsMine(current) ? current : nullptr;
}

void TItemTree::Select(QTreeWidgetItem* node) {
  TQuietScope quiet(fQuiet);
  if (node) {
    fTree->setCurrentItem(node);
    // Whether setCurrentItem also selects depends on the widget's selection mode, so the node is
    // selected explicitly.
    node->setSelected(true);
  } else {
    // This clears the whole widget, a host's nodes included, so callers first check that the
    // selection is their own.
    fTree->setCurrentItem(nullptr);
    fTree->clearSelection();
  }
}

void TItemTree::BeginUpdate() {
  // Calls nest, and only the outermost pair switches painting off and on. Each call needs its
  // EndUpdate, or the widget stays frozen.
  if (fUpdates++ == 0) fTree->setUpdatesEnabled(false);
}

void TItemTree::EndUpdate() {
  // An EndUpdate too many is ignored, so the count cannot fall below zero.
  if (fUpdates > 0 && --fUpdates == 0) fTree->setUpdatesEnabled(true);
}
