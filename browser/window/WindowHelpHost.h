// The main window as the program's help host: help pages open in browser
// tabs of their own, and go again when the help is replaced.
#pragma once

#include "ui/forms/HtmlHelp.h"

class TBrowserForm;

class TWindowHelpHost : public IHelpHost {
 public:
  // Becomes the program's help host until it is destroyed.
  explicit TWindowHelpHost(TBrowserForm& window);
  ~TWindowHelpHost() override;

  void OpenHelpPage(const QString& url) override;
  void CloseHelpPages() override;
  void ShowHelpPopup(const QString& text) override;

 private:
  TBrowserForm& fWindow;
};
