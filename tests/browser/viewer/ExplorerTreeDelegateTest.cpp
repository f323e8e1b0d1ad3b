// The Explorer bar's trees draw a bookmark's state picture over its image
// (the blank state when it has none); other nodes keep the picture their
// adapter gave them.
#include <gtest/gtest.h>

#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include "browser/viewer/ExplorerTreeDelegate.h"
#include "ui/pictures/images.h"
#include "workspace/ItemTree.h"

namespace {

class TOpenDelegate : public TExplorerTreeDelegate {
 public:
  using TExplorerTreeDelegate::initStyleOption;
  using TExplorerTreeDelegate::TExplorerTreeDelegate;
};

QImage Drawn(const QIcon& icon) { return icon.pixmap(ProjectImages().ImageSize()).toImage(); }

}  // namespace

TEST(ExplorerTreeDelegate, BookmarksShowTheirStateOverTheirImage) {
  QTreeWidget tree;
  TOpenDelegate delegate(&tree);
  TImageList& images = ProjectImages();
  const QIcon given = images.Icon(5);
  const struct {
    TProxyRecordKind kind;
    int image, overlay;
    int expectedState;  // -1: the icon the node was given
  } cases[] = {
      {TProxyRecordKind::Bookmark, 8, -1, 7},
      {TProxyRecordKind::Bookmark, 8, 24, 24},
      {TProxyRecordKind::Bookmark, 27, 23, 23},
      {TProxyRecordKind::Url, 8, -1, -1},
  };
  for (const auto& c : cases) {
    auto* item = new QTreeWidgetItem(&tree, {"node"});
    item->setIcon(0, given);
    item->setData(0, TItemTree::kKindRole, static_cast<int>(c.kind));
    item->setData(0, TItemTree::kImageRole, c.image);
    item->setData(0, TItemTree::kOverlayRole, c.overlay);
    QStyleOptionViewItem option;
    delegate.initStyleOption(&option, tree.indexFromItem(item));
    QIcon expected = given;
    if (c.expectedState >= 0) {
      ASSERT_TRUE(images.SetOverlay(c.expectedState, TExplorerTreeDelegate::kBookmarkOverlay));
      expected = images.Icon(c.image, TExplorerTreeDelegate::kBookmarkOverlay);
    }
    EXPECT_EQ(Drawn(option.icon), Drawn(expected)) << c.image << "/" << c.overlay;
  }
  // With and without a state the pictures differ.
  EXPECT_NE(Drawn(images.Icon(8)), [&] {
    images.SetOverlay(24, TExplorerTreeDelegate::kBookmarkOverlay);
    return Drawn(images.Icon(8, TExplorerTreeDelegate::kBookmarkOverlay));
  }());
}
