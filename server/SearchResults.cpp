// Emptying a search's results project before the search fills it again.
#include "core/HookIds.h"
#include "core/records/ProjectCategories.h"
#include "server/ProjectProperties.h"
#include "server/SearchRunner.h"

namespace {
constexpr const char* kSearchClear = "searchclear";
}

bool TSearchRunner::ClearSearchResults(int32_t projectId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THeldProject project(*this, projectId);
  if (!project) return false;
  const struct {
    TServerTable Table;
    int32_t Key;
  } kinds[] = {{TServerTable::Snippets, bkSnippets}, {TServerTable::Bookmarks, bkBookmarks},
               {TServerTable::Resources, bkResources}};
  bool ok = true;
  for (const auto& kind : kinds) {
    TTableHold t = Table(kind.Table, projectId);
    // The first table that cannot be opened or emptied ends the loop. Kinds before it stay emptied
    // and announced, while the categories are left as they were.
    if (!t || !t->EmptyTable()) {
      ok = false;
      break;
    }
    Broadcast(kind.Key, projectId, kSearchClear, ccClear);
  }
  if (ok) {
    // The categories start again as a new project's: the two that always exist.
    project->Categories.Clear();
    // The clear goes out before the two additions, since a client applying it afterwards would
    // lose them.
    Broadcast(bkCategories, projectId, {}, ccClear);
    project->Categories.AddWithId(TProjectCategories::kUnknownName, 1);
    project->Categories.AddWithId(TProjectCategories::kUnbookmarkedName, 0);
    // Both ids were added just above, which is why FindById's result is used without a null check.
    for (int32_t id : {1, 0})
      Broadcast(bkCategories, projectId, CategoryToStr(*project->Categories.FindById(id)), ccAdd);
    // Reached only when all three tables were emptied; a failed save makes the whole call fail.
    ok = SaveProject(*project, false);
  }
  return ok;
}
