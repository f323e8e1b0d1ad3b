/*
 * Fills a tree widget with records grouped in folders and turns the user's steps in it into
 * events. Rebuild notes the open folders, clears the view and starts FillSlice, which feeds
 * records through AddFrom and asks the turn queue for another turn until the last one is in. The
 * state of that run lives in fFill, which is set just while a rebuild is under way, so StopFill
 * has to end it before the records go. Placing and grouping are left to fNodes, which calls back
 * for folder names and for both orderings. Walking and finding start from the node selected in
 * fNodes.
 */
#include "workspace/HistoryTreeProxy.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QObject>
#include <algorithm>
#include <cmath>

#include "core/BinarySearch.h"
#include "core/ErrorRec.h"
#include "core/TextCase.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/pictures/images.h"

// The tree's keys reach the adapter before the tree handles them.
class TTreeEventFilter : public QObject {
 public:
  explicit TTreeEventFilter(THistoryTreeProxy* proxy) : fProxy(proxy) {}
  // True keeps the key from the tree, false lets the tree handle it as usual; TreeKey's answer is
  // passed on for that reason.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    return fProxy->TreeKey(key->key(), key->modifiers());
  }

 private:
  // Not owned: the proxy owns this filter and takes it off the tree in its destructor.
  THistoryTreeProxy* fProxy;
};

THistoryTreeProxy::THistoryTreeProxy(QTreeWidget* tree, QTreeWidgetItem* root, int32_t viewMode, TTreeTexts texts,
                                     TChangeRules rules, THooks* hub)
    : TCategoryAttach(rules, nullptr, viewMode, hub),
      fNodes(tree, root, static_cast<IProxyInfo*>(this)),
      fTexts(std::move(texts)) {
  // These callbacks end in virtual methods, some of them pure in this class, so no record may be
  // placed before the subclass is constructed.
  fNodes.FolderOrder = [this](const TNodeFolder& a, const TNodeFolder& b) { return CompareFolders(a, b); };
  fNodes.ItemOrder = [this](const TProxyRecord& existing, const TProxyRecord& placed) {
    return CompareItems(existing, placed);
  };
  fNodes.NameFolder = [this](const TProxyRecord& record, std::string& name, int32_t& builtIn, int32_t& key) {
    return NameFolder(record, name, builtIn, key);
  };
  if (!root) HookTree();
}

// A rebuild running over several turns.
struct THistoryTreeProxy::TFill {
  std::vector<int32_t> Expanded;  // folders open before it began
  // Reported starts at -1, a value no percentage takes, so the first step is reported even when it
  // rounds to 0.
  int32_t Total = 0, Done = 0, Reported = -1;
  TFillCursor Cursor;
  bool Sliced = false;  // went on in a later turn
};

THistoryTreeProxy::~THistoryTreeProxy() {
  // The subclass's detach stopped a running rebuild; its turn must not come.
  TTurnQueue::Gui().Cancel(this);
  // The connections use lambdas that capture this and name no receiver object, so Qt would not
  // drop them with the adapter; a tree that lives on would call into a destroyed one.
  for (const QMetaObject::Connection& connection : fConnections) QObject::disconnect(connection);
  // In root-node mode HookTree never ran and there is no filter to take off.
  if (fKeyFilter) Tree()->removeEventFilter(fKeyFilter.get());
}

void THistoryTreeProxy::HookTree() {
  QTreeWidget* tree = Tree();
  tree->setColumnCount(1);
  tree->setHeaderHidden(true);
  tree->setIconSize(ProjectImages().ImageSize());
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setToolTipDuration(0);
  fConnections.push_back(QObject::connect(tree, &QTreeWidget::currentItemChanged,
                                          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { TreeSelectionChanged(current); }));
  fConnections.push_back(
      QObject::connect(tree, &QTreeWidget::itemExpanded, [this](QTreeWidgetItem* node) { fNodes.ShowExpansion(node); }));
  fConnections.push_back(QObject::connect(tree, &QTreeWidget::itemCollapsed,
                                          [this](QTreeWidgetItem* node) { fNodes.ShowExpansion(node); }));
  fKeyFilter = std::make_unique<TTreeEventFilter>(this);
  tree->installEventFilter(fKeyFilter.get());
}

