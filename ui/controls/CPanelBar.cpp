#include "ui/controls/CPanelBar.h"

#include <QDragEnterEvent>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <qdrawutil.h>

namespace {

// A rectangle from its left, top and (exclusive) right and bottom edges.
QRect PanelSpan(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }
int Right(const QRect& r) { return r.left() + r.width(); }
int Bottom(const QRect& r) { return r.top() + r.height(); }

}  // namespace

void SetFontEscapement(QPainter& painter, int angle) { painter.rotate(-angle); }

TPanelBar::TPanelBar(QWidget* parent) : QWidget(parent) {
  resize(70, 100);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Watches drags from anywhere; see dragEnterEvent.
  setAcceptDrops(true);
  fHover.OnHover = [this](THoverRect&, QPoint point) { DragHovered(point); };
}

void TPanelBar::Invalidate() {
  fLayoutDirty = true;
  EnsureLayout();
  update();
}

void TPanelBar::SetAlign(TAlign align) {
  if (fAlign == align) return;
  fAlign = align;
  Invalidate();
}

void TPanelBar::SetTabs(const QStringList& tabs) {
  fTabs = tabs;
  const int count = static_cast<int>(fTabs.size());
  if (count == 0)
    fActive = -1;
  else if (fActive == -1)
    fActive = 0;
  else if (fActive >= count)
    fActive = count - 1;
  Invalidate();
}

void TPanelBar::SetActiveTabIndex(int index) {
  if (index == fActive) return;
  fActive = index;
  if (OnTabChange) OnTabChange(*this);
  update();
}

void TPanelBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  EnsureLayout();
}

void TPanelBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) Invalidate();
}

int TPanelBar::TextWidth(const QString& text) const { return fontMetrics().horizontalAdvance(text); }

void TPanelBar::EnsureLayout() {
  // A hidden panel hears of a resize only when shown: compare the size.
  if (!fLayoutDirty && size() == fLaidOutSize) return;
  TLayout& out = fLayout;
  const int w = width(), h = height(), e = kSizingEdge;
  out.tabHeight = QFontInfo(font()).pixelSize() + 3 * kEdge;
  switch (fAlign) {
    case alTop:
      out.body = PanelSpan(0, 0, w, h - e);
      out.edge = PanelSpan(0, h - e, w, h);
      break;
    case alBottom:
      out.body = PanelSpan(0, e, w, h);
      out.edge = PanelSpan(0, 0, w, e);
      break;
    case alLeft:
      out.body = PanelSpan(0, 0, w - e, h);
      out.edge = PanelSpan(w - e, 0, w, h);
      break;
    case alRight:
      out.body = PanelSpan(e, 0, w, h);
      out.edge = PanelSpan(0, 0, e, h);
      break;
    default:
      out.body = rect();
      out.edge = QRect();
      break;
  }
  const int left = out.body.left(), top = out.body.top(), right = Right(out.body);
  if (Vertical()) {
    out.header = PanelSpan(left, top, left + kVerticalHeader, Bottom(out.body));
    out.close = PanelSpan(left + 2, top + 2, left + 2 + kCloseSize, top + 2 + kCloseSize);
    out.minimumWidth = 0;
  } else {
    out.header = PanelSpan(left, top, right, top + 2 * out.tabHeight + 4);
    out.close = PanelSpan(right - 2 - kCloseSize, top + 2, right - 2, top + 2 + kCloseSize);
    int needed = 3;
    for (int i = 1; i < fTabs.size(); ++i) needed += TextWidth(fTabs[i]) + 11;
    out.minimumWidth = std::max(needed, 24 + (fTabs.isEmpty() ? 0 : TextWidth(fTabs[0])));
    fHover.SetRect(out.header);
  }
  // The client area: beside the header along the top or bottom, below it
  // otherwise; never over the sizing edge.
  const int headerBottom = Bottom(out.header);
  switch (fAlign) {
    case alTop: out.client = PanelSpan(kVerticalHeader, 0, w, h - e); break;
    case alBottom: out.client = PanelSpan(kVerticalHeader, e, w, h); break;
    case alLeft: out.client = PanelSpan(0, headerBottom, w - e, h); break;
    case alRight: out.client = PanelSpan(e, headerBottom, w, h); break;
    default: out.client = PanelSpan(0, headerBottom, w, h); break;
  }
  setContentsMargins(out.client.left(), out.client.top(), w - Right(out.client), h - Bottom(out.client));
  fLayoutDirty = false;
  fLaidOutSize = size();
  // Last: a visible panel lays itself out again from the resize.
  if (w < out.minimumWidth) resize(out.minimumWidth, h);
}

