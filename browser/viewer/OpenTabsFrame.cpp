/*
 * Carries out the open-tabs requests on the view frame: Tabs reduces each tab to the few facts
 * that decide whether it is kept, and the other methods pass straight on to fFrame.
 */
#include "browser/viewer/OpenTabsFrame.h"

#include "browser/viewer/FHtmlViewer.h"
#include "core/records/EnumURLs.h"
#include "web/tab/OBrowserTab.h"

std::vector<TOpenTabFacts> TFrameOpenTabs::Tabs() const {
  std::vector<TOpenTabFacts> tabs;
  for (int i = 0; i < fFrame.TabCount(); ++i) {
    TOpenTabFacts facts;
    switch (fFrame.KindAt(i)) {
      case TViewerKind::Browser: {
        // The cast holds only because KindAt has just reported a browser tab.
        const auto* tab = static_cast<const TBrowserTabSheet*>(fFrame.TabAtIndex(i));
        facts.URL = tab->URL();
        facts.SnippetTab = tab == fFrame.SnippetTab;
        facts.ResourceView = (tab->TopPageFlags() & kEntryResourcePage) != 0;
        break;
      }
      case TViewerKind::Document:
        facts.DocumentTab = true;
        break;
      // Whatever is neither browser nor document is reported as a first page, which KeptTabs
      // leaves out.
      default:
        facts.FirstPage = true;
        break;
    }
    // Each tab adds one entry, so positions here match the strip's indexes.
    tabs.push_back(std::move(facts));
  }
  return tabs;
}

int TFrameOpenTabs::BrowserTabCount() const { return fFrame.BrowserTabCount(); }

std::string TFrameOpenTabs::LocalStartPageUrl() const { return fFrame.LocalStartURL(); }

std::string TFrameOpenTabs::WebHomeUrl() const { return fFrame.WebHomeURL(); }

TBrowserTabSheet* TFrameOpenTabs::GoUrl(const std::string& url, int flags) {
  // The frame takes its flags as a byte, so only values up to 255 pass unchanged.
  return fFrame.GoUrl(url, static_cast<uint8_t>(flags));
}

TBrowserTabSheet* TFrameOpenTabs::GoHome(int mode) { return fFrame.GoHome(static_cast<uint8_t>(mode)); }

TBrowserTabSheet* TFrameOpenTabs::GoIEHome(int mode) { return fFrame.GoIEHome(static_cast<uint8_t>(mode)); }

TBrowserTabSheet* TFrameOpenTabs::OpenSnippetTab() { return fFrame.OpenSnippetTab(); }

// Repaints the whole strip; the tab passed in is not looked at.
void TFrameOpenTabs::RepaintTab(TBrowserTabSheet*) { fFrame.Strip().update(); }

void TFrameOpenTabs::CloseBrowsers() { fFrame.CloseBrowsers(); }

void TFrameOpenTabs::ActivatePage(int index) { fFrame.ActivateTab(fFrame.TabAtIndex(index)); }