// ---- tree events -------------------------------------------------------------

void THistoryTreeProxy::FollowClicks() {
  // A click on the node that is already current changes no current item, so TreeSelectionChanged
  // stays silent; itemClicked still comes. Each call adds one more connection, so a second call
  // would raise the events once more per click.
  if (!fNodes.OwnsTree()) return;
  fConnections.push_back(QObject::connect(Tree(), &QTreeWidget::itemClicked, [this](QTreeWidgetItem* node, int) {
    if (!fNodes.Quiet() && fNodes.IsMine(node)) RaiseNodeSelected(node);
  }));
}

// A folder reports how many children it has, an item goes out as a record, and a node with an
// empty record raises nothing.
void THistoryTreeProxy::RaiseNodeSelected(QTreeWidgetItem* node) {
  const TProxyRecord record = TItemTree::RecordOf(node);
  if (const TNodeFolder* folder = record.Folder()) {
    if (OnFolderSelect) OnFolderSelect(Sender(), static_cast<int32_t>(folder->Children.size()));
  } else if (!record.Empty()) {
    RaiseSelect(record);
  }
}

// A mouse press makes the node current before it selects it: the current
// node is the one the user chose.
void THistoryTreeProxy::TreeSelectionChanged(QTreeWidgetItem* current) {
  if (!fNodes.Quiet() && fNodes.IsMine(current)) RaiseNodeSelected(current);
}

// Answers whether the key is used up here; on false the tree gets it.
bool THistoryTreeProxy::TreeKey(int key, Qt::KeyboardModifiers modifiers) {
  // The keypad's Enter carries KeypadModifier, which is left out of this mask, so it works like
  // Return.
  if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
  QTreeWidgetItem* node = fNodes.Selected();
  const TProxyRecord record = TItemTree::RecordOf(node);
  const bool item = !record.Empty() && !record.Folder();
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (item) RaiseOpen(record, nullptr);
      // Enter on a folder, or with nothing selected, is left to the tree.
      return item;
    case Qt::Key_Space:
      if (!record.Folder()) return false;
      fNodes.SetExpanded(node, !node->isExpanded());
      return true;
    case Qt::Key_Delete: {
      // The key counts as taken even when no OnDeleteKey is set, so the tree does not see it
      // either.
      const bool takes = item || (record.Folder() && DeletesFolders());
      if (takes && OnDeleteKey) OnDeleteKey(Sender(), record);
      return takes;
    }
    default:
      return false;
  }
}

// ---- folders -----------------------------------------------------------------

int THistoryTreeProxy::CompareFolders(const TNodeFolder& a, const TNodeFolder& b) {
  switch (GetViewMode()) {
    case vmByCategory:
    case vmBySite:
      return CompareText(a.Name, b.Name);
    case vmByVisit:
    case vmByDate:
      // The key alone decides in these views; the folder's name has no say in the order.
      return CompareInt(a.Key, b.Key);
    default:
      return 0;
  }
}

TNodeFolder* THistoryTreeProxy::GetFolder(const TProxyRecord& record) { return fNodes.FolderFor(record); }

void THistoryTreeProxy::Refolder(TNodeFolder* folder) { fNodes.Regroup(folder); }

void THistoryTreeProxy::RemoveRecord(const void* record, bool announce) {
  QTreeWidgetItem* node = fNodes.ItemNode(record);
  if (!node) return;
  // Announced while the node is still in the tree, since the test compares it with the selected
  // node and that is gone after the removal.
  if (announce && fNodes.Selected() == node) RaiseSelect(TProxyRecord());
  if (fFindCursor == node) fFindCursor = nullptr;
  fNodes.RemoveRecord(record);
}

