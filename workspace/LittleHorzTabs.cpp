/*
 * Draws a narrow strip of equally wide captions between a left and a right arrow button, and lets
 * mouse and keys move a cursor over them. Buttons, drags, presses and keys all end in
 * SetCursorItem, which limits the index, scrolls the view through SetStartItem and reports the
 * move. The layout is worked out on demand from the width, the item size and the first item in
 * view, so painting, hit tests and hints share the same rectangles. Mouse handling runs on one
 * mode, set by a press and ended by EndMouseMode on release, hiding or loss of the window's
 * activation. With no items the cursor is -1.
 */
#include "workspace/LittleHorzTabs.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <algorithm>

#include "ui/pictures/OSkin.h"

namespace {

constexpr uintptr_t kRepeatTimerId = 1;
constexpr int kButtonGap = 2;      // between a button and the items
constexpr int kCaptionIndent = 3;  // from an item's left edge

}  // namespace

TLittleHorzTabs::TLittleHorzTabs(QWidget* parent, TManualTimerClock* clock)
    : QWidget(parent), fTimers([this](uintptr_t) { StepHeld(); }, clock) {
  // The repeat timer's callback ignores the id because fTimers carries only kRepeatTimerId here.
  setObjectName("tabsComments");
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);  // the buttons light up under the pointer
  // Qt no longer clears the widget before painting, so paintEvent has to cover the whole rectangle
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The extra pixel of height makes up for the one ItemArea leaves out at the bottom.
QSize TLittleHorzTabs::sizeHint() const {
  // Room for the buttons and four items, and for a caption's full height.
  return {2 * (kButtonSize + kButtonGap) + 4 * fItemSize + 1, std::max(kButtonSize, fontMetrics().height() + 1)};
}

QSize TLittleHorzTabs::minimumSizeHint() const { return {2 * kButtonSize, kButtonSize}; }

// ---- items and cursor -----------------------------------------------------

void TLittleHorzTabs::SetNumItems(int count) {
  count = std::max(count, 0);
  if (count == NumItems()) return;
  // A cursor on a released item keeps its number, so setting it again below
  // clamps it, and the move is told.
  fItems.resize(static_cast<size_t>(count));
  // The view is pulled back before the cursor is. Going from 10 items to 5 with 4 in view, start 6
  // and cursor 8 gives start 1 (5 - 4), then cursor 4.
  SetStartItem(fStart);
  SetCursorItem(fCursor);
  update();
}

// Accepts any index: too low becomes 0, too high the last item, and an empty strip gives -1. The
// view scrolls just far enough: with 4 items in view from 0, index 6 makes 3 the start, showing 3
// to 6. OnStart therefore runs before fCursor changes, and OnCursor last, only when the cursor
// moved.
void TLittleHorzTabs::SetCursorItem(int index) {
  index = std::min(std::max(index, 0), NumItems() - 1);
  if (index >= fStart + VisibleItems())
    SetStartItem(index + 1 - VisibleItems());
  else if (index < fStart)
    SetStartItem(index);
  // Set before the early return, since the number of items may have changed under an unmoved
  // cursor: with cursor 2, growing from 3 items to 5 has to enable the right button.
  SetButtonFlag(TSide::Left, &TButton::Enabled, index > 0);
  SetButtonFlag(TSide::Right, &TButton::Enabled, index < NumItems() - 1);
  if (index == fCursor) return;
  SetItemCursorFlag(fCursor, false);
  fCursor = index;
  SetItemCursorFlag(fCursor, true);
  if (OnCursor) OnCursor();
}

// The range check matters for the old cursor, which may be -1 or point past the end after the list
// shrank. An item out of view has an empty rectangle, so nothing is repainted for it.
void TLittleHorzTabs::SetItemCursorFlag(int index, bool on) {
  if (index < 0 || index >= NumItems() || fItems[index].Cursor == on) return;
  fItems[index].Cursor = on;
  update(ItemRect(index));
}

std::string TLittleHorzTabs::ItemCaption(int index) const {
  return index >= 0 && index < NumItems() ? fItems[index].Caption : std::string();
}

// An index out of range is ignored, as is an unchanged caption, which saves the repaint.
void TLittleHorzTabs::SetItemCaption(int index, const std::string& text) {
  if (index < 0 || index >= NumItems() || fItems[index].Caption == text) return;
  fItems[index].Caption = text;
  update();
}

