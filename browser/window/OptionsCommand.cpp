/*
 * Runs the configuration form on the window's settings and client, and ties one menu handler name
 * to it.
 */
#include "browser/window/OptionsCommand.h"

#include "browser/ports/ServerConsolePort.h"
#include "browser/services/WindowLogic.h"
#include "browser/window/FBrowser.h"
#include "collab/FConfig.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/WindowHelpers.h"

void ShowOptionsDialog(TBrowserForm& window, int page) {
  TBrowserClient* client = window.Client();
  if (!client) return;
  TConfigForm form(DialogOwner());
  form.SetSettings(&window.Settings());
  form.SetClient(client);
  form.SetConnectedToLocalServer(window.Logic().IsConnectedToLocalServer());
  form.SetSearchSettings(client->SearchSettings);
  form.OnServerStatus = [&window] { window.ServerConsole().Show(); };
  // Page 0 counts as a request; a negative value leaves the form's own first page.
  if (page >= 0) form.SelectPage(page);
  RunModal(&form);
}

bool OptionsCommand(TBrowserForm& window, const std::string& name) {
  if (name != "miViewCorehallOptionsClick") return false;
  ShowOptionsDialog(window);
  // Also true when no client kept the dialog from opening: the name was recognised.
  return true;
}