QString THistoryTreeProxy::NodeCaption(const std::string& text) { return TItemTree::Caption(text); }

void THistoryTreeProxy::CategoryRenamed(intptr_t data) {
  // The hook passes the category record's address as an integer; a null one is ignored. The folder
  // is found by the category's id, because its caption still shows the old name.
  const auto* category = reinterpret_cast<const TProjectCategoryRec*>(data);
  if (category && GetViewMode() == vmByCategory) fNodes.RenameKeyedFolder(category->Id, category->Name);
}

void THistoryTreeProxy::CategoryDeleted(int32_t id) {
  if (GetViewMode() != vmByCategory) return;
  if (TNodeFolder* folder = fNodes.FolderByKey(id)) Refolder(folder);
}

void THistoryTreeProxy::CategoriesLoaded() {
  if (GetViewMode() == vmByCategory) Rebuild();
}

// ---- rebuild -----------------------------------------------------------------

void THistoryTreeProxy::ClearView() {
  // The records a running rebuild would go on with may be freed next.
  StopFill();
  EmptyUserSet();
  fSelection.Id = -1;
  fFindCursor = nullptr;
  fNodes.Clear();
}

void THistoryTreeProxy::Rebuild() {
  if (!HasLists()) return;
  // A rebuild that had not ended keeps the folders that were open before it.
  const std::vector<int32_t> expanded = fFill ? fFill->Expanded : fNodes.ExpandedKeys();
  ClearView();
  RaiseProgress(kProgressStart, fTexts.Progress, 0);
  fFill = std::make_unique<TFill>();
  fFill->Expanded = expanded;
  fFill->Total = RecordTotal();
  // A negative total would turn into a huge size_t, hence the floor of 0.
  fNodes.Reserve(static_cast<size_t>(std::max<int32_t>(fFill->Total, 0)));
  if (Slicing.FirstSliceLater && fFill->Total > Slicing.MinRecords) {
    // Set although no slice has run yet: the caller gets control back before any node exists, so
    // the remembered selection has to be made at the end.
    fFill->Sliced = true;
    TTurnQueue::Gui().Request(this, [this] { FillSlice(); });
    return;
  }
  FillSlice();
}

bool THistoryTreeProxy::AddFrom(TFillCursor&, const std::function<bool()>& step) {
  // AddEvery's step returns nothing, so the answer that would end a slice is dropped and all
  // records go in at once. The true returned below then ends the rebuild in its first slice.
  AddEvery([&step] { step(); });
  return true;
}

void THistoryTreeProxy::FillSlice() {
  // Needs a running rebuild. StopFill cancels the requested turn whenever it frees fFill, so a
  // queued slice does not meet a null pointer here.
  TFill& fill = *fFill;
  QElapsedTimer clock;
  clock.start();
  int32_t taken = 0;
  bool complete = false;
  fNodes.BeginUpdate();
  // The last progress stage and the end of the bracket come also when a
  // window's callback throws; the exception goes on to the caller.
  try {
    complete = AddFrom(fill.Cursor, [&] {
      ++fill.Done;
      ++taken;
      // A step when the whole percent changes: at most a hundred per
      // rebuild, each of which may repaint the window.
      const int32_t percent =
          fill.Total > 0 ? static_cast<int32_t>(std::lround(std::min(fill.Done, fill.Total) * 100.0 / fill.Total)) : 100;
      if (percent != fill.Reported) {
        fill.Reported = percent;
        RaiseProgress(kProgressStep, {}, percent);
      }
      // With the defaults of 100 records and 4 ms, the first 99 steps go on whatever the clock
      // says; from the 100th on, the slice ends once 4 ms have passed.
      return taken < Slicing.MinRecords || clock.elapsed() < Slicing.BudgetMs;
    });
  } catch (...) {
    fNodes.EndUpdate();
    // This frees the object that fill refers to, so nothing may touch fill after it.
    StopFill();
    throw;
  }
  fNodes.EndUpdate();
  if (!complete) {
    fill.Sliced = true;
    // The update bracket is closed by now, so the tree can paint and take input between two
    // slices.
    TTurnQueue::Gui().Request(this, [this] { FillSlice(); });
    return;
  }
  // Moved out before the end is announced: a callback then sees Filling() false, while the list of
  // open folders stays alive for ExpandKeys.
  const std::unique_ptr<TFill> done = std::move(fFill);
  RaiseProgress(kProgressEnd, {}, 0);
  fNodes.ExpandKeys(done->Expanded);
  // A selection asked for while the tree was filling; one the user made
  // meanwhile stays.
  if (done->Sliced && !fNodes.Selected()) SelectRemembered();
}

