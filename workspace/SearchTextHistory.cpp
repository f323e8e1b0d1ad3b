/*
 * Composes one registry path per server and user, the id directly after the GUID text.
 */
#include "workspace/SearchTextHistory.h"

#include <fmt/printf.h>

#include "core/OSettings.h"

std::string SearchTextHistoryKey(const TGuid& server, int32_t userId) {
  return fmt::sprintf("%s\\MRU\\%s%d\\SearchText", kSettingsKey, GuidToString(server), userId);
}
