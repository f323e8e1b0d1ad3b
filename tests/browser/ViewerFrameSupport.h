// The browser view frame over the scripted fake engine, for the frame's
// tests: pages published by URL, the frame's notifications and hub events
// recorded.
#pragma once

#include <QApplication>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "FakeBrowserEngine.h"
#include "browser/viewer/FHtmlViewer.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "ui/forms/FBase.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

inline bool ViewerWaitUntil(const std::function<bool()>& condition, int ms = 3000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// A drag entering the tab strip on a tab, moving there and leaving again;
// true when the strip took the move (a drop would be accepted there).
inline bool DragOverStripTab(THtmlTabStrip& strip, const QMimeData& data, int index) {
  const QPoint at = strip.tabRect(index).center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&strip, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&strip, &move);
  QDragLeaveEvent leave;
  QApplication::sendEvent(&strip, &leave);
  return move.isAccepted();
}

struct TViewerWorld {
  TFakeEngine Engine;
  THooks Hub{MainHubFirst, MainHubLast};
  std::unique_ptr<THtmlViewerFrame> Frame;
  std::vector<std::tuple<int, QWidget*, std::string>> Notes;
  // Hub events seen: (number, sender, data, text).
  std::vector<std::tuple<int32_t, void*, intptr_t, std::string>> HubEvents;

  explicit TViewerWorld(const std::vector<int32_t>& watched = {}) {
    ClearModalAnswers();
    Frame = std::make_unique<THtmlViewerFrame>(&Engine, Hub, "Corehall");
    Frame->OnNotify = [this](int code, QWidget* tab, const std::string& text) { Notes.emplace_back(code, tab, text); };
    Frame->resize(900, 600);
    for (int32_t number : watched)
      Hub.AddHook2(number, MakeHookFn2(this, reinterpret_cast<void*>(intptr_t(number)),
                                       [this](void* sender, int32_t code, intptr_t data, const std::string& text) {
                                         HubEvents.emplace_back(code & 0xFF, sender, data, text);
                                       }));
    Frame->InitFrame();
  }
  ~TViewerWorld() {
    Frame.reset();
    ClearModalAnswers();
  }

  std::string Page(const std::string& url, const std::string& title) {
    TFakeFrame page;
    page.Title = title;
    Engine.AddPage(url, page);
    return url;
  }
  // Opens the URL in a new tab (made current) and waits for its title.
  TBrowserTabSheet* Open(const std::string& url, uint8_t mode = kGoNewTab) {
    TBrowserTabSheet* tab = Frame->GoUrl(url, mode);
    if (tab && !ViewerWaitUntil([&] { return !tab->Browser()->Host().Busy() && tab->URL() == url; })) return nullptr;
    return tab;
  }
  std::vector<std::string> NotesOf(int code) const {
    std::vector<std::string> texts;
    for (const auto& [noted, tab, text] : Notes)
      if (noted == code) texts.push_back(text);
    return texts;
  }
  std::vector<int32_t> HubNumbers() const {
    std::vector<int32_t> numbers;
    for (const auto& event : HubEvents) numbers.push_back(std::get<0>(event));
    return numbers;
  }
};
