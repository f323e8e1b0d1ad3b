// What choosing a file in the Favorites, Links or Office menu does.
//
// An Internet shortcut (".url", read by the shortcut reader of core/) opens
// its address in a browser tab when it is a web address (http or https);
// a damaged or empty shortcut, or one pointing at a local file, a script or
// a program, is refused with a message. In Favorites and Links only
// shortcuts open. An Office file opens as a document in the desktop's
// application for it, but only when it is a document: a file marked
// executable, a launcher or any other kind of program is refused, so no
// program is ever started from these menus.
#pragma once

#include <functional>
#include <string>

#include "browser/chrome/BrowserFolderMenus.h"

enum class TFolderItemAction { OpenUrl, OpenDocument, Refuse };

struct TFolderItemChoice {
  TFolderItemAction Action = TFolderItemAction::Refuse;
  std::string Target;  // the URL or the document's path
  std::string Reason;  // why it was refused, as the user reads it
};

// Decides without doing anything.
TFolderItemChoice ChooseFolderItemAction(TBrowserFolder folder, const std::string& path);

struct TFolderItemPorts {
  std::function<void(const std::string& url)> OpenUrl;        // in a browser tab
  std::function<bool(const std::string& path)> OpenDocument;  // false: it could not be opened
};

// Carries the choice out; refusals and failures are told in an error box.
void OpenFolderItem(TBrowserFolder folder, const std::string& path, const TFolderItemPorts& ports);
