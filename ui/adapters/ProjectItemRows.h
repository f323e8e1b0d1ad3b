// TProjectItemRows: what the report views of mixed project items share
// (the project-search results and the deleted-items log): each row's record
// is remembered with the list it came from, and every text, key and icon is
// read through one TProjectItem cursor aimed at it.
#pragma once

#include <functional>
#include <unordered_map>
#include <utility>

#include "ui/adapters/ProjectItem.h"
#include "ui/adapters/ReportAdapter.h"

class TProjectItemRows : public TReportAdapter {
 public:
  // The lists rows come from; each holds one class of record.
  enum TItemList { ilSnippets, ilResources, ilBookmarks, ilForumPosts, ilBanned, ilTours, ilTasks, ilCount };

  void DrawField(QPainter& painter, const QRect& rect, const void* rec, int field) const override;

 protected:
  TProjectItemRows(TReportView* view, THooks* hub, TClientCategories* categories, const TEnumUsers* users);

  // The record of a list as the cursor takes it.
  static TProjectRecord RecordOf(TItemList list, const void* rec);
  void AddRow(TItemList list, const void* rec);
  // The row's record and list remembered, the model not told (a load that
  // hands the model every record at its end).
  void NoteRow(TItemList list, const void* rec) { fRows[rec] = {list, RecordOf(list, rec)}; }
  // Room for `rows` rows in all, made at once.
  void ReserveRows(size_t rows) { fRows.reserve(rows); }
  void RemoveRow(const void* rec);
  void RemoveList(TItemList list);
  void RemoveAllRows();
  bool HasRow(const void* rec) const { return fRows.count(rec) != 0; }
  // The row's record and list; false for a record that is no row.
  bool RowOf(const void* rec, TItemList& list, TProjectRecord& record) const;
  // Points the cursor at the row's record; false for a record that is no row.
  bool Aim(const void* rec) const;
  // The kind mode the cursor draws icons with.
  virtual bool IconKindMode() const { return false; }

  void ForEachRecord(const std::function<void(const void*)>& fn) const override;
  // Clear: the rows leave with the model's items.
  void Cleared() override;
  int32_t RecordId(const void* rec) const override { return Aim(rec) ? fCursor.GetId() : -1; }

  mutable TProjectItem fCursor;

 private:
  std::unordered_map<const void*, std::pair<TItemList, TProjectRecord>> fRows;
};
