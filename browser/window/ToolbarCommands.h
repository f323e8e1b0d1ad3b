// The view frame's toolbar buttons whose commands are the main window's:
// Go pops up the Go menu at the mouse; the Explorer bar, Keywords and the
// project search reach windows still to come and stay greyed until then.
#pragma once

class TBrowserForm;
class THtmlViewerFrame;

void BindToolbarCommands(TBrowserForm& window, THtmlViewerFrame& frame);
