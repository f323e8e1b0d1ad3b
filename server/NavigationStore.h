// TNavigationStore: the navigation history of a project (visited pages, the
// link summary, their deletion) and the statistics kept from it.
#pragma once

#include <memory>
#include <vector>

#include "server/ServerCore.h"

class TNavigationStore : public virtual TServerCore {
 public:
  // ---- NavigationHistory.cpp: navigation entries and statistics ----
  // Merges visited pages into the project's link summary and history and
  // counts them (NavigationHistory.cpp); 2257 goes to `session` when the link
  // summary is full. The number of entries that reached the history.
  int AddSessionUrls(class TBrowserSClient* session, int32_t projectId, TUserSession& visit, class TEnumURLs& entries);
  // Stores the bookmarked ones of a list and counts them (NavigationHistory.cpp);
  // `visit` may be null.
  void AddBookmarkBlock(TEnumProject& project, int32_t userId, TUserSession* visit, class TEnumBookmarks& bookmarks);
  // Deletions (NavigationDelete.cpp). The Urls ones answer whether a row went.
  void DeletePendingUrls(TEnumProject& project, const std::vector<int32_t>& bookmarkIds);
  bool DeleteUrlsBefore(TEnumProject& project, double before, double offset);
  bool DeleteUrlsById(TEnumProject& project, const std::vector<int32_t>& ids);
  void DeleteLinksBefore(int32_t projectId, double before, double offset);
  // Statistics (ProjectStatsBook.cpp). CollectUserSessions leaves each
  // listed session referenced for the caller to release.
  void RecalcProjectStats(int32_t projectId);
  void CollectUserSessions(int32_t userId, std::vector<TUserSession*>& list, double from, double to, double offset);
  void GetUserSessionStats(int32_t userId, std::unique_ptr<TUserStats>& stats, double from, double to, double offset);
  // Fill routines of the navigation and blocked-URL streams (NavigationFillers.cpp):
  // false when the table cannot be read; the blocked-URL one sets the
  // stream's RowsRemain.
  bool FillUrls(class TAsyncUrls& stream);
  bool FillBannedUrls(class TAsyncBannedUrls& stream);
};
