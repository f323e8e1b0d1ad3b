// Wave files named by the user's sound scheme: only PCM of 8 or 16 bits in
// one or two channels reads, with whole sample frames from inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/sound/WavReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TWave wave;
  if (!ReadWave(std::string(reinterpret_cast<const char*>(data), size), wave)) return 0;
  const size_t frame = static_cast<size_t>(wave.Channels) * wave.BitsPerSample / 8;
  if (frame == 0 || wave.Samples.size() % frame != 0 || wave.Samples.size() > size) abort();
  if (wave.BitsPerSample != 8 && wave.BitsPerSample != 16) abort();
  return 0;
}
