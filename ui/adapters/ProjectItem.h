// TProjectItem: one cursor that answers the same questions (name, dates,
// users, category, URL, keywords, icon) for a record of any kind of project
// item, so that views mixing kinds need one code path. The owner points
// Record at a record before each question; the cursor never owns it.
//
// Kinds: 0 resource, 1 snippet, 2 unbookmarked page (a bookmark without its
// bookmarked bit), 3 bookmark, 4 user, 5 to-do task, 6 blocked URL, 7 tour,
// 8 forum post, -1 no record.
//
// User texts are full names from the user list: "??" for an id the list
// lacks, "(unknown)" for id 0 or no record. Categories come from the
// client's shared category cache for ProjectId, held while the cursor
// reads that project. GUI thread only.
#pragma once

#include <QPoint>

#include <cstdint>
#include <string>
#include <variant>

#include "rpc/ClientRegistries.h"

class QPainter;
class TBannedURL;
class TEnumBookmark;
class TEnumTour;
class TEnumUser;
class TEnumUsers;
class TForumPost;
class TToDoListItem;
struct TEnumResource;
struct TEnumSnippet;

using TProjectRecord = std::variant<std::monostate, const TEnumResource*, const TEnumSnippet*, const TEnumBookmark*,
                                    const TEnumUser*, const TToDoListItem*, const TBannedURL*, const TEnumTour*,
                                    const TForumPost*>;

enum TProjectItemKind : int {
  pikNone = -1,
  pikResource = 0,
  pikSnippet = 1,
  pikUnbookmarked = 2,
  pikBookmark = 3,
  pikUser = 4,
  pikTask = 5,
  pikBlockedUrl = 6,
  pikTour = 7,
  pikForumPost = 8,
};

class TProjectItem {
 public:
  // cache: the client's category lists (null: categories read "Unknown");
  // users: full names (null: every known id reads "??").
  explicit TProjectItem(TClientCategories* cache = nullptr, const TEnumUsers* users = nullptr);
  // Where user names come from (null: "??").
  void SetUsers(const TEnumUsers* users) { fUsers = users; }
  ~TProjectItem();
  TProjectItem(const TProjectItem&) = delete;
  TProjectItem& operator=(const TProjectItem&) = delete;

  TProjectRecord Record;
  int32_t ProjectId() const { return fProjectId; }
  const TProjectCategories* Categories() const { return fList ? fList : fCategories; }
  // Reads categories from this list (not owned; null: back to the cache's).
  void UseCategories(const TProjectCategories* list) { fList = list; }
  // Holds the project's categories (releasing the old ones); true when the
  // cache already had them.
  bool SetProject(int32_t projectId);

  int GetKind() const;
  std::string GetName() const;
  bool IsDeleted() const;
  double GetModifiedTime() const;  // UTC; now without a record
  double GetLastModified() const { return GetModifiedTime(); }
  double GetCreatedTime() const;
  int32_t GetPioneerId() const;  // 0 without a record
  std::string GetPioneerName() const;
  std::string GetLastUserName() const;
  std::string GetDeletedBy() const;
  std::string GetCategoryName() const;
  int32_t GetCategoryId() const;
  std::string GetURL() const;
  std::string GetKeywords() const;
  std::string GetAltKeywords() const;
  int32_t GetVisits() const;
  int32_t GetDuration() const;
  int32_t GetId() const;  // -1 without a record
  // Draws the record's icon with its top left corner at the point.
  void DrawIcon(bool kindMode, QPainter& painter, const QPoint& at) const;

 private:
  std::string UserText(int32_t id) const;
  std::string CategoryText(int32_t id) const;

  TClientCategories* fCache;
  const TEnumUsers* fUsers;
  int32_t fProjectId = 0;
  TProjectCategories2* fCategories = nullptr;
  const TProjectCategories* fList = nullptr;
};
