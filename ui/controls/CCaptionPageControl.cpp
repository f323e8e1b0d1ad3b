/*
 * Draws a pane with a caption bar, a row of tabs and scroll arrows, and turns mouse input into tab
 * changes and scrolling. Setters that move things mark the cached layout dirty; EnsureLayout
 * rebuilds it when painting, a mouse press or a caller of Layout next needs it. VisibleTabs
 * derives the tab positions from that layout and fFirstVisible, and both painting and hit testing
 * use it, so a click lands on the tab drawn there. The pressed flags and fPointerInside tell the
 * repeat timer and the painting about a held arrow.
 */
#include "ui/controls/CCaptionPageControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>
#include <initializer_list>
#include <qdrawutil.h>

namespace {

constexpr int kEdgeStep = 51;

int Clamped(int channel) { return std::clamp(channel, 0, 255); }

// Each channel is clamped, since QColor takes 0 to 255 only: 240 + 51 gives 255 and 20 - 51 gives
// 0.
QColor Shifted(const QColor& face, int by) {
  return QColor(Clamped(face.red() + by), Clamped(face.green() + by), Clamped(face.blue() + by));
}

// Lines through the points, one pixel wide.
void Lines(QPainter& painter, const QColor& color, std::initializer_list<QPoint> points) {
  painter.setPen(QPen(color, 0));
  painter.drawPolyline(std::data(points), static_cast<int>(points.size()));
}

// Width of a rectangle given by its left and (exclusive) right edge.
QRect CaptionSpan(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

}  // namespace

TCaptionPageControl::TCaptionPageControl(QWidget* parent) : QWidget(parent) {
  resize(100, 50);
  setAttribute(Qt::WA_OpaquePaintEvent);
  fCaptionFont = font();
  fColor = palette().color(QPalette::Button);
  fRepeat.setInterval(kFirstRepeatMs);
  connect(&fRepeat, &QTimer::timeout, this, &TCaptionPageControl::RepeatTick);
}

QColor TCaptionPageControl::Darker(const QColor& face) { return Shifted(face, -kEdgeStep); }
QColor TCaptionPageControl::Lighter(const QColor& face) { return Shifted(face, kEdgeStep); }

void TCaptionPageControl::Invalidate() {
  fLayoutDirty = true;
  update();
}

void TCaptionPageControl::SetCaption(const QString& caption) {
  if (fCaption == caption) return;
  fCaption = caption;
  Invalidate();
}

void TCaptionPageControl::SetTabs(const QStringList& tabs) {
  fTabs = tabs;
  const int count = static_cast<int>(fTabs.size());
  if (fActive == -1 && count > 0) fActive = 0;
  // With no tabs this gives -1 again, so the next list that arrives starts at its first tab. No
  // handler is told.
  if (fActive >= count) fActive = count - 1;
  // A shorter list must not leave the row scrolled past its end.
  fFirstVisible = std::clamp(fFirstVisible, 0, std::max(0, count - 1));
  Invalidate();
}

void TCaptionPageControl::SetActiveTabIndex(int index) {
  if (index == fActive || index < 0 || index >= fTabs.size()) return;
  bool allow = true;
  if (OnChanging) OnChanging(*this, index, allow);
  if (!allow) return;
  // OnChange finds the new index in place, while OnChanging still saw the old one. The layout does
  // not depend on the active tab, so a repaint is enough.
  fActive = index;
  if (OnChange) OnChange(*this);
  update();
}

void TCaptionPageControl::SetTabAlignment(TTabAlignment alignment) {
  if (fAlignment == alignment) return;
  fAlignment = alignment;
  fLayoutDirty = true;
  if (!fTabs.isEmpty()) update();
}

void TCaptionPageControl::SetCaptionFont(const QFont& font) {
  fCaptionFont = font;
  Invalidate();
}

void TCaptionPageControl::SetColor(const QColor& color) {
  if (fColor == color) return;
  fColor = color;
  update();
}

void TCaptionPageControl::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) Invalidate();
}

// Tabs are measured in the font they are drawn in.
int TCaptionPageControl::TabWidth(const QString& tab) const { return fontMetrics().horizontalAdvance(tab + "XX"); }

