// The view frame's toolbar buttons whose commands are the main window's:
// Go pops up the Go menu at the mouse; the Explorer bar, Keywords and the
// project search reach windows still to come and stay greyed until then.
// The first page's buttons above its sections are bound here too: the
// project search, and the open project's and the Scrapbook's properties.
#pragma once

class TBrowserForm;
class THtmlViewerFrame;

void BindToolbarCommands(TBrowserForm& window, THtmlViewerFrame& frame);