std::string TLittleHorzTabs::ItemHint(int index) const {
  return index >= 0 && index < NumItems() ? fItems[index].Hint : std::string();
}

void TLittleHorzTabs::SetItemHint(int index, const std::string& text) {
  if (index >= 0 && index < NumItems()) fItems[index].Hint = text;  // read when the hint shows
}

// ---- layout ---------------------------------------------------------------

void TLittleHorzTabs::SetItemSize(int size) {
  // VisibleItems and ItemAtPress divide by this size, so the lower limit is applied before it is
  // stored.
  size = std::max(size, kMinItemSize);
  if (size == fItemSize) return;
  fItemSize = size;
  updateGeometry();
  update();
}

void TLittleHorzTabs::SetStartItem(int index) {
  // The highest start still fills the view: 10 items with 4 in view allow 6. Fewer items than fit
  // make the difference negative, and the outer max turns that into 0, so it has to come last.
  index = std::max(std::min(index, NumItems() - VisibleItems()), 0);
  if (index == fStart) return;
  fStart = index;
  update();
  if (OnStart) OnStart();
}

QRect TLittleHorzTabs::ButtonRect(TSide side) const {
  return {side == TSide::Left ? 0 : width() - kButtonSize, 0, kButtonSize, kButtonSize};
}

// In a strip narrower than its buttons and gaps the width is zero or negative; PaintItems then
// draws nothing, and VisibleItems still answers 1.
QRect TLittleHorzTabs::ItemArea() const {
  const int left = kButtonSize + kButtonGap;
  const int right = width() - kButtonSize - kButtonGap;
  return {left, 0, right - left, height() - 1};
}

// Counts whole items only. PaintItems also draws a cut-off one at the right edge, but ItemRect is
// empty for it; pressing it scrolls it fully into view.
int TLittleHorzTabs::VisibleItems() const { return std::max(ItemArea().width() / fItemSize, 1); }

QRect TLittleHorzTabs::ItemRect(int index) const {
  if (index < 0 || index >= NumItems() || index < fStart || index >= fStart + VisibleItems()) return {};
  const QRect area = ItemArea();
  return {area.left() + (index - fStart) * fItemSize, area.top(), fItemSize, area.height()};
}

// ---- background -----------------------------------------------------------

void TLittleHorzTabs::SetBackground(const QPixmap* bitmap, const QRect& piece) {
  // Only the pointer is captured and it is read again at each paint, so the bitmap must outlive
  // its use here. Null goes back to the plain window colour.
  fBackground = bitmap ? std::function<const QPixmap*()>([bitmap] { return bitmap; }) : nullptr;
  fPiece = piece;
  update();
}

void TLittleHorzTabs::SetSkinBackground(const QRect& piece) {
  // The skin is asked anew at each paint, so no pointer to its bitmap is kept; without a skin the
  // plain colour is used.
  fBackground = [] { return Skin() ? &Skin()->Bitmap() : nullptr; };
  fPiece = piece;
  update();
}

// Null tells paintEvent to fill with the window colour: no source, an empty bitmap, or a piece
// lying wholly outside it.
const QPixmap* TLittleHorzTabs::BackgroundBitmap() const {
  const QPixmap* bitmap = fBackground ? fBackground() : nullptr;
  return bitmap && !bitmap->isNull() && bitmap->rect().intersects(fPiece) ? bitmap : nullptr;
}

// ---- painting -------------------------------------------------------------

void TLittleHorzTabs::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (const QPixmap* bitmap = BackgroundBitmap())
    painter.drawPixmap(rect(), *bitmap, fPiece);
  else
    painter.fillRect(rect(), palette().brush(QPalette::Window));
  PaintButton(painter, TSide::Left);
  PaintButton(painter, TSide::Right);
  PaintItems(painter);
}

void TLittleHorzTabs::PaintButton(QPainter& painter, TSide side) const {
  const TButton& button = Button(side);
  QStyleOption option;
  option.initFrom(this);
  option.rect = ButtonRect(side);
  // The buttons look like the desktop's buttons whatever colours the strip
  // takes from its parent: white text on a dark frame would draw white
  // arrows on a light button face.
  option.palette = QApplication::palette(this);
  // One look per button, in this order: disabled, pressed, hot, normal.
  option.state &= ~(QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_HasFocus);
  // A button looks enabled only if the cursor can move its way and the widget itself is enabled.
  if (button.Enabled && isEnabled()) {
    option.state |= QStyle::State_Enabled;
    if (button.Pressed)
      option.state |= QStyle::State_Sunken;
    else if (button.Hot)
      option.state |= QStyle::State_MouseOver | QStyle::State_Raised;
    else
      option.state |= QStyle::State_Raised;
  } else {
    option.palette.setCurrentColorGroup(QPalette::Disabled);
  }
  style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
  style()->drawPrimitive(side == TSide::Left ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight, &option,
                         &painter, this);
}

