// The history window's tab strip: every tab drawn by the strip itself (the
// tab's icon 2 pixels in, its caption 21 pixels in, and on the tabs that
// have a menu a drop-down arrow at the right end, whose rectangle a click
// is tested against).
// GUI thread only.
#pragma once

#include <QRect>
#include <functional>

#include "ui/controls/CZTWTabControl.h"

class THistoryTabBar : public TZTWTabControl {
  Q_OBJECT

 public:
  static constexpr int kTabHeight = 20;
  static constexpr int kCaptionLeft = 21;
  static constexpr int kIconLeft = 2;

  explicit THistoryTabBar(QWidget* parent = nullptr);

  // Whether the tab shows a drop-down arrow (Contents, Nav. Trail, Tours).
  static bool HasArrow(int tab);
  // The tab's icon in the project image list and its caption as drawn.
  static int IconOf(int tab);
  static QString CaptionOf(int tab);
  // The arrow's hit rectangle: as wide as the arrow, from 3 pixels below
  // the tab's top to its bottom; empty for a tab without one.
  QRect ArrowRect(int tab) const;
  // A mouse press on the strip, after the tab under it was selected.
  std::function<void(const QPoint& pos)> OnPress;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  QSize tabSizeHint(int index) const override;
};
