// Snapshots of open tabs: TUrlSnapshot (record type 71), a named set of
// pages, and TUrlSnapshots (record type 63), a user's snapshots in one
// project. Snapshot lists before version 108 hold exactly one untitled
// snapshot and no count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "core/records/RecordTags.h"

struct TURLSnapshotRec {
  uint8_t Kind = 0;
  std::string Url;
  friend bool operator==(const TURLSnapshotRec&, const TURLSnapshotRec&) = default;
};

class TUrlSnapshot {
 public:
  static constexpr uint16_t Tag = rtUrlSnapshot;
  static constexpr const char* kUntitled = "--Untitled--";

  std::string Title;  // from 108
  std::vector<TURLSnapshotRec> Entries;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TUrlSnapshot& source) { *this = source; }

  int Count() const { return static_cast<int>(Entries.size()); }
  TURLSnapshotRec* GetEntry(int index);  // null outside 0..Count-1
  TURLSnapshotRec* AddEntry();           // a zeroed entry at the end
  void Clear() { Entries.clear(); }

  friend bool operator==(const TUrlSnapshot&, const TUrlSnapshot&) = default;
};

class TUrlSnapshots {
 public:
  static constexpr uint16_t Tag = rtUrlSnapshots;

  std::vector<TUrlSnapshot> Items;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TUrlSnapshots& source) { *this = source; }

  int Count() const { return static_cast<int>(Items.size()); }
  TUrlSnapshot* GetItem(int index);  // null outside 0..Count-1
  TUrlSnapshot* AddNew();
  void Clear() { Items.clear(); }

  friend bool operator==(const TUrlSnapshots&, const TUrlSnapshots&) = default;
};
