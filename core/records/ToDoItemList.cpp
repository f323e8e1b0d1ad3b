/*
 * Keeps the tasks of one project on top of the base collection and tells the change callback what
 * happened. The base does the storing, merging and streaming; this class supplies the per-task
 * hooks and calls Notify after the list has changed, so a callback sees the new state.
 */
#include "core/records/ToDoItemList.h"

#include "core/TextCase.h"

TToDoItemList::TToDoItemList() : Base(rtToDoList, rtToDoItem) { fTexts.Delete = "delete"; }

void TToDoItemList::Clear() {
  Base::Clear();
  Notify(ccClear, nullptr);
}

TToDoListItem* TToDoItemList::Merge(std::unique_ptr<TToDoListItem> task) {
  if (!task || task->Id == 0) return nullptr;
  return Base::Merge(std::move(task));
}

void TToDoItemList::DeleteIds(std::span<const int32_t> ids) { Base::DeleteIds(ids, TBracket::WhenMany); }

TToDoListItem* TToDoItemList::Add(std::unique_ptr<TToDoListItem> task) {
  // A list of every project (0) keeps each task's own project.
  if (ProjectId != 0) task->ProjectId = ProjectId;
  // Taken before the move, which leaves task null; from then on the list owns the object.
  TToDoListItem* added = task.get();
  fItems.push_back(std::move(task));
  Notify(ccAdd, added);
  return added;
}

bool TToDoItemList::LoadFromStream(TStream& s, uint16_t version) {
  bool ok = Base::LoadFromStream(s, version);
  // Sent even when ok is false, so the callback's picture matches whatever tasks the list now
  // holds.
  Notify(ccClear, nullptr);
  for (const auto& task : fItems) Notify(ccAdd, task.get());
  Notify(ccLoaded, nullptr);
  return ok;
}

std::vector<std::string> TToDoItemList::GetCategories() const {
  std::vector<std::string> categories;
  for (const auto& task : fItems) {
    bool known = false;
    // "Home", "HOME", "Work" give "Home", "Work"; an empty category is listed too, once.
    for (const auto& category : categories) known = known || SameText(category, task->Category);
    if (!known) categories.push_back(task->Category);
  }
  return categories;
}

void TToDoItemList::WriteListItem(TStream& s, uint16_t version, const TToDoListItem& task) const {
  task.WriteToStream(s, version);
}

bool TToDoItemList::ListItemRead(TToDoListItem& task, bool loading) {
  if (loading && ProjectId != 0) task.ProjectId = ProjectId;
  return true;
}
