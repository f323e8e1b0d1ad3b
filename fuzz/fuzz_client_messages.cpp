// Server messages from an untrusted server, as the client receives them: a
// sequence of messages, mostly for one stream handle, through the client's
// message stub into TBrowserClient, which fires them on its hub. Readers on
// the hub take them as the client's collections and windows do: user and
// connection records and list chunks, id lists, error records, the server
// information. Nothing may crash; the user list stays in ascending id order
// with no id twice; one AsyncStep is asked for each chunk that says more
// follow, and none after the last one.
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumConnections.h"
#include "core/records/EnumUser.h"
#include "core/records/RPCInfo.h"
#include "rpc/BrowserClient.h"
#include "rpc/ServerStubs.h"
#include "rpc/orpc.h"

namespace {

constexpr uint32_t kStream = 0x2A;

// A client that counts its stream steps instead of sending them.
class TCountingClient : public TBrowserClient {
 public:
  int Steps = 0;
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    if (packet->Function() == opAsyncStep) ++Steps;
    packet.reset();
    return true;
  }
};

// What a stream reader for kStream keeps.
struct TReader {
  TEnumUsers Users;
  TEnumConnections Connections;
  bool Ended = false;
  int ExpectedSteps = 0;

  void OnMessage(int32_t code, intptr_t value, const std::string& text, TBrowserClient& client) {
    const int32_t channel = code & 0xFF, change = code & 0xFF00;
    if (channel == chConnect && change == 0) {
      TRPCServerInfo info;
      LoadBlockFromStr(text, TRPCServerInfo::Tag, [&info](TStream& s, uint16_t v) { info.ReadFromStream(s, v); });
      return;
    }
    if (channel == chError || change == scFailed) {
      TDoErrorRec error;
      StrToErrorRec(text, error);
      return;
    }
    if (static_cast<uint32_t>(value) != kStream) return;
    if (channel == chUsers) OnUsers(change, text);
    if (channel == chConnections) OnConnections(change, text);
    if (change == scChunk && !Ended) {
      if (code & mcMoreChunks) {
        ++ExpectedSteps;
        client.AsyncStep(kStream, 1);
      } else {
        Ended = true;
      }
    }
  }

  void OnUsers(int32_t change, const std::string& text) {
    if (change == scAdded || change == scChanged) {
      auto user = std::make_unique<TEnumUser>();
      if (LoadBlockFromStr(text, TEnumUser::Tag, [&user](TStream& s, uint16_t v) { user->ReadFromStream(s, v); }) &&
          user->Id != 0)
        Users.Merge(std::move(user));
    } else if (change == scDeleted) {
      std::vector<int32_t> ids(text.size() / 4);
      for (size_t i = 0; i < ids.size(); ++i) std::memcpy(&ids[i], text.data() + 4 * i, 4);
      Users.DeleteIds(ids);
    } else if (change == scCleared) {
      Users.Clear();
    } else if (change == scChunk) {
      TMemoryStream s(text);
      Users.MergeFromStream(s);
    }
    for (int i = 1; i < Users.Count(); ++i)
      if (Users.GetItem(i - 1)->Id >= Users.GetItem(i)->Id) std::abort();
  }

  void OnConnections(int32_t change, const std::string& text) {
    if (change == scAdded || change == scChanged) {
      auto rec = std::make_unique<TEnumConnection>();
      if (LoadBlockFromStr(text, TEnumConnection::Tag, [&rec](TStream& s, uint16_t v) { rec->ReadFromStream(s, v); }) &&
          rec->Session != 0)
        Connections.Merge(std::move(rec));
    } else if (change == scChunk) {
      TMemoryStream s(text);
      Connections.MergeFromStream(s);
    }
  }
};

struct TRig {
  THooks Hub{MainHubFirst, MainHubLast};
  TCountingClient Client;
  std::unique_ptr<TRPC> Connection = std::make_unique<TRPC>();
  TRPCHandler Stub;
  std::unique_ptr<TReader> Reader;

  TRig() {
    Client.SetHub(&Hub);
    Stub = MakeServerMessageStub([this](int32_t code, int32_t value, const std::string& text) {
      Client.SendMessage(code, value, text);
    });
    static const char tag = 0;
    for (int32_t channel = 1; channel <= 57; ++channel)
      Hub.AddHook(channel, MakeHookFn(this, &tag, [this](int32_t code, intptr_t value, const std::string& text) {
                    Reader->OnMessage(code, value, text, Client);
                  }));
  }
};

TRig* gRig = nullptr;

// The channels the readers know, then any (128 and up: channel b - 128).
int32_t ChannelOf(uint8_t b) {
  static const int32_t known[] = {chUsers, chConnections, chConnect, chError, chUsers, chConnections};
  return b < 128 ? known[b % 6] : b - 128;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  gRig = new TRig();
  return 0;
}

// Each message: channel, sub-code, flags (bit 0 first chunk, bit 1 more follow,
// bit 2 another handle, bit 3 cut the packet short), u16 text length, text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRig& rig = *gRig;
  rig.Reader = std::make_unique<TReader>();
  rig.Client.Steps = 0;
  size_t pos = 0;
  for (int n = 0; n < 256 && pos + 5 <= size; ++n) {
    const uint8_t flags = data[pos + 2];
    int32_t code = ChannelOf(data[pos]) | data[pos + 1] << 8;
    if (flags & 1) code |= mcFirstChunk;
    if (flags & 2) code |= mcMoreChunks;
    const uint32_t value = (flags & 4) ? kStream + 1 + data[pos + 1] : kStream;
    size_t length = static_cast<size_t>(data[pos + 3] | data[pos + 4] << 8);
    pos += 5;
    if (length > size - pos) length = size - pos;
    auto packet = TRPCData::Create(pkNotification | kServerMessageFunction, 0);
    packet->PutI32(code);
    packet->PutI32(static_cast<int32_t>(value));
    packet->PutString(std::string(reinterpret_cast<const char*>(data + pos), length));
    pos += length;
    if (flags & 8) packet->SetSize(packet->Length() - 1);  // the text's last byte missing
    rig.Stub(*rig.Connection, *packet, nullptr);
  }
  if (rig.Client.Steps != rig.Reader->ExpectedSteps) std::abort();
  rig.Reader.reset();
  return 0;
}
