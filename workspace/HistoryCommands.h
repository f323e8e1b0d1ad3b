// THistoryCommands: the history window's menus and item commands (open,
// properties, delete, transfer, find, the view menus) and the operations
// the window's view adapters call back. Made by the window after its
// components, freed before them; it may wire the components it needs in
// its constructor.
//
// The work is split by concern: HistoryMenus.cpp builds the four popups
// and enables them at each popup; HistoryItemOpen.cpp opens items, shows
// their properties and copies links; HistoryItemDelete.cpp deletes and
// transfers; HistoryItemAdd.cpp adds bookmarks, tasks, blocked URLs and
// resources; HistoryFind.cpp runs the find dialog.
//
// What the main window does for a command goes through the window's port;
// a command the port says it cannot do now keeps its menu item greyed.
// GUI thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "workspace/HistoryProxy.h"
#include "workspace/ProjectItemCommands.h"

class QAction;
class QMenu;
class QWidget;
class TExplorerTVTarget;
class THistoryForm;
class THistoryLBTarget;
class THistoryTours;
class TKeywordStats;

class THistoryCommands : public QObject {
 public:
  explicit THistoryCommands(THistoryForm& form);
  ~THistoryCommands() override;

  // Gives the tour commands the find dialog, the "Close on Double-Click"
  // switch, and fills both "Add to Tour" submenus from the tours; the form
  // calls it once both helpers exist (HistoryWiring.cpp).
  void WireTours(THistoryTours& tours);

  // The window's popup menus.
  QMenu* menuHistoryTab = nullptr;
  QMenu* menuBookmarks = nullptr;
  QMenu* menuUrls = nullptr;
  QMenu* menuHistory = nullptr;

  // ---- what the view adapters call back
  // An item is to be opened (param: the open mode the menu asked for).
  void OpenItem(const TProxySender& sender, const TProxyRecord& record, void* param);
  // Delete pressed on an item of the Contents tree.
  void DeleteItem(const TProxySender& sender, const TProxyRecord& record);
  // Delete pressed on a bookmark of the Contents list.
  void DeleteBookmarkKey(const TProxySender& sender, const TEnumBookmark& bookmark);
  // Whether the item matches the running find.
  void MatchItem(const TProxySender& sender, const TProxyRecord& record, bool& found);
  // A find reached the end of the adapter's view: start over?
  void ConfirmSearchRestart(IUnknown* adapter, bool& restart);
  // A URL dropped on the Contents view.
  void DropUrl(QObject* sender, const std::string& url, const std::string& title, int32_t projectId,
               int32_t categoryId);

  // ---- what the window tells
  // A click on the drop-down arrow of the Contents or Nav. Trail tab.
  void PopupHistoryTabMenu(const QPoint& globalPos);
  // The navigation history now belongs to the project (0: none).
  void UrlsProjectChanged(int32_t projectId);
  // The current view changed (tab, view mode, adapters replaced).
  void ViewChanged();

  // ---- the properties operations (the tour commands use them too)
  void EditBookmarkProperties(int32_t id);
  void EditResourceProperties(int32_t id);
  void EditSnippetProperties(int32_t id);

