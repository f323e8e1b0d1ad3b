/*
 * Turns the clicked record into a URL for the comments callback; a null bookmark pointer gives the
 * same empty string as another record type.
 */
#include "browser/panes/WhatsNewClick.h"

#include <variant>

#include "core/records/EnumBookmarks.h"

void WhatsNewClicked(const TProjectRecord& current, bool browserTabCurrent,
                     const std::function<void(const std::string& url)>& showCommentsFor) {
  if (browserTabCurrent || !showCommentsFor) return;
  const auto* bookmark = std::get_if<const TEnumBookmark*>(&current);
  showCommentsFor(bookmark && *bookmark ? (*bookmark)->Url : std::string());
}
