// Main-menu items whose window or service is not in the program yet. Each
// stays greyed (shown, disabled) with a hint that says why, whatever the
// menus' rules would enable, so that no item looks usable and then does
// nothing. An item leaves the table when its window arrives. What stays
// greyed for good is in the program's one table of those
// (ui/forms/GreyedForGood.h).
#pragma once

#include <span>

class TMainMenu;

struct TGreyedMenuItem {
  const char* Name;  // the item's name in the menu table
  const char* Hint;  // shown in the status bar and as its tool tip
};

std::span<const TGreyedMenuItem> GreyedMenuItems();

// Greys the table's items of the menu, and the main menu's items greyed for
// good, and keeps them greyed.
void HoldGreyedMenuItems(TMainMenu& menu);
