// How the Explorer bar's project and scrapbook trees draw their nodes: the
// picture from the shared project images, and a bookmark's state picture
// over it as overlay 3 (picture 7, the blank state, when the bookmark has
// none). Pictures are made once per (image, state) and kept.
//
// GUI thread only.
#pragma once

#include <QIcon>
#include <QStyledItemDelegate>
#include <map>
#include <utility>

class TExplorerTreeDelegate : public QStyledItemDelegate {
 public:
  static constexpr int kBookmarkOverlay = 3;
  static constexpr int kBlankState = 7;

  using QStyledItemDelegate::QStyledItemDelegate;

  // The state picture a bookmark node shows over its image.
  static int StateImageOf(int overlay) { return overlay < 0 ? kBlankState : overlay; }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  const QIcon& IconFor(int image, int state) const;
  mutable std::map<std::pair<int, int>, QIcon> fIcons;
};