  // The open mode an open request carries in its param (0: this browser
  // tab, 1: a new tab shown, 2: a new tab in the background).
  static void* OpenModeParam(int32_t mode) { return reinterpret_cast<void*>(static_cast<intptr_t>(mode)); }
  static int32_t OpenModeOf(void* param) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(param)); }

  // Builds the tours submenu of an "Add to Tour..." item when the item is
  // enabled at a popup (the tour commands set it).
  std::function<void(QMenu& submenu)> OnBuildAddToTour;

  // ---- the menu items (named as the window names them)
  // menuHistoryTab
  QMenu* miHistoryView = nullptr;
  QAction* miHistoryViewByCategory = nullptr;
  QAction* miHistoryViewBySite = nullptr;
  QAction* miHistoryViewByVisit = nullptr;
  QAction* miHistoryViewByDate = nullptr;
  QMenu* miHistorySortBy = nullptr;
  QAction* miHistorySortByDateTime = nullptr;
  QAction* miHistorySortByDesc = nullptr;
  QAction* miHistorySortByRating = nullptr;
  QAction* miHistorySortByPopularity = nullptr;
  QMenu* miHistoryViewUsers = nullptr;
  QAction* miHistoryViewSearch = nullptr;
  QMenu* miHistoryFonts = nullptr;
  // menuBookmarks
  QAction* miBookmarkGoTo = nullptr;
  QAction* miBookmarkOpenNewWin = nullptr;
  QAction* miBookmarkSendToWin = nullptr;
  QAction* miBookmarksTransfer = nullptr;
  QAction* miBookmarksAddToTour = nullptr;
  QAction* miBookmarkDelete = nullptr;
  QAction* miBookmarkSaveURLAsProjectResource = nullptr;
  QAction* miBookmarkCopyLink = nullptr;
  QAction* miBookmarkSearch = nullptr;
  QMenu* miBookmarkFonts = nullptr;
  QAction* miBookmarkHideStatus = nullptr;
  QAction* miBookmarkDlbClickClose = nullptr;
  QAction* miBookmarkProperties = nullptr;
  // menuUrls
  QAction* miUrlsGoTo = nullptr;
  QAction* miUrlsOpenNewWin = nullptr;
  QAction* miUrlsSendToNewWin = nullptr;
  QAction* miUrlsSep1 = nullptr;
  QAction* miUrlsAddToProjectBookmarks = nullptr;
  QAction* miUrlsAddToTemporaryOtherBookmarks = nullptr;
  QAction* miUrlsAddToDoItem = nullptr;
  QAction* miUrlsAddTaskCurrentProject = nullptr;
  QAction* miUrlsAddTaskAnyUserWorkgrp = nullptr;
  QAction* miUrlsAddToTour = nullptr;
  QAction* miUrlsBlockURL = nullptr;
  QAction* miUrlsSaveAsResource = nullptr;
  QAction* miUrlsCopyLink = nullptr;
  QAction* miUrlsSearch = nullptr;
  QMenu* miUrlsFonts = nullptr;
  QAction* miUrlsHideStatus = nullptr;
  QAction* miUrlsDlbClickClose = nullptr;
  // menuHistory
  QAction* miHistoryFind = nullptr;
  QAction* miHistoryHideStatus = nullptr;

 private:
  // ---- menus (HistoryMenus.cpp)
  void BuildHistoryTabMenu();
  void BuildBookmarksMenu();
  void BuildUrlsMenu();
  void BuildHistoryMenu();
  QMenu* AddFontsMenu(QMenu* menu, const char* name);
  void AddOpenItems(QMenu* menu, const std::array<QAction**, 3>& items, const std::array<const char*, 3>& names,
                    const char* openHint);
  void WireControls();
  void PopupAt(QMenu* menu, QWidget* control, const QPoint& pos);
  void menuHistoryTabPopup();
  void menuBookmarksPopup();
  void menuUrlsPopup();
  void menuHistoryPopup();
  void FillUsersMenu(IHistoryProxy* view);
  void CheckFontItems(QMenu* fonts, IHistoryProxy* view);
  void StatusItemText(QAction* item);
  void miViewUserClick(int32_t tag);
  void miHistoryHideStatusClick();
  void miDlbClickCloseClick();
  void DoDblClick();

  // ---- open, properties, links (HistoryItemOpen.cpp)
  void OpenSelected(int32_t mode);
  void miBookmarkPropertiesClick();
  void CopyLinkClick();

  // ---- delete and transfer (HistoryItemDelete.cpp)
  void miBookmarkDeleteClick();
  void miBookmarksTransferClick();

  // ---- adding (HistoryItemAdd.cpp)
  void AddToBookmarks(bool scrapbook);
  void AddToDoTask(bool community);
  void BlockUrlClick();
  void SaveEntryAsResource();
  void SaveItemAsResource();
  void SaveUrlAsResource(const std::string& url, const std::string& title);

  // ---- find (HistoryFind.cpp)
  void OpenFindDialog();
  void DlgFindOnFind(const std::string& text, uint32_t options);

  // ---- what the commands ask of the client (HistoryItemOpen.cpp)
  // What the commands need to know of the open project (from its record
  // or, without one, from its folder node); false without an open project.
  using TProjectFacts = TItemProjectFacts;
  bool OpenProject(TProjectFacts& project) const;
  std::string OpenProjectName() const;
  bool HasRight(uint8_t category, uint8_t right) const;
  // The logged-on user's flags as the server last echoed them.
  uint16_t UserFlags() const;
  bool CloseOnDoubleClick() const;

  THistoryForm& fForm;
  // Links and text dropped on the Contents tree and list (HistoryWiring.cpp).
  void MakeDropTargets();
  std::unique_ptr<TExplorerTVTarget> fTreeDrops;
  std::unique_ptr<THistoryLBTarget> fListDrops;

  // The running find step's statistics (null between finds).
  std::unique_ptr<TKeywordStats> fFindStats;
};
