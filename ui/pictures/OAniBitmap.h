// Animated pictures: a masked picture that keeps a list of frames and
// composes them one after another the way GIF animations overlay and
// dispose of their frames. The inherited image, mask and palette always hold
// the composed picture of the current frame, so an animation draws like any
// masked picture.
//
// Colour values (the background colour) are 0xTTBBGGRR: red in the lowest
// byte; kNoColour (0x1FFFFFFF) means none and fills like its colour bytes
// (white).
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/pictures/OMskdBmp.h"

constexpr uint32_t kNoColour = 0x1FFFFFFF;
// A palette-relative colour value of an RGB triple (0x02 in the top byte).
inline uint32_t PaletteRgb(uint8_t red, uint8_t green, uint8_t blue) {
  return 0x02000000u | (uint32_t{blue} << 16) | (uint32_t{green} << 8) | red;
}

struct TFrameBitmap {
  std::unique_ptr<TMaskedBitmap> Bitmap;  // the frame's picture (may be empty)
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Delay = 0;                     // milliseconds before the next frame
  uint8_t Disposal = 0;              // 0/1 leave, 2 background, 3 restore what was under it
  bool BackgroundTransparent = false;
};
// The frames of an animation; shared between copies (use count = sharers).
using TFrameList = std::vector<std::unique_ptr<TFrameBitmap>>;

// Merges two palettes for an animation: the entries both hold (all four
// bytes equal) come first, then the rest of `a` and of `b` when everything
// fits into 256 entries; otherwise only the common entries. A missing
// palette yields a copy of the other.
std::optional<TPalette> MergePalettes(const std::optional<TPalette>& a, const std::optional<TPalette>& b);

class TAniBitmap : public TMaskedBitmap {
 public:
  TAniBitmap();
  ~TAniBitmap() override;

  // The logical screen: the size every frame is composed into.
  void SetSize(int width, int height);
  int Width() const override { return fScreenWidth; }
  int Height() const override { return fScreenHeight; }

  // Appends a frame that takes the picture (its size the frame's), merges
  // the palettes and composes the frame when it is the first. When another
  // animation shares the frame list, this one continues on a list of its own
  // that holds only the new frame. False when the frame cannot be composed.
  bool AddFrame(std::unique_ptr<TMaskedBitmap> picture, int left, int top, int delay, uint8_t disposal,
                bool backgroundTransparent);
  // Advances to the next frame and composes it: its delay, or -1 when the
  // animation has finished (or has no frames, or composing failed).
  int NextFrame();
  // 0 finished, 1 an endless animation has just completed a pass, 2 running.
  int Status() const;
  int CurrentDelay() const;

  void SetBackgroundColor(uint32_t colour) { fBackgroundColor = colour; }
  uint32_t BackgroundColor() const { return fBackgroundColor; }
  void SetLoopCount(uint16_t count) { fLoopCount = count; }  // 0 plays forever
  uint16_t LoopCount() const { return fLoopCount; }
  int LoopsDone() const { return fLoopsDone; }
  int Current() const { return fCurrent; }
  int FrameCount() const { return static_cast<int>(fList->size()); }
  const TFrameBitmap& Frame(int index) const { return *(*fList)[index]; }
  long FrameListUseCount() const { return fList.use_count(); }
  void ClearFrames();

  // Another animation: shares its frames and takes its composed picture;
  // a plain picture is assigned as a picture.
  void Assign(const TMaskedBitmap& other) override;
  int64_t MemorySize() const override;

  // "AB", u16 frames, i32 background colour; per frame i32 left, top,
  // width, height, delay, u8 disposal, i32 memory size of its picture and
  // the picture when that is not 0. A stream without "AB" holds a plain
  // picture.
  void SaveToStream(TStream& s) const override;
  bool LoadFromStream(TStream& s) override;

 private:
  bool BuildSurfaces();
  void Dispose(const TFrameBitmap& frame);
  void RenderFrame(const TFrameBitmap& frame);
  bool TakeSurfaces();
  bool Compose(const TFrameBitmap* dispose);
  void ReadAnimation(TStream& s);

  std::shared_ptr<TFrameList> fList;
  int fCurrent = 0;
  uint32_t fBackgroundColor = kNoColour;
  uint16_t fLoopCount = 0;
  int fLoopsDone = 0;
  QImage fSavedImage, fSavedMask;  // the area under a frame of disposal 3 (on the screen)
  QPoint fSavedAt;
  // The composition surfaces: the colour canvas and, when frame 0 has a
  // mask, the mask canvas (255 transparent, 0 opaque). They are kept from
  // step to step while they hold the composed picture (fCanvasOf is its
  // image block), so a step converts nothing back.
  QImage fCanvas, fMaskCanvas;
  std::weak_ptr<TDIBInfo> fCanvasOf;
  QRect fDirty;  // what this step changed on the surfaces
  int fScreenWidth = 0, fScreenHeight = 0;
};
