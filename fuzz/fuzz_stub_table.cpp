// The server's stub table from untrusted requests: any function number, any
// context, any payload. A stub reads its request whole and then refuses it
// or hands it to the session; nothing may crash or hang, a session method is
// called at most once per request, and reading a request may allocate no
// more than the request holds. ASan's allocation hook watches every
// allocation of this thread from the stub's start until it asks for the
// session (after the last field) or returns.
#include <sanitizer/allocator_interface.h>

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "rpc/ServerStubs.h"
#include "rpc/orpc.h"
#include "tests/rpc/CatalogueCalls.h"

namespace {

constexpr uint32_t kLiveSession = 0x51;
// Bookkeeping of the stub itself (the reader's small temporaries).
constexpr size_t kSlack = 256;

thread_local bool tWatching = false;
thread_local size_t tLargest = 0;
thread_local size_t tTotal = 0;

void OnMalloc(const volatile void*, size_t size) {
  if (!tWatching) return;
  if (size > tLargest) tLargest = size;
  tTotal += size;
}
void OnFree(const volatile void*) {}

struct TRig {
  catalogue::TRecordingClient Session;
  std::vector<TRPCHandler> Table;
  std::unique_ptr<TRPC> Connection;
  int Asked = 0;

  TRig() {
    TStubServices services;
    services.Session = [this](TRPC&, uint32_t context) -> IBrowserClient* {
      tWatching = false;  // every field has been read
      ++Asked;
      return context == kLiveSession ? &Session : nullptr;
    };
    services.Connect = [this](TRPC&, const std::string&) {
      tWatching = false;
      ++Asked;
    };
    services.CloseSession = [this](TRPC&, uint32_t) {
      tWatching = false;
      ++Asked;
    };
    Table = MakeServerStubs(services);
    Connection = std::make_unique<TRPC>();
  }
};

TRig* gRig = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  gRig = new TRig();
  // Without the hook the allocation check would pass unseen.
  if (__sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) == 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // Function numbers beyond the table too; the context live, 0 or another.
  const uint16_t function = static_cast<uint16_t>((data[0] | data[1] << 8) % 160);
  const uint32_t contexts[] = {kLiveSession, 0, 0x52, 0xFFFFFFFF};
  const uint32_t context = contexts[data[2] % 4];
  std::unique_ptr<TRPCData> packet = TRPCData::Create(pkNotification | function, context);
  packet->PutData(data + 3, static_cast<int64_t>(size - 3));
  const size_t length = packet->Length();

  TRig& rig = *gRig;
  rig.Session.Calls.clear();
  rig.Asked = 0;
  if (function < rig.Table.size() && rig.Table[function]) {
    tLargest = tTotal = 0;
    tWatching = true;
    rig.Table[function](*rig.Connection, *packet, nullptr);
    tWatching = false;
    if (tLargest > length + kSlack || tTotal > 2 * length + kSlack) std::abort();
  }
  if (rig.Asked > 1 || rig.Session.Calls.size() > 1) std::abort();
  if (context != kLiveSession && !rig.Session.Calls.empty()) std::abort();
  return 0;
}
