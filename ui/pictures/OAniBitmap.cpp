/*
 * Composes GIF-style frames into one current picture, and stores or reloads the whole animation.
 * Compose performs each step: BuildSurfaces provides the working canvases, Dispose undoes the
 * frame shown before, RenderFrame paints the current one, and TakeSurfaces turns the result into
 * the inherited image and mask. The order matters, because disposal uses the pixels saved when the
 * old frame was painted, and painting the new frame may overwrite that copy. Frame lists and pixel
 * blocks can be shared between animations, so use counts decide whether either is extended or
 * rewritten in place.
 */
#include "ui/pictures/OAniBitmap.h"

#include <algorithm>
#include <cstring>

#include "core/ErrorRec.h"
#include "core/Streams.h"
#include "ui/pictures/BgrColour.h"

namespace {

constexpr uint16_t kAnimationTag = 0x4241;  // "AB"
constexpr uint16_t kErrAnimation = 1;
// The fixed part of one frame in the stream.
constexpr int64_t kFrameRecordBytes = 5 * 4 + 1 + 4;
// The largest screen an animation composes (the GIF reader's bound).
constexpr int kMaxScreenSide = 16384;

QRgb ColourRgb(uint32_t colour) { return QColorFromBgr(colour).rgb(); }

// QRect counts its right and bottom edges as inside: Left 10 with Width 4 covers columns 10 to 13.
// The loops over such areas therefore run with <=, and an empty rectangle gives them no pass.
QRect FrameRect(const TFrameBitmap& f) { return QRect(f.Left, f.Top, f.Width, f.Height); }

}  // namespace

// For a = {A, B, C} and b = {C, A}: A is common, so C moves into its place in a; C is common too,
// so B moves up; B has no partner and stays. The result is A, C, B. The order within the
// remainders can therefore change. If either palette is missing, the other is returned uncut,
// without the limit of 256 entries.
std::optional<TPalette> MergePalettes(const std::optional<TPalette>& a, const std::optional<TPalette>& b) {
  if (!a) return b;
  if (!b) return a;
  TPalette restA(a->begin(), a->begin() + std::min<size_t>(a->size(), 256));
  TPalette restB(b->begin(), b->begin() + std::min<size_t>(b->size(), 256));
  TPalette merged;
  // A common entry leaves both lists; the last entry takes its place and is
  // examined next.
  size_t i = 0;
  while (i < restA.size()) {
    auto j = std::find(restB.begin(), restB.end(), restA[i]);
    if (j == restB.end()) {
      ++i;
      continue;
    }
    merged.push_back(restA[i]);
    *j = restB.back();
    restB.pop_back();
    restA[i] = restA.back();
    restA.pop_back();
  }
  if (merged.size() + restA.size() + restB.size() <= 256) {
    merged.insert(merged.end(), restA.begin(), restA.end());
    merged.insert(merged.end(), restB.begin(), restB.end());
  }
  return merged;
}

TAniBitmap::TAniBitmap() : fList(std::make_shared<TFrameList>()) {}
TAniBitmap::~TAniBitmap() = default;

void TAniBitmap::SetSize(int width, int height) {
  fScreenWidth = width;
  fScreenHeight = height;
}

