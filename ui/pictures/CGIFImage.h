// GIF pictures: the conversion into masked pictures and animations
// (GifToBitmap, on giflib) and the control that shows them (TGIFImage).
//
// GIFs come from the network (banners), so the reader bounds them: a
// logical screen of at most 16384 x 16384, at most 64 M pixels in all
// decoded frames together (an animation's composed screen counts too, and a
// frame counts at least 4096); frames are clipped to the screen.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "ui/pictures/OAniBitmap.h"
#include "ui/pictures/OMskdBmp.h"

class TStream;

constexpr int kMaxGifScreenSide = 16384;
constexpr int64_t kMaxGifPixels = int64_t{64} << 20;

// The whole stream, from its beginning, as a GIF: one image gives a
// TMaskedBitmap, several a TAniBitmap; nothing when the GIF cannot be read
// or converted.
std::unique_ptr<TMaskedBitmap> GifToBitmap(TStream& stream);
std::unique_ptr<TMaskedBitmap> GifToBitmap(const std::string& bytes);

enum class TBorderStyle { bsNone, bsSingle };

// aContinue starts as aLooping; clearing it stops the animation.
using TSequenceCompleteEvent = std::function<void(QObject* aSender, bool aLooping, bool& aContinue)>;

class TGIFImage : public QWidget {
  Q_OBJECT
 public:
  explicit TGIFImage(QWidget* parent = nullptr);
  ~TGIFImage() override;

  // Shows the GIF in the stream; a GIF that cannot be read leaves the shown
  // picture. A still picture reports sequence-complete once, queued.
  void LoadFromStream(TStream& stream);
  void SetPictureName(const std::string& name);

  TBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TBorderStyle style);
  bool Stretch() const { return fStretch; }
  void SetStretch(bool stretch);  // stored only: the picture always fills the inner area
  QColor BGColor() const { return fBGColor; }
  void SetBGColor(const QColor& colour);
  TSequenceCompleteEvent OnSequenceComplete;

  const TMaskedBitmap* Picture() const { return fPicture.get(); }
  bool Animating() const { return fTimer != 0; }
  int TimerInterval() const { return fTimerInterval; }  // of the running frame timer

  // The sequence-complete message: true when the animation is to stop.
  bool SequenceComplete(bool looping);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void StartFrameTimer(int delay);
  void StopFrameTimer();

  std::unique_ptr<TMaskedBitmap> fPicture;
  TBorderStyle fBorderStyle = TBorderStyle::bsNone;
  bool fStretch = false;
  QColor fBGColor = Qt::black;
  int fTimer = 0;
  int fTimerInterval = 0;
};
