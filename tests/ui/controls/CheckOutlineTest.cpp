// The outline of check and radio nodes: order, the radio rule, drawing.
#include <gtest/gtest.h>

#include <QImage>
#include <QTreeWidget>

#include "ui/controls/CheckOutline.h"

using TKind = TOutlineNode::TKind;

TEST(CheckOutline, SiblingsSortByKeyThenCaptionIgnoringCase) {
  QTreeWidget tree;
  MakeCheckOutline(tree);
  MakeCheckOutline(tree);  // a second call adds nothing (one radio rule, one delegate)
  AddOutlineNode(tree, nullptr, "beta", 0, TKind::Plain);
  // A null parent makes a top-level node. The tree owns the node, and the pointer is still good
  // after sorting, which moves items without recreating them.
  TOutlineNode* root = AddOutlineNode(tree, nullptr, "Alpha", 0, TKind::Plain);
  AddOutlineNode(tree, nullptr, "first by key", -1, TKind::Plain);
  AddOutlineNode(tree, root, "z", 2, TKind::Check);
  AddOutlineNode(tree, root, "b", 1, TKind::Check);
  AddOutlineNode(tree, root, "A", 1, TKind::Check);
  SortOutline(tree);
  std::vector<std::string> order;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) order.push_back(tree.topLevelItem(i)->text(0).toStdString());
  for (int i = 0; i < root->childCount(); ++i) order.push_back(root->child(i)->text(0).toStdString());
  // Keys decide first: -1 goes ahead of the two nodes with 0, which then sort by caption. Among
  // the children, A and b share key 1 and z follows with 2.
  EXPECT_EQ(order, (std::vector<std::string>{"first by key", "Alpha", "beta", "A", "b", "z"}));
  // The search is by key and reaches below the top level, since z is a child of Alpha; a key that
  // no node has gives null.
  EXPECT_EQ(FindOutlineNode(tree, 2)->text(0), "z");
  EXPECT_EQ(FindOutlineNode(tree, 7), nullptr);
}

TEST(CheckOutline, RadioNodesAreExclusiveAmongSiblingsOnly) {
  QTreeWidget tree;
  MakeCheckOutline(tree);
  TOutlineNode* group = AddOutlineNode(tree, nullptr, "group", 0, TKind::Plain);
  // The last argument is the starting check state, so a, check and elsewhere begin checked while b
  // does not.
  TOutlineNode* a = AddOutlineNode(tree, group, "a", 1, TKind::Radio, true);
  TOutlineNode* b = AddOutlineNode(tree, group, "b", 2, TKind::Radio);
  TOutlineNode* check = AddOutlineNode(tree, group, "check", 3, TKind::Check, true);
  TOutlineNode* other = AddOutlineNode(tree, nullptr, "other", 0, TKind::Plain);
  TOutlineNode* elsewhere = AddOutlineNode(tree, other, "c", 4, TKind::Radio, true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(check->Checked());      // check nodes are not part of the group
  EXPECT_TRUE(elsewhere->Checked());  // nor are another parent's radio nodes
  b->SetChecked(false);               // a click on the checked one
  // Unchecking the marked node is undone, so the group keeps its one mark.
  EXPECT_TRUE(b->Checked());
}

TEST(CheckOutline, RadioNodesDrawTheirOwnIndicatorAndState) {
  QTreeWidget tree;
  MakeCheckOutline(tree);
  tree.resize(200, 80);
  TOutlineNode* node = AddOutlineNode(tree, nullptr, "x", 1, TKind::Radio);
  tree.show();
  auto indicator = [&] {
    const QRect row = tree.visualItemRect(node);
    return tree.viewport()->grab(QRect(row.left(), row.top(), row.height() + 4, row.height())).toImage();
  };
  const QImage radioOff = indicator();
  // The state is set through Qt's own setCheckState(), not SetChecked(), so the drawing has to
  // follow the item's check state.
  node->setCheckState(0, Qt::Checked);
  const QImage radioOn = indicator();
  delete node;
  TOutlineNode* check = AddOutlineNode(tree, nullptr, "x", 1, TKind::Check, true);
  (void)check;
  const QImage checkOn = indicator();
  EXPECT_NE(radioOff, radioOn);
  EXPECT_NE(radioOn, checkOn);
}
