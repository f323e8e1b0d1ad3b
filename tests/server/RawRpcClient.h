// A client of the project server that reads and writes packets itself over
// TLS on a blocking loopback socket, so a test sees exactly what the server
// sends and in which order, the key packet included. After the key packet
// it deciphers the server's direction (Blowfish-CBC, one chain from zero),
// as the real client does.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/OBlowFish.h"
#include "core/ProductIds.h"
#include "core/records/RPCInfo.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/ORPCData.h"
#include "rpc_peer/BlockingTls.h"
#include "testsupport/Loopback.h"

namespace servertest {

// One packet from the server: a server message, or a key packet.
struct TRawPacket {
  uint16_t Kind = 0;
  uint16_t Function = 0;
  int32_t Code = 0;
  int32_t Value = 0;
  std::string Text;  // the message's text, or the key packet's key
};

// A hello as the program's client sends it, with the given build.
inline TRPCClientInfo HelloInfo(uint16_t build = 29) {
  TRPCClientInfo info;
  info.ComputerName = "rawtester";
  info.ProductName = "Corvallumen Browser";
  info.FormatVersion = 120;
  info.Build = build;
  info.ProductId = kProductGuid;
  info.VersionText = "test client";
  return info;
}

class TRawClient {
 public:
  // `from`: the loopback address the connection comes from (127.0.0.2 is
  // another caller than 127.0.0.1 to the server); null: the system's choice.
  explicit TRawClient(int port, const char* from = nullptr) : fSocket(loopback::Connect(port, from)) {
    if (fSocket < 0) return;
    fTls = std::make_unique<TBlockingTls>(fSocket, TTlsChannel::tsClient);
    if (!fTls->Ok() || !fTls->Handshake()) fTls.reset();
  }
  ~TRawClient() { Close(); }
  TRawClient(const TRawClient&) = delete;
  TRawClient& operator=(const TRawClient&) = delete;

  bool Ok() const { return fTls != nullptr; }
  void Close() {
    fTls.reset();
    if (fSocket >= 0) ::close(fSocket);
    fSocket = -1;
  }

  // One request: function number, context, then the fields `fill` writes.
  bool Send(uint16_t function, uint32_t context, const std::function<void(TRPCData&)>& fill = {}) {
    if (!fTls) return false;
    std::unique_ptr<TRPCData> p = TRPCData::Create(pkNotification | function, context);
    if (fill) fill(*p);
    p->PadLength();
    return fTls->Send(p->Data(), p->Length());
  }
  bool Hello(const TRPCClientInfo& info) {
    return Send(opConnect, 0, [&](TRPCData& p) { p.PutString(info.ToHello()); });
  }

  // The next packet the server sent; false when none came within `ms`.
  bool Next(TRawPacket& out, int ms = 10000) {
    if (!fTls) return false;
    std::string bytes;
    if (fKeyed) {
      char head[8];
      if (!fTls->Recv(head, 8, ms)) return false;
      fCipher.DecryptCBC(head, 8);
      uint32_t length = 0;
      std::memcpy(&length, head, 4);
      if (length < 8 || length % 8 != 0 || length > kRPCMaxPacket) return false;
      bytes.assign(head, 8);
      std::string rest(length - 8, '\0');
      if (!fTls->Recv(rest.data(), rest.size(), ms)) return false;
      fCipher.DecryptCBC(rest.data(), rest.size());
      bytes += rest;
    } else {
      uint32_t length = 0;
      if (!fTls->Recv(&length, 4, ms) || length < kRPCHeaderSize || length > kRPCMaxPacket) return false;
      bytes.assign(reinterpret_cast<const char*>(&length), 4);
      std::string rest(length - 4, '\0');
      if (!fTls->Recv(rest.data(), rest.size(), ms)) return false;
      bytes += rest;
    }
    TMemoryStream stream(bytes);
    std::unique_ptr<TRPCData> p = TRPCData::CreateFromStream(stream, 0);
    if (!p) return false;
    out = TRawPacket{};
    out.Kind = p->Kind();
    out.Function = p->Function();
    if (out.Kind == pkKey) {
      out.Text = p->GetStr();
      fKeyed = fCipher.SetKey(out.Text);
    } else {
      out.Code = p->GetI32();
      out.Value = p->GetI32();
      out.Text = p->GetStr();
    }
    return true;
  }
  // The next server message, stepping over key packets and pings; false
  // when none came.
  bool NextMessage(TRawPacket& out, int ms = 10000) {
    while (Next(out, ms))
      if (out.Kind == pkNotification && out.Function == kServerMessageFunction) return true;
    return false;
  }
  bool Keyed() const { return fKeyed; }
  // The connection's socket, to wait on several at once (-1 when none).
  int Socket() const { return fSocket; }
  // Whether the server has sent something not read yet (without waiting).
  bool Pending() const {
    pollfd p{fSocket, POLLIN, 0};
    return fTls && ::poll(&p, 1, 0) > 0;
  }

 private:
  int fSocket = -1;
  std::unique_ptr<TBlockingTls> fTls;
  TBlowFish fCipher;
  bool fKeyed = false;
};

}  // namespace servertest
