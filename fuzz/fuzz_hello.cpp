// The hello a client sends first (u32 version, then the client information)
// from untrusted bytes: the reader refuses or reads a record that writes and
// reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/records/RPCInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRPCClientInfo info;
  if (!info.FromHello(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  const std::string written = info.ToHello();
  TRPCClientInfo back;
  if (!back.FromHello(written) || back.ToHello() != written) std::abort();
  return 0;
}
