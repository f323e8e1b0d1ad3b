// The briefcase list: the projects of this server that are copies of a
// project of another server (briefcase copies), and one folder entry per
// user and source server (the user's briefcase folder for that server).
//
// TBriefcaseItem (record type 26), payload in order: OwnerUserId i32 (from
// version 72), Id i32, SourceServerName str, SourceProjectName str,
// SourceProjectId i32 (0 marks a folder entry), SourceServerGUID 16 bytes,
// Size i32, LastJournalExport f64 (UTC, 0 = never), SourceExportTime f64
// (from version 72). The writer always writes the full form.
//
// TBriefcaseList keeps its items in descending order of Id. Its stream form
// is bare: u32 count, then the items in their envelopes (legacy unframed
// items at version 113 and below); a chunk of the list for a download is
// the same payload inside one record of type 62.
//
// Events (HookId OR code, the item as data): 0x0000 added, 0x1000 before an
// update, 0x0100 updated, 0x0200 deleted, 0x1100 before a clear, 0x0300
// cleared, 0x0600 loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/Guid.h"
#include "core/Streams.h"
#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

class TBriefcaseItem {
 public:
  static constexpr uint16_t Tag = rtBriefcaseItem;

  int32_t Id = 0;
  int32_t OwnerUserId = 0;
  std::string SourceProjectName;
  std::string SourceServerName;
  int32_t SourceProjectId = 0;
  TGuid SourceServerGUID{};
  int32_t Size = 0;
  double LastJournalExport = 0;
  double SourceExportTime = 0;

  // Run time only, never streamed nor assigned: the open journal file of
  // the copy, the position of the current entry's id count, that count, the
  // entries written since it was opened and the tick of its last use.
  std::unique_ptr<TStream> JournalStream;
  int64_t IdCountPosition = -1;
  uint32_t IdCount = 0;
  uint32_t EntryCount = 0;
  uint64_t LastUsedTick = 0;

  TBriefcaseItem() = default;
  TBriefcaseItem(const TBriefcaseItem& other) { Assign(other); }
  TBriefcaseItem& operator=(const TBriefcaseItem& other) {
    Assign(other);
    return *this;
  }

  bool IsFolderEntry() const { return SourceProjectId == 0; }
  void WriteToStream(TStream& s, uint16_t version = kRecordVersion) const;
  void ReadFromStream(TStream& s, uint16_t version);
  // Every stored field; the journal stream and its counters stay as they are.
  void Assign(const TBriefcaseItem& source);
  // Closes the journal stream.
  void CloseJournal();
  bool SameStoredFields(const TBriefcaseItem& other) const;
};

class TBriefcaseList : public TRecordCollection<TBriefcaseItem, TDescendingById<TBriefcaseItem>> {
 public:
  using Base = TRecordCollection<TBriefcaseItem, TDescendingById<TBriefcaseItem>>;
  TBriefcaseList() : Base(rtBriefcaseList, rtBriefcaseItem) {}

  // Chunk window while a chunk is written.
  int32_t ChunkStart = 0;
  int32_t ChunkCount = 0;

  // Clear, then u32 count and the items in stream order; fires loaded.
  // False (the thread's error set) when the stream is damaged; the items
  // read before the damage are kept.
  bool LoadFromStream(TStream& s, uint16_t version);
  // u32 count, then every item as a record of type 26 at that version.
  bool SaveToStream(TStream& s, uint16_t version = kRecordVersion) const;
  // u32 count, then the items, each merged by Id.
  bool MergeFromStream(TStream& s, uint16_t version = kRecordVersion);
  // One record of type 62 holding up to `count` items from `start` (clipped
  // to the items there are, never below 0); `written` receives how many.
  bool SaveChunk(int32_t start, int32_t count, int32_t& written, uint16_t version, TStream& s);

  // Found, with the index of the item or else the insertion point.
  bool FindById(int32_t id, int& index) const { return Base::FindById(id, &index) != nullptr; }
  TBriefcaseItem* ItemById(int32_t id) const { return Base::FindById(id); }
  // The user's briefcase folder entry for a source server; index -1 when none.
  TBriefcaseItem* FindUserBriefcase(int32_t ownerId, const TGuid& serverGuid, int& index) const;
  // The user's copy of a source project; index -1 when none.
  TBriefcaseItem* FindProjectCopy(int32_t ownerId, const TGuid& serverGuid, int& index,
                                  int32_t sourceProjectId) const;
  // By Id: a held item takes the incoming item's stored fields (0x1000, then
  // 0x0100) and stays the list's object; a new one is inserted (0x0000).
  // Returns the item now in the list.
  TBriefcaseItem* Merge(std::unique_ptr<TBriefcaseItem> item) { return Base::Merge(std::move(item)); }
  TBriefcaseItem* Merge(const TBriefcaseItem& item) { return Base::Merge(std::make_unique<TBriefcaseItem>(item)); }
  void DeleteIds(std::span<const int32_t> ids) { Base::DeleteIds(ids); }
  // Removes the item at the index (0x0200 with the item), then frees it.
  void DeleteAt(int index) {
    if (index >= 0 && index < Count()) Base::DeleteAt(index);
  }

 protected:
  // The stream form has no head before its count.
  void WriteListHead(TStream&, uint16_t) const override {}
  void ReadListHead(TStream&, uint16_t) override {}
};
