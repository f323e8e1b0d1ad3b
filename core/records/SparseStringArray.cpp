/*
 * Stores and looks up strings in a vector that both methods search through Find, so it must stay
 * sorted by index.
 */
#include "core/records/SparseStringArray.h"

#include "core/records/GrowArray.h"

bool TSparseStringArray::Find(int32_t index, size_t& at) const {
  return SortedSearch(fItems.size(), [&](size_t i) { return CompareValues(fItems[i].Index, index); }, at);
}

std::string TSparseStringArray::GetString(int32_t index) const {
  size_t at;
  return Find(index, at) ? fItems[at].Text : std::string();
}

void TSparseStringArray::SetString(int32_t index, const std::string& text) {
  size_t at;
  // On a miss, at is the insertion point: with 3 and 9 stored, 5 goes in at position 1.
  if (Find(index, at)) fItems[at].Text = text;
  else fItems.insert(fItems.begin() + static_cast<ptrdiff_t>(at), {index, text});
}
