// The menu bar's own drawing: the etched divider between the left-hand and
// the corner items, and the window close button at its right end.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRect>
#include <QWidget>

class QPainter;

// An etched vertical groove through the middle of `item`: highlight up the
// left and over the top, shadow down the right and back along the bottom.
// `item` is taken with an exclusive right and bottom edge, as the menu
// measures it.
void DrawMenuDivider(QPainter& painter, const QRect& item, const QColor& highlight, const QColor& shadow);

// The close button's square inside the item: as wide and high as the menu's
// button size at the item's right end, pulled 2 pixels in on the right and
// 1 pixel in at the top and bottom. Edges are exclusive.
QRect MenuCloseButtonRect(const QRect& item, int buttonWidth, int buttonHeight);

// Tested in this order: disabled, pressed (selected), hot, normal.
enum class TMenuCloseLook { Disabled, Pressed, Hot, Normal };
TMenuCloseLook MenuCloseLookOf(bool enabled, bool selected, bool hot);
void DrawMenuCloseButton(QPainter& painter, const QRect& button, TMenuCloseLook look, const QPalette& palette);

// The divider as a widget of the corner bar.
class TMenuDivider : public QWidget {
 public:
  explicit TMenuDivider(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The close button of the corner bar; clicks run its action.
class TMenuCloseButton : public QAbstractButton {
 public:
  explicit TMenuCloseButton(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  TMenuCloseLook Look() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
