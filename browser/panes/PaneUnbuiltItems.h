// Pane menu items whose command ends in a window the program does not have
// yet. They stay greyed, with a hint saying why, in the pane menus and in
// the Explorer bar's copies of them; an item leaves the table when its
// window arrives.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "browser/chrome/GreyedMenuItems.h"

class QAction;

std::span<const TGreyedMenuItem> PaneUnbuiltItems();

// Greys the table's items and those the program's table of what stays
// greyed for good lists for the Project Organizer ("project organizer",
// ui/forms/GreyedForGood.h) that `item` finds (by name; null: not in this
// menu).
void HoldGreyedPaneItems(const std::function<QAction*(const std::string& name)>& item);