void TCaptionPageControl::EnsureLayout() {
  // A hidden pane hears of a resize only when shown: compare the size.
  if (!fLayoutDirty && size() == fLaidOutSize) return;
  fLaidOutSize = size();
  const QFontMetrics caption(fCaptionFont);
  // 120 percent of the line height, rounded to the nearest pixel: 16 gives 1970 / 100 = 19, 13
  // gives 1610 / 100 = 16.
  const int captionHeight = (caption.size(Qt::TextSingleLine, "My").height() * 120 + 50) / 100;
  fLayout.caption = QRect(0, 0, width(), captionHeight);
  fLayout.titleWidth = caption.horizontalAdvance(fCaption + "XXX");
  fLayout.strip = fLayout.leftButton = fLayout.rightButton = QRect();
  if (!fTabs.isEmpty()) {
    const int available = width() - fLayout.titleWidth;
    int needed = 0;
    for (const QString& tab : fTabs) needed += TabWidth(tab);
    int left = fLayout.titleWidth, right = width();
    const int bottom = fLayout.caption.bottom() + 1;
    // The tabs do not fit: the strip gives up 20 pixels at the right end for the two arrows.
    if (available < needed) {
      right -= 2 * kArrowWidth;
      fLayout.leftButton = CaptionSpan(right, 1, right + kArrowWidth, bottom - 1);
      fLayout.rightButton = fLayout.leftButton.translated(kArrowWidth, 0);
    } else if (fAlignment == taRight) {
      // The row starts later by the spare width, so its last tab ends at the pane's right edge: in
      // a pane of 300 with a title of 100 and tabs of 120, it starts at 180.
      left += available - needed;
      right += available - needed;
    }
    fLayout.strip = CaptionSpan(left, 0, right, bottom);
  }
  // The flag and the size are settled before the handler runs; a handler that asks for Layout
  // would otherwise come back here without end.
  fLayoutDirty = false;
  if (OnResize) OnResize(*this);
}

// The first visible tab always shows; each next one while it ends within
// the strip.
std::vector<TCaptionPageControl::TTabPlace> TCaptionPageControl::VisibleTabs() {
  EnsureLayout();
  std::vector<TTabPlace> places;
  int x = fLayout.strip.left();
  const int stripRight = fLayout.strip.left() + fLayout.strip.width();
  for (int i = fFirstVisible; i < fTabs.size(); ++i) {
    const int right = x + TabWidth(fTabs[i]);
    // With a strip from 100 to 200 and tabs of 60, 30 and 30, the first two end at 160 and 190;
    // the third would end at 220 and is left out. A first tab wider than the strip still shows, so
    // scrolling cannot leave an empty row.
    if (i > fFirstVisible && right > stripRight) break;
    places.push_back({i, x, right});
    x = right;
  }
  return places;
}

// The visible tabs are consecutive, so first index plus count is the index of the next tab: 2 + 3
// = 5 means one more follows in a list of 6.
bool TCaptionPageControl::MoreTabsFollow() {
  return fFirstVisible + static_cast<int>(VisibleTabs().size()) < fTabs.size();
}

void TCaptionPageControl::RepeatTick() {
  if (fLeftPressed && fPointerInside && fFirstVisible > 0) {
    --fFirstVisible;
    update();
  } else if (fRightPressed && fPointerInside && MoreTabsFollow()) {
    ++fFirstVisible;
    update();
  }
  // The first tick comes after 500 ms, the later ones 250 ms apart. The timer runs on while the
  // pointer is off the arrow, so scrolling resumes when it returns.
  fRepeat.setInterval(kRepeatMs);
}

void TCaptionPageControl::paintEvent(QPaintEvent*) {
  if (width() == 0 || height() == 0) return;
  EnsureLayout();
  QPainter painter(this);
  PaintCaption(painter);
  // The body goes before the tabs, because the active tab has to cover part of the body's top
  // edge.
  PaintBody(painter);
  PaintTabs(painter);
  if (!fLayout.leftButton.isEmpty()) {
    PaintArrow(painter, fLayout.leftButton, true, fLeftPressed && fPointerInside);
    PaintArrow(painter, fLayout.rightButton, false, fRightPressed && fPointerInside);
  }
}

