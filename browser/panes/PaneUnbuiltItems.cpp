#include "browser/panes/PaneUnbuiltItems.h"

#include <QAction>
#include <QString>

#include "ui/forms/WindowHelpers.h"

namespace {

constexpr const char* kBlock = "Not available yet: the blocked-URL dialog.";

constexpr TGreyedMenuItem kItems[] = {
    {"miResearchBlockthisURL", kBlock},
    {"miNavHistBlockthisURL", kBlock},
};

}  // namespace

std::span<const TGreyedMenuItem> PaneUnbuiltItems() { return kItems; }

void HoldUnbuiltPaneItems(const std::function<QAction*(const std::string& name)>& item) {
  for (const TGreyedMenuItem& entry : kItems) HoldMenuItemGreyed(item(entry.Name), QString::fromUtf8(entry.Hint));
}
