// The main window's side of the browser view frame: binds the frame's
// events and questions to the window (hub, settings, client, open project,
// shortcuts, security settings) and does the window's steps that act on
// the frame (opening the start page of a project, the user's tab font, the
// address history). The window owns one; the frame is its central widget.
#pragma once

#include <string>
#include <vector>

#include "browser/SecuritySettingsCommand.h"

class TBrowserForm;
class THtmlViewerFrame;
class TEnumProject;

class TWindowViewer final : public ISecuritySettingsHost {
 public:
  TWindowViewer(TBrowserForm& window, THtmlViewerFrame& frame);

  THtmlViewerFrame& Frame() const { return fFrame; }

  // The deferred start-up's steps: the frame's events and InitFrame, then
  // its home addresses.
  void Init();
  void SetHomeAddresses();
  void Done();

  // The open project's record, nullptr for none.
  TEnumProject* OpenProject() const;
  // The start page by the user's setting (1-5, 0 as 5).
  void OpenStartPage();
  // The logged-on user's tab font size.
  void ApplyTabFont();
  // A key the page did not keep: the window's action with that shortcut.
  void KeyTaken(int key, int modifiers);

  // ISecuritySettingsHost
  TSecuritySettings& SecurityManager() override { return fSecurity; }
  TUserGUI& UserGui() override;
  void ApplyEngineSettings(const TSecuritySettings& settings) override;
  void RepaintStatusBar() override;

 private:
  TBrowserForm& fWindow;
  THtmlViewerFrame& fFrame;
  TSecuritySettings fSecurity;
};
