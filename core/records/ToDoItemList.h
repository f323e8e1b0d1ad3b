// The to-do tasks of one project (list type 58), held in descending id order.
//
// List stream: u32 count, then each task in its record form with id, written
// directly without an envelope of its own (so a task that cannot be read ends
// the list: the position of the next one is lost).
//
// Events: Merge, MergeFromStream and the deletions announce on the main hub
// under HookId (client: 182), the deletions with the text "delete"; Clear and
// LoadFromStream also announce there (pre-clear, clear, loaded). The change
// callback hears what the list itself did: Add (code 0 with the task), Clear
// (0x300) and LoadFromStream (0x300, 0 for every task, then 0x600).
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/records/RecordCollection.h"
#include "core/records/ToDoListItem.h"

using TToDoChangeEvent = std::function<void(int32_t code, TToDoListItem* task, int32_t data)>;

class TToDoItemList : public TRecordCollection<TToDoListItem, TDescendingById<TToDoListItem>> {
 public:
  using Base = TRecordCollection<TToDoListItem, TDescendingById<TToDoListItem>>;

  TToDoItemList();

  int32_t ProjectId = 0;  // given to tasks added with Add; 0: they keep their own
  TToDoChangeEvent OnChange;

  void Clear() override;
  // A task without an id is dropped; otherwise as the base: the list keeps
  // the task or updates the one it holds, and returns it.
  TToDoListItem* Merge(std::unique_ptr<TToDoListItem> task);
  // Bracketed by begin/end update when more than one id is given.
  void DeleteIds(std::span<const int32_t> ids);
  // Appends (no hub event) with the list's ProjectId, when it has one.
  TToDoListItem* Add(std::unique_ptr<TToDoListItem> task);
  bool LoadFromStream(TStream& s, uint16_t version = kRecordVersion);
  // Distinct categories in list order (first spelling; case is ignored).
  std::vector<std::string> GetCategories() const;

 protected:
  void WriteListHead(TStream& s, uint16_t version) const override {}
  void ReadListHead(TStream& s, uint16_t version) override {}
  void WriteListItem(TStream& s, uint16_t version, const TToDoListItem& task) const override;
  TItemRead ReadListItem(TStream& s, uint16_t version, TToDoListItem& task) override {
    return ReadBareListItem(s, version, task);
  }
  bool ListItemRead(TToDoListItem& task, bool loading) override;

 private:
  void Notify(int32_t code, TToDoListItem* task) {
    if (OnChange) OnChange(code, task, 0);
  }
};
