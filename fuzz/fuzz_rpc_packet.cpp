// The packet reader from untrusted bytes: the receiver's framing (in clear
// and keyed, the stream cut into pieces the input chooses), every value
// reader steered by the packet's own bytes, and the stored-packet reader.
// Every packet that comes out must store and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rpc/ORPCData.h"
#include "rpc/RPCReceiver.h"

namespace {

void ReadSteered(TRPCData& p) {
  uint8_t scratch[64];
  while (p.Remaining() > 0 && !p.Short()) {
    switch (p.GetU8() % 7) {
      case 0: p.GetStr(); break;
      case 1: p.GetStream(); break;
      case 2: p.GetI32(); break;
      case 3: p.GetF64(); break;
      case 4: p.GetU16(); break;
      case 5: p.GetData(scratch, p.GetU8() % sizeof scratch); break;
      case 6: p.GetBool(); break;
    }
  }
}

void RoundTrip(const TRPCData& p) {
  TMemoryStream stored;
  p.SaveToStream(stored);
  stored.SetPosition(0);
  std::unique_ptr<TRPCData> back = TRPCData::CreateFromStream(stored, 7);
  if (!back || back->Length() != p.Length() || std::memcmp(back->Data(), p.Data(), 6) != 0 ||
      std::memcmp(back->Data() + 10, p.Data() + 10, p.Length() - 10) != 0)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool keyed = (data[0] & 1) != 0;
  const size_t piece = 1 + data[1] % 97;
  data += 2;
  size -= 2;

  std::vector<std::unique_ptr<TRPCData>> packets;
  TRPCReceiver receiver([&packets](std::unique_ptr<TRPCData> p) {
    packets.push_back(std::move(p));
    return packets.size() < 64;
  });
  if (keyed) receiver.SetKey("fuzzing key text");
  for (size_t i = 0; i < size; i += piece)
    if (!receiver.Feed(data + i, std::min(piece, size - i))) break;
  for (auto& p : packets) {
    if (p->Length() < kRPCHeaderSize || p->Length() > kRPCMaxPacket) std::abort();
    RoundTrip(*p);
    ReadSteered(*p);
  }

  TMemoryStream stored(std::string(reinterpret_cast<const char*>(data), size));
  for (int i = 0; i < 64; ++i) {
    std::unique_ptr<TRPCData> p = TRPCData::CreateFromStream(stored, 1);
    if (!p) break;
    if (p->GetContext() != 1) std::abort();
    ReadSteered(*p);
  }
  return 0;
}
