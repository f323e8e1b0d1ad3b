// Stored column layouts (record type 65) from untrusted bytes: a layout that
// loads must save and load back equal, captions included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/ColumnListProps.h"
#include "core/VersionedRecord.h"
#include "core/records/RecordTags.h"

// The same bytes are read twice: first applied to a layout that already has one column, then
// loaded on their own and taken through a save and a second load. A broken expectation ends in
// std::abort, while bytes that do not load are a normal end of the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TColumnListProps target;
  target.Add("Name", 100, true, 1);
  const bool applied = LoadColumnProps(text, target);
  // A rejected record must leave the existing column in place, so nothing may be half applied.
  if (!applied && (target.Count() != 1 || target.Items(0)->Caption != "Name")) std::abort();

  TColumnListProps loaded;
  if (!LoadBlockFromStr(text, rtColumnListProps, [&](TStream& s, uint16_t v) { loaded.LoadFromStream(s, v); }))
    return 0;
  std::string saved;
  if (!SaveBlockToStr(kRecordVersion, rtColumnListProps, [&](TStream& s, uint16_t v) { loaded.SaveToStream(s, v); },
                      saved))
    std::abort();
  TColumnListProps reloaded;
  if (!LoadBlockFromStr(saved, rtColumnListProps, [&](TStream& s, uint16_t v) { reloaded.LoadFromStream(s, v); }) ||
      !reloaded.IsEqual(loaded) || reloaded.Count() != loaded.Count())
    std::abort();
  for (int i = 0; i < loaded.Count(); ++i)
    if (reloaded.Items(i)->Caption != loaded.Items(i)->Caption) std::abort();
  return 0;
}
