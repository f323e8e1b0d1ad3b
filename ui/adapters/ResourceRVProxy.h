// TResourceRVProxy: a project's resources in a report view, grouped by
// category. Hidden resources (bit 7) never show; at filter index 1 those
// pending deletion (flag 2) do not either. Each resource draws the icon
// stored with it; a damaged icon draws nothing.
#pragma once

#include <cstdint>

#include "core/records/EnumResources.h"
#include "core/records/ResourceFields.h"
#include "ui/adapters/ReportAdapter.h"

class TResourceRVProxy : public TCollectionReportAdapter<TEnumResources> {
 public:
  explicit TResourceRVProxy(TReportView* view, THooks* hub = nullptr);
  ~TResourceRVProxy() override;

  void SetData(const TEnumResources* resources, const TProjectCategories* categories);
  uint8_t UserMode() const { return fUserMode; }
  void SetUserMode(uint8_t mode);
  // Makes the resource the focused line (opening its group) and shows it.
  void SelectItem(const TEnumResource* resource);

  std::string FieldText(const void* rec, int field) const override;
  TReportSortKey SortKey(const void* rec, int field) const override;
  bool Filter(const void* rec, int filterIndex) const override;
  std::string GroupCaption(const void* first, int field, int count) const override;
  void DrawField(QPainter& painter, const QRect& rect, const void* rec, int field) const override;

 protected:
  std::vector<TFieldSpec> FieldTable() const override;
  std::vector<int> DefaultColumns() const override { return {2, 3, 4, 5, 7, 6, 9, 8, 10, 11}; }
  int GroupField() const override { return 1; }
  void SetupView(TReportViewDef& view) const override {
    view.FilterIndex = 1;
    view.DefaultSortColumn = 0;
  }
  void ItemUpdated(intptr_t data) override;
  bool Matches(const void* rec) const override;
  int32_t RecordCategory(const void* rec) const override { return Rec(rec).CategoryId; }

 private:
  uint8_t fUserMode = 0;
};

