// Id arrays inside records on the wire: a count (its width and signedness
// are the record's), then the ids as int32. Readers refuse a count the
// remaining bytes cannot hold (EStreamError) and replace the array; writers
// refuse an array too long for the count's width.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/Streams.h"
#include "core/records/RecordIO.h"

namespace recio {

namespace ids_detail {
// The id arrays are TGrowArray (Count, Clear, Append) or std::vector.
template <class Ids>
size_t Size(const Ids& ids) {
  if constexpr (requires { ids.Count(); }) return ids.Count();
  else return ids.size();
}
template <class Ids>
void Reset(Ids& ids) {
  if constexpr (requires { ids.Clear(); }) ids.Clear();
  else ids.clear();
}
template <class Ids>
void Append(Ids& ids, int32_t id) {
  if constexpr (requires { ids.Append(id); }) ids.Append(id);
  else ids.push_back(id);
}
}  // namespace ids_detail

template <class Count, class Ids>
void PutIds(TStream& s, const Ids& ids) {
  size_t size = ids_detail::Size(ids);
  if (size > static_cast<size_t>(std::numeric_limits<Count>::max())) throw EStreamError("Too many ids");
  WriteValue<Count>(s, static_cast<Count>(size));
  for (int32_t id : ids) WriteI32(s, id);
}

template <class Count, class Ids>
void GetIds(TStream& s, Ids& ids) {
  Count count = ReadValue<Count>(s);
  if constexpr (std::is_signed_v<Count>) {
    if (count < 0) {
      s.MarkFailed();
      throw EStreamError("Negative count");
    }
  }
  CheckCount(s, static_cast<uint32_t>(count), 4);
  ids_detail::Reset(ids);
  for (Count i = 0; i < count; ++i) ids_detail::Append(ids, ReadI32(s));
}

}  // namespace recio
