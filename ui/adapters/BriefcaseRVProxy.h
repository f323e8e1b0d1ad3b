// TBriefcaseRVProxy: the user's briefcase in a report view ("My Briefcase").
// Each row is a project copied from another server into this user's
// briefcase; rows group by the source server's GUID under the name of the
// user's briefcase folder for that server (else the server's own name).
// The folder entries themselves (source project 0) only name the groups and
// never show as rows, nor do other users' items.
//
// The adapter switches the list it is given on (the download starts) and
// follows it on its hook id (190). GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/records/BriefcaseList.h"
#include "ui/adapters/ReportAdapter.h"

class TBriefcaseList2;

// The shared project image drawn in front of every row.
constexpr int kBriefcaseImage = 43;

class TBriefcaseRVProxy : public TCollectionReportAdapter<TBriefcaseList> {
 public:
  explicit TBriefcaseRVProxy(TReportView* view, THooks* hub = nullptr);
  ~TBriefcaseRVProxy() override;

  // Leaves the old list's events, switches the new list on and shows it.
  void SetData(TBriefcaseList2* list);
  // Shows the list of a list that is switched on elsewhere (tests, views
  // that share one download).
  void SetList(const TBriefcaseList* list);
  void SetUser(int32_t userId);
  int32_t User() const { return fUserId; }
  // The focused row's item, null on a group line or none.
  const TBriefcaseItem* Selected() const { return GetSelected(); }

  std::string FieldText(const void* rec, int field) const override;
  TReportSortKey SortKey(const void* rec, int field) const override;
  bool Filter(const void* rec, int filterIndex) const override;
  int64_t GroupRef(const void* rec, int field) const override;
  std::string GroupCaption(const void* first, int field, int count) const override;
  void DrawField(QPainter& painter, const QRect& rect, const void* rec, int field) const override;

  // The caption of the group an item belongs to.
  std::string ServerCaption(const TBriefcaseItem& item) const;

 protected:
  std::vector<TFieldSpec> FieldTable() const override;
  std::vector<int> DefaultColumns() const override { return {2, 4, 5}; }  // Size stays hidden
  int GroupField() const override { return 1; }
  int IconFieldWidth() const override { return 20; }
  void SetupView(TReportViewDef& view) const override;
  bool Matches(const void* rec) const override { return false; }
  void ItemUpdated(intptr_t data) override;

 private:
  int32_t fUserId = 0;
  // Group references of the source servers met so far: a GUID is 16 bytes,
  // a group reference 8, so each server gets a number of its own.
  mutable std::map<std::string, int64_t> fServerRefs;
};
