/*
 * Keeps category folders and their item leaves in step with one attached list of resources or
 * snippets. Add and update events and a full rebuild all go through AddOrUpdate, which ignores,
 * removes, moves or inserts the record's node; a deletion goes straight to the node index. The
 * record types differ only in their virtual steps, while folders, nodes and sort orders live in
 * one shared TItemTree.
 */
#include "workspace/ItemTreeProxies.h"

#include <fmt/printf.h>

#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "rpc/CollectionDisplay.h"
#include "workspace/ItemIcons.h"

namespace {
constexpr uint8_t kResourceRefused = 0x02 | 0x80;
constexpr uint8_t kSnippetRefused = 0x80;
}  // namespace

// ---- TCategoryItemTreeProxy ----------------------------------------------------

TCategoryItemTreeProxy::TCategoryItemTreeProxy(QTreeWidget* tree, QTreeWidgetItem* root, const char* folderTip,
                                               THooks* hub)
    : TCategoryAttach(TChangeRules::ItemTrees, hub),
      fNodes(tree, root, static_cast<IProxyInfo*>(this)),
      fFolderTip(folderTip) {
  // The key takes no part in the order, so two categories whose names CompareText finds equal
  // share one folder.
  fNodes.FolderOrder = [](const TNodeFolder& a, const TNodeFolder& b) { return CompareText(a.Name, b.Name); };
  // The arguments swap places but the sign stays: a host answer of -1 puts the placed item after
  // the existing one. Without OnCompare the answer is 0 and a new item goes before its equals, so
  // records added as 1, 2, 3 show as 3, 2, 1.
  fNodes.ItemOrder = [this](const TProxyRecord& existing, const TProxyRecord& placed) {
    return Compare(placed, existing);
  };
  fNodes.NameFolder = [this](const TProxyRecord& record, std::string& name, int32_t&, int32_t& key) {
    return NameFolder(record, name, key);
  };
}

TCategoryItemTreeProxy::~TCategoryItemTreeProxy() = default;

TProxyRecord TCategoryItemTreeProxy::SelectedRecord() {
  const TProxyRecord record = TItemTree::RecordOf(fNodes.Selected());
  // Folder nodes and the root carry a TNodeFolder as their record, so that kind has to be turned
  // into an empty record here.
  return record.Folder() ? TProxyRecord() : record;
}

void TCategoryItemTreeProxy::GetItemTip(const QPoint& point, QRect& rect, std::string& text) {
  text.clear();
  QTreeWidget* tree = fNodes.Tree();
  QTreeWidgetItem* node = tree->itemAt(point);
  // On this return rect keeps the caller's value; only the text has been emptied.
  if (!node || node == fNodes.Root() || !fNodes.IsMine(node)) return;
  const QRect row = tree->visualItemRect(node);
  rect = QRect(0, row.top(), tree->viewport()->width(), row.height());
  if (const TNodeFolder* folder = TItemTree::RecordOf(node).Folder())
    text = fmt::sprintf(fFolderTip, folder->Name, static_cast<int>(folder->Children.size()));
}

void TCategoryItemTreeProxy::AddOrUpdate(const TProxyRecord& record) {
  // This test comes first because the later steps dereference the record. A record that is not
  // shown leaves a node it already has untouched, while a refused one loses it.
  if (!Shown(record)) return;
  if (!Accepted(record) || !Filter(record)) {
    fNodes.RemoveRecord(record.Ptr);
    return;
  }
  const QString caption = TItemTree::Caption(CaptionOf(record));
  TNodeFolder* folder = fNodes.FolderFor(record);
  if (!folder) return;
  QTreeWidgetItem* node = fNodes.ItemNode(record.Ptr);
  if (node) {
    TNodeFolder* old = TItemTree::FolderOfItem(node);
    if (old != folder) {
      fNodes.MoveItem(node, folder);
      // Regroup deletes a folder without items, so it may run only after the node has moved out.
      if (old && old->Children.empty()) fNodes.Regroup(old);
    }
  } else {
    node = fNodes.InsertItem(folder, record, caption);
  }
  if (node->text(0) != caption) node->setText(0, caption);
  ShowImage(node, record);
}

