// Versioned records from untrusted bytes: every reader entry point, with a
// payload reader steered by the payload itself so nested records, strings,
// string lists and numbers all meet hostile lengths. A record that loads must
// save and load back to the same payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/VersionedRecord.h"

namespace {

void Steered(TStream& s, uint16_t version, int depth) {
  while (s.Remaining() > 0) {
    switch (ReadU8(s) % 6) {
      case 0: ReadStr(s); break;
      case 1: {
        std::vector<std::string> list;
        ReadStrings(s, list);
        break;
      }
      case 2: ReadU32(s); break;
      case 3:
        if (depth < 4)
          LoadBlockOrPlain(s, version, ReadU16(s),
                           [depth](TStream& inner, uint16_t v) { Steered(inner, v, depth + 1); });
        break;
      case 4:
        if (depth < 4)
          LoadBlockOrMarked(s, version, ReadU16(s),
                            [](TStream& inner, uint16_t) { ReadStr(inner); });
        break;
      case 5: ReadF64(s); break;
    }
  }
}

uint16_t TagOf(const std::string& bytes) {
  // Aim at the tag the bytes carry (short or long length form) so the payload is reached.
  if (bytes.size() < 8) return 0;
  size_t at = static_cast<uint8_t>(bytes[2]) == 0xFF && static_cast<uint8_t>(bytes[3]) == 0xFF ? 10 : 6;
  if (bytes.size() < at + 2) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint16_t tag = TagOf(bytes);

  LoadBlockFromStr(bytes, tag, [](TStream& s, uint16_t v) { Steered(s, v, 0); });
  LoadBlockFromVerStr(bytes, size > 0 ? data[0] : 0, tag, [](TStream& s, uint16_t v) { Steered(s, v, 0); });
  LoadFromVerStr(bytes, [](TStream& s, uint16_t) { ReadStr(s); });

  TDoErrorRec rec;
  StrToErrorRec(bytes, rec);
  uint32_t position, total;
  std::string text;
  UnpackProgress(bytes, position, total, text);

  // Round trip of whatever loads as an enveloped record.
  std::string payload;
  uint16_t version = 0;
  auto raw = [&](TStream& s, uint16_t v) {
    version = v;
    payload.resize(static_cast<size_t>(s.Remaining()));
    ReadBuffer(s, payload.data(), payload.size());
  };
  if (LoadBlockFromStr(bytes, tag, raw) && version > kLastLegacyVersion) {
    const std::string first = payload;
    std::string saved;
    if (!SaveBlockToStr(version, tag, [&](TStream& s, uint16_t) { WriteBuffer(s, first.data(), first.size()); }, saved))
      abort();
    if (!LoadBlockFromStr(saved, tag, raw) || payload != first) abort();
  }
  return 0;
}