bool TAniBitmap::BuildSurfaces() {
  const auto& image = TMaskedBitmap::Image();
  // The canvases are reused only while the block they were last written to is still the current
  // image. Once another picture has been assigned or loaded, the weak pointer no longer matches
  // and they are rebuilt.
  if (image && fCanvasOf.lock() == image && fCanvas.size() == QSize(fScreenWidth, fScreenHeight)) return true;
  fCanvasOf.reset();
  if (fScreenWidth <= 0 || fScreenHeight <= 0 || fList->empty()) return false;
  const TFrameBitmap& first = *fList->front();
  fMaskCanvas = QImage();
  if (first.Bitmap && first.Bitmap->HasMask()) {
    fMaskCanvas = QImage(fScreenWidth, fScreenHeight, QImage::Format_Grayscale8);
    if (fMaskCanvas.isNull()) return false;
    // The mask starts fully transparent; RenderFrame sets it to 0 wherever it paints a pixel.
    fMaskCanvas.fill(255);
  }
  // Continue from the picture composed so far.
  if (image && image->Width() == fScreenWidth && image->Height() == fScreenHeight) {
    fCanvas = image->ToImage();
    const auto& mask = TMaskedBitmap::Mask();
    if (!fMaskCanvas.isNull() && mask) {
      for (int y = 0; y < fScreenHeight; ++y) {
        const uint8_t* m = mask->Row(y);
        uint8_t* d = fMaskCanvas.scanLine(y);
        for (int x = 0; x < fScreenWidth; ++x) d[x] = (m[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
      }
    }
    return !fCanvas.isNull();
  }
  fCanvas = QImage(fScreenWidth, fScreenHeight, QImage::Format_RGB32);
  if (fCanvas.isNull()) return false;
  const QRect whole(0, 0, fScreenWidth, fScreenHeight);
  if (FrameRect(first) != whole) {
    // The margins around frame 0 show the background colour.
    fCanvas.fill(ColourRgb(fBackgroundColor));
    const QRect inner = FrameRect(first).intersected(whole);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
      std::fill_n(reinterpret_cast<QRgb*>(fCanvas.scanLine(y)) + inner.left(), inner.width(), qRgb(255, 255, 255));
  } else {
    fCanvas.fill(qRgb(255, 255, 255));
  }
  return true;
}

void TAniBitmap::Dispose(const TFrameBitmap& frame) {
  const QRect rect = FrameRect(frame);
  // A frame that stays on the screen changes nothing here, so only disposals 2 and 3 widen the
  // area that TakeSurfaces has to rewrite.
  if (frame.Disposal == 2 || frame.Disposal == 3) fDirty |= rect.intersected(fCanvas.rect());
  if (frame.Disposal == 2) {
    const QRect area = rect.intersected(fCanvas.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
      std::fill_n(reinterpret_cast<QRgb*>(fCanvas.scanLine(y)) + area.left(), area.width(), ColourRgb(fBackgroundColor));
      if (!fMaskCanvas.isNull()) std::memset(fMaskCanvas.scanLine(y) + area.left(), 255, area.width());
    }
  } else if (frame.Disposal == 3) {
    auto restore = [this](QImage& target, const QImage& saved) {
      if (target.isNull() || saved.isNull()) return;
      const QRect area = QRect(fSavedAt, saved.size()).intersected(target.rect());
      // The colour canvas has 4 bytes a pixel and the mask canvas 1, so one routine can restore
      // both.
      const int bytes = target.depth() / 8;
      for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(target.scanLine(y) + area.left() * bytes,
                    saved.constScanLine(y - fSavedAt.y()) + (area.left() - fSavedAt.x()) * bytes, area.width() * bytes);
    };
    restore(fCanvas, fSavedImage);
    restore(fMaskCanvas, fSavedMask);
    fSavedImage = fSavedMask = QImage();
  }
}

void TAniBitmap::RenderFrame(const TFrameBitmap& frame) {
  if (frame.Disposal == 3) {
    // Only what lies on the screen is saved.
    const QRect area = FrameRect(frame).intersected(fCanvas.rect());
    // The copy must be taken before the frame is painted. Dispose puts it back in the next step,
    // so the position is kept with it.
    fSavedAt = area.topLeft();
    fSavedImage = fCanvas.copy(area);
    fSavedMask = fMaskCanvas.isNull() ? QImage() : fMaskCanvas.copy(area);
  }
  const TMaskedBitmap* picture = frame.Bitmap.get();
  const QRect area = FrameRect(frame).intersected(fCanvas.rect());
  if (!picture || picture->IsEmpty() || area.isEmpty()) return;
  fDirty |= area;
  // Premultiplied, alpha 0 where the frame is transparent (kept by the picture).
  const QImage pixels = picture->ToImage();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const int sy = y - frame.Top;
    // The frame's rectangle and its picture carry separate sizes in a stream, so the rectangle can
    // be the larger one.
    if (sy >= pixels.height()) break;
    const auto* src = reinterpret_cast<const QRgb*>(pixels.constScanLine(sy));
    auto* dst = reinterpret_cast<QRgb*>(fCanvas.scanLine(y));
    uint8_t* md = fMaskCanvas.isNull() ? nullptr : fMaskCanvas.scanLine(y);
    for (int x = area.left(); x <= area.right(); ++x) {
      const int sx = x - frame.Left;
      if (sx >= pixels.width()) break;
      if (qAlpha(src[sx]) == 0) continue;  // transparent: keep what is there
      // A picture's alpha is either 0 or 255, so copying the pixel gives the same result as
      // blending it.
      dst[x] = src[sx];
      // A frame without a mask is opaque everywhere, so it clears the
      // transparency under it too.
      if (md) md[x] = 0;
    }
  }
}

// The surfaces become the composed picture. Blocks that nobody else shares
// are rewritten in place, only where this step changed the surfaces; new
// blocks are written whole.
bool TAniBitmap::TakeSurfaces() {
  std::shared_ptr<TDIBInfo> image = TMaskedBitmap::Image();
  std::shared_ptr<TDIBInfo> mask = TMaskedBitmap::Mask();
  auto reusable = [this](const std::shared_ptr<TDIBInfo>& block, int bits) {
    // Two owners are expected: the inherited member and the local variable in this method. A third
    // means another picture shows the same block, and writing into it would change that picture
    // too.
    return block && block.use_count() == 2 && block->Width() == fScreenWidth && block->Height() == fScreenHeight &&
           block->BitCount() == bits;
  };
  const QRect whole(0, 0, fScreenWidth, fScreenHeight);
  const bool composedHere = fCanvasOf.lock() == image;
  // Image and mask are judged separately: one may be rewritten in the changed area while the other
  // is created anew and filled whole. If nothing changed, the empty rectangle makes the loops
  // below do nothing.
  QRect imageArea = fDirty, maskArea = fDirty;
  if (!composedHere || !reusable(image, 24)) {
    image = TDIBInfo::Create(fScreenWidth, fScreenHeight, 24);
    imageArea = whole;
  }
  if (!image) return false;
  if (fMaskCanvas.isNull()) {
    mask.reset();
  } else if (!composedHere || !reusable(mask, 1)) {
    mask = TDIBInfo::CreateMask(fScreenWidth, fScreenHeight);
    if (!mask) return false;
    maskArea = whole;
  }
  for (int y = imageArea.top(); y <= imageArea.bottom(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(fCanvas.constScanLine(y));
    uint8_t* dst = image->Row(y) + 3 * imageArea.left();
    for (int x = imageArea.left(); x <= imageArea.right(); ++x, dst += 3) {
      dst[0] = static_cast<uint8_t>(qBlue(src[x]));
      dst[1] = static_cast<uint8_t>(qGreen(src[x]));
      dst[2] = static_cast<uint8_t>(qRed(src[x]));
    }
  }
  if (mask) {
    for (int y = maskArea.top(); y <= maskArea.bottom(); ++y) {
      const uint8_t* m = fMaskCanvas.constScanLine(y);
      uint8_t* row = mask->Row(y);
      // One bit per pixel, leftmost in the highest bit: x = 10 is byte 1, bit 0x20. Both values
      // are written, because a reused block still holds the previous step.
      for (int x = maskArea.left(); x <= maskArea.right(); ++x) {
        if (m[x])
          row[x / 8] |= 0x80 >> (x % 8);
        else
          row[x / 8] &= ~(0x80 >> (x % 8));
      }
    }
  }
  // SetBlocks clears the palette along with the old blocks, so it is copied first and set again
  // afterwards.
  const std::optional<TPalette> palette = Palette();
  // Must precede the call below, which moves the pointer away.
  fCanvasOf = image;
  SetBlocks(std::move(image), std::move(mask), fScreenWidth, fScreenHeight);
  SetPalette(palette);
  return true;
}

// The caller passes the frame that was on the screen, or null when there is nothing to dispose of.
// fCurrent must already name the frame to paint.
bool TAniBitmap::Compose(const TFrameBitmap* dispose) {
  if (!BuildSurfaces()) return false;
  fDirty = QRect();
  if (dispose) Dispose(*dispose);
  RenderFrame(*(*fList)[fCurrent]);
  if (TakeSurfaces()) return true;
  // The canvases already hold this step while the inherited picture still shows the previous one.
  // Dropping them makes the next step start again from that picture.
  fCanvasOf.reset();
  fCanvas = fMaskCanvas = QImage();
  return false;
}

bool TAniBitmap::AddFrame(std::unique_ptr<TMaskedBitmap> picture, int left, int top, int delay, uint8_t disposal,
                          bool backgroundTransparent) {
  if (fList.use_count() > 1) {
    // Another animation holds these frames: continue on a list of our own.
    fList = std::make_shared<TFrameList>();
    fCurrent = 0;
  }
  auto frame = std::make_unique<TFrameBitmap>();
  frame->Left = left;
  frame->Top = top;
  frame->Width = picture ? picture->Width() : 0;
  frame->Height = picture ? picture->Height() : 0;
  frame->Delay = delay;
  frame->Disposal = disposal;
  frame->BackgroundTransparent = backgroundTransparent;
  // The palette has to be merged before the picture is moved into the frame.
  if (picture) SetPalette(MergePalettes(Palette(), picture->Palette()));
  frame->Bitmap = std::move(picture);
  fList->push_back(std::move(frame));
  if (fList->size() > 1) return true;
  // Without a screen size, frame 0 sets it, offset included: left 4 and width 20 give a screen 24
  // wide. Later frames are only stored here and are composed when NextFrame reaches them. If
  // composing fails, the frame nevertheless remains in the list.
  if (fScreenWidth <= 0 || fScreenHeight <= 0) SetSize(left + fList->front()->Width, top + fList->front()->Height);
  return Compose(nullptr);
}

int TAniBitmap::NextFrame() {
  const int last = FrameCount() - 1;
  if (last < 0) return -1;
  // The loop count is the number of full passes. With count 2 and three frames the order is 0, 1,
  // 2, 0, 1, 2: the wrap sets fLoopsDone to 1, and on the last frame 1 + 1 equals the count, so
  // the picture stays there.
  if (fLoopCount != 0 && fLoopsDone + 1 == fLoopCount && fCurrent == last) return -1;
  // Taken before fCurrent moves, since Compose has to dispose of the frame that is on the screen
  // now.
  const TFrameBitmap* shown = (*fList)[fCurrent].get();
  if (++fCurrent > last) {
    fCurrent = 0;
    if (fLoopCount != 0) ++fLoopsDone;
  }
  if (!Compose(shown)) return -1;
  return CurrentDelay();
}

int TAniBitmap::Status() const {
  const int last = FrameCount() - 1;
  if (last < 0) return 0;
  if (fLoopCount != 0 && fLoopsDone == fLoopCount - 1 && fCurrent == last) return 0;
  // With a loop count set, the last frame of an earlier pass still counts as running; only an
  // endless animation reports the end of a pass.
  if (fCurrent < last || fLoopCount != 0) return 2;
  return 1;
}

int TAniBitmap::CurrentDelay() const { return fList->empty() ? 0 : (*fList)[fCurrent]->Delay; }

void TAniBitmap::ClearFrames() {
  // A new list is made instead of emptying the old one, which other animations may still use.
  // Screen size, background colour and loop count are left as they are.
  fList = std::make_shared<TFrameList>();
  fCurrent = 0;
  fLoopsDone = 0;
  fSavedImage = fSavedMask = QImage();
  fCanvasOf.reset();
  fCanvas = fMaskCanvas = QImage();
}

// ClearFrames also drops the canvases, and the inherited Assign then shares the other picture's
// blocks. The next step therefore rebuilds the canvases from that picture and writes new blocks,
// so the source keeps its own picture. The saved area is copied too, because disposing of a frame
// with disposal 3 needs it.
void TAniBitmap::Assign(const TMaskedBitmap& other) {
  if (&other == this) return;
  const auto* ani = dynamic_cast<const TAniBitmap*>(&other);
  ClearFrames();
  if (ani) {
    fList = ani->fList;
    fBackgroundColor = ani->fBackgroundColor;
    fLoopCount = ani->fLoopCount;
    fSavedAt = ani->fSavedAt;
    fSavedImage = ani->fSavedImage.copy();
    fSavedMask = ani->fSavedMask.copy();
    fScreenWidth = ani->fScreenWidth;
    fScreenHeight = ani->fScreenHeight;
  } else {
    fScreenWidth = other.Width();
    fScreenHeight = other.Height();
  }
  TMaskedBitmap::Assign(other);
}

// Shared frames are counted in full for each animation that holds them.
int64_t TAniBitmap::MemorySize() const {
  int64_t size = TMaskedBitmap::MemorySize();
  for (const auto& f : *fList)
    if (f->Bitmap) size += f->Bitmap->MemorySize();
  return size;
}

void TAniBitmap::SaveToStream(TStream& s) const {
  WriteU16(s, kAnimationTag);
  // The count is capped at 65535 to fit its field, and the loop below stops at the same limit so
  // that both agree.
  WriteU16(s, static_cast<uint16_t>(std::min<size_t>(fList->size(), 0xFFFF)));
  WriteI32(s, static_cast<int32_t>(fBackgroundColor));
  for (size_t i = 0; i < fList->size() && i < 0xFFFF; ++i) {
    const TFrameBitmap& f = *(*fList)[i];
    for (int v : {f.Left, f.Top, f.Width, f.Height, f.Delay}) WriteI32(s, v);
    WriteU8(s, f.Disposal);
    const bool hasPicture = f.Bitmap && !f.Bitmap->IsEmpty();
    // At least 1 says "a picture follows" even where its size would not fit.
    WriteI32(s, hasPicture ? static_cast<int32_t>(std::clamp<int64_t>(f.Bitmap->MemorySize(), 1, INT32_MAX)) : 0);
    if (hasPicture) f.Bitmap->SaveToStream(s);
  }
}

void TAniBitmap::ReadAnimation(TStream& s) {
  int64_t pixelBytes = 0;  // of the frames' pictures
  const uint16_t count = ReadU16(s);
  // Each frame takes at least 25 bytes, and the background colour takes 4 before them. A count of
  // 1000 thus needs 25004 bytes to follow, which is checked before any frame is allocated.
  if (count * kFrameRecordBytes > s.Remaining() - 4) throw EStreamError("more frames than bytes");
  fBackgroundColor = static_cast<uint32_t>(ReadI32(s));
  for (int i = 0; i < count; ++i) {
    auto frame = std::make_unique<TFrameBitmap>();
    frame->Left = ReadI32(s);
    frame->Top = ReadI32(s);
    frame->Width = ReadI32(s);
    frame->Height = ReadI32(s);
    frame->Delay = ReadI32(s);
    frame->Disposal = ReadU8(s);
    // Frames lie where a GIF can put them (16-bit positions) on a screen we compose.
    if (frame->Left < 0 || frame->Left > 0xFFFF || frame->Top < 0 || frame->Top > 0xFFFF || frame->Width < 0 ||
        frame->Width > kMaxScreenSide || frame->Height < 0 || frame->Height > kMaxScreenSide)
      throw EStreamError("bad frame rectangle");
    // The stored size only tells whether a picture follows; its value is not used for reading.
    if (ReadI32(s) >= 1) {
      frame->Bitmap = std::make_unique<TMaskedBitmap>();
      // ReadPicture throws where LoadFromStream would return false, so an error in one frame ends
      // the whole load.
      frame->Bitmap->ReadPicture(s);
      pixelBytes += frame->Bitmap->IsEmpty() ? 0 : static_cast<int64_t>(frame->Bitmap->Image()->Bits.size());
    }
    fList->push_back(std::move(frame));
  }
  // A count of 0 is valid and gives an animation without frames.
  if (fList->empty()) return;
  const TFrameBitmap& first = *fList->front();
  // The screen comes from frame 0; it is composed in full, so it must stay
  // within what the stream's own pictures could fill (a bound that holds
  // again when the animation is written and read back).
  const int64_t pixels = int64_t{first.Width} * first.Height;
  // A 100 x 100 picture at 24 bits has 30000 bytes and allows 1985536 screen pixels. Without any
  // picture data the limit is 65536, for example 256 x 256.
  if (first.Width > kMaxScreenSide || first.Height > kMaxScreenSide || pixels > 64 * pixelBytes + 65536)
    throw EStreamError("animation screen too large");
  SetSize(first.Width, first.Height);
  // A frame 0 without area loads successfully but leaves nothing composed.
  if (pixels > 0 && !Compose(nullptr)) throw EStreamError("cannot compose the first frame");
}

// Old contents are dropped first, so a failed load leaves an empty animation rather than the
// previous one. The first two bytes choose the format; without the tag the position goes back to
// the start, because they belong to a plain picture. Both kinds of exception end here as an error
// record and false.
bool TAniBitmap::LoadFromStream(TStream& s) {
  Clear();
  ClearFrames();
  fBackgroundColor = kNoColour;
  SetSize(0, 0);
  const int64_t start = s.Position();
  try {
    if (s.Remaining() >= 2 && ReadU16(s) == kAnimationTag) {
      ReadAnimation(s);
    } else {
      s.SetPosition(start);
      ReadPicture(s);
      SetSize(TMaskedBitmap::Image() ? Image()->Width() : 0, TMaskedBitmap::Image() ? Image()->Height() : 0);
    }
    return true;
  } catch (const EStreamError& e) {
    Clear();
    ClearFrames();
    SetSize(0, 0);
    SetLastErr(kErrAnimation, 0, std::string("Invalid animation stream: ") + e.what());
    return false;
  } catch (const std::bad_alloc&) {
    Clear();
    ClearFrames();
    SetSize(0, 0);
    SetLastErr(kErrAnimation, 0, "Out of memory for an animation");
    return false;
  }
}
