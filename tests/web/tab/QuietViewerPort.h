// A view frame that lets its tabs run and hears nothing: notifications,
// posted messages, menus, keys and beeps go nowhere, pop-ups are blocked
// and no new window opens. The engine is the user's; the hub is its own.
// For runs that only watch the tab and its page analysis.
#pragma once

#include <cstdint>
#include <string>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "web/tab/ViewerFramePort.h"

struct TQuietViewerPort : IViewerFramePort {
  THooks Hooks{MainHubFirst, MainHubLast};

  THooks& Hub() override { return Hooks; }
  IBrowserHostListener* TabEvents() override { return nullptr; }
  void Notify(int, TBrowserTabSheet*, const std::string&) override {}
  void PostCloseTab(TBrowserTabSheet*) override {}
  void PostToMainWindow(uint32_t) override {}
  void ShowContextMenu(TZTWWebBrowser&, const TContextInfo&) override {}
  void KeyTaken(int, int) override {}
  bool BlockPopups() const override { return true; }
  void Beep() override {}
  TZTWWebBrowser* NewWindow(TZTWWebBrowser&, const TNewWindowRequest&) override { return nullptr; }
};
