// Masked pictures: device-independent pixels with an optional one-bit
// transparency mask and a palette of their own.
//
// Pixel blocks (TDIBInfo) keep the stored layout: a 40-byte information
// header followed by the colour table its bit count needs (2, 16 or 256
// entries of blue, green, red, 0; none for 24 bits), and the pixel rows
// bottom-up, each padded to a multiple of 4 bytes. Pictures of 16 and 32 bits
// are held as 24. Pictures share blocks (Assign) and a block lives as long as
// any picture holds it; a shared block never changes (only an animation
// rewrites its composed blocks, and only while nobody shares them).
//
// The mask has one bit per pixel: 1 (white) where the picture is
// transparent, 0 (black) where it is opaque.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TStream;

struct TPaletteEntry {
  uint8_t Red = 0, Green = 0, Blue = 0, Flags = 0;
  bool operator==(const TPaletteEntry&) const = default;
};
using TPalette = std::vector<TPaletteEntry>;  // at most 256 entries

// The stored palette record: u16 version 0x300, u16 entries, 256 entries.
constexpr int kPaletteRecordSize = 1028;
constexpr uint16_t kPaletteVersion = 0x300;

class TDIBInfo {
 public:
  static constexpr int kHeaderSize = 40;

  // A block of the given size and bit count (1, 4, 8 or 24) with zeroed
  // pixels; the colour table, when the bit count needs one, is filled from
  // `colours` (missing entries black). Null when the memory cannot be had.
  static std::shared_ptr<TDIBInfo> Create(int width, int height, int bitCount, const TPalette& colours = {});
  // A one-bit mask block, all 0 (opaque); its colours black and white.
  static std::shared_ptr<TDIBInfo> CreateMask(int width, int height) {
    return Create(width, height, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
  }
  // The pixels of an image: indexed images keep 8 bits and their colour
  // table, one-bit images 1 bit, everything else becomes 24 bits.
  static std::shared_ptr<TDIBInfo> FromImage(const QImage& image);

  int InfoSize() const { return static_cast<int>(Info.size()); }
  int64_t Size() const { return Bits.empty() ? 0 : InfoSize() + static_cast<int64_t>(Bits.size()); }
  int Width() const;
  int Height() const;
  int BitCount() const;
  int RowBytes() const { return RowBytesFor(Width(), BitCount()); }
  static int RowBytesFor(int width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }
  static int ColourCount(int bitCount) { return bitCount <= 8 ? 1 << bitCount : 0; }

  // Row y counted from the top of the picture.
  uint8_t* Row(int y) { return Bits.data() + static_cast<size_t>(Height() - 1 - y) * RowBytes(); }
  const uint8_t* Row(int y) const { return Bits.data() + static_cast<size_t>(Height() - 1 - y) * RowBytes(); }
  // The colour of a pixel as 0xFFRRGGBB.
  uint32_t PixelRgb(int x, int y) const;
  // The whole block as a 32-bit RGB image.
  QImage ToImage() const;

  void Clear();
  void Assign(const TDIBInfo& other);
  // u32 InfoSize, Info, u32 size of Bits, Bits.
  void SaveToStream(TStream& s) const;
  // Reads a block of the given size; throws EStreamError when the header
  // does not agree with its bit count and dimensions or the lengths do not
  // fit the bytes left.
  void LoadFromStream(TStream& s, int width, int height);

  std::vector<uint8_t> Info;  // header and colour table
  std::vector<uint8_t> Bits;  // rows, bottom-up

 private:
  uint32_t TableRgb(int index) const;
};

class TMaskedBitmap {
 public:
  TMaskedBitmap() = default;
  virtual ~TMaskedBitmap() = default;
  TMaskedBitmap(const TMaskedBitmap&) = delete;
  TMaskedBitmap& operator=(const TMaskedBitmap&) = delete;

  // Takes size and palette (an indexed image's colour table) from `image`
  // and its pixels; the mask, when not null, is 1 where its pixel is white.
  // False (with the error record) when the memory cannot be had; the
  // picture is then empty.
  bool SetBitmaps(const QImage& image, const QImage& mask = QImage());
  // Takes ready blocks (the image block required; a null image clears).
  void SetBlocks(std::shared_ptr<TDIBInfo> image, std::shared_ptr<TDIBInfo> mask, int width, int height);
  void Clear();
  void SetPalette(const std::optional<TPalette>& palette) { fPalette = palette; }
  const std::optional<TPalette>& Palette() const { return fPalette; }

  // Shares the other's blocks; the name stays.
  virtual void Assign(const TMaskedBitmap& other);

  virtual int Width() const { return fWidth; }
  virtual int Height() const { return fHeight; }
  bool IsEmpty() const { return !fImage; }
  bool HasMask() const { return fMask != nullptr; }
  const std::shared_ptr<TDIBInfo>& Image() const { return fImage; }
  const std::shared_ptr<TDIBInfo>& Mask() const { return fMask; }
  std::string Name;  // the owner's; the picture never uses it

  // Stretches the picture into `target`. With a mask and `transparent`,
  // the transparent pixels keep the target and `maskTarget`, when given,
  // gets black where the picture is opaque; with a mask and not
  // `transparent` the transparent pixels show white. Nothing for an empty
  // picture.
  void Draw(QPainter& painter, QPainter* maskTarget, const QRect& target, bool transparent) const;
  // Copies the part `source` of the pixels, stretched, into `destination`
  // of `target` and, when the picture has a mask, the same part of the mask
  // (white where transparent) into `maskTarget`, both with `mode`. An
  // animation composes its next frame on a copy of the last this way.
  void StretchPart(const QRect& source, QPainter& target, QPainter* maskTarget, const QRect& destination,
                   QPainter::CompositionMode mode = QPainter::CompositionMode_Source) const;
  // The program's own bitmap resources (":/bitmaps/<name>.bmp"), the mask
  // from a second one when named: false (with the error record) when a
  // named resource cannot be read; the picture is then empty.
  bool LoadFromResourceName(const std::string& image, const std::string& mask = {});
  // The picture as it is drawn transparently: premultiplied ARGB, alpha 0
  // where the mask is 1.
  QImage ToImage() const;

  virtual int64_t MemorySize() const;

  // i32 width, i32 height; when both are not 0: the image block, u8 has
  // mask, the mask block, the palette record. A picture without pixels is
  // written as 0 x 0.
  virtual void SaveToStream(TStream& s) const;
  // False (the error record says why) when the stream does not hold a
  // sound picture; the picture is then empty.
  virtual bool LoadFromStream(TStream& s);

  // The picture layout without the error handling: throws EStreamError.
  void ReadPicture(TStream& s);
  void WritePicture(TStream& s) const;

 private:
  std::shared_ptr<TDIBInfo> fImage;
  std::shared_ptr<TDIBInfo> fMask;
  int fWidth = 0;
  int fHeight = 0;
  std::optional<TPalette> fPalette;
  mutable QImage fDrawCache;  // ToImage, built on first use
};

// Colour table of an indexed image as a palette.
TPalette PaletteOfImage(const QImage& image);
