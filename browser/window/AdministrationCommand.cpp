/*
 * Opens the administration window when the handler name matches and the client is a logged-on
 * administrator.
 */
#include "browser/window/AdministrationCommand.h"

#include "browser/services/WindowLogic.h"
#include "browser/session/ConnectionPorts.h"
#include "browser/session/ModalBracket.h"
#include "browser/window/FBrowser.h"
#include "collab/FAdmin.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/WindowHelpers.h"

bool AdministrationCommand(TBrowserForm& window, const std::string& handler) {
  if (handler != "miViewAdministrationClick") return false;
  TBrowserClient* client = window.Client();
  // The name was recognised, so the command counts as handled even when nothing opens.
  if (!client || window.Logic().ConnectionState() != csLoggedOn || !client->IsAdministrator()) return true;
  // Must stay in scope until the modal window returns.
  TModalBracket modal(dynamic_cast<ISessionWindow*>(&window.Logic()));
  ShowAdministration(DialogOwner(), *client, window.Hooks());
  return true;
}
