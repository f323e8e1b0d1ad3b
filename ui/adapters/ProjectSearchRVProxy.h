// TProjectSearchRVProxy: one report view over up to four lists at once
// (snippets, resources, bookmarks, forum posts) of a project or a search
// result, grouped by category, every record read through a TProjectItem
// cursor. Each list is attached on its own; replacing one list replaces
// only its rows. Deleted records, hidden resources and (unless the window
// asks for them) unbookmarked pages never show; the window's OnFilterItem
// may exclude more. A long list loaded into an empty view is taken a slice
// per turn of the GUI thread's turn queue and then handed to the model,
// which fills and lays it out in slices of its own; news of that list
// meanwhile start the load again.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/ForumPosts.h"
#include "ui/adapters/ProjectItemRows.h"

class TProjectSearchRVProxy : public TProjectItemRows {
 public:
  TProjectSearchRVProxy(TReportView* view, const TEnumUsers* users = nullptr, THooks* hub = nullptr);
  ~TProjectSearchRVProxy() override;

  std::function<void(const TProjectRecord& record, bool& include)> OnFilterItem;
  bool ShowUnbookmarked = false;

  void SetSnippets(const TEnumSnippets* list);
  void SetResources(const TEnumResources* list);
  void SetBookmarks(const TEnumBookmarks* list);
  void SetForumPosts(const TForumPosts* list);
  void SetCategories(const TProjectCategories* list);
  // Empties the view and loads snippets, resources and bookmarks again.
  void Fill();
  void SelectAll();
  // The focused record; nothing inside an update bracket or on a group line.
  TProjectRecord GetSelected() const;
  // The record of a row as the view gives it (TReportView's pointers);
  // nothing for a pointer that is no row.
  TProjectRecord RowRecord(const void* rec) const;
  // The selected snippets, bookmarks and resources (forum posts left out).
  std::vector<TProjectRecord> GetSelectedList() const;

  void SetUserMode(uint8_t mode);
  void SetKeywordMode(uint8_t mode);
  void SetRatingMode(uint8_t mode);
  uint8_t UserMode() const { return fUserMode; }
  uint8_t KeywordMode() const { return fKeywordMode; }
  void SetAltKeywords(uint8_t flag);  // repaints even when unchanged
  void SetCategoryCaption(const std::string& caption);
  // The category of the record on the line (counted from the top of the
  // list); -1 when the line shows no record, or one of a kind without
  // categories (only bookmarks, resources and snippets have one).
  int32_t CategoryAtLine(int line) const;

  std::string FieldText(const void* rec, int field) const override;
  TReportSortKey SortKey(const void* rec, int field) const override;
  bool Filter(const void* rec, int filterIndex) const override;
  int64_t GroupRef(const void* rec, int field) const override;
  std::string GroupCaption(const void* first, int field, int count) const override;

 protected:
  std::vector<TFieldSpec> FieldTable() const override;
  std::vector<int> DefaultColumns() const override { return {1, 2, 3, 4, 5, 6, 7}; }
  int GroupField() const override { return 8; }
  void SetupView(TReportViewDef& view) const override { view.FilterIndex = 1; }
  bool Matches(const void* rec) const override { return false; }
  int32_t RecordCategory(const void* rec) const override;
  bool IconKindMode() const override { return ShowUnbookmarked; }

 private:
  // The lists this view attaches: the first four of TItemList.
  static constexpr int kLists = ilForumPosts + 1;
  void SetList(TItemList kind, const void* list, int32_t hookId);
  void ListEvent(TItemList kind, void* sender, int32_t code, intptr_t data);
  void CategoryListEvent(void* sender, int32_t code, intptr_t data);
  void LoadKind(TItemList kind);
  // The sliced load: started when it fits, a slice, dropped with its rows.
  bool StartSlicedLoad(TItemList kind);
  void LoadSlice();
  void CancelLoad();
  struct TLoad {
    TItemList Kind;
    std::vector<const void*> Records;
    size_t Next = 0;
  };
  std::unique_ptr<TLoad> fLoad;

  std::array<const void*, kLists> fLists{};
  const TProjectCategories* fCategoryList = nullptr;
  uint8_t fUserMode = 0, fKeywordMode = 0, fRatingMode = 0, fAltKeywords = 0;
};
