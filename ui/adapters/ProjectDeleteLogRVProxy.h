// TProjectDeleteLogRVProxy: the log of a project's deleted items in a
// report view, grouped by kind ("Bookmarks [3]"). It keeps seven replicas
// of its own that include deleted records (snippets, resources, bookmarks,
// blocked URLs, tours, to-do tasks, forum posts), each announcing on a hook
// id that only this log uses, and shows the records that are deleted. The
// selection is restored or deleted for good through one request per kind;
// the rows follow when the server's answer comes back as replica changes.
//
// The log belongs to one client (its requests, registries and users); the
// project is chosen with SetProject(folder node). GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/records/EnumFolders.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/ProjectItemRows.h"

// Hook ids of the log's own replicas: no other collection fires on them.
constexpr int32_t hidDeletedBookmarks = 151;
constexpr int32_t hidDeletedResources = 152;
constexpr int32_t hidDeletedSnippets = 153;
constexpr int32_t hidDeletedBannedURLs = 154;
constexpr int32_t hidDeletedTasks = 183;
constexpr int32_t hidDeletedTours = 188;
constexpr int32_t hidDeletedForumPosts = 221;

class TProjectDeleteLogRVProxy : public TProjectItemRows {
 public:
  TProjectDeleteLogRVProxy(TReportView* view, TBrowserClient& client, THooks* hub = nullptr);
  ~TProjectDeleteLogRVProxy() override;

  // Shows the deleted items of the project the node stands for; a node that
  // is not a project (or nothing) leaves the log empty.
  void SetProject(const TEnumFolder* node);
  const TEnumFolder* Node() const { return fNode; }
  int32_t ProjectId() const { return fProjectId; }

  // Restores the selected records (mode 0) / deletes them for good (mode 2).
  void UndeleteSelected() { SendSelected(false); }
  void DeleteSelected() { SendSelected(true); }
  int SelectedCount() const { return static_cast<int>(GetSelectedRecords().size()); }
  void SelectAll() { View()->selectAll(); }

  // The log's replicas (null while no project is shown).
  TEnumSnippets2* Snippets() const { return fSnippets.get(); }
  TEnumResources2* Resources() const { return fResources.get(); }
  TEnumBookmarks2* Bookmarks() const { return fBookmarks.get(); }
  TBannedURLs2* BannedURLs() const { return fBanned.get(); }
  TEnumTours2* Tours() const { return fTours.get(); }
  TEnumTasks2* Tasks() const { return fTasks.get(); }
  TForumPosts2* ForumPosts() const { return fPosts.get(); }

  std::string FieldText(const void* rec, int field) const override;
  TReportSortKey SortKey(const void* rec, int field) const override;
  bool Filter(const void* rec, int filterIndex) const override;
  int64_t GroupRef(const void* rec, int field) const override;
  std::string GroupCaption(const void* first, int field, int count) const override;

 protected:
  std::vector<TFieldSpec> FieldTable() const override;
  std::vector<int> DefaultColumns() const override { return {1, 2, 3, 5}; }
  int GroupField() const override { return 4; }
  bool Matches(const void* rec) const override { return false; }

 private:
  // Frees what the shown project held and empties the log.
  void Release();
  void Listen(TItemList list, const void* replica, int32_t hookId);
  void ItemsEvent(TItemList list, void* sender, int32_t code, intptr_t data);
  bool IsDeleted(TItemList list, const void* rec) const;
  void SendSelected(bool permanent);

  TBrowserClient& fClient;
  const TEnumFolder* fNode = nullptr;
  int32_t fProjectId = 0;
  TEnumProject* fProject = nullptr;
  TProjectCategories2* fCategories = nullptr;
  std::array<const void*, ilCount> fReplicas{};
  std::unique_ptr<TEnumSnippets2> fSnippets;
  std::unique_ptr<TEnumResources2> fResources;
  std::unique_ptr<TEnumBookmarks2> fBookmarks;
  std::unique_ptr<TBannedURLs2> fBanned;
  std::unique_ptr<TEnumTours2> fTours;
  std::unique_ptr<TEnumTasks2> fTasks;
  std::unique_ptr<TForumPosts2> fPosts;
};
