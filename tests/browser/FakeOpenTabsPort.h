// A view frame for the tests of keeping and reopening open tabs: a strip of
// tabs (the project organizer's page first) that background opens add to,
// reusing a tab that already shows the URL, with every call recorded.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "browser/viewer/OpenTabsPort.h"

namespace opentabstest {

// A small binary fixture of this folder.
inline std::string BrowserFixture(const std::string& name) {
  std::ifstream in(std::string(CV_TESTS_SOURCE_DIR) + "/browser/fixtures/" + name, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class TFakeOpenTabsPort : public IOpenTabsPort {
 public:
  TFakeOpenTabsPort() { Strip.push_back({"corvallumen://organizer", true}); }

  std::vector<TOpenTabFacts> Strip;
  std::string StartPage = "corvallumen://start";
  std::string WebHome = "https://home.example/";
  std::string HomeUrl = "https://project.example/home";  // what GoHome opens now
  std::vector<std::string> Calls;
  std::vector<int> Repainted;  // strip indexes
  int Active = -1;
  // Runs before a page opens (may throw, as the engine's wrappers can).
  std::function<void(const std::string& url)> BeforeOpen;

  void AddTab(const std::string& url) { Strip.push_back({url}); }
  std::vector<std::string> Urls() const {
    std::vector<std::string> urls;
    for (const TOpenTabFacts& tab : Strip)
      if (!tab.FirstPage) urls.push_back(tab.URL);
    return urls;
  }

  std::vector<TOpenTabFacts> Tabs() const override { return Strip; }
  int BrowserTabCount() const override { return static_cast<int>(Urls().size()); }
  std::string LocalStartPageUrl() const override { return StartPage; }
  std::string WebHomeUrl() const override { return WebHome; }
  TBrowserTabSheet* GoUrl(const std::string& url, int flags) override {
    Calls.push_back("GoUrl " + url + " " + std::to_string(flags));
    return Show(url);
  }
  TBrowserTabSheet* GoHome(int mode) override {
    Calls.push_back("GoHome " + std::to_string(mode));
    return Show(HomeUrl);
  }
  TBrowserTabSheet* GoIEHome(int mode) override {
    Calls.push_back("GoIEHome " + std::to_string(mode));
    return Show("about:home");
  }
  TBrowserTabSheet* OpenSnippetTab() override {
    Calls.push_back("OpenSnippetTab");
    for (size_t i = 1; i < Strip.size(); ++i)
      if (Strip[i].SnippetTab) return Token(i);
    TBrowserTabSheet* tab = Show("corvallumen://snippets/snippets.htm");
    Strip[static_cast<size_t>(Index(tab))].SnippetTab = true;
    return tab;
  }
  void RepaintTab(TBrowserTabSheet* tab) override { Repainted.push_back(Index(tab)); }
  void CloseBrowsers() override {
    Calls.push_back("CloseBrowsers");
    Strip.resize(1);
  }
  void ActivatePage(int index) override {
    Calls.push_back("ActivatePage " + std::to_string(index));
    Active = index;
  }

 private:
  // Tabs are named by their strip index; the pointer is only a token.
  static TBrowserTabSheet* Token(size_t index) { return reinterpret_cast<TBrowserTabSheet*>(index + 1); }
  static int Index(TBrowserTabSheet* tab) { return static_cast<int>(reinterpret_cast<uintptr_t>(tab)) - 1; }
  TBrowserTabSheet* Show(const std::string& url) {
    if (BeforeOpen) BeforeOpen(url);
    for (size_t i = 1; i < Strip.size(); ++i)
      if (Strip[i].URL == url) return Token(i);
    Strip.push_back({url});
    return Token(Strip.size() - 1);
  }
};

}  // namespace opentabstest
