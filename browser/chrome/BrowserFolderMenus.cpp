/*
 * Turns a folder kind into a path below the data folder and builds an attached folder menu on it.
 */
#include "browser/chrome/BrowserFolderMenus.h"

#include "platform/Paths.h"

QString BrowserFolderPath(TBrowserFolder folder) {
  // Any value other than Favorites and Links ends up as "Office", so a new kind needs its own case
  // here.
  const char* name = folder == TBrowserFolder::Favorites ? "Favorites" : folder == TBrowserFolder::Links ? "Favorites/links" : "Office";
  return QString::fromStdString(JoinPath(DataDir(), name));
}

std::unique_ptr<TFolderMenu> MakeBrowserFolderMenu(TBrowserFolder folder, QMenu* root, bool ownsWholeMenu,
                                                   std::shared_ptr<IFileChangeMonitor> monitor) {
  auto menu = std::make_unique<TFolderMenu>(std::move(monitor));
  menu->FolderPath = BrowserFolderPath(folder);
  menu->OwnsWholeMenu = ownsWholeMenu;
  menu->MaxCaptionLength = kBrowserMenuCaptionLength;
  menu->MaxColumnItems = kBrowserMenuColumnItems;
  menu->SetRootItem(root);
  menu->Attach();
  return menu;
}