void THistoryTreeProxy::StopFill() {
  if (!fFill) return;
  TTurnQueue::Gui().Cancel(this);
  // Freed before the progress event, so a callback that comes back to StopFill finds nothing
  // running and the end is not announced twice.
  fFill.reset();
  RaiseProgress(kProgressEnd, {}, 0);
}

void THistoryTreeProxy::ApplyFontSize(int32_t size) {
  QFont font = Tree()->font();
  font.setPointSize(TreeFontPoints(size));
  Tree()->setFont(font);
}

void THistoryTreeProxy::FullExpand() {
  fNodes.BeginUpdate();
  // One bracket around the whole loop spares the tree a repaint for each folder.
  for (TNodeFolder* folder : fNodes.Folders()) fNodes.SetExpanded(folder->Node, true);
  fNodes.EndUpdate();
}

void THistoryTreeProxy::FullCollapse() {
  fNodes.BeginUpdate();
  for (TNodeFolder* folder : fNodes.Folders()) fNodes.SetExpanded(folder->Node, false);
  fNodes.EndUpdate();
}

// ---- selection ---------------------------------------------------------------

std::string THistoryTreeProxy::GetSelectedUrl() {
  const TProxyRecord record = TItemTree::RecordOf(fNodes.Selected());
  return record.Empty() || record.Folder() ? std::string() : UrlOf(record);
}

bool THistoryTreeProxy::OpenSelected(void* param) {
  const TProxyRecord record = TItemTree::RecordOf(fNodes.Selected());
  // Without an OnOpen handler the answer is false, so the caller learns that nothing was opened.
  if (record.Empty() || record.Folder() || !OnOpen) return false;
  RaiseOpen(record, param);
  return true;
}

const void* THistoryTreeProxy::GetSelectedItem(int32_t& kind) {
  const TProxyRecord record = TItemTree::RecordOf(fNodes.Selected());
  // The caller has to look at kind before using the pointer, which may belong to a folder as well
  // as to an item.
  kind = record.Empty() ? kSelectedNone : record.Folder() ? kSelectedFolder : kSelectedItem;
  return record.Ptr;
}

void THistoryTreeProxy::SelectByUser(QTreeWidgetItem* node) {
  // Own-tree mode: the tree's selection change raises the events, as a click would.
  if (fNodes.OwnsTree()) {
    // The change of current node comes back through TreeSelectionChanged, which raises the events,
    // so none are raised here.
    Tree()->setCurrentItem(node);
  } else {
    fNodes.Select(node);
  }
}

void THistoryTreeProxy::SelectAndOpen(QTreeWidgetItem* node) {
  if (!node) return;
  if (fNodes.Selected() != node) {
    SelectByUser(node);
    RememberSelection(TItemTree::RecordOf(node));
  }
  // Read again instead of using node: the events raised by SelectByUser run the window's code,
  // which may have moved the selection.
  const TProxyRecord record = TItemTree::RecordOf(fNodes.Selected());
  if (!record.Empty() && !record.Folder()) RaiseOpen(record, nullptr);
}

// ---- walking -----------------------------------------------------------------

