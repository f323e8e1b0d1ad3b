/*
 * Holds pictures as device-independent bitmap blocks, with an optional one-bit mask and a palette,
 * and converts them to and from QImage and streams. TDIBInfo is one block: a header with its
 * colour table in Info and the pixel rows in Bits. TMaskedBitmap combines an image block and a
 * mask block, in which a set bit means transparent, and caches the merged result for drawing.
 * Copies of a picture share their blocks, so whoever writes into a block must first make sure that
 * it has no other user. SetBlocks installs new blocks and drops the cache.
 */
#include "ui/pictures/OMskdBmp.h"

#include <QPainter>
#include <cstring>
#include <new>

#include "core/ErrorRec.h"
#include "core/Streams.h"
#include "ui/pictures/ReadBitmap.h"

namespace {

// The largest pixel block we build or read (a 16384 x 16384 screen at 24 bits
// is 768 MB; nothing of ours comes near, so a block beyond this is an error).
constexpr int64_t kMaxBlockBytes = int64_t{1} << 30;
constexpr uint16_t kErrPicture = 1;  // error code of a picture that cannot be made or read

// Copies bytes in the machine's own order, whatever the alignment. The caller must make sure that
// four bytes exist at this offset.
uint32_t GetU32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

bool ValidBitCount(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24; }

// Rows are padded to a multiple of 4 bytes. Width 10 at 24 bits is 240 bits: (240 + 31) / 32 = 8
// words, so 32 bytes a row. The arithmetic is 64 bits wide so that the size limit can be tested
// before anything is cut to 32 bits.
int64_t BlockBytes(int width, int height, int bitCount) {
  return static_cast<int64_t>((static_cast<int64_t>(width) * bitCount + 31) / 32 * 4) * height;
}

// Writes the first 24 bytes only; the rest of the header keeps the zeros that Create put there.
void FillHeader(std::vector<uint8_t>& info, int width, int height, int bitCount, uint32_t imageSize) {
  PutU32(info, 0, TDIBInfo::kHeaderSize);
  PutU32(info, 4, static_cast<uint32_t>(width));
  PutU32(info, 8, static_cast<uint32_t>(height));
  PutU16(info, 12, 1);                              // planes
  PutU16(info, 14, static_cast<uint16_t>(bitCount));
  PutU32(info, 16, 0);                              // no compression
  PutU32(info, 20, imageSize);
}

}  // namespace

// ---- TDIBInfo ----

std::shared_ptr<TDIBInfo> TDIBInfo::Create(int width, int height, int bitCount, const TPalette& colours) {
  if (width <= 0 || height <= 0 || !ValidBitCount(bitCount)) {
    SetLastErr(kErrPicture, 0, "Invalid picture size");
    return nullptr;
  }
  const int64_t bytes = BlockBytes(width, height, bitCount);
  // Tested before allocating; it also keeps the size within the 32-bit field of the header.
  if (bytes > kMaxBlockBytes) {
    SetLastErr(kErrPicture, 0, "Picture too large");
    return nullptr;
  }
  try {
    auto dib = std::make_shared<TDIBInfo>();
    const int colourCount = ColourCount(bitCount);
    // The colour table follows the header directly, 4 bytes an entry in the order blue, green,
    // red, zero. Entries for which no colour was given stay black.
    dib->Info.assign(kHeaderSize + 4 * colourCount, 0);
    FillHeader(dib->Info, width, height, bitCount, static_cast<uint32_t>(bytes));
    for (int i = 0; i < colourCount && i < static_cast<int>(colours.size()); ++i) {
      uint8_t* q = dib->Info.data() + kHeaderSize + 4 * i;
      q[0] = colours[i].Blue;
      q[1] = colours[i].Green;
      q[2] = colours[i].Red;
    }
    // Zeroed pixels matter for masks: a new mask is opaque everywhere until bits are set.
    dib->Bits.assign(static_cast<size_t>(bytes), 0);
    return dib;
  } catch (const std::bad_alloc&) {
    SetLastErr(kErrPicture, 0, "Out of memory for a picture");
    return nullptr;
  }
}

