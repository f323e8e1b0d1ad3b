/*
 * Shows a still or animated GIF in a widget. LoadFromStream replaces the picture when decoding
 * succeeds and, for an animation, starts a frame timer; timerEvent then stops that timer, consults
 * SequenceComplete when a sequence has ended, and starts it again with the next frame's delay.
 * fTimer is 0 whenever no frame is pending, which is what Animating reports.
 */
#include "ui/pictures/CGIFImage.h"

#include <QPainter>
#include <QTimerEvent>

TGIFImage::TGIFImage(QWidget* parent) : QWidget(parent) {
  resize(48, 48);
  // Every pixel is painted here; nothing is erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TGIFImage::~TGIFImage() { StopFrameTimer(); }

void TGIFImage::LoadFromStream(TStream& stream) {
  auto picture = GifToBitmap(stream);
  if (picture) {
    // The old animation's timer must go first: StartFrameTimer overwrites fTimer, and the former
    // id could then no longer be killed.
    StopFrameTimer();
    fPicture = std::move(picture);
    if (auto* ani = dynamic_cast<TAniBitmap*>(fPicture.get())) {
      StartFrameTimer(ani->CurrentDelay());
    } else {
      // Queued so that the handler runs after this call has returned; with `this` as context the
      // call is dropped if the widget is destroyed first.
      QMetaObject::invokeMethod(this, [this] { SequenceComplete(false); }, Qt::QueuedConnection);
    }
  }
  update();
}

void TGIFImage::SetPictureName(const std::string& name) {
  if (fPicture) fPicture->Name = name;
}

void TGIFImage::SetBorderStyle(TBorderStyle style) {
  if (style == fBorderStyle) return;
  fBorderStyle = style;
  update();
}

void TGIFImage::SetStretch(bool stretch) {
  if (stretch == fStretch) return;
  fStretch = stretch;
  update();
}

void TGIFImage::SetBGColor(const QColor& colour) {
  if (colour == fBGColor) return;
  fBGColor = colour;
  update();
}

bool TGIFImage::SequenceComplete(bool looping) {
  bool aContinue = looping;
  if (OnSequenceComplete) OnSequenceComplete(this, looping, aContinue);
  // The answer is inverted: with no handler, looping true returns false (go on) and looping false
  // returns true (stop).
  return !aContinue;
}

void TGIFImage::StartFrameTimer(int delay) {
  // A frame without a delay (0) still waits 1 ms, so the event loop gets a turn between frames.
  fTimerInterval = std::max(delay, 1);
  fTimer = startTimer(fTimerInterval, Qt::PreciseTimer);
}

void TGIFImage::StopFrameTimer() {
  if (fTimer) killTimer(fTimer);
  fTimer = 0;
}

void TGIFImage::timerEvent(QTimerEvent* event) {
  if (event->timerId() != fTimer) return QWidget::timerEvent(event);
  StopFrameTimer();
  auto* ani = dynamic_cast<TAniBitmap*>(fPicture.get());
  if (!ani) return;
  const int status = ani->Status();
  if (status == 0 || status == 1) {
    // Returning here leaves the timer stopped and the current frame on show. Statuses other than 0
    // and 1 go straight on to the next frame.
    if (SequenceComplete(status == 1)) return;
  }
  StartFrameTimer(ani->NextFrame());
  update();
}

void TGIFImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect inner = rect();
  if (fBorderStyle == TBorderStyle::bsSingle) {
    const int r = inner.right(), b = inner.bottom();
    p.setPen(palette().color(QPalette::Dark));  // the button shadow
    p.drawLine(0, 0, r, 0);
    p.drawLine(0, 0, 0, b);
    p.setPen(palette().color(QPalette::Highlight));  // the selection colour
    p.drawLine(r, 0, r, b);
    p.drawLine(0, b, r, b);
    inner.adjust(1, 1, -1, -1);
  }
  if (!fPicture || fPicture->IsEmpty()) {
    p.setBrush(palette().color(QPalette::Button));
    p.setPen(QPen(palette().color(QPalette::WindowText), 0, Qt::DashLine));
    // drawRect's outline reaches one pixel beyond the given width and height: for a 48 pixel
    // widget without border, 47 puts the last line on pixel 47.
    p.drawRect(inner.adjusted(0, 0, -1, -1));
    return;
  }
  p.fillRect(inner, fBGColor);
  fPicture->Draw(p, nullptr, inner, true);
}