QTreeWidgetItem* THistoryTreeProxy::NextFromSelection() {
  QTreeWidgetItem* selected = fNodes.Selected();
  // The first node is a folder, so walking without a selection starts at the node after it.
  if (!selected) return fNodes.NextNode(fNodes.FirstNode());
  if (TItemTree::RecordOf(selected).Folder()) {
    // Children are reached only through an opened folder. GetNextHint comes this way too, so
    // asking for the hint also opens a selected folder.
    if (!selected->isExpanded()) fNodes.SetExpanded(selected, true);
    // An empty folder answers itself, which GetNextHint then passes over as a folder.
    return selected->childCount() > 0 ? selected->child(0) : selected;
  }
  return fNodes.NextNode(selected);
}

QTreeWidgetItem* THistoryTreeProxy::PreviousFromSelection() {
  QTreeWidgetItem* selected = fNodes.Selected();
  if (!selected) return fNodes.LastNode();
  QTreeWidgetItem* previous = fNodes.PreviousNode(selected);
  // The first node and the one after it have no previous node.
  if (!previous || previous == fNodes.FirstNode()) return nullptr;
  return previous;
}

namespace {

QTreeWidgetItem* PreviousSibling(QTreeWidgetItem* node, QTreeWidget* tree) {
  QTreeWidgetItem* parent = node->parent();
  // A node without a parent is at the top level, where the tree itself holds the index. Index 0
  // has no sibling before it, and -1 means the node was not found.
  const int index = parent ? parent->indexOfChild(node) : tree->indexOfTopLevelItem(node);
  if (index <= 0) return nullptr;
  return parent ? parent->child(index - 1) : tree->topLevelItem(index - 1);
}

QTreeWidgetItem* LastChild(QTreeWidgetItem* node) {
  return node && node->childCount() > 0 ? node->child(node->childCount() - 1) : nullptr;
}

}  // namespace

void THistoryTreeProxy::GoNext() {
  QTreeWidgetItem* selected = fNodes.Selected();
  if (selected && TItemTree::RecordOf(selected).Folder()) {
    if (!selected->isExpanded()) fNodes.SetExpanded(selected, true);
    if (selected->childCount() > 0) SelectAndOpen(selected->child(0));
    return;
  }
  // Reached only with an item selected or nothing at all, as a selected folder has been dealt with
  // above.
  QTreeWidgetItem* next = NextFromSelection();
  if (!next) {
    ReportViewEnd(fTexts.End);
    return;
  }
  // Behind a folder's last item comes the next folder. With F1 holding A and B, and F2 holding C,
  // the step from B lands on F2 and is moved on to C. An empty folder is selected itself and not
  // opened.
  if (TItemTree::RecordOf(next).Folder() && next->childCount() > 0) next = next->child(0);
  SelectAndOpen(next);
}

void THistoryTreeProxy::GoPrevious() {
  QTreeWidgetItem* selected = fNodes.Selected();
  if (selected && TItemTree::RecordOf(selected).Folder()) {
    // From a folder the step goes to the last item of the folder before it, not to the node just
    // above, and the first folder reports the start.
    QTreeWidgetItem* sibling = PreviousSibling(selected, Tree());
    if (!sibling) {
      ReportViewEnd(fTexts.Start);
      return;
    }
    if (!sibling->isExpanded()) fNodes.SetExpanded(sibling, true);
    if (QTreeWidgetItem* last = LastChild(sibling)) SelectAndOpen(last);
    return;
  }
  QTreeWidgetItem* previous = PreviousFromSelection();
  if (!previous) {
    ReportViewEnd(fTexts.Start);
    return;
  }
  // Above a folder's first item stands its own folder. With F1 holding A and B, and F2 holding C,
  // the step from C meets F2, opens F1 and ends at B. If F1 is empty, previous stays F2, which is
  // selected but not opened.
  if (TItemTree::RecordOf(previous).Folder()) {
    if (QTreeWidgetItem* sibling = PreviousSibling(previous, Tree())) {
      if (!sibling->isExpanded()) fNodes.SetExpanded(sibling, true);
      if (QTreeWidgetItem* last = LastChild(sibling)) previous = last;
    }
  }
  SelectAndOpen(previous);
}

