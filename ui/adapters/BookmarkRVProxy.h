// TBookmarkRVProxy: a project's bookmark list in a report view, grouped by
// category. In research mode every visited page shows, else only real
// bookmarks; a bookmark marked for deletion never shows. Modes (user,
// rating, keyword) change only what is drawn.
#pragma once

#include <cstdint>

#include "core/records/EnumBookmarks.h"
#include "ui/adapters/ReportAdapter.h"

class TBookmarkRVProxy : public TCollectionReportAdapter<TEnumBookmarks> {
 public:
  explicit TBookmarkRVProxy(TReportView* view, THooks* hub = nullptr);
  ~TBookmarkRVProxy() override;

  void SetData(const TEnumBookmarks* bookmarks, const TProjectCategories* categories);

  uint8_t UserMode() const { return fUserMode; }
  uint8_t RatingMode() const { return fRatingMode; }
  uint8_t KeywordMode() const { return fKeywordMode; }
  bool Research() const { return fResearch; }
  void SetUserMode(uint8_t mode);
  void SetRatingMode(uint8_t mode);
  void SetKeywordMode(uint8_t mode);
  // The default columns with the research flag set.
  void SetResearchColumns();
  void SetDefaultColumns();
  void ResetColumns();

  std::string FieldText(const void* rec, int field) const override;
  TReportSortKey SortKey(const void* rec, int field) const override;
  bool Filter(const void* rec, int filterIndex) const override;
  std::string GroupCaption(const void* first, int field, int count) const override;
  void DrawField(QPainter& painter, const QRect& rect, const void* rec, int field) const override;

 protected:
  std::vector<TFieldSpec> FieldTable() const override;
  std::vector<int> DefaultColumns() const override { return {1, 2, 9, 3, 4, 5, 6, 7, 10, 11}; }
  int GroupField() const override { return 8; }
  void SetupView(TReportViewDef& view) const override;
  bool KeepsSelectionOnLoad() const override { return true; }
  bool SelectAllTakes(const void* rec) const override { return Shows(Rec(rec)); }
  bool Matches(const void* rec) const override;
  int32_t RecordCategory(const void* rec) const override { return Rec(rec).CategoryId; }

 private:
  bool Shows(const TEnumBookmark& b) const;
  std::string KeywordText(const TEnumBookmark& b) const;
  std::string RatingText(const TEnumBookmark& b) const;
  int RatingValue(const TEnumBookmark& b) const;

  uint8_t fUserMode = 0;
  uint8_t fRatingMode = 0;
  uint8_t fKeywordMode = 2;
  bool fResearch = false;
};

// The "Site Type" text of the site flags.
std::string SiteTypeText(uint8_t flags);
