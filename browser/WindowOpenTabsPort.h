// The open tabs' view of the main window's view frame: its strip as it
// stands, opening, closing and activating pages. The window's snapshots
// and resume point keep and reopen tabs through it. GUI thread only.
#pragma once

#include "browser/OpenTabsPort.h"

class THtmlViewerFrame;

class TWindowOpenTabsPort final : public IOpenTabsPort {
 public:
  explicit TWindowOpenTabsPort(THtmlViewerFrame& frame) : fFrame(frame) {}

  std::vector<TOpenTabFacts> Tabs() const override;
  int BrowserTabCount() const override;
  std::string LocalStartPageUrl() const override;
  std::string WebHomeUrl() const override;
  TBrowserTabSheet* GoUrl(const std::string& url, int flags) override;
  TBrowserTabSheet* GoHome(int mode) override;
  TBrowserTabSheet* GoIEHome(int mode) override;
  void RepaintTab(TBrowserTabSheet* tab) override;
  void CloseBrowsers() override;
  void ActivatePage(int index) override;

 private:
  THtmlViewerFrame& fFrame;
};
