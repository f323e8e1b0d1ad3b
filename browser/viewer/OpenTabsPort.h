// What keeping and reopening the open tabs needs of the view frame: its
// browser tabs as they stand, background opens, closing the tabs and the
// active page. The view frame implements it; tests give a recording
// stand-in.
#pragma once

#include <string>
#include <vector>

class TBrowserTabSheet;

// One tab of the strip, in strip order.
struct TOpenTabFacts {
  std::string URL;
  bool FirstPage = false;     // the project organizer's page
  bool SnippetTab = false;    // the snippet box's page
  bool ResourceView = false;  // shows a project resource downloaded for viewing
  bool DocumentTab = false;   // a document opened from a file
};

// Opens in a background tab (the current tab stays), reusing a tab that
// already shows the URL.
constexpr int kOpenInBackground = 0x12;
// GoHome's mode when nothing else is open.
constexpr int kHomeWhenEmpty = 2;
// The tab after the project organizer's page.
constexpr int kFirstBrowserPage = 1;
// Nothing is reopened beyond this many browser tabs.
constexpr int kMaxBrowserTabs = 10;

class IOpenTabsPort {
 public:
  virtual ~IOpenTabsPort() = default;

  virtual std::vector<TOpenTabFacts> Tabs() const = 0;
  virtual int BrowserTabCount() const = 0;
  virtual std::string LocalStartPageUrl() const = 0;
  virtual std::string WebHomeUrl() const = 0;

  // Each returns the tab it used, or null.
  virtual TBrowserTabSheet* GoUrl(const std::string& url, int flags) = 0;
  virtual TBrowserTabSheet* GoHome(int mode) = 0;    // the current home page
  virtual TBrowserTabSheet* GoIEHome(int mode) = 0;  // the engine's own home page
  // The snippet tab, made in the background with the snippet pages when
  // the frame has none.
  virtual TBrowserTabSheet* OpenSnippetTab() = 0;
  virtual void RepaintTab(TBrowserTabSheet* tab) = 0;

  virtual void CloseBrowsers() = 0;
  virtual void ActivatePage(int index) = 0;
};
