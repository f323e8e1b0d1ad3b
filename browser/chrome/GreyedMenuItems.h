// The main menu's items that stay greyed for good (shown, disabled, with a
// hint that says why), whatever the menus' rules would enable, so that no
// item looks usable and then does nothing. They are listed, with those of
// the other windows, in the program's one table of them
// (ui/forms/GreyedForGood.h).
#pragma once

class TMainMenu;

// Greys the main menu's items greyed for good, and keeps them greyed.
void HoldGreyedMenuItems(TMainMenu& menu);
