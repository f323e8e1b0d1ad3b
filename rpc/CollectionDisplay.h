// What views show of client records: image indexes into the shared image
// list of item icons, local date-time texts, and the tours menu.
//
// Plain functions without state, for the GUI thread. The tours menu is built
// as a model (captions, tags, click handlers, sub-menus): the windows turn it
// into their own menu items, so nothing here touches a widget.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TEnumBookmark;
class TEnumFolder;
class TEnumTours;
struct TEnumResource;

// Image indexes in the shared item image list.
constexpr int32_t kNoStateImage = -1;
constexpr int32_t kResourceIconImage = 16;  // the image a resource's own icon replaces
constexpr int32_t kNewTourImage = 18;       // in the menu's image list

// The UTC date-time in local time, formatted; empty for 0. Format letters:
// yyyy yy (year), mmmm mmm mm m (month; "m" right after an hour is minutes),
// dddd ddd dd d (day), hh h, nn n (minutes), ss s, zzz z (milliseconds),
// am/pm, "c" (the default form "yyyy-mm-dd hh:nn:ss", also used for an empty
// format); text in single or double quotes is copied; ":" is the locale's
// time separator; anything else is copied as it is.
std::string FormatLocalDateTime(const std::string& format, double value);
// The same for a date-time taken as it is stored, without conversion.
std::string FormatDateTimeAsStored(const std::string& format, double value);

// By URL scheme: 29 for flags bit 0x80; FTP and Gopher 27, HTTP(S) 8,
// FILE 26, NEWS 31, MAILTO 30, anything else 23.
int32_t UrlImageIndex(const std::string& url, uint8_t flags);
// The first that applies: marked for deletion (0x40) 24; never visited or
// 0x20 23; 0x08 25; 0x80 22; else none.
int32_t BookmarkStateImageIndex(const TEnumBookmark& bookmark);
// By node kind; a folder (16) shows open or closed.
int32_t FolderImageIndex(const TEnumFolder& node, bool open);
// 24 for a deleted node, else none.
int32_t FolderStateImageIndex(const TEnumFolder& node);
// 38 without a resource or for a ".txw" file, 21 for flag 0x20, else 16.
int32_t ResourceImageIndex(const TEnumResource* resource);

// One entry of a menu model; a caption of "-" is a separator.
struct TMenuModelItem;
using TMenuModelClick = std::function<void(const TMenuModelItem& item)>;

struct TMenuModelItem {
  std::string Caption;
  intptr_t Tag = 0;
  int32_t ImageIndex = -1;
  TMenuModelClick OnClick;
  std::vector<TMenuModelItem> Items;
};

// How many tours a menu level holds before it continues in "&More...".
constexpr int kToursPerMenuLevel = 16;

// Adds the names sorted (letter case ignored), 16 to a level with "&More..."
// leading to the next, each name's "&" doubled, its id as tag and onClick as
// handler. The tours and category menus share it.
void AddNamesByLevel(TMenuModelItem& menu, std::vector<std::pair<std::string, int32_t>> names,
                     const TMenuModelClick& onClick);

// Rebuilds `menu` from the tours (null: no tours): the tour names sorted,
// 16 to a level with "&More..." leading to the next, each tour's "&" doubled,
// its id as tag and onTourClick as handler; then, when there was a tour, a
// separator; then "New Tour..." (image 18, tag -1, onNewTour).
void BuildToursMenu(TMenuModelItem& menu, const TEnumTours* tours, TMenuModelClick onNewTour,
                    TMenuModelClick onTourClick);
