// The history of project search texts, shared by the search dialog and the
// new-project wizard: one list per server configuration and user, kept in
// the user's registry file under the key name every release has used
// ("...\MRU\{GUID}<user id>\SearchText", values "H0", "H1", ...), most
// recent first, at most 16 entries. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/Guid.h"
#include "ui/forms/ComboHistory.h"

// The registry key of the history of a user on a server configuration.
std::string SearchTextHistoryKey(const TGuid& server, int32_t userId);

class TSearchTextHistory : public TComboHistory {
 public:
  TSearchTextHistory(const TGuid& server, int32_t userId) : TComboHistory(SearchTextHistoryKey(server, userId)) {}
};
