// A user's web-search engine table (record type 67) as the server hands it
// back: every count bounded by the bytes there are, a refused record leaves
// the table as it was, an accepted one copies and writes back to the same
// table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/records/SearchSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string record(reinterpret_cast<const char*>(data), size);
  TSearchSettings table;
  table.LoadDefaults();
  const TSearchSettings before(table);
  if (!table.LoadFromStr(record)) {
    if (!(table == before)) std::abort();
    return 0;
  }
  for (int i = 0; i < table.Count(); ++i) {
    TSearchSettingsItem& tab = *table.GetItem(i);
    for (int side : {0, 1}) {
      TSearchEngineList list = tab.List(side);
      if (list.Commands.size() != list.Names.size() || list.Tips.size() != list.Names.size()) std::abort();
      list.Command(list.Selected);
      list.Tip(list.Default);
    }
    table.FindTabForUrl(tab.Caption);
  }
  TSearchSettings copy;
  copy.Assign(table);
  if (!(copy == table)) std::abort();
  std::string written;
  if (!table.SaveToStr(written)) std::abort();
  TSearchSettings again;
  if (!again.LoadFromStr(written) || !(again == table)) std::abort();
  return 0;
}
