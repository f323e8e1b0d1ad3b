// GifToBitmap: decodes a GIF record by record with giflib (so the bounds are
// checked before any frame is allocated) and converts its images.
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "core/Streams.h"
#include "core/debug.h"
#include "ui/pictures/CGIFImage.h"

namespace {

struct TGifSource {
  const std::string* Bytes;
  size_t Pos = 0;
};

// Near the end it copies what is left and returns the smaller count, which giflib takes as a read
// error; Pos therefore never passes the end of the bytes.
int ReadGifBytes(GifFileType* gif, GifByteType* buffer, int count) {
  auto* src = static_cast<TGifSource*>(gif->UserData);
  const size_t n = std::min<size_t>(count, src->Bytes->size() - src->Pos);
  std::memcpy(buffer, src->Bytes->data() + src->Pos, n);
  src->Pos += n;
  return static_cast<int>(n);
}

struct TGifImage {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;  // Width x Height colour indexes, top-down
  std::vector<GifColorType> Colours;
  bool HasControl = false;      // a graphic control extension precedes it
  GraphicsControlBlock Control{};
};

struct TGifFile {
  int ScreenWidth = 0, ScreenHeight = 0;
  int Background = 0;
  std::vector<GifColorType> GlobalColours;
  bool HasGlobalColours = false;
  std::vector<TGifImage> Images;
  int LoopValue = -1;  // -1: no NETSCAPE2.0 extension
  int64_t PixelsLeft = kMaxGifPixels;  // of the budget for everything decoded
};

// Every frame costs at least this much of the pixel budget: its pictures
// carry blocks of their own, so a flood of 1 x 1 frames is bounded too.
constexpr int64_t kMinFrameCost = 4096;

// Copied because giflib owns its colour maps and frees them, while the images are converted after
// the file is closed. The cap of 256 keeps a copy within the table ConvertImage fills.
std::vector<GifColorType> ColoursOf(const ColorMapObject* map) {
  if (!map || !map->Colors || map->ColorCount <= 0) return {};
  return std::vector<GifColorType>(map->Colors, map->Colors + std::min(map->ColorCount, 256));
}

// Reads one image's descriptor and pixels into `image`, which may already hold the control block
// of an extension before it; that part is left alone.
bool ReadImage(GifFileType* gif, TGifFile& file, TGifImage& image) {
  if (DGifGetImageDesc(gif) != GIF_OK) return false;
  const GifImageDesc& d = gif->Image;
  if (d.Width <= 0 || d.Height <= 0) return false;
  const int64_t pixels = int64_t{d.Width} * d.Height;
  const int64_t cost = std::max(pixels, kMinFrameCost);
  // Charged before the pixel buffer is allocated, so a huge declared size costs no memory. A 100 x
  // 100 frame takes 10000 from the budget, a 1 x 1 frame 4096, so at most 16384 frames fit.
  if (cost > file.PixelsLeft) return false;
  file.PixelsLeft -= cost;
  image.Left = d.Left;
  image.Top = d.Top;
  image.Width = d.Width;
  image.Height = d.Height;
  // A local colour table replaces the global one entirely; with neither, Colours stays empty and
  // ConvertImage refuses the image.
  image.Colours = d.ColorMap ? ColoursOf(d.ColorMap) : file.GlobalColours;
  image.Pixels.resize(static_cast<size_t>(pixels));
  // Interlaced rows arrive in four passes and are written straight to their final place. For a
  // height of 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
  if (d.Interlace) {
    static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < d.Height; y += step[pass])
        if (DGifGetLine(gif, image.Pixels.data() + static_cast<size_t>(y) * d.Width, d.Width) != GIF_OK) return false;
  } else {
    for (int y = 0; y < d.Height; ++y)
      if (DGifGetLine(gif, image.Pixels.data() + static_cast<size_t>(y) * d.Width, d.Width) != GIF_OK) return false;
  }
  return true;
}

