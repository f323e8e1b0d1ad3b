// THistoryCommands: the history window's menus and item commands (open,
// properties, delete, transfer, find, the view menus) and the operations
// the window's view adapters call back. Made by the window after its
// components, freed before them; it may wire the components it needs in
// its constructor.
// GUI thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <cstdint>
#include <string>

#include "workspace/HistoryProxy.h"

class QMenu;
class THistoryForm;

class THistoryCommands : public QObject {
 public:
  explicit THistoryCommands(THistoryForm& form);
  ~THistoryCommands() override;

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

 private:
  THistoryForm& fForm;
};
