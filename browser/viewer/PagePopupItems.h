// Puts the page context menu's rules (browser/viewer/PagePopup.h) on its items:
// the link items are enabled by the link rule, the bookmark properties item
// shows only for a commented bookmark of the page, and the frame's link
// resource item needs a page that is not a mailto address. Items the menu
// does not hold are skipped; a state that does not apply leaves the menu
// as it is.
#pragma once

#include "browser/viewer/PagePopup.h"

class QMenu;

void ApplyPagePopupState(QMenu& menu, const TPagePopupState& state);
