#include "browser/window/AdministrationCommand.h"

#include "browser/session/ConnectionPorts.h"
#include "browser/session/SessionPorts.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowLogic.h"
#include "collab/FAdmin.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/WindowHelpers.h"

bool AdministrationCommand(TBrowserForm& window, const std::string& handler) {
  if (handler != "miViewAdministrationClick") return false;
  TBrowserClient* client = window.Client();
  if (!client || window.Logic().ConnectionState() != csLoggedOn || !client->IsAdministrator()) return true;
  auto* session = dynamic_cast<ISessionWindow*>(&window.Logic());
  if (session) session->BeginModal();
  struct TEnd {
    ISessionWindow* Session;
    ~TEnd() {
      if (Session) Session->EndModal();
    }
  } end{session};
  ShowAdministration(DialogOwner(), *client, window.Hooks());
  return true;
}
