// The Delete key in the project bookmarks pane and in the research
// (navigation) pane: asks, then sends the selected ids, packed as u32
// values, for the open project. Nothing without a selection, nothing when
// the user does not confirm.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

class TBrowserClient;

// "Mark %d bookmark(s) for deletion ?"; OK sends BookmarkDeletePend with
// flags 1 (mark).
void MarkBookmarksForDeletion(TBrowserClient& client, int32_t projectId, const std::vector<int32_t>& ids);

// Administrators are asked "Permanently delete %d url(s) ?", others "Mark
// %d url(s) for deletion ?"; OK sends UrlDeletePend, permanent for an
// administrator.
void DeleteNavigationUrls(TBrowserClient& client, int32_t projectId, const std::vector<int32_t>& ids,
                          bool administrator);