void TCategoryItemTreeProxy::ItemAdded(intptr_t data) {
  const TProxyRecord record = RecordOfData(data);
  if (!record.Empty()) AddOrUpdate(record);
}

void TCategoryItemTreeProxy::ItemDeleted(intptr_t data) {
  // The address serves only as the index key; the record behind it is not read.
  if (data) fNodes.RemoveRecord(reinterpret_cast<const void*>(data));
}

void TCategoryItemTreeProxy::Rebuild() {
  ClearView();
  fNodes.BeginUpdate();
  const int32_t count = RecordCount();
  for (int32_t i = 0; i < count; ++i) AddOrUpdate(RecordAt(i));
  fNodes.EndUpdate();
}

void TCategoryItemTreeProxy::CategoryRenamed(intptr_t data) {
  const auto* category = reinterpret_cast<const TProjectCategoryRec*>(data);
  if (category) fNodes.RenameKeyedFolder(category->Id, category->Name);
}

void TCategoryItemTreeProxy::CategoryDeleted(int32_t id) {
  // The host is asked again for the folder of the first item, and the other items follow that
  // answer without being asked about.
  if (TNodeFolder* folder = fNodes.FolderByKey(id)) fNodes.Regroup(folder);
}

void TCategoryItemTreeProxy::CategoryListChange(int32_t change) {
  if (change == ccClear) ClearView();
  else if (change == ccBeginUpdate) fNodes.BeginUpdate();
  else if (change == ccEndUpdate) fNodes.EndUpdate();
}

// ---- TResourceTVProxy ----------------------------------------------------------

TResourceTVProxy::TResourceTVProxy(QTreeWidget* tree, QTreeWidgetItem* root, THooks* hub)
    : TCategoryItemTree(tree, root, "Resources in category %s - %d resource(s)", hub) {}

TResourceTVProxy::~TResourceTVProxy() {
  // Detaching has to happen here, while the overrides still exist; in the base destructor the
  // steps an event needs are pure virtual again.
  DetachCollection();
}

bool TResourceTVProxy::Shown(const TProxyRecord& record) {
  return record.Resource() && !Trim(ResourceFileName(*record.Resource())).empty();
}

bool TResourceTVProxy::Accepted(const TProxyRecord& record) { return (Item(record).Flags & kResourceRefused) == 0; }

std::string TResourceTVProxy::CaptionOf(const TProxyRecord& record) { return Item(record).Description; }

void TResourceTVProxy::ShowImage(QTreeWidgetItem* node, const TProxyRecord& record) {
  const TEnumResource& resource = Item(record);
  const int32_t image = ResourceImageIndex(&resource);
  Nodes().SetImage(node, image);
  // Set after SetImage, so that this icon is the one the node keeps.
  node->setIcon(0, ResourceNodeIcon(Editor, resource, image));
}

// ---- TSnippetTVProxy -----------------------------------------------------------

TSnippetTVProxy::TSnippetTVProxy(QTreeWidget* tree, QTreeWidgetItem* root, THooks* hub)
    : TCategoryItemTree(tree, root, "Snippets in category %s - %d snippet(s)", hub) {}

TSnippetTVProxy::~TSnippetTVProxy() {
  DetachCollection();
}

bool TSnippetTVProxy::Accepted(const TProxyRecord& record) { return (Item(record).Flags & kSnippetRefused) == 0; }

std::string TSnippetTVProxy::CaptionOf(const TProxyRecord& record) {
  const TEnumSnippet& snippet = Item(record);
  return snippet.Caption.empty() ? snippet.SourceUrl : snippet.Caption;
}

void TSnippetTVProxy::ShowImage(QTreeWidgetItem* node, const TProxyRecord&) { Nodes().SetImage(node, kSnippetNodeImage); }
