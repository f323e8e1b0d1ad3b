/*
 * Maps handles to type-erased shared pointers under one reader-writer lock: queries share it,
 * changes hold it alone. Each entry keeps the type index it was added with, and LookupRaw and
 * TakeRaw compare it first, which is what makes the templates' casts back to T valid.
 */
#include "platform/HandleTable.h"

THandleTable& THandleTable::Global() {
  static THandleTable* table = new THandleTable;  // never destroyed: used until the very end
  return *table;
}

uint32_t THandleTable::AddRaw(std::shared_ptr<void> object, std::type_index type) {
  std::unique_lock<std::shared_mutex> guard(fLock);
  // At most 2^32 - 1 handles can be live; past that the table is full.
  if (fEntries.size() >= 0xFFFFFFFFu) return 0;
  // With fNext at 0xFFFFFFFF that handle is issued and fNext wraps to 0; the next call skips 0 and
  // tries 1, 2 and so on. The size check above guarantees a free value, so the loop ends.
  uint32_t handle = fNext;
  while (handle == 0 || fEntries.count(handle)) ++handle;
  fNext = handle + 1;
  fEntries.emplace(handle, TEntry{std::move(object), type});
  return handle;
}

std::shared_ptr<void> THandleTable::LookupRaw(uint32_t handle, std::type_index type) const {
  if (handle == 0) return nullptr;
  std::shared_lock<std::shared_mutex> guard(fLock);
  auto it = fEntries.find(handle);
  if (it == fEntries.end() || it->second.Type != type) return nullptr;
  // Copied while the lock is held, so a concurrent Remove cannot release the last reference first.
  return it->second.Object;
}

std::shared_ptr<void> THandleTable::TakeRaw(uint32_t handle, std::type_index type) {
  if (handle == 0) return nullptr;
  std::shared_ptr<void> object;
  {
    std::unique_lock<std::shared_mutex> guard(fLock);
    auto it = fEntries.find(handle);
    if (it == fEntries.end() || it->second.Type != type) return nullptr;
    object = std::move(it->second.Object);
    fEntries.erase(it);
  }
  return object;  // released outside the lock
}

bool THandleTable::Contains(uint32_t handle) const {
  if (handle == 0) return false;
  std::shared_lock<std::shared_mutex> guard(fLock);
  return fEntries.count(handle) != 0;
}

bool THandleTable::Remove(uint32_t handle) {
  if (handle == 0) return false;
  // A destructor that calls back into the table would deadlock under the lock, which is not
  // recursive.
  std::shared_ptr<void> object;  // destroyed after the lock is left
  {
    std::unique_lock<std::shared_mutex> guard(fLock);
    auto it = fEntries.find(handle);
    if (it == fEntries.end()) return false;
    object = std::move(it->second.Object);
    fEntries.erase(it);
  }
  return true;
}

size_t THandleTable::Count() const {
  std::shared_lock<std::shared_mutex> guard(fLock);
  return fEntries.size();
}

void THandleTable::SetNextForTest(uint32_t next) {
  std::unique_lock<std::shared_mutex> guard(fLock);
  fNext = next;
}
