/*
 * Keeps a tree of nodes behind a combo box and flattens it into rows. UpdateRow goes to Place,
 * which puts the ancestors in first and then the node among its siblings; Unplace takes a node out
 * and looks at its former parent again. Both end in Changed, which rebuilds the rows at once
 * unless an update bracket is open. fNodes owns the nodes, while fTop and the child lists hold
 * bare pointers into it. Rows carry folder ids, through which the delegate and the selection
 * methods find their nodes.
 */
#include "ui/adapters/FolderCBProxy.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "core/TextCase.h"
#include "rpc/CollectionDisplay.h"
#include "ui/pictures/images.h"

namespace {

constexpr int kComboIdRole = Qt::UserRole;
constexpr int kIndent = 16;

// The dotted brush of the tree lines: every other pixel set.
QBrush DotBrush(const QColor& colour) {
  QImage dots(2, 2, QImage::Format_ARGB32_Premultiplied);
  dots.fill(Qt::transparent);
  dots.setPixelColor(0, 0, colour);
  dots.setPixelColor(1, 1, colour);
  return QBrush(dots);
}

// Draws a list row: indentation, tree lines, icon (disabled unless the node
// is selectable), the folder's name.
class TFolderComboDelegate : public QStyledItemDelegate {
 public:
  TFolderComboDelegate(const TFolderCBProxy* proxy, QObject* parent) : QStyledItemDelegate(parent), fProxy(proxy) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TFolderCBProxy::TNode* node = fProxy->NodeAt(index.row());
    const TEnumFolder* folder = node ? fProxy->FolderById(node->Id) : nullptr;
    if (!folder) return QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QRect r = option.rect;
    painter->fillRect(r, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    const int depth = fProxy->Depth(node);
    // At depth 2, x is left + 34 and the node's own branch line stands at left + 26.
    const int x = r.left() + 2 + kIndent * depth;
    const int mid = r.top() + r.height() / 2;
    if (depth > 0) {
      const QBrush dots = DotBrush(option.palette.color(QPalette::Text));
      painter->fillRect(QRect(x - 8, mid, 8, 1), dots);
      // The last sibling's line stops at the middle of the row, forming a corner; others run on to
      // the next row.
      painter->fillRect(QRect(x - 8, r.top(), 1, fProxy->HasNextSibling(node) ? r.height() : mid - r.top()), dots);
      int lineX = x - 8 - kIndent;
      // One column per ancestor, going left by 16: at depth 2 the parent's line is at left + 10.
      // Top-level ancestors have no line, so the loop stops before them.
      for (const TFolderCBProxy::TNode* up = node->Parent; up && up->Parent; up = up->Parent, lineX -= kIndent)
        if (fProxy->HasNextSibling(up)) painter->fillRect(QRect(lineX, r.top(), 1, r.height()), dots);
    }
    const int iconTop = r.top() + (r.height() - 16) / 2;
    if (node->State != fsSelectable) painter->setOpacity(0.5);
    ProjectImages().Draw(*painter, x, iconTop, FolderImageIndex(*folder, selected));
    const int stateImage = FolderStateImageIndex(*folder);
    if (stateImage >= 0) ProjectImages().Draw(*painter, x, iconTop, stateImage);
    painter->setOpacity(1);
    painter->setPen(option.palette.color(node->State != fsSelectable ? QPalette::Disabled : QPalette::Normal,
                                         selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(x + 20, r.top(), r.right() - x - 20, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      QString::fromStdString(folder->Name));
    painter->restore();
  }

 private:
  const TFolderCBProxy* fProxy;
};

}  // namespace

TFolderCBProxy::TFolderCBProxy(QComboBox* combo, const TBrowserClient* client)
    : TFolderAdapterBase(client), fCombo(combo) {
  fCombo->setItemDelegate(new TFolderComboDelegate(this, fCombo));
  fCombo->setMaxVisibleItems(20);
}

TFolderCBProxy::~TFolderCBProxy() {
  Shutdown();
  // The combo outlives the proxy, and the old delegate points to it.
  fCombo->setItemDelegate(new QStyledItemDelegate(fCombo));
}

TFolderCBProxy::TNode* TFolderCBProxy::Find(int32_t id) const {
  auto it = fNodes.find(id);
  return it == fNodes.end() ? nullptr : it->second.get();
}

// Through the row's id: inside an update bracket the rows may still name
// nodes that have gone.
const TFolderCBProxy::TNode* TFolderCBProxy::NodeAt(int row) const {
  if (row < 0 || row >= fCombo->count()) return nullptr;
  return Find(fCombo->itemData(row, kComboIdRole).toInt());
}

int TFolderCBProxy::Depth(const TNode* node) const {
  int depth = 0;
  for (const TNode* up = node ? node->Parent : nullptr; up; up = up->Parent) ++depth;
  return depth;
}

bool TFolderCBProxy::HasNextSibling(const TNode* node) const {
  const std::vector<TNode*>& siblings = SiblingsOf(node->Parent);
  // The empty check comes first because back() on an empty vector is undefined.
  return !siblings.empty() && siblings.back() != node;
}

std::vector<int32_t> TFolderCBProxy::RowIds() const {
  std::vector<int32_t> ids;
  for (int row = 0; row < fCombo->count(); ++row) ids.push_back(fCombo->itemData(row, kComboIdRole).toInt());
  return ids;
}

const TEnumFolder* TFolderCBProxy::GetSelected() const {
  const TNode* node = NodeAt(fCombo->currentIndex());
  return node ? FolderById(node->Id) : nullptr;
}

bool TFolderCBProxy::IsSelectedEnabled() const {
  const TNode* node = NodeAt(fCombo->currentIndex());
  return node && node->State == fsSelectable;
}

// An id without a row gives index -1, which clears the selection.
void TFolderCBProxy::SelectFolder(int32_t id) { fCombo->setCurrentIndex(fCombo->findData(id, kComboIdRole)); }

TFolderCBProxy::TNode* TFolderCBProxy::UpdateRow(const TEnumFolder& folder, bool forced) {
  return Place(folder, forced, 0);
}

void TFolderCBProxy::TakeOut(TNode* node) {
  std::vector<TNode*>& siblings = SiblingsOf(node->Parent);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  node->Parent = nullptr;
}

// Goes in before the first sibling with a greater name, so equal names keep their order of
// arrival. Siblings whose folder is no longer held are passed over. The node must already be out
// of its old list.
void TFolderCBProxy::InsertByName(TNode* node, TNode* parent, const std::string& name) {
  std::vector<TNode*>& siblings = SiblingsOf(parent);
  auto at = siblings.begin();
  while (at != siblings.end()) {
    const TEnumFolder* sibling = FolderById((*at)->Id);
    if (sibling && CompareText(sibling->Name, name) > 0) break;
    ++at;
  }
  siblings.insert(at, node);
  node->Parent = parent;
}

// Returns null when the node does not show, after taking out one that did until now. `depth`
// counts the steps of the recursion, for ParentToPlace's limit.
TFolderCBProxy::TNode* TFolderCBProxy::Place(const TEnumFolder& folder, bool forced, int depth) {
  TNode* node = Find(folder.Id);
  int32_t state;
  if (!ShowsNode(folder, forced, node && !node->Children.empty(), state)) {
    if (node) Unplace(node);
    return nullptr;
  }
  const TEnumFolder* parentFolder = ParentToPlace(folder, depth);
  // Forced, because the child is not linked yet and a carrier parent would otherwise count as
  // childless and be refused. A hidden parent gives null, and the folder is then placed without
  // one.
  TNode* parent = parentFolder ? Place(*parentFolder, true, depth + 1) : nullptr;
  // Looked up again: placing the parent can change the map, and a looping chain may already have
  // created this node.
  node = Find(folder.Id);
  TNode* former = nullptr;
  if (!node) {
    auto created = std::make_unique<TNode>();
    created->Id = folder.Id;
    node = created.get();
    fNodes[folder.Id] = std::move(created);
  } else {
    former = node->Parent;
    TakeOut(node);
  }
  // A renamed node takes its new place among its siblings, its subtree with it.
  InsertByName(node, parent, folder.Name);
  node->State = state;
  // The former parent may have been shown only to carry this node; placing it unforced removes it
  // if it has no children left.
  if (former && former != parent) {
    if (const TEnumFolder* formerFolder = FolderById(former->Id)) Place(*formerFolder, false, depth + 1);
  }
  Changed();
  return Find(folder.Id);
}

// `former` is read before TakeOut, which clears the parent. The children are not removed with the
// node but move to the end of the top level, keeping their own subtrees. The node is freed by the
// erase, so it must not be used after that.
void TFolderCBProxy::Unplace(TNode* node) {
  TNode* former = node->Parent;
  TakeOut(node);
  for (TNode* child : node->Children) {
    child->Parent = nullptr;
    fTop.push_back(child);
  }
  node->Children.clear();
  fNodes.erase(node->Id);
  if (former) {
    if (const TEnumFolder* formerFolder = FolderById(former->Id)) UpdateRow(*formerFolder, false);
  }
  Changed();
}

void TFolderCBProxy::RemoveNode(const TEnumFolder& folder) {
  if (TNode* node = Find(folder.Id)) Unplace(node);
}

void TFolderCBProxy::ClearControl() {
  fNodes.clear();
  fTop.clear();
  fCombo->clear();
}

void TFolderCBProxy::Fill() {
  // Read before the base class empties the combo; LayOut would find no selection left to keep.
  const QVariant selected = fCombo->currentData(kComboIdRole);
  const int32_t remembered = selected.isValid() ? selected.toInt() : 0;
  TFolderAdapterBase::Fill();
  if (remembered > 0) SelectFolder(remembered);
}

void TFolderCBProxy::Changed() {
  if (!InUpdate()) LayOut();
}

// Rebuilds the rows in depth-first order, each parent before its children, and restores the
// selection by id because row numbers shift.
void TFolderCBProxy::LayOut() {
  const QVariant selected = fCombo->currentData(kComboIdRole);
  const int32_t keep = selected.isValid() ? selected.toInt() : -1;
  std::vector<TNode*> rows;
  // Filled in reverse so that the first node is popped first. With A (children B and C) and D at
  // the top, the stack goes from D, A to D, C, B, and the rows come out as A, B, C, D.
  std::vector<TNode*> stack(fTop.rbegin(), fTop.rend());
  while (!stack.empty()) {
    TNode* node = stack.back();
    stack.pop_back();
    rows.push_back(node);
    stack.insert(stack.end(), node->Children.rbegin(), node->Children.rend());
  }
  // Clearing and refilling change the current index, as the first item added to an empty combo
  // becomes current; listeners must not take that for a choice by the user.
  const QSignalBlocker quiet(fCombo);
  fCombo->clear();
  for (const TNode* node : rows) {
    const TEnumFolder* folder = FolderById(node->Id);
    const std::string path = folder && fFolders ? fFolders->GetPath(node->Id) : std::string();
    // The item's text is the full path, which the closed combo shows; the delegate draws only the
    // name in the list.
    fCombo->addItem(folder ? ProjectImages().Icon(FolderImageIndex(*folder, false)) : QIcon(),
                    QString::fromStdString(path), node->Id);
  }
  // A selected folder that no longer has a row leaves nothing selected.
  fCombo->setCurrentIndex(keep > 0 ? fCombo->findData(keep, kComboIdRole) : -1);
}
