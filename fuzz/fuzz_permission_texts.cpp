// The client's permission lists fed what an untrusted server may push: entry
// runs, workgroup and membership texts, id lists, copy requests and download
// chunks, for the list's own request id or another list's.
//
// Nothing may crash. A list asks for one AsyncStep for each of its chunks
// that says more follow, and for nothing else; a message that carries
// another list's request id changes no list.
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"

namespace {

class TStepCountingClient : public TBrowserClient {
 public:
  int Steps = 0;
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    if (packet->Function() == opAsyncStep) ++Steps;
    packet.reset();
    return true;
  }
};

struct TRig {
  THooks Hub{MainHubFirst, MainHubLast};
  std::unique_ptr<TStepCountingClient> Client;
  TRig() {
    SetMainHub(&Hub);
    Client = std::make_unique<TStepCountingClient>();
  }
};

TRig* gRig = nullptr;

constexpr int32_t kChannels[] = {chPermissions, chPermissionGroups, chPermUserGroups};

uint32_t RequestIdOf(TBrowserClient& client, int list) {
  switch (list) {
    case 0:
      return client.Permissions.RequestId();
    case 1:
      return client.Groups.RequestId();
    default:
      return client.Memberships.RequestId();
  }
}

// The sub-codes the lists act on, then any (b >= 16: b itself).
int32_t SubCodeOf(uint8_t b) {
  static const int32_t known[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x07, 0x0A,
                                  0x80, 0x81, 0x82, 0x07, 0x07, 0x00, 0x80, 0x02};
  return (b < 16 ? known[b] : b) << 8;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (!getenv("CORVALLUMEN_HOME")) {
    static std::string home = "/tmp/cvfuzz-XXXXXX";
    if (!mkdtemp(home.data())) std::abort();
    setenv("CORVALLUMEN_HOME", home.c_str(), 1);
  }
  static QCoreApplication app(*argc, *argv);
  gRig = new TRig();
  return 0;
}

// Each message: list (0..2, the low bits), sub-code, flags (bit 0 first
// chunk, bit 1 more follow, bit 2 another list's request id), u8 text
// length, text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TStepCountingClient& client = *gRig->Client;
  // Every input starts from empty lists: switching off clears them.
  for (bool on : {false, true}) {
    client.Permissions.SetActive(on);
    client.Groups.SetActive(on);
    client.Memberships.SetActive(on);
  }
  client.Steps = 0;
  int expectedSteps = 0;
  size_t pos = 0;
  for (int n = 0; n < 256 && pos + 4 <= size; ++n) {
    const int list = data[pos] % 3;
    const uint8_t flags = data[pos + 2];
    int32_t code = kChannels[list] | SubCodeOf(data[pos + 1]);
    if (flags & 1) code |= mcFirstChunk;
    if (flags & 2) code |= mcMoreChunks;
    const bool foreign = (flags & 4) != 0;
    const uint32_t requestId = RequestIdOf(client, foreign ? (list + 1) % 3 : list);
    size_t length = data[pos + 3];
    pos += 4;
    if (length > size - pos) length = size - pos;
    const std::string text(reinterpret_cast<const char*>(data + pos), length);
    pos += length;

    const int counts[] = {client.Permissions.Count(), client.Groups.Count(), client.Memberships.Count()};
    if (!foreign && (code & 0xFF00) == scChunk && (code & mcMoreChunks)) ++expectedSteps;
    client.SendMessage(code, static_cast<int32_t>(requestId), text);
    if (foreign && (counts[0] != client.Permissions.Count() || counts[1] != client.Groups.Count() ||
                    counts[2] != client.Memberships.Count()))
      std::abort();
    if (client.Steps != expectedSteps) std::abort();
  }
  return 0;
}
