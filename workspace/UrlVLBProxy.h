// TUrlVLBProxy: a project's navigation history as a flat, sorted list (the
// history window's navigation-trail and navigation-history lists).
//
// An entry shows when its URL is not blank and, with a tab filter set, it
// was visited in that browser tab (the tab number the page frames store,
// from 1). Sort modes: 1 visit time, oldest first; 2 title, letter case
// ignored, in the locale's order; 3 the measure of the rating mode, highest
// first; 4 none (every entry equal, so a new entry goes first). A row whose
// URL is on the same site as the row above is greyed unless selected.
#pragma once

#include <QCollator>
#include <concepts>

#include "core/records/EnumURLs.h"
#include "workspace/HistoryListProxy.h"

class TEnumUsers;

class TUrlVLBProxy : public THistoryListProxy {
 public:
  // hub: where the collection announces (null: the main hub).
  explicit TUrlVLBProxy(QListView* view, THooks* hub = nullptr);
  ~TUrlVLBProxy() override;

  // Follows the entries (null: none); attaching builds the rows.
  template <class C>
    requires std::derived_from<C, TEnumURLs>
  void SetUrls(const C* urls) {
    fUrls = urls;
    AttachCollection(urls, hidURLs);
  }
  const TEnumURLs* Urls() const { return fUrls; }
  // The user list the tips take names from (not owned; null: "??").
  void SetUsers(const TEnumUsers* users) { fUsers = users; }
  // -1 every entry, else the tab number an entry must carry.
  void SetTabFilter(int32_t tab);
  int32_t TabFilter() const { return fTabFilter; }

  // Whether two URLs are on one site: file URLs when they are the same URL,
  // others when their hosts are; letter case ignored.
  static bool SameSite(const std::string& a, const std::string& b);

 protected:
  bool Accepted(const void* rec) override;
  int32_t UserOf(const void* rec) const override { return Entry(rec).UserId; }
  int CompareRows(const void* row, const void* key) const override;
  bool SortKeyOf(const void* rec, TSortKey& key) const override;
  int CompareSortKeys(const TSortKey& a, const TSortKey& b) const override;
  TProxyRecord RecordOf(const void* rec) const override { return &Entry(rec); }
  bool MatchesSelection(const void* rec, const TProxySelection& selection) const override {
    return Entry(rec).Id == selection.Id;
  }
  TProxySelection SelectionOf(const void* rec) const override { return {Entry(rec).Id, 0, 0}; }
  std::string UrlOf(const void* rec) const override { return Entry(rec).Url; }
  std::string HintNameOf(const void* rec) const override { return Entry(rec).Title; }
  std::string TipOf(const void* rec) const override;
  THistoryRowLook LookOf(int row) const override;
  std::string EndText() const override { return "You have reached the end of navigation history"; }
  std::string StartText() const override { return "You have reached the start of navigation history"; }
  int CollectionCount() const override { return fUrls ? fUrls->Count() : 0; }
  void* CollectionItem(int index) const override { return fUrls->GetItem(index); }

  void ItemUpdated(intptr_t data) override;

 private:
  static const TEnumUrl& Entry(const void* rec) { return *static_cast<const TEnumUrl*>(rec); }

  const TEnumURLs* fUrls = nullptr;
  const TEnumUsers* fUsers = nullptr;
  int32_t fTabFilter = -1;
  QCollator fCollator;  // of case-folded titles
};
