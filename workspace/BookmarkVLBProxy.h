// TBookmarkVLBProxy: a project's bookmarks as a flat, sorted list (the
// history window's contents viewed by visit).
//
// A bookmark shows when its URL is not blank and the window's filter
// (OnFilter) accepts it. Sort modes: 1 date, then description (letter case
// counts); 2 description (letter case counts, the locale's order); 3 the
// rating of the rating mode, highest first; 4 visits, fewest first. The
// icon carries the bookmark's state image as overlay; no row is greyed.
// A row is remembered by id and date.
#pragma once

#include <QCollator>
#include <concepts>
#include <functional>

#include "core/records/EnumBookmarks.h"
#include "workspace/HistoryListProxy.h"

class TEnumUsers;
class TProjectCategories;

class TBookmarkVLBProxy : public THistoryListProxy {
 public:
  explicit TBookmarkVLBProxy(QListView* view, THooks* hub = nullptr);
  ~TBookmarkVLBProxy() override;

  template <class C>
    requires std::derived_from<C, TEnumBookmarks>
  void SetBookmarks(const C* bookmarks) {
    fBookmarks = bookmarks;
    AttachCollection(bookmarks, hidBookmarks);
  }
  const TEnumBookmarks* Bookmarks() const { return fBookmarks; }
  // What the tips take names from (not owned; null: "??" and no category).
  void SetUsers(const TEnumUsers* users) { fUsers = users; }
  void SetCategories(const TProjectCategories* categories) { fCategories = categories; }

  // Delete pressed without Shift, Ctrl or Alt on a selected row.
  std::function<void(const TProxySender& sender, const TEnumBookmark& bookmark)> OnDeleteKey;
  // The window's test, asked with accept true.
  std::function<void(const TEnumBookmark& bookmark, bool& accept)> OnFilter;

 protected:
  bool Accepted(const void* rec) override;
  int32_t UserOf(const void* rec) const override { return Mark(rec).CreatorId; }
  int CompareRows(const void* row, const void* key) const override;
  bool SortKeyOf(const void* rec, TSortKey& key) const override;
  int CompareSortKeys(const TSortKey& a, const TSortKey& b) const override;
  TProxyRecord RecordOf(const void* rec) const override { return &Mark(rec); }
  bool MatchesSelection(const void* rec, const TProxySelection& selection) const override;
  TProxySelection SelectionOf(const void* rec) const override;
  bool SelectionHasStamp() const override { return true; }
  std::string UrlOf(const void* rec) const override { return Mark(rec).Url; }
  std::string HintNameOf(const void* rec) const override { return Mark(rec).Description; }
  std::string TipOf(const void* rec) const override;
  THistoryRowLook LookOf(int row) const override;
  std::string EndText() const override { return "You have reached the end of project bookmarks"; }
  std::string StartText() const override { return "You have reached the start of project bookmarks"; }
  bool ListKey(QKeyEvent* event) override;
  int CollectionCount() const override { return fBookmarks ? fBookmarks->Count() : 0; }
  void* CollectionItem(int index) const override { return fBookmarks->GetItem(index); }
  bool ProgressCountsShown() const override { return false; }
  bool ChangesInsideBrackets() const override { return true; }

  void ItemUpdated(intptr_t data) override;

 private:
  static const TEnumBookmark& Mark(const void* rec) { return *static_cast<const TEnumBookmark*>(rec); }
  bool FilterAccepts(const TEnumBookmark& bookmark);

  const TEnumBookmarks* fBookmarks = nullptr;
  const TEnumUsers* fUsers = nullptr;
  const TProjectCategories* fCategories = nullptr;
  QCollator fCollator;  // letter case counts
};
