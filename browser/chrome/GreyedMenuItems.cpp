#include "browser/chrome/GreyedMenuItems.h"

#include <QAction>
#include <array>
#include <cstring>

#include "browser/chrome/MainMenu.h"
#include "ui/forms/GreyedForGood.h"
#include "ui/forms/WindowHelpers.h"

namespace {

constexpr const char* kMainMenuWindow = "main menu";

// Empty while every main-menu item has its window.
constexpr std::array<TGreyedMenuItem, 0> kItems{};

}  // namespace

std::span<const TGreyedMenuItem> GreyedMenuItems() { return kItems; }

void HoldGreyedMenuItems(TMainMenu& menu) {
  for (const TGreyedMenuItem& entry : kItems) {
    // The menus' rules enable and disable items as they open; these stay greyed.
    HoldMenuItemGreyed(menu.Item(entry.Name), QString::fromUtf8(entry.Hint));
  }
  for (const TGreyedForGood& entry : GreyedForGood())
    if (std::strcmp(entry.Window, kMainMenuWindow) == 0) HoldGreyedForGood(kMainMenuWindow, menu.Item(entry.Item));
}
