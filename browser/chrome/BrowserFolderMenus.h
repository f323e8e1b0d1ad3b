// The main window's folder menus: the data folder's "Favorites", its
// "links" sub-folder and "Office", shown as menus that follow the disk with
// captions cut at 35 letters and 20 items a column.
#pragma once

#include <QString>
#include <memory>

#include "ui/controls/FolderMenu.h"

enum class TBrowserFolder { Favorites, Links, Office };

// The folder's path in the data folder.
QString BrowserFolderPath(TBrowserFolder folder);

constexpr int kBrowserMenuCaptionLength = 35;
constexpr int kBrowserMenuColumnItems = 20;

// A folder menu on the folder for the root menu, attached. With
// ownsWholeMenu false the folder's items follow the items the root has now.
std::unique_ptr<TFolderMenu> MakeBrowserFolderMenu(TBrowserFolder folder, QMenu* root, bool ownsWholeMenu,
                                                   std::shared_ptr<IFileChangeMonitor> monitor = nullptr);
