// The view frame's questions to the main window and its reports: the link
// prompt before a page is left, the visited URLs of discarded frames, the
// blocked-URL check before a navigation and the frame's notifications.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/chrome/MenuPorts.h"
#include "core/records/EnumURLs.h"

class TBannedURL;
class TBrowserCommands;
class TMainMenu;
class TURLFrame;
struct TNavigationEntry;

struct IFrameCallbackPort {
  virtual ~IFrameCallbackPort() = default;
  // The logged-on user's option flags (bit 0 enforced tight focus, bit 4 the user's own).
  virtual uint32_t UserOptionFlags() const = 0;
  virtual bool IsProjectBookmark(const std::string& url) const = 0;
  // Shows the link menu at the mouse and waits: the chosen item's handler,
  // empty when the menu was dismissed.
  virtual std::string ShowLinkMenu() = 0;
  virtual void AddPendingUrl(const TNavigationEntry& entry) = 0;
  virtual void FlushPendingUrls() = 0;
  // The project's first live entry blocking the URL; null without a client API.
  virtual const TBannedURL* FindBlockedUrl(const std::string& url) const = 0;
  // The security manager's UseIESettings or ShowBlockedMessages.
  virtual bool ShowsBlockedMessages() const = 0;
};

class TFrameCallbacks {
 public:
  TFrameCallbacks(TMainMenu& menu, TBrowserCommands& commands, IMenuFramePort& frame, IMenuWindowPort& window,
                  IFrameCallbackPort& port);

  // Before a page is left: true cancels the navigation.
  bool LinkNavigationPrompt(const TNavigationEntry& entry);
  bool LinkNavigationPrompt(const TURLFrame& frame);
  // The context and link menus' own commands; others go to the commands.
  void RunContextCommand(const std::string& handler, const std::string& contextUrl, int siteType);
  // The frames of a tab were discarded.
  void AddVisitedUrls(const std::vector<const TURLFrame*>& frames);
  // Before a navigation: false refuses it.
  bool CheckBlockedUrl(bool snippetsTab, const std::string& url);
  void ViewFrameNotify(int code, intptr_t tab, const std::string& text);

 private:
  TMainMenu& fMenu;
  TBrowserCommands& fCommands;
  IMenuFramePort& fFrame;
  IMenuWindowPort& fWindow;
  IFrameCallbackPort& fPort;
  bool fCancelNavigation = false;
};
