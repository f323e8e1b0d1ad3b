// The real ends of the connection machine's ports that need nothing of the
// window: the connection (TRPC), the client API (TBrowserClient), the hub
// and the window's message target. The window hands these to its machine
// and implements only the session port itself.
#pragma once

#include <functional>
#include <string>

#include "browser/session/ConnectionPorts.h"

class TBrowserClient;
class THooks;
class TRPC;

class TRpcConnectionPort : public IConnectionPort {
 public:
  // The window's own server: its first listener's bound address ("" when
  // bound to every address) and port; false when it has none.
  using TListenerQuery = std::function<bool(std::string& boundAddress, int& port)>;

  explicit TRpcConnectionPort(TRPC& rpc) : fRpc(rpc) {}
  // Without a query the program runs no server of its own.
  void SetLocalServer(TListenerQuery firstListener) { fListener = std::move(firstListener); }

  bool Connect(const std::string& address) override;
  void Disconnect() override;
  std::string Address() const override;
  const void* Sender() const override { return &fRpc; }
  bool LocalServerExists() const override { return static_cast<bool>(fListener); }
  bool LocalServerListener(std::string& boundAddress, int& port) const override;

 private:
  TRPC& fRpc;
  TListenerQuery fListener;
};

class TBrowserClientPort : public IClientPort {
 public:
  explicit TBrowserClientPort(TBrowserClient& client) : fClient(client) {}
  void Logon(const std::string& userName, const std::string& password, const std::string& newPassword) override;
  void Logoff() override;
  void LogonNewUser(const std::string& userRecord, const std::string& password, uint16_t flags) override;
  TRPCServerInfo& ServerInfo() override;
  void SetSessionHandle(uint32_t session) override;

 private:
  TBrowserClient& fClient;
};

// Hub events go out from `sender` (the main window); steps and requests are
// posted to the window's message target.
class THubConnectionPorts : public IConnectionHub, public IConnectionPoster {
 public:
  THubConnectionPorts(THooks& hub, void* sender, uint32_t target) : fHub(hub), fSender(sender), fTarget(target) {}
  void FireLogonState(int state) override;
  void FireServerInfo() override;
  void FireModalState(int delta) override;
  void PostConnectionEvent(int32_t code) override;

 private:
  THooks& fHub;
  void* fSender;
  uint32_t fTarget;
};
