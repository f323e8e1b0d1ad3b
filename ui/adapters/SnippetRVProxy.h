// TSnippetRVProxy: a project's snippets in a report view, grouped by
// category; snippets marked deleted (bit 7 of their flags) never show.
#pragma once

#include <cstdint>

#include "core/records/EnumSnippets.h"
#include "ui/adapters/ReportAdapter.h"

// Presents a project's snippets as report rows under category headings. SetData attaches the
// collection, after which the view asks the overrides for text, sort keys, captions and matches.
// The two mode bytes are the only state declared here, and of them only the user mode affects what
// a row shows.
class TSnippetRVProxy : public TCollectionReportAdapter<TEnumSnippets> {
 public:
  explicit TSnippetRVProxy(TReportView* view, THooks* hub = nullptr);
  ~TSnippetRVProxy() override;

  void SetData(const TEnumSnippets* snippets, const TProjectCategories* categories);
  uint8_t UserMode() const { return fUserMode; }
  uint8_t RatingMode() const { return fRatingMode; }  // stored; no column shows it
  void SetUserMode(uint8_t mode);
  void SetRatingMode(uint8_t mode);

  std::string FieldText(const void* rec, int field) const override;
  TReportSortKey SortKey(const void* rec, int field) const override;
  // The filter index is ignored, so snippets with the deleted flag stay hidden under every filter.
  bool Filter(const void* rec, int filterIndex) const override { return !(Rec(rec).Flags & sfDeletedPending); }
  std::string GroupCaption(const void* first, int field, int count) const override;
  void DrawField(QPainter& painter, const QRect& rect, const void* rec, int field) const override;

 protected:
  std::vector<TFieldSpec> FieldTable() const override;
  // Field 6, the category, is left out because the rows are already grouped by it.
  std::vector<int> DefaultColumns() const override { return {1, 2, 3, 4, 5, 7, 8, 9}; }
  int GroupField() const override { return 6; }
  void SetupView(TReportViewDef& view) const override {
    view.FilterIndex = 1;
    view.DefaultSortColumn = 0;
  }
  bool KeepsSelectionOnLoad() const override { return true; }
  // Select-all follows the same rule as the filter, so it cannot take a hidden snippet.
  bool SelectAllTakes(const void* rec) const override { return Filter(rec, 1); }
  bool Matches(const void* rec) const override;
  int32_t RecordCategory(const void* rec) const override { return Rec(rec).CategoryId; }

 private:
  // 0 shows the creator in the User column, any other value the last modifier.
  uint8_t fUserMode = 0;
  uint8_t fRatingMode = 0;
};

// Characters (not bytes) of UTF-8 text.
int Utf8Length(const std::string& text);
