/*
 * Turns mouse events and the state set by the program into one frame index, which painting cuts
 * from the strip. The mouse handlers update the hover and pressed flags, then UpdateFace picks the
 * frame, Fire tells the owner and UpdateRepeat starts or stops the timer. Releases and timer ticks
 * share Click as their way to OnClick. Strip and mask are kept as bare pointers and must outlive
 * their use here.
 */
#include "ui/controls/EzRgnBtn.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstdint>

namespace {

// Maps a coordinate from frame size to mask size, rounded to the nearest.
int ScaleRounded(int value, int to, int from) {
  // Adding half the divisor rounds: 7 of 15 onto 10 gives (140 + 15) / 30 = 5, where plain
  // division gives 4. The 64-bit product avoids int overflow; from must not be zero.
  return static_cast<int>((int64_t{value} * to * 2 + from) / (int64_t{from} * 2));
}

}  // namespace

TEzRgnBtn::TEzRgnBtn(QWidget* parent) : QWidget(parent) {
  resize(15, 15);
  // Without tracking, moves arrive only while a mouse button is held, and plain hovering would go
  // unseen.
  setMouseTracking(true);
  fRepeat.setInterval(300);
  connect(&fRepeat, &QTimer::timeout, this, [this] { RepeatTick(); });
}

void TEzRgnBtn::SetImageStrip(const QImage* strip, int x, int y, int frameWidth, int frameHeight, int idleIndex,
                              int hoverIndex, int pressedIndex, int disabledIndex) {
  fStrip = strip;
  fStripX = x;
  fStripY = y;
  fFrameWidth = frameWidth;
  fFrameHeight = frameHeight;
  fIdle = idleIndex;
  fHoverIndex = hoverIndex;
  fPressedIndex = pressedIndex;
  fDisabled = disabledIndex;
  UpdateFace();
  update();  // a new strip shows even when the index stays
}

void TEzRgnBtn::SetHitMask(const QImage* mask, int x, int y, int width, int height) {
  fMask = mask;
  fMaskRect = QRect(x, y, width, height);
}

void TEzRgnBtn::SetDown(bool down) {
  if (fDown == down) return;
  fDown = down;
  UpdateFace();
  UpdateRepeat();
}

void TEzRgnBtn::SetIdleIndex(int index) {
  fIdle = index;
  UpdateFace();
}

void TEzRgnBtn::SetEnabled(bool enabled) {
  fEnabled = enabled;
  UpdateFace();
}

void TEzRgnBtn::SetPaintMode(TPaintMode mode) {
  fPaintMode = mode;
  UpdateFace();
}

void TEzRgnBtn::SetAutoRepeat(bool autoRepeat) {
  fAutoRepeat = autoRepeat;
  UpdateRepeat();
}

bool TEzRgnBtn::HitTest(QPoint point) const {
  int x = point.x(), y = point.y();
  // Passing this test also means both frame sizes are above zero, as the divisions below need.
  if (x < 0 || y < 0 || x >= fFrameWidth || y >= fFrameHeight) return false;
  if (!fMask) return true;
  if (Scale) {
    x = ScaleRounded(x, fMaskRect.width(), fFrameWidth);
    y = ScaleRounded(y, fMaskRect.height(), fFrameHeight);
  }
  if (x >= fMaskRect.width() || y >= fMaskRect.height()) return false;
  const QPoint pixel(fMaskRect.x() + x, fMaskRect.y() + y);
  // A mask smaller than its stated rectangle misses where it has no pixels.
  if (!fMask->valid(pixel)) return false;
  return (fMask->pixel(pixel) & 0xFFFFFF) != 0;
}

// Disabled wins, then a held press, then the latch, then hover. During a press the latch inverts
// the look: unlatched shows pressed inside the region and hover outside, latched the reverse.
void TEzRgnBtn::UpdateFace() {
  int face;
  if (!fEnabled || !isEnabled())
    face = fDisabled;
  else if (fPressed)
    face = fHover != fDown ? fPressedIndex : fHoverIndex;
  else if (fDown)
    face = fPressedIndex;
  else if (fHover)
    face = fHoverIndex;
  else
    face = fIdle;
  if (face == fFace) return;
  fFace = face;
  update();
}

void TEzRgnBtn::UpdateRepeat() {
  const bool run = fAutoRepeat && fHover && fDown;
  // Each mouse move comes through here, and starting a running timer again would restart its
  // interval and put off the tick.
  if (run && !fRepeat.isActive())
    fRepeat.start();
  else if (!run)
    fRepeat.stop();
}

void TEzRgnBtn::Click() {
  if (!fEnabled) return;
  // With a mask the press point decides, not the release point: a press on a black pixel dragged
  // into the region does not click.
  if (fMask && !HitTest(fDownPoint)) return;
  if (OnClick) OnClick(*this);
}

void TEzRgnBtn::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) UpdateFace();
}

void TEzRgnBtn::paintEvent(QPaintEvent*) {
  if (!fStrip || fFrameWidth <= 0 || fFrameHeight <= 0) return;
  const QRect frame(fStripX + fFace * fFrameWidth, fStripY, fFrameWidth, fFrameHeight);
  // A frame the strip does not wholly hold draws nothing.
  if (!fStrip->rect().contains(frame)) return;
  QPainter painter(this);
  painter.drawImage(rect(), *fStrip, frame);
}

void TEzRgnBtn::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  const QPoint point = event->position().toPoint();
  const bool hover = HitTest(point);
  if (hover != fHover) {
    fHover = hover;
    UpdateFace();
    Fire(hover ? OnMouseEnter : OnMouseLeave, point);
  }
  UpdateRepeat();
}

void TEzRgnBtn::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (!fHover) return;
  fHover = false;
  UpdateFace();
  Fire(OnMouseLeave, mapFromGlobal(QCursor::pos()));
  UpdateRepeat();
}

void TEzRgnBtn::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  fDownPoint = point;
  // Set before the hit test, so a press that misses is left for Click to judge at the release.
  fClickPending = true;
  if (!HitTest(point)) return;
  fHover = true;
  fPressed = true;
  UpdateFace();
  Fire(OnMouseDown, point);
  UpdateRepeat();
}

void TEzRgnBtn::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  // Comes before fPressed is cleared, so OnClick runs ahead of OnMouseUp.
  if (fClickPending && rect().contains(point)) Click();
  fClickPending = false;
  fPressed = false;
  UpdateFace();
  Fire(OnMouseUp, point);
  UpdateRepeat();
}

// A double click yields one click: the release that ends it clicks no more.
void TEzRgnBtn::mouseDoubleClickEvent(QMouseEvent*) { fClickPending = false; }
