// The main window as the program's help host: help pages open in one browser
// tab of their own, which every later help request shows its page in (F1
// pressed again and again fills no tab strip), and which goes again when the
// help is replaced.
#pragma once

#include <QPointer>

#include "ui/forms/HtmlHelp.h"

class TBrowserForm;
class TBrowserTabSheet;

class TWindowHelpHost : public IHelpHost {
 public:
  // Becomes the program's help host until it is destroyed.
  explicit TWindowHelpHost(TBrowserForm& window);
  ~TWindowHelpHost() override;

  void OpenHelpPage(const QString& url) override;
  void CloseHelpPages() override;
  void ShowHelpPopup(const QString& text) override;

 private:
  // The tab that shows the help: the one last opened for it while it is
  // open and shows no other page, else any tab that shows a help page.
  TBrowserTabSheet* HelpTab() const;

  TBrowserForm& fWindow;
  QPointer<TBrowserTabSheet> fHelpTab;
};