void TLittleHorzTabs::PaintItems(QPainter& painter) const {
  const QRect area = ItemArea();
  if (area.isEmpty()) return;
  painter.save();
  painter.setClipRect(area);
  painter.setFont(font());
  painter.setBackgroundMode(Qt::TransparentMode);
  for (int i = fStart; i < NumItems(); ++i) {
    const QRect item(area.left() + (i - fStart) * fItemSize, area.top(), fItemSize, area.height());
    // QRect::right() is the last pixel inside, so the area ends at right() + 1.
    if (item.left() >= area.right() + 1) break;
    const bool current = fItems[i].Cursor;
    if (current) painter.fillRect(item, palette().brush(QPalette::Base));
    painter.setPen(palette().color(current ? QPalette::Text : QPalette::WindowText));
    painter.save();
    // Intersecting keeps the area's clip in force; replacing it would let a cut-off last item draw
    // into the gap and the right button.
    painter.setClipRect(item, Qt::IntersectClip);
    painter.drawText(item.adjusted(kCaptionIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromStdString(fItems[i].Caption));
    painter.restore();
  }
  // Empty when the cursor is -1 or has been scrolled out of view, and then no frame is drawn.
  const QRect current = ItemRect(fCursor);
  if (hasFocus() && !current.isEmpty()) {
    // A dotted frame of its own: the styles' focus frames also tint the
    // inside, which would hide the current item's window colour.
    QPen dotted(palette().color(QPalette::Text), 1);
    dotted.setDashPattern({1, 1});
    painter.setPen(dotted);
    painter.setBrush(Qt::NoBrush);
    // A one pixel pen draws the right and bottom edges just outside the rectangle given, hence one
    // less each way.
    painter.drawRect(current.adjusted(0, 0, -1, -1));
  }
  painter.restore();
}

void TLittleHorzTabs::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void TLittleHorzTabs::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

// ---- mouse ----------------------------------------------------------------

void TLittleHorzTabs::SetButtonFlag(TSide side, bool TButton::*flag, bool on) {
  TButton& button = Button(side);
  if (button.*flag == on) return;
  button.*flag = on;
  update(ButtonRect(side));
}

int TLittleHorzTabs::ItemAtPress(int x) const {
  // Division towards zero: a press just left of the first item still picks it.
  return (x - ItemArea().left()) / fItemSize + fStart;
}

// To the right, an index past the view does the same: with items 20 wide and 4 in view, 100 pixels
// into the area gives fStart + 5, and SetCursorItem moves the start on by 2. Each further move
// event counts from the new start.
int TLittleHorzTabs::ItemAtDrag(int x) const {
  // Left of the items the target is the one before the view, so dragging
  // past either end scrolls.
  return x < ItemArea().left() ? fStart - 1 : ItemAtPress(x);
}

void TLittleHorzTabs::HoldButton(TSide side) {
  // The mode comes first because StepHeld reads it. The first step is taken at once, the later
  // ones by the timer.
  fMode = side == TSide::Left ? TMode::HoldingLeft : TMode::HoldingRight;
  SetButtonFlag(side, &TButton::Pressed, true);
  StepHeld();
  fTimers.Set(kRepeatTimerId, kRepeatMs);
}

void TLittleHorzTabs::StepHeld() {
  if (fMode == TMode::HoldingLeft) SetCursorItem(fCursor - 1);
  if (fMode == TMode::HoldingRight) SetCursorItem(fCursor + 1);
}

// Does no harm when no button is held, so the release, hide and deactivation handlers call it
// without asking the mode.
void TLittleHorzTabs::EndMouseMode() {
  SetButtonFlag(TSide::Left, &TButton::Pressed, false);
  SetButtonFlag(TSide::Right, &TButton::Pressed, false);
  fTimers.Kill(kRepeatTimerId);
  fMode = TMode::None;
}

void TLittleHorzTabs::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  if (NumItems() == 0) return;
  // Qt keeps sending the pointer's moves here until the button is let go.
  const QPoint at = event->position().toPoint();
  if (ButtonRect(TSide::Left).contains(at)) {
    HoldButton(TSide::Left);
  } else if (ButtonRect(TSide::Right).contains(at)) {
    HoldButton(TSide::Right);
  } else {
    fMode = TMode::Dragging;
    // A press past the last item gives too high an index, which SetCursorItem turns into the last
    // item.
    SetCursorItem(ItemAtPress(at.x()));
  }
}

