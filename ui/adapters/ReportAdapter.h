// TReportAdapter: what every report-view adapter shares. It is the model's
// source (texts, sort keys, filter, groups and icons come from the derived
// adapter), turns the hub events of its collection into model changes,
// builds the view's fields and views from the column settings, and gives
// the clipboard text, selection and drop-target answers.
//
// Fields: field 0 is the icon field (no caption, not sortable, opens and
// closes groups); fields 1..n come from FieldTable(). Field names are
// "%sField%d" of the control's name; view names "%sView%d" with a random
// number that differs from the active view's; view fields "%sField%d" of
// the view's name and their position.
//
// The adapter owns its model, column settings and find helper; never the
// view or the collection. GUI thread only.
#pragma once

#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ColumnListProps.h"
#include "core/records/ProjectCategories.h"
#include "ui/adapters/HubAdapter.h"
#include "ui/adapters/RVFindHelper.h"
#include "ui/adapters/ReportModel.h"
#include "ui/adapters/ReportView.h"

class TEnumUsers;

// The lists the client holds for the open project: adapters showing one of
// them caption their groups with the project's totals.
struct TOpenProjectLists {
  const void* Bookmarks = nullptr;
  const void* Snippets = nullptr;
  const void* Resources = nullptr;
  const TProjectCategories* Categories = nullptr;
};

class TReportAdapter : public THubAdapter, public IReportSource {
 public:
  ~TReportAdapter() override;

  TReportView* View() const { return fView; }
  TReportModel& Model() { return *fModel; }
  const TReportModel& Model() const { return *fModel; }

  TColumnListProps Columns;  // its OnChange runs BuildView
  TRVFindHelper FindHelper;
  const TEnumUsers* Users = nullptr;                // full names; null: "??"
  const TOpenProjectLists* OpenProject = nullptr;   // null: no open project
  const TProjectCategories* Categories() const { return static_cast<const TProjectCategories*>(CategoryList()); }

  void CreateFields();
  void SetDefaultColumns();
  void BuildView();
  void ResetColumns();
  void Fill() { Loaded(); }
  void Clear() { Cleared(); }

  std::string GetHeaderText() const;
  std::string GetRowText(const void* rec) const;
  std::string GetSelectionText() const;
  // The header and the line of the record with the id, as Copy puts them on
  // the clipboard; empty when the list holds no such record.
  std::string GetRecordText(int32_t id) const;
  // The record of the focused line; null on a group line or none.
  const void* GetSelectedRecord() const { return fView->CurrentRecord(); }
  int32_t GetSelectedId() const;
  std::vector<const void*> GetSelectedRecords() const { return fView->SelectedRecords(); }
  // Selects every record that SelectAllTakes() lets through.
  void SelectAll();
  // -1 over the header, 0 below the last line, else the line's category.
  int32_t CategoryAtPos(const QPoint& screenPoint) const;
  bool FindMatch(const void* rec) const { return Matches(rec); }

  // --- IReportSource defaults
  // The record's category, or the fallback category 1 when the attached
  // list no longer holds it (a deleted category's records join that group).
  int64_t GroupRef(const void* rec, int field) const override;

 protected:
  struct TFieldSpec {
    const char* Caption;
    int Width;
  };
  TReportAdapter(TReportView* view, THooks* hub);
  // Runs what the constructor of a derived adapter must (its tables exist
  // only then): fields, default columns, view.
  void Construct();

  virtual std::vector<TFieldSpec> FieldTable() const = 0;  // fields 1..n
  virtual std::vector<int> DefaultColumns() const = 0;
  virtual int IconFieldWidth() const { return 24; }
  virtual int GroupField() const { return -1; }
  // FilterIndex and DefaultSortColumn of a new view.
  virtual void SetupView(TReportViewDef& view) const {}
  // Widens each column of the view that is narrower than its caption.
  void FitCaptions(TReportViewDef& view) const;
  virtual bool KeepsSelectionOnLoad() const { return false; }
  virtual bool SelectAllTakes(const void* rec) const { return true; }
  virtual bool RowsLastFirst() const { return false; }
  virtual bool Matches(const void* rec) const = 0;
  virtual void ForEachRecord(const std::function<void(const void*)>& fn) const = 0;
  virtual int32_t RecordId(const void* rec) const = 0;
  virtual int32_t RecordCategory(const void* rec) const { return 0; }

  // Stores a display mode; a change repaints, no row moves.
  void SetMode(uint8_t& mode, uint8_t value) {
    if (mode == value) return;
    mode = value;
    fModel->Invalidate();
  }

  // Texts shared by the adapters.
  std::string UserName(int32_t id) const;
  std::string CategoryName(int32_t id) const;
  static std::string DateText(double utc);
  static TReportSortKey TextKey(const std::string& text);
  static TReportSortKey NumberKey(int64_t n) { return {n, {}}; }
  static TReportSortKey NewestFirstKey(double utc);
  // A category caption of the open project's totals when the collection
  // is the open project's `list`, else "<name> (<noun>: count)".
  bool IsOpenProjectList(const void* list) const;
  const TProjectCategoryRec* OpenProjectCategory(int32_t id) const;

  // --- hub steps
  void ItemAdded(intptr_t data) override;
  void ItemUpdated(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void Cleared() override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void Loaded() override;
  void CategoryRenamed(intptr_t data) override;
  void CategoryDeleted(int32_t id) override;

 private:
  TReportView* fView;
  std::unique_ptr<TReportModel> fModel;
  char fRegroupTurn = 0;  // its address names the regroup waiting for its turn
};

// An adapter over a record collection C of records R.
template <class C>
class TCollectionReportAdapter : public TReportAdapter {
 public:
  using TRecord = typename C::TRecord;
  const C* Data() const { return static_cast<const C*>(Collection()); }
  const TRecord* GetSelected() const { return static_cast<const TRecord*>(GetSelectedRecord()); }
  std::vector<const TRecord*> GetSelectedList() const {
    std::vector<const TRecord*> out;
    for (const void* rec : GetSelectedRecords()) out.push_back(static_cast<const TRecord*>(rec));
    return out;
  }

 protected:
  using TReportAdapter::TReportAdapter;
  void Attach2(const C* collection, int32_t hookId, const TProjectCategories* categories) {
    Attach(collection, hookId, categories);
  }
  void ForEachRecord(const std::function<void(const void*)>& fn) const override {
    if (const C* c = Data())
      for (const auto& item : c->Items()) fn(item.get());
  }
  static const TRecord& Rec(const void* rec) { return *static_cast<const TRecord*>(rec); }
  int32_t RecordId(const void* rec) const override { return Rec(rec).Id; }
};
