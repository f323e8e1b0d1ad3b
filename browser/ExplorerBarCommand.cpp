/*
 * Toggles the explorer bar of the current tab, opening a window first if there is none.
 */
#include "browser/ExplorerBarCommand.h"

#include "browser/FHtmlViewer.h"
#include "browser/WindowSeams.h"

bool ToggleExplorerBar(THtmlViewerFrame& viewer) {
  if (!viewer.CurrentBrowserTab()) viewer.NewWindow();
  TBrowserTabSheet* tab = viewer.CurrentBrowserTab();
  if (!tab) return false;
  seam::ToggleExplorerBar(tab);
  return true;
}
