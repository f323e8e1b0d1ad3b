// JPEG bytes from outside (pasted pictures, stored snapshots): decoding must
// refuse what is broken without crashing, leaking or exiting, and whatever
// decodes must come out as a bitmap that encodes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/JpegUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size)), bitmap;
  if (!JPEGToBitmap(in, bitmap)) {
    if (bitmap.Size() != 0) abort();  // a refused picture writes nothing
    return 0;
  }
  bitmap.SetPosition(0);
  TMemoryStream jpeg, thumb;
  if (!BitmapToJPEG(bitmap, jpeg, &thumb, 50, 8)) abort();
  return 0;
}
