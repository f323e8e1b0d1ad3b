// Wave files for the tests, written field by field.
#pragma once

#include <string>

#include "ByteBuilder.h"

inline std::string TestWave(int rate, int channels, int bits, const std::string& samples, int format = 1) {
  TByteBuilder b;
  b.Bytes = "RIFF";
  // The RIFF size leaves out its own 8 leading bytes: a 44-byte header less 8 is 36.
  b.U32(static_cast<uint32_t>(36 + samples.size()));
  b.Bytes += "WAVEfmt ";
  // At 8000 Hz, mono, 16 bits: 16000 bytes a second, 2 a frame.
  b.U32(16).U16(format).U16(channels).U32(rate).U32(rate * channels * bits / 8).U16(channels * bits / 8).U16(bits);
  b.Bytes += "data";
  b.U32(static_cast<uint32_t>(samples.size()));
  b.Bytes += samples;
  return b.Bytes;
}
