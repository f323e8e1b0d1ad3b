// The to-do list window's two report views of the client's task list:
//
// - TToDoListRVProxy: the tasks of one project, filtered by who the
//   logged-on user is to each task;
// - TProjToDoRVProxy: the tasks of every project held in the folder tree,
//   grouped by their status as the user sees it.
//
// Filter index of the active view: 1 shows open tasks only, 0 every task
// ("history"); a new default view starts with 0 and a view rebuilt from the
// column settings keeps the active view's. Changes of the permissions,
// workgroups and users refill the view (names and filters depend on them).
// A principal that is not known shows as "??"; a task of a project the folder
// tree does not hold is never shown by the all-projects view.
//
// GUI thread only. The client and the view are not owned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/TimeUtils.h"
#include "core/records/ToDoItemList.h"
#include "ui/adapters/ReportAdapter.h"

class TBrowserClient;

class TToDoRVProxy : public TCollectionReportAdapter<TToDoItemList> {
 public:
  // Records a view takes per turn when it fills, and the list length above
  // which it fills so; 0: the report model's own. Tests lower it to see a
  // fill under way with a few tasks.
  static inline int FillSlice = 0;

  ~TToDoRVProxy() override;

  // Switches the active view between open tasks (1) and every task (0).
  void ToggleHistory();
  int FilterIndex() const { return Model().FilterIndex(); }
  // 0 no row selected, 1 one, 2 several.
  int SelectionKind() const;
  const TToDoListItem* GetFocusedTask() const { return GetSelected(); }
  std::vector<const TToDoListItem*> GetSelectedTasks() const { return GetSelectedList(); }
  // Makes the task's row the focused row (its group opens).
  bool SelectTask(const TToDoListItem* task);
  // A user's full name, a workgroup's name, "All" for everybody; "??" for
  // an unknown principal.
  std::string PrincipalName(int32_t id) const;

  void DrawField(QPainter& painter, const QRect& rect, const void* rec, int field) const override;

 protected:
  TToDoRVProxy(TReportView* view, TBrowserClient& client, TClock now, THooks* hub);
  // Attaches to the client's tasks and follows the lists the texts depend on.
  void Start();
  int IconFieldWidth() const override { return 20; }
  void SetupView(TReportViewDef& view) const override;
  bool Matches(const void*) const override { return false; }
  TToDoViewer Viewer() const;
  static TReportSortKey ExactKey(const std::string& text) { return {0, text}; }
  static TReportSortKey TimeKey(double value) { return NumberKey(std::llround(value * kMsPerDay)); }
  static std::string TimeText(double utc);

  TBrowserClient& fClient;
  TClock fNow;
};

class TToDoListRVProxy : public TToDoRVProxy {
 public:
  TToDoListRVProxy(TReportView* view, TBrowserClient& client, int32_t projectId, TClock now = NowUTC,
                   THooks* hub = nullptr);
  ~TToDoListRVProxy() override;
  int32_t ProjectId() const { return fProjectId; }

  std::string FieldText(const void* rec, int field) const override;
  TReportSortKey SortKey(const void* rec, int field) const override;
  bool Filter(const void* rec, int filterIndex) const override;

 protected:
  std::vector<TFieldSpec> FieldTable() const override;
  std::vector<int> DefaultColumns() const override { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}; }

 private:
  int32_t fProjectId;
};

class TProjToDoRVProxy : public TToDoRVProxy {
 public:
  static constexpr int kStatusField = 8;

  explicit TProjToDoRVProxy(TReportView* view, TBrowserClient& client, TClock now = NowUTC, THooks* hub = nullptr);
  ~TProjToDoRVProxy() override;

  std::string FieldText(const void* rec, int field) const override;
  TReportSortKey SortKey(const void* rec, int field) const override;
  bool Filter(const void* rec, int filterIndex) const override;
  int64_t GroupRef(const void* rec, int field) const override;
  // The plain number of the group's rows.
  std::string GroupCaption(const void* firstRec, int field, int count) const override;

 protected:
  std::vector<TFieldSpec> FieldTable() const override;
  std::vector<int> DefaultColumns() const override { return {1, 2, 3, 4, 5, 6, 7}; }
  int GroupField() const override { return kStatusField; }
  void SetupView(TReportViewDef& view) const override;

 private:
  std::string StatusText(const TToDoListItem& task) const;
};
