/*
 * Gives bookmark nodes of the item trees an icon that carries their state picture as an overlay;
 * other nodes keep the icon the base class chose.
 */
#include "browser/viewer/ExplorerTreeDelegate.h"

#include "ui/pictures/images.h"
#include "workspace/ItemTree.h"

const QIcon& TExplorerTreeDelegate::IconFor(int image, int state) const {
  // try_emplace reports whether the pair is new, so an icon is composed once; a negative state or
  // a refused SetOverlay gives overlay 0.
  auto [at, made] = fIcons.try_emplace({image, state});
  if (made) {
    TImageList& images = ProjectImages();
    const int overlay = state >= 0 && images.SetOverlay(state, kBookmarkOverlay) ? kBookmarkOverlay : 0;
    at->second = images.Icon(image, overlay);
  }
  return at->second;
}

void TExplorerTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const QVariant kind = index.data(TItemTree::kKindRole);
  const QVariant image = index.data(TItemTree::kImageRole);
  if (!image.isValid() || kind.toInt() != static_cast<int>(TProxyRecordKind::Bookmark)) return;
  const QVariant overlay = index.data(TItemTree::kOverlayRole);
  option->icon = IconFor(image.toInt(), StateImageOf(overlay.isValid() ? overlay.toInt() : -1));
}