// Indexed and one-bit images keep their depth and colour table; anything else becomes 24 bits.
// Alpha is not carried over, so transparency has to come from a separate mask.
std::shared_ptr<TDIBInfo> TDIBInfo::FromImage(const QImage& image) {
  if (image.isNull()) {
    SetLastErr(kErrPicture, 0, "Invalid picture size");
    return nullptr;
  }
  const int w = image.width(), h = image.height();
  if (image.format() == QImage::Format_Indexed8) {
    auto dib = Create(w, h, 8, PaletteOfImage(image));
    if (!dib) return nullptr;
    // Copied row by row with only the used bytes, so the two sides need not pad their rows alike.
    for (int y = 0; y < h; ++y) std::memcpy(dib->Row(y), image.constScanLine(y), w);
    return dib;
  }
  if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
    const QImage mono = image.convertToFormat(QImage::Format_Mono);  // most significant bit first, as stored
    auto dib = Create(w, h, 1, PaletteOfImage(mono));
    if (!dib) return nullptr;
    for (int y = 0; y < h; ++y) std::memcpy(dib->Row(y), mono.constScanLine(y), (w + 7) / 8);
    return dib;
  }
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  auto dib = Create(w, h, 24);
  if (!dib) return nullptr;
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uint8_t* dst = dib->Row(y);
    for (int x = 0; x < w; ++x) {
      dst[3 * x] = static_cast<uint8_t>(qBlue(src[x]));
      dst[3 * x + 1] = static_cast<uint8_t>(qGreen(src[x]));
      dst[3 * x + 2] = static_cast<uint8_t>(qRed(src[x]));
    }
  }
  return dib;
}

int TDIBInfo::Width() const { return Info.size() >= kHeaderSize ? static_cast<int32_t>(GetU32(Info, 4)) : 0; }
int TDIBInfo::Height() const { return Info.size() >= kHeaderSize ? static_cast<int32_t>(GetU32(Info, 8)) : 0; }
// The word at offset 12 holds the planes in its low half and the bit count in its high half:
// 0x00180001 gives 24. A cleared block has no header and reports 0 for all three values.
int TDIBInfo::BitCount() const { return Info.size() >= kHeaderSize ? (GetU32(Info, 12) >> 16) : 0; }

uint32_t TDIBInfo::TableRgb(int index) const {
  const size_t at = kHeaderSize + 4 * static_cast<size_t>(index);
  // An index beyond the table gives opaque black instead of reading past the end of Info.
  if (at + 4 > Info.size()) return 0xFF000000;
  return qRgb(Info[at + 2], Info[at + 1], Info[at]);
}

