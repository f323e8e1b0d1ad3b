// The bookmark replica's readers of server messages and of its cache header
// row, fed arbitrary bytes.
//
// Input: a selector byte, then the message text.
//   selector % 8: 0 chunk (0x0700, more bit from bit 3), 1 merge-only chunk
//   (0x0900), 2..5 bulk updates 0x8000..0x8300, 6 a pushed record (0x0100)
//   followed by deletions (0x0200) and ranges (0x1500) from the same bytes,
//   7 a cache header row of block type 260 + (selector >> 3) % 6.
// Errors are expected; crashes, hangs and allocations beyond what the input
// can describe are not. Each input gets a fresh replica without a cache and
// without a client, so nothing grows across inputs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ErrorRec.h"
#include "rpc/EnumBookmarks2.h"

namespace {

class TFuzzReplica : public TEnumBookmarks2 {
 public:
  bool Header(const std::string& blob, uint16_t tag) {
    return LoadBlockFromStr(blob, tag, [this](TStream& s, uint16_t) { ReadCacheHeader(s); });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  TFuzzReplica replica;
  replica.SetProject(1, "");
  const intptr_t id = replica.RequestId;
  auto deliver = [&](int32_t code) { replica.ServerEvent(nullptr, code | chBookmarks, id, text); };
  switch (selector % 8) {
    case 0: deliver(0x0700 | ((selector & 8) ? 0x20000 : 0)); break;
    case 1: deliver(0x0900); break;
    case 2: deliver(0x8000); break;
    case 3: deliver(0x8100); break;
    case 4: deliver(0x8200); break;
    case 5: deliver(0x8300); break;
    case 6:
      deliver(0x0100);
      deliver(0x0200);
      deliver(0x1500);
      deliver(0x8400);
      break;
    case 7: replica.Header(text, static_cast<uint16_t>(260 + (selector >> 3) % 6)); break;
  }
  // No record without the bytes to describe it (a forged count allocates nothing).
  if (static_cast<size_t>(replica.Count()) > size) __builtin_trap();
  ClearLastErr();
  return 0;
}
