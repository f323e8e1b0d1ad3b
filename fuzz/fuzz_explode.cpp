// Explode over arbitrary bytes: a result number, never a crash or a hang,
// and never more output than the limit allows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Implode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kLimit = 1 << 20;
  std::string out;
  const int result = pkware::ExplodeBytes(std::string_view(reinterpret_cast<const char*>(data), size), out, kLimit);
  if (out.size() > kLimit) __builtin_trap();
  if (result == pkware::kOk) {
    // What explodes must implode and explode back to the same bytes.
    std::string again, back;
    if (pkware::ImplodeBytes(out, again) != pkware::kOk || pkware::ExplodeBytes(again, back) != pkware::kOk ||
        back != out)
      __builtin_trap();
  }
  return 0;
}