// The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is byte 1 shifted right by 5; at 4
// bits, x = 3 is the low half of byte 1. The position is not checked, so the caller must stay
// inside the picture.
uint32_t TDIBInfo::PixelRgb(int x, int y) const {
  const uint8_t* row = Row(y);
  switch (BitCount()) {
    case 1: return TableRgb((row[x / 8] >> (7 - x % 8)) & 1);
    case 4: return TableRgb((row[x / 2] >> (x % 2 ? 0 : 4)) & 15);
    case 8: return TableRgb(row[x]);
    default: return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
}

QImage TDIBInfo::ToImage() const {
  const int w = Width(), h = Height();
  QImage out(w, h, QImage::Format_RGB32);
  if (out.isNull()) return out;
  const int bits = BitCount();
  QRgb table[256];
  // The colours are looked up once here, so the 8-bit loop needs only an array access for each
  // pixel. Depths 1 and 4 go through PixelRgb instead.
  for (int i = 0; i < ColourCount(bits) && i < 256; ++i) table[i] = TableRgb(i);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = Row(y);
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    if (bits == 24) {
      for (int x = 0; x < w; ++x) dst[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    } else if (bits == 8) {
      for (int x = 0; x < w; ++x) dst[x] = table[row[x]];
    } else {
      for (int x = 0; x < w; ++x) dst[x] = PixelRgb(x, y);
    }
  }
  return out;
}

void TDIBInfo::Clear() {
  Info.clear();
  Bits.clear();
}

// Copies the bytes, so the two blocks are independent afterwards; TMaskedBitmap::Assign shares
// blocks instead.
void TDIBInfo::Assign(const TDIBInfo& other) {
  Info = other.Info;
  Bits = other.Bits;
}

void TDIBInfo::SaveToStream(TStream& s) const {
  WriteU32(s, static_cast<uint32_t>(Info.size()));
  WriteBuffer(s, Info.data(), Info.size());
  WriteU32(s, static_cast<uint32_t>(Bits.size()));
  WriteBuffer(s, Bits.data(), Bits.size());
}

// Width and height come from the enclosing picture record, and the block's own header must agree
// with them. On a mismatch it throws and may leave the block partly filled, so callers have to
// discard it.
void TDIBInfo::LoadFromStream(TStream& s, int width, int height) {
  Clear();
  const uint32_t infoSize = ReadU32(s);
  // At least a full header is required before BitCount and the other accessors can read from it.
  // The 1024 extra bytes are room for 256 colours of 4 bytes.
  if (infoSize < kHeaderSize || infoSize > kHeaderSize + 1024 || infoSize > s.Remaining())
    throw EStreamError("bad picture header size");
  Info.resize(infoSize);
  ReadBuffer(s, Info.data(), infoSize);
  const int bits = BitCount();
  if (GetU32(Info, 0) != kHeaderSize || Width() != width || Height() != height || (GetU32(Info, 12) & 0xFFFF) != 1 ||
      !ValidBitCount(bits) || GetU32(Info, 16) != 0 || infoSize != kHeaderSize + 4u * ColourCount(bits))
    throw EStreamError("picture header does not fit the picture");
  const uint32_t bitsSize = ReadU32(s);
  // The size must be exactly what the dimensions need and must still be present in the stream, so
  // a false size causes no large allocation.
  if (bitsSize != BlockBytes(width, height, bits) || bitsSize > s.Remaining())
    throw EStreamError("bad picture pixel size");
  Bits.resize(bitsSize);
  ReadBuffer(s, Bits.data(), bitsSize);
}

// ---- TMaskedBitmap ----

TPalette PaletteOfImage(const QImage& image) {
  TPalette palette;
  for (QRgb c : image.colorTable())
    palette.push_back({static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c)), 0});
  return palette;
}

// White mask pixels become set bits, meaning transparent; other colours stay opaque, as does any
// part of the image that a smaller mask does not cover. A null image is accepted and leaves the
// picture empty, whereas a block that cannot be made returns false.
bool TMaskedBitmap::SetBitmaps(const QImage& image, const QImage& mask) {
  Clear();
  if (image.isNull()) return true;
  auto img = TDIBInfo::FromImage(image);
  if (!img) return false;
  std::shared_ptr<TDIBInfo> msk;
  if (!mask.isNull()) {
    msk = TDIBInfo::CreateMask(image.width(), image.height());
    if (!msk) return false;
    const int w = std::min(image.width(), mask.width()), h = std::min(image.height(), mask.height());
    // If the mask is already one bit deep with black as 0 and white as 1, whole rows can be copied
    // instead of testing each pixel.
    const bool sameLayout = mask.format() == QImage::Format_Mono && w == image.width() &&
                            mask.colorTable() == QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)};
    for (int y = 0; y < h; ++y) {
      uint8_t* row = msk->Row(y);
      if (sameLayout) {
        // Bits already in the stored order; the bits past the width stay 0.
        std::memcpy(row, mask.constScanLine(y), (w + 7) / 8);
        // For width 10 two bits of the last byte are used: 0xFF00 >> 2 is 0x3FC0, whose low byte
        // 0xC0 keeps just those two.
        if (w % 8) row[w / 8] &= static_cast<uint8_t>(0xFF00 >> (w % 8));
        continue;
      }
      for (int x = 0; x < w; ++x)
        if ((mask.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) row[x / 8] |= 0x80 >> (x % 8);
    }
  }
  SetBlocks(std::move(img), std::move(msk), image.width(), image.height());
  // Has to follow SetBlocks, which clears the palette.
  if (image.format() == QImage::Format_Indexed8) fPalette = PaletteOfImage(image);
  return true;
}

