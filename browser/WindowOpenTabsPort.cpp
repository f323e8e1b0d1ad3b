/*
 * Answers questions about the open tabs from the view frame and hands commands on to it. Tabs are
 * listed in index order, so a position in that list is also the index ActivatePage takes, as long
 * as no tab has been opened, closed or moved in between.
 */
#include "browser/WindowOpenTabsPort.h"

#include "browser/FHtmlViewer.h"
#include "browser/OBrowserTab.h"

std::vector<TOpenTabFacts> TWindowOpenTabsPort::Tabs() const {
  std::vector<TOpenTabFacts> tabs;
  for (int i = 0; i < fFrame.TabCount(); ++i) {
    QWidget* page = fFrame.TabAtIndex(i);
    TOpenTabFacts facts;
    facts.FirstPage = page == fFrame.FirstPageTab();
    facts.DocumentTab = dynamic_cast<TDocTabSheet*>(page) != nullptr;
    // URL and SnippetTab are filled for browser tabs only; other pages keep the defaults of
    // TOpenTabFacts.
    if (auto* browser = dynamic_cast<TBrowserTabSheet*>(page)) {
      facts.URL = browser->URL();
      facts.SnippetTab = browser == fFrame.SnippetTab;
    }
    tabs.push_back(facts);
  }
  return tabs;
}

int TWindowOpenTabsPort::BrowserTabCount() const { return fFrame.BrowserTabCount(); }
std::string TWindowOpenTabsPort::LocalStartPageUrl() const { return fFrame.LocalStartURL(); }
std::string TWindowOpenTabsPort::WebHomeUrl() const { return fFrame.WebHomeURL(); }

TBrowserTabSheet* TWindowOpenTabsPort::GoUrl(const std::string& url, int flags) {
  // The flags are cut to one byte, so 0x101 would arrive as 1.
  return fFrame.GoUrl(url, static_cast<uint8_t>(flags));
}
TBrowserTabSheet* TWindowOpenTabsPort::GoHome(int mode) { return fFrame.GoHome(static_cast<uint8_t>(mode)); }
TBrowserTabSheet* TWindowOpenTabsPort::GoIEHome(int mode) { return fFrame.GoIEHome(static_cast<uint8_t>(mode)); }
// The whole strip is redrawn, whichever tab is given.
void TWindowOpenTabsPort::RepaintTab(TBrowserTabSheet*) { fFrame.Strip().update(); }
void TWindowOpenTabsPort::CloseBrowsers() { fFrame.CloseBrowsers(); }

void TWindowOpenTabsPort::ActivatePage(int index) {
  // When the frame has no page for the index, the active tab stays as it is.
  if (QWidget* page = fFrame.TabAtIndex(index)) fFrame.ActivateTab(page);
}