// One extension; a graphic control block is kept for the next image (the
// first one counts), a NETSCAPE2.0 loop block sets the loop value.
bool ReadExtension(GifFileType* gif, TGifFile& file, TGifImage& next) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block && !next.HasControl) {
    // block[0] is the length of the data that starts at block + 1. A malformed control block is
    // passed over and does not fail the file.
    if (DGifExtensionToGCB(block[0], block + 1, &next.Control) == GIF_OK) next.HasControl = true;
  }
  const bool netscape = code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 &&
                        std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
  bool first = true;
  // Runs until giflib returns a null block: all sub-blocks must be consumed, or the next record
  // would be read from the middle of this extension.
  while (block) {
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    // The loop value is low byte first: bytes 44 and 1 give 44 + 256 = 300. Only the sub-block
    // right after the application name is considered.
    if (netscape && first && block && block[0] == 3 && block[1] == 1) file.LoopValue = block[2] | (block[3] << 8);
    first = false;
  }
  return true;
}

bool ReadGif(const std::string& bytes, TGifFile& file) {
  // Giflib keeps a pointer to this local, so the file has to be closed before the function
  // returns.
  TGifSource source{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, ReadGifBytes, &error);
  if (!gif) return false;
  // Checked before the first record is read; when it fails, the loop is skipped and control still
  // reaches DGifCloseFile.
  bool ok = gif->SWidth > 0 && gif->SHeight > 0 && gif->SWidth <= kMaxGifScreenSide && gif->SHeight <= kMaxGifScreenSide;
  file.ScreenWidth = gif->SWidth;
  file.ScreenHeight = gif->SHeight;
  file.Background = gif->SBackGroundColor;
  file.HasGlobalColours = gif->SColorMap != nullptr;
  file.GlobalColours = ColoursOf(gif->SColorMap);
  // Collects the control block from extensions until an image record completes it.
  TGifImage next;
  while (ok) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) {
      ok = false;
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      ok = ReadImage(gif, file, next);
      // A partly read image is stored too, but ok is false then and the whole file is rejected.
      file.Images.push_back(std::move(next));
      // A fresh object, so that one image's control block does not carry over to the following
      // image.
      next = TGifImage();
    } else if (type == EXTENSION_RECORD_TYPE) {
      ok = ReadExtension(gif, file, next);
    } else if (type == TERMINATE_RECORD_TYPE) {
      break;
    }
  }
  DGifCloseFile(gif, &error);
  // Success needs the terminator record: a file that breaks off fails even when complete images
  // came before.
  return ok && !file.Images.empty();
}

// An image as a masked picture, clipped to the screen: 256 colours with the
// transparent entry black, and a mask when the image's control block says
// it has a transparent colour.
std::unique_ptr<TMaskedBitmap> ConvertImage(const TGifFile& file, const TGifImage& image) {
  if (image.Colours.empty()) return nullptr;
  // Clips at the right and bottom edges: on a screen 100 wide, an image 50 wide at Left 80 keeps
  // 20 columns. One lying wholly outside gives 0 or less and is not converted.
  const int w = std::min(image.Width, file.ScreenWidth - image.Left);
  const int h = std::min(image.Height, file.ScreenHeight - image.Top);
  if (w <= 0 || h <= 0) return nullptr;
  QImage pixels(w, h, QImage::Format_Indexed8);
  QImage mask;
  if (pixels.isNull()) return nullptr;
  // Always 256 entries, so a pixel index beyond the GIF's own colours is still valid and shows
  // black.
  QList<QRgb> table(256, qRgb(0, 0, 0));
  for (size_t i = 0; i < image.Colours.size(); ++i)
    table[i] = qRgb(image.Colours[i].Red, image.Colours[i].Green, image.Colours[i].Blue);
  const int transparent = image.HasControl ? image.Control.TransparentColor : NO_TRANSPARENT_COLOR;
  if (transparent >= 0 && transparent < 256) table[transparent] = qRgb(0, 0, 0);
  pixels.setColorTable(table);
  if (transparent != NO_TRANSPARENT_COLOR) {
    mask = QImage(w, h, QImage::Format_Mono);
    if (mask.isNull()) return nullptr;
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // A new QImage has undefined contents; the loop below sets bits for transparent pixels but
    // clears none.
    mask.fill(0);
  }
  for (int y = 0; y < h; ++y) {
    // Steps by the full image width, not the clipped w, because Pixels holds the rows unclipped.
    const uint8_t* src = image.Pixels.data() + static_cast<size_t>(y) * image.Width;
    std::memcpy(pixels.scanLine(y), src, w);
    if (!mask.isNull()) {
      uchar* m = mask.scanLine(y);
      // Format_Mono stores the leftmost pixel in the highest bit: x = 10 sets 0x20 in byte 1.
      for (int x = 0; x < w; ++x)
        if (src[x] == transparent) m[x / 8] |= 0x80 >> (x % 8);
    }
  }
  auto picture = std::make_unique<TMaskedBitmap>();
  if (!picture->SetBitmaps(pixels, mask)) return nullptr;
  // The picture's palette is the GIF's table, not the padding after it.
  TPalette palette = PaletteOfImage(pixels);
  palette.resize(image.Colours.size());
  picture->SetPalette(palette);
  return picture;
}

