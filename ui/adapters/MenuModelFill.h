// Turns a menu model (as the tours-menu builder makes it) into the items of
// a Qt menu: "-" becomes a separator, items with children a submenu, and a
// click runs the item's handler with the item. The menu's own level and its
// submenus are filled at once; a submenu deeper down is filled as it is
// about to show (from a copy of its part of the model).
#pragma once

class QMenu;
struct TMenuModelItem;

void FillMenuFromModel(QMenu* menu, const TMenuModelItem& model);

// Empties a menu that is filled again each time it opens, with the
// submenus it made (QMenu::clear leaves those behind as children).
void ClearMenu(QMenu* menu);
