// TUrlsRVProxy: the navigation history in a report view without groups;
// titles and URLs are indented by two "-" per frame level. The view sorts
// by visit time when that column is shown. Its selection text lists the
// rows last first.
#pragma once

#include <cstdint>

#include "core/records/EnumURLs.h"
#include "ui/adapters/ReportAdapter.h"

class TUrlsRVProxy : public TCollectionReportAdapter<TEnumURLs> {
 public:
  explicit TUrlsRVProxy(TReportView* view, THooks* hub = nullptr);
  ~TUrlsRVProxy() override;

  void SetData(const TEnumURLs* urls);
  uint8_t RatingMode() const { return fRatingMode; }
  void SetRatingMode(uint8_t mode);

  std::string FieldText(const void* rec, int field) const override;
  TReportSortKey SortKey(const void* rec, int field) const override;
  bool Filter(const void* rec, int filterIndex) const override;
  void DrawField(QPainter& painter, const QRect& rect, const void* rec, int field) const override;

 protected:
  std::vector<TFieldSpec> FieldTable() const override;
  std::vector<int> DefaultColumns() const override { return {1, 2, 3, 4, 5, 6, 7, 8}; }
  int IconFieldWidth() const override { return 20; }
  void SetupView(TReportViewDef& view) const override;
  bool RowsLastFirst() const override { return true; }
  bool Matches(const void* rec) const override;

 private:
  std::string RatingText(const TEnumUrl& u) const;
  uint8_t fRatingMode = 0;
};
