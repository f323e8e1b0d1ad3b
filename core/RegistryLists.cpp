/*
 * Keeps most-recent-first lists and single strings in the registry, one numbered value per list
 * entry. AddToMRU changes only the vector in memory, so its change lasts only once SaveMRUList has
 * written the list. Loading stops at the first gap, which is why saving numbers from 0 without
 * holes and removes what a longer list left behind.
 */
#include "core/RegistryLists.h"

#include <algorithm>

#include "core/TextCase.h"
#include "core/TextUtils.h"

namespace {

std::string EntryName(size_t i) { return "H" + std::to_string(i); }

}  // namespace

bool LoadMRUList(TRegRoot root, const std::string& key, std::vector<std::string>& list) {
  list.clear();
  TRegistry reg(root);
  if (!reg.OpenKeyReadOnly(key)) return false;
  for (size_t i = 0;; ++i) {
    std::string entry;
    // An empty entry in the middle would hide those after it; AddToMRU never inserts one.
    if (!reg.ReadString(EntryName(i), entry) || entry.empty()) break;
    list.push_back(std::move(entry));
  }
  return true;
}

bool SaveMRUList(TRegRoot root, const std::string& key, const std::vector<std::string>& list) {
  // A new first entry moves every other one down: the list is saved as one
  // change, not one save of the file for each entry.
  TRegBatch batch(root);
  TRegistry reg(root);
  if (!reg.OpenKey(key, true)) return false;
  for (size_t i = 0; i < list.size(); ++i)
    if (!reg.WriteString(EntryName(i), list[i])) return false;
  // With 3 entries saved over 5, H3 and H4 are deleted and the missing H5 ends the loop.
  for (size_t i = list.size(); reg.ValueExists(EntryName(i)); ++i)
    if (!reg.DeleteValue(EntryName(i))) return false;
  std::string error;
  return batch.Commit(error);
}

bool WriteRegString(TRegRoot root, const std::string& key, const std::string& name,
                    const std::string& text) {
  TRegistry reg(root);
  return reg.OpenKey(key, true) && reg.WriteString(name, text);
}

std::string ReadRegString(TRegRoot root, const std::string& key, const std::string& name) {
  TRegistry reg(root);
  std::string text;
  if (!reg.OpenKeyReadOnly(key) || !reg.ReadString(name, text)) return {};
  return text;
}

int AddToMRU(const std::string& text, std::vector<std::string>& list, int maximum) {
  // A copy made before the list changes, so the text may be one of the list's own entries.
  std::string entry = Trim(text);
  if (entry.empty()) return -1;
  auto found = std::find_if(list.begin(), list.end(),
                            [&](const std::string& item) { return SameText(item, entry); });
  if (found != list.end()) {
    list.erase(found);
  } else if (!list.empty() && static_cast<int>(list.size()) == maximum) {
    // The new entry fills the place freed here, so the list stays at the maximum.
    list.pop_back();
  }
  list.insert(list.begin(), std::move(entry));
  return 0;
}
