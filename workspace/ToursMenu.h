// The "Add to Tour" submenu, shared by every window that offers it (the
// history window's bookmark and URL menus, the Project Organizer's panes):
// the project's tours by name, then "New Tour...". Choosing a tour adds the
// item the menu was opened for as the tour's last entry; "New Tour..." asks
// for a name and makes a tour with that item as its first entry. Nothing
// here needs a window: the caller says how to find the item and sends
// through its client.
//
// GUI thread only.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/records/EnumTours.h"
#include "workspace/HistoryProxy.h"

class QMenu;
class QWidget;
class TBrowserClient;
class TEnumBookmarks;

// 32-bit little-endian values, as the remote tour operations take id and
// index lists.
std::string PackInt32s(const std::vector<int32_t>& values);

// The entry an item stands for: a bookmark or visited page (kind 1), a
// resource (2), a snippet (3); a navigation entry stands for the bookmark of
// exactly its URL in `bookmarks`. False when the item stands for nothing.
bool TourEntryFor(const TProxyRecord& item, const TEnumBookmarks* bookmarks, TEnumTourSite& entry);

// One entry, or several in order, as the entries record of the tour operations.
std::string TourEntriesText(const TEnumTourSite& entry);
std::string TourEntriesText(const std::vector<TEnumTourSite>& entries);
// A tour's header as the tour operations take it.
std::string TourHeaderRecord(const TEnumTour& tour);

// What the submenu works with. The item is asked for when a menu item is
// chosen, not when the menu is built.
struct TAddToTour {
  TBrowserClient* Client = nullptr;
  int32_t ProjectId = 0;
  const TEnumTours* Tours = nullptr;
  const TEnumBookmarks* Bookmarks = nullptr;
  std::function<TProxyRecord()> SelectedItem;
  // The owner of the tour properties dialog "New Tour..." opens.
  QPointer<QWidget> DialogOwner;
};

// Fills the submenu (emptied first) by the shared tours-menu builder
// (rpc/CollectionDisplay.h BuildToursMenu), with the handlers that add the
// item (see above); a tour item's data is the tour's id.
void FillAddToTourMenu(QMenu& menu, const TAddToTour& context);

// The steps of the two handlers, for callers with a menu of their own.
// Sends the item's entry to the tour; false when the item stands for nothing.
bool AddItemToTour(const TAddToTour& context, int32_t tourId);
// The tour properties dialog for a new tour; on OK sends it with the
// item's entry. False when the item stands for nothing or on Cancel.
bool NewTourWithItem(const TAddToTour& context);
