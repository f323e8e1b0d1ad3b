// The one routine behind every way to edit the security settings (the
// status bar's panel, "Security Settings..." and the tabs' context menu):
// runs the dialog on the view frame's settings; on OK stores them as a
// record of type 70 in the user's GUI record and has the page engine apply
// them; the status bar is repainted either way.
#pragma once

#include "browser/viewer/SecuritySettings.h"

class QWidget;
class TUserGUI;

// What the dialog's caller reaches in the window around it.
class ISecuritySettingsHost {
 public:
  virtual ~ISecuritySettingsHost() = default;
  virtual TSecuritySettings& SecurityManager() = 0;
  // The logged-on client's GUI record, sent to the server when it changed.
  virtual TUserGUI& UserGui() = 0;
  virtual void ApplyEngineSettings(const TSecuritySettings& settings) = 0;
  virtual void RepaintStatusBar() = 0;
};

// True when the user closed the dialog with OK.
bool ShowSecuritySettings(ISecuritySettingsHost& host, QWidget* owner = nullptr);
