// Picture and animation streams read back from files: a stream that does
// not fit its own sizes is refused; whatever reads writes the same bytes
// again and reads back once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Streams.h"
#include "ui/pictures/OAniBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TMemoryStream in(bytes);
  TMaskedBitmap plain;
  if (plain.LoadFromStream(in)) {
    TMemoryStream out, again;
    plain.SaveToStream(out);
    TMemoryStream reread(out.Data());
    TMaskedBitmap back;
    if (!back.LoadFromStream(reread)) abort();
    back.SaveToStream(again);
    if (again.Data() != out.Data()) abort();
  }
  TMemoryStream second(bytes);
  TAniBitmap ani;
  if (!ani.LoadFromStream(second)) return 0;
  TMemoryStream written;
  ani.SaveToStream(written);
  TMemoryStream reread(written.Data());
  TAniBitmap back;
  if (!back.LoadFromStream(reread) || back.FrameCount() != ani.FrameCount()) abort();
  for (int step = 0; step < 2 * ani.FrameCount(); ++step)
    if (ani.NextFrame() == -1) break;
  return 0;
}
