/*
 * Streams briefcase items and their list, and finds a user's entries by owner, source server and
 * project. Loading replaces the list, while merging adds to what it holds; both read through
 * ReadListBody and turn a stream exception into a false result with the last error set. A new
 * stored field has to go into the writer, the reader, Assign and SameStoredFields alike, and the
 * first two must agree on its place.
 */
#include "core/records/BriefcaseList.h"

#include <algorithm>

void TBriefcaseItem::WriteToStream(TStream& s, uint16_t) const {
  WriteI32(s, OwnerUserId);
  WriteI32(s, Id);
  WriteStr(s, SourceServerName);
  WriteStr(s, SourceProjectName);
  WriteI32(s, SourceProjectId);
  WriteGuid(s, SourceServerGUID);
  WriteI32(s, Size);
  WriteF64(s, LastJournalExport);
  WriteF64(s, SourceExportTime);
}

void TBriefcaseItem::ReadFromStream(TStream& s, uint16_t version) {
  // Older streams start directly with Id, so the owner is set to 0 rather than left from an
  // earlier use of the object.
  OwnerUserId = version >= 72 ? ReadI32(s) : 0;
  Id = ReadI32(s);
  ReadStr(s, SourceServerName);
  ReadStr(s, SourceProjectName);
  SourceProjectId = ReadI32(s);
  SourceServerGUID = ReadGuid(s);
  Size = ReadI32(s);
  LastJournalExport = ReadF64(s);
  SourceExportTime = version >= 72 ? ReadF64(s) : 0;
}

void TBriefcaseItem::Assign(const TBriefcaseItem& source) {
  if (&source == this) return;
  Id = source.Id;
  OwnerUserId = source.OwnerUserId;
  SourceProjectName = source.SourceProjectName;
  SourceServerName = source.SourceServerName;
  SourceProjectId = source.SourceProjectId;
  SourceServerGUID = source.SourceServerGUID;
  Size = source.Size;
  LastJournalExport = source.LastJournalExport;
  SourceExportTime = source.SourceExportTime;
}

bool TBriefcaseItem::SameStoredFields(const TBriefcaseItem& o) const {
  return Id == o.Id && OwnerUserId == o.OwnerUserId && SourceProjectName == o.SourceProjectName &&
         SourceServerName == o.SourceServerName && SourceProjectId == o.SourceProjectId &&
         SourceServerGUID == o.SourceServerGUID && Size == o.Size && LastJournalExport == o.LastJournalExport &&
         SourceExportTime == o.SourceExportTime;
}

void TBriefcaseItem::CloseJournal() {
  // EntryCount and LastUsedTick keep their values; the position and count belong to the entry in
  // the closed stream.
  JournalStream.reset();
  IdCountPosition = -1;
  IdCount = 0;
}

bool TBriefcaseList::LoadFromStream(TStream& s, uint16_t version) {
  Base::Clear();
  bool ok = true;
  try {
    ok = ReadListBody(s, version, false);
  } catch (const EStreamError& e) {
    SetLastErr(6500, 0, std::string("Error reading data (") + e.what() + ")");
    ok = false;
  }
  // Loading never leaves the list out of order, whatever the stream held.
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) { return a->Id > b->Id; });
  // Announced after a damaged stream too, since the old items are gone and those read before the
  // damage remain.
  Announce(ccLoaded, nullptr, {});
  return ok;
}

bool TBriefcaseList::SaveToStream(TStream& s, uint16_t version) const {
  try {
    WriteListBody(s, version);
  } catch (const EStreamError& e) {
    SetLastErr(6510, 0, std::string("Exception saving data (") + e.what() + ")");
    return false;
  }
  return true;
}

bool TBriefcaseList::MergeFromStream(TStream& s, uint16_t version) {
  try {
    return ReadListBody(s, version, true);
  } catch (const EStreamError& e) {
    SetLastErr(6500, 0, std::string("Error reading data (") + e.what() + ")");
    return false;
  }
}

bool TBriefcaseList::SaveChunk(int32_t start, int32_t count, int32_t& written, uint16_t version, TStream& s) {
  const int32_t total = static_cast<int32_t>(fItems.size());
  start = std::max(start, 0);
  // With 10 items, start 8 and count 5 give 2. A start of 12 gives -2, raised to 0, so the chunk
  // is written with a count of zero and no items.
  count = std::max(0, std::min(count, total - start));
  // The callback below takes its window from these members, so they must be set before SaveBlock
  // runs.
  ChunkStart = start;
  ChunkCount = count;
  written = count;
  return SaveBlock(s, version, rtBriefcaseList, [this](TStream& p, uint16_t v) {
    WriteU32(p, static_cast<uint32_t>(ChunkCount));
    for (int32_t i = ChunkStart; i < ChunkStart + ChunkCount; ++i) WriteListItem(p, v, *fItems[i]);
  });
}

TBriefcaseItem* TBriefcaseList::FindUserBriefcase(int32_t ownerId, const TGuid& serverGuid, int& index) const {
  for (size_t i = 0; i < fItems.size(); ++i) {
    const TBriefcaseItem& item = *fItems[i];
    // Project id 0 limits the search to folder entries. If several fit, the first in list order is
    // returned, the one with the highest Id.
    if (item.SourceProjectId == 0 && item.OwnerUserId == ownerId && item.SourceServerGUID == serverGuid) {
      index = static_cast<int>(i);
      return fItems[i].get();
    }
  }
  index = -1;
  return nullptr;
}

TBriefcaseItem* TBriefcaseList::FindProjectCopy(int32_t ownerId, const TGuid& serverGuid, int& index,
                                                int32_t sourceProjectId) const {
  for (size_t i = 0; i < fItems.size(); ++i) {
    const TBriefcaseItem& item = *fItems[i];
    if (item.OwnerUserId == ownerId && item.SourceServerGUID == serverGuid &&
        item.SourceProjectId == sourceProjectId) {
      index = static_cast<int>(i);
      return fItems[i].get();
    }
  }
  index = -1;
  return nullptr;
}
