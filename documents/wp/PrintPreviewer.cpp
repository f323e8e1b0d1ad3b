/*
 * Keeps one page's position and size in viewport pixels and paints from them. Changes of mode,
 * zoom, paper or page total go through UpdateLayout, which takes size and limits from
 * CalcPageRect, bounds the origin and hands the result to the scroll bars. Bars, keys and dragging
 * then end in SetPageNum or MoveOrigin. Two flags guard the loop: fSettingBars marks bar changes
 * made by the code itself, fInLayout stops a layout from starting inside another.
 */
#include "documents/wp/PrintPreviewer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "documents/wp/PreviewCursors.h"

namespace {

constexpr int kLineStep = 10;  // pixels per scroll-bar arrow click

void Apply(QScrollBar* bar, const TBarSetting& setting, int singleStep) {
  // The range comes first, because a bar bounds a new value by the range it has at that moment.
  bar->setRange(setting.Minimum, setting.Maximum);
  bar->setPageStep(setting.Page);
  bar->setSingleStep(singleStep);
  bar->setValue(setting.Value);
}

}  // namespace

TPrintPreviewer::TPrintPreviewer(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName("ppPreviewer");
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Moves must arrive with no button held too, so that ShowCursorFor can change the cursor over
  // the page.
  viewport()->setMouseTracking(true);
  // Every pixel is painted, the ground included.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setBackgroundRole(QPalette::Window);
  resize(100, 150);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TPrintPreviewer::VerticalBarMoved);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TPrintPreviewer::HorizontalBarMoved);
}

void TPrintPreviewer::SetShadowSize(int pixels) {
  fShadowSize = std::max(pixels, 0);
  viewport()->update();
}

void TPrintPreviewer::SetPageNum(int page) {
  // The upper bound is applied last, so with no pages the result is 0 and not 1.
  page = std::min(std::max(page, 1), fTotalPages);
  if (page == fPageNum) return;
  fPageNum = page;
  UpdateScrollBars();
  viewport()->update(PageRect());
  if (OnPageNum) OnPageNum(fPageNum, fTotalPages);
}

void TPrintPreviewer::SetPreviewMode(TPreviewMode mode) {
  if (mode == fMode) return;
  fMode = mode;
  UpdateLayout();
  viewport()->update();
  if (OnPreviewMode) OnPreviewMode(fMode);
}

void TPrintPreviewer::SetTotalPages(int pages) {
  fTotalPages = std::max(pages, 0);
  // Going from 0 to 5 pages shows page 1, from page 7 down to 3 pages shows page 3, and no pages
  // gives 0.
  fPageNum = std::min(std::max(fPageNum, 1), fTotalPages);
  // A whole page has a vertical bar only for more than one page.
  UpdateLayout();
  viewport()->update();
  if (OnPageNum) OnPageNum(fPageNum, fTotalPages);
}

void TPrintPreviewer::SetZoomFactor(int factor) {
  fZoomFactor = std::max(factor, 1);
  UpdateLayout();
  viewport()->update();
}

void TPrintPreviewer::SetPortrait(bool portrait) {
  // Only pm_Width looks at this flag: a portrait page fills the client's width, a landscape one
  // its height.
  fPortrait = portrait;
  UpdateLayout();
  viewport()->update();
}

void TPrintPreviewer::SetPaperRect(int left, int top, int right, int bottom) {
  fPaperOrigin = QPoint(left, top);
  // The floor of 1 keeps the divisions in paintEvent defined.
  fPaperExtent = QSize(std::max(right, 1), std::max(bottom, 1));
  UpdateLayout();
  viewport()->update();
}

