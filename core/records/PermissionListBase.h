// What the three permission lists (entries, workgroups, memberships) share:
// the hook id and modified flag, the announce path, and the two list forms
// on the wire. Each form is one versioned record of the list's type:
//   whole list:           u32 head (a stamp or the last id), u32 count, records
//   enumeration or merge: u32 count, records
// The records are in their plain stream form, without envelopes. Readers
// take a whole list or nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/records/RecordCollection.h"
#include "core/records/RecordIO.h"

class TPermissionListBase {
 public:
  uint32_t HookId = 0;
  bool Modified = false;

 protected:
  void Announce(int32_t change, const void* data) const {
    AnnounceChange(this, HookId, change, reinterpret_cast<intptr_t>(data));
  }

  // `head` null: the enumeration form. `write(stream, item)` writes one item.
  template <class Items, class Write>
  static bool SaveList(TStream& s, uint16_t tag, const uint32_t* head, const Items& items, Write write) {
    return SaveBlock(s, kRecordVersion, tag, [&](TStream& p, uint16_t) {
      if (head) WriteU32(p, *head);
      WriteU32(p, static_cast<uint32_t>(items.size()));
      for (const auto& item : items) write(p, item);
    });
  }

  // Reads one form into `records`; `minBytes` is the least one record takes.
  template <class Rec, class Read>
  static bool LoadList(TStream& s, uint16_t tag, uint32_t* head, std::vector<Rec>& records, size_t minBytes,
                       Read read) {
    return LoadBlock(s, tag, [&](TStream& p, uint16_t) {
      if (head) *head = ReadU32(p);
      records.resize(recio::GetCount(p, minBytes));
      for (Rec& rec : records) read(p, rec);
    });
  }

  // The enumeration form merged record by record inside begin/end update.
  template <class Rec, class Read, class MergeOne>
  bool MergeList(TStream& s, uint16_t tag, size_t minBytes, Read read, MergeOne merge) {
    std::vector<Rec> records;
    if (!LoadList(s, tag, nullptr, records, minBytes, read)) return false;
    Announce(ccBeginUpdate, nullptr);
    for (const Rec& rec : records) merge(rec);
    Announce(ccEndUpdate, nullptr);
    return true;
  }
};

// A single record of a permission list as a text (notifications, requests):
// false when the bytes do not hold a whole record.
template <class Rec, class Read>
bool RecordFromText(const std::string& bytes, Rec& rec, Read read) {
  TMemoryStream s(bytes);
  try {
    Rec parsed;
    read(s, parsed);
    rec = std::move(parsed);
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

template <class Rec, class Write>
std::string RecordToText(const Rec& rec, Write write) {
  TMemoryStream s;
  write(s, rec);
  return s.TakeData();
}
