// The main window's side of Domainsift: the one site-items window, made
// hidden during start-up and freed when the main window closes. It is given
// the open project's collections at each project switch and the current
// page's address; it answers whether that page's site holds items (the URL
// button blinks then). Its properties dialogs and resource viewer are the
// history window's port. GUI thread only.
#pragma once

#include <QPointer>
#include <string>

#include "browser/chrome/MenuPorts.h"

class IMainWindow;
class TSiteItemsForm;
struct TProjectLists;

class TSiteItemsWindowPort {
 public:
  explicit TSiteItemsWindowPort(IMainWindow& window);
  ~TSiteItemsWindowPort();

  // Start-up: the hidden window, owned by the main window.
  void Create();
  // The main window closes: the window detaches and goes.
  void Release();
  // The project switch: the open project's collections (null: none).
  void SetItems(const TProjectLists* lists);
  // The current page's address; true when its site holds items.
  bool FindSiteItems(const std::string& url);
  // The View menu's item: shown or hidden (a browser page is brought
  // forward first by the menu's rule).
  void Toggle();
  // The toolbar's Domainsift button: the window hidden and shown again, so
  // that it comes to the front.
  void BringToFront();
  // No browser tab is current (hide) or one is again: the window gives way
  // and comes back only when it was visible.
  void TempHide(bool hide);
  TWindowPresence Presence() const;
  TSiteItemsForm* Form() const;

 private:
  // The window changed (shown, hidden, items came or went): the current
  // page is given again and the URL button follows.
  void Changed();

  IMainWindow& fWindow;
  QPointer<TSiteItemsForm> fForm;
  bool fHiddenForTab = false;
};