void TPrintPreviewer::UpdateLayout() {
  if (fInLayout) return;
  fInLayout = true;
  const QSize whole = contentsRect().size();
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  auto clientWith = [&](bool h, bool v) {
    return QSize(std::max(whole.width() - (v ? bar : 0), 0), std::max(whole.height() - (h ? bar : 0), 0));
  };
  // A bar takes room from the client, which may call for the other bar.
  bool needH = false, needV = false;
  // The passes are limited because the answer can flip. In pm_Width with A4 paper, a 500 by 700
  // client and a 16 pixel bar, the page is 707 high and needs the bar; with it the client is 484
  // wide, the page 684 high, and the bar is no longer needed. The third pass then ends with the
  // bar shown.
  for (int pass = 0; pass < 3; ++pass) {
    const QSize client = clientWith(needH, needV);
    const TPageRect r = CalcPageRect(fMode, fPortrait, fZoomFactor, client, fPaperExtent, fOrigin);
    const bool h = fMode != pm_Full && client.width() < r.Page.width();
    const bool v = fMode == pm_Full ? fTotalPages > 1 : client.height() < r.Page.height();
    if (h == needH && v == needV) break;
    needH = h;
    needV = v;
  }
  const QSize client = clientWith(needH, needV);
  // Calculated again, since the last pass may have changed the bars after its own rectangle was
  // made.
  const TPageRect r = CalcPageRect(fMode, fPortrait, fZoomFactor, client, fPaperExtent, fOrigin);
  // A changed policy can resize the viewport and so call resizeEvent; the flag keeps that from
  // asking for another layout.
  fSettingBars = true;
  setHorizontalScrollBarPolicy(needH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(needV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  fSettingBars = false;
  fClient = client;
  fPage = r.Page;
  fLimits = r.Limits;
  // In pm_Full the limits equal the centred origin, so the page is pinned there; the other modes
  // keep the current origin as far as the new limits allow.
  fOrigin = ScrollTo(r.Origin, fLimits);
  UpdateScrollBars();
  fInLayout = false;
  // Called with fInLayout already cleared, so a handler that calls a setter gets a layout of its
  // own.
  if (OnLayout) OnLayout();
}

void TPrintPreviewer::UpdateScrollBars() {
  const TBarSettings bars = PreviewBars(fMode, fPageNum, fTotalPages, fClient, fOrigin, fLimits);
  // setValue emits valueChanged; without the flag the bars' handlers would take it for a move by
  // the user.
  fSettingBars = true;
  const int step = fMode == pm_Full ? 1 : kLineStep;
  Apply(horizontalScrollBar(), bars.Horizontal, step);
  Apply(verticalScrollBar(), bars.Vertical, step);
  fSettingBars = false;
}

void TPrintPreviewer::MoveOrigin(QPoint wanted) {
  const QPoint origin = ScrollTo(wanted, fLimits);
  // Compared after bounding, so pushing against a limit repaints nothing.
  if (origin == fOrigin) return;
  fOrigin = origin;
  UpdateScrollBars();
  viewport()->update();
}

void TPrintPreviewer::VerticalBarMoved(int value) {
  // In pm_Full the value is a page number; otherwise it is minus the origin, so 120 puts the
  // page's top at -120.
  if (fSettingBars) return;
  if (fMode == pm_Full)
    SetPageNum(value);
  else
    MoveOrigin(QPoint(fOrigin.x(), -value));
}

void TPrintPreviewer::HorizontalBarMoved(int value) {
  if (fSettingBars || fMode == pm_Full) return;
  MoveOrigin(QPoint(-value, fOrigin.y()));
}

void TPrintPreviewer::scrollContentsBy(int, int) {
  // The bars' own moves arrive through their value signals above.
}

void TPrintPreviewer::ZoomAt(QPoint point) {
  // Saved first, because SetPreviewMode lays out again and overwrites both. A click at x 200 on a
  // page 400 wide starting at 100 is a quarter across; at 1600 wide the new origin is 200 - 400 =
  // -200, before the limits apply.
  const QPoint oldOrigin = fOrigin;
  const QSize oldPage = fPage;
  SetPreviewMode(pm_Zoom);
  MoveOrigin(ZoomOrigin(point, oldOrigin, oldPage, fPage));
}

void TPrintPreviewer::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QRect page = PageRect();
  const QRect border = page.adjusted(-1, -1, 1, 1);
  const QRect shadow = border.translated(fShadowSize, fShadowSize);
  const QRegion framed = QRegion(border) + QRegion(shadow);
  // Ground, frame with shadow, and page are filled through regions that do not overlap, so no
  // pixel flashes in another colour first, yet together they cover the viewport.
  painter.setClipRegion(QRegion(viewport()->rect()) - framed);
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
  painter.setClipRegion(framed - QRegion(page));
  painter.fillRect(framed.boundingRect(), Qt::black);
  painter.setClipping(false);
  painter.fillRect(page, Qt::white);
  if (!OnDrawPage || fPageNum == 0) return;
  const QRect clip = page & viewport()->rect();
  if (clip.isEmpty()) return;
  painter.setClipRect(clip);
  // Paper units onto the page on screen.
  painter.translate(page.topLeft());
  // The transform set last applies first: a point is shifted by the paper's origin, scaled, then
  // moved to the page's corner. With an extent of 21000 shown 420 pixels wide, x 10500 lands 210
  // pixels into the page.
  painter.scale(double(page.width()) / fPaperExtent.width(), double(page.height()) / fPaperExtent.height());
  painter.translate(fPaperOrigin);
  OnDrawPage(fPageNum, painter);
}

void TPrintPreviewer::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Showing or hiding a bar resizes the viewport, not this control.
  if (!fSettingBars) UpdateLayout();
}

