/*
 * Flips the Explorer bar's visibility; the tab is checked again because NewWindow may not make
 * one.
 */
#include "browser/window/ExplorerBarCommand.h"

#include "browser/viewer/FHtmlViewer.h"

bool ToggleExplorerBar(THtmlViewerFrame& viewer) {
  if (!viewer.CurrentBrowserTab()) viewer.NewWindow();
  if (!viewer.CurrentBrowserTab()) return false;
  viewer.ShowExplorerBar(!viewer.ExplorerBarVisible());
  return true;
}
