// Values at byte positions of the engine's side files (journal, undo log),
// in the machine's own byte order (little-endian, like the table format),
// and the text of an errno value for error messages.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/ErrorRec.h"

namespace table {

template <typename T>
void PutRaw(uint8_t* out, T v) {
  std::memcpy(out, &v, sizeof v);
}
template <typename T>
T GetRaw(const uint8_t* in) {
  T v;
  std::memcpy(&v, in, sizeof v);
  return v;
}

inline std::string ErrnoText(int err) {
  std::string text;
  SysErrorText(err, text);
  return text;
}

}  // namespace table
