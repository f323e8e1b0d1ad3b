// The main window's side of the desktop: the shell requests a later start
// of the program forwards, and the default-browser check. The window owns
// one and forwards to it; this class answers the two parts' ports from the
// window, its client and its hub. GUI thread only.
#pragma once

#include "browser/startup/DefaultBrowserCheck.h"
#include "browser/startup/ShellRequests.h"

class TBrowserClient;
class TBrowserForm;

class TWindowShell : private IShellRequestPort, private IDefaultBrowserPort {
 public:
  explicit TWindowShell(TBrowserForm& window);

  TShellRequests Requests;
  TDefaultBrowserCheck DefaultBrowser;

 private:
  // IShellRequestPort
  bool ProjectOpen() const override;
  bool LoggedOn() const override;
  void OpenInNewTab(const std::string& document) override;
  void ShowImportWizard(const std::string& file) override;
  void ImportWaitingFiles() override;
  TCommandLineFiles& WaitingFiles() override;
  // IDefaultBrowserPort
  TEnumUser* User() override;
  void SendUserUpdate(const TEnumUser& user) override;

  TBrowserForm& fWindow;
};
