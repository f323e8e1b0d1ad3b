// GIF banners come from the network: the conversion must refuse what is
// broken or too large, and every frame of what converts must compose.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/pictures/CGIFImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto picture = GifToBitmap(std::string(reinterpret_cast<const char*>(data), size));
  if (!picture) return 0;
  if (picture->IsEmpty() || picture->Width() > kMaxGifScreenSide || picture->Height() > kMaxGifScreenSide) abort();
  auto* ani = dynamic_cast<TAniBitmap*>(picture.get());
  if (!ani) return 0;
  // Two passes of every frame (an endless animation never reports its end).
  for (int step = 0; step < 2 * ani->FrameCount(); ++step) {
    if (ani->NextFrame() == -1) break;
    if (ani->Image()->Width() != ani->Width() || ani->Image()->Height() != ani->Height()) abort();
  }
  return 0;
}
