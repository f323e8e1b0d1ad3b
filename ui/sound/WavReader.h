// Wave files: the RIFF "WAVE" container with uncompressed PCM samples of 8
// or 16 bits and one or two channels; everything else is refused.
#pragma once

#include <cstdint>
#include <string>

struct TWave {
  int SampleRate = 0;
  int Channels = 0;
  int BitsPerSample = 0;
  std::string Samples;  // the "data" chunk, whole frames only
};

// The largest wave file we read (a long reminder tune is far smaller).
constexpr int64_t kMaxWaveFileBytes = int64_t{64} << 20;

// False (with the error record) when the bytes are not such a file.
bool ReadWave(const std::string& bytes, TWave& wave);
bool ReadWaveFile(const std::string& path, TWave& wave);
