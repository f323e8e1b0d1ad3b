/*
 * Reads PCM samples from memory or a file into a TWave by walking the RIFF chunks up to the sample
 * data. The format chunk has to come before the data chunk, because its frame size trims the
 * samples; chunks of other kinds are skipped. Failures go through Refuse, which sets the error
 * record and returns false.
 */
#include "ui/sound/WavReader.h"

#include <cstring>
#include <fstream>

#include "core/ErrorRec.h"

namespace {

constexpr uint16_t kErrWave = 1;
constexpr uint16_t kFormatPcm = 1;

uint32_t U32At(const std::string& b, size_t at) {
  uint32_t v;
  // Copied rather than cast, as a chunk may start at an unaligned address; the caller has checked
  // that the bytes are there.
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t U16At(const std::string& b, size_t at) {
  uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

bool Refuse(const std::string& why) {
  SetLastErr(kErrWave, 0, "Invalid wave file: " + why);
  return false;
}

}  // namespace

bool ReadWave(const std::string& bytes, TWave& wave) {
  // Nothing of an earlier wave survives, but a refusal after the format fields are read leaves
  // them set.
  wave = TWave();
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return Refuse("no RIFF WAVE header");
  bool haveFormat = false;
  size_t at = 12;
  // Chunks are bounded by the bytes that are there; a chunk of odd length is
  // followed by a pad byte.
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const uint64_t size = U32At(bytes, at + 4);
    const size_t body = at + 8;
    const size_t left = bytes.size() - body;
    if (id == "fmt ") {
      if (size < 16 || size > left) return Refuse("bad format chunk");
      if (U16At(bytes, body) != kFormatPcm) return Refuse("not PCM");
      wave.Channels = U16At(bytes, body + 2);
      wave.SampleRate = static_cast<int>(U32At(bytes, body + 4));
      wave.BitsPerSample = U16At(bytes, body + 14);
      if (wave.Channels < 1 || wave.Channels > 2 || (wave.BitsPerSample != 8 && wave.BitsPerSample != 16) ||
          wave.SampleRate < 1000 || wave.SampleRate > 192000)
        return Refuse("unsupported sample format");
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return Refuse("data before format");
      const size_t frame = static_cast<size_t>(wave.Channels) * (wave.BitsPerSample / 8);
      // A data chunk that claims more than is there is cut to what is there
      // (writers that never patched the size are common).
      const size_t take = static_cast<size_t>(std::min<uint64_t>(size, left));
      // Drops a partial last frame: 16-bit stereo has 4-byte frames, so 1003 bytes become 1000.
      wave.Samples = bytes.substr(body, take - take % frame);
      return true;
    }
    if (size > left) break;
    // A chunk of 5 bytes moves on by 8 + 5 + 1 = 14.
    at = body + size + (size & 1);
  }
  return Refuse(haveFormat ? "no data chunk" : "no format chunk");
}

bool ReadWaveFile(const std::string& path, TWave& wave) {
  // Opened at the end so that tellg gives the size, which is checked before memory is allocated.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return Refuse("cannot open " + path);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxWaveFileBytes) return Refuse("file too large " + path);
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return Refuse("cannot read " + path);
  return ReadWave(bytes, wave);
}