// The first tab alone in the first row, the others side by side in the
// second, each as wide as its text and 10 pixels.
std::vector<QRect> TPanelBar::TabRects() {
  EnsureLayout();
  std::vector<QRect> rects;
  if (Vertical()) return rects;
  const int left = fLayout.header.left() + 2, firstRow = fLayout.header.top() + 2;
  const int secondRow = firstRow + fLayout.tabHeight;
  int x = left;
  for (int i = 0; i < fTabs.size(); ++i) {
    const int top = i == 0 ? firstRow : secondRow;
    const QRect tab = PanelSpan(x, top, x + TextWidth(fTabs[i]) + 10, top + fLayout.tabHeight);
    rects.push_back(tab);
    x = i == 0 ? left : Right(tab);
  }
  return rects;
}

int TPanelBar::TabAt(QPoint point) {
  const std::vector<QRect> rects = TabRects();
  for (size_t i = 0; i < rects.size(); ++i)
    if (rects[i].contains(point)) return static_cast<int>(i);
  return -1;
}

void TPanelBar::paintEvent(QPaintEvent*) {
  EnsureLayout();
  QPainter painter(this);
  const QColor face = palette().color(QPalette::Button);
  painter.fillRect(fLayout.header, face);
  painter.setFont(font());
  if (Vertical()) {
    // Text along the narrow header would run upwards; it shows no tabs.
    painter.save();
    painter.translate(fLayout.header.left(), Bottom(fLayout.header));
    SetFontEscapement(painter, 90);
    painter.restore();
  } else {
    PaintTabs(painter);
  }
  PaintCloseButton(painter);
  painter.fillRect(fLayout.client, face);
  painter.fillRect(fLayout.edge, face);
}

void TPanelBar::PaintTabs(QPainter& painter) {
  const std::vector<QRect> rects = TabRects();
  for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
    const bool active = i == fActive;
    qDrawWinButton(&painter, rects[i], palette(), active);
    QRect inside = rects[i].adjusted(1, 1, -1, -1);
    if (i == fActive + 1) inside.adjust(-1, 0, 0, 0);
    painter.fillRect(inside, palette().color(active ? QPalette::Highlight : QPalette::Button));
    painter.setPen(palette().color(active ? QPalette::HighlightedText : QPalette::ButtonText));
    painter.drawText(inside, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, fTabs[i]);
  }
}

// Painted here rather than taken from the style: the style reads its close
// icon from image files, and the first image read of the process loads every
// image format plug-in, tens of milliseconds inside the paint that first
// shows the bar. Drawn as the style's icon looks: a rounded square with a
// white cross, grey at rest, red under the pointer, darker red held down.
void TPanelBar::PaintCloseButton(QPainter& painter) {
  struct TCloseColors {
    QRgb Border, Face, Cross;
  };
  static constexpr TCloseColors kRest{0xa0a0a0, 0xbebebe, 0xffffff}, kHot{0xd73727, 0xea8a5d, 0xffffff},
      kDown{0xab493f, 0xb36f51, 0xd7d7d7};
  const bool enabled = isEnabled();
  const TCloseColors& colors = !enabled || !fCloseHot ? kRest : fClosePressed ? kDown : kHot;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(fLayout.close).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(QColor(colors.Border), 1));
  painter.setBrush(QColor(colors.Face));
  painter.drawRoundedRect(box, 2, 2);
  // The cross spans the middle six pixels of the 14-pixel square.
  const QPointF origin = fLayout.close.topLeft();
  painter.setPen(QPen(QColor(colors.Cross), 2, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(origin + QPointF(4, 4), origin + QPointF(10, 10));
  painter.drawLine(origin + QPointF(10, 4), origin + QPointF(4, 10));
  painter.restore();
}

void TPanelBar::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  EnsureLayout();
  const QPoint point = event->position().toPoint();
  if (fLayout.edge.contains(point) && fAlign != alNone)
    setCursor(Vertical() ? Qt::SplitVCursor : Qt::SplitHCursor);
  else
    unsetCursor();
  const bool hot = fLayout.close.contains(point);
  if (hot != fCloseHot) {
    fCloseHot = hot;
    update(fLayout.close);
  }
  if (fSizing) SizeTo(point);
}

