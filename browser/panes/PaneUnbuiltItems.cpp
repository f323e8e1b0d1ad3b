/*
 * Greys the pane menu items that must stay unavailable, taken from a local table, empty at
 * present, and from the program's table of items greyed for good.
 */
#include "browser/panes/PaneUnbuiltItems.h"

#include <QAction>
#include <array>
#include <QString>
#include <string_view>

#include "ui/forms/GreyedForGood.h"
#include "ui/forms/WindowHelpers.h"

namespace {

// Empty while every pane item has its window.
constexpr std::array<TGreyedMenuItem, 0> kItems{};

}  // namespace

std::span<const TGreyedMenuItem> PaneUnbuiltItems() { return kItems; }

void HoldGreyedPaneItems(const std::function<QAction*(const std::string& name)>& item) {
  for (const TGreyedMenuItem& entry : kItems) HoldMenuItemGreyed(item(entry.Name), QString::fromUtf8(entry.Hint));
  // Wrapping in string_view compares the text; comparing bare character pointers would compare
  // addresses.
  for (const TGreyedForGood& entry : GreyedForGood())
    if (std::string_view(entry.Window) == "project organizer") HoldGreyedForGood(entry.Window, item(entry.Item));
}
