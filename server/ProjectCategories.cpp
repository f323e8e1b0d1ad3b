// TBrowserServer: a project's categories, changed one at a time.
//
// Categories live in the project record (TEnumProject::Categories) and are
// stored with it without a project notice: only the category streams of the
// project (key 13, object = project id) hear about them, the entry as record
// type 60, a deletion as the u32 id.
//
// Ids are 16 bits wide in every record that names a category, so no new
// category is made once NextId has reached 0xFFFF: a wrapped id would land on
// category 0 or on a category that is still in use. Categories 0
// ("Unbookmarked navigation list") and 1 ("Unknown") are never deleted: 1 is
// where the items of a deleted category are counted, and lookups of a missing
// id fall back to it.
#include <fmt/printf.h>

#include <mutex>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "server/BookmarkStore.h"
#include "server/ProjectProperties.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"

namespace {

constexpr int32_t kLastCategoryId = 0xFFFF;
constexpr int32_t kUnknownCategory = 1;

// Finds the trimmed name or adds it; `added` tells which. False (error set)
// when a new category would need an id beyond 16 bits.
bool FindOrAddIn(TEnumProject& project, const std::string& name, int32_t& id, bool& added) {
  const std::string trimmed = Trim(name);
  added = false;
  if (!trimmed.empty() && !project.Categories.FindByName(trimmed) && project.Categories.NextId >= kLastCategoryId) {
    SetLastErr(srverr::kTooManyCategories, 0, fmt::sprintf(srverr::kTooManyCategoriesText, project.Name));
    return false;
  }
  added = project.Categories.FindOrAdd(trimmed, id);
  return true;
}

void AnnounceCategory(TServerCore& server, int32_t projectId, const TProjectCategoryRec& entry, int32_t code) {
  server.Broadcast(bkCategories, projectId, CategoryToStr(entry), code);
}

}  // namespace

bool TBookmarkStore::FindOrAddCategory(int32_t projectId, const std::string& name, int32_t& categoryId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  categoryId = -1;
  THeldProject project(*this, projectId);
  if (!project) return false;
  bool added = false;
  if (!FindOrAddIn(*project, name, categoryId, added)) return false;
  if (!added) return true;
  if (Journal) Journal->NoteId(jkCategory, projectId, 0, categoryId);
  AnnounceCategory(*this, projectId, *project->Categories.ItemById(categoryId), ccAdd);
  return SaveProject(*project, false);
}

bool TBookmarkStore::UpdateCategory(int32_t projectId, TProjectCategoryRec& category) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THeldProject project(*this, projectId);
  if (!project) return false;
  TProjectCategories& categories = project->Categories;
  const int32_t id = category.Id;

  if (id == 0) {
    // A nameless addition has nothing to add.
    if (Trim(category.Name).empty()) return true;
    int32_t newId = 0;
    bool added = false;
    if (!FindOrAddIn(*project, category.Name, newId, added)) return false;
    category = *categories.ItemById(newId);
    if (added) {
      category.SnippetCount = category.ResourceCount = category.BookmarkCount = 0;
      *categories.ItemById(newId) = category;
      if (Journal) Journal->NoteId(jkCategory, projectId, 0, newId);
      AnnounceCategory(*this, projectId, category, ccAdd);
    }
  } else if (!Trim(category.Name).empty()) {
    if (const TProjectCategoryRec* renamed = categories.Rename(id, Trim(category.Name))) {
      category = *renamed;
      AnnounceCategory(*this, projectId, category, ccUpdate);
    }
  } else {
    if (id == kUnknownCategory) return true;  // it would take its own counts and vanish with them
    TProjectCategoryRec* gone = categories.ItemById(id);
    if (!gone) return true;
    // Items keep their category id; they are counted, and shown, under "Unknown" from now on.
    if (TProjectCategoryRec* unknown = categories.ItemById(kUnknownCategory)) {
      unknown->SnippetCount += gone->SnippetCount;
      unknown->ResourceCount += gone->ResourceCount;
      unknown->BookmarkCount += gone->BookmarkCount;
      AnnounceCategory(*this, projectId, *unknown, ccUpdate);
    }
    if (categories.DeleteId(id)) Broadcast(bkCategories, projectId, IdText(id), ccDelete);
  }
  return SaveProject(*project, false);
}
