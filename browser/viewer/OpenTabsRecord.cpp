/*
 * Packs the open tabs' kinds and URLs into one versioned record string and unpacks it again, so
 * writer and reader must keep the same field order and widths.
 */
#include "browser/viewer/OpenTabsRecord.h"

#include "core/VersionedRecord.h"
#include "core/records/RecordTags.h"

namespace {

constexpr int64_t kSmallestEntry = 3;  // the kind and an empty string's length

}  // namespace

bool WriteOpenTabs(const std::vector<TOpenTabEntry>& entries, std::string& out) {
  return SaveBlockToStr(kRecordVersion, rtResumeUrls, [&](TStream& s, uint16_t) {
    WriteU32(s, static_cast<uint32_t>(entries.size()));
    for (const TOpenTabEntry& entry : entries) {
      WriteU8(s, entry.Kind);
      WriteStr(s, entry.URL);
    }
  }, out);
}

bool ReadOpenTabs(const std::string& record, std::vector<TOpenTabEntry>& entries) {
  std::vector<TOpenTabEntry> read;
  if (!LoadBlockFromStr(record, rtResumeUrls, [&](TStream& s, uint16_t) {
        const uint32_t count = ReadU32(s);
        // Checked before the reserve, so that a damaged count cannot ask for a huge allocation; in
        // 64 bits the product cannot wrap. A count of 5 needs at least 15 bytes left.
        if (static_cast<int64_t>(count) * kSmallestEntry > s.Remaining()) throw EStreamError("List longer than the data");
        read.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
          TOpenTabEntry entry;
          entry.Kind = ReadU8(s);
          if (entry.Kind > kLastOpenTabKind) throw EStreamError("Unknown tab kind");
          ReadStr(s, entry.URL);
          read.push_back(std::move(entry));
        }
      }))
    return false;
  entries.insert(entries.end(), read.begin(), read.end());
  return true;
}