// The blocks are passed by value, so they survive Clear even when they are this picture's own. The
// palette is lost, and callers that need it must set it again. Without an image the mask is
// ignored as well.
void TMaskedBitmap::SetBlocks(std::shared_ptr<TDIBInfo> image, std::shared_ptr<TDIBInfo> mask, int width, int height) {
  Clear();
  if (!image) return;
  fImage = std::move(image);
  fMask = std::move(mask);
  fWidth = width;
  fHeight = height;
}

void TMaskedBitmap::Clear() {
  fImage.reset();
  fMask.reset();
  fPalette.reset();
  fWidth = fHeight = 0;
  // The cache was made from the old blocks and would otherwise still be drawn.
  fDrawCache = QImage();
}

// Only references are copied, so both pictures use the same pixels until one of them receives new
// blocks.
void TMaskedBitmap::Assign(const TMaskedBitmap& other) {
  if (&other == this) return;
  Clear();
  fImage = other.fImage;
  fMask = other.fMask;
  fWidth = other.fWidth;
  fHeight = other.fHeight;
  fPalette = other.fPalette;
  fDrawCache = other.fDrawCache;
}

QImage TMaskedBitmap::ToImage() const {
  if (!fImage) return QImage();
  if (!fDrawCache.isNull()) return fDrawCache;
  // The block has no alpha, so the conversion makes every pixel opaque; the mask then sets its
  // pixels to 0, which is fully transparent in the premultiplied format.
  QImage out = fImage->ToImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (fMask && !out.isNull()) {
    const int h = std::min(out.height(), fMask->Height()), w = std::min(out.width(), fMask->Width());
    for (int y = 0; y < h; ++y) {
      const uint8_t* m = fMask->Row(y);
      auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < w; ++x)
        if (m[x / 8] & (0x80 >> (x % 8))) p[x] = 0;
    }
  }
  fDrawCache = out;
  return out;
}

void TMaskedBitmap::Draw(QPainter& painter, QPainter* maskTarget, const QRect& target, bool transparent) const {
  if (!fImage) return;
  // A picture without a mask is drawn opaque, and the mask target is left untouched.
  if (!fMask) {
    painter.drawImage(target, fImage->ToImage());
    return;
  }
  // White shows through wherever the mask makes the picture transparent.
  if (!transparent) painter.fillRect(target, Qt::white);
  painter.drawImage(target, ToImage());
  if (transparent && maskTarget) {
    // Black where the picture is opaque: the mask target collects the opaque area.
    QImage opaque = ToImage();
    // Writing through scanLine detaches this copy, so the cached image keeps its colours. Opaque
    // black is not 0 either, since its alpha is 255, and so it counts as opaque.
    for (int y = 0; y < opaque.height(); ++y) {
      auto* p = reinterpret_cast<QRgb*>(opaque.scanLine(y));
      for (int x = 0; x < opaque.width(); ++x)
        if (p[x]) p[x] = 0xFF000000;
    }
    maskTarget->drawImage(target, opaque);
  }
}

// Draws colours and mask as two separate opaque images with the same composition mode, without
// applying the mask to the colours. Each painter gets its previous mode back, because it belongs
// to the caller.
void TMaskedBitmap::StretchPart(const QRect& source, QPainter& target, QPainter* maskTarget,
                                const QRect& destination, QPainter::CompositionMode mode) const {
  if (!fImage) return;
  const QPainter::CompositionMode before = target.compositionMode();
  target.setCompositionMode(mode);
  target.drawImage(destination, fImage->ToImage(), source);
  target.setCompositionMode(before);
  if (!fMask || !maskTarget) return;
  const QPainter::CompositionMode maskBefore = maskTarget->compositionMode();
  maskTarget->setCompositionMode(mode);
  maskTarget->drawImage(destination, fMask->ToImage(), source);
  maskTarget->setCompositionMode(maskBefore);
}

// An empty mask name means a picture without a mask. A named one that cannot be read fails the
// whole load, and the picture stays empty.
bool TMaskedBitmap::LoadFromResourceName(const std::string& image, const std::string& mask) {
  Clear();
  const auto read = [](const std::string& name, QImage& into) {
    into = ReadBitmap(QString::fromStdString(":/bitmaps/" + name + ".bmp"));
    if (!into.isNull()) return true;
    SetLastErr(kErrPicture, 0, "The picture resource \"" + name + "\" cannot be read");
    return false;
  };
  QImage pixels, maskPixels;
  if (!read(image, pixels) || (!mask.empty() && !read(mask, maskPixels))) return false;
  return SetBitmaps(pixels, maskPixels);
}