void TLittleHorzTabs::mouseDoubleClickEvent(QMouseEvent* event) {
  // The cursor is already on the pressed item when OnMouseDblClick runs.
  mousePressEvent(event);  // the second press of a double click acts as one
  if (event->button() == Qt::LeftButton && NumItems() > 0 && ItemArea().contains(event->position().toPoint()) &&
      OnMouseDblClick)
    OnMouseDblClick();
}

void TLittleHorzTabs::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  switch (fMode) {
    case TMode::HoldingLeft:
    case TMode::HoldingRight: {
      const TSide side = fMode == TMode::HoldingLeft ? TSide::Left : TSide::Right;
      const bool over = ButtonRect(side).contains(at);
      // Moves that stay on or off the button change nothing; setting the timer again for each
      // would keep putting off the next step.
      if (over == Button(side).Pressed) break;
      SetButtonFlag(side, &TButton::Pressed, over);
      if (over) {
        StepHeld();
        fTimers.Set(kRepeatTimerId, kRepeatMs);
      } else {
        fTimers.Kill(kRepeatTimerId);
      }
      break;
    }
    case TMode::Dragging:
      SetCursorItem(ItemAtDrag(at.x()));
      break;
    case TMode::None:
      // Hot follows the pointer only in this mode, so a held button or a drag does not light the
      // other button.
      SetButtonFlag(TSide::Left, &TButton::Hot, ButtonRect(TSide::Left).contains(at));
      SetButtonFlag(TSide::Right, &TButton::Hot, ButtonRect(TSide::Right).contains(at));
      break;
  }
}

void TLittleHorzTabs::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) EndMouseMode();
  QWidget::mouseReleaseEvent(event);
}

void TLittleHorzTabs::leaveEvent(QEvent* event) {
  SetButtonFlag(TSide::Left, &TButton::Hot, false);
  SetButtonFlag(TSide::Right, &TButton::Hot, false);
  QWidget::leaveEvent(event);
}

void TLittleHorzTabs::hideEvent(QHideEvent* event) {
  EndMouseMode();  // a hidden strip keeps no button held
  QWidget::hideEvent(event);
}

// ---- keys and hints -------------------------------------------------------

void TLittleHorzTabs::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_End:
      SetCursorItem(NumItems() - 1);
      break;
    case Qt::Key_Home:
      SetCursorItem(0);
      break;
    case Qt::Key_Left:
      // At the first item this asks for -1, which is limited back to 0, so OnCursor is not called.
      SetCursorItem(fCursor - 1);
      break;
    case Qt::Key_Right:
      SetCursorItem(fCursor + 1);
      break;
    default:
      return QWidget::keyPressEvent(event);
  }
}

bool TLittleHorzTabs::ProvideHint(const QPoint& localPos, std::string& hint, QPoint& showAt) {
  hint.clear();
  if (!ItemArea().contains(localPos)) return true;
  const int index = ItemAtPress(localPos.x());
  const QRect item = ItemRect(index);
  // Besides skipping cut-off items, this check keeps the index below within fItems: ItemRect is
  // empty for any index out of range. showAt is left as the caller set it.
  if (item.isEmpty()) return true;
  hint = fItems[index].Hint;
  showAt = mapToGlobal(QPoint(item.left(), item.top() + item.height()));
  return true;
}

bool TLittleHorzTabs::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      std::string hint;
      QPoint showAt = help->globalPos();
      ProvideHint(help->pos(), hint, showAt);
      if (hint.empty())
        QToolTip::hideText();
      else  // it goes when the pointer leaves the item
        QToolTip::showText(showAt, QString::fromStdString(hint), this, ItemRect(ItemAtPress(help->pos().x())));
      return true;
    }
    // Breaks rather than returns, so QWidget still handles the event.
    case QEvent::WindowDeactivate:
      EndMouseMode();  // the window lost the pointer to another
      break;
    default:
      break;
  }
  return QWidget::event(event);
}
