/*
 * Passes the connection machine's port calls on to the RPC connection, the browser client and the
 * hub, keeping no session state of its own. A connection step is posted as a message instead of
 * being run in the call. The wrapped objects are held by reference and must outlive the adapters.
 */
#include "browser/session/ConnectionAdapters.h"

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "rpc/orpc.h"

bool TRpcConnectionPort::Connect(const std::string& address) { return fRpc.Connect(address); }

void TRpcConnectionPort::Disconnect() { fRpc.Disconnect(); }

std::string TRpcConnectionPort::Address() const { return fRpc.Address(); }

bool TRpcConnectionPort::LocalServerListener(std::string& boundAddress, int& port) const {
  // Cleared first, so that without a listener query the caller gets an empty address and port 0
  // along with false.
  boundAddress.clear();
  port = 0;
  return fListener && fListener(boundAddress, port);
}

void TBrowserClientPort::Logon(const std::string& userName, const std::string& password,
                               const std::string& newPassword) {
  fClient.Logon(userName, password, newPassword);
}

void TBrowserClientPort::Logoff() { fClient.Logoff(); }

void TBrowserClientPort::LogonNewUser(const std::string& userRecord, const std::string& password, uint16_t flags) {
  fClient.LogonNewUser(userRecord, password, flags);
}

// Hands out the client's own record: what the machine assigns to it changes the client.
TRPCServerInfo& TBrowserClientPort::ServerInfo() { return fClient.ServerInfo; }

void TBrowserClientPort::SetSessionHandle(uint32_t session) { fClient.SessionHandle = session; }

void THubConnectionPorts::FireLogonState(int state) { fHub.FireFrom(fSender, hkLogonState, state); }

void THubConnectionPorts::FireServerInfo() { fHub.FireFrom(fSender, hkServerInfo, 0); }

void THubConnectionPorts::FireModalState(int delta) { fHub.FireFrom(fSender, hkModalState, delta); }

void THubConnectionPorts::PostConnectionEvent(int32_t code) {
  // The code travels as unsigned 32 bits; ConnectionMessage casts it back to int32_t.
  PostMsg(fTarget, WM_CONNECTION_EVENT, static_cast<uint32_t>(code));
}