void TPrintPreviewer::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  UpdateLayout();
}

void TPrintPreviewer::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    setFocus(Qt::MouseFocusReason);
    SetPreviewMode(pm_Full);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  // Zooming comes before the drag start is noted, so the same press can go on to drag the zoomed
  // page from its new origin.
  if (fMode == pm_Full) ZoomAt(at);
  // The page follows the mouse until the button is let go.
  fDragging = true;
  fDragStartMouse = at;
  fDragStartOrigin = fOrigin;
  ShowCursorFor(at);
}

void TPrintPreviewer::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Measured from the press and not from the last move, so a page stopped at a limit lines up with
  // the mouse again when it comes back.
  if (fDragging && (event->buttons() & Qt::LeftButton)) MoveOrigin(fDragStartOrigin + (at - fDragStartMouse));
  ShowCursorFor(at);
}

void TPrintPreviewer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) fDragging = false;
}

void TPrintPreviewer::ShowCursorFor(QPoint point) {
  // A cursor the whole program shows (busy) wins over ours.
  if (QApplication::overrideCursor() == nullptr && PageRect().contains(point))
    viewport()->setCursor(fMode == pm_Full ? MagnifierCursor() : HandCursor());
  else
    viewport()->unsetCursor();
}

void TPrintPreviewer::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const QPoint o = fOrigin;
  switch (event->key()) {
    case Qt::Key_PageUp:
      // SetPageNum bounds the number, so stepping past either end does nothing.
      if (!ctrl) SetPageNum(fPageNum - 1);
      break;
    case Qt::Key_PageDown:
      if (!ctrl) SetPageNum(fPageNum + 1);
      break;
    case Qt::Key_Home:
      if (!ctrl) SetPageNum(1);
      break;
    case Qt::Key_End:
      if (!ctrl) SetPageNum(fTotalPages);
      break;
    // Left shows more of the page's left side: the page moves right.
    case Qt::Key_Left:
      // A plain arrow moves by a whole client width or height, Ctrl goes straight to the limit. In
      // pm_Full the limits leave no room, so arrows have no effect.
      MoveOrigin(ctrl ? QPoint(fLimits.Left, o.y()) : QPoint(o.x() + fClient.width(), o.y()));
      break;
    case Qt::Key_Right:
      MoveOrigin(ctrl ? QPoint(fLimits.Right, o.y()) : QPoint(o.x() - fClient.width(), o.y()));
      break;
    case Qt::Key_Up:
      MoveOrigin(ctrl ? QPoint(o.x(), fLimits.Top) : QPoint(o.x(), o.y() + fClient.height()));
      break;
    case Qt::Key_Down:
      MoveOrigin(ctrl ? QPoint(o.x(), fLimits.Bottom) : QPoint(o.x(), o.y() - fClient.height()));
      break;
    default:
      // Other keys are left for the parent; the keys above are accepted even when they change
      // nothing.
      event->ignore();
      return;
  }
  event->accept();
}
