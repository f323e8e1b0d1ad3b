// TBrowserSClient: the server-console operations and the small operations
// that reach every session (pointer, folio and billing codes).
//
// Changing the configuration, setting the clock and closing the server are
// for members of Administration only; anyone else gets 7013 on the error
// channel. Echo needs no logon: it answers only its own connection. Every
// other operation here returns without a reply while nobody is logged on.
#include <fmt/printf.h>

#include "core/HookIds.h"
#include "core/records/EnumTimeZones.h"
#include "server/OBrowserSClient.h"
#include "server/RecordBlobs.h"
#include "server/ServerControl.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {

}  // namespace

void TBrowserSClient::ServerConfigUpdate(const std::string& config) {
  if (!User || !AdministratorOnly("modify", "the server configuration")) return;
  TServerConfig updated;
  {
    std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
    if (!fServer.Config) return;
    updated = *fServer.Config;  // fields the client's version lacks stay as they are
  }
  const TGuid serverId = updated.ServerId;
  if (!LoadRecordText(config, updated)) {
    SendErrorRec(LastErr());
    return;
  }
  // The server's identity is no setting: every account is filed under it.
  updated.ServerId = serverId;
  fServer.ServerControl().UpdateServerConfig(updated);
}

void TBrowserSClient::TimeSync() {
  if (!User || !AdministratorOnly("modify", "the server clock")) return;
  if (!fServer.ServerControl().StartTimeSync()) SendErrorRec(LastErr());
}

void TBrowserSClient::ServerClose() {
  if (!User || !AdministratorOnly("delete", "closing the server")) return;
  if (fServer.OnCloseRequest) fServer.OnCloseRequest();
}

void TBrowserSClient::Echo(int32_t code, int32_t value, const std::string& text) { SendMessage(code, value, text); }

void TBrowserSClient::TimeZoneEnum(uint32_t requestId) {
  if (!User) return;
  TEnumTimeZones zones;
  fServer.GetTimeZones(zones);
  TMemoryStream list;
  zones.SaveToStream(list);
  SendMessage(chTimeZones, static_cast<int32_t>(requestId), list.TakeData());
}

void TBrowserSClient::PointerMove(int32_t x, int32_t y) {
  if (!User) return;
  // Two signed 16-bit values side by side, so a negative x leaves y intact.
  const uint32_t packed = static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
  fServer.SendToAllSessions(chPointer, static_cast<int32_t>(packed), {});
}

void TBrowserSClient::AddFolio(const std::string& s) {
  if (User) fServer.AddFolio(s);
}

void TBrowserSClient::AddBilling(const std::string& s) {
  if (User) fServer.AddBilling(s);
}
