// TBrowserServer: the RPC listener on the server's ports.
#include "rpc/RPCListener.h"
#include "server/ServerControl.h"

bool TServerControl::StartListening(const std::string& ports) {
  if (!Listener) return false;
  // With unchanged ports and a running listener nothing is touched, so a repeated call leaves it
  // running. A stopped listener is started again even on the same ports.
  if (ports != Listener->Ports() || !Listener->Listening()) {
    Listener->Stop();
    Listener->SetPorts(ports);
    if (!Listener->Start()) ReportError(LastErr());
  }
  return Listener->Listening();
}

void TServerControl::SetAcceptAll(bool all) {
  if (Listener && Listener->AcceptAll() != all) Listener->SetAcceptAll(all);
}
