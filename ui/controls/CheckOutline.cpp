/*
 * Turns a plain tree widget into an outline of plain, check box and radio nodes. Each node carries
 * its key and radio mark as item data, which the delegate reads to draw the right indicator and
 * sorting reads to order the nodes. MakeCheckOutline connects the tree's change signal to the
 * radio rule, so from then on groups of sibling radio nodes correct themselves, whether the user
 * or code changes a check.
 */
#include "ui/controls/CheckOutline.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <vector>

#include "core/TextCase.h"

namespace {

constexpr const char* kOutlineProperty = "corvallumenCheckOutline";

// Draws radio nodes with a radio indicator where a check box would be.
class TOutlineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!index.data(TOutlineNode::kRadioRole).toBool()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The indicator's place must be asked for while the item still has its check box feature. That
    // feature is then removed so the style draws no box, and the item starts right of the radio
    // button.
    const QRect indicator = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
    QStyleOptionButton radio;
    radio.rect = indicator;
    radio.state = item.state & ~QStyle::State_HasFocus;
    radio.state |= item.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    item.rect.setLeft(indicator.right() + 1);
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &radio, painter, widget);
  }
};

std::vector<TOutlineNode*> RadioSiblings(QTreeWidget& tree, QTreeWidgetItem* item) {
  std::vector<TOutlineNode*> siblings;
  QTreeWidgetItem* parent = item->parent();
  const int count = parent ? parent->childCount() : tree.topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    auto* node = dynamic_cast<TOutlineNode*>(parent ? parent->child(i) : tree.topLevelItem(i));
    if (node && node != item && node->Kind() == TOutlineNode::TKind::Radio) siblings.push_back(node);
  }
  return siblings;
}

void KeepRadioRule(QTreeWidget& tree, QTreeWidgetItem* item) {
  auto* node = dynamic_cast<TOutlineNode*>(item);
  if (!node || node->Kind() != TOutlineNode::TKind::Radio) return;
  const std::vector<TOutlineNode*> siblings = RadioSiblings(tree, node);
  if (node->Checked()) {
    // Unchecking a sibling can lead back here through itemChanged. That inner call finds this node
    // checked and changes nothing, so the recursion ends.
    for (TOutlineNode* sibling : siblings)
      if (sibling->Checked()) sibling->SetChecked(false);
    return;
  }
  // Clearing the checked radio node (a click on it) must not empty the group.
  const bool other = std::any_of(siblings.begin(), siblings.end(), [](TOutlineNode* s) { return s->Checked(); });
  if (!other) node->SetChecked(true);
}

}  // namespace

TOutlineNode::TOutlineNode(const QString& caption, int key, TKind kind) : QTreeWidgetItem(UserType), fKind(kind) {
  setText(0, caption);
  setData(0, kKeyRole, key);
  // The delegate sees only the model index, so the radio kind is stored as data too. Plain nodes
  // get no check state and therefore show no box.
  setData(0, kRadioRole, kind == TKind::Radio);
  Qt::ItemFlags itemFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (kind != TKind::Plain) {
    itemFlags |= Qt::ItemIsUserCheckable;
    setCheckState(0, Qt::Unchecked);
  }
  setFlags(itemFlags);
}

// Orders by key first and by caption only between equal keys. An item without a key reads as 0.
bool TOutlineNode::operator<(const QTreeWidgetItem& other) const {
  const int otherKey = other.data(0, kKeyRole).toInt();
  if (Key() != otherKey) return Key() < otherKey;
  return CompareText(text(0).toStdString(), other.text(0).toStdString()) < 0;
}

void MakeCheckOutline(QTreeWidget& tree) {
  // A second call would connect the radio rule again and replace the delegate, so the property
  // marks a tree already set up.
  if (tree.property(kOutlineProperty).toBool()) return;
  tree.setProperty(kOutlineProperty, true);
  tree.setColumnCount(1);
  tree.setHeaderHidden(true);
  tree.setItemDelegate(new TOutlineDelegate(&tree));
  QPalette palette = tree.palette();
  // In an inactive window the selection's background vanishes, so its text takes the normal colour
  // to stay readable.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
  tree.setPalette(palette);
  QObject::connect(&tree, &QTreeWidget::itemChanged, &tree, [&tree](QTreeWidgetItem* item, int) {
    KeepRadioRule(tree, item);
  });
}

TOutlineNode* AddOutlineNode(QTreeWidget& tree, QTreeWidgetItem* parent, const QString& caption, int key,
                             TOutlineNode::TKind kind, bool checked) {
  auto* node = new TOutlineNode(caption, key, kind);
  // The node is not in the tree yet, so no itemChanged is sent and the radio rule does not run.
  // Callers should pass checked for at most one radio node per group.
  if (checked) node->SetChecked(true);
  if (parent)
    parent->addChild(node);
  else
    tree.addTopLevelItem(node);
  return node;
}

TOutlineNode* FindOutlineNode(const QTreeWidget& tree, int key) {
  // The iterator visits a parent before its children, so with duplicate keys the topmost node is
  // returned.
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) {
    auto* node = dynamic_cast<TOutlineNode*>(*it);
    if (node && node->Key() == key) return node;
  }
  return nullptr;
}

void SortOutline(QTreeWidget& tree) { tree.sortItems(0, Qt::AscendingOrder); }
