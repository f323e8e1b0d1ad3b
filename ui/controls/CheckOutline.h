// An outline of check-box and radio nodes on a QTreeWidget.
//
// Every node has an integer key (Qt::UserRole) and a kind. Radio nodes are
// drawn as radio buttons and are exclusive among their siblings: checking
// one clears the others, and once one is checked the group is never left
// empty (clearing the checked one, as a click does, is undone).
// Siblings are kept in the order of their keys, then of their captions
// (case-insensitive) once SortOutline runs. The outline hides its selection
// while it has no focus.
#pragma once

#include <QTreeWidgetItem>

class QTreeWidget;

class TOutlineNode : public QTreeWidgetItem {
 public:
  enum class TKind { Plain, Check, Radio };
  static constexpr int kKeyRole = Qt::UserRole;
  static constexpr int kRadioRole = Qt::UserRole + 1;

  TOutlineNode(const QString& caption, int key, TKind kind);
  int Key() const { return data(0, kKeyRole).toInt(); }
  TKind Kind() const { return fKind; }
  bool Checked() const { return checkState(0) == Qt::Checked; }
  void SetChecked(bool checked) { setCheckState(0, checked ? Qt::Checked : Qt::Unchecked); }
  bool operator<(const QTreeWidgetItem& other) const override;

 private:
  TKind fKind;
};

// Sets the tree up as an outline (once per tree): one column, no header,
// the radio drawing and rule, the selection hidden without focus.
void MakeCheckOutline(QTreeWidget& tree);
// A node under `parent`, or a root when it is null.
TOutlineNode* AddOutlineNode(QTreeWidget& tree, QTreeWidgetItem* parent, const QString& caption, int key,
                             TOutlineNode::TKind kind, bool checked = false);
// The first node with the key, in the outline's order; null when none.
TOutlineNode* FindOutlineNode(const QTreeWidget& tree, int key);
void SortOutline(QTreeWidget& tree);