// The new size from the pointer, within the parent's client area; beside
// the left edge never below the width the tabs need.
void TPanelBar::SizeTo(QPoint pointer) {
  const QWidget* parent = parentWidget();
  const int maxWidth = parent ? parent->contentsRect().width() : INT_MAX;
  const int maxHeight = parent ? parent->contentsRect().height() : INT_MAX;
  switch (fAlign) {
    case alTop: resize(width(), std::clamp(pointer.y() + fGrabOffset, 0, maxHeight)); break;
    case alBottom: resize(width(), std::clamp(height() - (pointer.y() - fGrabOffset), 0, maxHeight)); break;
    case alLeft:
      resize(std::max(std::clamp(pointer.x() + fGrabOffset, 0, maxWidth), fLayout.minimumWidth), height());
      repaint();
      break;
    case alRight: resize(std::clamp(width() - (pointer.x() - fGrabOffset), 0, maxWidth), height()); break;
    default: break;
  }
}

void TPanelBar::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  EnsureLayout();
  const QPoint point = event->position().toPoint();
  fCloseHot = fLayout.close.contains(point);
  if (fCloseHot) {
    fClosePressed = true;
    update(fLayout.close);
  }
  if (fLayout.header.contains(point)) {
    const int tab = TabAt(point);
    if (tab >= 0) SetActiveTabIndex(tab);
  }
  if (fLayout.edge.contains(point)) {
    fSizing = true;
    switch (fAlign) {
      case alTop: fGrabOffset = Bottom(fLayout.edge) - point.y(); break;
      case alBottom: fGrabOffset = point.y() - fLayout.edge.top(); break;
      case alLeft: fGrabOffset = Right(fLayout.edge) - point.x(); break;
      default: fGrabOffset = point.x() - fLayout.edge.left(); break;
    }
  }
}

void TPanelBar::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  fSizing = false;
  if (!fClosePressed) return;
  fClosePressed = false;
  update(fLayout.close);
  if (fLayout.close.contains(event->position().toPoint()) && OnClose) OnClose(*this);
}

// A drag is watched, never taken: the enter is accepted only so that the
// moves keep coming; every move and the drop answer "no effect".
void TPanelBar::dragEnterEvent(QDragEnterEvent* event) {
  EnsureLayout();  // a layout now would take the rectangle back to the header
  fHover.SetRect(rect());
  fHover.StartTracking();
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
}

void TPanelBar::dragMoveEvent(QDragMoveEvent* event) {
  fHover.TrackPoint(event->position().toPoint());
  event->setDropAction(Qt::IgnoreAction);
  event->ignore();
}

void TPanelBar::dragLeaveEvent(QDragLeaveEvent*) { fHover.StopTracking(); }

// The drag is over: a later period must not switch tabs.
void TPanelBar::dropEvent(QDropEvent* event) {
  fHover.StopTracking();
  event->setDropAction(Qt::IgnoreAction);
  event->ignore();
}

void TPanelBar::DragHovered(QPoint point) {
  const int tab = TabAt(point);
  if (tab >= 0) SetActiveTabIndex(tab);
}
