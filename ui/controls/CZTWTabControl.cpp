/*
 * Gives the tabs one fixed width through the size hint; their height stays as QTabBar measures it.
 */
#include "ui/controls/CZTWTabControl.h"

void TZTWTabControl::SetTabWidth(int width) {
  fTabWidth = width;
  // Tabs are measured again.
  setIconSize(iconSize());
  updateGeometry();
  update();
}

QSize TZTWTabControl::tabSizeHint(int index) const {
  QSize size = QTabBar::tabSizeHint(index);
  if (fTabWidth > 0) size.setWidth(fTabWidth);
  return size;
}
