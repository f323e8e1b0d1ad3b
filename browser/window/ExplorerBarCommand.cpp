#include "browser/window/ExplorerBarCommand.h"

#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/WindowSeams.h"

bool ToggleExplorerBar(THtmlViewerFrame& viewer) {
  if (!viewer.CurrentBrowserTab()) viewer.NewWindow();
  TBrowserTabSheet* tab = viewer.CurrentBrowserTab();
  if (!tab) return false;
  seam::ToggleExplorerBar(tab);
  return true;
}
