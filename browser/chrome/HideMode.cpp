/*
 * Flips one flag and passes it on to the window through the port.
 */
#include "browser/chrome/HideMode.h"

#include "core/records/UserGUI.h"

void THideMode::SetHideMode(bool hidden) {
  fHidden = hidden;
  if (fPort.PreviewVisible() && !(fPort.BookmarkShown() && hidden)) fPort.SetPreviewVisible(false);
  fPort.UpdatePaneLayout(hidden);
  fPort.RedrawMenuBar();
}

void THideMode::HideClick() {
  SetHideMode(!fHidden);
  // Runs after SetHideMode, so the record gets the new state.
  if (TUserGUI* gui = fPort.UserGui()) gui->SetHidden(fHidden ? 1 : 0);
}