int64_t TMaskedBitmap::MemorySize() const {
  return (fImage ? fImage->Size() : 0) + (fMask ? fMask->Size() : 0);
}

// An empty picture is just two zeros. Otherwise the size is followed by the image block, a mask
// flag, the mask if there is one, and the palette record.
void TMaskedBitmap::WritePicture(TStream& s) const {
  // A picture without pixels reads back only as an empty one.
  const bool whole = fImage && fWidth && fHeight;
  WriteI32(s, whole ? fWidth : 0);
  WriteI32(s, whole ? fHeight : 0);
  if (!whole) return;
  fImage->SaveToStream(s);
  WriteU8(s, fMask ? 1 : 0);
  if (fMask) fMask->SaveToStream(s);
  // The record has a fixed size whatever the number of colours, and unused entries are zero.
  // Version and count take 4 bytes, so entry 3 starts at byte 16.
  uint8_t record[kPaletteRecordSize] = {};
  const uint16_t count = fPalette ? static_cast<uint16_t>(std::min<size_t>(fPalette->size(), 256)) : 0;
  std::memcpy(record, &kPaletteVersion, 2);
  std::memcpy(record + 2, &count, 2);
  for (int i = 0; i < count; ++i) {
    const TPaletteEntry& e = (*fPalette)[i];
    uint8_t* q = record + 4 + 4 * i;
    q[0] = e.Red, q[1] = e.Green, q[2] = e.Blue, q[3] = e.Flags;
  }
  WriteBuffer(s, record, sizeof record);
}

// Errors are thrown, so that TAniBitmap can read frames through this method and handle a failure
// once for the whole animation. The new blocks stay in local variables until everything has been
// checked, so an exception leaves the picture empty.
void TMaskedBitmap::ReadPicture(TStream& s) {
  Clear();
  const int32_t width = ReadI32(s), height = ReadI32(s);
  // Only a size of 0 by 0 means an empty picture; a single zero is an error.
  if (width == 0 && height == 0) return;
  if (width <= 0 || height <= 0) throw EStreamError("bad picture size");
  auto image = std::make_shared<TDIBInfo>();
  image->LoadFromStream(s, width, height);
  std::shared_ptr<TDIBInfo> mask;
  const uint8_t hasMask = ReadU8(s);
  if (hasMask > 1) throw EStreamError("bad mask flag");
  if (hasMask) {
    mask = std::make_shared<TDIBInfo>();
    mask->LoadFromStream(s, width, height);
    if (mask->BitCount() != 1) throw EStreamError("mask is not one bit deep");
  }
  uint8_t record[kPaletteRecordSize];
  ReadBuffer(s, record, sizeof record);
  uint16_t count;
  std::memcpy(&count, record + 2, 2);
  // Checked before the loop below, which would otherwise read beyond the record.
  if (count > 256) throw EStreamError("bad palette size");
  SetBlocks(std::move(image), std::move(mask), width, height);
  if (count) {
    TPalette palette(count);
    for (int i = 0; i < count; ++i) {
      const uint8_t* q = record + 4 + 4 * i;
      palette[i] = {q[0], q[1], q[2], q[3]};
    }
    fPalette = std::move(palette);
  }
}

void TMaskedBitmap::SaveToStream(TStream& s) const { WritePicture(s); }

// Turns the exceptions of ReadPicture into false and an error record. The stream is not moved back
// after a failure.
bool TMaskedBitmap::LoadFromStream(TStream& s) {
  try {
    ReadPicture(s);
    return true;
  } catch (const EStreamError& e) {
    Clear();
    SetLastErr(kErrPicture, 0, std::string("Invalid picture stream: ") + e.what());
    return false;
  } catch (const std::bad_alloc&) {
    Clear();
    SetLastErr(kErrPicture, 0, "Out of memory for a picture");
    return false;
  }
}