// The stored value counts repeats after the first showing, the result counts showings: no
// extension (-1) gives 1, a value of 3 gives 4, and 0 stays 0 for endless.
uint16_t LoopCountOf(int loopValue) {
  if (loopValue < 0) return 1;
  return static_cast<uint16_t>(loopValue == 0 ? 0 : loopValue + 1);  // 65535 + 1 wraps to endless
}

// Shared by the places where a GIF was decoded but an image could not be used; a GIF that fails in
// ReadGif returns null without this trace.
std::unique_ptr<TMaskedBitmap> NotConverted() {
  if (TraceOn) DS("Gif2Bmp: Not convert subimage");
  return nullptr;
}

}  // namespace

std::unique_ptr<TMaskedBitmap> GifToBitmap(const std::string& bytes) {
  TGifFile file;
  if (!ReadGif(bytes, file)) return nullptr;
  if (file.Images.size() == 1) {
    auto picture = ConvertImage(file, file.Images.front());
    return picture ? std::move(picture) : NotConverted();
  }
  // An animation composes the whole screen: it counts against the budget.
  if (int64_t{file.ScreenWidth} * file.ScreenHeight > file.PixelsLeft) return nullptr;
  auto animation = std::make_unique<TAniBitmap>();
  animation->SetSize(file.ScreenWidth, file.ScreenHeight);
  if (file.HasGlobalColours && !file.GlobalColours.empty()) {
    // A background index beyond the global table falls back to entry 0.
    const size_t index = static_cast<size_t>(file.Background) < file.GlobalColours.size() ? file.Background : 0;
    const GifColorType& c = file.GlobalColours[index];
    animation->SetBackgroundColor(PaletteRgb(c.Red, c.Green, c.Blue));
  } else {
    animation->SetBackgroundColor(kNoColour);
  }
  for (const TGifImage& image : file.Images) {
    auto picture = ConvertImage(file, image);
    // One frame that cannot be converted gives up the whole animation; no shortened one is
    // returned.
    if (!picture) return NotConverted();
    // GIF delays are in hundredths of a second: a DelayTime of 7 becomes 70 ms.
    const int delay = image.HasControl ? image.Control.DelayTime * 10 : 0;
    const uint8_t disposal = image.HasControl ? static_cast<uint8_t>(image.Control.DisposalMode) : 0;
    // Without a transparent colour TransparentColor is -1, which matches no background index.
    const bool backgroundTransparent = image.HasControl && image.Control.TransparentColor == file.Background;
    if (!animation->AddFrame(std::move(picture), image.Left, image.Top, delay, disposal, backgroundTransparent))
      return NotConverted();
  }
  animation->SetLoopCount(LoopCountOf(file.LoopValue));
  return animation;
}

std::unique_ptr<TMaskedBitmap> GifToBitmap(TStream& stream) {
  std::string bytes;
  try {
    // Rewinds first, so the stream's current position does not matter; a stream error on the way
    // ends in null, like an unreadable GIF.
    if (!stream.SetPosition(0)) return nullptr;
    bytes.resize(static_cast<size_t>(stream.Size()));
    ReadBuffer(stream, bytes.data(), bytes.size());
  } catch (const EStreamError&) {
    return nullptr;
  }
  return GifToBitmap(bytes);
}
