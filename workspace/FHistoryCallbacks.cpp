// How the history window groups, orders and filters the Contents and Trail
// trees: the adapters only apply what these callbacks decide.
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/UrlUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/ProjectItem.h"
#include "workspace/FHistory.h"
#include "workspace/ItemTips.h"
#include "workspace/ItemsTVProxy.h"
#include "workspace/UrlTVProxy.h"

namespace {

constexpr const char* kUnknownFolder = "Unknown";

// Tries bookmark, snippet, then resource. A record that is none of these gives an empty
// TProjectRecord, so the item built from it has nothing to show and falls to the default branch of
// ContentsFilter.
TProjectRecord ProjectRecordOf(const TProxyRecord& record) {
  if (const TEnumBookmark* bookmark = record.Bookmark()) return bookmark;
  if (const TEnumSnippet* snippet = record.Snippet()) return snippet;
  if (const TEnumResource* resource = record.Resource()) return resource;
  return {};
}

// One cursor over a Contents record (no user list, no category cache).
struct TContentsItem {
  TProjectItem Item;
  explicit TContentsItem(const TProxyRecord& record) { Item.Record = ProjectRecordOf(record); }
};

// The site of a URL as a folder caption; false when the URL does not crack.
bool SiteCaption(const std::string& url, std::string& caption) {
  TURLParts parts;
  // On failure the caption keeps what the caller had in it, so both group callbacks put in
  // kUnknownFolder themselves.
  if (!CrackURL(url, parts)) return false;
  caption = UrlSiteName(parts);
  return true;
}

void DropLeadingWww(std::string& caption) {
  if (caption.size() >= 4 && CompareText(std::string_view(caption).substr(0, 4), "www.") == 0) caption.erase(0, 4);
}

// Whether the user filter of the view lets the user's items show.
bool FilterShowsUser(IHistoryProxy* view, int32_t userId) {
  // Without a view, or with its filter off, everyone's items show. With the filter on and no lines
  // in it, nobody's do.
  if (!view || !view->GetUserFilterOn()) return true;
  // The match is on text, so a line must be the plain decimal form: "7" matches user 7, "007" does
  // not. FilterIds brings stored ids into that form.
  const std::string id = std::to_string(userId);
  for (const std::string& line : view->GetUserFilter())
    if (line == id) return true;
  return false;
}

int32_t Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

}  // namespace

// Without a tree the mode is -1 and the default branch answers. The weight is written just for
// categories 0 and 1 in category mode; otherwise the caller's value stands.
void THistoryForm::ContentsGroupCaption(const TProxyRecord& record, std::string& caption, int32_t& weight,
                                        int32_t& key) {
  const TContentsItem item(record);
  switch (fContentsTree ? fContentsTree->GetViewMode() : -1) {
    case vmByCategory: {
      // These defaults hold when there are no categories or the id is not among them, so such
      // items share the key -1. A found category gives its own id as key, which ShowHistoryEvent
      // counts on when it selects a folder by key.
      key = -1;
      caption = kUnknownFolder;
      const int32_t category = item.Item.GetCategoryId();
      if (category == 0 || category == 1) weight = 1;
      if (const TProjectCategories* categories = fCategories) {
        if (const TProjectCategoryRec* rec = categories->FindById(category)) {
          caption = rec->Name;
          key = rec->Id;
        }
      }
      break;
    }
    case vmBySite:
      if (!SiteCaption(item.Item.GetURL(), caption)) caption = kUnknownFolder;
      // The key is taken before "www." goes, so "www.a.com" and "a.com" stay apart.
      key = StrHash(caption);
      DropLeadingWww(caption);
      break;
    case vmByDate:
      WeekFolderName(item.Item.GetCreatedTime(), key, caption);
      break;
    default:
      caption = kUnknownFolder;
      key = 0;
      break;
  }
}

void THistoryForm::TrailGroupCaption(const TEnumUrl& entry, std::string& caption, int32_t& key) {
  // Cleared first because an empty caption is the answer for modes without folders. The key is
  // passed on by date alone; the other modes leave the caller's value.
  caption.clear();
  switch (fTrailTree ? fTrailTree->GetViewMode() : -1) {
    case vmBySite:
      if (SiteCaption(entry.Url, caption))
        DropLeadingWww(caption);
      else
        caption = kUnknownFolder;
      break;
    case vmByDate:
      WeekFolderName(entry.Time, key, caption);
      break;
    default:
      break;  // no folder
  }
}

void THistoryForm::ContentsCompare(const TProxyRecord& a, const TProxyRecord& b, int32_t& result) {
  const TContentsItem first(a), second(b);
  result = 0;
  switch (fContentsTree ? fContentsTree->GetSortMode() : 0) {
    case smDate:
      result = CompareTimes(first.Item.GetCreatedTime(), second.Item.GetCreatedTime());
      if (result == 0) result = Sign(first.Item.GetName().compare(second.Item.GetName()));
      break;
    case smName:
      // A plain character comparison, so capitals come first: "Zoo" sorts before "apple".
      result = Sign(first.Item.GetName().compare(second.Item.GetName()));
      break;
    default:
      break;
  }
  // The id settles ties and is the whole order for other sort modes. Two items with the same time
  // and name therefore still have a fixed order.
  if (result == 0) result = CompareKeys(first.Item.GetId(), second.Item.GetId());
}

// Unlike ContentsCompare there is no tie-break: entries with equal times, titles or ratings give
// 0.
void THistoryForm::TrailCompare(const TEnumUrl& a, const TEnumUrl& b, int32_t& result) {
  switch (fTrailTree ? fTrailTree->GetSortMode() : 0) {
    case smDate:
      result = CompareTimes(a.Time, b.Time);
      break;
    case smName:
      result = Sign(CompareText(a.Title, b.Title));
      break;
    case smRating: {
      const int32_t mode = fTrailTree->GetRatingMode();
      result = CompareKeys(UrlRating(a, mode), UrlRating(b, mode));
      break;
    }
    default:
      result = 0;
      break;
  }
}

void THistoryForm::ContentsFilter(const TProxyRecord& record, bool& accept) {
  const TContentsItem item(record);
  switch (item.Item.GetKind()) {
    case pikBookmark:
    case pikSnippet:
      accept = !item.Item.IsDeleted();
      break;
    case pikResource:
      // A resource must also have bit 0x80 clear: flags 0x01 pass, 0x81 do not.
      accept = !item.Item.IsDeleted() && (record.Resource()->Flags & 0x80) == 0;
      break;
    default:
      accept = false;  // an unbookmarked page, for one
      break;
  }
  // The filter is read from the active adapter, tree or list, while grouping and sorting read the
  // tree. It can only narrow the choice: a deleted item stays out whoever made it.
  if (accept) accept = FilterShowsUser(fContentsRef, item.Item.GetPioneerId());
}

void THistoryForm::TrailFilter(const TEnumUrl& entry, bool& accept) {
  accept = FilterShowsUser(fTrailRef, entry.UserId);
}
