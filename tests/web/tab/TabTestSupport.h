// A view frame stand-in for tab page tests: records what the tab and its
// browser ask of the view frame, over the scripted fake engine.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "FakeBrowserEngine.h"
#include "RecordingListener.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ViewerFramePort.h"
#include "web/tab/ZTWWebBrowser.h"

struct TRecordingViewer final : IViewerFramePort {
  TFakeEngine FakeEngine;
  THooks Hooks{MainHubFirst, MainHubLast};
  TRecordingListener Events;
  bool Connected = true;  // TabEvents gives Events
  std::vector<std::tuple<int, TBrowserTabSheet*, std::string>> Notes;
  std::vector<TBrowserTabSheet*> ClosedTabs;
  std::vector<uint32_t> Posted;
  std::vector<TContextInfo> Menus;
  std::vector<std::pair<int, int>> Keys;
  bool Popups = false;
  int Beeps = 0;
  std::vector<std::unique_ptr<TBrowserTabSheet>> Opened;  // tabs made for new windows
  IPageAnalysisPort* Analysis = nullptr;  // page analysis, when a test gives one

  IBrowserEngine& Engine() override { return FakeEngine; }
  THooks& Hub() override { return Hooks; }
  IBrowserHostListener* TabEvents() override { return Connected ? &Events : nullptr; }
  void Notify(int code, TBrowserTabSheet* tab, const std::string& text) override { Notes.emplace_back(code, tab, text); }
  void PostCloseTab(TBrowserTabSheet* tab) override { ClosedTabs.push_back(tab); }
  void PostToMainWindow(uint32_t message) override { Posted.push_back(message); }
  void ShowContextMenu(TZTWWebBrowser&, const TContextInfo& info) override { Menus.push_back(info); }
  void KeyTaken(int key, int modifiers) override { Keys.emplace_back(key, modifiers); }
  bool BlockPopups() const override { return Popups; }
  void Beep() override { ++Beeps; }
  IPageAnalysisPort* PageAnalysis() override { return Analysis; }
  TZTWWebBrowser* NewWindow(TZTWWebBrowser&, const TNewWindowRequest&) override {
    Opened.push_back(std::make_unique<TBrowserTabSheet>(nullptr, *this));
    return &Opened.back()->CreateBrowser();
  }

  // The texts of the notifications of one code, in order.
  std::vector<std::string> NotesOf(int code) const {
    std::vector<std::string> texts;
    for (const auto& [noted, tab, text] : Notes)
      if (noted == code) texts.push_back(text);
    return texts;
  }
};

// Subscribes to one hub event and keeps (sender, data) of every firing.
struct THubRecorder {
  std::vector<std::pair<void*, intptr_t>> Seen;
  THubRecorder(THooks& hub, int32_t number) {
    hub.AddHook2(number, MakeHookFn2(this, nullptr, [this](void* sender, int32_t, intptr_t data, const std::string&) {
                   Seen.emplace_back(sender, data);
                 }));
  }
};

inline bool TabWaitUntil(const std::function<bool()>& condition, int ms = 3000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Publishes a page in the fake under the URL; children without a URL of
// their own are published as "<url>/child<n>". Gives the URL.
inline std::string PublishInFake(TFakeEngine& engine, TFakeFrame page, const std::string& url) {
  for (size_t i = 0; i < page.Children.size(); ++i)
    if (page.Children[i].URL.empty())
      page.Children[i].URL = PublishInFake(engine, page.Children[i], url + "/child" + std::to_string(i));
  engine.AddPage(url, page);
  return url;
}

// A page (http://fake.test/moving) whose one frame shows `first`, then goes
// on to `then` (http://fake.test/next) once loaded. Gives the page's URL.
inline std::string PublishMovingFrame(TFakeEngine& engine, TFakeFrame first, const TFakeFrame& then) {
  first.NextUrl = PublishInFake(engine, then, "http://fake.test/next");
  TFakeFrame page;
  page.Children = {first};
  return PublishInFake(engine, page, "http://fake.test/moving");
}

// Loads a page in the tab and waits for its end (the view frame's events
// must be connected).
inline bool LoadInTab(TRecordingViewer& viewer, TBrowserTabSheet& tab, const std::string& url) {
  const int before = viewer.Events.Finished;
  tab.Browser()->Host().Navigate({url});
  return TabWaitUntil([&] { return viewer.Events.Finished > before && !tab.Browser()->Host().Busy(); });
}
