// The names of a shared-folder listing, in listing order.
#pragma once

#include <string>
#include <vector>

#include "core/records/SharedEntries.h"

inline std::vector<std::string> Names(const TServerSharedEntries& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.GetItem(i)->Name);
  return names;
}