void THistoryTreeProxy::GetNextHint(std::string& text) {
  const TProxyRecord record = TItemTree::RecordOf(NextFromSelection());
  // At an end or beside a folder the caller's text stays as it was.
  if (record.Empty() || record.Folder()) return;
  const std::string hint = HintOf(record, true);
  if (!hint.empty()) text = hint;
}

void THistoryTreeProxy::GetPreviousHint(std::string& text) {
  const TProxyRecord record = TItemTree::RecordOf(PreviousFromSelection());
  if (record.Empty() || record.Folder()) return;
  const std::string hint = HintOf(record, false);
  if (!hint.empty()) text = hint;
}

// ---- find --------------------------------------------------------------------

QTreeWidgetItem* THistoryTreeProxy::FindStep(QTreeWidgetItem* cursor, bool forward) {
  if (forward) {
    QTreeWidgetItem* next = cursor ? fNodes.NextNode(cursor) : fNodes.FirstNode();
    // A search tests items only, so a folder is replaced by its first child; without children the
    // step answers null, which Find takes as the end.
    if (next && TItemTree::RecordOf(next).Folder()) next = next->childCount() > 0 ? next->child(0) : nullptr;
    return next;
  }
  QTreeWidgetItem* previous = cursor ? fNodes.PreviousNode(cursor) : fNodes.LastNode();
  // The first node is never visited going back.
  if (!previous || previous == fNodes.FirstNode()) return nullptr;
  // Going back from the first item of F2 meets F2 itself, so the step jumps to the last item of
  // F1. LastChild accepts the null that PreviousSibling may give.
  if (TItemTree::RecordOf(previous).Folder()) previous = LastChild(PreviousSibling(previous, Tree()));
  return previous;
}

bool THistoryTreeProxy::Find(bool forward) {
  if (!OnFindMatch) return false;
  // Each search goes on from the selected node, which is the last match unless the user has moved,
  // so that match itself is not tested again.
  QTreeWidgetItem* cursor = fNodes.Selected();
  for (;;) {
    cursor = FindStep(cursor, forward);
    fFindCursor = cursor;
    if (!cursor) break;
    bool found = false;
    OnFindMatch(Sender(), TItemTree::RecordOf(cursor), found);
    if (found) {
      Tree()->scrollToItem(cursor);
      SelectByUser(cursor);
      RememberSelection(TItemTree::RecordOf(cursor));
      return true;
    }
  }
  if (OnFindWrap) {
    bool restart = false;
    OnFindWrap(static_cast<IProxyInfo*>(this), restart);
    if (restart && fNodes.FirstNode()) {
      Tree()->scrollToItem(fNodes.FirstNode());
      // With nothing selected, the next call starts from the tree's end again: the first node
      // going forward, the last going back. The search is not repeated here.
      fNodes.Select(nullptr);
    }
  } else {
    DoError(0, erfInformation, fTexts.Finished);
  }
  return true;
}

bool THistoryTreeProxy::FindNext() { return Find(true); }

bool THistoryTreeProxy::FindPrevious() { return Find(false); }

// ---- tips --------------------------------------------------------------------

void THistoryTreeProxy::GetItemTip(const QPoint& point, QRect& rect, std::string& text) {
  // Cleared first, so each early return leaves an empty text, and rect is then untouched.
  text.clear();
  QTreeWidgetItem* node = Tree()->itemAt(point);
  if (!node || node == fNodes.Root() || !fNodes.IsMine(node)) return;
  const TProxyRecord record = TItemTree::RecordOf(node);
  if (record.Empty()) return;
  const QRect row = Tree()->visualItemRect(node);
  // The row's full width rather than the node's own rectangle, which begins after the indentation;
  // the tip then covers the whole line.
  rect = QRect(0, row.top(), Tree()->viewport()->width(), row.height());
  text = record.Folder() ? FolderTipOf(*record.Folder()) : ItemTipOf(record);
}
