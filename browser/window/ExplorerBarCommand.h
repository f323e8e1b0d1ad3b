// "Explorer Bar" of the View menu: makes sure a browser tab is current
// (a new blank one when none is), then shows the Explorer bar beside it, or hides the bar shown.
//
// GUI thread only.
#pragma once

class THtmlViewerFrame;

// False when no browser tab could be made (the tab limit's question was
// answered with Cancel).
bool ToggleExplorerBar(THtmlViewerFrame& viewer);
