#include "browser/chrome/GreyedMenuItems.h"

#include <QAction>
#include <cstring>

#include "browser/chrome/MainMenu.h"
#include "ui/forms/GreyedForGood.h"
#include "ui/forms/WindowHelpers.h"

namespace {

constexpr const char* kMainMenuWindow = "main menu";

}  // namespace

void HoldGreyedMenuItems(TMainMenu& menu) {
  for (const TGreyedForGood& entry : GreyedForGood())
    if (std::strcmp(entry.Window, kMainMenuWindow) == 0) HoldGreyedForGood(kMainMenuWindow, menu.Item(entry.Item));
}
