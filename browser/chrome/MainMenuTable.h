// The main window's menu bar as one table: every item in menu order with
// its parent, caption, shortcut, handler and form flags. The menu bar is
// built from it alone, so the order, captions and shortcuts live in one place.
#pragma once

#include <cstdint>
#include <span>

namespace menuitem {
inline constexpr uint8_t kHidden = 1;     // Visible false in the form
inline constexpr uint8_t kDisabled = 2;   // Enabled false in the form
inline constexpr uint8_t kCorner = 4;     // sits in the right-hand corner bar
inline constexpr uint8_t kCheckable = 8;
inline constexpr uint8_t kRadio = 16;     // one of a radio group
inline constexpr uint8_t kPopup = 32;     // a pop-up menu of a button, not in the bar
}  // namespace menuitem

struct TMainMenuItem {
  const char* Name;
  const char* Parent;    // null: a menu of the bar itself
  const char* Caption;   // "-" is a separator
  const char* Shortcut;  // a QKeySequence text, or null
  const char* Handler;   // null: opens a submenu or does nothing
  uint8_t Flags;
  const char* Hint = nullptr;  // shown in the status bar while the item is under the pointer
};

std::span<const TMainMenuItem> MainMenuItems();
