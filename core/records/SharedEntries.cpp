/*
 * Converts between file times and date-times, packs and unpacks the 52-byte find data, streams the
 * shared-folder records and places new entries in order. FindData is the one store for attributes,
 * times and size: the accessors read it at fixed offsets and SetFindData fills it. AddSorted
 * searches with CompareListed, whose order depends on SortMode, so the entries already listed must
 * have been placed under the same mode.
 */
#include "core/records/SharedEntries.h"

#include <cmath>
#include <cstring>

#include "core/TextCase.h"
#include "core/TimeUtils.h"

namespace {

constexpr double kFileTimeEpochDays = -109205.0;  // 1 January 1601 as a date-time
constexpr double kFileTicksPerDay = 864000000000.0;

// Offsets inside the find data.
constexpr size_t kAttributesAt = 0, kCreatedAt = 4, kAccessedAt = 12, kWrittenAt = 20, kSizeHighAt = 32,
                 kSizeLowAt = 36;

template <class T>
T Get(const TFindData& data, size_t at) {
  T v;
  // Copied bytewise, as the times start at offsets 4, 12 and 20, which are not all multiples of 8.
  std::memcpy(&v, data.data() + at, sizeof v);
  return v;
}

template <class T>
void Put(TFindData& data, size_t at, T v) {
  std::memcpy(data.data() + at, &v, sizeof v);
}

int Sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

}  // namespace

double FileTimeToLocalDateTime(uint64_t fileTime) {
  return UTCToLocal(kFileTimeEpochDays + static_cast<double>(fileTime) / kFileTicksPerDay);
}

uint64_t DateTimeToFileTime(double utc) {
  // Noon on 1 January 1601 is -109204.5, half a day past the epoch: 432000000000 ticks. A time
  // before the epoch gives 0, as a negative value does not fit the unsigned result.
  double ticks = std::round((utc - kFileTimeEpochDays) * kFileTicksPerDay);
  return ticks <= 0 ? 0 : static_cast<uint64_t>(ticks);
}

uint32_t TServerSharedEntry::Attributes() const { return Get<uint32_t>(FindData, kAttributesAt); }

uint64_t TServerSharedEntry::Size() const {
  // Widened before the shift, since a 32-bit value cannot be shifted by 32; high 1 and low 5 make
  // 4294967301.
  return static_cast<uint64_t>(Get<uint32_t>(FindData, kSizeHighAt)) << 32 | Get<uint32_t>(FindData, kSizeLowAt);
}

uint64_t TServerSharedEntry::LastWriteTime() const { return Get<uint64_t>(FindData, kWrittenAt); }

void TServerSharedEntry::SetFindData(uint32_t attributes, uint64_t created, uint64_t accessed, uint64_t written,
                                     uint64_t size) {
  // Clears the gaps at bytes 28 to 31 and 40 to 51, which no Put below touches.
  FindData.fill(0);
  Put(FindData, kAttributesAt, attributes);
  Put(FindData, kCreatedAt, created);
  Put(FindData, kAccessedAt, accessed);
  Put(FindData, kWrittenAt, written);
  Put(FindData, kSizeHighAt, static_cast<uint32_t>(size >> 32));
  Put(FindData, kSizeLowAt, static_cast<uint32_t>(size));
}

void TServerSharedEntry::WriteToStream(TStream& s, uint16_t) const {
  WriteStr(s, Name);
  WriteBuffer(s, FindData.data(), FindData.size());
  for (const std::string* text : {&LargeIcon, &SmallIcon, &EntryText3, &EntryText4, &TypeName}) WriteStr(s, *text);
}

void TServerSharedEntry::ReadFromStream(TStream& s, uint16_t) {
  ReadStr(s, Name);
  ReadBuffer(s, FindData.data(), FindData.size());
  for (std::string* text : {&LargeIcon, &SmallIcon, &EntryText3, &EntryText4, &TypeName}) ReadStr(s, *text);
}

// Negative when the listed entry goes before the added one.
int TServerSharedEntries::CompareListed(const TServerSharedEntry& listed, const TServerSharedEntry& added) const {
  if (added.Name == "..") return -1;
  if (listed.IsFolder() != added.IsFolder()) return listed.IsFolder() ? -1 : 1;
  switch (SortMode) {
    case smName: return Sign(CompareText(listed.Name, added.Name));
    case smSize:
      return CompareValues(static_cast<uint32_t>(listed.Size()), static_cast<uint32_t>(added.Size()));
    case smTypeName: return Sign(CompareText(listed.TypeName, added.TypeName));
    case smDate:
      // The arguments are swapped against the other modes, which puts the later write time first.
      return CompareValues(FileTimeToLocalDateTime(added.LastWriteTime()),
                           FileTimeToLocalDateTime(listed.LastWriteTime()));
    // An unknown mode still keeps folders ahead of files but treats the rest as equal.
    default: return 0;
  }
}

TServerSharedEntry* TServerSharedEntries::AddSorted(std::unique_ptr<TServerSharedEntry> entry) {
  size_t at;
  SortedSearch(fItems.size(), [&](size_t i) { return CompareListed(*fItems[i], *entry); }, at);
  // Taken before the move empties entry; the object itself stays put when the vector shifts its
  // pointers.
  TServerSharedEntry* added = entry.get();
  fItems.insert(fItems.begin() + static_cast<ptrdiff_t>(at), std::move(entry));
  return added;
}

void TSharedFileProps::WriteToStream(TStream& s, uint16_t) const {
  WriteStr(s, FilePath);
  WriteU32(s, FileSize);
  WriteU32(s, RequestId);
}

void TSharedFileProps::ReadFromStream(TStream& s, uint16_t) {
  ReadStr(s, FilePath);
  FileSize = ReadU32(s);
  RequestId = ReadU32(s);
}
