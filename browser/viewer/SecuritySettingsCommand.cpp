/*
 * Lends the host's own settings object to a modal dialog, then reads that same object for storing
 * and applying.
 */
#include "browser/viewer/SecuritySettingsCommand.h"

#include <QDialog>
#include <memory>

#include "browser/viewer/FSecuritySettings.h"
#include "core/records/UserGUI.h"

bool ShowSecuritySettings(ISecuritySettingsHost& host, QWidget* owner) {
  bool saved = false;
  {
    auto form = std::make_unique<TSecuritySettingsForm>(owner);
    form->SetSecurityManager(&host.SecurityManager());
    if (RunModal(form.get()) == QDialog::Accepted) {
      std::string record;
      // Only the stored copy depends on the record being built; the engine gets the settings in
      // either case.
      if (SaveSecuritySettings(host.SecurityManager(), record)) host.UserGui().SetSecuritySettings(record);
      host.ApplyEngineSettings(host.SecurityManager());
      saved = true;
    }
  }
  host.RepaintStatusBar();
  return saved;
}
