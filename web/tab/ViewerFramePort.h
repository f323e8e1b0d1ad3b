// What a browser tab page and its hosted control need of the view frame
// that holds them: notifications, posted window messages, the program's
// context menu and shortcuts, the pop-up option and new windows. The view
// frame implements it; tests give a recording stand-in.
#pragma once

#include <cstdint>
#include <string>

#include "web/host/BrowserHost.h"

class IBrowserEngine;
class IPageAnalysisPort;
class THooks;
class TBrowserTabSheet;
class TZTWWebBrowser;

// Notification codes a tab page sends through the view frame.
inline constexpr int kNotifyCommandState = 198;
inline constexpr int kNotifyCaption = 200;
// Window messages posted on a tab page's behalf.
inline constexpr uint32_t kMsgCloseTab = 0x0813;        // to the view frame, the tab as parameter
inline constexpr uint32_t kMsgRefreshComments = 0x0822;  // to the main window

class IViewerFramePort {
 public:
  virtual ~IViewerFramePort() = default;

  virtual IBrowserEngine& Engine() = 0;
  virtual THooks& Hub() = 0;
  // The view frame's handlers of a connected tab's browser events (load,
  // frames, title, status, before-navigate, dialogs); nullptr for none.
  virtual IBrowserHostListener* TabEvents() = 0;

  // Passed on to the main window and, from there, as a hub event.
  virtual void Notify(int code, TBrowserTabSheet* tab, const std::string& text) = 0;
  // Posts kMsgCloseTab with the tab to the view frame's window.
  virtual void PostCloseTab(TBrowserTabSheet* tab) = 0;
  // Posts a message without parameters to the main window.
  virtual void PostToMainWindow(uint32_t message) = 0;

  // The program's own context menu for a page.
  virtual void ShowContextMenu(TZTWWebBrowser& browser, const TContextInfo& info) = 0;
  // A key taken from the page, for the main window's shortcuts.
  virtual void KeyTaken(int key, int modifiers) = 0;

  // The security settings' "Popup Windows" option: pop-ups are closed.
  virtual bool BlockPopups() const = 0;
  virtual void Beep() = 0;
  // A page asks for a new window: the view frame's new tab, or nullptr.
  virtual TZTWWebBrowser* NewWindow(TZTWWebBrowser& from, const TNewWindowRequest& request) = 0;

  // Page analysis and the navigation history; nullptr: the tab keeps its
  // documents' entries to itself.
  virtual IPageAnalysisPort* PageAnalysis() { return nullptr; }
  // Whether the address is a result page of one of the user's web-search engines.
  virtual bool IsSearchPage(const std::string&) { return false; }
};