void TCaptionPageControl::PaintCaption(QPainter& painter) {
  painter.fillRect(fLayout.caption, palette().color(QPalette::Highlight));
  painter.setFont(fCaptionFont);
  painter.setPen(palette().color(QPalette::HighlightedText));
  const QString shown = QFontMetrics(fCaptionFont).elidedText(fCaption, Qt::ElideRight, fLayout.caption.width());
  painter.drawText(fLayout.caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void TCaptionPageControl::PaintBody(QPainter& painter) {
  const int w = width(), h = height(), top = fLayout.caption.bottom() + 1;
  painter.fillRect(CaptionSpan(0, top, w, h), fColor);
  Lines(painter, Lighter(fColor), {QPoint(0, h - 1), QPoint(0, top), QPoint(w - 2, top)});
  Lines(painter, palette().color(QPalette::Shadow), {QPoint(w - 1, top), QPoint(w - 1, h - 1), QPoint(0, h - 1)});
  Lines(painter, Darker(fColor), {QPoint(w - 2, top + 1), QPoint(w - 2, h - 2), QPoint(1, h - 2)});
}

void TCaptionPageControl::PaintTabs(QPainter& painter) {
  painter.setFont(font());
  const int stripBottom = fLayout.strip.top() + fLayout.strip.height();
  for (const TTabPlace& tab : VisibleTabs()) {
    const bool active = tab.index == fActive;
    // The active tab is one pixel larger on each side. Its lowest row is the first row of the
    // body, so it paints out the light line there and joins the page.
    const QRect rect = active ? CaptionSpan(tab.left - 1, 0, tab.right + 1, stripBottom + 1)
                              : CaptionSpan(tab.left, 1, tab.right, stripBottom);
    painter.save();
    // The active tab reaches one pixel over its right neighbour.
    if (tab.index == fActive + 1 && tab.index != fFirstVisible) painter.setClipRect(rect.adjusted(1, 0, 0, 0));
    painter.fillRect(rect, fColor);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, fTabs[tab.index]);
    const int left = rect.left(), top = rect.top(), right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    Lines(painter, Lighter(fColor), {QPoint(left, bottom - 1), QPoint(left, top), QPoint(right - 2, top)});
    Lines(painter, palette().color(QPalette::Shadow), {QPoint(right - 1, top), QPoint(right - 1, bottom - 1)});
    Lines(painter, Darker(fColor), {QPoint(right - 2, top + 1), QPoint(right - 2, bottom - 1)});
    painter.restore();
  }
}

void TCaptionPageControl::PaintArrow(QPainter& painter, const QRect& rect, bool left, bool pushed) {
  // qDrawWinButton and the style take their edges from the palette, so a copy carries the pane's
  // own colours to them.
  QPalette mapped = palette();
  mapped.setColor(QPalette::Button, fColor);
  mapped.setColor(QPalette::Light, Lighter(fColor));
  mapped.setColor(QPalette::Midlight, Lighter(fColor));
  mapped.setColor(QPalette::Dark, Darker(fColor));
  const QBrush face(fColor);
  qDrawWinButton(&painter, rect, mapped, pushed, &face);
  QStyleOption arrow;
  arrow.initFrom(this);
  arrow.palette = mapped;
  arrow.rect = rect.adjusted(1, 1, -1, -1).translated(pushed ? 1 : 0, pushed ? 1 : 0);
  style()->drawPrimitive(left ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight, &arrow, &painter,
                         this);
}

void TCaptionPageControl::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  EnsureLayout();
  const QPoint point = event->position().toPoint();
  if (fLayout.strip.contains(point)) {
    for (const TTabPlace& tab : VisibleTabs()) {
      // The tabs run left to right, so the first one ending past the pointer is the one under it:
      // with ends at 160 and 190, 165 picks the second. Right of the last tab nothing is picked.
      if (tab.right > point.x()) {
        SetActiveTabIndex(tab.index);
        break;
      }
    }
  } else if (fLayout.leftButton.contains(point)) {
    fLeftPressed = fPointerInside = true;
    if (fFirstVisible > 0) --fFirstVisible;
    fRepeat.start(kFirstRepeatMs);
    update();
  } else if (fLayout.rightButton.contains(point)) {
    fRightPressed = fPointerInside = true;
    if (MoreTabsFollow()) ++fFirstVisible;
    fRepeat.start(kFirstRepeatMs);
    update();
  }
}

void TCaptionPageControl::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  if (!fLeftPressed && !fRightPressed) return;
  const bool inside = (fLeftPressed ? fLayout.leftButton : fLayout.rightButton).contains(event->position().toPoint());
  if (inside == fPointerInside) return;
  fPointerInside = inside;
  update();
}

void TCaptionPageControl::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  fLeftPressed = fRightPressed = fPointerInside = false;
  fRepeat.stop();
  update();
}
