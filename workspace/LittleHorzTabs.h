// The small numbered tab strip that steps through a bookmark's comments:
// one tab per comment plus a "+" tab, one current item (the cursor).
//
// ILittleHorzTabs is what its users need of it. The cursor is -1 exactly
// when there are no items; changing the count clamps the cursor, and every
// change of the cursor (by code or by the user) fires OnCursor once.
//
// TLittleHorzTabs draws the strip itself: a 12 x 12 scroll button at each
// end and between them a row of items of ItemSize pixels each, the current
// one in the window colours. The buttons move the cursor one item and repeat
// every 200 ms while held; a press on the items picks one, and a drag past
// either end scrolls. Home, End, Left and Right move the cursor from the
// keyboard. An item's hint shows at the item's bottom-left corner.
//
// GUI thread only.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/HintProvider.h"
#include "ui/forms/WindowTimers.h"

class ILittleHorzTabs {
 public:
  virtual ~ILittleHorzTabs() = default;

  virtual int NumItems() const = 0;
  // Negative counts become 0; items beyond the count go, new ones start empty.
  virtual void SetNumItems(int count) = 0;
  virtual int CursorItem() const = 0;
  // Clamped to the items (-1 without items).
  virtual void SetCursorItem(int index) = 0;
  virtual std::string ItemCaption(int index) const = 0;
  virtual void SetItemCaption(int index, const std::string& text) = 0;
  virtual std::string ItemHint(int index) const = 0;
  virtual void SetItemHint(int index, const std::string& text) = 0;
  virtual QWidget* Widget() = 0;

  std::function<void()> OnCursor;
};

class TLittleHorzTabs : public QWidget, public ILittleHorzTabs, public IHintProvider {
  Q_OBJECT

 public:
  static constexpr int kButtonSize = 12;
  static constexpr int kRepeatMs = 200;
  static constexpr int kDefaultItemSize = 12;
  static constexpr int kMinItemSize = 5;

  enum class TSide { Left, Right };

  // With a clock, the button repeat ticks only when the clock is advanced.
  explicit TLittleHorzTabs(QWidget* parent = nullptr, TManualTimerClock* clock = nullptr);

  int NumItems() const override { return static_cast<int>(fItems.size()); }
  void SetNumItems(int count) override;
  int CursorItem() const override { return fCursor; }
  void SetCursorItem(int index) override;
  std::string ItemCaption(int index) const override;
  void SetItemCaption(int index, const std::string& text) override;
  std::string ItemHint(int index) const override;
  void SetItemHint(int index, const std::string& text) override;
  QWidget* Widget() override { return this; }

  int ItemSize() const { return fItemSize; }
  // At least kMinItemSize.
  void SetItemSize(int size);
  int StartItem() const { return fStart; }
  // Limited so the last item can still fill the view, and to at least 0.
  void SetStartItem(int index);
  // How many items fit between the buttons; at least 1.
  int VisibleItems() const;

  QRect ButtonRect(TSide side) const;
  QRect ItemArea() const;
  // Empty unless the item is valid and within the view.
  QRect ItemRect(int index) const;
  bool ButtonEnabled(TSide side) const { return Button(side).Enabled; }
  bool ButtonPressed(TSide side) const { return Button(side).Pressed; }
  bool ButtonHot(TSide side) const { return Button(side).Hot; }

  // Paints this piece of the bitmap, stretched, as the background; the
  // bitmap stays the caller's and must outlive the strip or be replaced.
  // A null bitmap brings back the plain background.
  void SetBackground(const QPixmap* bitmap, const QRect& piece);
  // The piece of whatever skin is in use when the strip paints; none while
  // there is no skin.
  void SetSkinBackground(const QRect& piece);

  // The first visible item changed.
  std::function<void()> OnStart;
  // A double click on the item area (with items).
  std::function<void()> OnMouseDblClick;

  // Over a valid item: its hint, shown at the item's bottom-left corner;
  // elsewhere an empty hint (none shows). Always answers.
  bool ProvideHint(const QPoint& localPos, std::string& hint, QPoint& showAt) override;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct TItem {
    std::string Caption, Hint;
    bool Cursor = false;
  };
  struct TButton {
    bool Enabled = false, Pressed = false, Hot = false;
  };
  // What the held mouse button is doing.
  enum class TMode { None, HoldingLeft, HoldingRight, Dragging };

  const TButton& Button(TSide side) const { return side == TSide::Left ? fLeft : fRight; }
  TButton& Button(TSide side) { return side == TSide::Left ? fLeft : fRight; }
  void SetButtonFlag(TSide side, bool TButton::*flag, bool on);
  void SetItemCursorFlag(int index, bool on);
  // The item a press at x picks, and the one a drag at x aims for.
  int ItemAtPress(int x) const;
  int ItemAtDrag(int x) const;
  void HoldButton(TSide side);
  void StepHeld();
  void EndMouseMode();
  const QPixmap* BackgroundBitmap() const;
  void PaintButton(QPainter& painter, TSide side) const;
  void PaintItems(QPainter& painter) const;

  std::vector<TItem> fItems;
  int fItemSize = kDefaultItemSize;
  int fStart = 0;
  int fCursor = -1;
  TButton fLeft, fRight;
  TMode fMode = TMode::None;
  std::function<const QPixmap*()> fBackground;
  QRect fPiece;
  TWindowTimers fTimers;
};
