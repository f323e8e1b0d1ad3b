// The history window's tab strip: every tab drawn by the window (its icon,
// its caption 21 pixels in, and on some tabs a drop-down arrow at the
// right end whose rectangle a click is tested against).
// GUI thread only.
#pragma once

#include <QRect>
#include <array>
#include <functional>

#include "ui/controls/CZTWTabControl.h"

class THistoryTabBar : public TZTWTabControl {
  Q_OBJECT

 public:
  explicit THistoryTabBar(QWidget* parent = nullptr);

  // The arrow's rectangle on the tab as last drawn (empty: none drawn).
  QRect ArrowRect(int tab) const;
  // A mouse press on the strip (after the tab under it was selected).
  std::function<void(const QPoint& pos)> OnPress;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  QSize tabSizeHint(int index) const override;

 private:
  std::array<QRect, 4> fArrows{};
};
