// The flat picture button of the toolbars: it has no picture of its own but
// shows one frame of a shared picture strip, chosen by its state (idle,
// hover, pressed, disabled). It may be latched down by the program, reacts
// only inside an optional hit region given by a mask (black pixels miss) and
// reports entering and leaving that region. The strip and the mask belong
// to the window that made the button.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

class TEzRgnBtn : public QWidget {
  Q_OBJECT

 public:
  enum TPaintMode { pmNormal, pmTransparent };
  using TOnMouseEvent = std::function<void(TEzRgnBtn& sender, QPoint point)>;

  explicit TEzRgnBtn(QWidget* parent = nullptr);

  // Frame i is (x + i * frameWidth, y, frameWidth, frameHeight) of the strip.
  void SetImageStrip(const QImage* strip, int x, int y, int frameWidth, int frameHeight, int idleIndex,
                     int hoverIndex, int pressedIndex, int disabledIndex);
  void SetHitMask(const QImage* mask, int x, int y, int width, int height);
  void SetDown(bool down);
  bool Down() const { return fDown; }
  void SetIdleIndex(int index);
  // The button's own enabled state: the disabled frame and no clicks; the
  // control still follows the mouse. A disabled parent shows the disabled
  // frame too (and the button gets no mouse at all then).
  void SetEnabled(bool enabled);
  bool Enabled() const { return fEnabled; }
  void SetPaintMode(TPaintMode mode);
  TPaintMode PaintMode() const { return fPaintMode; }
  bool Scale = true;
  bool StayDown = false;  // kept for the windows that set it
  void SetAutoRepeat(bool autoRepeat);
  bool AutoRepeat() const { return fAutoRepeat; }

  TOnMouseEvent OnMouseDown, OnMouseUp, OnMouseEnter, OnMouseLeave;
  std::function<void(TEzRgnBtn& sender)> OnClick;

  // Whether the point (client coordinates) is inside the hit region.
  bool HitTest(QPoint point) const;
  int FaceIndex() const { return fFace; }
  bool Hover() const { return fHover; }
  bool Pressed() const { return fPressed; }
  // The repeat timer (300 ms); tests call RepeatTick in place of waiting.
  const QTimer& RepeatTimer() const { return fRepeat; }
  void RepeatTick() { Click(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void UpdateFace();
  void UpdateRepeat();
  void Click();
  void Fire(const TOnMouseEvent& event, QPoint point) {
    if (event) event(*this, point);
  }

  QPoint fDownPoint;
  QTimer fRepeat;
  bool fDown = false, fHover = false, fPressed = false;
  bool fClickPending = false;  // a left press on the control not yet released
  bool fEnabled = true;
  bool fAutoRepeat = false;
  TPaintMode fPaintMode = pmNormal;
  int fFace = 0;
  const QImage* fStrip = nullptr;
  int fStripX = 0, fStripY = 0, fFrameWidth = 0, fFrameHeight = 0;
  int fIdle = 0, fHoverIndex = 0, fPressedIndex = 0, fDisabled = 0;
  const QImage* fMask = nullptr;
  QRect fMaskRect;
};
