#include "browser/window/EncryptFilesCommand.h"

#include <QPointer>

#include "analysis/FEncryptFiles.h"
#include "browser/chrome/FStatusWindow.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowViewer.h"
#include "core/ExportHead.h"
#include "core/ProductIds.h"
#include "core/records/EnumProject.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/WindowHelpers.h"

TPageKeys WindowPageKeys(TBrowserForm& window) {
  TPageKeys keys;
  keys.FixedKey = ReadExportKeyText();
  const TEnumProject* project = window.ViewerSide() ? window.ViewerSide()->OpenProject() : nullptr;
  // A project record the server has not filled yet has no GUID to key with.
  if (project && project->ProjectGuid != TGuid{}) keys.Project = project->ProjectGuid;
  const TBrowserClient* client = window.Client();
  if (client && client->User.Id != 0 && client->ServerConfig.ServerId != TGuid{}) keys.Server = client->ServerConfig.ServerId;
  return keys;
}

void OpenEncryptFilesDialog(TBrowserForm& window) {
  TEncryptFilesForm form(window.Hooks(), WindowPageKeys(window), DialogOwner());
  QPointer<TStatusWindow> status;
  form.Status.Open = [&status, &form](const std::string& text) {
    status = new TStatusWindow(&form);
    status->setAttribute(Qt::WA_DeleteOnClose);
    status->setWindowTitle(QString::fromUtf8(kProductName));
    status->SetCancelVisible(false);
    status->SetText(text);
    status->show();
  };
  form.Status.SetText = [&status](const std::string& text) {
    if (status) status->SetText(text);
  };
  // The status window refuses a close it does not offer: the run's end
  // frees it, so it neither stays over the dialog nor takes its focus.
  form.Status.Close = [&status] { delete status.data(); };
  RunModal(&form);
  form.Status = {};
  if (status) delete status.data();
}
