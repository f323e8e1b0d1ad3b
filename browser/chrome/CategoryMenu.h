// The category menus of the main window and the category change of many
// items at once: a menu lists a project's own categories (the built-in
// "Unbookmarked" and "Unknown" are never offered) and ends in "New
// category"; a change sends only the items whose category differs, and
// nothing when none does. The pane labels show their row counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rpc/CollectionDisplay.h"

class IBrowserClient;
class QMenu;
class TProjectCategories;

constexpr const char* kNewCategoryCaption = "New category";
constexpr int32_t kNewCategoryImage = 18;

// Rebuilds `menu`: the categories with ids above 1 by name (16 to a level,
// "&More..." leading on), then "-" and "New category" (tag -1, image 18),
// every item clicking `onClick`.
void BuildCategoryMenu(TMenuModelItem& menu, const TProjectCategories& categories, const TMenuModelClick& onClick);

enum class TCategorisedKind { Bookmarks, Snippets, Resources };

// One selected row: the item's id and its present category.
struct TCategorisedItem {
  int32_t Id = 0;
  int32_t CategoryId = 0;
};

// Moves the items not yet in `categoryId` there with one request of the
// kind's operation; false (and nothing sent) when every item is there.
bool ChangeItemsCategory(IBrowserClient& client, TCategorisedKind kind, int32_t projectId,
                         const std::vector<TCategorisedItem>& items, int32_t categoryId,
                         const std::string& categoryName);

// Greys the filled menu's entry of the one category every selected item is
// in already (a change there would send nothing), saying so in its hint.
// Nothing when the items are in several categories or there are none.
void GreyCategoryOfSelection(QMenu& menu, const std::vector<int32_t>& categoryIds);

// Appends an id as the protocol packs id lists (4 bytes, the machine's order).
void AppendPackedId(std::string& ids, int32_t id);

// The panes whose label counts their rows.
enum class TCountedPane { NavigationHistory, ProjectBookmarks, Scrapbook, LinkSummary, Resources, Snippets };

// "%s [%d]": the pane's name and its row count.
std::string PaneCaption(TCountedPane pane, int rows);
