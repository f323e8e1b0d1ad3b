// The one table of the commands that stay greyed for good: what the
// platform cannot do here, each with its reason in the user's words, which
// is the item's hint (status bar and tool tip). A window greys such an item
// only through this table, so the table is the whole list.
//
// Items are named by the window they belong to and their object name
// there. GUI thread only.
#pragma once

#include <span>

class QAction;

struct TGreyedForGood {
  const char* Window;  // "main menu", "encoding menu", "project organizer", "document editor", ...
  const char* Item;    // the item's object name
  const char* Reason;  // why it is greyed, as the user reads it
};

std::span<const TGreyedForGood> GreyedForGood();
// The table's entry for the item of the window; null when it has none.
const TGreyedForGood* FindGreyedForGood(const char* window, const char* item);
// Greys the item of the window, gives it its reason as hint and keeps it
// greyed whatever the window's rules enable later. An item the table does
// not list is left as it is; null: nothing.
void HoldGreyedForGood(const char* window, QAction* item);
