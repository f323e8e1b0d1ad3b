// What a menu of the bar shows as it opens: which items are visible,
// enabled, checked and how they are captioned, from the view frame's and
// the window's state at that moment.
#pragma once

#include "browser/chrome/MenuPorts.h"

class QWidget;
class TMainMenu;

void ProjectMenuOpening(TMainMenu& menu, const TMenuFrameState& frame, const TMenuWindowState& window,
                        IMenuWindowPort& windowPort);
void ViewMenuOpening(TMainMenu& menu, IMenuFramePort& framePort, const TMenuWindowState& window);
void ToolsMenuOpening(TMainMenu& menu, const TMenuFrameState& frame, const TMenuWindowState& window);
void FavoritesMenuOpening(TMainMenu& menu, const TMenuFrameState& frame);
// The items that need an open project, enabled as a project opens and
// greyed as it closes (the corner bar's folder menus too).
void EnableProjectMenuItems(TMainMenu& menu, bool on);
// The items that need a logon (the Project Manager and a new project work
// on the logon's folder tree), enabled at a logon and greyed at a log-off,
// their shortcuts with them.
void EnableLogonMenuItems(TMainMenu& menu, bool on);
// The Edit menu for the control that has the focus (null: none).
void UpdateEditMenu(TMainMenu& menu, const QWidget* focus, const IMenuFramePort& framePort,
                    const TMenuWindowState& window);
// "Close" and "&Close Window" after the tab list changed: kind 0 leaves them.
void EnableCloseItems(TMainMenu& menu, const TMenuFrameState& frame);
// The navigation items (also the Go drop-down's home items) by the current tab's flags.
void EnableNavigationItems(TMainMenu& menu, uint8_t navFlags);
