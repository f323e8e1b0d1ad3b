// What the windows that list a project's bookmarks, snippets and resources
// do alike with one of them: read the open project's facts, and delete an
// item after the author-lock check and the user's yes (for good for
// administrators and in personal projects, else marked for deletion).
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "workspace/HistoryProxy.h"

class TBrowserClient;

struct TItemProjectFacts {
  int32_t Id = 0;
  std::string Name;
  int32_t Author = 0;  // who may delete anyone's items under the author lock
  uint8_t Flags = 0;
  bool Personal = false;
};

// The project's facts from its record, else from its folder node; false
// when neither is known (or the id is not above 0).
bool ProjectFactsOf(const TBrowserClient& client, int32_t projectId, TItemProjectFacts& project);

// The refusals of a missing right on resources.
constexpr uint16_t kResourceModifyMissing = 6018;
constexpr uint16_t kResourceViewMissing = 6050;
// The snippet box's sub-code that shows a snippet.
constexpr int32_t kShowSnippet = 0x80;
// A resource whose file name the user may not change.
constexpr uint8_t kResourceFixedName = 0x40;

// Delete modes: mark for deletion, or delete for good.
constexpr uint8_t kItemMarkDeleted = 1;
constexpr uint8_t kItemDeletePermanently = 2;

// One id as the remote operations take id lists: 4 bytes, little-endian.
std::string PackedId(int32_t id);

// The author lock keeps an item from everyone but its creator and the
// project's author: true (told in an information box) when it does.
bool AuthorLockRefuses(const TItemProjectFacts& project, int32_t user, int32_t creator, const char* noun);

// Asks and sends the delete of a bookmark, snippet or resource of the
// project; nothing for other records.
void DeleteProjectItem(TBrowserClient& client, const TItemProjectFacts& project, const TProxyRecord& record);
