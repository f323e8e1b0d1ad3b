// The view frame as the open tabs see it: its tabs in strip order with what
// decides whether a tab is kept, and the frame's own openings and closings.
#pragma once

#include "browser/viewer/OpenTabsPort.h"

class THtmlViewerFrame;

class TFrameOpenTabs final : public IOpenTabsPort {
 public:
  explicit TFrameOpenTabs(THtmlViewerFrame& frame) : fFrame(frame) {}

  std::vector<TOpenTabFacts> Tabs() const override;
  int BrowserTabCount() const override;
  std::string LocalStartPageUrl() const override;
  std::string WebHomeUrl() const override;
  TBrowserTabSheet* GoUrl(const std::string& url, int flags) override;
  TBrowserTabSheet* GoHome(int mode) override;
  TBrowserTabSheet* GoIEHome(int mode) override;
  TBrowserTabSheet* OpenSnippetTab() override;
  void RepaintTab(TBrowserTabSheet* tab) override;
  void CloseBrowsers() override;
  void ActivatePage(int index) override;

 private:
  THtmlViewerFrame& fFrame;
};
