#include "browser/chrome/GreyedMenuItems.h"

#include <QAction>

#include "browser/chrome/MainMenu.h"
#include "ui/forms/WindowHelpers.h"

namespace {

// Each waits for the window or service named in its hint.
constexpr TGreyedMenuItem kItems[] = {
    {"miHelpSkin", "Not available yet: choosing a skin picture needs the file dialogs."},
    {"miViewOptions",
     "Internet Options are not available: this browser's page engine has no options dialog of its own. "
     "Use Tools > Security Settings... for the settings it has."},
};

}  // namespace

std::span<const TGreyedMenuItem> GreyedMenuItems() { return kItems; }

void HoldGreyedMenuItems(TMainMenu& menu) {
  for (const TGreyedMenuItem& entry : kItems) {
    // The menus' rules enable and disable items as they open; these stay greyed.
    HoldMenuItemGreyed(menu.Item(entry.Name), QString::fromUtf8(entry.Hint));
  }
}
